// lookup: the entries whose word (or one of whose meanings) fits a search pattern, as UTF-8
// lines, a dictionary look-up from the shell.
//
// One pass over the file through the reader's own line splitter, and no entry is made: a
// line's word (or meanings) is cut out as the reader cuts it into its working field and
// matched there; only a line that fits is cut into its other fields. Which lines are records
// the reader decides (vok_record_bars).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tool.h"
#include "tool_text.h"
#include "tool_lookup.h"
#include "util.h"
#include "vok_file.h"
#include "vokabel.h"

namespace {

const char HELP[] = N_(
    "Usage: vokabel-tool lookup FILE PATTERN... [--in 1|2] [--limit N]\n"
    "\n"
    "Prints the entries of the vocabulary file FILE whose language-1 word fits one of the\n"
    "PATTERNs, one line per entry in the order of the file, as UTF-8 with tabs between\n"
    "  word, article, meanings, word class, topic\n"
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
    "Exit status 0 when an entry was found, 1 when none was, 2 on errors.\n");

struct Suche {
    std::vector<LookupPattern> muster;
    bool bedeutungen = false;
    long limit = -1;
    long gefunden = 0;
    std::string out;
    bool write_failed = false;
};
Suche suche;

// Match trims its text in place; text is a copy, so that is harmless.
bool passt(char* text) {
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

// Field i (0: word 1 ... 5: word class) of a record line whose six "|" are in bar, cut to
// the reader's working field.
void feld(const VokLine& l, const char* const bar[6], int i, char* out, std::size_t cap) {
    const char* p = i == 0 ? l.text : bar[i - 1] + 1;
    const std::size_t n = std::min(std::size_t(bar[i] - p), cap - 1);
    std::memcpy(out, p, n);
    out[n] = 0;
}

// A fitting line as word, article, meanings, word class and topic, each as an entry holds it.
void ausgeben(const VokLine& l, const char* const bar[6]) {
    char w[WORT_CAP], a[ARTIKEL_CAP], m[S2_CAP], k[ART_CAP], t[THEMA_CAP];
    feld(l, bar, 0, w, sizeof w);
    feld(l, bar, 1, a, sizeof a);
    feld(l, bar, 2, m, sizeof m);
    feld(l, bar, 4, t, sizeof t);
    feld(l, bar, 5, k, sizeof k);
    for (const char* x : {w, a, m, k}) {
        suche.out += cp437_to_utf8(x);
        suche.out += '\t';
    }
    suche.out += cp437_to_utf8(t);
    suche.out += '\n';
    if (suche.out.size() > 64 * 1024) {
        suche.write_failed = suche.write_failed || !tool_write_stdout(suche.out);
        suche.out.clear();
    }
}

bool durchsuchen(int fd) {
    VokLineSplitter lines(fd);
    if (!lines.ok()) return false;
    VokLine l;
    if (!vok_next_line(lines, &l)) return true;
    // The header, unless the file has none and its first line is an entry.
    bool have = vok_header_line(l) ? vok_next_line(lines, &l) : true;
    char text[S2_CAP];
    const char* bar[6];
    for (; have && (suche.limit < 0 || suche.gefunden < suche.limit); have = vok_next_line(lines, &l)) {
        if (!vok_record_bars(l.text, l.len, bar)) continue;  // no record for the reader
        if (suche.bedeutungen) {
            feld(l, bar, 2, text, sizeof text);
            if (!eine_bedeutung_passt(text)) continue;
        } else {
            feld(l, bar, 0, text, sizeof s1);
            if (!passt(text)) continue;
        }
        ausgeben(l, bar);
        ++suche.gefunden;
    }
    return true;
}

}  // namespace

LookupPattern lookup_pattern(const std::string& cp437) {
    LookupPattern p;
    p.text = cp437;
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        if (cp437[i] != '*') continue;
        p.star = true;
        if (i + 1 >= cp437.size() || std::strchr("*?#@", cp437[i + 1])) continue;
        const std::size_t end = std::min(cp437.find('*', i + 1), cp437.size());
        const std::string run = cp437.substr(i + 1, end - i - 1);
        // trim turns a tab into a blank: a run with a blank may stand where the text has a tab.
        if (run.find(' ') == std::string::npos) p.runs.push_back(run);
    }
    return p;
}

bool lookup_may_match(const char* text, std::size_t len, const LookupPattern& p) {
    std::size_t b = 0, e = len;
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    const std::size_t trimmed = e - b;
    if (!p.star) return trimmed == p.text.size();  // the pattern covers the whole text
    if (trimmed < p.text.size()) return false;      // a pattern never fits a shorter text
    for (const std::string& run : p.runs)
        if (!memmem(text, len, run.data(), run.size())) return false;
    return true;
}

int tool_lookup(const std::vector<std::string>& args) {
    ToolArgs a;
    int status = TOOL_OK;
    if (!tool_open("lookup", args, {{"--in", 1}, {"--limit", 1}}, HELP, 2, SIZE_MAX,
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
        char* end = nullptr;
        const long v = std::strtol(n.c_str(), &end, 10);
        if (n.empty() || *end || v < 0) {
            tool_error(_("lookup: --limit takes a number of 0 or more, not '%s'"), tool_shown(n).c_str());
            return TOOL_ERROR;
        }
        suche.limit = v;
    }
    for (std::size_t i = 1; i < a.positional.size(); ++i) {
        const Cp437Text m = utf8_to_cp437(a.positional[i]);
        if (!m.lost.empty() || m.breaks) {
            tool_error(_("lookup: the pattern '%s' holds a character code page 437 lacks"),
                       tool_shown(a.positional[i]).c_str());
            return TOOL_ERROR;
        }
        suche.muster.push_back(lookup_pattern(m.text));
    }
    const std::string& name = a.positional[0];
    bool not_regular = false;
    const int fd = vok_file_open(name.c_str(), &not_regular);
    if (fd < 0) {
        tool_error("lookup: %s: %s", tool_shown(name).c_str(), not_regular ? _("not a regular file") : std::strerror(errno));
        return TOOL_ERROR;
    }
    const bool gelesen = durchsuchen(fd);
    ::close(fd);
    if (!gelesen) {
        tool_error(_("lookup: %s: out of memory while reading"), tool_shown(name).c_str());
        return TOOL_ERROR;
    }
    if (!tool_write_stdout(suche.out) || suche.write_failed) return TOOL_ERROR;
    return suche.gefunden > 0 ? TOOL_OK : TOOL_FOUND;
}
