// Dictionary order and exact comparison: sonder, vergleiche, gleich, is_in, extr_feld.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "case_name.h"
#include "test_text.h"
#include "util.h"

namespace {

// ---------------------------------------------------------------- sonder

struct WeightCase {
    int code;
    int weight;
};

void PrintTo(const WeightCase& c, std::ostream* os) { *os << std::to_string(c.code); }

const WeightCase kWeightCases[] = {
    {'A', 65}, {'M', 77}, {'Z', 90},
    {'a', 65}, {'m', 77}, {'z', 90},
    {128, 'C'}, {135, 'C'},
    {130, 'E'}, {136, 'E'}, {138, 'E'}, {144, 'E'},
    {133, 'A'}, {160, 'A'}, {176, 'A'}, {182, 'A'}, {183, 'A'},
    {141, 'I'}, {161, 'I'},
    {147, 'O'}, {162, 'O'}, {177, 'O'}, {184, 'O'},
    {150, 'U'}, {151, 'U'}, {163, 'U'},
    // The German letters are not folded: they weigh like a blank.
    {132, 0}, {148, 0}, {129, 0}, {142, 0}, {153, 0}, {154, 0}, {225, 0},
    // Neighbours of the letter ranges and of the table's codes.
    {0, 0}, {' ', 0}, {'0', 0}, {'9', 0}, {'-', 0}, {',', 0}, {'|', 0},
    {'@', 0}, {'[', 0}, {'`', 0}, {'{', 0}, {127, 0},
    {131, 0}, {134, 0}, {137, 0}, {139, 0}, {140, 0}, {143, 0}, {145, 0}, {149, 0},
    {152, 0}, {164, 0}, {175, 0}, {178, 0}, {181, 0}, {185, 0}, {255, 0},
};

class SonderTable : public ::testing::TestWithParam<WeightCase> {};

TEST_P(SonderTable, GivesTheWeight) {
    const WeightCase& c = GetParam();
    EXPECT_EQ(sonder(int16_t(c.code)), c.weight) << "code " << c.code;
}

INSTANTIATE_TEST_SUITE_P(Rows, SonderTable, ::testing::ValuesIn(kWeightCases), PrintedCase());

TEST(Sonder, LettersWeighAsTheirCapitals) {
    for (int c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(sonder(int16_t(c)), c);
    for (int c = 'a'; c <= 'z'; ++c) EXPECT_EQ(sonder(int16_t(c)), c - 32);
}

TEST(Sonder, OnlyTheTwentyListedUpperHalfCodesWeighAnything) {
    int weighted = 0;
    for (int c = 128; c < 256; ++c)
        if (sonder(int16_t(c)) != 0) ++weighted;
    EXPECT_EQ(weighted, 20);
    for (int c = 0; c < 128; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter) {
            EXPECT_EQ(sonder(int16_t(c)), 0) << "code " << c;
        }
    }
}

// ---------------------------------------------------------------- vergleiche

struct OrderCase {
    const char* first;
    const char* second;
    int result;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << case_label(c.first) << "_" << case_label(c.second);
}

const OrderCase kOrderCases[] = {
    // The reference table.
    {"Apfel", "Birne", -1},
    {"Birne", "Apfel", 1},
    {"Haus", "haus", 0},
    {"Caf\202", "cafe", 0},
    {"B\204r", "Bar", -1},
    {"\216rger", "Apfel", -1},
    {"M\201ll", "M\204ll", 0},
    {"Haus", "Hausboot", -1},
    {"Haus", "Haus 2", 0},
    {"a-b", "ab", -1},
    // Edge cases.
    {"Haus", "Haus", 0},
    {"", "", 0},
    {"", "a", -1},
    {"", "Z", -1},
    {"", " 12 ", 0},
    {"", "\204\341", 0},
    {"x", "", 1},
    {"Stra\341e", "Strasse", -1},
    {"Stra\341e", "Stra e", 0},
    {"\240", "A", 0},               // a-acute is read as an unsigned byte
    {"\240", "B", -1},
    {"\207a", "ca", 0},             // c-cedilla
    {"\244", "A", -1},              // n-tilde weighs 0
    {"\377", "", 0},
    {"\261b", "ob", 0},             // line drawing 177 weighs as O
    {"\220", "e", 0},               // E-acute
    {"\215", "I", 0},               // i-grave
    {"\243", "u", 0},               // u-acute
    {"ab", "aB", 0},
    {"abc", "abd", -1},
    {"zz", "zzz", -1},
    {"Z", "a", 1},
    {"Z", "\204", 1},
};

class VergleicheTable : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VergleicheTable, OrdersAndIsAntisymmetric) {
    const OrderCase& c = GetParam();
    const std::string a = c.first, b = c.second;
    EXPECT_EQ(vergleiche(c.first, c.second), c.result)
        << printable(a) << " vs " << printable(b);
    EXPECT_EQ(vergleiche(c.second, c.first), -c.result)
        << printable(b) << " vs " << printable(a);
    EXPECT_EQ(a, c.first);
    EXPECT_EQ(b, c.second);
}

