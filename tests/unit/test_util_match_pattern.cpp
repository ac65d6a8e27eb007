// Match, with the pattern as text and looked at once, against a plain reading of its rule on
// random texts and patterns: the same result, and the text trimmed alike.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "guarded_page.h"
#include "util.h"

namespace {

// What trim makes of a text, written plainly.
std::string trimmed(std::string t) {
    for (char& c : t)
        if (c == '\t') c = ' ';
    if (!t.empty() && t.back() == '\n') t.pop_back();
    while (!t.empty() && t.back() == ' ') t.pop_back();
    std::size_t front = 0;
    while (front < t.size() && t[front] == ' ') ++front;
    return t.substr(front);
}

// Match's rule read step by step, over copies: the trimmed text, the remaining text, the
// position, wild and wild_save; a run after a star is searched exactly.
int16_t plain_match(const std::string& in, const std::string& ref) {
    const std::string text = trimmed(in);
    if (ref.size() > text.size()) return -1;
    std::string rest = text;
    std::size_t pos = 0;
    bool wild = false;
    bool wild_save = false;
    for (std::size_t k = 0; k < ref.size();) {
        const unsigned c = (unsigned char)ref[k];
        const bool here = pos < rest.size();
        const unsigned t = here ? (unsigned char)rest[pos] : 0;
        if (c == '#' || c == '@' || c == '?') {
            wild = false;
            const bool letter = (t >= 'A' && t <= 'Z') || (t >= 'a' && t <= 'z');
            const bool digit = t >= '0' && t <= '9';
            if (c == '#' && !(here && letter)) return -1;
            if (c == '@' && !(here && digit)) return -1;
            ++pos;
            ++k;
        } else if (c == '*') {
            wild = wild_save = true;
            ++pos;
            ++k;
        } else if (!wild) {
            const bool same_half = (t < 128) == (c < 128);
            if (!here || !(t == c || (same_half && (t + 32 == c || c + 32 == t)))) return -1;
            ++pos;
            ++k;
        } else {
            rest = pos < rest.size() ? rest.substr(pos) : std::string();
            pos = 0;
            const std::size_t end = ref.find('*', k);
            const std::string run = ref.substr(k, end == std::string::npos ? std::string::npos : end - k);
            const std::size_t f = rest.find(run);
            if (end == std::string::npos) return f != std::string::npos ? 1 : -1;
            if (f == std::string::npos) return -1;
            pos = f + run.size();
            wild = false;
            k = end;
        }
    }
    return (wild_save || ref.size() == text.size()) ? 1 : -1;
}

std::string random_text(std::mt19937& rng, const std::string& alphabet, int max_len) {
    std::string t;
    for (int n = int(rng() % unsigned(max_len + 1)); n > 0; --n) t += alphabet[rng() % alphabet.size()];
    return t;
}

TEST(MatchPattern, AgreesWithThePlainRuleOnRandomInput) {
    const std::string text_chars = "abAB1 \t-x\n\204\201@";
    const std::string pattern_chars = "abAB1*?#@ x\241!`";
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
            const int16_t want = plain_match(text, ref);
            ASSERT_EQ(Match(a.data(), ref.c_str()), want) << "text '" << text << "' pattern '" << ref << "'";
            ASSERT_EQ(Match(b.data(), p), want) << "text '" << text << "' pattern '" << ref << "'";
            ASSERT_EQ(std::string(a.data()), trimmed(text)) << "text '" << text << "' pattern '" << ref << "'";
            ASSERT_EQ(std::string(b.data()), trimmed(text)) << "text '" << text << "' pattern '" << ref << "'";
        }
    }
    EXPECT_GT(short_ways, 250);  // the quick test was taken, and checked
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
        {"x?#y", "*?#*", -1},   // "?" first: no quick test; Match's own rules
        {"ab#cd", "*b#c*", 1},  // "#" inside the run is a plain character
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(Match(t.data(), match_pattern(c.ref)), c.result) << c.text << " " << c.ref;
        std::string u = c.text;
        EXPECT_EQ(Match(u.data(), c.ref), c.result) << c.text << " " << c.ref;
    }
}

