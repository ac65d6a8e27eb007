#include "screen.h"

#include <vterm.h>

#include <sstream>

#include "console.h"
#include "cp437.h"
#include "test_seams.h"

Screen::Screen(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    VTermScreen* s = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(s, 1);
    vterm_screen_reset(s, 1);
}

Screen::~Screen() {
    if (vt_) vterm_free(vt_);
}

Screen::Screen(Screen&& o) noexcept : vt_(o.vt_), rows_(o.rows_), cols_(o.cols_) { o.vt_ = nullptr; }

Screen& Screen::operator=(Screen&& o) noexcept {
    if (this != &o) {
        if (vt_) vterm_free(vt_);
        vt_ = o.vt_;
        rows_ = o.rows_;
        cols_ = o.cols_;
        o.vt_ = nullptr;
    }
    return *this;
}

void Screen::feed(const std::string& utf8) {
    vterm_input_write(vt_, utf8.data(), utf8.size());
    vterm_screen_flush_damage(vterm_obtain_screen(vt_));
}

void Screen::resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
}

uint32_t Screen::cell(int r, int c) const {
    VTermScreenCell cell{};
    VTermPos pos{r - 1, c - 1};
    vterm_screen_get_cell(vterm_obtain_screen(vt_), pos, &cell);
    return cell.chars[0];
}

std::string Screen::text(int r, int c, int len) const {
    std::string out;
    for (int i = 0; i < len && c + i <= cols_; ++i) {
        uint32_t cp = cell(r, c + i);
        if (cp == 0 || cp == 0x20) {
            out += ' ';
            continue;
        }
        int b = cp437::from_unicode(cp);
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

std::string Screen::row(int r) const {
    std::string s = text(r, 1, cols_);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int Screen::cursor_row() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

int Screen::cursor_col() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

bool Screen::contains(const std::string& cp437) const {
    for (int r = 1; r <= rows_; ++r)
        if (text(r, 1, cols_).find(cp437) != std::string::npos) return true;
    return false;
}

std::string Screen::dump() const {
    std::ostringstream o;
    for (int r = 1; r <= rows_; ++r) {
        std::string line;
        for (int c = 1; c <= cols_; ++c) {
            uint32_t cp = cell(r, c);
            utf8_append(line, cp == 0 ? ' ' : cp);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        o << (r < 10 ? " " : "") << r << "|" << line << "\n";
    }
    o << "cursor at " << cursor_row() << "," << cursor_col() << "\n";
    return o.str();
}

std::vector<uint16_t> keys(const std::string& cp437) {
    std::vector<uint16_t> out;
    for (unsigned char ch : cp437) {
        if (ch == '\r')
            out.push_back(KEY_RETURN);
        else if (ch == 27)
            out.push_back(KEY_ESC);
        else if (ch == '\b')
            out.push_back(KEY_BACKSPACE);
        else
            out.push_back(key_for_char(ch));
    }
    return out;
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

DialogRun run_dialog(const std::vector<uint16_t>& script, const std::function<void()>& fn) {
    ConsoleScript cs;
    cs.keys = script;
    console_use_script(&cs);
    fn();
    con_flush();
    console_use_script(nullptr);
    DialogRun run;
    run.output = cs.output;
    run.screen.feed(cs.output);
    run.overruns = cs.overruns;
    run.keys_left = cs.keys.size() - cs.next;
    run.discards = cs.discards;
    return run;
}
