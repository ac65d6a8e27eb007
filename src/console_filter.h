// The output filter: the bytes the program prints -> what the screen is to do. Pure: no
// terminal, no global. Internal to the console module.
//
// The program's own text may carry the two sequences "\033[2J" (clear) and "\033[row;colH"
// (position), line ends, carriage return, backspace, tab and the bell. Every other byte of
// it, and every byte of data (entry texts, file names, headers, key-table characters), is a
// character shown as its code page 437 glyph: text from a file never drives the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ScreenOp : uint8_t { Glyph, Newline, Return, Backspace, Tab, Bell, Clear, Move };

struct ScreenEvent {
    ScreenOp op;
    uint8_t ch = 0;    // Glyph: the character
    int16_t row = 0;   // Move: as printed, counted from 1; a missing number is 1
    int16_t col = 0;
    bool operator==(const ScreenEvent& o) const {
        return op == o.op && ch == o.ch && row == o.row && col == o.col;
    }
};

struct OutputFilter {
    std::string esc;  // a sequence of the program's own text in progress, ESC first
};

// Appends the events of n bytes to out. data: the bytes are data and never control the screen.
// A sequence of the program's own text may be split over calls; data ends it.
void filter_output(OutputFilter& f, const char* bytes, std::size_t n, bool data, std::vector<ScreenEvent>& out);
