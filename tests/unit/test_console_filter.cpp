// The output filter: only the program's own text may clear the screen or place the cursor;
// data (entry texts, file names, key-table characters) is always shown as glyphs.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "console_filter.h"
#include "console_format.h"

namespace {

// Events written short: "a" a glyph (control bytes as ^X, others as \ooo), "N" newline,
// "R" return, "B" backspace, "T" tab, "!" bell, "C" clear, "M3,5" move; one blank between.
std::string show(const std::vector<ScreenEvent>& events) {
    std::string s;
    for (const ScreenEvent& e : events) {
        if (!s.empty()) s += ' ';
        switch (e.op) {
        case ScreenOp::Glyph:
            if (e.ch < 32) s += "^" + std::string(1, static_cast<char>(e.ch + 64));
            else if (e.ch >= 127) s += "\\" + std::to_string(e.ch);
            else s += static_cast<char>(e.ch);
            break;
        case ScreenOp::Newline: s += 'N'; break;
        case ScreenOp::Return: s += 'R'; break;
        case ScreenOp::Backspace: s += 'B'; break;
        case ScreenOp::Tab: s += 'T'; break;
        case ScreenOp::Bell: s += '!'; break;
        case ScreenOp::Clear: s += 'C'; break;
        case ScreenOp::Move: s += "M" + std::to_string(e.row) + "," + std::to_string(e.col); break;
        }
    }
    return s;
}

struct Piece {
    const char* bytes;
    bool data;
};

std::string filter(const std::vector<Piece>& pieces) {
    OutputFilter f;
    std::vector<ScreenEvent> out;
    for (const Piece& p : pieces) filter_output(f, p.bytes, std::string(p.bytes).size(), p.data, out);
    return show(out);
}

TEST(OutputFilter, OwnTextAndDataTable) {
    const bool OWN = false, DATA = true;
    struct Case {
        const char* name;
        std::vector<Piece> in;
        const char* events;
    } cases[] = {
        {"plain text", {{"ab", OWN}}, "a b"},
        {"layout bytes of the program", {{"a\n\r\b\t\a", OWN}}, "a N R B T !"},
        {"clear", {{"\033[2Jx", OWN}}, "C x"},
        {"position", {{"\033[3;15Hx", OWN}}, "M3,15 x"},
        {"position with missing numbers", {{"\033[H\033[;7H\033[4H", OWN}}, "M1,1 M1,7 M4,1"},
        {"a sequence split over two calls", {{"\033[1", OWN}, {"0;2H", OWN}}, "M10,2"},
        {"other sequences are text", {{"\033[5m", OWN}}, "^[ [ 5 m"},
        {"a clear with another number is text", {{"\033[5J", OWN}}, "^[ [ 5 J"},
        {"huge numbers stay huge", {{"\033[99999;070000H", OWN}}, "M9999,7000"},
        {"three numbers are text", {{"\033[1;2;3H", OWN}}, "^[ [ 1 ; 2 ; 3 H"},
        {"escape and a letter", {{"\033x", OWN}}, "^[ x"},
        {"escape escape then ours", {{"\033\033[2J", OWN}}, "^[ C"},
        {"an overlong sequence is text", {{"\033[11111111111111H", OWN}},
         "^[ [ 1 1 1 1 1 1 1 1 1 1 1 1 1 1 H"},
        {"data: the same clear is glyphs", {{"\033[2J", DATA}}, "^[ [ 2 J"},
        {"data: a fake message", {{"Haus\033[3;1HDa", DATA}}, "H a u s ^[ [ 3 ; 1 H D a"},
        {"data: layout bytes and bell are glyphs", {{"\n\r\b\t\a", DATA}}, "^J ^M ^H ^I ^G"},
        {"data: byte 0 and high bytes", {{"\201\377", DATA}}, "\\129 \\255"},
        {"data ends a sequence of the program's", {{"\033[", OWN}, {"2J", DATA}}, "^[ [ 2 J"},
        {"data cannot finish the program's sequence", {{"\033[3;", OWN}, {"1H", DATA}, {"x", OWN}},
         "^[ [ 3 ; 1 H x"},
        {"own text after data works again", {{"\033", DATA}, {"\033[2;2H", OWN}}, "^[ M2,2"},
    };
    for (const Case& c : cases) EXPECT_EQ(filter(c.in), c.events) << c.name;
}

TEST(OutputFilter, ByteZeroOfDataIsAGlyph) {
    OutputFilter f;
    std::vector<ScreenEvent> out;
    const char bytes[] = {'a', '\0', 'b'};
    filter_output(f, bytes, 3, true, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].op, ScreenOp::Glyph);
    EXPECT_EQ(out[1].ch, 0);
}

std::string marked(const char* fmt, ...) {
    std::string s;
    va_list ap;
    va_start(ap, fmt);
    format_marked(fmt, ap, [&s](const char* p, std::size_t n, bool data) {
        s += data ? "[" + std::string(p, n) + "]" : std::string(p, n);
    });
    va_end(ap);
    return s;
}

TEST(OutputFilter, FormatMarksWhatArgumentsPutIn) {
    EXPECT_EQ(marked("\033[%d;%dH%s", 3, 14, "Haus\033[2J"), "\033[3;14H[Haus\033[2J]");
    EXPECT_EQ(marked("%-6s|%5.2s|%c", "ab", "xyz", 'q'), "[ab    ]|[   xy]|[q]");
    EXPECT_EQ(marked("%ld %lu %05d %x %zu %%", -7L, 8UL, 42, 255, static_cast<std::size_t>(9)),
              "-7 8 00042 ff 9 %");
    EXPECT_EQ(marked("%*d|%.*s", 4, 7, 2, "abc"), "   7|[ab]");
    EXPECT_EQ(marked("%.1f", 2.25), "2.2");
}

}  // namespace
