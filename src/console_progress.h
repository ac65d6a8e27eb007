// When to draw a progress line: the first value at once, then at most one every interval,
// and at the end the last value if it was held back, so the screen ends as if every value
// had been drawn. Pure: it sees only values and a clock. Internal to the console module.
// Reading the clock costs more than the work between two values of a fast load, so after the
// first value the clock is asked only for every clock_every-th value (needs_clock), and the
// values between are held (hold) as values within the interval are.
#pragma once

#include <cstdint>

struct ProgressThrottle {
    int64_t interval_ms = 50;
    bool drawn_any = false;
    int64_t last_ms = 0;
    bool held = false;
    long held_value = 0;
    int clock_every = 16;
    int since_clock = 0;

    // A new value at now_ms: true when it is to be drawn now.
    bool offer(long value, int64_t now_ms);
    // Whether the next value is offered with the time (offer) or only held (hold).
    bool needs_clock();
    void hold(long value);
    // The work ended: true with *value when the last value offered was held back.
    bool finish(long* value);
};
