// Text helpers: wildcard matching, dictionary order, exact comparison, separated lists.
// All texts are NUL-terminated code page 437 byte strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Changing their text in place (a char* argument): trim itself; Match trims its text `in`;
// gleich trims both texts; is_in trims its word `in` (once, and once more for each field it
// compares). A stored entry text passed to them keeps the trimmed form (the store's order
// index notices a word trimmed at its front by itself). Every other helper leaves its texts
// as they are.

// Strips one final line feed, turns tabs into blanks and strips the blanks at both ends.
void trim(char* line);
// How many trims so far stripped blanks from the front of a text (the only way a trim moves
// a word in the dictionary order; the store's order index looks at it).
std::uint64_t trims_at_front();
void extr_substring(const char* in_string, char* sub_string, int16_t anfang, int16_t ende);
int16_t Position(const char* in, char ref);
int16_t is_substring(const char* in, const char* ref);
// Trims in, then matches it against the pattern ref ("?", "#", "@", "*"). No copies.
int16_t Match(char* in, const char* ref);
// A pattern looked at once for a search over many texts: Match(in, match_pattern(ref)) is
// Match(in, ref) for every in. For a pattern "*RUN*" (RUN without "*", not starting with
// "#", "@" or "?") a quick test first turns away most texts; ref must outlive the result.
struct MatchPattern {
    const char* ref;
    std::size_t plen;
    const char* run;      // RUN of "*RUN*"; null: no quick test
    std::size_t run_len;
};
MatchPattern match_pattern(const char* ref);
int16_t Match(char* in, const MatchPattern& pattern);

int16_t sonder(int16_t in);
int16_t vergleiche(const char* s1_in, const char* s2_in);
// The weight vergleiche gives a byte: 0, or a letter from "A" to "Z".
unsigned char weight_of(unsigned char c);
// A word's weights under vergleiche, trailing zeros dropped: two words compare under
// vergleiche as their keys compare, equal exactly when the keys are equal.
std::string weight_key(const char* word);
// Trims in and ref, then compares them exactly.
int16_t gleich(char* in, char* ref);
// Trims in, then whether it is one of the fields of ref (each compared as trimmed; ref
// itself is left as it is).
int16_t is_in(const char* ref, char* in, char trenn);
// ret_cap is the size of ret_string; a longer field is cut to ret_cap - 1 bytes.
int16_t extr_feld(const char* in_string, char* ret_string, std::size_t ret_cap, char trennzeichen);
// Length of the first field of in_string, uncut: step over it and its separator with this
// rather than with strlen of a field that extr_feld may have cut.
std::size_t feld_laenge(const char* in_string, char trennzeichen);

// Copies src into dst of capacity cap, cutting it to cap - 1 bytes; always terminates.
void str_copy(char* dst, std::size_t cap, const char* src);

// A whole text as a decimal number: an optional "+" or "-", then one digit or more, and
// nothing else (no blanks, no other character after the digits). Ok with the value in *out
// when it lies in [min, max]; Bereich when the text is a number outside that range, however
// many digits it has; Keine when it is no number. *out is set only for Ok.
enum class ZahlText { Ok, Keine, Bereich };
ZahlText zahl_aus_text(const char* text, long long min, long long max, long long* out);
