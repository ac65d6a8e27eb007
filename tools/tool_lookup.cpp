// lookup: the entries whose word (or one of whose meanings) fits a search pattern, as UTF-8
// lines, a dictionary look-up from the shell.
//
// The scan: one pass over the file through the reader's own line splitter, and no entry is
// made: a line's word (or meanings) is cut out as the reader cuts it into its working field
// and matched there; only a line that fits is cut into its other fields. Which lines are
// records the reader decides (vok_record_bars). A look-up of words goes through the file's
// index instead where there is one (tool_lookup_index.h): the same words, the same lines.
// When nothing fits, the entries of near spelling are listed under a line that says so.
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tool.h"
#include "tool_common.h"
#include "tool_text.h"
#include "tool_learn_fast.h"
#include "tool_lookup_match.h"
#include "tool_lookup_index.h"
#include "util.h"
#include "vok_file.h"
#include "state.h"

namespace {

const char HELP[] = N_(
    "Usage: vokabel-tool lookup FILE PATTERN... [--in 1|2] [--limit N]\n"
    "\n"
    "Prints the entries of the vocabulary file FILE whose language-1 word fits one of the\n"
    "PATTERNs, one line per entry in the order of the file, as UTF-8 with tabs between\n"
    "  word, article, meanings, word class, topic\n"
    "Patterns without wildcards give first the entries whose word is written as the pattern\n"
    "is, letter case included (\"essen\" the verb, then \"Essen\" the noun).\n"
    "\n"
    "The patterns are those of the program's search: ? any one character, # a letter A to Z,\n"
    "@ a digit, * one character or more, after which the rest may stand anywhere further on.\n"
    "Without *, a pattern covers the whole word and letters match in either case; after *\n"
    "the letters must match exactly (*house* finds \"the house\", *HOUSE* does not).\n"
    "\n"
    "  --in 1     match the language-1 word (the default)\n"
    "  --in 2     match the meanings: an entry fits when one of its meanings fits\n"
    "  --limit N  print at most N entries\n"
    "\n"
    "When no entry fits, the entries of near spelling are listed under a line that says so:\n"
    "those that the quiz takes for near misses of a PATTERN without wildcards (letter case,\n"
    "ae oe ue ss for the umlauts and the sharp s, one letter wrong, missing, extra or swapped\n"
    "in a word of five letters or more), with --in 2 also the meaning \"to PATTERN\".\n"
    "\n"
    "A look-up of words keeps an index of the file in $XDG_CACHE_HOME/vokabel (by default\n"
    "~/.cache/vokabel), made at the first look-up and made again when the file changes.\n"
    "\n"
    "Exit status 0 when an entry was found, 1 when none was (near spellings or not), 2 on\n"
    "errors.\n");

// The line over the entries of near spelling.
const char NEAR_HEADING[] = N_("No entry fits; entries of near spelling:\n");

struct Suche {
    std::vector<LookupPattern> muster;
    std::vector<std::string> ohne_platzhalter, mit_to;  // the patterns without wildcards, trimmed; "to " in front
    std::vector<FastProbe> nah_probe, nah_probe_to;  // what rules out a near miss of them
    bool bedeutungen = false;
    bool nah = false;  // looking for near spellings
    bool ueberschrift = false;  // their heading is out
    long limit = -1;
    long gefunden = 0;
    std::string out;
    bool write_failed = false;
    // Patterns without wildcards: the entries whose word is written as a pattern is (letter
    // case included) come first, "essen" the verb before "Essen" the noun; the others wait here.
    bool wie_geschrieben_zuerst = false;
    std::vector<std::string> spaeter;
};
Suche suche;

// A near spelling of a pattern without wildcards: a near miss by the quiz's rules, or with
// --in 2 the pattern with "to " in front (in either letter case, as Match compares).
bool nah_dran(char* text) {
    const FastProbe l = fast_probe(text);
    for (std::size_t i = 0; i < suche.ohne_platzhalter.size(); ++i) {
        if (fast_nah_moeglich(l, suche.nah_probe[i]) && fast_gleich(suche.ohne_platzhalter[i], text)) return true;
        if (!suche.bedeutungen || !fast_nah_moeglich(l, suche.nah_probe_to[i])) continue;
        const std::string& mit_to = suche.mit_to[i];
        if (fast_gleich(mit_to, text) || Match(text, mit_to.c_str()) == 1) return true;
    }
    return false;
}

// Match trims its text in place; text is a copy, so that is harmless.
bool passt(char* text) {
    if (suche.nah) return nah_dran(text);
    const std::size_t len = std::strlen(text);
    for (const LookupPattern& m : suche.muster)
        if (lookup_may_match(text, len, m) && Match(text, m.text.c_str()) == 1) return true;
    return false;
}

bool eine_bedeutung_passt(const char* liste) {
    const char* p = liste;
    for (;;) {
        char feld[S2_CAP];
        const int16_t r = extr_feld(p, feld, sizeof feld, ',');
        if (r == -1) return false;
        if (passt(feld)) return true;
        if (r == 0) return false;
        p += feld_laenge(p, ',') + 1;
    }
}

// Whether a word is written as one of the patterns is, letter case included.
bool wie_geschrieben(const char* word) {
    char w[WORT_CAP];
    str_copy(w, sizeof w, word);
    trim(w);
    for (const LookupPattern& m : suche.muster)
        if (m.text == w) return true;
    return false;
}

// A fitting line as word, article, meanings, word class and topic, each as an entry holds
// it. False when it waits for the end of the look-up (suche.spaeter), true when it is out.
bool ausgeben(const VokLine& l, const char* const bar[6]) {
    if (suche.nah && !suche.ueberschrift) {
        suche.out += _(NEAR_HEADING);
        suche.ueberschrift = true;
    }
    char w[WORT_CAP], a[ARTIKEL_CAP], m[S2_CAP], k[ART_CAP], t[THEMA_CAP];
    lookup_word(l, bar, w);
    lookup_field(l, bar, 1, a, sizeof a);
    lookup_field(l, bar, 2, m, sizeof m);
    lookup_field(l, bar, 4, t, sizeof t);
    lookup_field(l, bar, 5, k, sizeof k);
    std::string zeile;
    for (const char* x : {w, a, m, k}) {
        zeile += cp437_to_utf8(x);
        zeile += '\t';
    }
    zeile += cp437_to_utf8(t);
    zeile += '\n';
    if (suche.wie_geschrieben_zuerst && !wie_geschrieben(w)) {
        suche.spaeter.push_back(std::move(zeile));
        return false;
    }
    suche.out += zeile;
    if (suche.out.size() > 64 * 1024) {
        suche.write_failed = suche.write_failed || !tool_write_stdout(suche.out);
        suche.out.clear();
    }
    return true;
}

// The lines that waited, as far as the limit allows; each counts as found.
void spaeter_ausgeben() {
    for (const std::string& z : suche.spaeter) {
        if (suche.limit >= 0 && suche.gefunden >= suche.limit) break;
        suche.out += z;
        ++suche.gefunden;
    }
    suche.spaeter.clear();
}

bool limit_erreicht() { return suche.limit >= 0 && suche.gefunden >= suche.limit; }

bool durchsuchen(int fd) {
    VokLineSplitter lines(fd);
    if (!lines.ok()) return false;
    VokLine l;
    if (!vok_next_line(lines, &l)) return true;
    // The header, unless the file has none and its first line is an entry.
    bool have = vok_header_line(l) ? vok_next_line(lines, &l) : true;
    char text[S2_CAP];
    const char* bar[6];
    for (; have && !limit_erreicht(); have = vok_next_line(lines, &l)) {
        if (!vok_record_bars(l.text, l.len, bar)) continue;  // no record for the reader
        if (suche.bedeutungen) {
            lookup_field(l, bar, 2, text, sizeof text);
            if (!eine_bedeutung_passt(text)) continue;
        } else {
            lookup_word(l, bar, text);
            if (!passt(text)) continue;
        }
        if (ausgeben(l, bar)) ++suche.gefunden;
    }
    spaeter_ausgeben();
    return true;
}

// The index's way: the records whose words fit, then their lines from the file. False when
// the index turns out damaged before anything is printed; the caller scans then.
struct Zeilen {
    int fd;
    std::string block;
    std::uint64_t start = 0;
    // The line at offset, len bytes, and the byte before it: read in blocks, since the
    // lines come in file order.
    const char* at(std::uint64_t offset, std::uint32_t len) {
        const std::uint64_t from = offset > 0 ? offset - 1 : 0;
        if (from < start || offset + len > start + block.size()) {
            block.resize(std::max<std::size_t>(std::size_t(len) + 1, 128 * 1024));
            ssize_t n;
            do n = ::pread(fd, &block[0], block.size(), off_t(from));
            while (n < 0 && errno == EINTR);
            block.resize(n < 0 ? 0 : std::size_t(n));
            start = from;
        }
        if (offset + len > start + block.size()) return nullptr;
        return block.data() + (offset - start);
    }
};

bool wort_passt(const LookupRecord& r) {
    char text[WORT_CAP];
    str_copy(text, sizeof text, r.word);
    return passt(text);
}

// The record whose word begins at word_at: the words stand in file order.
bool record_des_worts(const LookupIndex& ix, std::uint64_t word_at, std::uint64_t* nr) {
    std::uint64_t a = 0, b = ix.count;
    LookupRecord r;
    while (a < b) {
        const std::uint64_t m = a + (b - a) / 2;
        if (!lookup_index_record(ix, m, &r)) return false;
        if (std::uint64_t(r.word - ix.words) < word_at) a = m + 1;
        else b = m;
    }
    if (!lookup_index_record(ix, a, &r) || std::uint64_t(r.word - ix.words) != word_at) return false;
    *nr = a;
    return true;
}

// The words that fit m, found by their longest run in all the index's words at once.
bool worte_mit_lauf(const LookupIndex& ix, const LookupPattern& m, std::vector<std::uint32_t>& treffer) {
    const std::string* lauf = &m.runs[0];
    for (const std::string& r : m.runs)
        if (r.size() > lauf->size()) lauf = &r;
    const char* const ende = ix.words + ix.words_len;
    for (const char* p = ix.words; p < ende;) {
        const char* hit = static_cast<const char*>(memmem(p, std::size_t(ende - p), lauf->data(), lauf->size()));
        if (!hit) break;
        const char* anfang = static_cast<const char*>(memrchr(ix.words, 0, std::size_t(hit - ix.words)));
        anfang = anfang ? anfang + 1 : ix.words;
        std::uint64_t nr;
        LookupRecord r;
        if (!record_des_worts(ix, std::uint64_t(anfang - ix.words), &nr) || !lookup_index_record(ix, nr, &r))
            return false;
        if (wort_passt(r)) treffer.push_back(std::uint32_t(nr));
        p = anfang + std::strlen(anfang) + 1;
    }
    return true;
}

// The records (file order) whose words fit, at most limit of them (all when the words as
// written come first: the limit is applied to them first).
bool treffer_im_index(const LookupIndex& ix, std::vector<std::uint32_t>& treffer) {
    LookupRecord r;
    const std::size_t genug =
        suche.limit < 0 || suche.wie_geschrieben_zuerst ? SIZE_MAX : std::size_t(suche.limit);
    bool anfang = !suche.nah;  // every pattern has a fixed beginning
    for (const LookupPattern& m : suche.muster) anfang = anfang && m.text.find_first_of("?#@*") != 0;
    if (anfang) {
        for (const LookupPattern& m : suche.muster) {
            const std::size_t fest = m.text.find_first_of("?#@*");
            std::uint64_t lo, hi;
            if (!lookup_index_range(ix, m.text.substr(0, fest), fest == std::string::npos, &lo, &hi)) return false;
            for (std::uint64_t k = lo; k < hi; ++k) {
                if (!lookup_index_record(ix, ix.sorted[k], &r)) return false;
                if (wort_passt(r)) treffer.push_back(ix.sorted[k]);
            }
        }
        std::sort(treffer.begin(), treffer.end());
        treffer.erase(std::unique(treffer.begin(), treffer.end()), treffer.end());
        if (treffer.size() > genug) treffer.resize(genug);
        return true;
    }
    bool laeufe = !suche.nah;  // every pattern holds a run that a fitting word holds exactly
    for (const LookupPattern& m : suche.muster) laeufe = laeufe && !m.runs.empty();
    if (laeufe) {
        for (const LookupPattern& m : suche.muster)
            if (!worte_mit_lauf(ix, m, treffer)) return false;
        std::sort(treffer.begin(), treffer.end());
        treffer.erase(std::unique(treffer.begin(), treffer.end()), treffer.end());
        if (treffer.size() > genug) treffer.resize(genug);
        return true;
    }
    for (std::uint64_t i = 0; i < ix.count && treffer.size() < genug; ++i) {
        if (!lookup_index_record(ix, i, &r)) return false;
        if (wort_passt(r)) treffer.push_back(std::uint32_t(i));
    }
    return true;
}

// The line of record i as the scan would see it, in *l and bar: false when it is not the
// line the index was made of (a line feed or NUL inside, not at a line's start, no record,
// or another word), which a damaged index or a file changed behind it gives.
bool zeile_des_records(const LookupIndex& ix, std::uint32_t i, Zeilen& zeilen, VokLine* l, const char* bar[6]) {
    LookupRecord r;
    if (!lookup_index_record(ix, i, &r)) return false;
    *l = VokLine{};
    l->text = zeilen.at(r.offset, r.len);
    l->len = r.len;
    // A line begins after a line end: LF, or CR in a file without any LF.
    const bool anfang = r.offset == 0 || (l->text && (l->text[-1] == '\n' || l->text[-1] == '\r'));
    if (!l->text || !anfang || std::memchr(l->text, '\n', r.len) ||
        std::memchr(l->text, 0, r.len) || !vok_record_bars(l->text, l->len, bar))
        return false;
    char w[WORT_CAP];
    lookup_word(*l, bar, w);
    trim(w);
    return std::strcmp(w, r.word) == 0;
}

// First every line is checked, so that nothing is printed of an index that proves damaged;
// then they are printed.
bool treffer_heil(const LookupIndex& ix, const std::vector<std::uint32_t>& treffer, int fd) {
    Zeilen zeilen{fd, {}, 0};
    VokLine l;
    const char* bar[6];
    for (std::uint32_t i : treffer)
        if (!zeile_des_records(ix, i, zeilen, &l, bar)) return false;
    return true;
}

bool ausgeben_aus_index(const LookupIndex& ix, const std::vector<std::uint32_t>& treffer, int fd) {
    Zeilen zeilen{fd, {}, 0};
    VokLine l;
    const char* bar[6];
    for (std::uint32_t i : treffer) {
        if (limit_erreicht()) break;
        if (!zeile_des_records(ix, i, zeilen, &l, bar)) return false;  // changed since the check
        if (ausgeben(l, bar)) ++suche.gefunden;
    }
    spaeter_ausgeben();
    return true;
}

// 1 when the index gave the answer, 0 when the file is to be scanned, -1 on a read error
// while printing.
int mit_index(const std::string& name, int fd) {
    if (suche.bedeutungen) return 0;  // the index holds the words only
    LookupIndex ix;
    if (!lookup_index_open(name, fd, ix)) return 0;
    std::vector<std::uint32_t> treffer;
    bool heil = treffer_im_index(ix, treffer);
    if (heil && treffer.empty() && !suche.ohne_platzhalter.empty()) {
        suche.nah = true;
        heil = treffer_im_index(ix, treffer);
    }
    // Damaged: the scan answers, and the next look-up makes the index again.
    if (!heil || !treffer_heil(ix, treffer, fd)) {
        lookup_index_drop(ix);
        suche.nah = false;
        return 0;
    }
    return ausgeben_aus_index(ix, treffer, fd) ? 1 : -1;
}

}  // namespace

