// FSRS-6 as the long-term scheduler computes it: the same roundings to 8 decimals at the
// same steps, so that stabilities and intervals agree with the reference to the day.
#include "fsrs.h"

#include <algorithm>
#include <cmath>

#include "fast_math.h"
#include "fsrs_formulas.h"

const double FSRS_DEFAULT_WEIGHTS[FSRS_WEIGHT_COUNT] = {0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194,
                                                        0.001,  1.8722, 0.1666, 0.796,  1.4835, 0.0614, 0.2629,
                                                        1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

namespace {

constexpr long MAX_INTERVAL = 36500;

// Rounding half toward +infinity, exact for every double (floor(x + 0.5) is not), for
// |x| < 2^62 (x here is a value of the schedule times 10^8). Without a branch: which way a
// stability rounds is a coin toss, and a replay rounds millions of them.
inline __attribute__((always_inline)) double round_half_up(double x) {
    double f = double(int64_t(x));  // toward zero; exact, as |x| < 2^62
    f -= double(f > x);             // floor for negative x
    return f + double(x - f >= 0.5);
}

inline __attribute__((always_inline)) double round8(double x) { return round_half_up(x * 1e8) / 1e8; }

// The replay's arithmetic: the fast exp and pow.
struct Fast {
    static inline __attribute__((always_inline)) double exp(double x) { return fast_math::exp(x); }
    static inline __attribute__((always_inline)) double log(double x) { return fast_math::log(x); }
    static inline __attribute__((always_inline)) double pow(double x, double y) { return fast_math::pow(x, y); }
    static inline __attribute__((always_inline)) double round8(double x) { return ::round8(x); }
};

// The library's, for what is worked out once from the weights.
struct Exact {
    static double exp(double x) { return std::exp(x); }
    static double log(double x) { return std::log(x); }
    static double pow(double x, double y) { return std::pow(x, y); }
    static double round8(double x) { return ::round8(x); }
};

namespace f = fsrs_formulas;

// Inlined into the batch's loops, as the growth and the stabilities below.
inline __attribute__((always_inline)) double retrievability(const FsrsWeights& w, double stability, long elapsed_days) {
    return f::retrievability<Fast>(w, stability, double(elapsed_days));
}

inline __attribute__((always_inline)) double recall_growth(const FsrsWeights& w, double d, double s, double r) {
    return f::recall_growth<Fast>(w, d, s, r);
}

inline __attribute__((always_inline)) double recall_stability(const FsrsWeights& w, double s, double growth, Rating g) {
    return f::recall_stability<Fast>(w, s, growth, int(g));
}

inline __attribute__((always_inline)) double forget_stability(const FsrsWeights& w, double d, double s, double r) {
    return f::forget_stability<Fast>(w, d, s, r);
}

double recall_before(const FsrsWeights& w, const FsrsState& st, long day) {
    return st.is_new() ? 0 : retrievability(w, st.stability, day - st.last_day);
}

double next_stability(const FsrsWeights& w, const FsrsState& st, double r, Rating g) {
    if (st.is_new()) return f::init_stability(w, int(g));
    return f::next_stability<Fast>(w, st.difficulty, st.stability, r, int(g));
}

inline __attribute__((always_inline)) FsrsState remembered(const FsrsWeights& w, const FsrsState& state, long day,
                                                           Rating rating, double stability) {
    FsrsState next;
    next.stability = stability;
    next.difficulty = state.is_new() ? f::init_difficulty(w, int(rating))
                                     : f::next_difficulty<Fast>(w, state.difficulty, int(rating));
    next.last_day = day;
    next.reviews = state.reviews + 1;
    return next;
}

long interval_of(const FsrsWeights& w, double stability) {
    const double days = round_half_up(stability * w.interval_modifier);
    return long(std::min(std::max(1.0, days), double(MAX_INTERVAL)));
}

}  // namespace

FsrsWeights::FsrsWeights() : FsrsWeights(FSRS_DEFAULT_WEIGHTS) {}

FsrsWeights::FsrsWeights(const double (&weights)[FSRS_WEIGHT_COUNT]) {
    std::copy(weights, weights + FSRS_WEIGHT_COUNT, w);
    f::fsrs_derive<Exact>(*this);
    interval_modifier = round8((std::pow(FSRS_DESIRED_RETENTION, 1 / decay) - 1) / factor);
}

const FsrsWeights& fsrs_default_weights() {
    static const FsrsWeights defaults;
    return defaults;
}

double fsrs_retrievability(double stability, long elapsed_days, const FsrsWeights& w) {
    return retrievability(w, stability, elapsed_days);
}

double fsrs_recall_on(const FsrsState& state, long day, const FsrsWeights& w) {
    if (state.is_new()) return 0;
    return fsrs_retrievability(state.stability, std::max(0L, day - state.last_day), w);
}

FsrsState fsrs_remember(const FsrsState& state, long day, Rating rating, const FsrsWeights& w) {
    if (!state.is_new() && day <= state.last_day) return state;
    return remembered(w, state, day, rating, next_stability(w, state, recall_before(w, state, day), rating));
}

void fsrs_remember_all(FsrsState* const* states, const long* days, const Rating* ratings, std::size_t n,
                       const FsrsWeights& w) {
    // The recall before each answer, then the stabilities of the remembered and of the
    // forgotten ones in two loops without a branch on the verdict, then the difficulties.
    double r[FSRS_BATCH], stability[FSRS_BATCH];
    uint8_t remembered_at[FSRS_BATCH], forgotten_at[FSRS_BATCH];
    std::size_t kept = 0, lost = 0;
    for (std::size_t i = 0; i < n; ++i) {
        r[i] = retrievability(w, states[i]->stability, days[i] - states[i]->last_day);
        const bool again = ratings[i] == Rating::Again;
        remembered_at[kept] = uint8_t(i);
        forgotten_at[lost] = uint8_t(i);
        kept += !again;
        lost += again;
    }
    for (std::size_t k = 0; k < kept; ++k) {
        const std::size_t i = remembered_at[k];
        const FsrsState& st = *states[i];
        stability[i] = recall_stability(w, st.stability, recall_growth(w, st.difficulty, st.stability, r[i]), ratings[i]);
    }
    for (std::size_t k = 0; k < lost; ++k) {
        const std::size_t i = forgotten_at[k];
        stability[i] = forget_stability(w, states[i]->difficulty, states[i]->stability, r[i]);
    }
    for (std::size_t i = 0; i < n; ++i) *states[i] = remembered(w, *states[i], days[i], ratings[i], stability[i]);
}

FsrsState fsrs_review(const FsrsState& state, long day, Rating rating, const FsrsWeights& w) {
    if (!state.is_new() && day <= state.last_day) return state;
    const double r = recall_before(w, state, day);

    // The four verdicts' intervals are kept in order (again < hard < good < easy), so each
    // verdict's interval depends on the others'.
    double stab[5] = {};
    if (state.is_new()) {
        for (int g = 1; g <= 4; ++g) stab[g] = f::init_stability(w, g);
    } else {
        stab[1] = forget_stability(w, state.difficulty, state.stability, r);
        const double growth = recall_growth(w, state.difficulty, state.stability, r);
        for (int g = 2; g <= 4; ++g) stab[g] = recall_stability(w, state.stability, growth, Rating(g));
    }
    long ivl[5] = {};
    for (int g = 1; g <= 4; ++g) ivl[g] = interval_of(w, stab[g]);
    ivl[1] = std::min(ivl[1], ivl[2]);
    ivl[2] = std::max(ivl[2], ivl[1] + 1);
    ivl[3] = std::max(ivl[3], ivl[2] + 1);
    ivl[4] = std::max(ivl[4], ivl[3] + 1);

    FsrsState next = remembered(w, state, day, rating, stab[int(rating)]);
    next.interval = ivl[int(rating)];
    return next;
}
