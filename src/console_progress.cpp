#include "console_progress.h"

bool ProgressThrottle::offer(long value, int64_t now_ms) {
    if (drawn_any && now_ms - last_ms < interval_ms) {
        held = true;
        held_value = value;
        return false;
    }
    drawn_any = true;
    last_ms = now_ms;
    held = false;
    return true;
}

bool ProgressThrottle::finish(long* value) {
    bool draw = held;
    *value = held_value;
    *this = ProgressThrottle{interval_ms};
    return draw;
}
