#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cp437.h"

namespace {

// Decodes a whole byte string, feeding again every byte the decoder hands back.
struct Decoded {
    std::vector<uint32_t> chars;
    int errors = 0;
};

Decoded decode_utf8(const std::string& bytes) {
    Decoded d;
    Utf8Decoder dec;
    for (char c : bytes) {
        uint8_t b = static_cast<uint8_t>(c);
        for (int pass = 0; pass < 2; ++pass) {
            uint32_t cp = 0;
            bool again = false;
            int r = dec.feed(b, &cp, &again);
            if (r == 1) d.chars.push_back(cp);
            if (r == -1) ++d.errors;
            if (!again) break;
        }
    }
    return d;
}

}  // namespace

TEST(Cp437, ControlBytesShowThePcGlyphs) {
    // 0x00 is a blank; 0x01..0x1F and 0x7F are the symbols of the PC font.
    const uint32_t expected[32] = {
        0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
        0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
        0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    };
    for (int b = 0; b < 32; ++b) EXPECT_EQ(cp437::to_unicode(static_cast<uint8_t>(b)), expected[b]) << "byte " << b;
    EXPECT_EQ(cp437::to_unicode(0x7F), 0x2302u);
}

TEST(Cp437, UpperHalfIsTheStandardCodePage) {
    struct Case {
        uint8_t byte;
        uint32_t cp;
    };
    const Case cases[] = {
        {0x80, 0x00C7}, {0x81, 0x00FC}, {0x82, 0x00E9}, {0x84, 0x00E4}, {0x8E, 0x00C4},
        {0x94, 0x00F6}, {0x99, 0x00D6}, {0x9A, 0x00DC}, {0x9E, 0x20A7}, {0x9F, 0x0192},
        {0xA9, 0x2310}, {0xB0, 0x2591}, {0xB3, 0x2502}, {0xC4, 0x2500}, {0xC9, 0x2554},
        {0xCD, 0x2550}, {0xDB, 0x2588}, {0xE0, 0x03B1}, {0xE1, 0x00DF}, {0xE2, 0x0393},
        {0xE3, 0x03C0}, {0xE6, 0x00B5}, {0xEA, 0x03A9}, {0xED, 0x03C6}, {0xF9, 0x2219},
        {0xFA, 0x00B7}, {0xFC, 0x207F}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    for (const Case& c : cases) EXPECT_EQ(cp437::to_unicode(c.byte), c.cp) << "byte " << int(c.byte);
}

TEST(Cp437, AsciiIsItself) {
    for (int b = 0x20; b < 0x7F; ++b) {
        EXPECT_EQ(cp437::to_unicode(static_cast<uint8_t>(b)), static_cast<uint32_t>(b));
        EXPECT_EQ(cp437::from_unicode(static_cast<uint32_t>(b)), b);
    }
}

TEST(Cp437, RoundTripOfAll256Bytes) {
    std::set<uint32_t> seen;
    for (int b = 0; b < 256; ++b) {
        uint32_t cp = cp437::to_unicode(static_cast<uint8_t>(b));
        // Nothing the terminal would act on instead of showing it.
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "byte " << b;
        if (b == 0) {
            EXPECT_EQ(cp437::from_unicode(cp), 0x20);  // byte 0 is shown as a blank
            continue;
        }
        EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " shares its glyph";
        EXPECT_EQ(cp437::from_unicode(cp), b) << "byte " << b;
    }
}

// The block-wise conversion against the byte-by-byte rule, on texts of every length up to
// 40 that mix plain ASCII runs (the 16-byte way) with control bytes, 0x7F and the upper half
// at every position, and at every distance from the end of a page (the byte-wise way).
TEST(Cp437, BlockConversionAgreesWithTheGlyphOfEachByte) {
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    const unsigned char special[] = {0x01, 0x09, 0x1F, 0x20, 0x7E, 0x7F, 0x80, 0x81, 0xE1, 0xFF};
    // Two pages, the text placed so that it ends 0 to 19 bytes before the first page's end.
    alignas(4096) static char pages[8192];
    for (int round = 0; round < 4000; ++round) {
        std::string in(next() % 41, 'a');
        for (char& c : in) {
            const uint32_t r = next() % 8;
            c = static_cast<char>(r < 5 ? 0x20 + next() % 0x5F : r < 7 ? special[next() % 10] : 1 + next() % 255);
        }
        std::string expected;
        for (unsigned char c : in) utf8_append(expected, cp437::to_unicode(c));
        std::vector<char> out(cp437::UTF8_MAX_GROWTH * in.size() + cp437::UTF8_SLACK, '#');
        char* at = pages + 4096 - in.size() - static_cast<std::size_t>(round % 20);
        std::memcpy(at, in.data(), in.size());
        const char* end = cp437::put_utf8(out.data(), at, in.size());
        ASSERT_EQ(std::string(static_cast<const char*>(out.data()), end), expected) << "round " << round;
        EXPECT_EQ(cp437::to_utf8(in), expected);
    }
}

TEST(Cp437, LookAlikesAreAccepted) {
    EXPECT_EQ(cp437::from_unicode(0x03B2), 0xE1);  // beta
    EXPECT_EQ(cp437::from_unicode(0x00B5), 0xE6);  // micro sign
    EXPECT_EQ(cp437::from_unicode(0x03BC), 0xE6);  // Greek mu
    EXPECT_EQ(cp437::from_unicode(0x2126), 0xEA);  // ohm sign
    EXPECT_EQ(cp437::from_unicode(0x2211), 0xE4);  // n-ary sum
    EXPECT_EQ(cp437::from_unicode(0x2205), 0xED);  // empty set
    EXPECT_EQ(cp437::from_unicode(0x2208), 0xEE);  // element of
}

TEST(Cp437, MissingAndControlCharactersGiveMinusOne) {
    const uint32_t missing[] = {0x20AC, 0x0142, 0x00F8, 0x0153, 0x1E9E, 0xFFFD, 0x1F600, 0x110000, 0xFFFFFFFF};
    for (uint32_t cp : missing) EXPECT_EQ(cp437::from_unicode(cp), -1) << std::hex << cp;
    for (uint32_t cp = 0; cp < 0x20; ++cp) EXPECT_EQ(cp437::from_unicode(cp), -1) << cp;
    for (uint32_t cp = 0x7F; cp < 0xA0; ++cp) EXPECT_EQ(cp437::from_unicode(cp), -1) << cp;
}

TEST(Cp437, NeverReturnsZero) {
    for (uint32_t cp = 0; cp < 0x10000; ++cp) ASSERT_NE(cp437::from_unicode(cp), 0) << std::hex << cp;
}

TEST(Utf8, AppendEncodesEveryLength) {
    struct Case {
        uint32_t cp;
        const char* bytes;
    };
    const Case cases[] = {
        {0x41, "A"},
        {0x7F, "\x7f"},
        {0x80, "\xc2\x80"},
        {0xE4, "\xc3\xa4"},
        {0x7FF, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"},
        {0x20AC, "\xe2\x82\xac"},
        {0xFFFF, "\xef\xbf\xbf"},
        {0x10000, "\xf0\x90\x80\x80"},
        {0x10FFFF, "\xf4\x8f\xbf\xbf"},
        {0xD800, "\xef\xbf\xbd"},    // a surrogate is no character
        {0x110000, "\xef\xbf\xbd"},  // beyond Unicode
    };
    for (const Case& c : cases) {
        std::string out = "x";
        utf8_append(out, c.cp);
        EXPECT_EQ(out, std::string("x") + c.bytes) << std::hex << c.cp;
    }
}

TEST(Utf8, DecoderReadsWhatAppendWrites) {
    const uint32_t cps[] = {0x41, 0x7F, 0x80, 0xE4, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF};
    std::string all;
    for (uint32_t cp : cps) utf8_append(all, cp);
    Decoded d = decode_utf8(all);
    EXPECT_EQ(d.errors, 0);
    EXPECT_EQ(d.chars, std::vector<uint32_t>(std::begin(cps), std::end(cps)));
}

TEST(Utf8, DecoderRejectsMalformedInput) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<uint32_t> chars;
    };
    const Case cases[] = {
        {"overlong 2-byte", "\xc0\x80" "a", {'a'}},
        {"overlong C1", "\xc1\xbf" "a", {'a'}},
        {"overlong 3-byte", "\xe0\x80\x80" "a", {'a'}},
        {"overlong 3-byte top", "\xe0\x9f\xbf" "a", {'a'}},
        {"overlong 4-byte", "\xf0\x8f\xbf\xbf" "a", {'a'}},
        {"high surrogate", "\xed\xa0\x80" "a", {'a'}},
        {"low surrogate", "\xed\xbf\xbf" "a", {'a'}},
        {"above U+10FFFF", "\xf4\x90\x80\x80" "a", {'a'}},
        {"F5 lead", "\xf5\x80\x80\x80" "a", {'a'}},
        {"FF", "\xff" "a", {'a'}},
        {"stray continuation", "\xa4" "a", {'a'}},
        {"cut by ASCII", "\xc3" "a", {'a'}},
        {"cut by a new lead", "\xc3\xc3\xa4", {0xE4}},
        {"cut 3-byte by a 2-byte", "\xe2\x82\xc3\xa4", {0xE4}},
    };
    for (const Case& c : cases) {
        Decoded d = decode_utf8(c.bytes);
        EXPECT_EQ(d.chars, c.chars) << c.name;
        EXPECT_GT(d.errors, 0) << c.name;
    }
}

TEST(Utf8, ReprocessIsSetOnlyForBytesThatCanStartAgain) {
    Utf8Decoder dec;
    uint32_t cp = 0;
    bool again = true;
    ASSERT_EQ(dec.feed(0xE0, &cp, &again), 0);
    EXPECT_EQ(dec.feed(0x80, &cp, &again), -1);  // a continuation byte, but overlong here
    EXPECT_FALSE(again);
    EXPECT_EQ(dec.need, 0);
    ASSERT_EQ(dec.feed(0xC3, &cp, &again), 0);
    EXPECT_EQ(dec.feed('x', &cp, &again), -1);
    EXPECT_TRUE(again);
    EXPECT_EQ(dec.feed('x', &cp, &again), 1);
    EXPECT_EQ(cp, static_cast<uint32_t>('x'));
}
