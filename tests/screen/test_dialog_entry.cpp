// The entry form and the data-entry dialog with its safety copy.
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
#include "vok_db.h"
#include "vokabel.h"

using namespace dialog_test;

namespace {

TEST(Maske, BuildsUpFieldByFieldAtItsColumns) {
    reset_program_state();
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
    int16_t result = 0;
    DialogRun run = run_dialog(form("Haus", "das", "house", "the", "L1", "s"), [&] { result = Maske(); });
    EXPECT_EQ(result, 1);
    const Screen& s = run.screen;
    const std::string wort = " Wort           :  ", artikel = " Artikel        :  ";
    EXPECT_EQ(s.row(11), "           Deutsch" + std::string(7, ' ') + wort + "Haus") << s.dump();
    EXPECT_EQ(s.row(12), std::string(25, ' ') + artikel + "das");
    EXPECT_EQ(s.row(13), "");
    EXPECT_EQ(s.row(14), "           Englisch" + std::string(6, ' ') + wort + "house");
    EXPECT_EQ(s.row(15), std::string(25, ' ') + artikel + "the");
    EXPECT_EQ(s.row(16), "");
    EXPECT_EQ(s.row(17), "           Oberbegriff (Lektion/Thema)   :  L1");
    EXPECT_EQ(s.row(18), "           Wortgruppe  (S,V,E,P,A,I,X)   :  s");
    for (int r : {11, 12, 14, 15, 17, 18}) EXPECT_NE(s.text(r, 45, 1), " ") << "input starts at column 45, row " << r;
    EXPECT_EQ(std::string(s1) + "|" + a1 + "|" + s2 + "|" + a2 + "|" + thema + "|" + art, "Haus|das|house|the|L1|s");
    EXPECT_EQ(run.overruns, 0);
}

TEST(Maske, ALongLanguageNameIsOverwrittenByTheLabel) {
    reset_program_state();
    std::strcpy(Sprache1, "Niederl\204ndisch-S\201d");  // 18 characters
    DialogRun run = run_dialog(form(), [] { Maske(); });
    EXPECT_EQ(run.screen.text(11, 12, 14), "Niederl\204ndisch");
    EXPECT_EQ(run.screen.text(11, 26, 6), " Wort ");
}

// Escape in field n: the fields before hold the new text, field n is empty, the rest keep theirs.
TEST(Maske, EscapeEndsTheFormAtOnceInEveryField) {
    for (int n = 0; n < 6; ++n) {
        reset_program_state();
        char* fields[] = {s1, a1, s2, a2, thema, art};
        for (char* f : fields) std::strcpy(f, "alt");
        std::string typed;
        for (int i = 0; i < n; ++i) typed += "n" + std::to_string(i) + "\r";
        int16_t result = 0;
        DialogRun run = run_dialog(keys(typed + "xy\033"), [&] { result = Maske(); });
        EXPECT_EQ(result, -1) << n;
        for (int i = 0; i < 6; ++i) {
            std::string want = i < n ? "n" + std::to_string(i) : i == n ? "" : "alt";
            EXPECT_EQ(std::string(fields[i]), want) << "escape in field " << n << ", field " << i;
        }
        EXPECT_EQ(run.overruns, 0);
        EXPECT_EQ(run.keys_left, 0u);
    }
}

// Every field takes no more than it holds; s2 takes what the form allows.
TEST(Maske, EveryFieldIsHeldWithinItsCapacity) {
    reset_program_state();
    const std::string lang(100, 'x');
    DialogRun run = run_dialog(form(lang, lang, lang, lang, lang, lang), [] { Maske(); });
    EXPECT_EQ(std::strlen(s1), sizeof s1 - 1);
    EXPECT_EQ(std::strlen(a1), sizeof a1 - 1);
    EXPECT_EQ(std::strlen(s2), FORM_S2_CAP - 1);
    EXPECT_EQ(std::strlen(a2), sizeof a2 - 1);
    EXPECT_EQ(std::strlen(thema), sizeof thema - 1);
    EXPECT_EQ(std::strlen(art), sizeof art - 1);
    EXPECT_EQ(run.overruns, 0);
}

TEST(DatenEingabe, AcceptsOnReturnDropsOnOtherKeysAndEndsOnEscape) {
    reset_program_state();
    std::strcpy(Aktuelles_File, "unbenutzt.vok");
    std::strcpy(Sprache1, "Deutsch");
    anzahl_test = 7;
    last_fehler_flag = 1;
    std::vector<uint16_t> script = form("Haus", "das", "house", "", "", "s") + keys("\r") +
                                   form("Baum", "der", "tree") + keys("x") +  // cancelled
                                   form("Auto", "", "car", "", "L2", "") + keys("\r") +
                                   form("Haus", "", "home") + keys("\r") +  // merges, still 2 changes
                                   keys("Kat\033");
    DialogRun run = run_dialog(script, [] { DatenEingabe(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(words(), "Auto|Haus");
    EXPECT_EQ(Anzahl_Changes, 6);
    DUMMY* haus = find_entry("Haus");
    ASSERT_NE(haus, nullptr);
    EXPECT_STREQ(haus->Sprache2, "house,home");
    EXPECT_STREQ(haus->Art, "Sub.");
    EXPECT_STREQ(haus->Artikel2, "-");
    // Typed entries start afresh whatever the globals held before.
    EXPECT_EQ(haus->Anzahl_Test, 0);
    EXPECT_EQ(haus->Anzahl_Fehler, 0);
    EXPECT_EQ(haus->Last_Fehler_Flag, -1);
    EXPECT_EQ(run.screen.row(7), "       VOKABEL TRAINER / W\224RTERBUCH       D A T E N E I N G A B E") << run.screen.dump();
    std::vector<Screen> p = pages(run.output);
    ASSERT_GE(p.size(), 1u);
    EXPECT_EQ(p[0].row(21), "              ( RET ) Werte Ok      ( )  Cancel") << p[0].dump();
}

struct SafetyCase {
    const char* name;
    int16_t start;
    int entries;
    bool written;
    int16_t changes_after;
};

class SafetyCopy : public ::testing::TestWithParam<SafetyCase> {};

TEST_P(SafetyCopy, IsWrittenWhenTheCountReaches40) {
    const SafetyCase& c = GetParam();
    reset_program_state();
    std::string dir = make_scratch_dir("dialog-safety");
    std::string file = dir + "/sicher.vok";
    std::strcpy(Aktuelles_File, file.c_str());
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
    Anzahl_Changes = c.start;
    std::vector<uint16_t> script;
    for (int i = 0; i < c.entries; ++i) {
        // Letters only: the dictionary order passes over digits, so "w01" would merge into "w00".
        std::string w = std::string("Wort") + static_cast<char>('a' + i);
        script = script + form(w, "", "x") + keys("\r");
    }
    script = script + keys("\033");
    DialogRun run = run_dialog(script, [] { DatenEingabe(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(Anzahl_Changes, c.changes_after);
    std::vector<std::string> lines = lines_of(read_file(file), "\r\n");
    if (c.written) {
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.entries) + 1);
        EXPECT_EQ(lines[0], "Deutsch Englisch ");
        EXPECT_EQ(count(run.output, "S I C H E R H E I T S K O P I E"), 1u);
    } else {
        EXPECT_TRUE(lines.empty());
        EXPECT_EQ(run.output.find("S I C H E R H E I T S K O P I E"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, SafetyCopy,
                         ::testing::Values(SafetyCase{"NineteenFromZero", 0, 19, false, 38},
                                           SafetyCase{"TwentyFromZero", 0, 20, true, 0},
                                           SafetyCase{"SeventeenFromFive", 5, 17, false, 39},
                                           SafetyCase{"EighteenFromFive", 5, 18, true, 0}), NameOfCase());

// A safety copy that could not be written shows why, offers another name (Escape here),
// keeps the changes counted, and is tried again only after another 40 changes.
TEST(DatenEingabe, UnwrittenSafetyCopyKeepsTheChangesCountedAndWaitsFortyMore) {
    for (const char* name : {"/nonexistent-dir/x/sicher.vok", ""}) {
        reset_program_state();
        std::strcpy(Aktuelles_File, name);
        Aufruf = 17;  // a selection was made before
        Anzahl_Changes = 38;
        const std::vector<uint16_t> failed = keys("x\033");  // the failure's key, no other name
        std::vector<uint16_t> script = form("a", "", "x") + keys("\r") + failed;  // 40: tried
        for (int i = 0; i < 19; ++i) script = script + form(std::string("w") + char('a' + i), "", "y") + keys("\r");  // up to 78
        script = script + form("zz", "", "y") + keys("\r") + failed;  // 80: tried again
        if (!*name) script = keys("\033") + script;  // the selection it opens is abandoned
        script = script + keys("\033");
        DialogRun run = run_dialog(script, [] { DatenEingabe(); });
        EXPECT_EQ(run.overruns, 0) << name;
        EXPECT_EQ(run.keys_left, 0u) << name;
        EXPECT_EQ(Anzahl_Changes, 80) << name;
        EXPECT_EQ(count(run.output, "S I C H E R H E I T S K O P I E"), 2u) << name;
        EXPECT_EQ(count(run.output, "Die Daten konnten nicht gesichert werden"), 2u) << name;
        EXPECT_EQ(count(run.output, "Sichern unter anderem Namen"), 2u) << name;
        EXPECT_EQ(words().substr(0, 2), "a|") << name;
    }
}

TEST(DatenEingabe, NoMemoryShowsTheNoticeAndEnds) {
    reset_program_state();
    std::strcpy(Aktuelles_File, "unbenutzt.vok");
    add_entry(Fields("Alt", "old").a1("der").a2("the").thema("L1").art("s"));
    Anzahl_Changes = 0;
    vok_db_fail_allocation_after(0);
    std::vector<uint16_t> script = form("Neu", "", "new") + keys("\r") + keys("x");
    DialogRun run = run_dialog(script, [] { DatenEingabe(); });
    vok_db_fail_allocation_after(-1);
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_TRUE(run.screen.contains("Oh jeh kein freier Speicher mehr")) << run.screen.dump();
    EXPECT_EQ(words(), "Alt");
    EXPECT_EQ(Anzahl_Changes, 1);  // the store counted the failed entry; the dialog did not go on
}

// A word that is there already, whose new meanings cannot be joined to it: the same notice,
// and the entry as it was.
TEST(DatenEingabe, NoMemoryForTheJoinedMeaningsShowsTheNotice) {
    reset_program_state();
    std::strcpy(Aktuelles_File, "unbenutzt.vok");
    add_entry(Fields("Alt", "old").a1("der").a2("the").thema("L1").art("s"));
    vok_db_fail_allocation_after(3);  // the record and its two texts, then the joined list
    std::vector<uint16_t> script = form("Alt", "", "aged") + keys("\r") + keys("x");
    DialogRun run = run_dialog(script, [] { DatenEingabe(); });
    vok_db_fail_allocation_after(-1);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_TRUE(run.screen.contains("Oh jeh kein freier Speicher mehr")) << run.screen.dump();
    EXPECT_EQ(words(), "Alt");
    EXPECT_STREQ(Root.Next->Sprache2, "old");
}

TEST(DatenEingabe, OpensTheSelectionWithoutAFileAndGoesOnAfterEscape) {
    reset_program_state();
    DialogRun run = run_dialog(keys("\033") + form("Haus", "", "house") + keys("\r\033"), [] { DatenEingabe(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_NE(run.output.find("DATENBANK  AUSWAHL"), std::string::npos);
    EXPECT_EQ(words(), "Haus");
    EXPECT_EQ(Aufruf, 0);
}

}  // namespace
