// check: what the program would make of a vocabulary file that it did not write itself.
//
// The reader is the judge: the file is read through ReadVokFile with a step that records
// each record as the reader hands it over, and a scan of the raw lines, which splits them
// as the reader does, says where each record came from and what it looked like before.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>
#include <unistd.h>

#include "tool.h"
#include "tool_common.h"
#include "tool_text.h"
#include "util.h"
#include "vok_db.h"
#include "vok_file.h"
#include "state.h"

namespace {

// The help, with the capacities as the reader applies them.
std::string hilfe() {
    static_assert(VOK_FELD_MAX[VOK_ARTIKEL1] == VOK_FELD_MAX[VOK_ARTIKEL2], "the help names one article capacity");
    return tool_format(
        _("Usage: vokabel-tool check FILE\n"
          "\n"
          "Reads the vocabulary file FILE as the program does and reports, each with its line\n"
          "number (FILE:LINE: ...), everything the program would not keep as it stands:\n"
          "  - a header that does not read back as it is written (missing or empty language\n"
          "    names, more than three words, names over their capacity, other white space),\n"
          "    and a first line that is an entry (it holds a '|'), which leaves the file without one\n"
          "  - lines that are skipped (fewer than six '|'; empty lines and lines of blanks only\n"
          "    are dropped without a loss), cut (longer than %zu bytes) or changed (NUL bytes)\n"
          "  - fields longer than an entry holds (word 1: %zu, article: %zu, meanings: %zu, topic:\n"
          "    %zu, word class: %zu characters), control characters in fields\n"
          "  - numbers that are missing, not numbers, beyond 16 bits, followed by more text,\n"
          "    and last-wrong flags other than 1 and -1\n"
          "  - entries out of the dictionary order, and words the program counts as the same\n"
          "    word (merge candidates: typing or merging such a word joins the entries)\n"
          "\n"
          "Exit status 0 when nothing was found, 1 when something was, 2 on errors.\n"),
        VOK_LINE_CAP, VOK_FELD_MAX[VOK_WORT1], VOK_FELD_MAX[VOK_ARTIKEL1], VOK_FELD_MAX[VOK_BEDEUTUNGEN],
        VOK_FELD_MAX[VOK_THEMA], VOK_FELD_MAX[VOK_ART]);
}

struct Gelesen {
    std::string text[6];
    int16_t zahl[3];
};

const char* const NAMEN[VOK_FELDER] = {N_("word 1"), N_("article 1"), N_("meanings"), N_("article 2"),
                                       N_("topic"), N_("word class")};

struct Zeile {
    long nr;
    std::string text;
    bool cut;
    bool nul;
    bool kopf;  // the first line, read as the header
};

std::string q(const std::string& cp437) { return "'" + cp437_to_utf8(cp437) + "'"; }

// The start of a long text, for a report that has to show where it is.
std::string kurz(const std::string& cp437) {
    return cp437.size() > 40 ? q(cp437.substr(0, 40)) + "..." : q(cp437);
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = s.find(sep, start);
        parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return parts;
        start = p + 1;
    }
}

// White space as the reader's number parsing skips it.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> w;
    std::string cur;
    for (char c : s) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!cur.empty()) w.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) w.push_back(cur);
    return w;
}


struct Befund {
    long zeile;
    std::string text;
};

// Findings come in the order of the lines: each goes out at once (through a buffer), so a
// file with a finding on every line is not held either.
struct Befunde {
    std::string gezeigt;  // the file's name as shown
    std::string out;
    long count = 0;
    bool failed = false;
    void push_back(const Befund& f) {
        ++count;
        out += gezeigt + ":" + std::to_string(f.zeile) + ": " + f.text + "\n";
        if (out.size() >= 64 * 1024) flush();
    }
    void flush() {
        if (!failed && !out.empty() && !tool_write_stdout(out)) failed = true;
        out.clear();
    }
};

