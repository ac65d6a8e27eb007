// The signals whose default action ends the program without a word; the program and the
// tool catch the same ones, to end in order, and hold them while a file is rewritten in
// place. The crash signals are apart.
#pragma once

#include <csignal>

inline constexpr int STOP_SIGNALS[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Every stop signal, handed to f one after the other: the list above, then the real-time
// signals, whose default action ends the program too but whose numbers are known only
// while it runs.
template <class F>
inline void for_each_stop_signal(F&& f) {
    for (int sig : STOP_SIGNALS) f(sig);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
#endif
}

// The signals of a fault in the program itself: the program shows what it can and ends.
inline constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
