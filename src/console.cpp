// The console's runtime: the output buffer and the shadow copy of the screen, the window
// size and the repaint, the key loop, and the hooks for tests and tools. Raw mode and the
// signals are in console_raw.cpp, the output filter in console_filter.cpp, the character
// set in console_charset.cpp. Everything else in the program only prints code page 437 text
// with the two escape sequences "\033[2J" and "\033[%d;%dH".
#include "console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "console_charset.h"
#include "console_filter.h"
#include "console_format.h"
#include "console_keys.h"
#include "console_progress.h"
#include "console_raw.h"
#include "console_screen.h"
#include "console_terminfo.h"
#include "cp437.h"
#include "test_seams.h"
#include "util.h"

namespace {

constexpr int IN_FD = STDIN_FILENO;
constexpr int OUT_FD = STDOUT_FILENO;

struct Console {
    bool opened = false;
    bool in_tty = false;
    bool out_tty = false;
    TerminalCharset charset;
    std::unique_ptr<KeyDecoder> decoder;
    bool input_lost = false;
    bool output_lost = false;  // the terminal is gone or was given up on
    std::string out;           // converted bytes not yet written
    OutputFilter filter;
    std::vector<ScreenEvent> events;
    ShadowScreen screen;
    bool too_small = false;
    // A window of exactly 24 rows shows the 25-row screen without its first row: terminal
    // row r is screen row r + 1. Nothing is written while the cursor is on the first row.
    bool short_screen = false;
    ConsoleScript* script = nullptr;
    bool discard = false;
    std::function<int()> hangup;
    ProgressThrottle progress;
    void (*progress_draw)(long) = nullptr;
};

Console con;

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool translate_newlines() { return raw_active() || con.script != nullptr; }

void emit_glyph(std::string& out, uint8_t ch) { charset_emit(con.charset, out, ch); }

std::string position(int row0, int col0) {
    return "\033[" + std::to_string(row0 + 1) + ";" + std::to_string(col0 + 1) + "H";
}

// The terminal's bytes for one event, on a full screen.
void apply_full(const ScreenEvent& e) {
    switch (e.op) {
    case ScreenOp::Glyph:
        con.screen.put(e.ch);
        emit_glyph(con.out, e.ch);
        return;
    case ScreenOp::Newline:
        con.screen.newline();
        con.out += translate_newlines() ? "\r\n" : "\n";
        return;
    case ScreenOp::Return:
        con.screen.carriage_return();
        con.out += '\r';
        return;
    case ScreenOp::Backspace:
        con.screen.backspace();
        con.out += '\b';
        return;
    case ScreenOp::Tab:
        con.screen.tab();
        con.out += '\t';
        return;
    case ScreenOp::Bell:
        con.out += '\a';
        return;
    case ScreenOp::Clear:
        con.screen.clear();
        con.out += "\033[H\033[2J";  // the PC console also homes the cursor
        return;
    case ScreenOp::Move:
        con.screen.move_to(e.row, e.col);
        con.out += position(con.screen.row, con.screen.col);
        return;
    }
}

// The same on a screen of 24 rows, one row up. While the cursor is on the hidden first row
// only the copy changes; on leaving it the cursor is placed anew. The bottom rows scroll
// alike on both, so the terminal keeps showing rows 2 to 25.
void apply_short(const ScreenEvent& e) {
    ShadowScreen& sc = con.screen;
    const bool hidden = sc.row == 0;
    switch (e.op) {
    case ScreenOp::Glyph:
        if (hidden && sc.wrap_pending) {
            sc.put(e.ch);  // wraps into the second row
            con.out += position(0, 0);
            emit_glyph(con.out, e.ch);
        } else if (hidden) {
            sc.put(e.ch);
        } else {
            apply_full(e);
        }
        return;
    case ScreenOp::Newline:
        if (!hidden) break;
        sc.newline();
        con.out += position(0, 0);
        return;
    case ScreenOp::Return:
    case ScreenOp::Backspace:
    case ScreenOp::Tab:
        if (!hidden) break;
        if (e.op == ScreenOp::Return) sc.carriage_return();
        if (e.op == ScreenOp::Backspace) sc.backspace();
        if (e.op == ScreenOp::Tab) sc.tab();
        return;
    case ScreenOp::Bell:
    case ScreenOp::Clear:
        break;
    case ScreenOp::Move:
        sc.move_to(e.row, e.col);
        if (sc.row > 0) con.out += position(sc.row - 1, sc.col);
        return;
    }
    apply_full(e);
}

void apply(const ScreenEvent& e) {
    if (con.short_screen)
        apply_short(e);
    else
        apply_full(e);
}

void output(const char* bytes, std::size_t n, bool data) {
    con.events.clear();
    filter_output(con.filter, bytes, n, data, con.events);
    for (const ScreenEvent& e : con.events) apply(e);
    if (con.out.size() > 8192) con_flush();
}

void write_out(int fd, const std::string& bytes) {
    if (con.output_lost) return;
    if (!raw_write(fd, bytes.data(), bytes.size())) con.output_lost = true;
}

void check_size() {
    if (!con.out_tty) return;
    winsize ws{};
    if (ioctl(OUT_FD, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
        con.too_small = con.short_screen = false;
        return;
    }
    con.too_small = ws.ws_col < SCREEN_COLS || ws.ws_row < SCREEN_ROWS - 1;
    con.short_screen = !con.too_small && ws.ws_row < SCREEN_ROWS;
    if (!con.too_small) return;
    char text[400];
    std::snprintf(text, sizeof text,
                  "Das Fenster ist zu klein: vokabel braucht 80 x 24 Zeichen,\n"
                  "jetzt sind es %d x %d. Bitte das Fenster vergr\224\341ern.\n"
                  "Strg+C sichert die ungespeicherten Daten und beendet vokabel.\n",
                  ws.ws_col, ws.ws_row);
    std::string msg = "\033[H\033[2J";
    for (const char* p = text; *p; ++p) {
        if (*p == '\n')
            msg += "\r\n";
        else
            emit_glyph(msg, static_cast<uint8_t>(*p));
    }
    con.out.clear();
    write_out(OUT_FD, msg);
}

// Draws the screen again from the copy; called only after output was flushed.
void repaint() {
    std::string out = "\033[H\033[2J";
    const ShadowScreen& s = con.screen;
    const int first = con.short_screen ? 1 : 0;
    for (int r = first; r < SCREEN_ROWS; ++r) {
        int end = SCREEN_COLS;
        while (end > 0 && s.cells[r][end - 1] == ' ') --end;
        if (end == 0) continue;
        out += position(r - first, 0);
        for (int c = 0; c < end; ++c) emit_glyph(out, s.cells[r][c]);
    }
    out += position(std::max(0, s.row - first), s.col);
    write_out(OUT_FD, out);
}

// The program must stop without asking: the terminal back, the hangup handler saves what
// can be saved, and its answer is the exit status.
[[noreturn]] void stop_now() {
    signals_begin_exit();
    con.input_lost = true;
    con_flush();
    raw_leave();
    int status = con.hangup ? con.hangup() : 0;
    raw_restore_output_flags();
    std::exit(status);
}

void handle_signals() {
    signals_drain_wake();
    if (signals_stop_pending()) stop_now();
    if (signals_take_repaint()) {
        raw_reapply();  // a shell may have changed the modes while we were stopped
        check_size();
        if (!con.too_small) repaint();
    }
    if (signals_take_resize()) {
        bool was_small = con.too_small, was_short = con.short_screen;
        check_size();
        if (!con.too_small && (was_small || was_short != con.short_screen)) repaint();
    }
}

uint16_t script_key() {
    ConsoleScript& s = *con.script;
    if (s.before_key) s.before_key();
    if (s.next < s.keys.size()) return s.keys[s.next++];
    if (++s.overruns > 1000) {
        std::fprintf(stderr, "console script exhausted: the dialog keeps reading keys\n");
        std::abort();
    }
    return KEY_ESC;
}

}  // namespace

void con_puts(const char* text) { output(text, std::strlen(text), false); }

void con_data(const char* bytes, std::size_t n) { output(bytes, n, true); }

void con_data(const char* text) { output(text, std::strlen(text), true); }

void con_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    format_marked(fmt, ap, [](const char* p, std::size_t n, bool data) { output(p, n, data); });
    va_end(ap);
}