void pruefe_kopf(const Zeile& z, Befunde& b) {
    // The writer puts single blanks between the three values; blanks at the end are harmless.
    std::vector<std::string> teile = split(z.text, ' ');
    while (teile.size() > 3 && teile.back().empty()) teile.pop_back();
    while (teile.size() < 3) teile.push_back("");
    const std::string werte[3] = {Sprache1, Sprache2, tastatur_datei};
    if (teile.size() == 3 && teile[0] == werte[0] && teile[1] == werte[1] && teile[2] == werte[2]) {
        if (!werte[0][0] || !werte[1][0])
            b.push_back({z.nr, werte[0][0] ? _("the header names no second language")
                                           : _("the header names no first language")});
        return;
    }
    std::string warum;
    for (char c : z.text)
        if (c != ' ' && std::isspace(static_cast<unsigned char>(c))) warum = _("white space other than single blanks");
    for (std::size_t i = 0; warum.empty() && i + 1 < std::min<std::size_t>(teile.size(), 4); ++i)
        if (teile[i].empty() && !teile[i + 1].empty()) warum = _("an empty value, from a blank at the start or two in a row, lets the words after it move up");
    if (warum.empty() && teile.size() > 3) warum = _("the words after the third are ignored");
    const std::size_t cap[3] = {sizeof Sprache1, sizeof Sprache2, sizeof tastatur_datei};
    for (int i = 0; warum.empty() && i < 3; ++i)
        if (teile[i].size() >= cap[i]) warum = tool_format(_("a name over %zu characters is cut"), cap[i] - 1);
    const std::string l1 = q(werte[0]), l2 = q(werte[1]), keys = q(werte[2]),
                      saved = q(werte[0] + " " + werte[1] + " " + werte[2]);
    if (warum.empty())
        b.push_back({z.nr, tool_format(_("the header does not read back as written: it is read as language 1 %s, "
                                         "language 2 %s, key table %s, and saving writes %s"),
                                       l1.c_str(), l2.c_str(), keys.c_str(), saved.c_str())});
    else
        b.push_back({z.nr, tool_format(_("the header does not read back as written: %s; it is read as language 1 "
                                         "%s, language 2 %s, key table %s, and saving writes %s"),
                                       warum.c_str(), l1.c_str(), l2.c_str(), keys.c_str(), saved.c_str())});
}

void pruefe_zahlen(long nr, const std::string& rest, const Gelesen& g, Befunde& b) {
    const std::string gelesen_als =
        std::to_string(g.zahl[0]) + " " + std::to_string(g.zahl[1]) + " " + std::to_string(g.zahl[2]);
    if (rest.find('|') != std::string::npos) {
        b.push_back({nr, tool_format(_("more than six '|': the text after the sixth, %s, is read as the numbers %s"),
                                     kurz(rest).c_str(), gelesen_als.c_str())});
        return;
    }
    const std::vector<std::string> w = words(rest);
    ZahlText z[3] = {ZahlText::Keine, ZahlText::Keine, ZahlText::Keine};
    bool ok = w.size() >= 3;
    for (std::size_t i = 0; ok && i < 3; ++i) {
        long long v = 0;
        z[i] = zahl_aus_text(w[i].c_str(), INT16_MIN, INT16_MAX, &v);
        ok = z[i] != ZahlText::Keine;
    }
    if (!ok) {
        b.push_back({nr, tool_format(_("the three numbers are missing or not numbers (%s): read as %s"),
                                     kurz(rest).c_str(), gelesen_als.c_str())});
        return;
    }
    for (int i = 0; i < 3; ++i)
        if (z[i] == ZahlText::Bereich)
            b.push_back({nr, tool_format(_("the number %s is beyond 16 bits and is read as %d"), w[i].c_str(),
                                         g.zahl[i])});
    if (w.size() > 3) {
        std::string mehr;
        for (std::size_t i = 3; i < w.size(); ++i) mehr += (i > 3 ? " " : "") + w[i];
        b.push_back({nr, tool_format(_("the text after the three numbers is ignored: %s"), kurz(mehr).c_str())});
    }
    if (g.zahl[2] != 1 && g.zahl[2] != -1)
        b.push_back({nr, tool_format(_("the last-wrong flag is %d, neither 1 (wrong) nor -1 (right or new): it "
                                       "counts as not wrong"),
                                     g.zahl[2])});
}

