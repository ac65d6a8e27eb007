// The progress line's clock rule: first value at once, then at most one per interval, the
// last one held back is drawn at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_progress.h"

namespace {

// Offers (value, time) in turn; the values drawn, the end's marked with "!".
std::string run(const std::vector<std::pair<long, int64_t>>& offers) {
    ProgressThrottle t;
    std::string drawn;
    for (auto [value, ms] : offers)
        if (t.offer(value, ms)) drawn += std::to_string(value) + " ";
    long last = 0;
    if (t.finish(&last)) drawn += std::to_string(last) + "!";
    return drawn;
}

TEST(ProgressThrottle, FirstAtOnceThenOnePerIntervalAndTheLastAtTheEnd) {
    struct Case {
        const char* name;
        std::vector<std::pair<long, int64_t>> offers;
        const char* drawn;
    } cases[] = {
        {"nothing offered", {}, ""},
        {"one value", {{10, 0}}, "10 "},
        {"all within the interval", {{10, 0}, {20, 1}, {30, 2}}, "10 30!"},
        {"one interval apart", {{10, 0}, {20, 50}, {30, 100}}, "10 20 30 "},
        {"just under the interval", {{10, 0}, {20, 49}, {30, 99}}, "10 30 "},
        {"the last drawn needs no end", {{10, 0}, {20, 10}, {30, 60}}, "10 30 "},
        {"a long load", {{10, 1000}, {20, 1001}, {30, 1030}, {40, 1051}, {50, 1060}}, "10 40 50!"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.offers), c.drawn) << c.name;
}

// The clock asked only for every clock_every-th value: the values between are held as values
// within the interval are, so the screen still ends with the last one.
TEST(ProgressThrottle, ClockAskedForEveryNthValueOnly) {
    struct Case {
        const char* name;
        int every;
        std::vector<long> values;  // offered 100 ms apart
        const char* drawn;
    } cases[] = {
        {"every value", 1, {10, 20, 30}, "10 20 30 "},
        {"every third", 3, {10, 20, 30, 40, 50, 60, 70, 80}, "10 40 70 80!"},
        {"the last at a clock read", 3, {10, 20, 30, 40}, "10 40 "},
        {"fewer values than the step", 16, {10, 20, 30}, "10 30!"},
    };
    for (const Case& c : cases) {
        ProgressThrottle t;
        t.clock_every = c.every;
        std::string drawn;
        int64_t ms = 0;
        for (long v : c.values) {
            if (!t.needs_clock())
                t.hold(v);
            else if (t.offer(v, ms))
                drawn += std::to_string(v) + " ";
            ms += 100;
        }
        long last = 0;
        if (t.finish(&last)) drawn += std::to_string(last) + "!";
        EXPECT_EQ(drawn, c.drawn) << c.name;
    }
}

TEST(ProgressThrottle, FinishStartsAfresh) {
    ProgressThrottle t;
    EXPECT_TRUE(t.offer(10, 0));
    EXPECT_FALSE(t.offer(20, 1));
    long last = 0;
    EXPECT_TRUE(t.finish(&last));
    EXPECT_EQ(last, 20);
    EXPECT_TRUE(t.offer(10, 2));  // the next load draws its first value at once
    EXPECT_FALSE(t.finish(&last));
}

}  // namespace
