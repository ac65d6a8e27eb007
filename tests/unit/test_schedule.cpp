// The schedule's replay of a log: the parallel replay with its intervals worked out at the
// end agrees with answering every line one by one, on random logs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "learner_weights.h"
#include "review_log.h"
#include "schedule.h"
#include "test_files.h"
#include "test_state.h"

namespace {

struct RandomLog {
    std::string text;
    std::vector<ReviewRecord> lines;  // the lines that are log lines, keys not set
    std::vector<long> entry;          // their entry number, -1 for a word no entry has
};

// Entries "Wort0".."Wort{n-1}" in the store; a log over them of random days (mostly in
// order, now and then one out of order), verdicts, directions and repeats, with lines of
// unknown words and broken lines among them.
RandomLog random_log(int entries, int answers, uint32_t seed) {
    reset_program_state();
    std::vector<std::string> words;
    for (int i = 0; i < entries; ++i) {
        words.push_back("Wort" + std::to_string(i));
        append_entry(Fields(words.back(), "word").a1(i % 2 ? "der" : "-").a2("-").thema("L").art("Sub."));
    }
    std::mt19937 rng(seed);
    RandomLog log;
    long day = 0;
    review_day_parse("2026-06-01", &day);
    for (int n = 0; n < answers; ++n) {
        if (rng() % 20 == 0) day += long(rng() % 3);
        const long d = rng() % 50 == 0 ? day - long(rng() % 5) : day;
        const int i = int(rng() % uint32_t(entries + 1));  // entries: an unknown word
        const std::string w = i == entries ? "Fremd" : words[std::size_t(i)];
        const ReviewAnswer a{int(rng() % 2) + 1, w.c_str(), i % 2 ? "der" : "-", "Sub.", Rating(rng() % 4 + 1),
                             rng() % 8 == 0};
        const std::string stamp = review_day_text(d) + (rng() % 2 ? "T23:10:00+02:00" : "T09:15:00+02:00");
        std::string line = review_log_line(stamp, a);
        if (rng() % 100 == 0) line = line.substr(3);  // broken
        log.text += line;
        ReviewRecord r;
        if (review_log_parse(line.substr(0, line.size() - 2), &r)) {
            log.lines.push_back(r);
            log.entry.push_back(i == entries ? -1 : i);
        }
    }
    return log;
}

// Weights far from the defaults, within their bounds.
FsrsWeights other_weights() {
    double w[FSRS_WEIGHT_COUNT];
    for (int i = 0; i < FSRS_WEIGHT_COUNT; ++i) w[i] = FSRS_WEIGHT_MIN[i] + 0.3 * (FSRS_WEIGHT_MAX[i] - FSRS_WEIGHT_MIN[i]);
    return FsrsWeights(w);
}

}  // namespace

TEST(Schedule, TheReplayAgreesWithAnsweringEveryLineInTurn) {
    const std::string dir = make_scratch_dir("schedule-replay");
    for (uint32_t seed : {1u, 2u, 3u}) {
        const RandomLog log = random_log(60, 6000, seed);
        write_file(dir + "/d.vok.log", log.text + "2026-07-01T10:00:00+02:00\t2>1\tWort1\tder");  // torn
        long today = 0;
        review_day_parse("2026-06-20", &today);

        for (const bool other : {false, true}) {
            const FsrsWeights weights = other ? other_weights() : fsrs_default_weights();
            // One by one, each answer with its interval, as learn does it during a run.
            Schedule one_by_one;
            std::string why;
            ASSERT_TRUE(schedule_build(one_by_one, dir + "/none.log", today, &why, 1, weights));
            for (std::size_t k = 0; k < log.lines.size(); ++k)
                if (log.entry[k] >= 0)
                    schedule_answer(one_by_one, std::size_t(log.entry[k]), log.lines[k].asked, log.lines[k].day,
                                    log.lines[k].rating, log.lines[k].repeat);

            for (int threads : {1, 3, 6}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ", threads " + std::to_string(threads) +
                             (other ? ", other weights" : ""));
                Schedule s;
                ASSERT_TRUE(schedule_build(s, dir + "/d.vok.log", today, &why, threads, weights)) << why;
                EXPECT_EQ(s.lines, long(log.lines.size()));
                EXPECT_GT(s.bad_lines, 1);
                EXPECT_GT(s.unknown_lines, 0);
                EXPECT_EQ(s.due_answers, one_by_one.due_answers);
                EXPECT_EQ(s.due_recalled, one_by_one.due_recalled);
                EXPECT_GT(s.due_answers, 0);
                ASSERT_EQ(s.cards.size(), one_by_one.cards.size());
                for (std::size_t c = 0; c < s.cards.size(); ++c) {
                    const CardSchedule& a = s.cards[c];
                    const CardSchedule& b = one_by_one.cards[c];
                    EXPECT_EQ(a.fsrs.reviews, b.fsrs.reviews) << c;
                    EXPECT_EQ(a.fsrs.stability, b.fsrs.stability) << c;
                    EXPECT_EQ(a.fsrs.difficulty, b.fsrs.difficulty) << c;
                    EXPECT_EQ(a.fsrs.due_day(), b.fsrs.due_day()) << c;
                    EXPECT_EQ(a.first_day, b.first_day) << c;
                    EXPECT_EQ(a.due_answers, b.due_answers) << c;
                }
            }
        }
    }
}

