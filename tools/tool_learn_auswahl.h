// Which entries a run of learn asks, and in which order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "learn.h"
#include "state.h"

// learn's option of a row of LERNMODI (learn.h): "--" and the row's name. The whole lesson
// has none of its own, since it is --lesson alone.
std::string lern_option(const Lernmodus& zeile);
// The options of all rows but the whole lesson, in the table's order.
std::vector<std::string> lern_auswahl_optionen();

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

// Shuffles in an order that depends only on seed, the same on every platform.
void lern_mischen(std::vector<DUMMY*>& liste, uint32_t seed);
