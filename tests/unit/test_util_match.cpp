// Wildcard matching and its helpers: trim, extr_substring, Position, is_substring, Match.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "case_name.h"
#include "test_text.h"
#include "util.h"

namespace {

struct MatchCase {
    const char* text;
    const char* pattern;
    int result;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << case_label(c.text) << "_" << case_label(c.pattern);
}

// Every row of the reference table, then the rule of 32 and the character classes.
const MatchCase kMatchCases[] = {
    {"Haus", "Haus", 1},
    {"haus", "HAUS", 1},
    {"Haus", "H?us", 1},
    {"Haus", "Ha", -1},
    {"Haus", "Haus?", -1},
    {"Haus", "H*", 1},
    {"H", "H*", -1},
    {"Haus", "*", 1},
    {"Haus", "*aus", 1},
    {"Haus", "*au", 1},
    {"Haus", "*AUS", -1},
    {"Haus", "*Haus", -1},
    {"Haus", "H*a", -1},
    {"Haus", "H*s", 1},
    {"Kinder", "K*nd", 1},
    {"Hallo", "*ll*", 1},
    {"xya", "*a*", 1},
    {"xa", "*a*", -1},
    {"Abendbrot", "A*b*t", 1},
    {"Haus", "#aus", 1},
    {"4aus", "#aus", -1},
    {"A1", "A@", 1},
    {"Lektion 12", "Lektion *", 1},
    {"Lektion", "Lektion*", -1},
    {"Ap?fel", "*p?f*", 1},
    {"Apfel", "*p?f", -1},
    {"axyb", "a*?b", 1},
    {"axyzb", "a*?b", -1},
    {"A", "!", 1},
    // Rule of 32, applied to every character alike, never across 128.
    {"@", " ", 1},
    {"!", "A", 1},
    {"\201", "\241", 1},       // u-umlaut and i-acute
    {"\241", "\201", 1},
    {"\204", "\216", -1},      // a-umlaut and A-umlaut differ by 10
    {"\216", "\204", -1},
    {"`", "\200", -1},         // 96 and 128: difference 32, but across 128
    {"\200", "`", -1},
    {"p", "\220", -1},         // 112 and 144
    {"\237", "\277", 1},       // 159 and 191, both in the upper half
    {"\340", "\300", 1},       // 224 and 192
    {"a", "b", -1},
    {"a", "A", 1},
    {"Z", "z", 1},
    {"A", "a", 1},
    {"A", "B", -1},
    {"A", "\241", -1},         // 65 and 161 differ by 96
    // "#": ASCII letters only.
    {"a", "#", 1},
    {"z", "#", 1},
    {"A", "#", 1},
    {"Z", "#", 1},
    {"@", "#", -1},
    {"[", "#", -1},
    {"`", "#", -1},
    {"{", "#", -1},
    {"\204", "#", -1},         // a-umlaut
    {"\216", "#", -1},         // A-umlaut
    {"\341", "#", -1},         // sharp s
    {"\201", "#", -1},         // u-umlaut
    {"\240", "#", -1},         // a-acute
    {"\377", "#", -1},
    {"M\204dchen", "M#dchen", -1},
    {"M\204dchen", "M?dchen", 1},
    {"Stra\341e", "Stra#e", -1},
    {"Stra\341e", "Stra\341e", 1},
    // "@": digits only.
    {"0", "@", 1},
    {"9", "@", 1},
    {"/", "@", -1},
    {":", "@", -1},
    {"a", "@", -1},
    {"L12", "#@@", 1},
    {"L1a", "#@@", -1},
    // Stars, runs and the end of the text.
    {"Haus", "****", 1},
    {"Hau", "****", -1},
    {"Haus", "*#*@", -1},      // "@" falls on the s
    {"Hau1", "*#*@", 1},
    {"Haus", "*a*s", 1},
    {"Haus", "*s", 1},
    {"Haus", "**s", 1},
    {"Haus", "*u*", 1},
    {"Haus", "*x", -1},
    {"Haus", "*s*", 1},        // the last star takes no character
    {"Ha", "*#", 1},
    {"H1", "*#", -1},
    {"Baum", "B*u*", 1},
    {"Lektion 12", "*12", 1},
    {"Lektion 12", "*13", -1},
    {"Lektion 12", "L*n 1?", -1},  // the run after the star is "n 1?", taken literally
    {"Lektion 1?", "L*n 1?", 1},
    {"abcabc", "*c*c", 1},
    {"abcab", "*c*c", -1},
    // Empty pattern: only an empty text.
    {"", "", 1},
    {"   ", "", 1},
    {" \t \t", "", 1},
    {"a", "", -1},
    {"", "?", -1},
    {"", "*", -1},
    // A blank at the end of the pattern makes it longer than the stripped word.
    {"Haus", "Haus ", -1},
    {"Haus ", "Haus ", -1},
    // A tab in the text becomes a blank first.
    {"a\tb", "a b", 1},
    {"a\tb", "a?b", 1},
    {"a\tb", "a\tb", -1},      // the pattern is not converted: tab (9) is not blank (32)
    // Surrounding blanks, tabs and one line feed are stripped from the text.
    {"  Haus  ", "Haus", 1},
    {"\tHaus\t", "Haus", 1},
    {"Haus\n", "Haus", 1},
    {"Haus\r\n", "Haus", -1},  // the carriage return stays
    {"Haus\n\n", "Haus", -1},  // only one line feed goes
};

class MatchTable : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchTable, GivesTheListedResult) {
    const MatchCase& c = GetParam();
    auto text = buf(c.text);
    EXPECT_EQ(Match(text.data(), c.pattern), c.result)
        << "text " << printable(c.text) << " pattern " << printable(c.pattern);
}

