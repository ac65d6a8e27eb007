// Console and keyboard services: the only module that knows how the terminal is driven.
// Output is code page 437; the console converts it to the terminal's character set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Key codes: character in the low byte, PC scan code in the high byte.
constexpr uint16_t make_key(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }
constexpr uint8_t key_char(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }
constexpr uint8_t key_scan(uint16_t key) { return static_cast<uint8_t>(key >> 8); }
constexpr uint16_t KEY_ESC = make_key(1, 27);
constexpr uint16_t KEY_RETURN = make_key(28, 13);
constexpr uint16_t KEY_CTRL_RETURN = make_key(28, 10);
constexpr uint16_t KEY_BACKSPACE = make_key(14, 8);
constexpr uint16_t KEY_CTRL_BACKSPACE = make_key(14, 127);
constexpr uint16_t KEY_CTRL_H = make_key(35, 8);
constexpr uint16_t KEY_TAB = make_key(15, 9);
// F1..F10 (n = 1..10) and Shift+F1..Shift+F10.
constexpr uint16_t key_f(int n) { return make_key(static_cast<uint8_t>(58 + n), 0); }
constexpr uint16_t key_shift_f(int n) { return make_key(static_cast<uint8_t>(83 + n), 0); }
// A printable code page 437 character as the keyboard delivers it.
uint16_t key_for_char(uint8_t ch);

// Blocking key read; nothing is echoed. Output is flushed first.
uint16_t ReadKey();
// Formatted output at the cursor.
void con_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void con_puts(const char* text);
// Raw bytes, a byte 0 included (shown as a blank).
void con_write(const char* bytes, std::size_t n);
// One character at the cursor (the line editor's echo).
void con_putch(char c);
void con_flush();
// A line for standard error (after the screen is given back), converted like screen text.
void con_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Takes over the terminal (raw mode, alternate screen) when standard input is one.
// Call once at start; the terminal is restored on every way out.
void console_open();
// Gives the terminal back; safe to call more than once.
void console_close();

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

// Test seam: keys come from the script and output is collected, converted to UTF-8 as a
// UTF-8 terminal would receive it. When the script runs out, ReadKey returns Escape and
// counts the overrun; after many overruns it aborts, so a looping dialog cannot hang a test.
struct ConsoleScript {
    std::vector<uint16_t> keys;
    std::size_t next = 0;
    std::string output;
    int overruns = 0;
    // Called each time a key is about to be taken, before `next` moves: a fuzzer checks the
    // program's state between keys there, and may still change keys[next].
    std::function<void()> before_key;
};
void console_use_script(ConsoleScript* script);

// For programs that use the library without a screen (vokabel-tool): while on, console
// output is dropped instead of reaching standard output, and ReadKey returns Escape at once
// instead of waiting for a key nobody can press.
void console_discard_output(bool on);
