// UTF-8 encoding and an incremental decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