INSTANTIATE_TEST_SUITE_P(Rows, MatchTable, ::testing::ValuesIn(kMatchCases), PrintedCase());

TEST(Match, StripsTheCallersTextInPlace) {
    char text[] = " \tHaus  \n";
    EXPECT_EQ(Match(text, "Haus"), 1);
    EXPECT_STREQ(text, "Haus");

    char miss[] = "  Baum ";
    EXPECT_EQ(Match(miss, "Haus"), -1);
    EXPECT_STREQ(miss, "Baum");

    char tab[] = "a\tb";
    EXPECT_EQ(Match(tab, "a b"), 1);
    EXPECT_STREQ(tab, "a b");
}

TEST(Match, LeavesThePatternAlone) {
    char pattern[] = " *a?# ";
    char text[] = "xxa?# y";
    Match(text, pattern);
    EXPECT_STREQ(pattern, " *a?# ");
}

TEST(Match, CopesWithTextsAndPatternsFarBeyondHundredCharacters) {
    std::string longtext(500, 'x');
    longtext += "Ende";
    auto t1 = buf(longtext);
    EXPECT_EQ(Match(t1.data(), "*Ende"), 1);
    auto t2 = buf(longtext);
    EXPECT_EQ(Match(t2.data(), "*Anfang"), -1);

    // A pattern of 300 "?" against texts of 300 and 299 characters.
    std::string qs(300, '?');
    auto t3 = buf(std::string(300, 'a'));
    EXPECT_EQ(Match(t3.data(), qs.c_str()), 1);
    auto t4 = buf(std::string(299, 'a'));
    EXPECT_EQ(Match(t4.data(), qs.c_str()), -1);

    // A long run after a star.
    std::string run(250, 'b');
    auto t5 = buf("a" + run + "c");
    EXPECT_EQ(Match(t5.data(), ("*" + run + "c").c_str()), 1);
    auto t6 = buf("a" + run + "c");
    EXPECT_EQ(Match(t6.data(), ("*" + run + "d").c_str()), -1);

    // Equal long texts, letter case folded.
    std::string upper(400, 'K');
    auto t7 = buf(std::string(400, 'k'));
    EXPECT_EQ(Match(t7.data(), upper.c_str()), 1);
}

