// The terminal's character set, chosen from the locale, and how a code page 437 character is
// shown in it. Internal to the console module.
#pragma once

#include <cstdint>
#include <string>

enum class Charset { Utf8, Cp437, Table };

struct TerminalCharset {
    Charset kind = Charset::Utf8;
    std::string codeset;    // Table: the set's name as iconv knows it
    std::string out[256];   // Table: the terminal's bytes for each code page 437 character
    uint32_t in[256] = {};  // Table: the Unicode character of each input byte, 0 when none
};

// Reads LC_CTYPE from the environment; the program's own text handling stays in the C locale.
void charset_choose(TerminalCharset& cs);
// The same for a set named as nl_langinfo(CODESET) names it; one that iconv lacks counts as UTF-8.
void charset_for(TerminalCharset& cs, std::string codeset);
// Appends the terminal's bytes for one code page 437 character (its glyph) to out.
void charset_emit(const TerminalCharset& cs, std::string& out, uint8_t ch);

// A name typed as code page 437 text, spelt as the file system in this set spells it; a
// character the set lacks becomes "?". At most CON_NAME_BYTES bytes for each character.
std::string charset_name_to_fs(const TerminalCharset& cs, const char* text);
// A file system name in this set as code page 437 text; a character code page 437 lacks, and
// a byte that begins no character, become "?".
std::string charset_name_to_text(const TerminalCharset& cs, const char* name);
