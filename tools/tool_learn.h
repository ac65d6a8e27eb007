// learn: a quiz in line mode on a vocabulary file, with the program's judging and statistics.
// Texts are code page 437 inside, as everywhere; only the terminal sees UTF-8.
#pragma once

#include "learn.h"

#include <cstdint>
#include <string>
#include <vector>

#include "vokabel.h"

int tool_learn(const std::vector<std::string>& args);

// How learn chooses: by the review log's schedule, the daily portion, or a row of LERNMODI
// (learn.h), whose option is "--" and its name; the whole lesson is --lesson alone.
enum class LernModus { Plan, Heute, Zeile };

// The entries a row of LERNMODI takes, in list order.
std::vector<DUMMY*> lern_auswahl(const Lernmodus& zeile);
// The daily portion: first those answered wrong last time, then the difficult ones, then those
// never asked, each entry once, at most heute entries.
std::vector<DUMMY*> lern_heute(long heute);

// The schedule's entries for the language asked (frage 1 or 2) on plan.today: first those due,
// the lowest predicted recall first, then new ones, in list order, as many as neu_am_tag
// leaves after the new ones already begun today. The lesson test applies while one is set.
struct Schedule;
std::vector<DUMMY*> lern_plan(Schedule& plan, int frage, long neu_am_tag);

// Multiple choice for entry e asked in language frage (1 or 2): four answers, the asked side
// with its article ("der Apfel") at *richtig (1..4), and three of other entries, none of
// which the quiz would judge right too (not the same word, none of its alternatives),
// drawn with zufall (a seeded state, advanced): from the same word class and lesson where
// there are three, else from the same class, else from any. False when there are not three.
bool lern_wahl(DUMMY* e, int frage, uint64_t& zufall, std::vector<std::string>& antworten, int* richtig);
// Fewer than four entries in the list: no choice can be offered.
bool lern_wahl_zu_wenige();

// Shuffles in an order that depends only on seed, the same on every platform.
void lern_mischen(std::vector<DUMMY*>& liste, uint32_t seed);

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
