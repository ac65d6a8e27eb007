// The quiz of one entry: judging, statistics, Escape and the continue question.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "case_name.h"
#include "console.h"
#include "learn.h"
#include "screen.h"
#include "test_state.h"
#include "util.h"
#include "vok_db.h"
#include "vokabel.h"

namespace {

void sprachen() {
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
}

struct Fall {
    const char* name;
    int16_t richtung;
    const char* w1;
    const char* art1;
    const char* w2;
    const char* art2;
    const char* antwort;
    const char* artikel;  // nullptr: the article must not be asked
    bool richtig;
};

const Fall FAELLE[] = {
    {"alternative, article not looked at", 0, "Haus,Geb\204ude", "das", "house", "the", "Geb\204ude", "der", true},
    {"whole list with its article", 0, "Haus,Geb\204ude", "das", "house", "the", "Haus,Geb\204ude", "das", true},
    {"whole list with a wrong article", 0, "Haus,Geb\204ude", "das", "house", "the", "Haus,Geb\204ude", "der", false},
    {"letter case counts", 0, "Haus", "das", "house", "the", "haus", "das", false},
    {"blanks around the word", 0, "Haus", "das", "house", "the", "  Haus   ", "das", true},
    {"blanks around the article", 0, "Haus", "das", "house", "the", "Haus", " das ", true},
    {"article case counts", 0, "Haus", "das", "house", "the", "Haus", "Das", false},
    {"wrong word", 0, "Haus", "das", "house", "the", "Hund", "das", false},
    {"empty answer", 0, "Haus", "das", "house", "the", "", "", false},
    {"no article: an alternative", 0, "Bank, Ufer", "-", "bank", "-", " Ufer ", nullptr, true},
    {"no article: case", 0, "Bank, Ufer", "-", "bank", "-", "ufer", nullptr, false},
    {"no article: the whole list is no field", 0, "Bank, Ufer", "-", "bank", "-", "Bank, Ufer", nullptr, false},
    {"article beginning with - counts as none", 0, "Esel", "-x", "donkey", "the", "Esel", nullptr, true},
    {"direction 1 asks language 2", 1, "Haus", "das", "house,home", "the", "home", "xy", true},
    {"direction 1 with its article", 1, "Haus", "das", "house", "the", "house", "the", true},
    {"direction 1 without article", 1, "Haus", "das", "house", "-", "house", nullptr, true},
    {"direction 1 does not take language 1", 1, "Haus", "das", "house", "the", "Haus", "das", false},
    {"direction 2 asks language 1", 2, "Haus", "das", "house", "the", "Haus", "das", true},
    {"direction 2 does not take language 2", 2, "Haus", "das", "house", "-", "house", "the", false},
};

class Judging : public testing::TestWithParam<Fall> {};

TEST_P(Judging, JudgesTheAnswer) {
    const Fall& f = GetParam();
    reset_program_state();
    sprachen();
    Richtung = f.richtung;
    DUMMY* e = append_entry(Fields(f.w1, f.w2).a1(f.art1).a2(f.art2).thema("L1").art("Sub.").stats(3, 1, -1));
    ASSERT_NE(e, nullptr);
    std::string script = std::string(f.antwort) + "\r";
    if (f.artikel) script += std::string(f.artikel) + "\r";
    script += "\r";  // the continue question
    int16_t result = 0;
    DialogRun run = run_dialog(keys(script), [&] { result = HandleLearn(e); });
    // The script is used up exactly: the article was asked if and only if expected.
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(e->Last_Fehler_Flag, f.richtig ? -1 : 1);
    EXPECT_EQ(e->Anzahl_Fehler, f.richtig ? 1 : 2);
    EXPECT_EQ(e->Anzahl_Test, 4);
    EXPECT_EQ(run.screen.contains("Antwort war richtig"), f.richtig) << run.screen.dump();
    EXPECT_EQ(run.screen.contains("Antwort war falsch"), !f.richtig) << run.screen.dump();
}

INSTANTIATE_TEST_SUITE_P(Quiz, Judging, testing::ValuesIn(FAELLE), NameOfCase());

TEST(Quiz, PromptsNameTheAskedLanguage) {
    reset_program_state();
    sprachen();
    DUMMY* e = append_entry(Fields("Haus", "house").a1("das").a2("the").thema("L1").art("Sub."));
    Richtung = 1;
    DialogRun run = run_dialog(keys("house\rthe\r\r"), [&] { HandleLearn(e); });
    EXPECT_NE(run.output.find("\t\tdas Haus \r\n"), std::string::npos);
    EXPECT_NE(run.output.find("\r\n        Englisch Wort        : house"), std::string::npos);
    EXPECT_NE(run.output.find("\r\n        Englisch Artikel     : the"), std::string::npos);
    Richtung = 0;
    run = run_dialog(keys("Haus\rdas\r\r"), [&] { HandleLearn(e); });
    EXPECT_NE(run.output.find("\t\tthe house \r\n"), std::string::npos);
    EXPECT_NE(run.output.find("\r\n        Deutsch Wort        : Haus"), std::string::npos);
    EXPECT_NE(run.output.find("\r\n        Deutsch Artikel     : das"), std::string::npos);
}

TEST(Quiz, StatisticsAfterARightAndAWrongAnswer) {
    struct Case {
        const char* antwort;
        int16_t test, fehler, flag;
        int16_t neu_test, neu_fehler, neu_flag;
    } cases[] = {
        {"Haus", 3, 2, 1, 4, 2, -1},
        {"Hund", 3, 2, 1, 4, 3, 1},
        {"Haus", 0, 0, -1, 1, 0, -1},
        {"Hund", 0, 0, -1, 1, 1, 1},
        // 16-bit counts stop at their top instead of turning negative.
        {"Haus", 32767, 5, 1, 32767, 5, -1},
        {"Hund", 32767, 32766, -1, 32767, 32767, 1},
        {"Hund", 32767, 32767, 1, 32767, 32767, 1},
    };
    for (const Case& c : cases) {
        reset_program_state();
        sprachen();
        DUMMY* e = append_entry(Fields("Haus", "house").a1("-").a2("-").thema("L1").art("Sub.")
                .stats(c.test, c.fehler, c.flag));
        DUMMY* andere = append_entry(Fields("Hund", "dog").a1("-").a2("-").thema("L1").art("Sub.").stats(7, 7, 1));
        anzahl_test = anzahl_fehler = 99;  // the quiz overwrites what the working fields held
        DialogRun run = run_dialog(keys(std::string(c.antwort) + "\r\r"), [&] { HandleLearn(e); });
        SCOPED_TRACE(testing::Message() << c.antwort << " " << c.test << " " << c.fehler);
        EXPECT_EQ(e->Anzahl_Test, c.neu_test);
        EXPECT_EQ(e->Anzahl_Fehler, c.neu_fehler);
        EXPECT_EQ(e->Last_Fehler_Flag, c.neu_flag);
        EXPECT_EQ(Anzahl_Changes, 1);
        EXPECT_EQ(andere->Anzahl_Test, 7);
        EXPECT_EQ(Root.Next, e);
        EXPECT_EQ(e->Next, andere);
        EXPECT_STREQ(e->Sprache1, "Haus");
        EXPECT_STREQ(e->Sprache2, "house");
    }
}

TEST(Quiz, EscapeInEachAnswerFieldRecordsNothing) {
    struct Case {
        const char* name;
        const char* artikel;
        std::string script;
    } cases[] = {
        {"word, no article", "-", "Ha\033"},
        {"word, with article", "das", "\033"},
        {"article after a right word", "das", "Haus\rd\033"},
    };
    for (const Case& c : cases) {
        reset_program_state();
        sprachen();
        DUMMY* e = append_entry(Fields("Haus", "house").a1(c.artikel).a2("the").thema("L1").art("Sub.").stats(3, 2, 1));
        int16_t result = 0;
        DialogRun run = run_dialog(keys(c.script), [&] { result = HandleLearn(e); });
        SCOPED_TRACE(c.name);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(run.overruns, 0);
        EXPECT_EQ(run.keys_left, 0u);
        EXPECT_EQ(e->Anzahl_Test, 3);
        EXPECT_EQ(e->Anzahl_Fehler, 2);
        EXPECT_EQ(e->Last_Fehler_Flag, 1);
        EXPECT_EQ(Anzahl_Changes, 0);
        EXPECT_EQ(run.output.find("Antwort war"), std::string::npos);
        EXPECT_EQ(run.output.find("Weitermachen"), std::string::npos);
    }
}

TEST(Quiz, OnlyReturnAtTheContinueQuestionGoesOn) {
    struct Case {
        const char* name;
        uint16_t key;
        int16_t result;
    } cases[] = {
        {"Return", KEY_RETURN, -1}, {"x", key_for_char('x'), 1}, {"Escape", KEY_ESC, 1},
        {"F1", key_f(1), 1},        {"Ctrl+Return", KEY_CTRL_RETURN, 1},
    };
    for (bool richtig : {true, false}) {
        for (const Case& c : cases) {
            reset_program_state();
            sprachen();
            DUMMY* e = append_entry(Fields("Haus", "house").a1("-").a2("-").thema("L1").art("Sub."));
            int16_t result = 0;
            DialogRun run = run_dialog(keys(richtig ? "Haus\r" : "Maus\r") + std::vector<uint16_t>{c.key},
                                       [&] { result = HandleLearn(e); });
            EXPECT_EQ(result, c.result) << c.name << (richtig ? " after a right answer" : " after a wrong one");
            EXPECT_EQ(run.overruns, 0);
            EXPECT_EQ(run.keys_left, 0u);
            // Recorded before the question, whatever the key.
            EXPECT_EQ(e->Anzahl_Test, 1);
            EXPECT_EQ(Anzahl_Changes, 1);
        }
    }
}

TEST(Quiz, EveryStoredWordCanBeAnsweredInFull) {
    reset_program_state();
    sprachen();
    const std::string lang1(WORT_CAP - 1, 'w');  // the longest language-1 word the store keeps
    const std::string lang2(S2_CAP - 1, 'x');    // the longest language-2 text
    DUMMY* e = append_entry(Fields(lang1.c_str(), lang2.c_str()).a1("der").a2("the").thema("L1").art("Sub."));
    ASSERT_EQ(std::strlen(e->Sprache1), lang1.size());
    ASSERT_EQ(std::strlen(e->Sprache2), lang2.size());
    Richtung = 0;
    run_dialog(keys(lang1 + "\rder\r\r"), [&] { HandleLearn(e); });
    EXPECT_EQ(e->Last_Fehler_Flag, -1) << "language 1 word of " << lang1.size();
    Richtung = 1;
    run_dialog(keys(lang2 + "\rthe\r\r"), [&] { HandleLearn(e); });
    EXPECT_EQ(e->Last_Fehler_Flag, -1) << "language 2 text of " << lang2.size();
    EXPECT_EQ(e->Anzahl_Fehler, 0);
}

TEST(Quiz, OverlongInputStaysInTheField) {
    reset_program_state();
    sprachen();
    DUMMY* e = append_entry(Fields("Haus", "house").a1("das").a2("the").thema("L1").art("Sub."));
    const std::string lang(300, 'H');
    int16_t result = 0;
    DialogRun run = run_dialog(keys(lang + "\r" + lang + "\r\r"), [&] { result = HandleLearn(e); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(e->Last_Fehler_Flag, 1);
    // The echo shows what the field took: 59 characters of the word, 9 of the article.
    EXPECT_NE(run.output.find("Wort        : " + std::string(WORT_CAP - 1, 'H') + "\r\n"), std::string::npos);
    EXPECT_NE(run.output.find("Artikel     : " + std::string(KURZ_CAP - 1, 'H') + "\033"), std::string::npos);
}

}  // namespace
