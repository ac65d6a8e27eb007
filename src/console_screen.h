// A copy of what the screen shows, kept from the program's own output, so the screen can be
// drawn again after the terminal was given back (Ctrl+Z, a window that was too small).
// Internal to the console module.
#pragma once

#include <cstdint>
#include <string>

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLS = 80;

struct ShadowScreen {
    uint8_t cells[SCREEN_ROWS][SCREEN_COLS];
    int row = 0;  // 0-based
    int col = 0;
    bool wrap_pending = false;  // a character was written into the last column

    ShadowScreen() { clear(); }
    void clear();
    void move_to(int row1, int col1);  // 1-based, clamped to the screen
    void put(uint8_t ch);              // a character shown as a glyph
    void newline();                    // column 1 of the next line, scrolling at the bottom
    void carriage_return();
    void backspace();
    void tab();
};
