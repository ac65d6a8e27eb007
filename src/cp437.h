// Code page 437 <-> Unicode: the program's internal character set and the glyphs the PC
// screen shows for it. Used by the console, the companion tool and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "utf8.h"

namespace cp437 {

// The glyph the PC screen shows for each byte: 0x01..0x1F and 0x7F are the PC symbols
// (smileys, arrows, house), 0x00 is shown as a blank.
uint32_t to_unicode(uint8_t byte);
// The code page 437 byte for a Unicode character, or -1 when code page 437 lacks it.
// Never returns 0. Control characters (below U+0020, U+007F..U+009F) give -1: keys that
// send them are decoded by the key decoder, not looked up here. The PC glyphs of 0x01..0x1F
// and 0x7F map back to their bytes, and a few look-alikes are accepted (U+03B2 beta for
// 0xE1, U+03BC mu for 0xE6, the ohm sign for 0xEA, ...).
int from_unicode(uint32_t cp);

// Code page 437 text as UTF-8: every byte becomes the glyph the PC screen shows for it.
std::string to_utf8(const std::string& text);

// The same for n bytes at text, written to out, which must have room for
// UTF8_MAX_GROWTH * n + UTF8_SLACK bytes (runs of ASCII go as 16-byte stores, the other
// characters as 4-byte stores). Returns the end of what was written. For writers of large
// outputs that fill a buffer of their own.
constexpr std::size_t UTF8_MAX_GROWTH = 3;
constexpr std::size_t UTF8_SLACK = 16;
char* put_utf8(char* out, const char* text, std::size_t n);

}  // namespace cp437
