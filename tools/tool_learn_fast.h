// Near misses: answers that are wrong by the quiz's rules but only by a slip.
#pragma once

#include <cstddef>
#include <string>

// The text stripped as the quiz strips answers (trim).
std::string getrimmt(const std::string& text);

// A near miss of one right form: the answer differs only in letter case, or in "ae", "oe",
// "ue", "ss" written for an umlaut or "\341"; or in one letter wrong, missing, extra or
// swapped inside a word of five letters or more. An answer that is exactly right is none.
// Blanks around either text do not count.
bool fast_gleich(const std::string& antwort, const std::string& richtig);

// What rules out a near miss at once, of a text trimmed: its lengths as it stands and with
// the umlauts and the sharp s written out, and its first and last letters as they begin and
// end when written out in lower case (a slip of one letter keeps one of them, writing out
// keeps both). fast_gleich(a, b) only where fast_nah_moeglich(fast_probe(a), fast_probe(b)).
struct FastProbe {
    std::size_t zeichen, ausgeschrieben;
    char erstes, letztes;
};
FastProbe fast_probe(const char* text);
bool fast_nah_moeglich(const FastProbe& a, const FastProbe& b);

// For an answer the quiz judged wrong: the right form it nearly matched ("das Haus", or the
// alternative "Geb\204ude"), following the quiz's rules on the article; empty when the answer
// is no near miss. wort and artikel are the asked side of the entry.
std::string lern_fast_richtig(const char* wort, const char* artikel, const std::string& antwort,
                              const std::string& antwort_artikel);
