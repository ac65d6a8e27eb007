// Code page 437 <-> Unicode, and UTF-8. Internal to the console module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The glyph the PC screen shows for each byte: 0x01..0x1F and 0x7F are the PC symbols
// (smileys, arrows, house), 0x00 is shown as a blank.
uint32_t cp437_to_unicode(uint8_t byte);
// The code page 437 byte for a Unicode character, or -1 when code page 437 lacks it.
// Never returns 0. Control characters (below U+0020, U+007F..U+009F) give -1: keys that
// send them are decoded by the key decoder, not looked up here. The PC glyphs of 0x01..0x1F
// and 0x7F map back to their bytes, and a few look-alikes are accepted (U+03B2 beta for
// 0xE1, U+03BC mu for 0xE6, the ohm sign for 0xEA, ...).
int unicode_to_cp437(uint32_t cp);
// Appends the UTF-8 form of cp to out; a surrogate or a value above U+10FFFF is written as
// U+FFFD.
void utf8_append(std::string& out, uint32_t cp);

// Incremental UTF-8 decoder: feed bytes; a complete character sets *out and returns 1,
// an incomplete one returns 0, an invalid byte returns -1 and resets the decoder. Overlong
// forms, surrogates and values above U+10FFFF are invalid. When a byte breaks a started
// character and could itself start one (it is not a continuation byte), *reprocess is set:
// the caller feeds that byte again.
struct Utf8Decoder {
    uint32_t cp = 0;
    int need = 0;       // continuation bytes still to come
    uint8_t lo = 0x80;  // the range the next continuation byte must lie in
    uint8_t hi = 0xBF;
    int feed(uint8_t b, uint32_t* out, bool* reprocess);
    void reset() { cp = 0; need = 0; lo = 0x80; hi = 0xBF; }
};