// The words met so far, one of each, for the same-word report. Words that vergleiche calls
// equal and that hold the same bytes where weightless (weight_key, vok_same_word_key) go
// under one hash, in the order they came; the store's own rule decides among them (articles
// and classes), so a long run of words that differ in digits only costs no walk.
struct Woerter {
    struct Wort {
        long nr;
        std::size_t at;  // in texte: the word, its article and its class, each ended by a NUL
        uint32_t next;   // 1 + the next word under the same hash, 0 at the end
    };
    std::string texte;
    std::vector<Wort> liste;
    std::unordered_map<uint64_t, std::pair<uint32_t, uint32_t>> unter;  // 1 + first, 1 + last

    VokWord word(const Wort& w) const {
        const char* p = texte.data() + w.at;
        const char* artikel = p + std::strlen(p) + 1;
        return {p, artikel, artikel + std::strlen(artikel) + 1};
    }
    // The first word met that is the same word as w, or null when none: then w is kept.
    const Wort* find_or_add(long nr, const VokWord& w) {
        const std::string key = weight_key(w.wort) + '\1' + vok_same_word_key(w.wort);
        const uint64_t h = std::hash<std::string>()(key);
        auto [it, neu] = unter.try_emplace(h, 0u, 0u);
        if (!neu)
            for (uint32_t i = it->second.first; i; i = liste[i - 1].next)
                if (vok_same_word(word(liste[i - 1]), w)) return &liste[i - 1];
        liste.push_back({nr, texte.size(), 0});
        for (const char* t : {w.wort, w.artikel, w.art}) texte.append(t, std::strlen(t) + 1);
        const uint32_t self = uint32_t(liste.size());
        if (it->second.second) liste[it->second.second - 1].next = self;
        else it->second.first = self;
        it->second.second = self;
        return nullptr;
    }
};

// The check runs beside the reader: each record it hands over is checked with the next line
// that holds one, so that neither the records nor the lines are held.
struct Pruefung {
    explicit Pruefung(int fd) : lines(fd) {}
    VokLineSplitter lines;
    Befunde b;
    long nr = 0;
    std::string voriges;
    long voriges_nr = 0;
    Woerter woerter;
    long ohne_zeile = 0;  // records for which no line was left
    long ohne_satz = 0;   // the first line of a record that the reader did not hand over

    // Checks the lines up to the next that holds a record, and that one with g; false when no
    // such line is left. Without g (the read is over) such a line is noted in ohne_satz.
    bool weiter(const Gelesen* g) {
        for (VokLine line; vok_next_line(lines, &line);) {
            ++nr;
            const Zeile l{nr, std::string(line.text, line.len), line.cut, line.nul_dropped,
                          nr == 1 && vok_header_line(line)};
            if (l.cut)
                b.push_back({l.nr, tool_format(_("the line is longer than %zu bytes: the rest is dropped"), VOK_LINE_CAP)});
            if (l.nul) b.push_back({l.nr, _("NUL bytes in the line are dropped")});
            if (l.kopf) {
                pruefe_kopf(l, b);
                continue;
            }
            if (l.nr == 1)
                b.push_back({l.nr, _("no header line: the first line holds a '|' and is read as an entry; the "
                                     "language names and the key table stay empty until a save writes a header")});
            const std::vector<std::string> teile = split(l.text, '|');
            if (teile.size() < 7) {
                // An empty line, or one of blanks only, loses nothing (as the reader counts it).
                if (l.cut || l.nul || l.text.find_first_not_of(" \t\r\v\f") != std::string::npos)
                    b.push_back({l.nr, tool_format(_("no entry, since it has fewer than six '|': %s is skipped"),
                                                   kurz(l.text).c_str())});
                continue;
            }
            if (!g) {
                if (!ohne_satz) ohne_satz = l.nr;
                return true;
            }
            satz(l, teile, *g);
            return true;
        }
        return false;
    }