INSTANTIATE_TEST_SUITE_P(Rows, VergleicheTable, ::testing::ValuesIn(kOrderCases), PrintedCase());

TEST(Vergleiche, TextWithItselfIsEqual) {
    const char* w = "M\204dchen";
    EXPECT_EQ(vergleiche(w, w), 0);
}

TEST(Vergleiche, LeavesBothTextsUnchanged) {
    char a[] = "Haus \n";
    char b[] = "haus\t";
    EXPECT_EQ(vergleiche(a, b), 0);
    EXPECT_STREQ(a, "Haus \n");
    EXPECT_STREQ(b, "haus\t");
}

// The weight key orders words as vergleiche does, on random words of letters, umlauts,
// digits, blanks and punctuation (weight 0), of every length up to 40.
TEST(WeightKey, OrdersAsVergleiche) {
    const std::string chars = "aAbBzZ\204\216\2251 -.\341\200\207x";
    std::mt19937 rng(5);
    auto word = [&] {
        std::string w;
        for (int n = int(rng() % 41); n > 0; --n) w += chars[rng() % chars.size()];
        return w;
    };
    long equal = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string a = word();
        std::string b = i % 3 ? word() : a;
        if (i % 3 == 0 && !b.empty()) b[rng() % b.size()] = "1 -\204"[rng() % 4];  // a weight of 0 for another
        const int want = vergleiche(a.c_str(), b.c_str());
        const int c = weight_key(a.c_str()).compare(weight_key(b.c_str()));
        ASSERT_EQ(c < 0 ? -1 : c > 0 ? 1 : 0, want) << printable(a.c_str()) << " " << printable(b.c_str());
        equal += want == 0;
    }
    EXPECT_GT(equal, 1000);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(weight_of((unsigned char)c), c ? sonder(int16_t(c)) : 0) << c;
}

TEST(Vergleiche, ComparesLongTextsToTheirEnd) {
    std::string a(300, 'k');
    std::string b = a;
    b[250] = 'l';
    EXPECT_EQ(vergleiche(a.c_str(), b.c_str()), -1);
    EXPECT_EQ(vergleiche(b.c_str(), a.c_str()), 1);
    EXPECT_EQ(vergleiche(a.c_str(), (a + "a").c_str()), -1);
    EXPECT_EQ(vergleiche(a.c_str(), (a + " 1").c_str()), 0);
}

// ---------------------------------------------------------------- gleich

struct EqualCase {
    const char* in;
    const char* ref;
    int result;
    const char* in_after;
    const char* ref_after;
};

void PrintTo(const EqualCase& c, std::ostream* os) { *os << case_label(c.in) + "_" + case_label(c.ref); }

const EqualCase kEqualCases[] = {
    {"Haus", "Haus", 1, "Haus", "Haus"},
    {"Haus", "Haus ", 1, "Haus", "Haus"},
    {" Haus\t", "Haus\n", 1, "Haus", "Haus"},
    {"Haus", "haus", -1, "Haus", "haus"},
    {"Haus", "Hau", -1, "Haus", "Hau"},
    {"Hau", "Haus", -1, "Hau", "Haus"},
    {"", "  ", 1, "", ""},
    {"", "", 1, "", ""},
    {"to go", "to  go", -1, "to go", "to  go"},
    {"to\tgo", "to go", 1, "to go", "to go"},
    {"M\204dchen", "Madchen", -1, "M\204dchen", "Madchen"},
    {"M\204dchen", "M\216dchen", -1, "M\204dchen", "M\216dchen"},
    {"Caf\202", "Cafe", -1, "Caf\202", "Cafe"},
    {"Stra\341e ", " Stra\341e", 1, "Stra\341e", "Stra\341e"},
    {"Haus\r\n", "Haus", -1, "Haus\r", "Haus"},
};

class GleichTable : public ::testing::TestWithParam<EqualCase> {};