void con_at(int row, int col, const char* text) { con_printf("\033[%d;%dH%s", row, col, text); }

void con_error(const char* fmt, ...) {
    std::string converted;
    va_list ap;
    va_start(ap, fmt);
    format_marked(fmt, ap, [&converted](const char* p, std::size_t n, bool data) {
        for (std::size_t i = 0; i < n; ++i) {
            uint8_t b = static_cast<uint8_t>(p[i]);
            bool layout = !data && (b == '\n' || b == '\t');
            if (layout || (b >= 0x20 && b < 0x7F))
                converted += static_cast<char>(b);
            else
                emit_glyph(converted, b);
        }
    });
    va_end(ap);
    if (!raw_write(STDERR_FILENO, converted.data(), converted.size())) return;
}

void con_putch(char c) { output(&c, 1, false); }

void con_flush() {
    if (con.out.empty()) return;
    if (con.discard) {
        con.out.clear();
        return;
    }
    if (con.script) {
        con.script->output += con.out;
    } else if (!con.too_small) {
        write_out(OUT_FD, con.out);
    }
    con.out.clear();
}

uint16_t ReadKey() {
    con_flush();
    if (con.discard) return KEY_ESC;
    if (con.script) return script_key();
    if (!con.decoder) console_open();
    uint16_t key = 0;
    bool idle_told = false;  // the decoder knows that no further byte is ready
    for (;;) {
        handle_signals();
        if (con.decoder->next(&key)) return key;
        if (con.input_lost) stop_now();
        int64_t deadline = con.decoder->deadline();
        int wait = -1;
        if (deadline >= 0) wait = static_cast<int>(std::max<int64_t>(0, deadline - now_ms()));
        // In a pipe a started sequence waits only for bytes that are there already.
        // (A started UTF-8 character still waits: after idle() the wait is a normal one.)
        bool stream_pending = !con.in_tty && con.decoder->pending() && !idle_told;
        if (stream_pending) wait = 0;
        pollfd pfd[2] = {{IN_FD, POLLIN, 0}, {signals_wake_fd(), POLLIN, 0}};
        int r = ::poll(pfd, signals_wake_fd() >= 0 ? 2 : 1, wait);
        if (r < 0) {
            if (errno == EINTR) continue;
            con.input_lost = true;
            continue;
        }
        if (r == 0) {
            if (stream_pending) {
                con.decoder->idle();
                idle_told = true;
            } else
                con.decoder->timeout(now_ms());
            continue;
        }
        if (pfd[0].revents == 0) continue;  // only a signal woke us
        char buf[256];
        ssize_t n = ::read(IN_FD, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            // End of input or a terminal that went away: decode what is left, then stop.
            con.decoder->finish();
            con.input_lost = true;
            continue;
        }
        // Nothing can be seen while the window is too small: keys typed blind are dropped.
        if (con.too_small) continue;
        int64_t t = now_ms();
        for (ssize_t i = 0; i < n; ++i) con.decoder->feed(static_cast<uint8_t>(buf[i]), t);
        idle_told = false;
    }
}

