#include "console_cp437.h"

namespace {

// The PC glyphs of the control bytes. glibc's IBM437 maps these bytes to control characters,
// which a terminal would act on instead of showing, so the symbols of the PC font are used.
constexpr uint16_t LOW_GLYPHS[32] = {
    0x0020,  // 0x00 has no glyph; the PC screen shows it as a blank
    0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8,
    0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA,
    0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191,
    0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr uint16_t HOUSE = 0x2302;  // 0x7F

constexpr uint16_t HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Characters that the PC font draws with the same glyph as a code page 437 byte.
struct Alias {
    uint16_t cp;
    uint8_t byte;
};
constexpr Alias ALIASES[] = {
    {0x03B2, 0xE1},  // beta: the PC's sharp s doubles as beta
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x2126, 0xEA},  // ohm sign for Omega
    {0x2211, 0xE4},  // n-ary sum for Sigma
    {0x03D5, 0xED},  // phi symbol
    {0x2205, 0xED},  // empty set, drawn as phi in the PC font
    {0x03F5, 0xEE},  // lunate epsilon
    {0x2208, 0xEE},  // element of, drawn as epsilon in the PC font
};

}  // namespace

uint32_t cp437_to_unicode(uint8_t byte) {
    if (byte < 0x20) return LOW_GLYPHS[byte];
    if (byte == 0x7F) return HOUSE;
    if (byte < 0x80) return byte;
    return HIGH[byte - 0x80];
}

int unicode_to_cp437(uint32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
    // Below 0xA0 only controls remain; U+0020 is ASCII, so byte 0 is never produced.
    if (cp < 0xA0) return -1;
    for (int b = 1; b < 0x20; ++b)
        if (LOW_GLYPHS[b] == cp) return b;
    if (cp == HOUSE) return 0x7F;
    for (int i = 0; i < 128; ++i)
        if (HIGH[i] == cp) return 0x80 + i;
    for (const Alias& a : ALIASES)
        if (a.cp == cp) return a.byte;
    return -1;
}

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
