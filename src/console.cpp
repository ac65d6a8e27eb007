// The terminal runtime: raw mode, the alternate screen, output conversion from code page 437,
// key reading with timeouts, signals. Everything else in the program only prints code page
// 437 text with the two escape sequences "\033[2J" and "\033[%d;%dH".
#include "console.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "console_cp437.h"
#include "console_keys.h"
#include "console_screen.h"
#include "console_terminfo.h"

namespace {

constexpr int IN_FD = STDIN_FILENO;
constexpr int OUT_FD = STDOUT_FILENO;
constexpr const char* ENTER_SCREEN = "\033[?1049h\033[H\033[2J";
constexpr const char* LEAVE_SCREEN = "\033[?1049l";

enum class Charset { Utf8, Cp437, Table };

struct Console {
    bool opened = false;
    bool in_tty = false;
    bool out_tty = false;
    bool raw = false;  // raw mode and alternate screen are ours
    termios saved{};
    Charset charset = Charset::Utf8;
    std::string charset_out[256];  // Table: the bytes for each code page 437 character
    uint32_t charset_in[256] = {};
    std::unique_ptr<KeyDecoder> decoder;
    bool input_lost = false;
    std::string out;          // converted bytes not yet written
    std::string esc;          // an escape sequence of the program's output in progress
    ShadowScreen screen;
    bool too_small = false;
    ConsoleScript* script = nullptr;
    bool discard = false;
    std::function<int()> hangup;
};

Console con;

volatile sig_atomic_t pending_hangup = 0;
volatile sig_atomic_t pending_resize = 0;
volatile sig_atomic_t pending_repaint = 0;

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd pfd{fd, POLLOUT, 0};
                ::poll(&pfd, 1, 100);
                continue;
            }
            // The terminal is gone (EIO, EPIPE): nothing more can be shown.
            con.input_lost = true;
            return;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

bool translate_newlines() { return con.raw || con.script != nullptr; }

// Appends the terminal's bytes for one code page 437 character to out.
void emit_glyph(std::string& out, uint8_t ch) {
    switch (con.charset) {
    case Charset::Cp437:
        out += static_cast<char>(ch == 0 ? ' ' : ch);
        break;
    case Charset::Utf8:
        utf8_append(out, cp437_to_unicode(ch));
        break;
    case Charset::Table:
        out += con.charset_out[ch];
        break;
    }
}

// The two sequences the program prints by design reach the terminal; any other escape byte is
// text (for instance from a damaged file) and is shown as its glyph, so data can never drive
// the terminal.
void finish_escape() {
    const std::string& e = con.esc;
    if (e == "\033[2J") {
        con.screen.clear();
        con.out += "\033[H\033[2J";  // the PC console also homes the cursor
    } else if (e.size() >= 3 && e.back() == 'H') {
        // "\033[row;colH": a missing number is 1, as terminals take it.
        int values[2] = {0, 0};
        int which = 0;
        for (std::size_t i = 2; i + 1 < e.size(); ++i) {
            if (e[i] == ';') {
                if (++which > 1) break;
            } else if (values[which] < 1000) {
                values[which] = values[which] * 10 + (e[i] - '0');
            }
        }
        con.screen.move_to(values[0] ? values[0] : 1, values[1] ? values[1] : 1);
        con.out += "\033[" + std::to_string(con.screen.row + 1) + ";" +
                   std::to_string(con.screen.col + 1) + "H";
    }
    con.esc.clear();
}

void output_byte(uint8_t b) {
    if (!con.esc.empty()) {
        con.esc += static_cast<char>(b);
        bool digits = (b >= '0' && b <= '9') || b == ';';
        if (con.esc.size() == 2) {
            if (b == '[') return;
        } else if (digits && con.esc.size() < 16) {
            return;
        } else if (b == 'J' || b == 'H') {
            finish_escape();
            return;
        }
        // Not one of ours: show what was collected as text.
        std::string text = con.esc;
        con.esc.clear();
        con.screen.put(27);
        emit_glyph(con.out, 27);
        for (std::size_t i = 1; i < text.size(); ++i) output_byte(static_cast<uint8_t>(text[i]));
        return;
    }
    switch (b) {
    case 27:
        con.esc = "\033";
        return;
    case '\n':
        con.screen.newline();
        con.out += translate_newlines() ? "\r\n" : "\n";
        return;
    case '\r':
        con.screen.carriage_return();
        con.out += '\r';
        return;
    case '\b':
        con.screen.backspace();
        con.out += '\b';
        return;
    case '\t':
        con.screen.tab();
        con.out += '\t';
        return;
    case 7:
        con.out += '\a';
        return;
    default:
        con.screen.put(b);
        emit_glyph(con.out, b);
    }
}

void raw_on() {
    termios t = con.saved;
    // Keep ISIG: Ctrl+C and Ctrl+Z still reach us as signals.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(IN_FD, TCSAFLUSH, &t);
}

// Async-signal-safe: only tcsetattr and write.
void give_terminal_back() {
    if (!con.raw) return;
    tcsetattr(IN_FD, TCSAFLUSH, &con.saved);
    if (con.out_tty) {
        ssize_t ignored = ::write(OUT_FD, LEAVE_SCREEN, std::strlen(LEAVE_SCREEN));
        (void)ignored;
    }
}

