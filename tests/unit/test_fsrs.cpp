// The scheduler against ts-fsrs 5.4.2 (long-term, no fuzz): 1,000 random review histories
// made by tests/data/fsrs/make_vectors.mjs and kept in the tree, so no network is needed.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fsrs.h"

namespace {

// One line of the vectors file, its fields in the order they are read. The recall is the one
// before the answer; stability, difficulty and interval are those the answer leaves behind.
struct Step {
    long history, day;
    int rating;
    double recall, stability, difficulty;
    long interval;
};

// A missing file gives an empty vector and no error here; the caller's check on the number of
// steps reports it.
std::vector<Step> vectors() {
    std::ifstream in(VOKABEL_SOURCE_DIR "/tests/data/fsrs/vectors.txt");
    std::vector<Step> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        Step s{};
        f >> s.history >> s.day >> s.rating >> s.recall >> s.stability >> s.difficulty >> s.interval;
        // Once one field fails to parse, the stream stays failed, so a line with fewer than seven
        // readable fields is left out whole and not kept half filled.
        if (f) out.push_back(s);
    }
    return out;
}

// The tolerance is relative: a wanted stability of 200 allows 0.02 either way. A wanted 0 allows
// no difference at all.
bool near(double got, double want) { return std::fabs(got - want) <= 1e-4 * std::fabs(want); }

}  // namespace

// Replays each history from a new card and carries our own state from step to step, not the
// reference's. An early deviation can therefore show again in the later steps of the same history.
TEST(Fsrs, AgreesWithTheReferenceOnRandomHistories) {
    const std::vector<Step> steps = vectors();
    ASSERT_GT(steps.size(), 10000u) << "tests/data/fsrs/vectors.txt missing or short";
    long histories = 0, failures = 0;
    FsrsState st;
    // Ten failures end the replay, so that one wrong formula does not print thousands of messages.
    for (std::size_t i = 0; i < steps.size() && failures < 10; ++i) {
        const Step& s = steps[i];
        // A change of the history number starts a new card, so the lines of one history must stand
        // together and in the order of their days.
        if (i == 0 || s.history != steps[i - 1].history) {
            st = FsrsState{};
            ++histories;
        }
        // The recall has to be taken before the review, which overwrites the state it is computed
        // from.
        const double recall = fsrs_recall_on(st, s.day);
        st = fsrs_review(st, s.day, Rating(s.rating));
        const bool ok = near(recall, s.recall) && near(st.stability, s.stability) &&
                        near(st.difficulty, s.difficulty) && st.interval == s.interval &&
                        st.due_day() == s.day + s.interval;
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "history " << s.history << ", day " << s.day << ", rating " << s.rating << ": recall "
                          << recall << " (want " << s.recall << "), stability " << st.stability << " (want "
                          << s.stability << "), difficulty " << st.difficulty << " (want " << s.difficulty
                          << "), interval " << st.interval << " (want " << s.interval << ")";
        }
    }
    // Guards against a file cut off after the 10,000 steps asked for above. When ten failures have
    // ended the loop early, this count can fall short as well.
    EXPECT_EQ(histories, 1000);
}

// Rounded to whole days the four stabilities would be 0, 1, 2 and 8. The expected 1, 2, 3 and 8
// thus also check the lower limit of one day and the pushing apart of neighbours.
TEST(Fsrs, FirstAnswerSetsTheInitialInterval) {
    // A new card: again and hard come back after one and two days, good after three, easy
    // after eight (the intervals are kept apart, again < hard < good < easy).
    const struct { Rating r; long interval; double stability; } cases[] = {
        {Rating::Again, 1, 0.212}, {Rating::Hard, 2, 1.2931}, {Rating::Good, 3, 2.3065}, {Rating::Easy, 8, 8.2956}};
    for (const auto& c : cases) {
        const FsrsState st = fsrs_review(FsrsState{}, 100, c.r);
        EXPECT_EQ(st.interval, c.interval) << int(c.r);
        EXPECT_EQ(st.due_day(), 100 + c.interval);
        EXPECT_DOUBLE_EQ(st.stability, c.stability);
        EXPECT_EQ(st.reviews, 1);
    }
}

// A second answer on day 10 must leave reviews, stability and due day as the first one set them,
// whether it is worse or better. Day 11 is the first that counts again.
TEST(Fsrs, OnlyTheFirstAnswerOfADayCounts) {
    const FsrsState first = fsrs_review(FsrsState{}, 10, Rating::Good);
    for (Rating again : {Rating::Again, Rating::Easy}) {
        const FsrsState same_day = fsrs_review(first, 10, again);
        EXPECT_EQ(same_day.reviews, 1);
        EXPECT_EQ(same_day.stability, first.stability);
        EXPECT_EQ(same_day.due_day(), first.due_day());
        EXPECT_EQ(fsrs_review(first, 9, again).reviews, 1) << "an earlier day is not taken either";
    }
    EXPECT_EQ(fsrs_review(first, 11, Rating::Again).reviews, 2);
}

