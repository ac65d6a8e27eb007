// Code page 437 <-> Unicode, and UTF-8. Internal to the console module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The glyph the PC screen shows for each byte: 0x01..0x1F and 0x7F are the PC symbols
// (smileys, arrows, house), 0x00 is shown as a blank.
uint32_t cp437_to_unicode(uint8_t byte);
// The code page 437 byte for a Unicode character, or -1 when code page 437 lacks it.
// Never returns 0.
int unicode_to_cp437(uint32_t cp);
// Appends the UTF-8 form of cp to out.
void utf8_append(std::string& out, uint32_t cp);

// Incremental UTF-8 decoder: feed bytes; a complete character sets *cp and returns 1,
// an incomplete one returns 0, an invalid sequence returns -1 (the decoder resets and the
// byte that broke it is not consumed when *reprocess is set).
struct Utf8Decoder {
    uint32_t cp = 0;
    int need = 0;
    int feed(uint8_t b, uint32_t* out, bool* reprocess);
    void reset() { cp = 0; need = 0; }
};
