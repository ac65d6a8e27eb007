#include "console.h"

#include <cstdarg>
#include <cstdio>

uint16_t key_for_char(uint8_t ch) { return ch; }
uint16_t ReadKey() { return KEY_ESC; }
void con_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vprintf(fmt, ap);
    va_end(ap);
}
void con_puts(const char* text) { fputs(text, stdout); }
void con_write(const char* bytes, std::size_t n) { fwrite(bytes, 1, n, stdout); }
void con_putch(char c) { putchar(c); }
void con_flush() { fflush(stdout); }
void console_open() {}
void console_close() {}
void console_set_hangup_handler(std::function<void()>) {}
void console_use_script(ConsoleScript*) {}
