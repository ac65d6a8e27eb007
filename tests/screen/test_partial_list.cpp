// A file read only in part, as memory ran out, never replaces the file: the start goes on
// without it, and a list that holds only part of its file saves only under another name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "case_name.h"
#include "dialog.h"
#include "dialog_helpers.h"
#include "sichern.h"
#include "test_files.h"
#include "test_seams.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vokabel.h"

using namespace dialog_test;

namespace {

const std::string FIVE = "Deutsch Englisch eigen.fkt\r\n"
                         "Auto|das|car|the|L1|Sub.| 2 1 1 \r\n"
                         "Baum|der|tree|the|L1|Sub.| 0 0 -1 \r\n"
                         "Haus|das|house|the|L1|Sub.| 0 0 -1 \r\n"
                         "Tisch|der|table|the|L1|Sub.| 0 0 -1 \r\n"
                         "Zelt|das|tent|the|L1|Sub.| 0 0 -1 \r\n";

struct Scratch : ScratchDir {
    Scratch() : ScratchDir("partial") { ::setenv("XDG_STATE_HOME", (path + "/state").c_str(), 1); }
};

struct StartCase {
    const char* name;
    long fail_after;  // allocations before the one that fails (three per record)
    std::string keys;  // after the two notices
};

class StartUnderMemoryLimit : public ::testing::TestWithParam<StartCase> {};

// The start runs out of memory in the read: the memory notice, then the notice that the file
// is not loaded; H and E afterwards find no file to save into, and the file stays as it was.
TEST_P(StartUnderMemoryLimit, TheFileStaysAsItWas) {
    const StartCase& c = GetParam();
    reset_program_state();
    Scratch s;
    const std::string file = s / "daten.vok";
    write_file(file, FIVE);
    vok_db_fail_allocation_after(c.fail_after);
    bool weiter = false;
    DialogRun run = run_dialog(keys("x") + keys("y") + keys(c.keys), [&] {
        weiter = StartMitDatei(file.c_str());
        vok_db_fail_allocation_after(-1);
        Hauptmenue();
    });
    vok_db_fail_allocation_after(-1);
    EXPECT_TRUE(weiter);
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_NE(run.output.find("Oh jeh kein freier Speicher mehr"), std::string::npos) << run.output;
    const std::vector<Screen> p = pages(run.output);
    bool gesagt = false;
    for (const Screen& sc : p)
        gesagt = gesagt || (sc.contains("konnte aus Speichermangel nur zum Teil gelesen werden.") &&
                            sc.contains("Sie wird nicht geladen, damit sie nicht \201berschrieben wird."));
    EXPECT_TRUE(gesagt) << run.output;
    EXPECT_EQ(read_file(file), FIVE);
    EXPECT_EQ(names_in(s.path), (std::set<std::string>{"daten.vok"})) << "no backup, no copy, no lock";
    EXPECT_FALSE(Teilliste);
    EXPECT_STREQ(Aktuelles_File, "");
    EXPECT_EQ(Root.Next, nullptr);
    // As a start without a file: no names of the file, whose table is not loaded.
    EXPECT_STREQ(Sprache1, "");
    EXPECT_STREQ(tastatur_datei, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUnderMemoryLimit,
    ::testing::Values(
        // H: no file name, the failure and the other name (Escape); then E leaves.
        StartCase{"FirstRecordThenHAndE", 0, "H" "z" "\033" "E"},
        StartCase{"ThirdRecordThenHAndE", 6, "H" "z" "\033" "E"},
        StartCase{"ThirdRecordThenE", 6, "E"},
        // An entry typed after the start goes nowhere near the file: B asks for one first.
        StartCase{"ThirdRecordThenEscape", 6, "\033"}),
    NameOfCase());

// The list of a file and the flag that it is only part of it (as a recovery copy read only
// in part leaves it).
void teilliste_von(const std::string& file) {
    reset_program_state();
    write_file(file, FIVE);
    run_dialog({}, [&] { ASSERT_EQ(ReadVokFile(file.c_str(), VokReadInto::new_list), 5); });
    std::strcpy(Aktuelles_File, file.c_str());
    Teilliste = true;
    Anzahl_Changes = 1;
}

struct GuardCase {
    const char* name;
    std::string keys;
    int16_t changes;  // before the keys
};

class PartialListSave : public ::testing::TestWithParam<GuardCase> {};

// Every save of a partial list (H, E, Escape and Return, the safety copy of data entry) says
// why it does not go into the file and asks for another name; Escape there saves nothing.
TEST_P(PartialListSave, NeverGoesIntoItsFile) {
    const GuardCase& c = GetParam();
    Scratch s;
    const std::string file = s / "daten.vok";
    teilliste_von(file);
    Anzahl_Changes = c.changes;
    DialogRun run = run_dialog(keys(c.keys), [] { Hauptmenue(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(read_file(file), FIVE);
    EXPECT_EQ(names_in(s.path).count("date_.vok"), 0u) << "no backup either";
    EXPECT_GE(count(run.output, "Die Daten werden nicht in sie gesichert"), 1u) << run.output;
    EXPECT_GE(count(run.output, "Sichern unter anderem Namen"), 1u);
    EXPECT_TRUE(Teilliste);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartialListSave,
    ::testing::Values(
        // The notice, Escape at the other name; then Escape and "x" leave without saving.
        GuardCase{"H", "H" "x" "\033" "\033" "x", 1},
        // E stays in the menu when nothing was saved.
        GuardCase{"E", "E" "x" "\033" "\033" "x", 1},
        GuardCase{"EscapeReturn", "\033\r" "x" "\033" "\033" "x", 1},
        // The 40th entry typed: the safety copy, then the form again (Escape), leave.
        GuardCase{"SafetyCopy", std::string("B") + "Zug\rder\rtrain\rthe\rL1\rs\r" + "\r" + "x" + "\033" + "\033" +
                                    "\033" + "x",
                  39}),
    NameOfCase());

// Another name takes the list whole: it is all of that file, which the next save writes.
TEST(PartialListSave, AnotherNameTakesItAndBecomesTheFile) {
    Scratch s;
    const std::string file = s / "daten.vok";
    const std::string other = s / "teil.vok";
    teilliste_von(file);
    DialogRun run = run_dialog(keys("x") + keys(other + "\r"), [] { EXPECT_EQ(Sichern(), 1); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(read_file(file), FIVE);
    EXPECT_NE(read_file(other).find("Zelt|das|tent|"), std::string::npos);
    EXPECT_EQ(std::string(Aktuelles_File), other);
    EXPECT_FALSE(Teilliste);
    run = run_dialog({}, [] { EXPECT_EQ(Sichern(), 1); });
    EXPECT_EQ(run.overruns, 0) << "no question: the list is all of its file now";
}

}  // namespace
