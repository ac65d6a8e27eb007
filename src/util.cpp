#include "util.h"

#include <cstring>

void trim(char*) {}
void extr_substring(const char*, char* sub_string, int16_t, int16_t) { sub_string[0] = 0; }
int16_t Position(const char*, char) { return -1; }
int16_t is_substring(const char*, const char*) { return -1; }
int16_t Match(char*, const char*) { return -1; }
int16_t sonder(int16_t) { return 0; }
int16_t vergleiche(const char*, const char*) { return 0; }
int16_t gleich(char*, char*) { return -1; }
int16_t is_in(const char*, char*, char) { return -1; }
int16_t extr_feld(const char*, char*, std::size_t, char) { return -1; }
void str_copy(char* dst, std::size_t cap, const char* src) {
    if (cap == 0) return;
    std::size_t n = std::strlen(src);
    if (n >= cap) n = cap - 1;
    std::memmove(dst, src, n);
    dst[n] = 0;
}
