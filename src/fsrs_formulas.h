// FSRS-6's formulas, written once for any number type: the schedule works them out with
// doubles (the reference's roundings to 8 decimals, the fast exp and pow), the fitting of
// the weights with numbers that carry their derivatives by every weight.
//
// M is the arithmetic: static exp, log, pow and round8 for T. P holds the weights and what
// follows from them (fsrs_derive fills it): w[21], decay, factor, exp_w8, d0[5] (the first
// difficulty of each verdict, not clamped), growth[5] (the growth's factor of each verdict:
// hard's penalty, easy's bonus). Verdicts are passed as their numbers 1 .. 4.
#pragma once

namespace fsrs_formulas {

constexpr double S_MIN = 0.001;
constexpr double S_MAX = 36500;

template <class T>
inline __attribute__((always_inline)) T clamp(T v, double lo, double hi) {
    const T a = v < lo ? T(lo) : v;
    return hi < a ? T(hi) : a;
}

template <class T>
inline __attribute__((always_inline)) T min_of(T a, T b) {
    return b < a ? b : a;
}

// What follows from the weights p.w: the curve's decay and factor (recall is 90 % after
// `stability` days), e^w8, the first difficulties and the growth's factors.
template <class M, class P>
void fsrs_derive(P& p) {
    p.decay = -p.w[20];
    p.factor = M::round8(M::exp(M::log(0.9) / p.decay) - 1);
    p.exp_w8 = M::exp(p.w[8]);
    p.d0[0] = 0;
    for (int g = 1; g <= 4; ++g) p.d0[g] = M::round8(p.w[4] - M::exp(double(g - 1) * p.w[5]) + 1);
    p.growth[0] = p.growth[1] = 0;
    p.growth[2] = p.w[15];
    p.growth[3] = 1;
    p.growth[4] = p.w[16];
}

template <class M, class P, class T>
inline __attribute__((always_inline)) T retrievability(const P& p, T stability, double elapsed_days) {
    return M::round8(M::pow(1 + p.factor * elapsed_days / stability, p.decay));
}

template <class P>
inline auto init_stability(const P& p, int g) {
    using T = decltype(p.factor);
    const T s = p.w[g - 1];
    return s < 0.1 ? T(0.1) : s;
}

template <class P>
inline auto init_difficulty(const P& p, int g) {
    return clamp(p.d0[g], 1, 10);
}

template <class M, class P, class T>
inline __attribute__((always_inline)) T next_difficulty(const P& p, T d, int g) {
    const auto delta = -p.w[6] * double(g - 3);
    const T damped = d + M::round8(delta * (10 - d) / 9);
    return clamp(T(M::round8(p.w[7] * p.d0[4] + (1 - p.w[7]) * damped)), 1, 10);
}

// The recall stabilities of hard, good and easy share one growth term.
template <class M, class P, class T>
inline __attribute__((always_inline)) T recall_growth(const P& p, T d, T s, T r) {
    return p.exp_w8 * (11 - d) * M::pow(s, -p.w[9]) * (M::exp((1 - r) * p.w[10]) - 1);
}

template <class M, class P, class T>
inline __attribute__((always_inline)) T recall_stability(const P& p, T s, T growth, int g) {
    return M::round8(clamp(T(s * (1 + growth * p.growth[g])), S_MIN, S_MAX));
}

template <class M, class P, class T>
inline __attribute__((always_inline)) T forget_stability(const P& p, T d, T s, T r) {
    const T f = p.w[11] * M::pow(d, -p.w[12]) * (M::pow(s + 1, p.w[13]) - 1) * M::exp((1 - r) * p.w[14]);
    // Without short-term steps a lapse never leaves the card more stable than before.
    const T before = M::round8(s);
    return min_of(before < S_MIN ? T(S_MIN) : before, M::round8(clamp(f, S_MIN, S_MAX)));
}

// The stability after verdict g of a card answered before, r its recall before the answer.
template <class M, class P, class T>
inline T next_stability(const P& p, T d, T s, T r, int g) {
    return g == 1 ? forget_stability<M>(p, d, s, r) : recall_stability<M>(p, s, recall_growth<M>(p, d, s, r), g);
}

}  // namespace fsrs_formulas
