// Function-key sequences from the terminal's terminfo entry. Internal to the console module.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The sequences the entry names for F1..F10 and Shift+F1..Shift+F10, as PC key codes.
// shift_is_f11: the terminal sends Shift+F1 as its F11 (Linux console, rxvt).
std::vector<std::pair<std::string, uint16_t>> terminfo_function_keys(int fd, bool shift_is_f11);
