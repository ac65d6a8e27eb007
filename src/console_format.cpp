#include "console_format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

template <typename T>
void print_one(std::string& out, const std::string& umwandlung, T value) {
    char small[128];
    int n = std::snprintf(small, sizeof small, umwandlung.c_str(), value);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
        return;
    }
    out.assign(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), umwandlung.c_str(), value);
    out.resize(static_cast<std::size_t>(n));
}

bool is_flag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }

}  // namespace

void format_marked(const char* fmt, va_list ap, const std::function<void(const char*, std::size_t, bool)>& piece) {
    const char* p = fmt;
    std::string text;
    while (*p) {
        const char* start = p;
        while (*p && *p != '%') ++p;
        if (p > start) piece(start, static_cast<std::size_t>(p - start), false);
        if (!*p) break;
        // One conversion: "%", flags, width, precision, length, conversion character.
        std::string umwandlung = "%";
        ++p;
        while (is_flag(*p)) umwandlung += *p++;
        auto number = [&]() {
            if (*p == '*') {
                umwandlung += std::to_string(va_arg(ap, int));
                ++p;
            }
            while (*p >= '0' && *p <= '9') umwandlung += *p++;
        };
        number();
        if (*p == '.') {
            umwandlung += *p++;
            number();
        }
        std::string length;
        while (*p == 'h' || *p == 'l' || *p == 'z' || *p == 'j' || *p == 't' || *p == 'L') length += *p++;
        char conv = *p;
        if (!conv) break;
        ++p;
        umwandlung += length;
        umwandlung += conv;
        switch (conv) {
        case '%':
            piece("%", 1, false);
            continue;
        case 's': {
            const char* s = va_arg(ap, const char*);
            print_one(text, umwandlung, s ? s : "(null)");
            piece(text.data(), text.size(), true);
            continue;
        }
        case 'c':
            print_one(text, umwandlung, va_arg(ap, int));
            piece(text.data(), text.size(), true);
            continue;
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
            if (length == "l") print_one(text, umwandlung, va_arg(ap, long));
            else if (length == "ll") print_one(text, umwandlung, va_arg(ap, long long));
            else if (length == "z") print_one(text, umwandlung, va_arg(ap, std::size_t));
            else if (length == "j") print_one(text, umwandlung, va_arg(ap, intmax_t));
            else if (length == "t") print_one(text, umwandlung, va_arg(ap, std::ptrdiff_t));
            else print_one(text, umwandlung, va_arg(ap, int));
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
            if (length == "L") print_one(text, umwandlung, va_arg(ap, long double));
            else print_one(text, umwandlung, va_arg(ap, double));
            break;
        case 'p':
            print_one(text, umwandlung, va_arg(ap, void*));
            break;
        default:
            // Unknown conversion: shown as written, nothing taken from the arguments.
            text = umwandlung;
            break;
        }
        piece(text.data(), text.size(), false);
    }
}
