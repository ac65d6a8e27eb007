// Steps through the real program's menus that several end-to-end tests take.
#pragma once

#include <cstddef>
#include <string>

#include "pty_program.h"

// From the main menu: G resets every entry's statistics (one change each), back to the menu.
void change_every_entry(PtyProgram& p);

// From the main menu: A with typed_name (as the terminal sends it), a new database
// "Deutsch"/"Englisch" with the built-in key table, back to the menu. Returns the mark taken
// before that last Return, for waits on what the menu then shows.
std::size_t create_database(PtyProgram& p, const std::string& typed_name);

// From the main menu: "H" saves, back to the menu, "E" leaves; the program ends with 0.
void save_and_leave(PtyProgram& p);