void take_terminal() {
    raw_on();
    if (con.out_tty) write_all(OUT_FD, ENTER_SCREEN, std::strlen(ENTER_SCREEN));
}

void on_stop_signal(int) {
    int saved_errno = errno;
    give_terminal_back();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Continued: take the terminal again; the screen is drawn again at the next key read.
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
    if (con.raw) {
        raw_on();
        if (con.out_tty) {
            ssize_t ignored = ::write(OUT_FD, ENTER_SCREEN, std::strlen(ENTER_SCREEN));
            (void)ignored;
        }
    }
    pending_repaint = 1;
    errno = saved_errno;
}

void on_continue(int) { pending_repaint = 1; }
void on_resize(int) { pending_resize = 1; }
void on_hangup(int sig) { pending_hangup = sig; }

void on_crash(int sig) {
    give_terminal_back();
    std::signal(sig, SIG_DFL);
    raise(sig);
}

void install(int sig, void (*handler)(int), int flags = 0) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

void install_signals() {
    install(SIGINT, on_hangup);
    install(SIGTERM, on_hangup);
    install(SIGHUP, on_hangup);
    install(SIGWINCH, on_resize);
    install(SIGCONT, on_continue);
    install(SIGTSTP, on_stop_signal);
    std::signal(SIGPIPE, SIG_IGN);
    // The sanitizers report crashes themselves; their handlers stay in place.
    if (!SANITIZED)
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) install(sig, on_crash, SA_RESETHAND);
    else
        install(SIGABRT, on_crash, SA_RESETHAND);
}

void choose_charset() {
    std::setlocale(LC_CTYPE, "");
    std::string codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, "C");  // the program's own text handling stays locale-free
    for (char& c : codeset) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // No locale at all (codeset ASCII) is taken as UTF-8, what terminals speak today.
    if (codeset == "UTF-8" || codeset == "UTF8" || codeset == "ANSI_X3.4-1968" || codeset.empty()) {
        con.charset = Charset::Utf8;
        return;
    }
    if (codeset == "IBM437" || codeset == "CP437") {
        con.charset = Charset::Cp437;
        return;
    }
    iconv_t to = iconv_open(codeset.c_str(), "UTF-8");
    iconv_t from = iconv_open("UTF-32LE", codeset.c_str());
    if (to == reinterpret_cast<iconv_t>(-1) || from == reinterpret_cast<iconv_t>(-1)) {
        con.charset = Charset::Utf8;
        return;
    }
    con.charset = Charset::Table;
    for (int b = 0; b < 256; ++b) {
        std::string utf8;
        utf8_append(utf8, cp437_to_unicode(static_cast<uint8_t>(b)));
        char inbuf[8], outbuf[16];
        std::memcpy(inbuf, utf8.data(), utf8.size());
        char* ip = inbuf;
        char* op = outbuf;
        std::size_t il = utf8.size(), ol = sizeof outbuf;
        iconv(to, nullptr, nullptr, nullptr, nullptr);
        if (iconv(to, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1))
            con.charset_out[b] = "?";
        else
            con.charset_out[b].assign(outbuf, static_cast<std::size_t>(op - outbuf));

        char byte = static_cast<char>(b);
        uint32_t cp = 0;
        ip = &byte;
        il = 1;
        op = reinterpret_cast<char*>(&cp);
        ol = sizeof cp;
        iconv(from, nullptr, nullptr, nullptr, nullptr);
        con.charset_in[b] = iconv(from, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) ? 0 : cp;
    }
    iconv_close(to);
    iconv_close(from);
}

void check_size() {
    if (!con.out_tty) return;
    winsize ws{};
    if (ioctl(OUT_FD, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
        con.too_small = false;
        return;
    }
    con.too_small = ws.ws_col < SCREEN_COLS || ws.ws_row < SCREEN_ROWS;
    if (!con.too_small) return;
    char msg[300];
    std::snprintf(msg, sizeof msg,
                  "\033[H\033[2JDas Fenster ist zu klein: vokabel braucht 80 x 25 Zeichen,\r\n"
                  "jetzt sind es %d x %d. Bitte das Fenster vergr\303\266\303\237ern.\r\n",
                  ws.ws_col, ws.ws_row);
    con.out.clear();
    write_all(OUT_FD, msg, std::strlen(msg));
}

// Draws the screen again from the copy; called only after output was flushed.
void repaint() {
    std::string out = "\033[H\033[2J";
    const ShadowScreen& s = con.screen;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        int end = SCREEN_COLS;
        while (end > 0 && s.cells[r][end - 1] == ' ') --end;
        if (end == 0) continue;
        out += "\033[" + std::to_string(r + 1) + ";1H";
        for (int c = 0; c < end; ++c) emit_glyph(out, s.cells[r][c]);
    }
    out += "\033[" + std::to_string(s.row + 1) + ";" + std::to_string(s.col + 1) + "H";
    write_all(OUT_FD, out.data(), out.size());
}

