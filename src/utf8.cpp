#include "utf8.h"

void utf8_append(std::string& out, uint32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int Utf8Decoder::feed(uint8_t b, uint32_t* out, bool* reprocess) {
    if (reprocess) *reprocess = false;
    if (need == 0) {
        if (b < 0x80) {
            if (out) *out = b;
            return 1;
        }
        // The second byte's range rules out overlong forms (E0, F0), surrogates (ED) and
        // values above U+10FFFF (F4) before the character is complete.
        if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1Fu;
            need = 1;
            lo = 0x80;
            hi = 0xBF;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0Fu;
            need = 2;
            lo = b == 0xE0 ? 0xA0 : 0x80;
            hi = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07u;
            need = 3;
            lo = b == 0xF0 ? 0x90 : 0x80;
            hi = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return -1;  // a stray continuation byte, C0, C1 or F5..FF
        }
        return 0;
    }
    if (b < lo || b > hi) {
        bool continuation = b >= 0x80 && b <= 0xBF;
        reset();
        if (reprocess) *reprocess = !continuation;
        return -1;
    }
    cp = cp << 6 | (b & 0x3Fu);
    lo = 0x80;
    hi = 0xBF;
    if (--need > 0) return 0;
    if (out) *out = cp;
    cp = 0;
    return 1;
}
