// FSRS-6 as the long-term scheduler computes it: the same roundings to 8 decimals at the
// same steps, so that stabilities and intervals agree with the reference to the day.
#include "fsrs.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double W[21] = {0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194,
                          0.001,  1.8722, 0.1666, 0.796,  1.4835, 0.0614, 0.2629,
                          1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
constexpr double S_MIN = 0.001;
constexpr double S_MAX = 36500;
constexpr long MAX_INTERVAL = 36500;

// Rounding half toward +infinity, exact for every double (floor(x + 0.5) is not).
double round_half_up(double x) {
    const double f = std::floor(x);
    return x - f >= 0.5 ? f + 1 : f;
}

double round8(double x) { return round_half_up(x * 1e8) / 1e8; }

double clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

constexpr double DECAY = -W[20];

// The curve's factor, chosen so that recall is 90 % after `stability` days.
const double FACTOR = round8(std::exp(std::log(0.9) / DECAY) - 1);
const double INTERVAL_MODIFIER = round8((std::pow(FSRS_DESIRED_RETENTION, 1 / DECAY) - 1) / FACTOR);

double init_difficulty(Rating g) { return round8(W[4] - std::exp((int(g) - 1) * W[5]) + 1); }
const double D0_EASY = init_difficulty(Rating::Easy);

double init_stability(Rating g) { return std::max(W[int(g) - 1], 0.1); }

double next_difficulty(double d, Rating g) {
    const double delta = -W[6] * (int(g) - 3);
    const double damped = d + round8(delta * (10 - d) / 9);
    return clamp(round8(W[7] * D0_EASY + (1 - W[7]) * damped), 1, 10);
}

// The recall stabilities of hard, good and easy share one growth term.
double recall_growth(double d, double s, double r) {
    return std::exp(W[8]) * (11 - d) * std::pow(s, -W[9]) * (std::exp((1 - r) * W[10]) - 1);
}

double recall_stability(double s, double growth, Rating g) {
    const double hard = g == Rating::Hard ? W[15] : 1;
    const double easy = g == Rating::Easy ? W[16] : 1;
    return round8(clamp(s * (1 + growth * hard * easy), S_MIN, S_MAX));
}

double forget_stability(double d, double s, double r) {
    const double f = W[11] * std::pow(d, -W[12]) * (std::pow(s + 1, W[13]) - 1) * std::exp((1 - r) * W[14]);
    // Without short-term steps a lapse never leaves the card more stable than before.
    return std::min(std::max(round8(s), S_MIN), round8(clamp(f, S_MIN, S_MAX)));
}

double recall_before(const FsrsState& st, long day) {
    return st.is_new() ? 0 : fsrs_retrievability(st.stability, day - st.last_day);
}

double next_stability(const FsrsState& st, double r, Rating g) {
    if (st.is_new()) return init_stability(g);
    return g == Rating::Again ? forget_stability(st.difficulty, st.stability, r)
                              : recall_stability(st.stability, recall_growth(st.difficulty, st.stability, r), g);
}

FsrsState remembered(const FsrsState& state, long day, Rating rating, double stability) {
    FsrsState next;
    next.stability = stability;
    next.difficulty = state.is_new() ? clamp(init_difficulty(rating), 1, 10) : next_difficulty(state.difficulty, rating);
    next.last_day = day;
    next.reviews = state.reviews + 1;
    return next;
}

long interval_of(double stability) {
    const double days = round_half_up(stability * INTERVAL_MODIFIER);
    return long(std::min(std::max(1.0, days), double(MAX_INTERVAL)));
}

}  // namespace

double fsrs_retrievability(double stability, long elapsed_days) {
    return round8(std::pow(1 + FACTOR * double(elapsed_days) / stability, DECAY));
}

double fsrs_recall_on(const FsrsState& state, long day) {
    if (state.is_new()) return 0;
    return fsrs_retrievability(state.stability, std::max(0L, day - state.last_day));
}

FsrsState fsrs_remember(const FsrsState& state, long day, Rating rating) {
    if (!state.is_new() && day <= state.last_day) return state;
    return remembered(state, day, rating, next_stability(state, recall_before(state, day), rating));
}

FsrsState fsrs_review(const FsrsState& state, long day, Rating rating) {
    if (!state.is_new() && day <= state.last_day) return state;
    const double r = recall_before(state, day);

    // The four verdicts' intervals are kept in order (again < hard < good < easy), so each
    // verdict's interval depends on the others'.
    double stab[5] = {};
    if (state.is_new()) {
        for (int g = 1; g <= 4; ++g) stab[g] = init_stability(Rating(g));
    } else {
        stab[1] = forget_stability(state.difficulty, state.stability, r);
        const double growth = recall_growth(state.difficulty, state.stability, r);
        for (int g = 2; g <= 4; ++g) stab[g] = recall_stability(state.stability, growth, Rating(g));
    }
    long ivl[5] = {};
    for (int g = 1; g <= 4; ++g) ivl[g] = interval_of(stab[g]);
    ivl[1] = std::min(ivl[1], ivl[2]);
    ivl[2] = std::max(ivl[2], ivl[1] + 1);
    ivl[3] = std::max(ivl[3], ivl[2] + 1);
    ivl[4] = std::max(ivl[4], ivl[3] + 1);

    FsrsState next = remembered(state, day, rating, stab[int(rating)]);
    next.interval = ivl[int(rating)];
    return next;
}