// The quick test reads texts in blocks of 16 bytes: texts of every length up to a record's
// longest, at every offset from a block's start, with many places of the run's first
// character, give the rule's result and trim.
TEST(MatchPattern, LongTextsAtEveryOffsetAgreeWithMatch) {
    std::mt19937 rng(7);
    const std::vector<std::string> patterns = {"*qq*", "*a*", "*aab*", "*ab a*", "*bbbbbbbbbbbbbbbbbbbbba*", "*\204b*"};
    const std::string text_chars = "aab \204";
    alignas(16) char buf[16 + 96 + 16];
    long checked = 0;
    for (const std::string& ref : patterns) {
        const MatchPattern p = match_pattern(ref.c_str());
        ASSERT_NE(p.run, nullptr) << ref;
        for (int len = 0; len <= 90; ++len) {
            for (int offset = 0; offset < 16; ++offset) {
                std::string text = random_text(rng, text_chars, len);
                switch (rng() % 6) {  // now and then something for trim to do
                case 0: text += ' '; break;
                case 1: text = " " + text; break;
                case 2: text += '\n'; break;
                case 3: if (!text.empty()) text[rng() % text.size()] = '\t'; break;
                default: break;
                }
                std::memset(buf, 'q', sizeof buf);  // past the terminator: the run's first character
                std::memcpy(buf + offset, text.c_str(), text.size() + 1);
                const int16_t want = plain_match(text, ref);
                ASSERT_EQ(Match(buf + offset, p), want) << "'" << text << "' " << ref << " at " << offset;
                ASSERT_EQ(std::string(buf + offset), trimmed(text)) << "'" << text << "' " << ref;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 6 * 91 * 16);
}

// A text that ends where the readable memory ends is read without a fault.
TEST(MatchPattern, TextAtTheEndOfReadableMemory) {
    GuardedPage g;
    ASSERT_TRUE(g.ready);
    struct Case {
        const char* text;
        const char* ref;
        int16_t result;
    };
    const Case cases[] = {{"xaus", "*au*", 1}, {"Haus", "*Ha*", -1}, {"Haus", "*us*", 1}, {"Hausbau", "*bau*", 1}, {"", "*a*", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Match(g.place(c.text), match_pattern(c.ref)), c.result) << c.text << " " << c.ref;
    }
}

}  // namespace

// The run, a part of it or only its first character, at every place of texts longer and
// shorter than the blocks the quick test reads, ending at every distance from unreadable
// memory: Match's result and trim, and no read past the readable page.
TEST(MatchPattern, RunAtEveryPlaceNearUnreadableMemory) {
    GuardedPage g;
    ASSERT_TRUE(g.ready);
    const std::vector<std::string> patterns = {"*q*", "*qz*", "*qzq*", "*qqqq*"};
    long checked = 0;
    long matched = 0;
    for (const std::string& ref : patterns) {
        const MatchPattern p = match_pattern(ref.c_str());
        ASSERT_NE(p.run, nullptr) << ref;
        const std::string run = ref.substr(1, ref.size() - 2);
        for (std::size_t len = 0; len <= 70; ++len) {
            for (std::size_t at = 0; at <= len; ++at) {
                for (std::size_t part = 1; part <= run.size(); ++part) {
                    std::string text(len, 'x');
                    text.replace(at, std::min(part, len - at), run.substr(0, std::min(part, len - at)));
                    if (len > 0 && (at + part) % 7 == 0) text[len - 1] = ' ';  // something to trim
                    if (len > 2 && (at + part) % 11 == 0) text[1] = '\t';
                    const int16_t want = plain_match(text, ref);
                    matched += want == 1;
                    for (std::size_t gap : {std::size_t(0), std::size_t(1), std::size_t(15), std::size_t(32), std::size_t(33)}) {
                        char* t = g.end - gap - (text.size() + 1);
                        std::memset(g.end - 100 - gap, 'q', 100 + gap);  // behind the text: the run's first character
                        std::memcpy(t, text.c_str(), text.size() + 1);
                        ASSERT_EQ(Match(t, p), want) << "'" << text << "' " << ref << " gap " << gap;
                        ASSERT_EQ(std::string(t), trimmed(text)) << "'" << text << "' " << ref << " gap " << gap;
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_GT(matched, 1000);  // the texts with the whole run inside were found
    EXPECT_GT(checked, 50000);
}

// Texts of every length around the 32 bytes trim looks at in one go, with something or
// nothing to trim, ending at every distance from unreadable memory; and the lesson "*",
// which takes every text that trim leaves non-empty.
TEST(Trim, EveryLengthNearUnreadableMemory) {
    GuardedPage g;
    ASSERT_TRUE(g.ready);
    long checked = 0;
    for (std::size_t len = 0; len <= 40; ++len) {
        const std::string plain(len, 'w');
        std::vector<std::string> texts = {plain, " " + plain, plain + " ", plain + "\n", plain + " \n", "\t" + plain};
        for (std::size_t at = 0; at < len; ++at) {
            std::string t = plain;
            t[at] = '\t';
            texts.push_back(t);
        }
        for (const std::string& text : texts) {
            for (std::size_t gap : {std::size_t(0), std::size_t(1), std::size_t(16), std::size_t(31), std::size_t(32)}) {
                char* t = g.end - gap - (text.size() + 1);
                std::memset(g.end - 64 - gap, '\t', 64 + gap);  // behind the text: tabs
                std::memcpy(t, text.c_str(), text.size() + 1);
                trim(t);
                ASSERT_EQ(std::string(t), trimmed(text)) << "'" << text << "' gap " << gap;
                std::memcpy(t, text.c_str(), text.size() + 1);
                ASSERT_EQ(Match(t, "*"), trimmed(text).empty() ? -1 : 1) << "'" << text << "' gap " << gap;
                ASSERT_EQ(std::string(t), trimmed(text)) << "'" << text << "' gap " << gap;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 5 * (41 * 6 + 40 * 41 / 2));
}
