// The look-up's quick test before Match, shared by the scan and the index.
#include "tool_lookup_match.h"

#include <algorithm>
#include <cstring>

void lookup_field(const VokLine& l, const char* const bar[6], int i, char* out, std::size_t cap) {
    const char* p = i == 0 ? l.text : bar[i - 1] + 1;
    const std::size_t n = std::min(std::size_t(bar[i] - p), cap - 1);
    std::memcpy(out, p, n);
    out[n] = 0;
}

void lookup_word(const VokLine& l, const char* const bar[6], char out[WORT_CAP]) { lookup_field(l, bar, 0, out, sizeof s1); }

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
