// The screen header and the main menu, rendered through a virtual terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "case_name.h"
#include "console.h"
#include "dialog.h"
#include "dialog_helpers.h"
#include "pty_program.h"
#include "screen.h"
#include "test_seams.h"
#include "test_state.h"
#include "titel.h"
#include "vokabel.h"
#include "vok_db.h"
#include "vok_file.h"

namespace {

const std::string HYPHENS70(70, '-');

TEST(Titel, DrawsLegendTitleAndLanguageLine) {
    reset_program_state();
    const int16_t table[20] = {132, 148, 129, 142, 153, 154, 225, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 65};
    for (int i = 0; i < 20; ++i) fkt[i + 1] = table[i];
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
    std::strcpy(Lektion, "L3");
    DialogRun run = run_dialog({}, [] { Titel("PROBE"); });
    const Screen& s = run.screen;
    EXPECT_EQ(s.row(1), "     " + HYPHENS70);
    EXPECT_EQ(s.row(2), "        F1 F2 F3 F4 F5 F6 F7 F8 F9 F0 S1 S2 S3 S4 S5 S6 S7 S8 S9 S0");
    // Each character stands under the F or S of its label; cells holding 0 show as blanks.
    EXPECT_EQ(s.text(3, 9, 19), "\204  \224  \201  \216  \231  \232  \341");
    EXPECT_EQ(s.text(3, 66, 1), "A");
    EXPECT_EQ(s.row(3).size(), 66u);
    EXPECT_EQ(s.row(4), "     " + HYPHENS70 + "-");
    EXPECT_EQ(s.row(5), "");
    EXPECT_EQ(s.row(6), "");
    EXPECT_EQ(s.row(7), "       VOKABEL TRAINER / W\224RTERBUCH       PROBE");
    EXPECT_EQ(s.row(8), "       1. Sprache : Deutsch     2. Sprache : Englisch    Lekt. : L3");
    EXPECT_EQ(s.cursor_row(), 11);
    EXPECT_EQ(s.cursor_col(), 1);
}

TEST(Titel, WritesTheBytesAsTheyStand) {
    reset_program_state();
    fkt[1] = 132;
    // The header's bytes before conversion: a zero cell is a byte 0, the title's o-umlaut 0x94.
    DialogRun run = run_dialog({}, [] { Titel("X"); });
    EXPECT_NE(run.output.find("\033[H\033[2J"), std::string::npos);
    EXPECT_NE(run.output.find("        \303\244    "), std::string::npos);  // a-umlaut, blank for byte 0
    EXPECT_NE(run.output.find("W\303\266RTERBUCH       X \r\n"), std::string::npos);
}

const char* const MENU_ROWS[] = {
    "      Es stehen folgende Optionen zur Auswahl",
    "",
    "               (A)   Auswahl der Sprache",
    "               (B)   Eingabe von Datens\204tzen",
    "               (C)   Suchen/\216ndern von Datens\204tzen",
    "               (D)   Lernprogramme",
    "               (F)   Lektion setzen",
    "               (G)   Lernkontrolle zur\201cksetzen",
    "               (H)   Daten sichern",
    "               (I)   Report generieren",
    "               (J)   Daten dazuladen",
    "               (E)   Ende Daten speichern",
    "               (ESC) Exit ohne Daten speichern",
    "",
    "                    Wahl :",
};

TEST(Hauptmenue, ShowsEveryOptionAtItsRow) {
    reset_program_state();
    int status = -1;
    DialogRun run = run_dialog(keys("E"), [&] { status = Hauptmenue(); });
    EXPECT_EQ(status, 0);
    // "E" prints "\n\n" before leaving, which scrolls the screen by one line.
    Screen s;
    std::string before_keypress = run.output.substr(0, run.output.rfind("\r\n\r\n"));
    s.feed(before_keypress);
    EXPECT_EQ(s.row(7), "       VOKABEL TRAINER / W\224RTERBUCH        H A U P T M E N \232");
    for (int i = 0; i < 15; ++i) EXPECT_EQ(s.row(11 + i), MENU_ROWS[i]) << "row " << 11 + i << "\n" << s.dump();
    EXPECT_EQ(s.cursor_row(), 25);
    EXPECT_EQ(s.cursor_col(), 28);
    EXPECT_EQ(run.overruns, 0);
}

TEST(Hauptmenue, UnknownKeysRedrawTheMenu) {
    reset_program_state();
    std::vector<uint16_t> script = keys("KPRZkpz1 ") + std::vector<uint16_t>{key_f(1), make_key(72, 0)};
    script.push_back(key_for_char(0x84));
    script.push_back(key_for_char('e'));
    DialogRun run = run_dialog(script, [] { Hauptmenue(); });
    std::size_t draws = 0;
    for (std::size_t p = 0; (p = run.output.find("Wahl : ", p)) != std::string::npos; ++p) ++draws;
    EXPECT_EQ(draws, script.size());
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(run.overruns, 0);
}

TEST(Hauptmenue, LeavingWithoutChangesNeverAsks) {
    for (const char* key : {"E", "e", "\033", "Q", "q"}) {
        reset_program_state();
        int status = -1;
        DialogRun run = run_dialog(keys(key), [&] { status = Hauptmenue(); });
        EXPECT_EQ(status, 0) << key;
        EXPECT_EQ(run.output.find("Sollen die Daten"), std::string::npos) << key;
        EXPECT_EQ(run.overruns, 0) << key;
    }
}

// The menu with a current file: a fresh state, the file's name set in a scratch folder of its
// own; the file is on disk only once a test loads or saves it.
class HauptmenueFile : public ::testing::Test {
protected:
    void SetUp() override {
        reset_program_state();
        std::strcpy(Aktuelles_File, file.c_str());
    }
    // Writes the bytes as the current file and reads them into the list, as the start does.
    void load(const std::string& bytes) {
        write_file(file, bytes);
        run_dialog({}, [&] { ReadVokFile(file.c_str(), VokReadInto::new_list); });
    }
    const std::string dir = make_scratch_dir("menu");
    const std::string file = dir + "/neu.vok";
};

TEST_F(HauptmenueFile, EscapeWithChangesAsksAndAnyOtherKeyLeavesUnsaved) {
    Anzahl_Changes = 2;
    int status = -1;
    DialogRun run = run_dialog(keys("\033x"), [&] { status = Hauptmenue(); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.screen.row(4), "        Sollen die Daten gesichert werden") << run.screen.dump();
    EXPECT_EQ(run.screen.row(5), "        (RET)  Daten sichern");
    EXPECT_EQ(run.screen.row(6), "        ()     Ende ohne sichern");
    EXPECT_EQ(read_file(file), "");
}

TEST_F(HauptmenueFile, EscapeWithChangesAndReturnSaves) {
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
    Anzahl_Changes = 1;
    DialogRun run = run_dialog(keys("\033\r"), [] { Hauptmenue(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(read_file(file), "Deutsch Englisch \r\n");
}

TEST_F(HauptmenueFile, EndSavesOnlyWithChanges) {
    std::strcpy(Sprache1, "Deutsch");
    run_dialog(keys("E"), [] { Hauptmenue(); });
    EXPECT_EQ(read_file(file), "") << "no changes, no save";
    Anzahl_Changes = 1;
    run_dialog(keys("E"), [] { Hauptmenue(); });
    EXPECT_EQ(read_file(file), "Deutsch  \r\n");
}

TEST(Hauptmenue, FailedSaveOnEndSaysSoAndStaysInTheMenu) {
    reset_program_state();
    std::strcpy(Aktuelles_File, "/nonexistent-dir/neu.vok");
    Anzahl_Changes = 3;
    // E fails, the message waits for a key, Escape gives no other name, the menu comes back;
    // Escape then x leaves unsaved.
    DialogRun run = run_dialog(keys("E ") + keys("\033") + keys("\033x"), [] { Hauptmenue(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_NE(run.output.find("Die Daten konnten nicht gesichert werden"), std::string::npos);
    std::size_t message = run.output.find("nicht gesichert");
    EXPECT_NE(run.output.find("Wahl : ", message), std::string::npos) << "menu after the message";
    EXPECT_EQ(Anzahl_Changes, 3);
}

TEST_F(HauptmenueFile, SavingThroughHKeepsTheChangesCountedSoEndSavesAgain) {
    std::strcpy(Sprache1, "Deutsch");
    Anzahl_Changes = 2;
    // Between "H" and "E" the file written by "H" is taken away: only a second save brings it back.
    ConsoleScript cs;
    cs.keys = keys("HE");
    std::string after_h;
    int16_t changes_after_h = -1;
    cs.before_key = [&] {
        if (cs.next != 1) return;
        after_h = read_file(file);
        changes_after_h = Anzahl_Changes;
        std::remove(file.c_str());
    };
    console_use_script(&cs);
    Hauptmenue();
    console_use_script(nullptr);
    EXPECT_EQ(cs.overruns, 0);
    EXPECT_EQ(after_h, "Deutsch  \r\n") << "H saves";
    EXPECT_EQ(changes_after_h, 2) << "H leaves the count alone";
    EXPECT_EQ(read_file(file), "Deutsch  \r\n") << "E saves once more";
}

TEST_F(HauptmenueFile, EscapeAfterHStillAsks) {
    Anzahl_Changes = 1;
    DialogRun run = run_dialog(keys("H\033x"), [] { Hauptmenue(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(run.screen.row(4), "        Sollen die Daten gesichert werden") << run.screen.dump();
    EXPECT_EQ(Anzahl_Changes, 1);
}

struct DeleteWayOut {
    const char* name;
    const char* keys;  // after the search dialog is left
    bool asks;         // the question before leaving
    bool saved;        // the file holds the list without the deleted entry
};

class HauptmenueDelete : public HauptmenueFile, public ::testing::WithParamInterface<DeleteWayOut> {};

// A deletion in the search dialog is an unsaved change like any other.
TEST_P(HauptmenueDelete, ADeletionCountsAsAChange) {
    using namespace dialog_test;
    const DeleteWayOut& c = GetParam();
    const std::string content =
        "Deutsch Englisch tasten.fkt\r\n"
        "Auto|das|car|the|L1|Sub.| 0 0 -1\r\n"
        "Baum|der|tree|the|L1|Sub.| 0 0 -1\r\n"
        "Haus|das|house|the|L1|Sub.| 0 0 -1\r\n";
    load(content);
    ASSERT_EQ(words(), "Auto|Baum|Haus");
    ASSERT_EQ(Anzahl_Changes, 0);
    // Search everything, delete the first entry shown, leave the search, then the menu.
    DialogRun run = run_dialog(keys("C") + form() + keys("\r") + keys("D") + keys("\033") + keys(c.keys),
                               [] { Hauptmenue(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(run.output.find("Sollen die Daten") != std::string::npos, c.asks);
    std::string bytes = read_file(file);
    if (c.saved) {
        EXPECT_EQ(bytes.find("Auto|"), std::string::npos) << bytes;
        EXPECT_NE(bytes.find("Baum|der|tree|the|L1|Sub.|"), std::string::npos) << bytes;
        EXPECT_NE(bytes.find("Haus|das|house|the|L1|Sub.|"), std::string::npos) << bytes;
    } else {
        EXPECT_EQ(bytes, content);
    }
}

INSTANTIATE_TEST_SUITE_P(WaysOut, HauptmenueDelete,
                         ::testing::Values(DeleteWayOut{"EndSaves", "E", false, true},
                                           DeleteWayOut{"EscapeAsksAndReturnSaves", "\033\r", true, true},
                                           DeleteWayOut{"EscapeAsksAndOtherKeyLeaves", "\033x", true, false}),
                         NameOfCase());

TEST_F(HauptmenueFile, ADeletionIsSavedBeforeAnotherFileIsChosen) {
    using namespace dialog_test;
    std::string other = dir + "/other.vok";
    write_file(other, "Deutsch Englisch tasten.fkt\r\n"
                      "Zug|der|train|the|L1|Sub.| 0 0 -1\r\n");
    load("Deutsch Englisch tasten.fkt\r\n"
         "Auto|das|car|the|L1|Sub.| 0 0 -1\r\n"
         "Baum|der|tree|the|L1|Sub.| 0 0 -1\r\n");
    // Delete "Auto" in the search, then choose the other file and leave without changes.
    DialogRun run = run_dialog(keys("C") + form("Auto") + keys("\r") + keys("D") + keys("\033") + keys("A") +
                                   keys(other + "\r") + keys("\033"),
                               [] { Hauptmenue(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(std::string(Aktuelles_File), other);
    EXPECT_EQ(words(), "Zug");
    std::string bytes = read_file(file);
    EXPECT_EQ(bytes.find("Auto|"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("Baum|der|tree|"), std::string::npos) << bytes;
    EXPECT_EQ(run.output.find("Sollen die Daten"), std::string::npos) << "the other file has no changes";
}

TEST(Hauptmenue, ALessonSetThroughFShowsInTheNextHeader) {
    reset_program_state();
    DialogRun run = run_dialog(keys("FL3\rE"), [] { Hauptmenue(); });
    EXPECT_EQ(run.overruns, 0);
    std::vector<Screen> p = dialog_test::pages(run.output);
    ASSERT_EQ(p.size(), 3u);  // menu, lesson, menu
    // The "\n\n" after the menu key scrolls each menu page up by two rows.
    EXPECT_EQ(p[0].row(6), "       1. Sprache : " "     2. Sprache : " "    Lekt. : -") << p[0].dump();
    EXPECT_EQ(p[2].row(6), "       1. Sprache : " "     2. Sprache : " "    Lekt. : L3") << p[2].dump();
    EXPECT_STREQ(Lektion, "L3");
}

TEST(SetLektion, StoresTheTypedLessonOrNone) {
    struct {
        const char* typed;
        const char* lesson;
    } cases[] = {{"L3\r", "L3"}, {"\r", "-"}, {"abc\033", "-"}, {"-\r", "-"}, {" a*\r", " a*"}};
    for (auto& c : cases) {
        reset_program_state();
        std::strcpy(Lektion, "alt");
        DialogRun run = run_dialog(keys(c.typed), [] { SetLektion(); });
        EXPECT_STREQ(Lektion, c.lesson) << c.typed;
        EXPECT_EQ(run.overruns, 0);
    }
}

TEST(SetLektion, ScreenAndLongInputStaysInTheField) {
    reset_program_state();
    DialogRun run = run_dialog(keys(std::string(70, 'x') + "\r"), [] { SetLektion(); });
    const Screen& s = run.screen;
    EXPECT_EQ(s.row(7), "       VOKABEL TRAINER / W\224RTERBUCH       LERNEN  Auswahl der Lektion");
    EXPECT_EQ(s.row(8), "       1. Sprache : " "     2. Sprache : " "    Lekt. : -");
    EXPECT_EQ(s.row(12), "     Setzen einer Lektion bewirkt folgendes :");
    EXPECT_EQ(s.row(14), "     Bei der Eingabe von Datens\204tzen wird dieser Name \201bernommen");
    EXPECT_EQ(s.row(15), "     Falls kein aktueller Name eingegeben wird .");
    EXPECT_EQ(s.row(17), "     Falls eine Lektion gesetzt beziehen sich die Lernprogramme");
    EXPECT_EQ(s.row(18), "     sowie der Reportgenerator auf diese Lektion");
    EXPECT_EQ(s.text(21, 1, 24), "   Auswahl der Lektion :");
    EXPECT_EQ(std::string(Lektion), std::string(9, 'x'));
}

// The lesson input takes no more than a topic holds, wherever it is asked for.
TEST(SetLektion, TakesAtMostNineCharactersFromEveryMenu) {
    struct {
        const char* where;
        const char* keys;  // from the main menu to the lesson input
        const char* back;  // from the lesson input back out of the program
    } cases[] = {{"main menu F", "F", "E"}, {"learning menu G", "DG", "EE"}, {"report menu G", "IG", "EE"}};
    for (auto& c : cases) {
        reset_program_state();
        std::strcpy(Aktuelles_File, "unbenutzt.vok");  // the menus open no selection
        DialogRun run = run_dialog(keys(c.keys) + keys("Lektion 12\r") + keys(c.back), [] { Hauptmenue(); });
        EXPECT_EQ(run.overruns, 0) << c.where;
        EXPECT_EQ(run.keys_left, 0u) << c.where;
        EXPECT_STREQ(Lektion, "Lektion 1") << c.where;
        // The tenth character is neither taken nor echoed.
        EXPECT_NE(run.output.find("Auswahl der Lektion :Lektion 1"), std::string::npos) << c.where;
        EXPECT_EQ(run.output.find("Lektion 12"), std::string::npos) << c.where;
    }
}

}  // namespace
