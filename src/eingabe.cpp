#include "eingabe.h"

int16_t CheckFktTaste(uint16_t) { return -1; }
int16_t Eingabe(char* buffer, std::size_t) { buffer[0] = 0; return -1; }
int16_t read_tasten(const char*) { return -1; }
