// The quiz screens, the direction dialog, the learning menu and the runs of the modes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console.h"
#include "dialog_helpers.h"
#include "learn.h"
#include "screen.h"
#include "test_files.h"
#include "test_state.h"
#include "titel.h"
#include "util.h"
#include "vok_db.h"
#include "vokabel.h"

namespace {

using dialog_test::count;
using dialog_test::pages;

// Puts the global program state back to a known point, so each test, and each turn of a case loop,
// must call it before adding entries or setting Richtung or Lektion. The static path is made on
// the first call and shared by all later ones, so answers from several tests go to the same
// folder. Because Aktuelles_File is not empty afterwards, LearnDialog goes straight to its menu.
void start() {
    reset_program_state();
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
    // A folder of its own: every judged answer goes into the review log beside the file.
    static const std::string datei = make_scratch_dir("learn-screens") + "/test.vok";
    str_copy(Aktuelles_File, sizeof Aktuelles_File, datei.c_str());
}

// Drives HandleLearn directly, without a mode around it. The script is a wrong word, the right
// article and Return at the continue question. Titel is drawn first so that there is a header
// which the wrong-answer page has to clear away; without it the blank rows 1 to 9 would prove
// nothing.
TEST(QuizScreen, WrongAnswerShowsTheEntryWithoutHeader) {
    start();
    DUMMY* e = append_entry(Fields("Haus", "house,home").a1("das").a2("the").thema("L1").art("Sub."));
    DialogRun run = run_dialog(keys("Hau\rdas\r\r"), [&] {
        Titel("LERNPROGRAMM  Neue W\224rter");
        HandleLearn(e);
    });
    const Screen& s = run.screen;
    for (int r = 1; r <= 9; ++r) EXPECT_EQ(s.row(r), "") << "row " << r << "\n" << s.dump();
    EXPECT_EQ(s.row(10), std::string(19, ' ') + "*******  Antwort war falsch ******");
    EXPECT_EQ(s.row(11), "");
    // The topic is padded to a fixed width: "L1" and 15 blanks fill 17 columns, so the word group
    // starts in the same place for other short topics.
    EXPECT_EQ(s.row(12), "        Oberbegriff : L1" + std::string(15, ' ') + " Wortgruppe  : Sub.") << s.dump();
    EXPECT_EQ(s.row(13), std::string(8, ' ') + std::string(50, '='));
    EXPECT_EQ(s.row(15), "       1. Sprache : Deutsch   das Haus");
    // The solution shows the whole meaning list, not just its first meaning.
    EXPECT_EQ(s.row(17), "       2. Sprache : Englisch  the house,home");
    EXPECT_EQ(s.row(18), "");
    EXPECT_EQ(s.row(19), "");
    EXPECT_EQ(s.row(20), std::string(19, ' ') + "  (RET)  Weitermachen   () Abbrechen");
    for (int r = 21; r <= 25; ++r) EXPECT_EQ(s.row(r), "") << "row " << r;
    EXPECT_FALSE(s.contains("VOKABEL TRAINER"));
    EXPECT_EQ(run.overruns, 0);
}

// The counterpart to the wrong answer: the page is not cleared, so the header, the question and
// the typed word and article are all still there above the verdict. With Richtung untouched after
// the reset, the English side is shown and the German one is typed.
TEST(QuizScreen, RightAnswerStaysBelowTheHeader) {
    start();
    DUMMY* e = append_entry(Fields("Haus", "house").a1("das").a2("the").thema("L1").art("Sub."));
    DialogRun run = run_dialog(keys("Haus\rdas\r\r"), [&] {
        Titel("LERNPROGRAMM  Neue W\224rter");
        HandleLearn(e);
    });
    const Screen& s = run.screen;
    EXPECT_EQ(s.row(7), "       VOKABEL TRAINER / W\224RTERBUCH       LERNPROGRAMM  Neue W\224rter") << s.dump();
    EXPECT_EQ(s.row(11), std::string(16, ' ') + "the house");
    EXPECT_EQ(s.row(13), "        Deutsch Wort        : Haus");
    EXPECT_EQ(s.row(14), "        Deutsch Artikel     : das");
    EXPECT_EQ(s.row(16), std::string(8, ' ') + "!!!!!!  Antwort war richtig !!!!!!!!!!");
    EXPECT_EQ(s.row(20), std::string(19, ' ') + "  (RET)  Weitermachen   () Abbrechen");
}

TEST(SetRichtung, ShowsBothDirections) {
    start();
    DialogRun run = run_dialog(keys("a"), [] { SetRichtung(); });
    Screen s;
    // Replays the output only up to its last empty line into a fresh Screen, so that whatever the
    // dialog prints from there on, once the key is in, does not disturb the rows compared below.
    s.feed(run.output.substr(0, run.output.rfind("\r\n\r\n")));
    EXPECT_EQ(s.row(7), "       VOKABEL TRAINER / W\224RTERBUCH       Auswahl der Abfragerichtung");
    EXPECT_EQ(s.row(11), "   (A) Abfrage Deutsch -> Englisch");
    EXPECT_EQ(s.row(12), "   (B) Abfrage Englisch -> Deutsch");
    EXPECT_EQ(s.row(13), "   (E) Ende");
    EXPECT_EQ(s.row(15), "         Eingabe :");
}

// Every case starts from a direction other than the one it expects, so a key that was ignored
// would fail the test. E and Escape do not keep the old direction; they set it to 0.
TEST(SetRichtung, KeysSetTheDirection) {
    struct Case {
        const char* name;
        std::vector<uint16_t> script;
        int16_t vorher, richtung;
        std::size_t bilder;  // times the dialog was drawn
    } cases[] = {
        {"A", keys("A"), 0, 1, 1},
        {"a", keys("a"), 2, 1, 1},
        {"B", keys("B"), 0, 2, 1},
        {"b", keys("b"), 1, 2, 1},
        {"E after A", keys("E"), 1, 0, 1},
        {"e", keys("e"), 2, 0, 1},
        {"Escape", {KEY_ESC}, 1, 0, 1},
        {"x, F1, Return, then B", keys("x") + std::vector<uint16_t>{key_f(1), KEY_RETURN} + keys("B"), 1, 2, 4},
    };
    for (const Case& c : cases) {
        start();
        Richtung = c.vorher;
        DialogRun run = run_dialog(c.script, [] { SetRichtung(); });
        EXPECT_EQ(Richtung, c.richtung) << c.name;
        EXPECT_EQ(count(run.output, "Auswahl der Abfragerichtung"), c.bilder) << c.name;
        EXPECT_EQ(run.overruns, 0) << c.name;
        EXPECT_EQ(run.keys_left, 0u) << c.name;
    }
}

// Direction 0 asks the same way round as direction 2: language 2 is shown and language 1 typed.
// Had the 1 set by "IA" survived "IE", mode B would show "Haus" and wait for "house", and both the
// flag and the searched output would differ.
TEST(SetRichtung, EAfterAAsksLanguageOneAgain) {
    start();
    DUMMY* e = append_entry(Fields("Haus", "house").a1("-").a2("-").thema("L1").art("Sub."));
    // I A sets direction 1, I E back to 0; then mode B shows "house" and takes "Haus".
    DialogRun run = run_dialog(keys("IAIEBHaus\r\rqE"), [] { LearnDialog(); });
    EXPECT_EQ(Richtung, 0);
    EXPECT_EQ(e->Last_Fehler_Flag, -1) << run.screen.dump();
    EXPECT_NE(run.output.find("\t\t- house \r\n"), std::string::npos);
    EXPECT_EQ(run.overruns, 0);
}

// The menu as it stands on rows 11 to 23, one string per row with the blank rows included. A line
// added or taken out here also needs the loop bound of 13 in the next test changed.
const char* const MENUE[] = {
    "                Es stehen folgende Lernprogramme zur Auswahl",
    "",
    "                (A) : Abfrage der zuletzt falschen W\224rter",
    "                (B) : Abfrage noch nicht bearbeiteter W\224rter",
    "                (C) : Abfrage von schwierigen W\224rtern (Fehlergrad >30 )",
    "                (D) : Abfragen von allen Falschen",
    "                (F) : Abfragen von noch nie richtigen",
    "                (G) : Setzen der Lektion",
    "                (H) : Komplette Bearbeitung einer Lektion",
    "                (I) : Setzen der Abfrage Richtung",
    "                (E) : Ende",
    "",
    "          Eingabe",
};

TEST(LearnDialog, ShowsTheMenuAndRedrawsOnUnknownKeys) {
    start();
    DialogRun run = run_dialog(keys("X") + std::vector<uint16_t>{key_f(1)} + keys("E"), [] { LearnDialog(); });
    std::vector<Screen> bilder = pages(run.output);
    // One page for the first drawing and one more for each of the two unknown keys; E leaves
    // without drawing again.
    ASSERT_EQ(bilder.size(), 3u);
    for (const Screen& s : bilder) {
        EXPECT_EQ(s.row(7), "       VOKABEL TRAINER / W\224RTERBUCH       L E R N D I A L O G") << s.dump();
        for (int i = 0; i < 13; ++i) EXPECT_EQ(s.row(11 + i), MENUE[i]) << "row " << 11 + i << "\n" << s.dump();
    }
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
}

TEST(LearnDialog, EscapeAndLowerCaseELeave) {
    for (uint16_t k : {KEY_ESC, key_for_char('e')}) {
        start();
        DialogRun run = run_dialog({k}, [] { LearnDialog(); });
        EXPECT_EQ(count(run.output, "L E R N D I A L O G"), 1u);
        EXPECT_EQ(run.overruns, 0);
    }
}

// The list is empty in every case, so a mode finds nothing to ask and shows its end message at
// once, which the "q" closes. The added "E" then leaves the menu that comes back.
TEST(LearnDialog, EachKeyRunsItsModeWithTitleAndEndMessage) {
    // The two forms of the end message cannot be mistaken for each other in a search: in the
    // second a tab and two blanks stand between the line end and the text.
    const std::string KURZ = "\r\n \r\nKeine Datensaetze mehr vorhanden  (Taste) \r\n";
    const std::string TAB = "\r\n \r\n\t  Keine Datensaetze mehr vorhanden  (Taste) \r\n";
    struct Case {
        std::string tasten, titel, ende;
    } cases[] = {
        {"Aq", "LERNPROGRAMM  Zuletz falsche W\224rter", KURZ},
        {"bq", "LERNPROGRAMM  Neue W\224rter", KURZ},
        {"Cq", "LERNPROGRAMM  Schwierige W\224rter", KURZ},
        {"dq", "LERNPROGRAMM  Falsche W\224rter", TAB},
        {"Fq", "LERNPROGRAMM  Falsche W\224rter", TAB},
        {"H\rq", "Lektion Lernen", KURZ},  // no lesson set: asks for it first
        {"G\r", "LERNEN  Auswahl der Lektion", ""},
        {"ie", "Auswahl der Abfragerichtung", ""},
    };
    for (const Case& c : cases) {
        start();
        DialogRun run = run_dialog(keys(c.tasten + "E"), [] { LearnDialog(); });
        std::vector<Screen> bilder = pages(run.output);
        SCOPED_TRACE(c.tasten);
        ASSERT_GE(bilder.size(), 3u);
        // Counted from the end, since the last page is the menu again and the one before it
        // belongs to the mode. Counting from the front would go wrong for H, where the lesson
        // dialog comes between the menu and the mode.
        const Screen& modus = bilder[bilder.size() - 2];
        EXPECT_EQ(modus.row(7), "       VOKABEL TRAINER / W\224RTERBUCH       " + c.titel) << modus.dump();
        // Searching for an empty string succeeds in any output, so cases without an end message
        // are left to the count below, which must then be 0.
        if (!c.ende.empty()) {
            EXPECT_NE(run.output.find(c.ende), std::string::npos);
        }
        EXPECT_EQ(count(run.output, "Keine Datensaetze"), c.ende.empty() ? 0u : 1u);
        EXPECT_EQ(count(run.output, "L E R N D I A L O G"), 2u);
        EXPECT_EQ(run.overruns, 0);
        EXPECT_EQ(run.keys_left, 0u);
    }
}

// The order in which a run showed its entries: the language-2 words after the header.
std::string gefragt(const std::string& output) {
    std::string out;
    // Looks for the two tabs, the article "-" and a blank that open a question, four characters in
    // all, and takes the word up to the next blank. "\t\t- apple " gives "apple", and a second
    // question with "can" makes it "apple|can". It therefore works only for entries whose language
    // 2 article is "-" and whose word has no blank, asked with language 2 shown.
    for (std::size_t p = 0; (p = output.find("\t\t- ", p)) != std::string::npos; p += 4) {
        std::size_t e = output.find(' ', p + 4);
        if (!out.empty()) out += "|";
        out += output.substr(p + 4, e - p - 4);
    }
    return out;
}

// Birne, last answered right, is passed over and keeps its 2 tests. Apfel is answered wrong and so
// would qualify again, yet the run moves on to Dose and does not return to it.
TEST(LearnModes, EachQualifyingEntryOnceInListOrderNeverGoingBack) {
    start();
    DUMMY* a = append_entry(Fields("Apfel", "apple").a1("-").a2("-").thema("L1").art("Sub.").stats(2, 1, 1));
    DUMMY* b = append_entry(Fields("Birne", "pear").a1("-").a2("-").thema("L1").art("Sub.").stats(2, 0, -1));
    DUMMY* c = append_entry(Fields("Dose", "can").a1("-").a2("-").thema("L1").art("Sub.").stats(1, 1, 1));
    DUMMY* d = append_entry(Fields("Eimer", "bucket").a1("-").a2("-").thema("L1").art("Sub.").stats(1, 1, 1));
    // Apfel wrong (it still qualifies), Dose right, Eimer wrong; then the end message.
    DialogRun run = run_dialog(keys("x\r\rDose\r\rx\r\rq"), [] { LearnModus(*lernmodus("last-wrong")); });
    EXPECT_EQ(gefragt(run.output), "apple|can|bucket");
    EXPECT_EQ(a->Anzahl_Test, 3);
    EXPECT_EQ(b->Anzahl_Test, 2);
    EXPECT_EQ(c->Anzahl_Test, 2);
    EXPECT_EQ(d->Anzahl_Test, 2);
    // One change for each judged answer, right or wrong.
    EXPECT_EQ(Anzahl_Changes, 3);
    // Three questions give three headers; the fourth is drawn for the page with the end message.
    EXPECT_EQ(count(run.output, "LERNPROGRAMM  Zuletz falsche W"), 4u);  // a fresh header per question
    EXPECT_NE(run.output.find("Keine Datensaetze mehr vorhanden"), std::string::npos);
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
}

// Birne has 4 tests behind it and is never shown. The second run deliberately works on the same
// list without start(): the first run has counted a test for Apfel and Dose, so nothing qualifies
// any more and only the key for the end message is needed.
TEST(LearnModes, NotYetAsksEachNewEntryOnceThenEndsAtOnce) {
    start();
    append_entry(Fields("Apfel", "apple").a1("-").a2("-").thema("L1").art("Sub."));
    append_entry(Fields("Birne", "pear").a1("-").a2("-").thema("L1").art("Sub.").stats(4, 0, -1));
    append_entry(Fields("Dose", "can").a1("-").a2("-").thema("L1").art("Sub."));
    DialogRun run = run_dialog(keys("x\r\rDose\r\rq"), [] { LearnModus(*lernmodus("never-asked")); });
    EXPECT_EQ(gefragt(run.output), "apple|can");  // the wrong answer does not bring Apfel back
    EXPECT_EQ(run.keys_left, 0u);
    run = run_dialog(keys("q"), [] { LearnModus(*lernmodus("never-asked")); });
    EXPECT_EQ(gefragt(run.output), "");
    EXPECT_NE(run.output.find("Keine Datensaetze mehr vorhanden"), std::string::npos);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(run.overruns, 0);
}

// Both ways of stopping leave Birne unasked. They differ in Apfel: Escape comes before there is an
// answer to judge, so its count stays 0, while at the continue question the answer has already
// been judged and counted, so it is 1.
TEST(LearnModes, StoppingReturnsWithoutTheEndMessage) {
    struct Case {
        const char* name;
        std::string tasten;
    } cases[] = {{"Escape in the answer", "\033"}, {"x at the continue question", "Apfel\rx"}};
    for (const Case& c : cases) {
        start();
        DUMMY* a = append_entry(Fields("Apfel", "apple").a1("-").a2("-").thema("L1").art("Sub."));
        DUMMY* b = append_entry(Fields("Birne", "pear").a1("-").a2("-").thema("L1").art("Sub."));
        DialogRun run = run_dialog(keys(c.tasten), [] { LearnModus(*lernmodus("never-right")); });
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gefragt(run.output), "apple");
        EXPECT_EQ(run.output.find("Keine Datensaetze"), std::string::npos);
        EXPECT_EQ(b->Anzahl_Test, 0);
        EXPECT_EQ(a->Anzahl_Test, c.tasten == "\033" ? 0 : 1);
        EXPECT_EQ(run.overruns, 0);
        EXPECT_EQ(run.keys_left, 0u);
    }
}

