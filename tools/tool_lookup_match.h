// What the look-up's scan and its index share: the fields of a record line as the reader cuts
// them, and the quick test before Match, which rules out only texts that Match would refuse.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vok_file.h"
#include "state.h"

// Field i (0: word 1 ... 5: word class) of a record line whose six "|" are in bar, cut as the
// reader cuts it into its working field of cap bytes (not trimmed).
void lookup_field(const VokLine& l, const char* const bar[6], int i, char* out, std::size_t cap);
// The language-1 word of a record line whose six "|" are in bar, cut as the reader cuts it
// into its working field (not trimmed): what a look-up matches.
void lookup_word(const VokLine& l, const char* const bar[6], char out[WORT_CAP]);

struct LookupPattern {
    std::string text;               // code page 437, as Match takes it
    bool star = false;              // holds "*"
    std::vector<std::string> runs;  // the runs after a "*" that Match looks for byte for byte
};
LookupPattern lookup_pattern(const std::string& cp437);

// False only when Match(text, p.text) is -1 for sure: without "*" the trimmed text must have
// the pattern's length; with "*" it must be at least as long and hold every run after a "*"
// exactly (a run with a blank is not tested, since trim makes blanks of tabs). True says
// nothing: Match decides.
bool lookup_may_match(const char* text, std::size_t len, const LookupPattern& p);