    void satz(const Zeile& l, const std::vector<std::string>& teile, const Gelesen& g) {
        std::string rest = l.text;
        for (int i = 0; i < 6; ++i) rest.erase(0, teile[i].size() + 1);
        std::string behalten[6];
        for (int i = 0; i < 6; ++i) {
            const std::string& roh = teile[i];
            behalten[i] = g.text[i].substr(0, VOK_FELD_MAX[i]);
            if (roh != behalten[i])
                b.push_back({l.nr, tool_format(_("%s %s has %zu characters, an entry holds %zu: %s is kept"),
                                               _(NAMEN[i]), kurz(roh).c_str(), roh.size(), VOK_FELD_MAX[i],
                                               q(behalten[i]).c_str())});
            // 0x14 and 0x15 are the code page's paragraph and section signs: text like any
            // other, and the dictionary import writes them.
            for (unsigned char c : roh)
                if ((c < 0x20 && c != 0x14 && c != 0x15) || c == 0x7F) {
                    b.push_back({l.nr, tool_format(_("%s holds the control character 0x%02X"), _(NAMEN[i]), c)});
                    break;
                }
        }
        pruefe_zahlen(l.nr, rest, g, b);

        const std::string& wort = behalten[0];
        if (voriges_nr && vergleiche(voriges.c_str(), wort.c_str()) == 1)
            b.push_back({l.nr, tool_format(_("out of order: %s sorts before %s on line %ld"), q(wort).c_str(),
                                           q(voriges).c_str(), voriges_nr)});
        voriges = wort;
        voriges_nr = l.nr;
        const VokWord dieses{wort.c_str(), behalten[1].c_str(), behalten[5].c_str()};
        if (const Woerter::Wort* found = woerter.find_or_add(l.nr, dieses))
            b.push_back({l.nr, tool_format(_("%s counts as the same word as %s on line %ld: typing it or merging a "
                                             "file joins them into one entry"),
                                           q(wort).c_str(), q(woerter.word(*found).wort).c_str(), found->nr)});
    }
};

Pruefung* laufend = nullptr;

int16_t mitschreiben() {
    Gelesen g;
    const char* felder[6] = {s1, a1, s2, a2, thema, art};
    for (int i = 0; i < 6; ++i) g.text[i] = felder[i];
    g.zahl[0] = anzahl_test;
    g.zahl[1] = anzahl_fehler;
    g.zahl[2] = last_fehler_flag;
    if (!laufend->weiter(&g)) ++laufend->ohne_zeile;
    return 1;
}

int16_t nur_lesen() { return 1; }

}  // namespace

int tool_check(const std::vector<std::string>& args) {
    ToolArgs a;
    int status = TOOL_OK;
    if (!tool_open("check", args, {}, hilfe(), 1, 1, N_("name one vocabulary file"), a, &status)) return status;
    const std::string name = a.positional[0];
    // The lines as the reader splits them, by its own splitter over the file: no more of a
    // long line is held than the reader holds.
    const int fd = vok_file_open(name.c_str());
    if (fd < 0) {
        const int err = errno;
        if (!tool_load(name, nur_lesen)) return TOOL_ERROR;  // the reader's own account
        tool_error("check: %s: %s", tool_shown(name).c_str(), std::strerror(err));
        return TOOL_ERROR;
    }
    Pruefung p(fd);
    if (!p.lines.ok()) {
        ::close(fd);
        tool_error(_("check: %s: out of memory while reading"), tool_shown(name).c_str());
        return TOOL_ERROR;
    }
    p.b.gezeigt = tool_shown(name);
    laufend = &p;
    const bool geladen = tool_load(name, mitschreiben);
    if (geladen)
        while (p.weiter(nullptr) && !p.ohne_satz) {
        }
    laufend = nullptr;
    ::close(fd);
    if (!geladen) return TOOL_ERROR;
    if (p.ohne_satz) {
        tool_error(_("check: %s: line %ld: the reader read fewer entries than the lines hold"),
                   tool_shown(name).c_str(), p.ohne_satz);
        return TOOL_ERROR;
    }
    if (p.nr == 0) p.b.push_back({1, _("the file is empty: it has no header with the language names")});
    if (p.ohne_zeile) {
        tool_error(_("check: %s: the reader read more entries than the lines hold"), tool_shown(name).c_str());
        return TOOL_ERROR;
    }

    p.b.flush();
    if (p.b.failed) return TOOL_ERROR;
    return p.b.count == 0 ? TOOL_OK : TOOL_FOUND;
}
