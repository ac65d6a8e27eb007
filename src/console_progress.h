// When to draw a progress line: the first value at once, then at most one every interval,
// and at the end the last value if it was held back, so the screen ends as if every value
// had been drawn. Pure: it sees only values and a clock. Internal to the console module.
#pragma once

#include <cstdint>

struct ProgressThrottle {
    int64_t interval_ms = 50;
    bool drawn_any = false;
    int64_t last_ms = 0;
    bool held = false;
    long held_value = 0;

    // A new value at now_ms: true when it is to be drawn now.
    bool offer(long value, int64_t now_ms);
    // The work ended: true with *value when the last value offered was held back.
    bool finish(long* value);
};
