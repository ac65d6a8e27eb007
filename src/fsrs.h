// The schedule of one card: FSRS-6 with a set of weights (the published defaults unless the
// learner's own were fitted), a desired retention of 0.9, whole days, no fuzz and no
// short-term steps. Pure functions, no I/O; days are plain
// day numbers (the review log decides where a day begins).
#pragma once

#include <cstddef>
#include <cstdint>

// The four verdicts of a judged answer, numbered as FSRS numbers them.
enum class Rating : uint8_t { Again = 1, Hard = 2, Good = 3, Easy = 4 };

constexpr double FSRS_DESIRED_RETENTION = 0.9;

constexpr int FSRS_WEIGHT_COUNT = 21;
extern const double FSRS_DEFAULT_WEIGHTS[FSRS_WEIGHT_COUNT];  // the published ones

// FSRS-6's weights and what the schedule works out from them once. Made by the constructors
// only, so the two always agree.
struct FsrsWeights {
    double w[FSRS_WEIGHT_COUNT];
    double decay, factor, exp_w8, interval_modifier;
    double d0[5];      // the first difficulty of each verdict, not clamped
    double growth[5];  // the recall growth's factor of each verdict
    FsrsWeights();     // the published defaults
    explicit FsrsWeights(const double (&weights)[FSRS_WEIGHT_COUNT]);
};
// The published defaults, made once.
const FsrsWeights& fsrs_default_weights();

// The memory state of one card in one direction. A card never answered has reviews == 0.
struct FsrsState {
    double stability = 0;   // days until recall falls to 90 %
    double difficulty = 0;  // 1 .. 10
    long last_day = 0;      // the day of the last counted answer
    long interval = 0;      // days from last_day until it is due
    int reviews = 0;        // answers counted
    bool is_new() const { return reviews == 0; }
    long due_day() const { return last_day + interval; }
};

// The predicted chance of recall elapsed_days after the last answer (1 at 0 days).
double fsrs_retrievability(double stability, long elapsed_days, const FsrsWeights& w = fsrs_default_weights());

// The state after an answer on day; only the first answer of a day counts, so an answer on
// the day of the last one (or before it) leaves the state as it was.
FsrsState fsrs_review(const FsrsState& state, long day, Rating rating, const FsrsWeights& w = fsrs_default_weights());
// The same without the interval (left 0), which needs the other verdicts' stabilities too:
// for a replay that wants the interval of the last answer only (fsrs_review from the state
// before it).
FsrsState fsrs_remember(const FsrsState& state, long day, Rating rating, const FsrsWeights& w = fsrs_default_weights());

// fsrs_remember for many cards at once, with the same results: *states[i] answered
// ratings[i] on days[i], for i < n <= FSRS_BATCH. Every state has been answered before, on a
// day before days[i], and none is there twice. The cards' answers go through each step side
// by side, so that the processor works on many at a time.
constexpr std::size_t FSRS_BATCH = 64;
void fsrs_remember_all(FsrsState* const* states, const long* days, const Rating* ratings, std::size_t n,
                       const FsrsWeights& w = fsrs_default_weights());

// fsrs_review's intervals for many cards at once: intervals[i] is the interval of
// *before[i] answered ratings[i] on days[i], for i < n <= FSRS_BATCH; for a replay that works
// out the interval of each card's last answer only.
void fsrs_intervals_all(const FsrsState* const* before, const long* days, const Rating* ratings, long* intervals,
                        std::size_t n, const FsrsWeights& w = fsrs_default_weights());

// The predicted chance of recall on day; 0 for a new card.
double fsrs_recall_on(const FsrsState& state, long day, const FsrsWeights& w = fsrs_default_weights());
