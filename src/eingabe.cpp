// The line editor and the function-key table file.
#include "eingabe.h"

#include <cstdio>

#include "console.h"
#include "vokabel.h"

int16_t CheckFktTaste(uint16_t scann) {
    int scan = scann >> 8;
    if (scan >= 59 && scan <= 68) return static_cast<int16_t>(scan - 58);
    if (scan >= 84 && scan <= 93) return static_cast<int16_t>(scan - 73);
    return -1;
}

int16_t Eingabe(char* buffer, std::size_t cap) {
    if (cap == 0) return -1;  // no room even for the terminator
    std::size_t pos = 0;
    for (;;) {
        uint16_t key = ReadKey();
        switch (key_scan(key)) {
        case 1:  // Escape
            buffer[0] = 0;
            return -1;
        case 14:  // Backspace
            if (pos > 0) {
                --pos;
                con_putch(8);
                con_putch(' ');
                con_putch(8);
            }
            continue;
        case 28:  // Return
            buffer[pos] = 0;
            return 1;
        default:
            break;
        }
        int16_t cell = CheckFktTaste(key);
        char ch = static_cast<char>(cell >= 1 ? fkt[cell] & 0xFF : key_char(key));
        // A full field takes nothing more, and shows nothing either.
        if (ch == 0 || pos + 1 >= cap) continue;
        buffer[pos++] = ch;
        con_putch(ch);
    }
}

// Reads one decimal number as "%d" would: white space, an optional sign, digits.
// False at the end of the file or at a text that is no number (it stays unread).
static bool read_number(FILE* f, long long* value) {
    int c;
    do c = std::getc(f);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::getc(f);
    }
    if (c < '0' || c > '9') {
        if (c != EOF) std::ungetc(c, f);
        return false;
    }
    long long v = 0;
    for (; c >= '0' && c <= '9'; c = std::getc(f))
        if (v < 1000000000000LL) v = v * 10 + (c - '0');  // huge numbers saturate, never overflow
    if (c != EOF) std::ungetc(c, f);
    *value = negative ? -v : v;
    return true;
}

int16_t read_tasten(const char* name) {
    FILE* f = std::fopen(name, "r");
    if (!f) {
        con_printf("fopen failed for   %s \n", name);
        return -1;
    }
    // Two groups of ten; a text that is no number stops both, since reading resumes there.
    for (int cell = 1; cell <= 20; ++cell) {
        long long value = 0;
        if (!read_number(f, &value)) break;
        // Only the low 16 bits are kept, and of those the low byte is the character.
        fkt[cell] = static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
    }
    std::fclose(f);
    return 1;
}