TEST(Schedule, TheFitTakesTheAnswersTheReplayCounts) {
    // Each card's answers for the fit, answered in turn, leave the card as the replay does;
    // the other weights change the stabilities, not which answers count.
    const std::string dir = make_scratch_dir("schedule-histories");
    const RandomLog log = random_log(40, 4000, 7);
    write_file(dir + "/d.vok.log", log.text);
    for (const FsrsWeights& weights : {fsrs_default_weights(), other_weights()}) {
        Schedule s;
        std::string why;
        ASSERT_TRUE(schedule_build(s, dir + "/d.vok.log", 0, &why, 0, weights)) << why;
        FsrsHistories h;
        ASSERT_TRUE(learner_histories(s, dir + "/d.vok.log", &h, &why)) << why;
        std::size_t at = 0, counted = 0;
        for (std::size_t c = 0; c < s.cards.size(); ++c) {
            if (s.cards[c].fsrs.is_new()) continue;
            ASSERT_LT(at, h.cards());
            FsrsState st;
            for (std::size_t k = h.first[at]; k < h.first[at + 1]; ++k)
                st = fsrs_remember(st, h.answers[k].day, h.answers[k].rating, weights);
            EXPECT_EQ(st.reviews, s.cards[c].fsrs.reviews) << c;
            EXPECT_EQ(st.stability, s.cards[c].fsrs.stability) << c;
            EXPECT_EQ(st.difficulty, s.cards[c].fsrs.difficulty) << c;
            counted += std::size_t(st.reviews);
            ++at;
        }
        EXPECT_EQ(at, h.cards());
        EXPECT_EQ(counted, h.answers.size());
        EXPECT_GT(h.reviews(), 1000u);
    }
    FsrsHistories none;
    std::string why;
    Schedule s;
    ASSERT_TRUE(schedule_build(s, dir + "/none.log", 0, &why));
    EXPECT_TRUE(learner_histories(s, dir + "/none.log", &none, &why)) << "a missing log holds no answers";
    EXPECT_EQ(none.cards(), 0u);
}

TEST(Schedule, AnEntryIsFoundByItsWordArticleAndClass) {
    reset_program_state();
    append_entry(Fields("Bank", "bench").a1("die").a2("-").thema("L").art("Sub."));
    append_entry(Fields("gr\201n", "green").a1("-").a2("-").thema("L").art("Adj."));
    Schedule s;
    std::string why;
    ASSERT_TRUE(schedule_build(s, "/nonexistent/none.log", 0, &why));
    EXPECT_EQ(schedule_find(s, review_log_key("Bank", "die", "Sub.")), 0);
    EXPECT_EQ(schedule_find(s, review_log_key("gr\201n", "-", "Adj.")), 1);
    EXPECT_EQ(schedule_find(s, "gr\xC3\xBCn\t-\tAdj."), 1) << "the log's UTF-8";
    EXPECT_EQ(schedule_find(s, review_log_key("Bank", "der", "Sub.")), -1);
    EXPECT_EQ(schedule_find(s, review_log_key("Bank", "die", "Verb")), -1);
    EXPECT_EQ(schedule_find(s, review_log_key("bank", "die", "Sub.")), -1);
    EXPECT_NE(schedule_card(s, Root.Next, 2), nullptr);
    EXPECT_TRUE(schedule_card(s, Root.Next, 2)->fsrs.is_new());
}