struct TrimCase {
    const char* in;
    const char* out;
};

void PrintTo(const TrimCase& c, std::ostream* os) { *os << case_label(c.in); }

const TrimCase kTrimCases[] = {
    {"Haus", "Haus"},
    {"", ""},
    {"  Haus  ", "Haus"},
    {"\tHaus\t", "Haus"},
    {" \t Haus \t ", "Haus"},
    {"a\tb", "a b"},
    {"a \t b", "a   b"},
    {"Haus\n", "Haus"},
    {"Haus \n", "Haus"},
    {"Haus\n\n", "Haus\n"},        // only the last line feed goes
    {"Haus\r\n", "Haus\r"},        // a carriage return is no blank
    {"\r Haus", "\r Haus"},
    {"\nHaus", "\nHaus"},          // a line feed at the front stays
    {"Haus\n ", "Haus\n"},         // not the last character, so it stays
    {"\n", ""},
    {"\n\n", "\n"},
    {"   ", ""},
    {" \t\t ", ""},
    {" \t\n", ""},
    {"x", "x"},
    {" x", "x"},
    {"x ", "x"},
    {"M\204dchen ", "M\204dchen"},
    {" \341", "\341"},
    {"\377 ", "\377"},             // 255 is no blank, even as a signed char
};

class TrimTable : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTable, StripsBlanksTabsAndOneLineFeed) {
    const TrimCase& c = GetParam();
    auto line = buf(c.in);
    trim(line.data());
    EXPECT_EQ(std::string(line.data()), c.out) << "input " << printable(c.in);
}

INSTANTIATE_TEST_SUITE_P(Rows, TrimTable, ::testing::ValuesIn(kTrimCases), PrintedCase());

TEST(Trim, MovesTheRestToTheStartOfTheBuffer) {
    char line[16];
    std::memset(line, 'X', sizeof line);
    std::memcpy(line, "   ab", 6);
    trim(line);
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(line[2], 0);
}

TEST(Trim, HandlesLongLines) {
    std::string in = std::string(300, ' ') + std::string(200, 'w') + std::string(300, '\t') + "\n";
    auto line = buf(in);
    trim(line.data());
    EXPECT_EQ(std::string(line.data()), std::string(200, 'w'));
}

struct SubCase {
    const char* in;
    int anfang;
    int ende;
    const char* out;
};

void PrintTo(const SubCase& c, std::ostream* os) {
    *os << case_label(c.in) << "_" << c.anfang << "_" << c.ende;
}

const SubCase kSubCases[] = {
    {"Hausboot", 0, 3, "Haus"},
    {"Hausboot", 4, 7, "boot"},
    {"Hausboot", 4, 100, "boot"},     // ends early at the end of the text
    {"Hausboot", 2, 2, "u"},
    {"Hausboot", 3, 2, ""},           // anfang after ende
    {"Hausboot", 7, 0, ""},
    {"Hausboot", 8, 9, ""},           // starts at the terminator
    {"Hausboot", 20, 30, ""},         // starts past the end
    {"", 0, 5, ""},
    {" a b \n", 0, 5, " a b \n"},     // nothing is stripped
    {" a b \n", 1, 3, "a b"},
    {"M\204dchen", 1, 1, "\204"},
};

class SubstringTable : public ::testing::TestWithParam<SubCase> {};

TEST_P(SubstringTable, CopiesFromAnfangThroughEnde) {
    const SubCase& c = GetParam();
    char out[32];
    std::memset(out, 'X', sizeof out);
    extr_substring(c.in, out, int16_t(c.anfang), int16_t(c.ende));
    EXPECT_EQ(std::string(out), c.out) << "input " << printable(c.in) << " " << c.anfang
                                        << ".." << c.ende;
    // Exactly the copy and its terminator are written.
    const std::size_t n = std::strlen(c.out);
    for (std::size_t i = n + 1; i < sizeof out; ++i) EXPECT_EQ(out[i], 'X') << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Rows, SubstringTable, ::testing::ValuesIn(kSubCases), PrintedCase());

