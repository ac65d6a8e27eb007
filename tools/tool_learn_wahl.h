// The answers learn --choice offers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state.h"

// Multiple choice for entry e asked in language frage (1 or 2): four answers, the asked side
// with its article ("der Apfel") at *richtig (1..4), and three of other entries, none of
// which the quiz would judge right too (not the same word, none of its alternatives),
// drawn with zufall (a seeded state, advanced): from the same word class and lesson where
// there are three, else from the same class, else from any. False when there are not three.
bool lern_wahl(DUMMY* e, int frage, uint64_t& zufall, std::vector<std::string>& antworten, int* richtig);
// Fewer than four entries in the list: no choice can be offered.
bool lern_wahl_zu_wenige();