int tool_lookup(const std::vector<std::string>& args) {
    ToolArgs a;
    int status = TOOL_OK;
    if (!tool_open("lookup", args, {{"--in", 1}, {"--limit", 1}}, _(HELP), 2, SIZE_MAX,
                   N_("name one vocabulary file and at least one pattern"), a, &status))
        return status;
    suche = Suche{};
    if (a.has("--in")) {
        const std::string in = a.value("--in");
        if (in != "1" && in != "2") {
            tool_error(_("lookup: --in takes 1 or 2, not '%s'"), tool_shown(in).c_str());
            return TOOL_ERROR;
        }
        suche.bedeutungen = in == "2";
    }
    if (a.has("--limit")) {
        const std::string n = a.value("--limit");
        long long v = 0;
        if (zahl_aus_text(n.c_str(), 0, LONG_MAX, &v) != ZahlText::Ok) {
            tool_error(_("lookup: --limit takes a number of 0 or more, not '%s'"), tool_shown(n).c_str());
            return TOOL_ERROR;
        }
        suche.limit = long(v);
    }
    for (std::size_t i = 1; i < a.positional.size(); ++i) {
        const Cp437Text m = utf8_to_cp437(a.positional[i]);
        if (!m.lost.empty() || m.breaks) {
            tool_error(_("lookup: the pattern '%s' holds a character code page 437 lacks"),
                       tool_shown(a.positional[i]).c_str());
            return TOOL_ERROR;
        }
        suche.muster.push_back(lookup_pattern(m.text));
        if (m.text.find_first_of("?#@*") == std::string::npos && !getrimmt(m.text).empty()) {
            suche.ohne_platzhalter.push_back(getrimmt(m.text));
            suche.mit_to.push_back("to " + suche.ohne_platzhalter.back());
            suche.nah_probe.push_back(fast_probe(suche.ohne_platzhalter.back().c_str()));
            suche.nah_probe_to.push_back(fast_probe(suche.mit_to.back().c_str()));
        }
    }
    suche.wie_geschrieben_zuerst = !suche.bedeutungen;
    for (const LookupPattern& m : suche.muster)
        if (m.text.find_first_of("?#@*") != std::string::npos) suche.wie_geschrieben_zuerst = false;
    const std::string& name = a.positional[0];
    bool not_regular = false;
    const int fd = vok_file_open(name.c_str(), &not_regular);
    if (fd < 0) {
        tool_error("lookup: %s: %s", tool_shown(name).c_str(), not_regular ? _("not a regular file") : std::strerror(errno));
        return TOOL_ERROR;
    }
    const int index = mit_index(name, fd);
    bool gelesen = index != 0 || durchsuchen(fd);
    if (index == 0 && gelesen && suche.gefunden == 0 && !suche.ohne_platzhalter.empty()) {
        suche.nah = true;
        gelesen = ::lseek(fd, 0, SEEK_SET) == 0 && durchsuchen(fd);
    }
    ::close(fd);
    if (index < 0) {
        tool_error(_("lookup: %s: cannot be read"), tool_shown(name).c_str());
        return TOOL_ERROR;
    }
    if (!gelesen) {
        tool_error(_("lookup: %s: out of memory while reading"), tool_shown(name).c_str());
        return TOOL_ERROR;
    }
    if (!tool_write_stdout(suche.out) || suche.write_failed) return TOOL_ERROR;
    // Near spellings are no answer.
    return suche.gefunden > 0 && !suche.nah ? TOOL_OK : TOOL_FOUND;
}