TEST(ExtrSubstring, CutsTheFrontOffInPlace) {
    char line[] = "Haus|das|house";
    extr_substring(line, line, 5, 100);
    EXPECT_STREQ(line, "das|house");
    extr_substring(line, line, 4, int16_t(std::strlen(line) - 1));
    EXPECT_STREQ(line, "house");
    extr_substring(line, line, 0, 1);
    EXPECT_STREQ(line, "ho");
}

TEST(ExtrSubstring, NegativeStartCountsFromTheFront) {
    char out[8];
    extr_substring("Haus", out, -3, 1);
    EXPECT_STREQ(out, "Ha");
}

struct PosCase {
    const char* in;
    char ref;
    int pos;
};

void PrintTo(const PosCase& c, std::ostream* os) {
    *os << case_label(c.in) << "_" << int((unsigned char)c.ref);
}

const PosCase kPosCases[] = {
    {"Haus", 'H', 0},
    {"Haus", 'a', 1},
    {"Haus", 's', 3},
    {"Haus", 'x', -1},
    {"Haus", 'h', -1},            // case counts
    {"Haus", '\0', -1},           // the terminator is never found
    {"", 'a', -1},
    {"", '\0', -1},
    {"a|b|c", '|', 1},
    {"|x", '|', 0},
    {"Bank,Ufer", ',', 4},
    {"M\204dchen", '\204', 1},
    {"Stra\341e", '\341', 4},
    {"\377x", '\377', 0},
};

class PositionTable : public ::testing::TestWithParam<PosCase> {};

TEST_P(PositionTable, FindsTheFirstOccurrence) {
    const PosCase& c = GetParam();
    EXPECT_EQ(Position(c.in, c.ref), c.pos) << "in " << printable(c.in);
}

INSTANTIATE_TEST_SUITE_P(Rows, PositionTable, ::testing::ValuesIn(kPosCases), PrintedCase());

TEST(Position, FindsACharacterFarIntoALongText) {
    std::string s(1000, 'a');
    s[777] = '|';
    EXPECT_EQ(Position(s.c_str(), '|'), 777);
}

struct SubstrCase {
    const char* in;
    const char* ref;
    int pos;
};

void PrintTo(const SubstrCase& c, std::ostream* os) { *os << case_label(c.in) + "_" + case_label(c.ref); }

const SubstrCase kSubstrCases[] = {
    {"Hallo", "ll", 2},           // repeated characters
    {"xabab", "ab", 1},           // first occurrence
    {"Haus", "Haus", 0},
    {"Haus", "aus", 1},
    {"Haus", "s", 3},
    {"Haus", "AUS", -1},          // exact bytes
    {"Haus", "", -1},             // empty ref
    {"Ha", "Haus", -1},           // ref longer than in
    {"", "a", -1},
    {"", "", -1},
    {"aaab", "aab", 1},
    {"abcabd", "abd", 3},
    {"M\204dchen", "\204d", 1},
    {"M\204dchen", "\216d", -1},  // no folding between umlauts
    {"Ap?fel", "p?f", 1},
};

class IsSubstringTable : public ::testing::TestWithParam<SubstrCase> {};

TEST_P(IsSubstringTable, FindsTheFirstRun) {
    const SubstrCase& c = GetParam();
    EXPECT_EQ(is_substring(c.in, c.ref), c.pos)
        << "in " << printable(c.in) << " ref " << printable(c.ref);
}

INSTANTIATE_TEST_SUITE_P(Rows, IsSubstringTable, ::testing::ValuesIn(kSubstrCases), PrintedCase());

}  // namespace
