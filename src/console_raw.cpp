#include "console_raw.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

#include "stop_signals.h"

namespace {

constexpr int IN_FD = STDIN_FILENO;
constexpr int OUT_FD = STDOUT_FILENO;
constexpr char ENTER_SCREEN[] = "\033[?1049h\033[H\033[2J";
constexpr char LEAVE_SCREEN[] = "\033[?1049l";

// Written once at setup, read by the handlers.
bool in_tty = false;
bool out_tty = false;
termios saved{};
// Standard output's file status flags from before a stop signal made it non-blocking.
volatile sig_atomic_t out_flags = -1;

volatile sig_atomic_t raw = 0;  // raw mode (and, unless keys_only, the alternate screen) are ours
volatile sig_atomic_t keys_only = 0;  // single keys for a line-mode program: output and screen as they are
volatile sig_atomic_t pending_stop = 0;
volatile sig_atomic_t exiting = 0;
volatile sig_atomic_t pending_resize = 0;
volatile sig_atomic_t pending_repaint = 0;
int wake[2] = {-1, -1};

void write_ignoring(int fd, const char* p, std::size_t n) {
    ssize_t ignored = ::write(fd, p, n);
    (void)ignored;
}

void wake_up() {
    if (wake[1] >= 0) write_ignoring(wake[1], "s", 1);
}

void set_raw_modes() {
    termios t = saved;
    if (keys_only) {
        // Each key at once and unechoed; the output, the quit character and CR on input stay.
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(IN_FD, TCSADRAIN, &t);
        return;
    }
    // ISIG stays: Ctrl+C and Ctrl+Z still reach us as signals. The quit character does not,
    // so Ctrl+\ arrives as a key (character 28), as on the PC.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    t.c_cc[VQUIT] = _POSIX_VDISABLE;
    // TCSADRAIN, not TCSAFLUSH: keys typed before the program was ready are kept.
    tcsetattr(IN_FD, TCSADRAIN, &t);
}

void on_stop(int sig) {
    int saved_errno = errno;
    if (!exiting) pending_stop = sig;
    // A write into a terminal that does not drain now returns at once instead of blocking.
    if (out_tty && out_flags < 0) {
        int flags = fcntl(OUT_FD, F_GETFL);
        if (flags >= 0 && fcntl(OUT_FD, F_SETFL, flags | O_NONBLOCK) == 0) out_flags = flags;
    }
    wake_up();
    errno = saved_errno;
}

void on_suspend(int) {
    int saved_errno = errno;
    bool had_terminal = raw;
    raw_leave();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Continued: take the terminal again; the screen is drawn again at the next key read.
    struct sigaction sa {};
    sa.sa_handler = on_suspend;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
    if (had_terminal) {
        if (keys_only)
            raw_enter_keys();
        else
            raw_enter();
    }
    pending_repaint = 1;
    wake_up();
    errno = saved_errno;
}

void on_continue(int) {
    pending_repaint = 1;
    wake_up();
}

void on_resize(int) {
    pending_resize = 1;
    wake_up();
}

void on_crash(int sig) {
    raw_leave();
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

}  // namespace

int raw_setup(bool in_terminal, bool out_terminal) {
    in_tty = in_terminal;
    out_tty = out_terminal;
    if (!in_tty || tcgetattr(IN_FD, &saved) != 0) {
        in_tty = false;
        return -1;
    }
    return saved.c_cc[VERASE] == _POSIX_VDISABLE ? -1 : saved.c_cc[VERASE];
}

void raw_enter() {
    if (!in_tty) return;
    keys_only = 0;
    set_raw_modes();
    raw = 1;
    if (out_tty) raw_write(OUT_FD, ENTER_SCREEN, sizeof ENTER_SCREEN - 1);
}

bool raw_enter_keys() {
    if (!in_tty) return false;
    keys_only = 1;
    set_raw_modes();
    raw = 1;
    return true;
}

void raw_reapply() {
    if (raw) set_raw_modes();
}

void raw_leave() {
    if (!raw) return;
    raw = 0;
    // TCSANOW: the bytes written so far were already processed under raw mode's rules, and
    // a terminal that does not drain must not hold us here.
    tcsetattr(IN_FD, TCSANOW, &saved);
    if (out_tty && !keys_only) write_ignoring(OUT_FD, LEAVE_SCREEN, sizeof LEAVE_SCREEN - 1);
}

bool raw_active() { return raw != 0 && !keys_only; }

void raw_discard_input() {
    if (in_tty) tcflush(IN_FD, TCIFLUSH);
}

void raw_restore_output_flags() {
    if (out_flags < 0) return;
    fcntl(OUT_FD, F_SETFL, out_flags);
    out_flags = -1;
}

void signals_install() {
    if (wake[0] < 0 && ::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) wake[0] = wake[1] = -1;
    for_each_stop_signal([](int sig) { install(sig, on_stop); });
    install(SIGWINCH, on_resize);
    install(SIGCONT, on_continue);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    signals_install_terminal();
}

void signals_install_terminal() {
    install(SIGTSTP, on_suspend);
    // The sanitizers report crashes themselves; their handlers stay in place.
    if (!SANITIZED)
        for (int sig : CRASH_SIGNALS) install(sig, on_crash, SA_RESETHAND);
    else
        install(SIGABRT, on_crash, SA_RESETHAND);
}

int signals_stop_pending() { return pending_stop; }

void signals_begin_exit() {
    exiting = 1;
    pending_stop = 0;
}

bool signals_take_resize() {
    if (!pending_resize) return false;
    pending_resize = 0;
    return true;
}

bool signals_take_repaint() {
    if (!pending_repaint) return false;
    pending_repaint = 0;
    return true;
}

int signals_wake_fd() { return wake[0]; }

void signals_drain_wake() {
    char buf[64];
    if (wake[0] >= 0)
        while (::read(wake[0], buf, sizeof buf) > 0) {
        }
}

bool raw_write(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            bool stopping = pending_stop || exiting;
            if (errno == EINTR && !stopping) continue;
            // While stopping, the terminal gets about a second in all to take our bytes.
            static int stop_waits = 10;
            if (errno == EAGAIN && (!stopping || stop_waits-- > 0)) {
                pollfd pfd{fd, POLLOUT, 0};
                ::poll(&pfd, 1, 100);
                continue;
            }
            // The terminal is gone (EIO, EPIPE), or does not drain while we must stop.
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}
