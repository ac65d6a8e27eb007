// exp, log and pow for the scheduler, inline and without errno: a replay of a long review
// log calls them a few million times, and the library's calls (pow above all) were most of
// its time. Within a few units in the last place of the library's results for the finite,
// positive, moderate arguments the scheduler has (|x| < 700 for exp, a normal number for
// log); unit/test_fast_math.cpp compares them on random input.
//
// exp: x = (k / 128) ln 2 + r, |r| <= ln 2 / 256, so exp(x) = 2^(k / 128) e^r with a table of
// 2^(j / 128) and a short polynomial. log: x = 2^e m, m near the table's c = 1 + (i + 1/2) / 128,
// so log(x) = e ln 2 + log(c) + log1p(m / c - 1). The tables are worked out by the compiler.
#pragma once

#include <cstdint>
#include <cstring>

#include "simd.h"

namespace fast_math {
namespace detail {

constexpr int BITS = 7;
constexpr int N = 1 << BITS;
constexpr long double LN2 = 0.693147180559945309417232121458176568L;

constexpr long double exp_series(long double x) {
    long double term = 1, sum = 1;
    for (int k = 1; k < 40; ++k) {
        term *= x / k;
        sum += term;
    }
    return sum;
}

// For x in [1/2, 2]: 2 atanh((x - 1) / (x + 1)).
constexpr long double log_series(long double x) {
    const long double z = (x - 1) / (x + 1), z2 = z * z;
    long double term = z, sum = 0;
    for (int k = 0; k < 40; ++k) {
        sum += term / (2 * k + 1);
        term *= z2;
    }
    return 2 * sum;
}

struct Tables {
    double exp2[N] = {};  // 2^(j / N)
    double inv_c[N] = {};  // 1 / c_i, rounded
    double log_c[N] = {};  // -log(inv_c[i]) of the rounded inv_c
};

constexpr Tables make_tables() {
    Tables t;
    for (int j = 0; j < N; ++j) {
        t.exp2[j] = double(exp_series(LN2 * j / N));
        const long double c = 1 + (j + 0.5L) / N;
        t.inv_c[j] = double(1 / c);
        t.log_c[j] = double(-log_series(t.inv_c[j]));
    }
    return t;
}

inline constexpr Tables TABLES = make_tables();

// A constant cut to `bits` significant bits, so that a product with a small integer is exact.
constexpr double high_part(long double v, int scale_bits) {
    long double s = 1;
    for (int i = 0; i < scale_bits; ++i) s *= 2;
    return double((long double)(long long)(v * s) / s);
}

constexpr long double LN2_N = LN2 / N;
constexpr double LN2_N_HI = high_part(LN2_N, 46);  // 39 bits: exact times |k| < 2^14
constexpr double LN2_N_LO = double(LN2_N - LN2_N_HI);
constexpr double LN2_HI = high_part(LN2, 40);  // 40 bits: exact times any exponent
constexpr double LN2_LO = double(LN2 - LN2_HI);

inline uint64_t bits_of(double x) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

inline double double_of(uint64_t u) {
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

}  // namespace detail

inline double exp(double x) {
    using namespace detail;
    constexpr double SHIFT = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
    constexpr double N_LN2 = double(N / LN2);
    const double kd = (x * N_LN2 + SHIFT) - SHIFT;
    const double r = (x - kd * LN2_N_HI) - kd * LN2_N_LO;
    const int64_t k = int64_t(kd);
    const int64_t j = k & (N - 1);
    // 2^(k / N) = 2^((k - j) / N) * 2^(j / N): the first part goes into the exponent.
    const double scale = double_of(bits_of(TABLES.exp2[j]) + (uint64_t((k - j) / N) << 52));
    const double r2 = r * r;
    const double p = 1 + r + r2 * (0.5 + r * (1.0 / 6)) + r2 * r2 * (1.0 / 24 + r * (1.0 / 120));
    return scale * p;
}

inline double log(double x) {
    using namespace detail;
    const uint64_t u = bits_of(x);
    const int e = int(u >> 52) - 1023;
    const int i = int(u >> (52 - BITS)) & (N - 1);
    const double m = double_of((u & ((uint64_t(1) << 52) - 1)) | (uint64_t(1023) << 52));
    // m * inv_c is within 2^-8 of 1, so its rounding error is below 2^-53 and "- 1" is exact.
    const double r = m * TABLES.inv_c[i] - 1;
    const double r2 = r * r;
    const double p = r - r2 * 0.5 + r2 * r * (1.0 / 3 - r * 0.25) + r2 * r2 * r * (0.2 - r * (1.0 / 6));
    return (e * LN2_HI + TABLES.log_c[i]) + (e * LN2_LO + p);
}

inline double pow(double x, double y) { return fast_math::exp(y * fast_math::log(x)); }

#if defined(VOK_SSE2)
// The same three for two arguments at once in one SSE2 register: the same operations in the
// same order, so each lane's result is the one-argument function's to the bit
// (unit/test_fast_math.cpp holds them to it).
inline __m128d exp(__m128d x) {
    using namespace detail;
    constexpr double SHIFT = 6755399441055744.0;
    constexpr double N_LN2 = double(N / LN2);
    const __m128d shifted = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(N_LN2)), _mm_set1_pd(SHIFT));
    const __m128d kd = _mm_sub_pd(shifted, _mm_set1_pd(SHIFT));
    const __m128d r =
        _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(kd, _mm_set1_pd(LN2_N_HI))), _mm_mul_pd(kd, _mm_set1_pd(LN2_N_LO)));
    // The shifted sum holds k in its low bits: k = bits(shifted) - bits(SHIFT).
    const __m128i k = _mm_sub_epi64(_mm_castpd_si128(shifted), _mm_castpd_si128(_mm_set1_pd(SHIFT)));
    const int j0 = _mm_cvtsi128_si32(k) & (N - 1);
    const int j1 = _mm_cvtsi128_si32(_mm_unpackhi_epi64(k, k)) & (N - 1);
    // (k - j) / N << 52 is (k - j) << 45, k - j being k with its low BITS bits cleared.
    const __m128i high = _mm_slli_epi64(_mm_andnot_si128(_mm_set1_epi64x(N - 1), k), 52 - BITS);
    const __m128d scale =
        _mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(_mm_set_pd(TABLES.exp2[j1], TABLES.exp2[j0])), high));
    const __m128d r2 = _mm_mul_pd(r, r);
    const __m128d one = _mm_set1_pd(1);
    __m128d p = _mm_add_pd(one, r);
    p = _mm_add_pd(p, _mm_mul_pd(r2, _mm_add_pd(_mm_set1_pd(0.5), _mm_mul_pd(r, _mm_set1_pd(1.0 / 6)))));
    p = _mm_add_pd(p, _mm_mul_pd(_mm_mul_pd(r2, r2),
                                 _mm_add_pd(_mm_set1_pd(1.0 / 24), _mm_mul_pd(r, _mm_set1_pd(1.0 / 120)))));
    return _mm_mul_pd(scale, p);
}

