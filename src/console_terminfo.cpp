#include "console_terminfo.h"

#include "console_keys.h"

#ifdef VOKABEL_HAVE_TERMINFO
#include <curses.h>
#include <term.h>
#endif

std::vector<std::pair<std::string, uint16_t>> terminfo_function_keys(int fd, bool shift_is_f11) {
    std::vector<std::pair<std::string, uint16_t>> keys;
#ifdef VOKABEL_HAVE_TERMINFO
    int err = 0;
    if (setupterm(nullptr, fd, &err) != OK) return keys;
    auto take = [&](int number, uint16_t key) {
        std::string cap = "kf" + std::to_string(number);
        char* seq = tigetstr(cap.c_str());
        if (seq && seq != reinterpret_cast<char*>(-1) && seq[0]) keys.emplace_back(seq, key);
    };
    for (int n = 1; n <= 10; ++n) take(n, key_f(n));
    // xterm-like entries name Shift+F1 kf13; where Shift+F1 sends F11 it is kf11.
    for (int n = 1; n <= 10; ++n) take(n + (shift_is_f11 ? 10 : 12), key_shift_f(n));
#else
    (void)fd;
    (void)shift_is_f11;
#endif
    return keys;
}
