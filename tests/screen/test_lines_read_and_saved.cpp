// Files whose lines are not one record each, through the start and the first save: nothing is
// dropped without a word. What the reader could not place is said in the load notice and kept
// in NAME.orig at the save; what loses nothing (CR line ends, an empty line, no header) makes
// no copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "case_name.h"
#include "dialog_helpers.h"
#include "sichern.h"
#include "test_files.h"
#include "vok_file.h"
#include "vokabel.h"

using namespace dialog_test;

namespace {

const std::string HAUS = "Haus|das|house|the|L1|Sub.| 3 1 -1 ";
const std::string BAUM = "Baum|der|tree|the|L1|Sub.| 0 0 -1 ";
const std::string KOPF = "Deutsch Englisch tasten.fkt";

struct LinesCase {
    const char* name;
    std::string file;
    std::string words;      // the list after the load, in file order
    std::string sprache1;   // after the load
    std::string notice;     // a row of the load notice ("" for none)
    long skipped;
    bool orig;              // the first save keeps the file as read
    std::string saved;
};

class LinesReadAndSaved : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LinesReadAndSaved, NothingIsDroppedWithoutAWord) {
    const LinesCase& c = GetParam();
    reset_program_state();
    ScratchDir s("lines");
    ::setenv("XDG_STATE_HOME", (s.path + "/state").c_str(), 1);
    const std::string file = s / "daten.vok";
    write_file(file, c.file);
    // A backup from before, so that the save's own backup cannot stand for the file as read.
    write_file(s / "date_.vok", "older");
    const std::size_t keys_wanted = (c.notice.empty() ? 0 : 1) + (c.orig ? 1 : 0);
    DialogRun run = run_dialog(keys("xx"), [&] {
        ASSERT_TRUE(StartMitDatei(file.c_str()));
        EXPECT_EQ(words(), c.words);
        EXPECT_EQ(std::string(Sprache1), c.sprache1);
        EXPECT_EQ(vok_file_last_read_stats().lines_skipped, c.skipped);
        EXPECT_EQ(Sichern(), 1);
    });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 2 - keys_wanted) << run.output;
    if (c.notice.empty()) {
        EXPECT_EQ(run.output.find("H I N W E I S"), std::string::npos) << run.output;
    } else {
        bool found = false;
        for (const Screen& p : pages(run.output))
            if (p.row(7).find("H I N W E I S") != std::string::npos) {
                found = p.contains(c.notice);
                EXPECT_TRUE(found) << p.dump();
            }
        EXPECT_TRUE(found) << run.output;
    }
    EXPECT_EQ(read_file(file), c.saved);
    EXPECT_EQ(read_file(s / "date_.vok"), "older");
    if (c.orig) {
        EXPECT_EQ(read_file(file + ".orig"), c.file);
    } else {
        EXPECT_EQ(names_in(s.path).count("daten.vok.orig"), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinesReadAndSaved,
    ::testing::Values(
        LinesCase{"CrOnly", KOPF + "\r" + HAUS + "\r" + BAUM + "\r", "Haus|Baum", "Deutsch", "", 0, false,
                  KOPF + "\r\n" + HAUS + "\r\n" + BAUM + "\r\n"},
        LinesCase{"CrOnlyWithoutTheLastLineEnd", KOPF + "\r" + HAUS + "\r" + BAUM, "Haus|Baum", "Deutsch", "", 0,
                  false, KOPF + "\r\n" + HAUS + "\r\n" + BAUM + "\r\n"},
        // One LF makes the CR a byte: the two records are one line, its second record not placed.
        LinesCase{"CrLfHeaderCrOnlyRecords", KOPF + "\r\n" + HAUS + "\r" + BAUM + "\r", "Haus", "Deutsch",
                  "\232bersprungene Zeilen : 1", 1, true, KOPF + "\r\n" + HAUS + "\r\n"},
        LinesCase{"TwoRecordsOnOneLine", KOPF + "\r\n" + HAUS + BAUM + "\r\n", "Haus", "Deutsch",
                  "\232bersprungene Zeilen : 1", 1, true, KOPF + "\r\n" + HAUS + "\r\n"},
        // No header: both records, the names as they were (none at a start).
        LinesCase{"RecordLineWithoutHeader", HAUS + "\r\n" + BAUM + "\r\n", "Haus|Baum", "",
                  "hat keine Kopfzeile : ihre erste Zeile ist ein Eintrag.", 0, false,
                  "  \r\n" + HAUS + "\r\n" + BAUM + "\r\n"},
        LinesCase{"WithoutHeaderAndALostLine", HAUS + "\r\nkaputt\r\n" + BAUM + "\r\n", "Haus|Baum", "",
                  "Keine Kopfzeile      : Sprachnamen wie oben", 1, true, "  \r\n" + HAUS + "\r\n" + BAUM + "\r\n"},
        LinesCase{"ATrailingEmptyLine", KOPF + "\r\n" + HAUS + "\r\n" + BAUM + "\r\n\r\n", "Haus|Baum", "Deutsch",
                  "", 0, false, KOPF + "\r\n" + HAUS + "\r\n" + BAUM + "\r\n"},
        LinesCase{"BlankLinesBetween", KOPF + "\r\n" + HAUS + "\r\n  \t\r\n\n" + BAUM + "\r\n", "Haus|Baum",
                  "Deutsch", "", 0, false, KOPF + "\r\n" + HAUS + "\r\n" + BAUM + "\r\n"},
        LinesCase{"AFourthWordInTheHeader", KOPF + " Latein\r\n" + HAUS + "\r\n", "Haus", "Deutsch",
                  "\232bersprungene Zeilen : 1", 1, true, KOPF + "\r\n" + HAUS + "\r\n"}),
    NameOfCase());

}  // namespace
