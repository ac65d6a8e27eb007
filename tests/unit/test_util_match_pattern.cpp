// A pattern looked at once gives Match's result on every text, and leaves the text trimmed
// as Match does.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "util.h"

namespace {

std::string random_text(std::mt19937& rng, const std::string& alphabet, int max_len) {
    std::string t;
    for (int n = int(rng() % unsigned(max_len + 1)); n > 0; --n) t += alphabet[rng() % alphabet.size()];
    return t;
}

TEST(MatchPattern, SameResultAndTrimAsMatch) {
    const std::string text_chars = "abAB1 \t-x\n\204";
    const std::string pattern_chars = "abAB1*?#@ x";
    std::mt19937 rng(23);
    std::vector<std::string> patterns = {"*a*", "*ab*", "*?a*", "*#*", "*@1*", "**", "*", "*a", "a*", "*a*b*",
                                         "* *", "*aB*", "*\204*", "*b1*"};
    for (int i = 0; i < 3000; ++i) patterns.push_back(random_text(rng, pattern_chars, 6));
    for (int i = 0; i < 400; ++i) patterns.push_back("*" + random_text(rng, "abAB1 -", 3) + "*");
    long short_ways = 0;
    for (const std::string& ref : patterns) {
        const MatchPattern p = match_pattern(ref.c_str());
        if (p.run) ++short_ways;
        for (int k = 0; k < 40; ++k) {
            const std::string text = random_text(rng, text_chars, 9);
            std::vector<char> a(text.begin(), text.end()), b(text.begin(), text.end());
            a.push_back(0);
            b.push_back(0);
            const int16_t want = Match(a.data(), ref.c_str());
            const int16_t got = Match(b.data(), p);
            ASSERT_EQ(got, want) << "text '" << text << "' pattern '" << ref << "'";
            ASSERT_STREQ(b.data(), a.data()) << "text '" << text << "' pattern '" << ref << "'";
        }
    }
    EXPECT_GT(short_ways, 250);  // the short way was taken, and checked
}

TEST(MatchPattern, StarTakesOneCharacterBeforeTheRun) {
    struct Case {
        const char* text;
        const char* ref;
        int16_t result;
    };
    const Case cases[] = {
        {"Hausx", "*aus*", 1},  // "H" taken by the first star, "aus" found, "x" for the last
        {"Haus", "*aus*", -1},  // shorter than the pattern
        {"ausx", "*aus*", -1},  // the run must start after the first character
        {"xausy", "*aus*", 1},  {"  xausy  ", "*aus*", 1}, {"xAUSy", "*aus*", -1},
        {"x?#y", "*?#*", -1},   // "?" first: no short way; Match's own rules
        {"ab#cd", "*b#c*", 1},  // "#" inside the run is a plain character
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(Match(t.data(), match_pattern(c.ref)), c.result) << c.text << " " << c.ref;
        std::string u = c.text;
        EXPECT_EQ(Match(u.data(), c.ref), c.result) << c.text << " " << c.ref;
    }
}

}  // namespace
