// Console and keyboard services: the only module that knows how the terminal is driven.
// Output is code page 437; the console converts it to the terminal's character set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console_charset.h"  // the conversions of file names
#include "console_keys.h"     // the key codes

// Blocking key read; nothing is echoed. Output is flushed first.
uint16_t ReadKey();
// Reads the answer to a question: true when it was Return, the only key that confirms.
inline bool ReadConfirm() { return key_confirms(ReadKey()); }
// Output at the cursor. The text and the format are the program's own: they may position
// the cursor and clear the screen with "\033[%d;%dH" and "\033[2J". What a %s or %c
// argument of con_printf puts in is data: entry texts, file names, key-table characters,
// whose control bytes are shown as their glyphs and never reach the terminal as controls.
void con_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void con_puts(const char* text);
// Places the cursor at row and column (from 1) and writes text there as data: the
// "\033[%d;%dH%s" of the dialogs.
void con_at(int row, int col, const char* text);
// Data printed as it stands: every byte is shown as its glyph (a byte 0 as a blank).
void con_data(const char* bytes, std::size_t n);
void con_data(const char* text);
// One character of the program's own at the cursor (the line editor's erase).
void con_putch(char c);
void con_flush();
// A line for standard error (after the screen is given back), converted like screen text.
void con_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Takes over the terminal (raw mode, alternate screen) when standard input is one.
// Call once at start; the terminal is restored on every way out.
void console_open();
// Gives the terminal back; safe to call more than once.
void console_close();

// Single keys for a program that otherwise reads lines on standard input (vokabel-tool learn
// in a terminal): while on, each key is read as it is typed, not echoed and without waiting for
// Return (KeyDecoder turns the bytes into keys); the output, the screen and the signal keys
// (Ctrl+C, Ctrl+Z) stay as they are, and Ctrl+D arrives as a key. False, and nothing changed, when standard input is no
// terminal. The modes come back with console_keys_off, while stopped by Ctrl+Z, and on a
// crash; the caller ends the mode before it exits (signals that end the program are its own).
bool console_keys_on();
void console_keys_off();

// Before a screen that the program shows only when something went wrong or needs a decision
// (a failed save, a question before writing, a notice): on a terminal the keys typed before
// it appeared are dropped, so that a key meant for the screen before never answers it. A pipe
// keeps them: a script typed them for this screen.
void console_discard_typeahead();

// Called when standard input ends or the terminal goes away, and on every signal that would
// end the program (SIGHUP, SIGTERM, SIGINT, SIGQUIT, ...), after the terminal has been
// restored. It returns the exit status: 0 when the work is safe or there was nothing to save,
// 1 when no recovery copy could be written. Without a handler the program ends with 0.
void console_set_hangup_handler(std::function<int()> handler);

// Long work (a load, a merge, a report) calls this between two records: a pending SIGHUP,
// SIGTERM or SIGINT is acted on at once (terminal restored, hangup handler, exit).
void console_poll();
// True while such a signal waits to be acted on; a save by rename checks it to give up early.
bool console_stop_pending();

// A progress line during long work (the count of records read): offer each value with the
// function that draws it; the first is drawn at once, then at most one every 50 ms, and
// console_progress_end() draws the last one if it was held back, so the screen ends the same.
void console_progress(long value, void (*draw)(long));
void console_progress_end();

// The conversions of file names (con_name_from_cp437, con_name_to_cp437, con_name_char_len)
// stand in console_charset.h, which this header includes.

// For programs that use the library without a screen (vokabel-tool): while on, console
// output is dropped instead of reaching standard output, and ReadKey returns Escape at once
// instead of waiting for a key nobody can press.
void console_discard_output(bool on);
