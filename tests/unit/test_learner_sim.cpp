// The simulated learner and the Leitner schedule of bench/simulate.cpp.
#include <gtest/gtest.h>

#include <cmath>

#include "learner_sim.h"

TEST(SimLearner, RecallHalvesEveryHalfLife) {
    SimWord w = sim_word(0, 0);
    EXPECT_DOUBLE_EQ(w.half_life, 1.5);
    EXPECT_DOUBLE_EQ(w.growth, 2.5);
    EXPECT_EQ(sim_recall(w, 10), 0) << "never met";
    EXPECT_FALSE(sim_answer(w, 10, 0.0)) << "a word met for the first time is not known yet";
    EXPECT_DOUBLE_EQ(w.half_life, 1.5);
    EXPECT_DOUBLE_EQ(sim_recall(w, 10), 1);
    EXPECT_NEAR(sim_recall(w, 11), std::exp2(-1 / 1.5), 1e-12);
    w.half_life = 4;
    EXPECT_DOUBLE_EQ(sim_recall(w, 14), 0.5);
    EXPECT_DOUBLE_EQ(sim_recall(w, 18), 0.25);
    const SimWord z = sim_word(2, -1);
    EXPECT_NEAR(z.half_life, 1.5 * std::exp(1.0), 1e-12);
    EXPECT_NEAR(z.growth, 2.5 * std::exp(-0.2), 1e-12);
}

TEST(SimLearner, TheAnswerIsDrawnFromTheChanceAndChangesTheHalfLife) {
    SimWord w = sim_word(0, 0);
    sim_answer(w, 0, 0.5);
    w.half_life = 2;
    // After 2 days the chance is 1/2: a draw below it is remembered, one above forgotten.
    SimWord right = w, wrong = w;
    EXPECT_TRUE(sim_answer(right, 2, 0.49));
    EXPECT_DOUBLE_EQ(right.half_life, 5);
    EXPECT_EQ(right.last_day, 2);
    EXPECT_FALSE(sim_answer(wrong, 2, 0.51));
    EXPECT_DOUBLE_EQ(wrong.half_life, 1);
    EXPECT_FALSE(sim_answer(wrong, 12, 0.99));
    EXPECT_DOUBLE_EQ(wrong.half_life, 0.5);
    EXPECT_FALSE(sim_answer(wrong, 22, 0.99));
    EXPECT_DOUBLE_EQ(wrong.half_life, 0.5) << "never below half a day";
    // On the day of the last answer the chance is 1.
    EXPECT_TRUE(sim_answer(wrong, 22, 0.99));
}

TEST(SimLearner, TheSameSeedGivesTheSameLearner) {
    const std::vector<SimWord> a = sim_learner(200, 7), b = sim_learner(200, 7), c = sim_learner(200, 8);
    ASSERT_EQ(a.size(), 200u);
    double mean_log = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].half_life, b[i].half_life);
        EXPECT_EQ(a[i].growth, b[i].growth);
        mean_log += std::log(a[i].half_life / 1.5) / 0.5;
    }
    EXPECT_NE(a[0].half_life, c[0].half_life);
    // z is standard normal: its mean over 200 words lies well within 0.3 of 0.
    EXPECT_LT(std::fabs(mean_log / 200), 0.3);
}

TEST(Leitner, RightMovesABoxUpWrongBackToTheFirst) {
    LeitnerCard c;
    EXPECT_FALSE(c.due(0)) << "never asked: new, not due";
    const long intervals[] = {1, 2, 4, 8, 16};
    long day = 0;
    leitner_answer(c, day, false);
    EXPECT_EQ(c.box, 1);
    for (int box = 1; box <= 5; ++box) {
        EXPECT_EQ(c.box, box);
        EXPECT_FALSE(c.due(day + intervals[box - 1] - 1));
        EXPECT_TRUE(c.due(day + intervals[box - 1]));
        day += intervals[box - 1];
        leitner_answer(c, day, true);
    }
    EXPECT_EQ(c.box, 5) << "the fifth box stays";
    EXPECT_TRUE(c.due(day + 16));
    leitner_answer(c, day + 16, false);
    EXPECT_EQ(c.box, 1);
    EXPECT_TRUE(c.due(day + 17));
}

TEST(SimLearner, EachWordDrawsFromItsOwnStream) {
    // Word 3's draws are the same whatever the other words drew before, and differ between
    // words.
    std::vector<SimWord> a = sim_learner(10, 7), b = sim_learner(10, 7);
    for (int k = 0; k < 5; ++k) sim_draw(b[k % 2]);
    for (int k = 0; k < 20; ++k) {
        const double u = sim_draw(a[3]);
        EXPECT_EQ(u, sim_draw(b[3])) << k;
        EXPECT_GE(u, 0);
        EXPECT_LT(u, 1);
    }
    EXPECT_NE(sim_draw(a[4]), sim_draw(a[5]));
}
