// Puts the program's global state back to its start values.
#pragma once

void reset_program_state();

#include <cstddef>
#include <cstdint>
#include <string>

// Fills the working fields as a dialog or the file reader would before calling the store.
void set_working_fields(const char* w1, const char* art1, const char* w2, const char* art2,
                        const char* topic, const char* klasse, int16_t test = 0, int16_t fehler = 0,
                        int16_t flag = -1);

// The language-1 words of the list in list order, joined by "|": "Apfel|Haus".
std::string words();
// The number of entries in the list.
std::size_t entry_count();
