// Raw mode, the alternate screen and the signals. Everything a signal handler runs lives in
// console_raw.cpp and is async-signal-safe. Internal to the console module.
#pragma once

#include <cstddef>
#include <cstdint>

// Saves the terminal's modes of standard input (when it is a terminal) and notes whether
// standard output is one. Returns the terminal's erase character, or -1 when there is none.
int raw_setup(bool in_tty, bool out_tty);
// Raw mode and the alternate screen. Typeahead stays for the program to read.
void raw_enter();
// Single keys only, for a program that otherwise reads lines: no line editing and no echo,
// the output, the screen and the signal characters as they were. False without a terminal.
bool raw_enter_keys();
// Raw mode again, after a shell may have changed the modes while we were stopped.
void raw_reapply();
// The saved modes and the main screen back; safe to call more than once, and from a
// signal handler.
void raw_leave();
bool raw_active();  // the full raw mode of raw_enter, not raw_enter_keys
// Drops what was typed on the terminal and not read yet (nothing without a terminal).
void raw_discard_input();
// A stop signal makes standard output non-blocking (see raw_write); this undoes it, once the
// last words of the program are out.
void raw_restore_output_flags();

// Installs the handlers: every signal whose default would end the program asks for a stop
// (acted on at the next key read or console_poll); Ctrl+Z gives the terminal back while
// stopped; a crash gives it back and dies as before; SIGPIPE and SIGXFSZ are ignored, so
// a write fails with its error instead of ending the program.
void signals_install();
// Of these only the handlers that give the terminal back: Ctrl+Z while stopped, a crash.
void signals_install_terminal();
// The stop signal that waits to be acted on, 0 when none.
int signals_stop_pending();
// Takes the pending stop for acting on it: from now on further stop signals are not
// recorded again, and output that does not drain at once is given up on.
void signals_begin_exit();
bool signals_take_resize();
bool signals_take_repaint();
// A descriptor that becomes readable when a signal came in, so a wait for a key wakes up
// even when the signal arrived just before it; drain it with signals_drain_wake().
int signals_wake_fd();
void signals_drain_wake();

// Writes all bytes to fd. Gives up (false) when fd is gone, and while a stop is pending or
// under way when fd does not take the bytes at once: a terminal that does not drain must
// not keep the program from saving the user's work.
bool raw_write(int fd, const char* bytes, std::size_t n);