TEST_P(GleichTable, ComparesStrippedBytes) {
    const EqualCase& c = GetParam();
    auto in = buf(c.in);
    auto ref = buf(c.ref);
    EXPECT_EQ(gleich(in.data(), ref.data()), c.result)
        << printable(c.in) << " vs " << printable(c.ref);
    EXPECT_EQ(std::string(in.data()), c.in_after);
    EXPECT_EQ(std::string(ref.data()), c.ref_after);
}

INSTANTIATE_TEST_SUITE_P(Rows, GleichTable, ::testing::ValuesIn(kEqualCases), PrintedCase());

// ---------------------------------------------------------------- is_in

struct InCase {
    const char* list;
    const char* word;
    char trenn;
    int result;
};

void PrintTo(const InCase& c, std::ostream* os) { *os << case_label(c.list) + "_" + case_label(c.word); }

const InCase kInCases[] = {
    {"Bank, Ufer", "Ufer", ',', 1},
    {"Bank, Ufer", "  Ufer \t", ',', 1},
    {"Bank, Ufer", "ufer", ',', -1},
    {"Bank, Ufer", "Bank", ',', 1},
    {"Bank, Ufer", "Ban", ',', -1},
    {"Bank, Ufer", "Bank, Ufer", ',', -1},
    {"", "", ',', -1},               // an empty list has no field
    {"", "x", ',', -1},
    {"", "  ", ',', -1},
    {"a,,b", "", ',', 1},            // two separators in a row make an empty field
    {"a,,b", "   ", ',', 1},
    {",a", "", ',', 1},              // so does one at the start
    {"a,", "", ',', -1},             // one at the end does not
    {"a,", "a", ',', 1},
    {"a,b,", "b", ',', 1},
    {"a, b ,c", "b", ',', 1},
    {"bank,bench", "bench", ',', 1},
    {"bank,bench", "ben", ',', -1},
    {"to go,to walk", "to walk", ',', 1},
    {"to go,to walk", "to", ',', -1},
    {"Haus|das|house", "das", '|', 1},
    {"Haus|das|house", "Haus|das", '|', -1},
    {"Haus,das", "das", '|', -1},    // another separator: one field
    {"Haus,das", "Haus,das", '|', 1},
    {"M\204dchen,girl", "M\204dchen", ',', 1},
    {"M\204dchen,girl", "Madchen", ',', -1},
    // The step to the next field counts the field as it stood, before it was stripped;
    // counting the stripped field would land inside "ab" and find a field "b".
    {"  ab,c", "b", ',', -1},
    {"  ab,c", "c", ',', 1},
    {"x  ,  yz ,w", "z", ',', -1},
    {"x  ,  yz ,w", "w", ',', 1},
};

class IsInTable : public ::testing::TestWithParam<InCase> {};

TEST_P(IsInTable, FindsTheWordAmongTheFields) {
    const InCase& c = GetParam();
    auto list = buf(c.list);
    auto word = buf(c.word);
    EXPECT_EQ(is_in(list.data(), word.data(), c.trenn), c.result)
        << "list " << printable(c.list) << " word " << printable(c.word);
    EXPECT_EQ(std::string(list.data()), c.list) << "the list must stay as it was";
    std::string stripped = c.word;
    {
        auto tmp = buf(c.word);
        trim(tmp.data());
        stripped = tmp.data();
    }
    EXPECT_EQ(std::string(word.data()), stripped) << "the word is stripped in place";
}

INSTANTIATE_TEST_SUITE_P(Rows, IsInTable, ::testing::ValuesIn(kInCases), PrintedCase());

TEST(IsIn, StripsTheWordInPlace) {
    char word[] = "  Ufer\t\n";
    EXPECT_EQ(is_in("Bank, Ufer", word, ','), 1);
    EXPECT_STREQ(word, "Ufer");
}

TEST(IsIn, LongFieldsAreComparedWhole) {
    const std::string longword(300, 'w');
    std::string list = "kurz," + longword + ",ende";
    auto w1 = buf(longword);
    EXPECT_EQ(is_in(list.c_str(), w1.data(), ','), 1);
    // A word that equals only the first 99 characters of the long field is no field.
    auto w2 = buf(longword.substr(0, 99));
    EXPECT_EQ(is_in(list.c_str(), w2.data(), ','), -1);
    auto w3 = buf("ende");
    EXPECT_EQ(is_in(list.c_str(), w3.data(), ','), 1);
}

// ---------------------------------------------------------------- extr_feld

struct FieldCase {
    const char* in;
    char trenn;
    const char* field;
    int result;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << case_label(c.in) << "_" << case_label(std::string(1, c.trenn));
}

