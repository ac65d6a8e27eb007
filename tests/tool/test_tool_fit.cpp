// fit and learn's own refit: the weights fitted to the answers in the review log, written
// beside it; a dry run writes nothing, and too small a log keeps the defaults.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "learn_pipe.h"
#include "learner_weights.h"
#include "review_log.h"
#include "screen.h"

namespace {

// Runs fit and learn on generated review logs and checks the figures they print against the
// weights file they leave. fixture gives each test its own scratch folder with a vocabulary file
// and its log, the tool runs there, and figure picks numbers out of what it printed. Where weights
// get written, the dry run has to come first: its check that no weights file exists would mean
// nothing after a real run.
constexpr int ENTRIES = 200;

// ENTRIES entries and a log of six answers to each (the German side typed), spaced further
// and further apart, right seven times in ten: 1,200 lines, 1,000 reviews.
std::string fixture(const std::string& name, std::size_t lines = 6 * ENTRIES) {
    const std::string dir = make_scratch_dir("fit-" + name);
    std::vector<std::string> words;
    for (int i = 0; i < ENTRIES; ++i) words.push_back("Wort" + std::to_string(1000 + i));
    std::vector<Eintrag> entries;
    for (const std::string& w : words) entries.push_back({w.c_str(), "", "word", "", "L1", "s", 0, 0, -1});
    write_vok(dir + "/daten.vok", entries);
    // The seed is fixed and the numbers are taken with a plain %, so the log is the same on every
    // run; the standard fixes the sequence of mt19937, but not what its distributions make of it.
    std::mt19937 rng(11);
    std::vector<std::string> log;
    long start = 0;
    review_day_parse("2026-09-01", &start);
    for (const std::string& w : words) {
        long day = start + long(rng() % 30);
        for (int k = 0; k < 6; ++k) {
            // The first answer to a word (k = 0) is Again without a draw; from the second on, the
            // draws 0 to 6 out of 0 to 9 give Good.
            const Rating r = k > 0 && rng() % 10 < 7 ? Rating::Good : Rating::Again;
            log.push_back(review_log_line(review_day_text(day) + "T18:30:00+01:00",
                                          ReviewAnswer{1, w.c_str(), "-", "Sub.", r, false}));
            // The gap is 1 to 3 days after the first answer, 1 to 6 after the second, up to 1 to
            // 48 before the sixth, whatever the rating was.
            day += 1 + long(rng() % (3u << k));
        }
    }
    std::string text;
    for (std::size_t i = 0; i < lines && i < log.size(); ++i) text += log[i];
    write_file(dir + "/daten.vok.log", text);
    return dir;
}

// Reads the number right behind label, which must hold the spaces as printed. A missing label
// gives -1, so the checks for more than 0 catch it too.
double figure(const std::string& out, const char* label) {
    const std::size_t at = out.find(label);
    return at == std::string::npos ? -1 : std::atof(out.c_str() + at + std::strlen(label));
}

}  // namespace

TEST(Fit, FitsTheWeightsToTheLogAndWritesThemBesideIt) {
    const std::string dir = fixture("fit");
    const ToolRun dry = tool(dir, {"fit", "daten.vok", "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("Reviews used: 1000 of the 1200 lines of daten.vok.log\n"), std::string::npos) << dry.out;
    const double before = figure(dry.out, "Log loss with the default weights: ");
    const double after = figure(dry.out, "Log loss with the fitted weights:  ");
    EXPECT_GT(before, 0) << dry.out;
    EXPECT_GT(after, 0) << dry.out;
    EXPECT_LT(after, before) << dry.out;
    EXPECT_EQ(dry.out.find("Written"), std::string::npos) << dry.out;
    EXPECT_EQ(read_file(dir + "/daten.vok.weights"), "") << "a dry run writes nothing";

    const ToolRun r = tool(dir, {"fit", "daten.vok"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Without "Written" in the output, find gives npos and substr the whole text, so this line
    // alone would pass; the next one makes sure the word is there.
    EXPECT_EQ(r.out.substr(0, r.out.find("Written")), dry.out);
    EXPECT_NE(r.out.find("\nWritten to daten.vok.weights\n"), std::string::npos) << r.out;
    const LearnerWeights lw = learner_weights_read(dir + "/daten.vok.weights");
    EXPECT_TRUE(lw.fitted);
    EXPECT_EQ(lw.lines, 1200);
    EXPECT_EQ(lw.reviews, 1000u);
    // after was read from printed text, so it is compared within 0.0001 and not exactly.
    EXPECT_NEAR(lw.loss_after, after, 1e-4);

    // stats --schedule says which weights it uses.
    const ToolRun stats = tool(dir, {"stats", "daten.vok", "--schedule", "--today-is", "2026-12-01"});
    EXPECT_NE(stats.out.find("\nWeights: fitted to 1000 reviews (daten.vok.weights)\n"), std::string::npos)
        << stats.out;
    std::remove((dir + "/daten.vok.weights").c_str());
    const ToolRun plain = tool(dir, {"stats", "daten.vok", "--schedule", "--today-is", "2026-12-01"});
    EXPECT_NE(plain.out.find("\nWeights: the published defaults\n"), std::string::npos) << plain.out;
}

TEST(Fit, TooSmallALogKeepsTheDefaults) {
    // The log goes word by word, so 300 lines are the six answers to each of 50 words. The first
    // answer to a word is no review: 300 - 50 = 250.
    const std::string dir = fixture("small", 300);
    const ToolRun r = tool(dir, {"fit", "daten.vok"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "250 reviews in daten.vok.log, a fit needs at least 400: the default weights stay\n");
    EXPECT_EQ(read_file(dir + "/daten.vok.weights"), "");
    EXPECT_EQ(tool(dir, {"fit"}).status, 2);
    EXPECT_EQ(tool(dir, {"fit", "missing.vok"}).status, 2);
}

TEST(Fit, LearnFitsAnewOnceTheLogHasGrownEnough) {
    const std::string dir = fixture("learn");
    const std::vector<std::string> args = {"daten.vok", "--new", "0", "--today-is", "2026-12-01"};
    std::vector<std::string> dry = args;
    dry.push_back("--dry-run");
    const ToolRun probe = learn_run(dir, dry, "", english());
    EXPECT_EQ(probe.status, 0) << probe.err;
    EXPECT_NE(probe.out.find("Weights fitted anew to 1000 reviews (log loss "), std::string::npos) << probe.out;
    EXPECT_EQ(read_file(dir + "/daten.vok.weights"), "") << "a dry run writes nothing";

    const ToolRun r = learn_run(dir, args, "", english());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Weights fitted anew to 1000 reviews (log loss "), std::string::npos) << r.out;
    EXPECT_TRUE(learner_weights_read(dir + "/daten.vok.weights").fitted);
    // The same log again: no new fit until it has grown by 1000 lines.
    const ToolRun next = learn_run(dir, args, "", english());
    // Only the start of the message is looked for, so a new fit to whatever number of reviews
    // would fail here.
    EXPECT_EQ(next.out.find("Weights fitted"), std::string::npos) << next.out;
}
