// The six selections that the learning modes and the reports share, and the lesson filter.
#include <gtest/gtest.h>

#include <cstring>

#include "learn.h"
#include "test_state.h"
#include "vokabel.h"

namespace {

DUMMY eintrag(int16_t test, int16_t fehler, int16_t flag, const char* thema = "L1") {
    DUMMY d{};
    d.Anzahl_Test = test;
    d.Anzahl_Fehler = fehler;
    d.Last_Fehler_Flag = flag;
    std::strcpy(d.Thema, thema);
    return d;
}

struct Fehlergrad {
    int16_t test, fehler;
    bool schwierig;
};

TEST(Auswahl, SchwierigIsMoreThanAThirdWrongInIntegerArithmetic) {
    reset_program_state();
    const Fehlergrad table[] = {
        {0, 0, false}, {1, 1, true},  {2, 1, true},   {3, 1, false},  {4, 1, false},  {4, 2, true},
        {6, 2, false}, {10, 3, false}, {10, 4, true}, {12, 4, false}, {14, 5, true}, {3, 2, true},
        {32767, 10922, false}, {32767, 10923, true},
    };
    for (const Fehlergrad& f : table) {
        DUMMY d = eintrag(f.test, f.fehler, -1);
        EXPECT_EQ(AuswahlSchwierig(&d), f.schwierig) << f.test << " asked, " << f.fehler << " wrong";
    }
}

struct Bedingung {
    int16_t test, fehler, flag;
    bool last_false, not_yet, ever_false, never_right;
};

TEST(Auswahl, EachConditionOnTheStatistics) {
    reset_program_state();
    const Bedingung table[] = {
        // asked, wrong, last flag:  last wrong, never asked, ever wrong, never right
        {0, 0, -1, false, true, false, true},   // new entry: never right too
        {1, 1, 1, true, false, true, true},
        {2, 1, -1, false, false, true, false},  // wrong once, right last time
        {3, 0, -1, false, false, false, false},
        {5, 2, 1, true, false, true, false},
        {0, 0, 1, true, true, false, true},     // flag alone decides "last wrong"
    };
    for (const Bedingung& b : table) {
        DUMMY d = eintrag(b.test, b.fehler, b.flag);
        SCOPED_TRACE(testing::Message() << b.test << " " << b.fehler << " " << b.flag);
        EXPECT_EQ(AuswahlLastFalse(&d), b.last_false);
        EXPECT_EQ(AuswahlNotYet(&d), b.not_yet);
        EXPECT_EQ(AuswahlFalse(&d), b.ever_false);
        EXPECT_EQ(AuswahlImmer(&d), b.never_right);
    }
}

struct Lesson {
    const char* muster;
    const char* thema;
    bool filter;   // the five selections' lesson test
    bool ganz;     // the complete lesson's own test
};

TEST(Auswahl, LessonFilterWithWildcards) {
    const Lesson table[] = {
        {"-", "L1", true, false},      // no lesson: every topic passes the filter
        {"-", "-", true, true},
        {"-x", "Reise", true, false},  // only the first character says "no lesson"
        {"L1", "L1", true, true},
        {"l1", "L1", true, true},      // letters in either case
        {"L1", "L2", false, false},
        {"L*", "L12", true, true},
        {"L*", "K1", false, false},
        {"L?", "L7", true, true},
        {"L@", "LX", false, false},
        {"*ei*", "Reise", true, true},
        {"Reise", "Reisen", false, false},
    };
    for (const Lesson& l : table) {
        reset_program_state();
        std::strcpy(Lektion, l.muster);
        DUMMY d = eintrag(0, 0, -1, l.thema);
        SCOPED_TRACE(testing::Message() << "Lektion " << l.muster << ", Thema " << l.thema);
        EXPECT_EQ(in_lektion(&d), l.filter);
        EXPECT_EQ(AuswahlNotYet(&d), l.filter);
        EXPECT_EQ(AuswahlLektion(&d), l.ganz);
    }
}

TEST(Auswahl, ConditionAndLessonMustBothHold) {
    reset_program_state();
    std::strcpy(Lektion, "Essen");
    DUMMY richtig_thema = eintrag(2, 2, 1, "Essen");
    DUMMY falsches_thema = eintrag(2, 2, 1, "Reise");
    DUMMY nie_gefragt = eintrag(0, 0, -1, "Essen");
    EXPECT_TRUE(AuswahlLastFalse(&richtig_thema));
    EXPECT_TRUE(AuswahlSchwierig(&richtig_thema));
    EXPECT_TRUE(AuswahlFalse(&richtig_thema));
    EXPECT_TRUE(AuswahlImmer(&richtig_thema));
    EXPECT_FALSE(AuswahlLastFalse(&falsches_thema));
    EXPECT_FALSE(AuswahlSchwierig(&falsches_thema));
    EXPECT_FALSE(AuswahlFalse(&falsches_thema));
    EXPECT_FALSE(AuswahlImmer(&falsches_thema));
    EXPECT_FALSE(AuswahlLastFalse(&nie_gefragt));
    EXPECT_FALSE(AuswahlSchwierig(&nie_gefragt));
}

TEST(Auswahl, MatchingTheLessonTrimsTheTopic) {
    reset_program_state();
    std::strcpy(Lektion, "L1");
    DUMMY d = eintrag(0, 0, -1, " L1\t");
    EXPECT_TRUE(AuswahlNotYet(&d));
    EXPECT_STREQ(d.Thema, "L1");
}

TEST(NextAuswahl, FindsTheFirstQualifyingFromTheGivenEntryOn) {
    reset_program_state();
    DUMMY e[4] = {eintrag(1, 0, -1), eintrag(0, 0, -1), eintrag(3, 0, -1), eintrag(0, 0, -1)};
    for (int i = 0; i < 3; ++i) e[i].Next = &e[i + 1];
    EXPECT_EQ(NextAuswahl(&e[0], AuswahlNotYet), &e[1]);
    EXPECT_EQ(NextAuswahl(&e[1], AuswahlNotYet), &e[1]);  // the start counts
    EXPECT_EQ(NextAuswahl(&e[2], AuswahlNotYet), &e[3]);
    EXPECT_EQ(NextAuswahl(&e[0], AuswahlFalse), nullptr);
    EXPECT_EQ(NextAuswahl(nullptr, AuswahlNotYet), nullptr);
}

}  // namespace
