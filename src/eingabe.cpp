// The line editor and the function-key table file.
#include "eingabe.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "util.h"
#include "vok_file.h"
#include "state.h"

int16_t CheckFktTaste(uint16_t scann) {
    const int scan = key_scan(scann);
    const int f1 = key_scan(key_f(1)), shift_f1 = key_scan(key_shift_f(1));
    if (scan >= f1 && scan < f1 + 10) return static_cast<int16_t>(scan - f1 + 1);
    if (scan >= shift_f1 && scan < shift_f1 + 10) return static_cast<int16_t>(scan - shift_f1 + 11);
    return -1;
}

namespace {

bool jedes_zeichen(char) { return true; }

// The line editor; a character that nimmt refuses types nothing, and with pflicht a Return
// on an empty line does nothing either.
int16_t eingabe(char* buffer, std::size_t cap, bool (*nimmt)(char), bool pflicht = false) {
    if (cap == 0) return -1;  // no room even for the terminator
    std::size_t pos = 0;
    for (;;) {
        uint16_t key = ReadKey();
        switch (key_scan(key)) {
        case key_scan(KEY_ESC):
            buffer[0] = 0;
            return -1;
        case key_scan(KEY_BACKSPACE):  // Ctrl+Backspace too
            if (pos > 0) {
                --pos;
                con_putch(8);
                con_putch(' ');
                con_putch(8);
            }
            continue;
        case key_scan(KEY_RETURN):  // Ctrl+Return too
            if (pflicht && pos == 0) continue;
            buffer[pos] = 0;
            return 1;
        default:
            break;
        }
        int16_t cell = CheckFktTaste(key);
        char ch = static_cast<char>(cell >= 1 ? fkt[cell] & 0xFF : key_char(key));
        // A full field takes nothing more, and shows nothing either.
        if (ch == 0 || !nimmt(ch) || pos + 1 >= cap) continue;
        buffer[pos++] = ch;
        con_data(&ch, 1);  // a typed control character shows as its glyph
    }
}

}  // namespace

int16_t Eingabe(char* buffer, std::size_t cap) { return eingabe(buffer, cap, jedes_zeichen); }

int16_t EingabeWort(char* buffer, std::size_t cap) { return eingabe(buffer, cap, vok_header_word_char); }

int16_t EingabeSprachname(char* buffer, std::size_t cap) {
    return eingabe(buffer, cap, vok_header_word_char, true);
}

int16_t EingabeName(char* name, std::size_t cap, bool zum_lesen) {
    if (cap == 0) return -1;
    std::vector<char> typed((cap - 1) / CON_NAME_BYTES + 1);
    const int16_t r = Eingabe(typed.data(), typed.size());
    name[0] = 0;
    if (r == -1) return -1;
    std::string fs = con_name_from_cp437(typed.data());
    struct stat st;
    if (zum_lesen && fs != typed.data() && ::lstat(fs.c_str(), &st) != 0 && ::lstat(typed.data(), &st) == 0)
        fs = typed.data();
    str_copy(name, cap, fs.c_str());
    return 1;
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

// Only a regular file is a key table: /dev/stdin would eat the keys.
// The table named name (header text) in folder dir ("" or ending in "/"): its name in the
// locale's character set, else the code page 437 bytes as they stand. -1 when neither is one.
static int open_table(const std::string& dir, const char* name) {
    const std::string fs = con_name_from_cp437(name);
    int fd = vok_file_open((dir + fs).c_str());
    if (fd < 0 && fs != name) fd = vok_file_open((dir + name).c_str());
    return fd;
}

static int16_t read_table(int fd, const char* name) {
    FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "r");
    if (!f) {
        if (fd >= 0) ::close(fd);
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

int16_t read_tasten(const char* name) { return read_table(open_table("", name), name); }

int16_t read_tasten_bei(const char* name, const char* vok_file) {
    // Started from another folder, a relative name still finds the table of the file.
    const char* slash = vok_file ? std::strrchr(vok_file, '/') : nullptr;
    if (name[0] != '/' && slash) {
        const int here = open_table("", name);
        if (here >= 0) return read_table(here, name);
        // Else the file's folder; where that has none either, read_table says so.
        return read_table(open_table(std::string(vok_file, slash + 1), name), name);
    }
    return read_tasten(name);
}
