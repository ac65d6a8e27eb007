// An 80x25 virtual terminal (libvterm) that renders what the program wrote, read back as
// code page 437 text so tests can compare it with the program's own strings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "test_seams.h"

struct VTerm;

class Screen {
public:
    explicit Screen(int rows = 25, int cols = 80);
    ~Screen();
    Screen(Screen&&) noexcept;
    Screen& operator=(Screen&&) noexcept;
    void feed(const std::string& utf8);
    void resize(int rows, int cols);
    // Row r (1-based) as code page 437, trailing blanks removed. A character that code page
    // 437 lacks reads as '?'.
    std::string row(int r) const;
    // len cells from row r, column c (1-based), blanks kept.
    std::string text(int r, int c, int len) const;
    // Unicode of one cell (0 for an empty cell).
    uint32_t cell(int r, int c) const;
    int cursor_row() const;  // 1-based
    int cursor_col() const;
    bool contains(const std::string& cp437) const;
    // The whole screen as UTF-8, numbered rows, for failure messages.
    std::string dump() const;

private:
    VTerm* vt_ = nullptr;
    int rows_, cols_;
};

// Key codes for typing a code page 437 text: "\r" is Return, "\033" Escape, "\b" Backspace.
std::vector<uint16_t> keys(const std::string& cp437);
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b);

struct DialogRun {
    std::string output;  // UTF-8 as a terminal receives it
    Screen screen;
    int overruns = 0;     // keys read after the script ran out (each returned Escape)
    std::size_t keys_left = 0;
    // Where the dialog dropped the keys typed ahead (a terminal would have; the script keeps
    // them, as a pipe does): the key next to be read, and the output's length then.
    std::vector<ConsoleScript::Discard> discards;
};

// Runs fn with the keys scripted and the output rendered on a fresh screen.
DialogRun run_dialog(const std::vector<uint16_t>& script, const std::function<void()>& fn);
