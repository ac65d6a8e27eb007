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

bool ProgressThrottle::needs_clock() {
    if (!drawn_any || ++since_clock >= clock_every) {
        since_clock = 0;
        return true;
    }
    return false;
}

void ProgressThrottle::hold(long value) {
    held = true;
    held_value = value;
}

bool ProgressThrottle::finish(long* value) {
    bool draw = held;
    *value = held_value;
    const int64_t interval = interval_ms;
    const int every = clock_every;
    *this = ProgressThrottle{};
    interval_ms = interval;
    clock_every = every;
    return draw;
}