const FieldCase kFieldCases[] = {
    {"Haus|house", '|', "Haus", 1},
    {"house", '|', "house", 0},
    {"|house", '|', "", 1},          // separator first: an empty field
    {"|", '|', "", 1},
    {"a||b", '|', "a", 1},
    {" a |b", '|', " a ", 1},        // nothing is stripped
    {"Bank,Ufer", ',', "Bank", 1},
    {"Bank,Ufer", '|', "Bank,Ufer", 0},
    {"x", '|', "x", 0},
    {" 0 0 -1 \n", '|', " 0 0 -1 \n", 0},
    {"M\204dchen|das", '|', "M\204dchen", 1},
    {"Haus|das", '\0', "Haus|das", 0},   // the terminator is no separator
};

class ExtrFeldTable : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ExtrFeldTable, CopiesTheFirstField) {
    const FieldCase& c = GetParam();
    char out[32];
    std::memset(out, 'X', sizeof out);
    const std::string before = c.in;
    EXPECT_EQ(extr_feld(c.in, out, sizeof out, c.trenn), c.result)
        << "in " << printable(c.in);
    EXPECT_EQ(std::string(out), c.field);
    EXPECT_EQ(before, c.in);
    EXPECT_EQ(feld_laenge(c.in, c.trenn), std::strlen(c.field));
}

INSTANTIATE_TEST_SUITE_P(Rows, ExtrFeldTable, ::testing::ValuesIn(kFieldCases), PrintedCase());

TEST(ExtrFeld, EmptyTextLeavesTheBufferAsItWas) {
    char out[10] = "unchanged";
    EXPECT_EQ(extr_feld("", out, sizeof out, '|'), -1);
    EXPECT_STREQ(out, "unchanged");
    EXPECT_EQ(extr_feld("", out, sizeof out, ','), -1);
    EXPECT_STREQ(out, "unchanged");
}

TEST(ExtrFeld, CutsALongerFieldAtTheCapacity) {
    // Guard bytes after the declared capacity must stay untouched.
    char out[16];
    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(extr_feld("Schluessel|key", out, 5, '|'), 1);
    EXPECT_STREQ(out, "Schl");
    for (std::size_t i = 5; i < sizeof out; ++i) EXPECT_EQ(out[i], 'X') << "byte " << i;

    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(extr_feld("Haus", out, 5, '|'), 0);   // exactly fits
    EXPECT_STREQ(out, "Haus");
    for (std::size_t i = 5; i < sizeof out; ++i) EXPECT_EQ(out[i], 'X') << "byte " << i;

    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(extr_feld("Haus", out, 4, '|'), 0);
    EXPECT_STREQ(out, "Hau");
    for (std::size_t i = 4; i < sizeof out; ++i) EXPECT_EQ(out[i], 'X') << "byte " << i;

    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(extr_feld("Haus|x", out, 1, '|'), 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 'X');

    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(extr_feld("Haus|x", out, 0, '|'), 1);   // no room at all: nothing written
    EXPECT_EQ(out[0], 'X');
}

TEST(ExtrFeld, LongFieldIntoHundredByteBuffer) {
    const std::string longfield(250, 'q');
    char out[100];
    EXPECT_EQ(extr_feld((longfield + "|rest").c_str(), out, sizeof out, '|'), 1);
    EXPECT_EQ(std::string(out), longfield.substr(0, 99));
    EXPECT_EQ(feld_laenge((longfield + "|rest").c_str(), '|'), 250u);
}

TEST(ExtrFeld, WalksARecordLineWithCutFields) {
    // A record line whose fields are longer than the small buffers that receive them:
    // stepping by feld_laenge keeps the following fields in place.
    const char* line = "Haus|dass|house,home|thee|Wohnungen|Subst| 3 1 -1 \n";
    char s1[60], a1[4], s2[60], a2[4], thema[10], art[5];
    char* dst[] = {s1, a1, s2, a2, thema, art};
    const std::size_t cap[] = {sizeof s1, sizeof a1,    sizeof s2,
                               sizeof a2, sizeof thema, sizeof art};
    const char* p = line;
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(extr_feld(p, dst[i], cap[i], '|'), 1) << "field " << i;
        p += feld_laenge(p, '|') + 1;
    }
    EXPECT_STREQ(s1, "Haus");
    EXPECT_STREQ(a1, "das");
    EXPECT_STREQ(s2, "house,home");
    EXPECT_STREQ(a2, "the");
    EXPECT_STREQ(thema, "Wohnungen");
    EXPECT_STREQ(art, "Subs");
    EXPECT_STREQ(p, " 3 1 -1 \n");
}

}  // namespace
