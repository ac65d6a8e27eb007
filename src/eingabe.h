// The line editor and the function-key table.
#pragma once

#include <cstddef>
#include <cstdint>

int16_t CheckFktTaste(uint16_t scann);
// Reads one line into buffer (capacity cap, terminator included): 1 on Return, -1 on Escape.
int16_t Eingabe(char* buffer, std::size_t cap);
int16_t read_tasten(const char* name);
