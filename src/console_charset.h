// The terminal's character set, chosen from the locale, and how a code page 437 character is
// shown in it (internal to the console module); at the end, the conversions of file names
// that the rest of the program uses (through console.h).
#pragma once

#include <cstddef>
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

// File names are the file system's bytes in the locale's character set (no locale counts as
// UTF-8, an IBM437 locale takes code page 437 as it is); the program's text is code page 437.
// A name typed in a dialog is converted before it is used, a name is converted back where it
// is shown or written into a text; only these two edges convert.
//
// A typed name as the file system spells it; a character the locale's set lacks becomes "?".
// It takes at most CON_NAME_BYTES bytes for each character typed.
std::string con_name_from_cp437(const char* typed);
constexpr std::size_t CON_NAME_BYTES = 4;
// A file system name as code page 437 text; a character code page 437 lacks, and a byte that
// begins no character, become "?".
std::string con_name_to_cp437(const char* name);
// How many bytes the character that begins at pos of a file system name takes (1 for a byte
// that begins none, 0 at the end).
std::size_t con_name_char_len(const std::string& name, std::size_t pos);
