// zahl_aus_text: a whole text as a decimal number in a range, or why it is none.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "case_name.h"
#include "util.h"

namespace {

struct ZahlFall {
    const char* text;
    long long min, max;
    ZahlText ergebnis;
    long long wert;  // for Ok
};

void PrintTo(const ZahlFall& f, std::ostream* os) {
    *os << case_label(f.text) << "_" << (f.min < 0 ? "signed" : "from" + std::to_string(f.min)) << "_"
        << (f.max == LLONG_MAX ? std::string("any") : "to" + std::to_string(f.max));
}

constexpr long long MIN = LLONG_MIN, MAX = LLONG_MAX;
constexpr ZahlText OK = ZahlText::Ok, KEINE = ZahlText::Keine, BEREICH = ZahlText::Bereich;

const ZahlFall FAELLE[] = {
    {"0", MIN, MAX, OK, 0},
    {"7", MIN, MAX, OK, 7},
    {"007", MIN, MAX, OK, 7},
    {"+12", MIN, MAX, OK, 12},
    {"-12", MIN, MAX, OK, -12},
    {"-0", MIN, MAX, OK, 0},
    // No number at all.
    {"", MIN, MAX, KEINE, 0},
    {"+", MIN, MAX, KEINE, 0},
    {"-", MIN, MAX, KEINE, 0},
    {"+-1", MIN, MAX, KEINE, 0},
    {"--1", MIN, MAX, KEINE, 0},
    {"x", MIN, MAX, KEINE, 0},
    // Something after the digits, or before them.
    {"12x", MIN, MAX, KEINE, 0},
    {"1.5", MIN, MAX, KEINE, 0},
    {"1e3", MIN, MAX, KEINE, 0},
    {"0x10", MIN, MAX, KEINE, 0},
    {"12-", MIN, MAX, KEINE, 0},
    // Blanks are no part of a number: the caller strips them where it allows them.
    {" 12", MIN, MAX, KEINE, 0},
    {"12 ", MIN, MAX, KEINE, 0},
    {"1 2", MIN, MAX, KEINE, 0},
    {"\t12", MIN, MAX, KEINE, 0},
    {"- 1", MIN, MAX, KEINE, 0},
    // The edges of long long, and past them: out of range, never wrapped round.
    {"9223372036854775807", MIN, MAX, OK, MAX},
    {"-9223372036854775808", MIN, MAX, OK, MIN},
    {"9223372036854775808", MIN, MAX, BEREICH, 0},
    {"-9223372036854775809", MIN, MAX, BEREICH, 0},
    {"18446744073709551616", MIN, MAX, BEREICH, 0},
    {"99999999999999999999999999999999", MIN, MAX, BEREICH, 0},
    {"-99999999999999999999999999999999", MIN, MAX, BEREICH, 0},
    {"99999999999999999999x", MIN, MAX, KEINE, 0},
    // The caller's range, both ends inclusive.
    {"32767", -32768, 32767, OK, 32767},
    {"-32768", -32768, 32767, OK, -32768},
    {"32768", -32768, 32767, BEREICH, 0},
    {"-32769", -32768, 32767, BEREICH, 0},
    {"0", 1, 1000, BEREICH, 0},
    {"1", 1, 1000, OK, 1},
    {"-1", 0, MAX, BEREICH, 0},
    {"+0", 0, MAX, OK, 0},
};

class ZahlTabelle : public ::testing::TestWithParam<ZahlFall> {};

TEST_P(ZahlTabelle, ReadsTheWholeTextOrSaysWhyNot) {
    const ZahlFall& f = GetParam();
    long long wert = 4711;
    EXPECT_EQ(zahl_aus_text(f.text, f.min, f.max, &wert), f.ergebnis) << "'" << f.text << "'";
    EXPECT_EQ(wert, f.ergebnis == OK ? f.wert : 4711) << "'" << f.text << "'";
}

INSTANTIATE_TEST_SUITE_P(Rows, ZahlTabelle, ::testing::ValuesIn(FAELLE), PrintedCase());

}  // namespace
