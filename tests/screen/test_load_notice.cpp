// The notice after a load that skipped lines or cut texts: at the choice of a file (A) and
// when a file is merged (J); the start is in e2e/test_start_notice.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialog.h"
#include "case_name.h"
#include "dialog_helpers.h"
#include "in_folder.h"
#include "pty_program.h"
#include "screen.h"
#include "test_seams.h"
#include "test_state.h"
#include "vok_db.h"
#include "vokabel.h"

using namespace dialog_test;

namespace {

const std::string KOPF = "Deutsch Englisch tasten.fkt\r\n";
// Two lines with fewer than six "|" (an empty line and one of blanks lose nothing), and a
// topic longer than the 9 characters an entry holds.
const std::string DAMAGED = KOPF +
                            "Auto|das|car|the|L1|Sub.| 0 0 -1\r\n"
                            "kaputt|ohne|Striche\r\n"
                            "\r\n"
                            "nur Text\r\n"
                            "  \r\n"
                            "Baum|der|tree|the|Lektion 12|Sub.| 0 0 -1\r\n";
const std::string CLEAN = KOPF + "Zug|der|train|the|L1|Sub.| 0 0 -1\r\n";

const std::string NOTICE = "H I N W E I S";

// The rows of the notice as the file name fills them.
// After J the file merged in is not written, so the lines are only missing from the list.
void expect_notice(const Screen& s, const std::string& file, bool merged = false) {
    EXPECT_EQ(s.row(7), "       VOKABEL TRAINER / W\224RTERBUCH        H I N W E I S") << s.dump();
    EXPECT_EQ(s.row(12), "        Die Datei " + file) << s.dump();
    EXPECT_EQ(s.row(13), "        konnte nicht vollst\204ndig gelesen werden :");
    EXPECT_EQ(s.row(15), "           \232bersprungene Zeilen : 2");
    EXPECT_EQ(s.row(16), "           Gek\201rzte Felder      : 1");
    EXPECT_EQ(s.row(18), merged ? "        Sie wurden nicht dazugeladen." : "        Beim n\204chsten Sichern fehlen sie in der Datei.");
    EXPECT_EQ(s.row(19), "        Welche Zeilen es sind, zeigt :");
    EXPECT_EQ(s.row(21), "           vokabel-tool check " + file);
    EXPECT_EQ(s.row(23), "        Meldung mit Tastendruck best\204tigen");
}

// The page that shows the notice, or nullptr.
const Screen* notice_page(const std::vector<Screen>& p) {
    for (const Screen& s : p)
        if (s.row(7).find(NOTICE) != std::string::npos) return &s;
    return nullptr;
}

struct Fall {
    const char* name;
    bool select;  // A (SelectDb) rather than J (load_into)
};

class LoadNotice : public ::testing::TestWithParam<Fall> {};

TEST_P(LoadNotice, ADamagedFileShowsTheCountsAndWaitsForAKey) {
    const Fall& c = GetParam();
    reset_program_state();
    std::string dir = make_scratch_dir("load-notice");
    // A short name: the rows are compared whole.
    std::string file = "kaputt.vok";
    write_file(dir + "/" + file, DAMAGED);
    InFolder in(dir);
    // The key after the notice is taken by it, nothing else follows.
    DialogRun run = run_dialog(keys(file + "\r") + keys("x"), [&] { c.select ? SelectDb() : load_into(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    std::vector<Screen> p = pages(run.output);
    const Screen* s = notice_page(p);
    ASSERT_NE(s, nullptr) << run.output;
    expect_notice(*s, file, !c.select);
    EXPECT_EQ(words(), "Auto|Baum");  // what could be read is loaded
}

TEST_P(LoadNotice, ACleanFileShowsNone) {
    const Fall& c = GetParam();
    reset_program_state();
    std::string dir = make_scratch_dir("load-notice-clean");
    std::string file = "gut.vok";
    write_file(dir + "/" + file, CLEAN);
    InFolder in(dir);
    DialogRun run = run_dialog(keys(file + "\r"), [&] { c.select ? SelectDb() : load_into(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    std::vector<Screen> p = pages(run.output);
    EXPECT_EQ(notice_page(p), nullptr);
    EXPECT_EQ(run.output.find("vokabel-tool check"), std::string::npos);
    EXPECT_EQ(words(), "Zug");
}

// J of a file whose record joins an entry with its word, when memory for the joined meanings
// runs out: the notice that memory ran out, then the menu goes on; the entry is as it was.
TEST(LoadNoticeMerge, MeaningsThatCouldNotBeJoinedAreSaid) {
    reset_program_state();
    add_entry(Fields("Zug", "draught"));
    std::string dir = make_scratch_dir("load-notice-memory");
    write_file(dir + "/gut.vok", CLEAN);
    InFolder in(dir);
    vok_db_fail_allocation_after(3);  // the record and its two texts, then the joined list
    DialogRun run = run_dialog(keys("gut.vok\r") + keys("x"), [] { load_into(); });
    vok_db_fail_allocation_after(-1);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_NE(run.output.find("Oh jeh kein freier Speicher mehr"), std::string::npos) << run.output;
    EXPECT_EQ(words(), "Zug");
    EXPECT_STREQ(Root.Next->Sprache2, "draught");
}

INSTANTIATE_TEST_SUITE_P(Loads, LoadNotice, ::testing::Values(Fall{"Select", true}, Fall{"Merge", false}),
                         NameOfCase());

// Every line skipped: after the notice, the creation of a new database follows on its own screen.
TEST(LoadNotice, AFileWithNoEntryLeftGoesOnToTheCreation) {
    reset_program_state();
    std::string dir = make_scratch_dir("load-notice-none");
    std::string file = "leer.vok";
    write_file(dir + "/" + file, KOPF + "nur Text\r\n");
    InFolder in(dir);  // a short name: a long one would wrap and scroll the notice
    DialogRun run = run_dialog(keys(file + "\r") + keys("x") + keys("\033"), [] { SelectDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    std::vector<Screen> p = pages(run.output);
    ASSERT_NE(notice_page(p), nullptr) << run.output;
    EXPECT_NE(p.back().row(7).find("Einlesen/Erstellen"), std::string::npos) << p.back().dump();
    EXPECT_TRUE(p.back().contains("Erstellen einer neuen Datenbank")) << p.back().dump();
}

}  // namespace