void lose_input() {
    con.input_lost = true;
    console_close();
    int status = con.hangup ? con.hangup() : 0;
    std::exit(status);
}

void handle_signals() {
    if (pending_hangup) {
        pending_hangup = 0;
        lose_input();
    }
    if (pending_repaint) {
        pending_repaint = 0;
        if (con.raw) raw_on();  // a shell may have changed the modes while we were stopped
        check_size();
        if (!con.too_small) repaint();
    }
    if (pending_resize) {
        pending_resize = 0;
        bool was_small = con.too_small;
        check_size();
        if (was_small && !con.too_small) repaint();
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

uint16_t key_for_char(uint8_t ch) { return make_key(ch < 128 ? pc_scan_code_for(ch) : 0, ch); }

void con_write(const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) output_byte(static_cast<uint8_t>(bytes[i]));
    if (con.out.size() > 8192) con_flush();
}

void con_puts(const char* text) { con_write(text, std::strlen(text)); }

void con_printf(const char* fmt, ...) {
    char small[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        con_write(small, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    con_write(big.data(), static_cast<std::size_t>(n));
}

void con_error(const char* fmt, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    std::string converted;
    for (const char* p = text; *p; ++p) {
        uint8_t b = static_cast<uint8_t>(*p);
        if (b == '\n' || b == '\t' || (b >= 0x20 && b < 0x7F)) {
            converted += static_cast<char>(b);
        } else {
            emit_glyph(converted, b);
        }
    }
    write_all(STDERR_FILENO, converted.data(), converted.size());
}

void con_putch(char c) { output_byte(static_cast<uint8_t>(c)); }

void con_flush() {
    if (con.out.empty()) return;
    if (con.discard) {
        con.out.clear();
        return;
    }
    if (con.script) {
        con.script->output += con.out;
    } else if (!con.too_small && !con.input_lost) {
        write_all(OUT_FD, con.out.data(), con.out.size());
    }
    con.out.clear();
}

uint16_t ReadKey() {
    con_flush();
    if (con.discard) return KEY_ESC;
    if (con.script) return script_key();
    if (!con.decoder) console_open();
    uint16_t key = 0;
    for (;;) {
        handle_signals();
        if (con.decoder->next(&key)) return key;
        if (con.input_lost) lose_input();
        int64_t deadline = con.decoder->deadline();
        int wait = -1;
        if (deadline >= 0) wait = static_cast<int>(std::max<int64_t>(0, deadline - now_ms()));
        pollfd pfd{IN_FD, POLLIN, 0};
        int r = ::poll(&pfd, 1, wait);
        if (r < 0) {
            if (errno == EINTR) continue;
            con.input_lost = true;
            continue;
        }
        if (r == 0) {
            con.decoder->timeout(now_ms());
            continue;
        }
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
    }
}

void console_open() {
    if (con.opened) return;
    con.opened = true;
    con.in_tty = isatty(IN_FD) == 1;
    con.out_tty = isatty(OUT_FD) == 1;
    choose_charset();

    KeyDecoderConfig cfg;
    cfg.stream = !con.in_tty;
    cfg.utf8 = con.charset == Charset::Utf8;
    static uint32_t identity[256];
    for (int b = 0; b < 256; ++b) identity[b] = cp437_to_unicode(static_cast<uint8_t>(b));
    cfg.byte_map = con.charset == Charset::Cp437 ? identity : con.charset_in;
    const char* term = std::getenv("TERM");
    std::string t = term ? term : "";
    cfg.linux_fkeys = t.rfind("linux", 0) == 0 || t.rfind("rxvt", 0) == 0;
    if (const char* d = std::getenv("ESCDELAY")) {
        int ms = std::atoi(d);
        if (ms > 0 && ms < cfg.escape_delay_ms) cfg.escape_delay_ms = ms;
    }
    if (con.in_tty) {
        tcgetattr(IN_FD, &con.saved);
        if (con.saved.c_cc[VERASE] != _POSIX_VDISABLE) cfg.verase = con.saved.c_cc[VERASE];
    }
    con.decoder = std::make_unique<KeyDecoder>(cfg);
    if (con.in_tty && !t.empty())
        for (auto& [seq, key] : terminfo_function_keys(IN_FD, cfg.linux_fkeys)) con.decoder->add_sequence(seq, key);

    install_signals();
    std::atexit(console_close);
    if (con.in_tty) {
        con.raw = true;
        take_terminal();
    }
    check_size();
}

void console_close() {
    if (!con.opened) return;
    con_flush();
    give_terminal_back();
    con.raw = false;
}

void console_set_hangup_handler(std::function<int()> handler) { con.hangup = std::move(handler); }

void console_poll() {
    if (pending_hangup) {
        pending_hangup = 0;
        lose_input();
    }
}

bool console_stop_pending() { return pending_hangup != 0; }

void console_use_script(ConsoleScript* script) {
    con_flush();
    con.script = script;
    con.esc.clear();
    con.screen.clear();
    con.charset = Charset::Utf8;
}

void console_discard_output(bool on) {
    con_flush();
    con.discard = on;
}
