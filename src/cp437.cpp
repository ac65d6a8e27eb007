#include "cp437.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace cp437 {

uint32_t to_unicode(uint8_t byte) {
    if (byte < 0x20) return LOW_GLYPHS[byte];
    if (byte == 0x7F) return HOUSE;
    if (byte < 0x80) return byte;
    return HIGH[byte - 0x80];
}

int from_unicode(uint32_t cp) {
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

namespace {

// Each byte's UTF-8 form (up to 3 bytes, in the low bytes in memory order) and its length,
// made once from to_unicode.
struct Utf8Table {
    uint32_t bytes[256];
    uint8_t length[256];
    Utf8Table() {
        for (int b = 0; b < 256; ++b) {
            std::string s;
            utf8_append(s, to_unicode(static_cast<uint8_t>(b)));
            unsigned char u[4] = {0, 0, 0, 0};
            std::memcpy(u, s.data(), s.size());
            std::memcpy(&bytes[b], u, 4);
            length[b] = static_cast<uint8_t>(s.size());
        }
    }
};

const Utf8Table& utf8_table() {
    static const Utf8Table table;
    return table;
}

}  // namespace

// A run of plain ASCII (no control byte, which shows a PC glyph, no 0x7F, nothing of the
// upper half) is copied 16 bytes at a time, each store as loaded, the next one over the part
// that was not ASCII; the loads stay inside the text's page (x86 pages are 4 KiB), where the
// sanitizer would see the bytes past the end as a fault. The other bytes go through the
// table, so texts of changing shapes cost few branches.
__attribute__((no_sanitize("address"))) char* put_utf8(char* out, const char* text, std::size_t n) {
    const Utf8Table& t = utf8_table();
    const char* const end = text + n;
    while (text < end) {
#if defined(__SSE2__)
        if ((reinterpret_cast<std::uintptr_t>(text) & 4095) <= 4096 - 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
            // Signed: the upper half counts as below the blank too.
            const __m128i special =
                _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
            const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
            const std::size_t plain = mask ? static_cast<std::size_t>(__builtin_ctz(mask)) : 16;
            const std::size_t left = static_cast<std::size_t>(end - text);
            if (plain >= left) return out + left;
            text += plain;
            out += plain;
            if (plain == 16) continue;
        }
#endif
        const unsigned char c = static_cast<unsigned char>(*text++);
        std::memcpy(out, &t.bytes[c], 4);
        out += t.length[c];
    }
    return out;
}

std::string to_utf8(const std::string& text) {
    std::string out(UTF8_MAX_GROWTH * text.size() + UTF8_SLACK, '\0');
    out.resize(static_cast<std::size_t>(put_utf8(&out[0], text.data(), text.size()) - out.data()));
    return out;
}

}  // namespace cp437
