// FSRS-6 as the long-term scheduler computes it: the same roundings to 8 decimals at the
// same steps, so that stabilities and intervals agree with the reference to the day.
#include "fsrs.h"

#include <algorithm>
#include <cmath>

#include "fast_math.h"
#include "simd.h"

namespace {

constexpr double W[21] = {0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194,
                          0.001,  1.8722, 0.1666, 0.796,  1.4835, 0.0614, 0.2629,
                          1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
constexpr double S_MIN = 0.001;
constexpr double S_MAX = 36500;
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

double clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

constexpr double DECAY = -W[20];

// The curve's factor, chosen so that recall is 90 % after `stability` days.
const double FACTOR = round8(std::exp(std::log(0.9) / DECAY) - 1);
const double INTERVAL_MODIFIER = round8((std::pow(FSRS_DESIRED_RETENTION, 1 / DECAY) - 1) / FACTOR);

double init_difficulty(Rating g) { return round8(W[4] - std::exp((int(g) - 1) * W[5]) + 1); }
const double D0_EASY = init_difficulty(Rating::Easy);

double init_stability(Rating g) { return std::max(W[int(g) - 1], 0.1); }

inline __attribute__((always_inline)) double next_difficulty(double d, Rating g) {
    const double delta = -W[6] * (int(g) - 3);
    const double damped = d + round8(delta * (10 - d) / 9);
    return clamp(round8(W[7] * D0_EASY + (1 - W[7]) * damped), 1, 10);
}

// The recall stabilities of hard, good and easy share one growth term.
inline __attribute__((always_inline)) double recall_growth(double d, double s, double r) {
    return std::exp(W[8]) * (11 - d) * fast_math::pow(s, -W[9]) * (fast_math::exp((1 - r) * W[10]) - 1);
}

// The growth's factor for each verdict: hard's penalty, easy's bonus.
constexpr double GROWTH_FACTOR[5] = {0, 0, W[15], 1, W[16]};

inline __attribute__((always_inline)) double recall_stability(double s, double growth, Rating g) {
    return round8(clamp(s * (1 + growth * GROWTH_FACTOR[int(g)]), S_MIN, S_MAX));
}

inline __attribute__((always_inline)) double forget_stability(double d, double s, double r) {
    const double f = W[11] * fast_math::pow(d, -W[12]) * (fast_math::pow(s + 1, W[13]) - 1) *
                     fast_math::exp((1 - r) * W[14]);
    // Without short-term steps a lapse never leaves the card more stable than before.
    return std::min(std::max(round8(s), S_MIN), round8(clamp(f, S_MIN, S_MAX)));
}

// Inlined into the batch's loops, as the growth and the stabilities below.
inline __attribute__((always_inline)) double retrievability(double stability, long elapsed_days) {
    return round8(fast_math::pow(1 + FACTOR * double(elapsed_days) / stability, DECAY));
}

double recall_before(const FsrsState& st, long day) {
    return st.is_new() ? 0 : retrievability(st.stability, day - st.last_day);
}

double next_stability(const FsrsState& st, double r, Rating g) {
    if (st.is_new()) return init_stability(g);
    return g == Rating::Again ? forget_stability(st.difficulty, st.stability, r)
                              : recall_stability(st.stability, recall_growth(st.difficulty, st.stability, r), g);
}

inline __attribute__((always_inline)) FsrsState remembered(const FsrsState& state, long day, Rating rating, double stability) {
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

double fsrs_retrievability(double stability, long elapsed_days) { return retrievability(stability, elapsed_days); }

double fsrs_recall_on(const FsrsState& state, long day) {
    if (state.is_new()) return 0;
    return fsrs_retrievability(state.stability, std::max(0L, day - state.last_day));
}

FsrsState fsrs_remember(const FsrsState& state, long day, Rating rating) {
    if (!state.is_new() && day <= state.last_day) return state;
    return remembered(state, day, rating, next_stability(state, recall_before(state, day), rating));
}

#if defined(VOK_SSE2)
namespace {

// The steps above for two cards at once, one in each lane of an SSE2 register: the same
// operations in the same order, so that each card gets the bits fsrs_remember gives it.
inline __m128d dup(double x) { return _mm_set1_pd(x); }
inline __m128d add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
inline __m128d sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
inline __m128d mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
inline __m128d div(__m128d a, __m128d b) { return _mm_div_pd(a, b); }
inline __m128d clamp(__m128d v, double lo, double hi) { return _mm_min_pd(_mm_max_pd(v, dup(lo)), dup(hi)); }

// round_half_up for |x| < 2^51 (the values of the schedule times 10^8 are far below): adding
// and taking away 1.5 * 2^52 gives the nearest integer, then as above.
inline __m128d round_half_up(__m128d x) {
    const __m128d shift = dup(6755399441055744.0);
    const __m128d one = dup(1);
    __m128d f = sub(add(x, shift), shift);
    f = sub(f, _mm_and_pd(_mm_cmpgt_pd(f, x), one));
    return add(f, _mm_and_pd(_mm_cmpge_pd(sub(x, f), dup(0.5)), one));
}

inline __m128d round8(__m128d x) { return div(round_half_up(mul(x, dup(1e8))), dup(1e8)); }

inline __m128d two(double lane0, double lane1) { return _mm_set_pd(lane1, lane0); }

inline void store(__m128d v, double* lane0, double* lane1) {
    _mm_storel_pd(lane0, v);
    _mm_storeh_pd(lane1, v);
}

}  // namespace

void fsrs_remember_all(FsrsState* const* states, const long* days, const Rating* ratings, std::size_t n) {
    // As the portable form below, two cards at a time; an odd one out fills both lanes.
    double r[FSRS_BATCH], stability[FSRS_BATCH];
    uint8_t remembered_at[FSRS_BATCH], forgotten_at[FSRS_BATCH];
    std::size_t kept = 0, lost = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        const std::size_t j = i + 1 < n ? i + 1 : i;
        const FsrsState &a = *states[i], &b = *states[j];
        const __m128d elapsed = two(double(days[i] - a.last_day), double(days[j] - b.last_day));
        const __m128d base = add(dup(1), div(mul(dup(FACTOR), elapsed), two(a.stability, b.stability)));
        store(round8(fast_math::pow(base, dup(DECAY))), &r[i], &r[j]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const bool again = ratings[i] == Rating::Again;
        remembered_at[kept] = uint8_t(i);
        forgotten_at[lost] = uint8_t(i);
        kept += !again;
        lost += again;
    }
    const double exp_w8 = std::exp(W[8]);
    for (std::size_t k = 0; k < kept; k += 2) {
        const std::size_t i = remembered_at[k], j = remembered_at[k + 1 < kept ? k + 1 : k];
        const FsrsState &a = *states[i], &b = *states[j];
        const __m128d s = two(a.stability, b.stability), d = two(a.difficulty, b.difficulty);
        const __m128d one_minus_r = sub(dup(1), two(r[i], r[j]));
        const __m128d growth = mul(mul(mul(dup(exp_w8), sub(dup(11), d)), fast_math::pow(s, dup(-W[9]))),
                                   sub(fast_math::exp(mul(one_minus_r, dup(W[10]))), dup(1)));
        const __m128d factor = two(GROWTH_FACTOR[int(ratings[i])], GROWTH_FACTOR[int(ratings[j])]);
        store(round8(clamp(mul(s, add(dup(1), mul(growth, factor))), S_MIN, S_MAX)), &stability[i], &stability[j]);
    }
    for (std::size_t k = 0; k < lost; k += 2) {
        const std::size_t i = forgotten_at[k], j = forgotten_at[k + 1 < lost ? k + 1 : k];
        const FsrsState &a = *states[i], &b = *states[j];
        const __m128d s = two(a.stability, b.stability), d = two(a.difficulty, b.difficulty);
        const __m128d one_minus_r = sub(dup(1), two(r[i], r[j]));
        const __m128d f = mul(mul(mul(dup(W[11]), fast_math::pow(d, dup(-W[12]))),
                                  sub(fast_math::pow(add(s, dup(1)), dup(W[13])), dup(1))),
                              fast_math::exp(mul(one_minus_r, dup(W[14]))));
        store(_mm_min_pd(_mm_max_pd(round8(s), dup(S_MIN)), round8(clamp(f, S_MIN, S_MAX))), &stability[i],
              &stability[j]);
    }
    double difficulty[FSRS_BATCH + 1];
    for (std::size_t i = 0; i < n; i += 2) {
        const std::size_t j = i + 1 < n ? i + 1 : i;
        const __m128d d = two(states[i]->difficulty, states[j]->difficulty);
        const __m128d delta = mul(dup(-W[6]), two(double(int(ratings[i]) - 3), double(int(ratings[j]) - 3)));
        const __m128d damped = add(d, round8(div(mul(delta, sub(dup(10), d)), dup(9))));
        const __m128d mixed = add(dup(W[7] * D0_EASY), mul(dup(1 - W[7]), damped));
        store(clamp(round8(mixed), 1, 10), &difficulty[i], &difficulty[j]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        FsrsState next;
        next.stability = stability[i];
        next.difficulty = difficulty[i];
        next.last_day = days[i];
        next.reviews = states[i]->reviews + 1;
        *states[i] = next;
    }
}
#else
void fsrs_remember_all(FsrsState* const* states, const long* days, const Rating* ratings, std::size_t n) {
    // The recall before each answer, then the stabilities of the remembered and of the
    // forgotten ones in two loops without a branch on the verdict, then the difficulties.
    double r[FSRS_BATCH], stability[FSRS_BATCH];
    uint8_t remembered_at[FSRS_BATCH], forgotten_at[FSRS_BATCH];
    std::size_t kept = 0, lost = 0;
    for (std::size_t i = 0; i < n; ++i) {
        r[i] = retrievability(states[i]->stability, days[i] - states[i]->last_day);
        const bool again = ratings[i] == Rating::Again;
        remembered_at[kept] = uint8_t(i);
        forgotten_at[lost] = uint8_t(i);
        kept += !again;
        lost += again;
    }
    for (std::size_t k = 0; k < kept; ++k) {
        const std::size_t i = remembered_at[k];
        const FsrsState& st = *states[i];
        stability[i] = recall_stability(st.stability, recall_growth(st.difficulty, st.stability, r[i]), ratings[i]);
    }
    for (std::size_t k = 0; k < lost; ++k) {
        const std::size_t i = forgotten_at[k];
        stability[i] = forget_stability(states[i]->difficulty, states[i]->stability, r[i]);
    }
    for (std::size_t i = 0; i < n; ++i) *states[i] = remembered(*states[i], days[i], ratings[i], stability[i]);
}

#endif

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
