// Near misses of learn: which wrong answers are shown as "fast richtig", and with which form.
#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "test_text.h"
#include "tool_learn_fast.h"

namespace {

struct Paar {
    const char* antwort;
    const char* richtig;
    bool fast;
};

// Texts in code page 437: \204 a-umlaut, \216 A-umlaut, \224 o-umlaut, \201 u-umlaut,
// \232 U-umlaut, \341 sharp s.
const Paar PAARE[] = {
    // letter case only, whatever the length
    {"haus", "Haus", true},
    {"HAUS", "Haus", true},
    {"\204pfel", "\216pfel", true},
    {"Das", "das", true},
    {"a", "A", true},
    // ae, oe, ue, ss for the umlauts and the sharp s, also with a case slip
    {"Baer", "B\204r", true},
    {"schoen", "sch\224n", true},
    {"Uebung", "\232bung", true},
    {"uebung", "\232bung", true},
    {"Strasse", "Stra\341e", true},
    {"Muell", "M\201ll", true},
    // one letter wrong, missing, extra or swapped in a word of five letters or more
    {"Fanster", "Fenster", true},
    {"Fnster", "Fenster", true},
    {"Fennster", "Fenster", true},
    {"Fesnter", "Fenster", true},
    {"eFnster", "Fenster", true},
    {"Fenstre", "Fenster", true},
    {"Fenste", "Fenster", true},
    {"Fensterr", "Fenster", true},
    {"katze", "Katze", true},
    {"Katse", "Katze", true},
    {"Kafee", "Kaffee", true},
    {"Kafffee", "Kaffee", true},
    {"Ubung", "\232bung", true},
    {"Strase", "Stra\341e", true},
    {"the hause", "the house", true},
    {"  Fanster  ", "Fenster", true},
    // not near misses
    {"Fenster", "Fenster", false},          // right is right
    {"  Fenster ", "Fenster", false},
    {"", "Fenster", false},
    {"Baum", "Bau", false},                 // four letters: a typo is no slip
    {"Baun", "Baum", false},
    {"Bar", "B\204r", false},
    {"Mull", "M\201ll", false},
    {"Hose", "Haus", false},
    {"der", "das", false},
    {"Fanstar", "Fenster", false},          // two letters wrong
    {"Fenstern", "Fensterr", true},         // (one wrong at the end)
    {"Fnstr", "Fenster", false},            // two missing
    {"Fesntre", "Fenster", false},          // two swaps
    {"the huose", "the house", true},
    {"teh house", "the house", false},      // the swap is in a word of three letters
    {"thehouse", "the house", false},       // a blank is no letter
    {"the  house", "the house", false},
    {"Katze,Hund", "Katze", false},
    {"Katzen", "Hund", false},
    {"Hund", "Katze", false},
};

class NearMiss : public testing::TestWithParam<Paar> {};

TEST_P(NearMiss, Judged) {
    const Paar& p = GetParam();
    EXPECT_EQ(fast_gleich(p.antwort, p.richtig), p.fast) << printable(p.antwort) << " / " << printable(p.richtig);
}

INSTANTIATE_TEST_SUITE_P(Learn, NearMiss, testing::ValuesIn(PAARE), [](const testing::TestParamInfo<Paar>& i) {
    return std::to_string(i.index) + "_" + case_label(i.param.antwort) + "_" + case_label(i.param.richtig);
});

struct Eintragsfall {
    const char* name;
    const char* wort;
    const char* artikel;
    const char* antwort;
    const char* antwort_artikel;
    const char* form;  // "" when no near miss
};

const Eintragsfall EINTRAEGE[] = {
    {"word slip with its article", "Haus", "das", "haus", "das", "das Haus"},
    {"word slip with an article slip", "Haus", "das", "haus", "Das", "das Haus"},
    {"word slip with a wrong article", "Haus", "das", "haus", "der", ""},
    {"right word, article slip", "Haus", "das", "Haus", "DAS", "das Haus"},
    {"right word, wrong article", "Haus", "das", "Haus", "der", ""},
    {"slip on an alternative, article not looked at", "Haus,Geb\204ude", "das", "Gebaeude", "der", "Geb\204ude"},
    {"slip on the whole list needs the article", "Haus,Geb\204ude", "das", "haus,Geb\204ude", "der", ""},
    {"without article: an alternative", "Bank, Ufer", "-", "ufer", "", "Ufer"},
    {"without article: the whole list is no answer", "Bank, Ufer", "-", "bank, ufer", "", ""},
    {"without article: nothing near", "Bank, Ufer", "-", "Fluss", "", ""},
    {"article beginning with - is none", "\232bung", "-x", "Uebung", "", "\232bung"},
};

class NearMissOfEntry : public testing::TestWithParam<Eintragsfall> {};

TEST_P(NearMissOfEntry, GivesTheFormItNearlyMatched) {
    const Eintragsfall& f = GetParam();
    EXPECT_EQ(lern_fast_richtig(f.wort, f.artikel, f.antwort, f.antwort_artikel), f.form);
}

INSTANTIATE_TEST_SUITE_P(Learn, NearMissOfEntry, testing::ValuesIn(EINTRAEGE),
                         [](const testing::TestParamInfo<Eintragsfall>& i) { return case_label(i.param.name); });

}  // namespace
