// FSRS-6 as the long-term scheduler computes it: the same roundings to 8 decimals at the
// same steps, so that stabilities and intervals agree with the reference to the day.
#include "fsrs.h"

#include <algorithm>
#include <cmath>

#include "fast_math.h"
#include "fsrs_formulas.h"
#include "simd.h"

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

// The four verdicts' intervals are kept in order (again < hard < good < easy), so each
// verdict's interval depends on the others': ivl[1..4] as interval_of gives them, the one of
// the verdict given.
long interval_in_order(long* ivl, Rating rating) {
    ivl[1] = std::min(ivl[1], ivl[2]);
    ivl[2] = std::max(ivl[2], ivl[1] + 1);
    ivl[3] = std::max(ivl[3], ivl[2] + 1);
    ivl[4] = std::max(ivl[4], ivl[3] + 1);
    return ivl[int(rating)];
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

#if defined(VOK_SSE2)
namespace {

// The batch's steps for two cards at once, one in each lane of an SSE2 register: the same
// operations in the same order as the formulas for one (the comparisons of clamp and
// min_of included, operand for operand), so that each card gets the bits fsrs_remember
// gives it (Fsrs.ManyCardsAtOnceAnswerAsOneByOne).
inline __m128d dup(double x) { return _mm_set1_pd(x); }
inline __m128d add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
inline __m128d sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
inline __m128d mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
inline __m128d div(__m128d a, __m128d b) { return _mm_div_pd(a, b); }
// max_pd(a, b) is a > b ? a : b, min_pd(a, b) a < b ? a : b.
inline __m128d clamp(__m128d v, double lo, double hi) { return _mm_min_pd(dup(hi), _mm_max_pd(dup(lo), v)); }
inline __m128d min_of(__m128d a, __m128d b) { return _mm_min_pd(b, a); }

// round_half_up: adding and taking away 1.5 * 2^52 gives the nearest integer n of |x| < 2^51
// (a tie to the even one), exactly, and so is x - n; where that is +1/2, the tie went down,
// and half up is n + 1. The values of the schedule times 10^8 stay far below 2^51; a lane
// that does not (or is no number) is rounded as one.
inline __m128d round_half_up(__m128d x) {
    const __m128d shift = dup(6755399441055744.0);
    const __m128d one = dup(1);
    const __m128d magnitude = _mm_andnot_pd(dup(-0.0), x);
    if (_mm_movemask_pd(_mm_cmpnlt_pd(magnitude, dup(0x1p51)))) {
        double lanes[2];
        _mm_storeu_pd(lanes, x);
        return _mm_set_pd(round_half_up(lanes[1]), round_half_up(lanes[0]));
    }
    const __m128d nearest = sub(add(x, shift), shift);
    return add(nearest, _mm_and_pd(_mm_cmpge_pd(sub(x, nearest), dup(0.5)), one));
}

inline __m128d round8(__m128d x) { return div(round_half_up(mul(x, dup(1e8))), dup(1e8)); }

inline __m128d two(double lane0, double lane1) { return _mm_set_pd(lane1, lane0); }

inline void store(__m128d v, double* lane0, double* lane1) {
    _mm_storel_pd(lane0, v);
    _mm_storeh_pd(lane1, v);
}

// The steps of the formulas for two cards.
inline __m128d recall_pair(const FsrsWeights& w, __m128d s, __m128d elapsed) {
    return round8(fast_math::pow(add(dup(1), div(mul(dup(w.factor), elapsed), s)), dup(w.decay)));
}

inline __m128d growth_pair(const FsrsWeights& w, __m128d d, __m128d s, __m128d r) {
    return mul(mul(mul(dup(w.exp_w8), sub(dup(11), d)), fast_math::pow(s, dup(-w.w[9]))),
               sub(fast_math::exp(mul(sub(dup(1), r), dup(w.w[10]))), dup(1)));
}

inline __m128d recall_stability_pair(__m128d s, __m128d growth, __m128d factor) {
    return round8(clamp(mul(s, add(dup(1), mul(growth, factor))), f::S_MIN, f::S_MAX));
}

inline __m128d forget_pair(const FsrsWeights& w, __m128d d, __m128d s, __m128d r) {
    const __m128d lapse = mul(mul(mul(dup(w.w[11]), fast_math::pow(d, dup(-w.w[12]))),
                                  sub(fast_math::pow(add(s, dup(1)), dup(w.w[13])), dup(1))),
                              fast_math::exp(mul(sub(dup(1), r), dup(w.w[14]))));
    const __m128d before = _mm_max_pd(dup(f::S_MIN), round8(s));
    return min_of(before, round8(clamp(lapse, f::S_MIN, f::S_MAX)));
}

// interval_of's days before they are whole numbers of the type.
inline __m128d interval_pair(const FsrsWeights& w, __m128d stability) {
    const __m128d days = round_half_up(mul(stability, dup(w.interval_modifier)));
    return _mm_min_pd(dup(double(MAX_INTERVAL)), _mm_max_pd(days, dup(1.0)));
}

}  // namespace

void fsrs_remember_all(FsrsState* const* states, const long* days, const Rating* ratings, std::size_t n,
                       const FsrsWeights& w) {
    // As the portable form below, two cards at a time; an odd one out fills both lanes.
    double r[FSRS_BATCH], stability[FSRS_BATCH], difficulty[FSRS_BATCH];
    uint8_t remembered_at[FSRS_BATCH], forgotten_at[FSRS_BATCH];
    std::size_t kept = 0, lost = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        const std::size_t j = i + 1 < n ? i + 1 : i;
        const FsrsState &a = *states[i], &b = *states[j];
        const __m128d elapsed = two(double(days[i] - a.last_day), double(days[j] - b.last_day));
        store(recall_pair(w, two(a.stability, b.stability), elapsed), &r[i], &r[j]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const bool again = ratings[i] == Rating::Again;
        remembered_at[kept] = uint8_t(i);
        forgotten_at[lost] = uint8_t(i);
        kept += !again;
        lost += again;
    }
    for (std::size_t k = 0; k < kept; k += 2) {
        const std::size_t i = remembered_at[k], j = remembered_at[k + 1 < kept ? k + 1 : k];
        const FsrsState &a = *states[i], &b = *states[j];
        const __m128d s = two(a.stability, b.stability), d = two(a.difficulty, b.difficulty);
        const __m128d growth = growth_pair(w, d, s, two(r[i], r[j]));
        const __m128d factor = two(w.growth[int(ratings[i])], w.growth[int(ratings[j])]);
        store(recall_stability_pair(s, growth, factor), &stability[i], &stability[j]);
    }
    for (std::size_t k = 0; k < lost; k += 2) {
        const std::size_t i = forgotten_at[k], j = forgotten_at[k + 1 < lost ? k + 1 : k];
        const FsrsState &a = *states[i], &b = *states[j];
        const __m128d s = two(a.stability, b.stability), d = two(a.difficulty, b.difficulty);
        store(forget_pair(w, d, s, two(r[i], r[j])), &stability[i], &stability[j]);
    }
    for (std::size_t i = 0; i < n; i += 2) {
        const std::size_t j = i + 1 < n ? i + 1 : i;
        const __m128d d = two(states[i]->difficulty, states[j]->difficulty);
        const __m128d delta = mul(dup(-w.w[6]), two(double(int(ratings[i]) - 3), double(int(ratings[j]) - 3)));
        const __m128d damped = add(d, round8(div(mul(delta, sub(dup(10), d)), dup(9))));
        const __m128d mixed = add(dup(w.w[7] * w.d0[4]), mul(dup(1 - w.w[7]), damped));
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

void fsrs_intervals_all(const FsrsState* const* before, const long* days, const Rating* ratings, long* intervals,
                        std::size_t n, const FsrsWeights& w) {
    // Cards answered before, two at a time; a first answer (or one that does not count) as
    // fsrs_review takes it.
    uint8_t answered[FSRS_BATCH];
    std::size_t m = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (before[i]->is_new() || days[i] <= before[i]->last_day)
            intervals[i] = fsrs_review(*before[i], days[i], ratings[i], w).interval;
        else
            answered[m++] = uint8_t(i);
    }
    for (std::size_t k = 0; k < m; k += 2) {
        const std::size_t i = answered[k], j = answered[k + 1 < m ? k + 1 : k];
        const FsrsState &a = *before[i], &b = *before[j];
        const __m128d s = two(a.stability, b.stability), d = two(a.difficulty, b.difficulty);
        const __m128d r = recall_pair(w, s, two(double(days[i] - a.last_day), double(days[j] - b.last_day)));
        const __m128d growth = growth_pair(w, d, s, r);
        double ivl[5][2] = {};
        store(interval_pair(w, forget_pair(w, d, s, r)), &ivl[1][0], &ivl[1][1]);
        for (int g = 2; g <= 4; ++g)
            store(interval_pair(w, recall_stability_pair(s, growth, dup(w.growth[g]))), &ivl[g][0], &ivl[g][1]);
        for (int lane = 0; lane < 2; ++lane) {
            long whole[5] = {};
            for (int g = 1; g <= 4; ++g) whole[g] = long(ivl[g][lane]);
            intervals[lane ? j : i] = interval_in_order(whole, lane ? ratings[j] : ratings[i]);
        }
    }
}
#else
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


void fsrs_intervals_all(const FsrsState* const* before, const long* days, const Rating* ratings, long* intervals,
                        std::size_t n, const FsrsWeights& w) {
    for (std::size_t i = 0; i < n; ++i) intervals[i] = fsrs_review(*before[i], days[i], ratings[i], w).interval;
}
#endif

FsrsState fsrs_review(const FsrsState& state, long day, Rating rating, const FsrsWeights& w) {
    if (!state.is_new() && day <= state.last_day) return state;
    const double r = recall_before(w, state, day);

    // Every verdict's stability: the intervals are kept in order (interval_in_order).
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

    FsrsState next = remembered(w, state, day, rating, stab[int(rating)]);
    next.interval = interval_in_order(ivl, rating);
    return next;
}
