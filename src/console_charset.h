// The terminal's character set, chosen from the locale, and how a code page 437 character is
// shown in it. Internal to the console module.
#pragma once

#include <cstdint>
#include <string>

enum class Charset { Utf8, Cp437, Table };

struct TerminalCharset {
    Charset kind = Charset::Utf8;
    std::string out[256];   // Table: the terminal's bytes for each code page 437 character
    uint32_t in[256] = {};  // Table: the Unicode character of each input byte, 0 when none
};

// Reads LC_CTYPE from the environment; the program's own text handling stays in the C locale.
void charset_choose(TerminalCharset& cs);
// Appends the terminal's bytes for one code page 437 character (its glyph) to out.
void charset_emit(const TerminalCharset& cs, std::string& out, uint8_t ch);
