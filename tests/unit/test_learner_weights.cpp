// The weights file beside the review log: what is written reads back the same, and anything
// else than a whole, sound file reads as the defaults.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "learner_weights.h"
#include "test_files.h"

namespace {

// Builds a set whose values show up any loss in writing. Each weight lies a seventh of the way up
// its own range, so it stays within the bounds the reader enforces: a range of 1 to 8 would give
// 2.
LearnerWeights some_fit() {
    double w[FSRS_WEIGHT_COUNT];
    for (int i = 0; i < FSRS_WEIGHT_COUNT; ++i) w[i] = FSRS_WEIGHT_MIN[i] + (FSRS_WEIGHT_MAX[i] - FSRS_WEIGHT_MIN[i]) / 7;
    LearnerWeights lw;
    lw.weights = FsrsWeights(w);
    lw.fitted = true;
    lw.lines = 12345;
    lw.reviews = 6789;
    lw.loss_before = 0.61234567;
    // A third has no finite decimal form, so the exact comparison after reading holds only if
    // enough digits are written, 17 significant ones for any double.
    lw.loss_after = 1.0 / 3;
    return lw;
}

// Checks the flag, the line count and each weight, but not the review count or the losses. The
// text passed in names the failing case.
void expect_defaults(const LearnerWeights& lw, const std::string& what) {
    EXPECT_FALSE(lw.fitted) << what;
    EXPECT_EQ(lw.lines, 0) << what;
    for (int i = 0; i < FSRS_WEIGHT_COUNT; ++i) EXPECT_EQ(lw.weights.w[i], FSRS_DEFAULT_WEIGHTS[i]) << what << " " << i;
}

}  // namespace

TEST(LearnerWeights, WhatIsWrittenReadsBackTheSame) {
    const std::string dir = make_scratch_dir("weights-round-trip");
    const std::string path = learner_weights_name((dir + "/daten.vok").c_str());
    EXPECT_EQ(path, dir + "/daten.vok.weights");
    const LearnerWeights lw = some_fit();
    std::string why;
    ASSERT_TRUE(learner_weights_write(path, lw, &why)) << why;
    const LearnerWeights back = learner_weights_read(path);
    EXPECT_TRUE(back.fitted);
    EXPECT_EQ(back.lines, lw.lines);
    EXPECT_EQ(back.reviews, lw.reviews);
    EXPECT_EQ(back.loss_before, lw.loss_before);
    EXPECT_EQ(back.loss_after, lw.loss_after);
    for (int i = 0; i < FSRS_WEIGHT_COUNT; ++i) EXPECT_EQ(back.weights.w[i], lw.weights.w[i]) << i;
    // The factor is held outside the weight array, so the loop above does not cover it.
    EXPECT_EQ(back.weights.factor, lw.weights.factor);
    const std::string text = read_file(path);
    // 35 characters are the first two lines with their CR LF: 20 + 2 for the head and 11 + 2 for
    // the line count.
    EXPECT_EQ(text.substr(0, 35), "vokabel FSRS weights\r\nlines 12345\r\n");
    // Written again over the old one, and nothing left beside it.
    ASSERT_TRUE(learner_weights_write(path, lw, &why)) << why;
    // Comparing the whole set of names makes a leftover temporary file fail the test too.
    EXPECT_EQ(names_in(dir), std::set<std::string>{"daten.vok.weights"});
    // A folder that cannot take it: false with why, nothing written.
    EXPECT_FALSE(learner_weights_write(dir + "/no/such/folder.weights", lw, &why));
    EXPECT_FALSE(why.empty());
}

TEST(LearnerWeights, AMissingOrDamagedFileGivesTheDefaults) {
    const std::string dir = make_scratch_dir("weights-damaged");
    const std::string path = dir + "/daten.vok.weights";
    expect_defaults(learner_weights_read(path), "missing");
    std::string why;
    ASSERT_TRUE(learner_weights_write(path, some_fit(), &why)) << why;
    const std::string good = read_file(path);
    // The blank matters: in the head, "weights" is followed by CR, so this finds the line of
    // numbers instead.
    const std::size_t w_at = good.find("weights ");
    // Runs to the end of the file without its final CR LF. "weights " takes 8 characters, so a
    // search for a blank from position 8 finds the end of the first weight, and the cases below
    // can swap that weight alone.
    const std::string weights_line = good.substr(w_at, good.size() - w_at - 2);
    const struct {
        const char* what;
        // A std::string rather than a C string, since the binary case starts with a zero byte and
        // needs its length of 4 given.
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"the last line end missing", good.substr(0, good.size() - 2)},
        {"LF line ends", [&] {
             std::string t;
             for (char c : good)
                 if (c != '\r') t += c;
             return t;
         }()},
        {"another head", "vokabel weights\r\n" + good.substr(good.find('\n') + 1)},
        {"a line more", good + "x 1\r\n"},
        {"20 weights", good.substr(0, w_at) + weights_line.substr(0, weights_line.rfind(' ')) + "\r\n"},
        {"22 weights", good.substr(0, w_at) + weights_line + " 0.5\r\n"},
        {"a weight out of its bounds", good.substr(0, w_at) + "weights 101" + weights_line.substr(weights_line.find(' ', 8)) + "\r\n"},
        {"a weight that is no number", good.substr(0, w_at) + "weights 0,5" + weights_line.substr(weights_line.find(' ', 8)) + "\r\n"},
        {"nan", good.substr(0, w_at) + "weights nan" + weights_line.substr(weights_line.find(' ', 8)) + "\r\n"},
        {"two blanks", good.substr(0, w_at) + "weights  " + weights_line.substr(8) + "\r\n"},
        {"lines negative", "vokabel FSRS weights\r\nlines -5\r\n" + good.substr(good.find("reviews"))},
        {"lines not whole", "vokabel FSRS weights\r\nlines 5.5\r\n" + good.substr(good.find("reviews"))},
        {"binary", std::string("\0\xff\r\n", 4)},
    };
    for (const auto& c : cases) {
        write_file(path, c.text);
        expect_defaults(learner_weights_read(path), c.what);
    }
    // The intact text at the same path must read as fitted, which shows that the cases above
    // failed through their edits alone.
    write_file(path, good);
    EXPECT_TRUE(learner_weights_read(path).fitted) << "the good file itself";
    ASSERT_EQ(::mkdir((dir + "/folder.weights").c_str(), 0755), 0);
    expect_defaults(learner_weights_read(dir + "/folder.weights"), "a folder");
}