inline __m128d log(__m128d x) {
    using namespace detail;
    const __m128i u = _mm_castpd_si128(x);
    // The exponents, as two 32-bit numbers in the low half, then as doubles.
    const __m128i biased = _mm_srli_epi64(u, 52);
    const __m128i e32 = _mm_sub_epi32(_mm_shuffle_epi32(biased, _MM_SHUFFLE(3, 3, 2, 0)), _mm_set1_epi32(1023));
    const __m128d e = _mm_cvtepi32_pd(e32);
    const __m128i idx = _mm_srli_epi64(u, 52 - BITS);
    const int i0 = _mm_cvtsi128_si32(idx) & (N - 1);
    const int i1 = _mm_cvtsi128_si32(_mm_unpackhi_epi64(idx, idx)) & (N - 1);
    const __m128d m = _mm_castsi128_pd(_mm_or_si128(_mm_and_si128(u, _mm_set1_epi64x((int64_t(1) << 52) - 1)),
                                                    _mm_set1_epi64x(int64_t(1023) << 52)));
    const __m128d r = _mm_sub_pd(_mm_mul_pd(m, _mm_set_pd(TABLES.inv_c[i1], TABLES.inv_c[i0])), _mm_set1_pd(1));
    const __m128d r2 = _mm_mul_pd(r, r);
    __m128d p = _mm_sub_pd(r, _mm_mul_pd(r2, _mm_set1_pd(0.5)));
    p = _mm_add_pd(p, _mm_mul_pd(_mm_mul_pd(r2, r), _mm_sub_pd(_mm_set1_pd(1.0 / 3), _mm_mul_pd(r, _mm_set1_pd(0.25)))));
    p = _mm_add_pd(p, _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(r2, r2), r),
                                 _mm_sub_pd(_mm_set1_pd(0.2), _mm_mul_pd(r, _mm_set1_pd(1.0 / 6)))));
    const __m128d hi = _mm_add_pd(_mm_mul_pd(e, _mm_set1_pd(LN2_HI)), _mm_set_pd(TABLES.log_c[i1], TABLES.log_c[i0]));
    return _mm_add_pd(hi, _mm_add_pd(_mm_mul_pd(e, _mm_set1_pd(LN2_LO)), p));
}

inline __m128d pow(__m128d x, __m128d y) { return fast_math::exp(_mm_mul_pd(y, fast_math::log(x))); }
#endif

}  // namespace fast_math