// All four entries are new, so the lesson alone decides who is asked. "ES*" matches "Essen" as
// well as "essen", which shows that case is ignored and that the star stands for the rest of the
// topic.
TEST(LearnModes, TheLessonNarrowsEveryMode) {
    start();
    append_entry(Fields("Apfel", "apple").a1("-").a2("-").thema("Essen").art("Sub."));
    append_entry(Fields("Bahn", "train").a1("-").a2("-").thema("Reise").art("Sub."));
    append_entry(Fields("Brot", "bread").a1("-").a2("-").thema("essen").art("Sub."));
    append_entry(Fields("Zug", "train2").a1("-").a2("-").thema("-").art("Sub."));
    std::strcpy(Lektion, "ES*");
    DialogRun run = run_dialog(keys("Apfel\r\rBrot\r\rq"), [] { LearnModus(*lernmodus("never-asked")); });
    EXPECT_EQ(gefragt(run.output), "apple|bread");
    EXPECT_EQ(run.keys_left, 0u);
}

// The lesson mode asks every entry of the lesson whatever its record: Apfel with 5 tests and no
// mistake comes up just like Brot with 3 mistakes in 3 tests. A lesson that is already set is used
// without showing the dialog.
TEST(LearnModes, LektionAsksForTheLessonWhenNoneIsSet) {
    struct Case {
        const char* lektion;
        std::string tasten;
        const char* gefragt;
        std::size_t lektion_dialog;
    } cases[] = {
        // Left empty: "-" stays, and only the entries with the topic "-" are asked.
        {"-", "\r" "Zug\r\r" "q", "train2", 1},
        {"-", "Reise\r" "Bahn\r\r" "q", "train", 1},
        {"Essen", "Apfel\r\r" "Brot\r\r" "q", "apple|bread", 0},
    };
    for (const Case& c : cases) {
        start();
        append_entry(Fields("Apfel", "apple").a1("-").a2("-").thema("Essen").art("Sub.").stats(5, 0, -1));
        append_entry(Fields("Bahn", "train").a1("-").a2("-").thema("Reise").art("Sub."));
        append_entry(Fields("Brot", "bread").a1("-").a2("-").thema("essen").art("Sub.").stats(3, 3, 1));
        // The word is "train2" so that the list of questions tells this entry from Bahn, whose
        // word is "train".
        append_entry(Fields("Zug", "train2").a1("-").a2("-").thema("-").art("Sub."));
        std::strcpy(Lektion, c.lektion);
        DialogRun run = run_dialog(keys(c.tasten), [] { LearnModus(*lernmodus("lesson")); });
        SCOPED_TRACE(c.lektion);
        EXPECT_EQ(gefragt(run.output), c.gefragt);
        EXPECT_EQ(count(run.output, "LERNEN  Auswahl der Lektion"), c.lektion_dialog);
        EXPECT_EQ(run.keys_left, 0u);
        EXPECT_EQ(run.overruns, 0);
    }
}

TEST(LearnDialog, OffersTheDatabaseSelectionWhenNoFileIsSet) {
    start();
    // Undoes the file name set by start(), the condition under which the learning dialog first
    // offers the selection.
    Aktuelles_File[0] = 0;
    // Escape leaves the selection; the menu follows, and with no entries a mode ends at once.
    DialogRun run = run_dialog(keys("\033Bq\033"), [] { LearnDialog(); });
    std::vector<Screen> bilder = pages(run.output);
    // The four pages are the selection, the menu, the mode with its end message and the menu
    // again, which the last Escape leaves.
    ASSERT_EQ(bilder.size(), 4u);
    EXPECT_TRUE(bilder[0].contains("DATENBANK  AUSWAHL")) << bilder[0].dump();
    EXPECT_TRUE(bilder[1].contains("L E R N D I A L O G"));
    EXPECT_TRUE(bilder[2].contains("Keine Datensaetze mehr vorhanden"));
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
}

}  // namespace
