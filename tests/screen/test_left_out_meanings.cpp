// Meanings that do not fit the meaning list of an entry with the same word (longer than 29
// characters, or past the list's 79) are never dropped without a word: B and C say them in
// the form and wait for a key, J counts them in one notice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog.h"
#include "dialog_helpers.h"
#include "pty_program.h"
#include "test_state.h"
#include "vok_db.h"
#include "vokabel.h"

using namespace dialog_test;

namespace {

const std::string LONG = "a building where people live in";  // 31 characters
const std::string SAID = "Nicht aufgenommen (zu lang) :";

// The notice stands below the form, on rows of its own, and the form keeps its header: a
// line end on the last row would have scrolled the whole screen up by one.
void expect_said_in_place(const Screen& s, const std::string& text) {
    EXPECT_EQ(s.row(1), "     " + std::string(70, '-')) << s.dump();
    EXPECT_EQ(s.row(22), "        " + SAID) << s.dump();
    EXPECT_EQ(s.row(23), "           " + text) << s.dump();
    EXPECT_EQ(s.row(24), "        Meldung mit Tastendruck best\204tigen") << s.dump();
    EXPECT_EQ(s.row(25), "") << s.dump();
}

void with_haus() {
    reset_program_state();
    std::strcpy(Aktuelles_File, "unbenutzt.vok");
    add_entry(Fields("Haus", "house").a1("das").a2("the").thema("L1").art("s"));
    Anzahl_Changes = 0;
}

TEST(LeftOutMeanings, SaidInTheFormOfB) {
    with_haus();
    // The key after the entry is the notice's: the next form starts empty.
    DialogRun run = run_dialog(form("Haus", "", LONG + ",home") + keys("\r") + keys("x") + keys("\033"),
                               [] { DatenEingabe(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_STREQ(find_entry("Haus")->Sprache2, "house,home");
    std::vector<Screen> p = pages(run.output);
    ASSERT_GE(p.size(), 2u);
    const Screen& form_page = p[p.size() - 2];
    expect_said_in_place(form_page, LONG);
    EXPECT_TRUE(form_page.contains("Haus")) << "said in the form it was typed in";
    EXPECT_EQ(p.back().row(11).find('x'), std::string::npos) << p.back().dump();
}

TEST(LeftOutMeanings, AMeaningThatFitsSaysNothing) {
    with_haus();
    DialogRun run = run_dialog(form("Haus", "", "home") + keys("\r") + keys("\033"), [] { DatenEingabe(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_STREQ(find_entry("Haus")->Sprache2, "house,home");
    EXPECT_EQ(run.output.find("Nicht aufgenommen"), std::string::npos);
}

// A change in C whose word is that of another entry: the meanings joined to it, the one
// that does not fit said.
TEST(LeftOutMeanings, SaidInTheFormOfC) {
    with_haus();
    add_entry(Fields("Zebra", "zebra").a1("das").a2("the").thema("L1").art("s"));
    DialogRun run = run_dialog(form("Zebra") + keys("\r") + keys("u") + form("Haus", "", LONG) + keys("\r") +
                                   keys("x") + keys("\033"),
                               [] { SuchDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(words(), "Haus");
    EXPECT_STREQ(find_entry("Haus")->Sprache2, "house");
    std::vector<Screen> p = pages(run.output);
    ASSERT_GE(p.size(), 2u);
    expect_said_in_place(p[p.size() - 2], LONG);
}

// The longest meaning the form takes, left out whole, still fits its row.
TEST(LeftOutMeanings, TheLongestTypedMeaningFitsItsRow) {
    with_haus();
    const std::string longest(FORM_S2_CAP - 1, 'w');
    DialogRun run = run_dialog(form("Haus", "", longest) + keys("\r") + keys("x") + keys("\033"),
                               [] { DatenEingabe(); });
    EXPECT_EQ(run.overruns, 0);
    std::vector<Screen> p = pages(run.output);
    ASSERT_GE(p.size(), 2u);
    expect_said_in_place(p[p.size() - 2], longest);
}

// J: one notice for the whole file, with the count; a file without such meanings shows none.
TEST(LeftOutMeanings, CountedInOneNoticeAfterJ) {
    struct Case {
        std::string records;
        const char* said;  // nullptr: no notice
    } cases[] = {
        {"Haus|-|" + LONG + ",home|-|-|-| 0 0 -1 \r\n" + "haus|-|" + LONG + "2|-|-|-| 0 0 -1 \r\n" +
             "Maus|-|" + LONG + "|-|-|-| 0 0 -1 \r\n",
         "2 Bedeutungen wurden nicht aufgenommen :"},
        {"Haus|-|" + LONG + "|-|-|-| 0 0 -1 \r\n", "1 Bedeutung wurde nicht aufgenommen :"},
        {"Haus|-|home|-|-|-| 0 0 -1 \r\n", nullptr},
    };
    const std::string dir = make_scratch_dir("left-out-j");
    for (const Case& c : cases) {
        with_haus();
        const std::string file = dir + "/dazu.vok";
        write_file(file, "Deutsch Englisch\r\n" + c.records);
        DialogRun run = run_dialog(keys(file + "\r") + (c.said ? keys("x") : std::vector<uint16_t>{}),
                                   [] { load_into(); });
        EXPECT_EQ(run.overruns, 0) << c.records;
        EXPECT_EQ(run.keys_left, 0u) << c.records;
        if (!c.said) {
            EXPECT_EQ(run.output.find("nicht aufgenommen"), std::string::npos) << run.output;
            continue;
        }
        const Screen& s = run.screen;
        EXPECT_EQ(s.row(7), "       VOKABEL TRAINER / W\224RTERBUCH        H I N W E I S") << s.dump();
        EXPECT_EQ(s.row(12), std::string("        ") + c.said) << s.dump();
        EXPECT_EQ(s.row(13), "        Bei Eintr\204gen mit demselben Wort war eine l\204nger als 29 Zeichen") << s.dump();
        EXPECT_EQ(s.row(14), "        oder die Liste der Bedeutungen w\204re l\204nger als 79 geworden.") << s.dump();
        EXPECT_EQ(std::string(find_entry("Haus")->Sprache2).find(LONG), std::string::npos);
    }
}

// What B left out was said in B: a J after it that merges nothing counts none of it.
TEST(LeftOutMeanings, AJAfterBCountsOnlyItsOwn) {
    const std::string dir = make_scratch_dir("left-out-b-j");
    write_file(dir + "/dazu.vok", "Deutsch Englisch\r\nHaus|-|home|-|-|-| 0 0 -1 \r\n");
    for (const std::string name : {"fehlt.vok", "dazu.vok"}) {
        with_haus();
        DialogRun run = run_dialog(keys("B") + form("Haus", "", LONG) + keys("\r") + keys("x") + keys("\033") +
                                       keys("J") + keys(dir + "/" + name + "\r") + keys("Qx"),
                                   [] { Hauptmenue(); });
        EXPECT_EQ(run.overruns, 0) << name;
        EXPECT_EQ(run.keys_left, 0u) << name;
        EXPECT_NE(run.output.find("Nicht aufgenommen (zu lang)"), std::string::npos) << name;
        EXPECT_EQ(run.output.find("Bedeutung wurde nicht aufgenommen"), std::string::npos) << name;
        EXPECT_EQ(run.output.find("Bedeutungen wurden nicht aufgenommen"), std::string::npos) << name;
    }
}

}  // namespace
