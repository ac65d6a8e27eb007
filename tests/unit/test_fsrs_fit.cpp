// Fitting the weights: answers drawn from FSRS's own recall under a known set of weights, so
// that the best loss is known to lie at or below that set's, and a reference optimizer's fit
// to such answers (tests/data/fsrs_fit, made by its script) to do as well as.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <random>

#include "fsrs.h"
#include "fsrs_fit.h"

namespace {

// A learner who forgets faster than the defaults expect: smaller first stabilities, slower
// growth, a steeper curve.
constexpr double FORGETFUL[FSRS_WEIGHT_COUNT] = {0.15, 0.7,  1.4,  5.5, 6.8, 0.9, 3.0,  0.002, 1.35, 0.35, 0.7,
                                                 1.9,  0.07, 0.3,  1.3, 0.55, 1.9, 0.6, 0.12, 0.08, 0.3};

// cards cards, each with a first answer and 2 to 11 more, the answers come at the schedule's
// intervals times a factor between 0.3 and 2.5 (learners are early and late); recalled with
// the chance the truth predicts, then "good" (sometimes "hard" or "easy"), else "again".
FsrsHistories drawn(const FsrsWeights& truth, int cards, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    FsrsHistories h;
    std::vector<FsrsHistories::Answer> a;
    for (int c = 0; c < cards; ++c) {
        a.clear();
        long day = long(rng() % 30);
        const double first = u(rng);
        Rating g = first < 0.3 ? Rating::Again : first < 0.4 ? Rating::Hard : first < 0.9 ? Rating::Good : Rating::Easy;
        FsrsState st = fsrs_review(FsrsState{}, day, g, truth);
        a.push_back({day, g});
        for (int k = 2 + int(rng() % 10); k > 0; --k) {
            day += std::max(1L, std::lround(double(st.interval) * (0.3 + 2.2 * u(rng))));
            const bool recalled = u(rng) < fsrs_recall_on(st, day, truth);
            const double v = u(rng);
            g = !recalled ? Rating::Again : v < 0.15 ? Rating::Hard : v < 0.9 ? Rating::Good : Rating::Easy;
            st = fsrs_review(st, day, g, truth);
            a.push_back({day, g});
        }
        h.add(a.data(), a.size());
    }
    return h;
}

}  // namespace

TEST(FsrsFit, ComesCloseToTheWeightsTheAnswersWereDrawnFrom) {
    const FsrsWeights truth(FORGETFUL);
    for (uint64_t seed : {1u, 2u}) {
        const FsrsHistories h = drawn(truth, 3000, seed);
        const FsrsFit fit = fsrs_fit(h);
        const double true_loss = fsrs_log_loss(h, truth);
        ASSERT_TRUE(fit.fitted);
        EXPECT_EQ(fit.reviews, h.reviews());
        EXPECT_LT(fit.loss_after, fit.loss_before - 0.01) << "the defaults fit these answers worse";
        EXPECT_LE(fit.loss_after, true_loss + 0.002) << seed;
        EXPECT_DOUBLE_EQ(fsrs_log_loss(h, fit.weights), fit.loss_after);
        for (int i = 0; i < FSRS_WEIGHT_COUNT; ++i) {
            EXPECT_GE(fit.weights.w[i], FSRS_WEIGHT_MIN[i]) << i;
            EXPECT_LE(fit.weights.w[i], FSRS_WEIGHT_MAX[i]) << i;
        }
    }
}

TEST(FsrsFit, TooFewReviewsKeepTheStart) {
    const FsrsWeights truth(FORGETFUL);
    FsrsHistories h = drawn(truth, 40, 3);
    while (h.reviews() >= FSRS_FIT_MIN_REVIEWS) h = drawn(truth, int(h.cards()) / 2, 3);
    const FsrsFit fit = fsrs_fit(h);
    EXPECT_FALSE(fit.fitted);
    EXPECT_EQ(fit.reviews, h.reviews());
    EXPECT_EQ(fit.loss_after, fit.loss_before);
    for (int i = 0; i < FSRS_WEIGHT_COUNT; ++i) EXPECT_EQ(fit.weights.w[i], FSRS_DEFAULT_WEIGHTS[i]) << i;
    EXPECT_EQ(fsrs_log_loss(FsrsHistories{}, truth), 0) << "no reviews, no loss";
}

namespace {

struct Reference {
    double weights[FSRS_WEIGHT_COUNT] = {};
    double loss_fitted = 0, loss_defaults = 0;
    FsrsHistories h;
};

// tests/data/fsrs_fit/fit_vectors.txt: a made-up learner's cards and the reference
// optimizer's fit to them.
Reference reference() {
    std::ifstream in(VOKABEL_SOURCE_DIR "/tests/data/fsrs_fit/fit_vectors.txt");
    Reference r;
    std::string line, word;
    std::vector<FsrsHistories::Answer> a;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        f >> word;
        if (word == "weights") {
            for (double& w : r.weights) f >> w;
        } else if (word == "loss") {
            f >> r.loss_fitted >> r.loss_defaults;
        } else if (word == "card") {
            a.clear();
            long day = 0;
            int g = 0;
            while (f >> day >> g) a.push_back({day, Rating(g)});
            r.h.add(a.data(), a.size());
        }
    }
    return r;
}

}  // namespace

TEST(FsrsFit, DoesAsWellAsTheReferenceOptimizer) {
    // The reference's model differs from the schedule's in two details: it has no floor of
    // 0.1 under a first stability, and it caps a lapse's stability by the short-term
    // weights. So the losses agree closely, not exactly; under the schedule's own model the
    // fit must do at least as well as the reference's weights.
    const Reference ref = reference();
    ASSERT_GT(ref.h.reviews(), 5000u) << "tests/data/fsrs_fit/fit_vectors.txt missing or short";
    double clipped[FSRS_WEIGHT_COUNT];
    for (int i = 0; i < FSRS_WEIGHT_COUNT; ++i)
        clipped[i] = std::min(std::max(ref.weights[i], FSRS_WEIGHT_MIN[i]), FSRS_WEIGHT_MAX[i]);
    const double defaults = fsrs_log_loss(ref.h, fsrs_default_weights());
    const double reference_here = fsrs_log_loss(ref.h, FsrsWeights(clipped));
    EXPECT_NEAR(defaults, ref.loss_defaults, 0.02 * ref.loss_defaults);
    EXPECT_NEAR(reference_here, ref.loss_fitted, 0.02 * ref.loss_fitted);
    const FsrsFit fit = fsrs_fit(ref.h);
    EXPECT_DOUBLE_EQ(fit.loss_before, defaults);
    EXPECT_LE(fit.loss_after, reference_here + 0.001);
    EXPECT_LE(fit.loss_after, ref.loss_fitted + 0.01);
    EXPECT_LT(fit.loss_after, defaults - 0.01);
}
