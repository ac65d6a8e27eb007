// The scheduler's inline exp, log and pow against the C library's, on random arguments over
// the ranges the scheduler uses and beyond.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "fast_math.h"

namespace {

// Relative error in units of 2^-52.
double ulps(double got, double want) { return std::fabs(got - want) / std::fabs(want) / 0x1p-52; }

}  // namespace

TEST(FastMath, ExpAgreesWithTheLibrary) {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> wide(-700, 700), near(-2, 2), tiny(-1e-6, 1e-6);
    for (int i = 0; i < 300000; ++i) {
        for (double x : {wide(rng), near(rng), tiny(rng)}) {
            const double e = ulps(fast_math::exp(x), std::exp(x));
            ASSERT_LE(e, 4) << "exp(" << x << ")";
        }
    }
    for (double x : {0.0, -0.0, 1.0, -1.0, 0.5 * M_LN2, 700.0, -700.0})
        EXPECT_LE(ulps(fast_math::exp(x), std::exp(x)), 4) << x;
    EXPECT_EQ(fast_math::exp(0), 1);
}

TEST(FastMath, LogIsCloseInAbsoluteTermsEverywhereAndRelativelyAwayFromOne) {
    std::mt19937_64 rng(2);
    std::uniform_real_distribution<double> exponent(-1000, 1000), mantissa(1, 2), around_one(0.99, 1.01);
    for (int i = 0; i < 300000; ++i) {
        const double x = std::ldexp(mantissa(rng), int(exponent(rng)));
        ASSERT_LE(std::fabs(fast_math::log(x) - std::log(x)), 4 * 0x1p-52 * std::max(1.0, std::fabs(std::log(x))))
            << "log(" << x << ")";
        const double y = around_one(rng);
        // pow takes exp of y * log: what counts there is the absolute error.
        ASSERT_LE(std::fabs(fast_math::log(y) - std::log(y)), 0x1p-52) << "log(" << y << ")";
    }
    for (double x : {1.0, 2.0, 0.5, 10.0, 36500.0, 0.001, 1 + 0x1p-52, 1 - 0x1p-53})
        EXPECT_LE(std::fabs(fast_math::log(x) - std::log(x)), 0x1p-52 * std::max(1.0, std::fabs(std::log(x)))) << x;
    EXPECT_LE(std::fabs(fast_math::log(1)), 0x1p-56);
}

TEST(FastMath, PowAgreesWithTheLibraryOverTheSchedulersRanges) {
    // Bases from the smallest stability to many times the largest; exponents of the
    // scheduler's weights and their negatives, and some larger.
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> log_base(std::log(0.001), std::log(1e7)), expo(-3, 3);
    for (int i = 0; i < 300000; ++i) {
        const double x = std::exp(log_base(rng)), y = expo(rng);
        const double want = std::pow(x, y);
        // The error of y * log(x) grows with its size; at |y log x| < 50 it stays under 40 ulps.
        ASSERT_LE(ulps(fast_math::pow(x, y), want), 40) << "pow(" << x << ", " << y << ")";
    }
    EXPECT_NEAR(fast_math::pow(1.0 + 1e-9, -0.1542), std::pow(1.0 + 1e-9, -0.1542), 1e-15);
    EXPECT_EQ(fast_math::pow(1, -0.1542), 1);
}

#if defined(VOK_SSE2)
TEST(FastMath, TwoAtOnceGiveEachTheBitsOfOneAtATime) {
    // The schedule's batches use the two-lane forms: each lane must be the scalar result.
    std::mt19937_64 rng(4);
    std::uniform_real_distribution<double> wide(-700, 700), log_any(std::log(1e-300), std::log(1e300)),
        log_base(std::log(0.001), std::log(1e7)), expo(-3, 3);
    const auto lanes = [](__m128d v, double* out) { _mm_storeu_pd(out, v); };
    for (int i = 0; i < 300000; ++i) {
        const double a[2] = {wide(rng), wide(rng)};
        const double any[2] = {std::exp(log_any(rng)), std::exp(log_any(rng))};
        const double b[2] = {std::exp(log_base(rng)), std::exp(log_base(rng))};
        const double y[2] = {expo(rng), expo(rng)};
        double e[2], l[2], p[2];
        lanes(fast_math::exp(_mm_loadu_pd(a)), e);
        lanes(fast_math::log(_mm_loadu_pd(any)), l);
        lanes(fast_math::pow(_mm_loadu_pd(b), _mm_loadu_pd(y)), p);
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(e[k], fast_math::exp(a[k])) << "exp(" << a[k] << ")";
            ASSERT_EQ(l[k], fast_math::log(any[k])) << "log(" << any[k] << ")";
            ASSERT_EQ(p[k], fast_math::pow(b[k], y[k])) << "pow(" << b[k] << ", " << y[k] << ")";
        }
    }
}
#endif