void console_open() {
    if (con.opened) return;
    con.opened = true;
    con.in_tty = isatty(IN_FD) == 1;
    con.out_tty = isatty(OUT_FD) == 1;
    charset_choose(con.charset);

    KeyDecoderConfig cfg;
    cfg.stream = !con.in_tty;
    cfg.utf8 = con.charset.kind == Charset::Utf8;
    static uint32_t identity[256];
    for (int b = 0; b < 256; ++b) identity[b] = cp437::to_unicode(static_cast<uint8_t>(b));
    cfg.byte_map = con.charset.kind == Charset::Cp437 ? identity : con.charset.in;
    const char* term = std::getenv("TERM");
    std::string t = term ? term : "";
    cfg.linux_fkeys = t.rfind("linux", 0) == 0 || t.rfind("rxvt", 0) == 0;
    // A shorter wait after Escape, in milliseconds; anything else leaves the default.
    long long ms = 0;
    if (const char* d = std::getenv("ESCDELAY"))
        if (zahl_aus_text(d, 1, cfg.escape_delay_ms - 1, &ms) == ZahlText::Ok) cfg.escape_delay_ms = int(ms);
    int erase = raw_setup(con.in_tty, con.out_tty);
    if (erase >= 0) cfg.verase = static_cast<uint8_t>(erase);
    con.decoder = std::make_unique<KeyDecoder>(cfg);
    if (con.in_tty && !t.empty())
        for (auto& [seq, key] : terminfo_function_keys(IN_FD, cfg.linux_fkeys)) con.decoder->add_sequence(seq, key);

    signals_install();
    std::atexit(console_close);
    raw_enter();
    check_size();
}

namespace {
bool keys_mode = false;  // console_keys_on is in force
}  // namespace

void console_close() {
    if (!con.opened) return;
    con_flush();
    raw_leave();
    raw_restore_output_flags();
}

bool console_keys_on() {
    static bool handlers = false;
    if (con.opened) return false;  // the full screen has the terminal already
    if (keys_mode) return true;
    if (!isatty(IN_FD)) return false;
    raw_setup(true, isatty(OUT_FD) == 1);  // the modes as they are now, to be restored
    if (!handlers) {
        signals_install_terminal();
        handlers = true;
    }
    keys_mode = raw_enter_keys();
    return keys_mode;
}

void console_keys_off() {
    if (!keys_mode) return;
    keys_mode = false;
    raw_leave();
}

void console_discard_typeahead() {
    if (con.script) {
        con_flush();
        con.script->discards.push_back({con.script->next, con.script->output.size()});
        return;
    }
    if (con.discard || !con.in_tty || !con.decoder) return;
    raw_discard_input();
    con.decoder->discard();
}

void console_set_hangup_handler(std::function<int()> handler) { con.hangup = std::move(handler); }

void console_poll() {
    if (signals_stop_pending()) stop_now();
}

void console_progress(long value, void (*draw)(long)) {
    con.progress_draw = draw;
    if (!con.progress.needs_clock()) {
        con.progress.hold(value);
        return;
    }
    if (!con.progress.offer(value, now_ms())) return;
    draw(value);
    con_flush();  // the line is for the eyes now, not for the next key read
}

void console_progress_end() {
    long value = 0;
    if (con.progress.finish(&value) && con.progress_draw) con.progress_draw(value);
    con.progress_draw = nullptr;
}

bool console_stop_pending() { return signals_stop_pending() != 0; }

void console_use_script(ConsoleScript* script) {
    con_flush();
    con.script = script;
    con.filter = OutputFilter{};
    con.screen.clear();
    con.charset.kind = Charset::Utf8;
}

void console_discard_output(bool on) {
    con_flush();
    con.discard = on;
}
