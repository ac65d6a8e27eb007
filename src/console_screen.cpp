#include "console_screen.h"

#include <algorithm>
#include <cstring>

void ShadowScreen::clear() {
    std::memset(cells, ' ', sizeof cells);
    row = col = 0;
    wrap_pending = false;
}

void ShadowScreen::move_to(int row1, int col1) {
    row = std::clamp(row1, 1, SCREEN_ROWS) - 1;
    col = std::clamp(col1, 1, SCREEN_COLS) - 1;
    wrap_pending = false;
}

void ShadowScreen::newline() {
    col = 0;
    wrap_pending = false;
    if (row < SCREEN_ROWS - 1) {
        ++row;
        return;
    }
    std::memmove(cells[0], cells[1], sizeof cells - sizeof cells[0]);
    std::memset(cells[SCREEN_ROWS - 1], ' ', SCREEN_COLS);
}

void ShadowScreen::put(uint8_t ch) {
    // Terminals wrap only when the next character arrives, as xterm and the Linux console do.
    if (wrap_pending) newline();
    cells[row][col] = ch;
    if (col == SCREEN_COLS - 1)
        wrap_pending = true;
    else
        ++col;
}

void ShadowScreen::carriage_return() {
    col = 0;
    wrap_pending = false;
}

void ShadowScreen::backspace() {
    if (wrap_pending)
        wrap_pending = false;
    else if (col > 0)
        --col;
}

void ShadowScreen::tab() {
    if (wrap_pending) return;
    col = std::min(SCREEN_COLS - 1, (col / 8 + 1) * 8);
}