// On the day of the answer no time has passed and recall is exactly 1; when as many days have
// passed as the stability says, it is 0.9. A card without any answer has recall 0, not 1.
TEST(Fsrs, RecallFallsToNinetyPercentAfterTheStability) {
    const FsrsState st = fsrs_review(FsrsState{}, 0, Rating::Easy);
    EXPECT_EQ(fsrs_recall_on(st, 0), 1);
    EXPECT_NEAR(fsrs_retrievability(10, 10), 0.9, 1e-6);
    EXPECT_GT(fsrs_recall_on(st, 3), fsrs_recall_on(st, 30));
    EXPECT_EQ(fsrs_recall_on(FsrsState{}, 5), 0);
}

TEST(Fsrs, ManyCardsAtOnceAnswerAsOneByOne) {
    // Random cards with a few answers behind them, then a batch of answers on later days:
    // the batch gives every card exactly the state fsrs_remember gives it alone, under the
    // published weights and under weights drawn around them (every other round).
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> scale(0.5, 2);
    for (int round = 0; round < 400; ++round) {
        double drawn[FSRS_WEIGHT_COUNT];
        for (int k = 0; k < FSRS_WEIGHT_COUNT; ++k) drawn[k] = FSRS_DEFAULT_WEIGHTS[k] * scale(rng);
        const FsrsWeights w = round % 2 ? FsrsWeights(drawn) : FsrsWeights();
        // Sizes run from 1 to FSRS_BATCH, so a single card and a full batch both come up.
        const std::size_t n = 1 + rng() % FSRS_BATCH;
        std::vector<FsrsState> alone(n), together(n);
        std::vector<long> days(n);
        std::vector<Rating> ratings(n);
        std::vector<FsrsState*> states(n);
        for (std::size_t i = 0; i < n; ++i) {
            long day = long(rng() % 100);
            FsrsState st = fsrs_remember(FsrsState{}, day, Rating(rng() % 4 + 1), w);
            for (int k = int(rng() % 8); k > 0; --k) st = fsrs_remember(st, day += 1 + long(rng() % 400), Rating(rng() % 4 + 1), w);
            // Both copies start from the same state: the batch changes together through the
            // pointers, while alone keeps the state before the answer for the comparison.
            alone[i] = together[i] = st;
            // At least one day after the last answer, so the batch has a real review to compute
            // for each card.
            days[i] = day + 1 + long(rng() % 3000);
            ratings[i] = Rating(rng() % 4 + 1);
            // These pointers stay good because together has its final size already; growing it
            // here would leave them dangling.
            states[i] = &together[i];
        }
        fsrs_remember_all(states.data(), days.data(), ratings.data(), n, w);
        for (std::size_t i = 0; i < n; ++i) {
            const FsrsState want = fsrs_remember(alone[i], days[i], ratings[i], w);
            // Compared for equality and not with a tolerance: a batch may not differ from the
            // single computation even in the last bit, or a card's state would depend on which
            // cards it was computed with.
            ASSERT_EQ(together[i].stability, want.stability) << round << " " << i;
            ASSERT_EQ(together[i].difficulty, want.difficulty) << round << " " << i;
            ASSERT_EQ(together[i].last_day, want.last_day);
            ASSERT_EQ(together[i].reviews, want.reviews);
        }
    }
}

TEST(Fsrs, ManyCardsIntervalsAtOnceAreTheirReviewsIntervals) {
    // Random cards (new ones, and answers on the day of the last one, among them) under the
    // published weights and under drawn ones: each interval is the one fsrs_review gives.
    std::mt19937 rng(6);
    std::uniform_real_distribution<double> scale(0.5, 2);
    for (int round = 0; round < 400; ++round) {
        double drawn[FSRS_WEIGHT_COUNT];
        for (int k = 0; k < FSRS_WEIGHT_COUNT; ++k) drawn[k] = FSRS_DEFAULT_WEIGHTS[k] * scale(rng);
        const FsrsWeights w = round % 2 ? FsrsWeights(drawn) : FsrsWeights();
        const std::size_t n = 1 + rng() % FSRS_BATCH;
        std::vector<FsrsState> before(n);
        std::vector<const FsrsState*> states(n);
        std::vector<long> days(n), intervals(n);
        std::vector<Rating> ratings(n);
        for (std::size_t i = 0; i < n; ++i) {
            long day = long(rng() % 100);
            // With no pass through the loop below, one time in eight, the card stays new.
            FsrsState st;
            for (int k = int(rng() % 8); k > 0; --k) st = fsrs_remember(st, day += 1 + long(rng() % 400), Rating(rng() % 4 + 1), w);
            before[i] = st;
            states[i] = &before[i];
            // One time in ten the answer falls on the day of the last one, where the review
            // changes nothing and the interval must be the one the card already has.
            days[i] = rng() % 10 == 0 ? day : day + 1 + long(rng() % 3000);
            ratings[i] = Rating(rng() % 4 + 1);
        }
        // The states go in as pointers to const and the results come out in intervals, so before
        // can still serve for the single reviews below.
        fsrs_intervals_all(states.data(), days.data(), ratings.data(), intervals.data(), n, w);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(intervals[i], fsrs_review(before[i], days[i], ratings[i], w).interval) << round << " " << i;
    }
}
