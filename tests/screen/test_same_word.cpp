// Two different words never become one entry: typing, changing and merging a file keep
// words apart that the dictionary order alone calls equal, and still join the same word.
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

namespace {

using namespace dialog_test;

struct Pair {
    const char* first;   // in the list
    const char* second;  // typed, changed to or merged from a file
    bool same;
};

// Both orders of a pair that is kept apart give two entries, the new one in front of the old
// one (the walk stops at the first entry that does not sort before it).
const Pair kPairs[] = {
    {"Haus", "haus", true},
    {"Haus", "HAUS", true},
    {"Haus ", "Haus", true},
    {"Haus", "Haus  ", true},
    {"Caf\202", "cafe", true},
    {"Stra\341e", "stra\341e", true},
    {"H\224lle", "H\201lle", false},
    {"Gr\224\341e", "Gr\201\341e", false},
    {"K\204se", "K\204se2", false},
    {"K\204se2", "K\204se", false},
    {"D\204ne", "D\201ne", false},
    {"Haus", "Haus 2", false},
    {"Haus-Boot", "Haus Boot", false},
    {"Haus-Boot", "haus-boot", true},
};


// What the list must be after the pair: one entry with both meanings, or two.
void expect_result(const Pair& p) {
    if (p.same) {
        ASSERT_NE(Root.Next, nullptr) << p.second;
        EXPECT_EQ(Root.Next->Next, nullptr) << p.first << " / " << p.second;
        EXPECT_STREQ(Root.Next->Sprache2, "one,two") << p.first << " / " << p.second;
    } else {
        EXPECT_EQ(words(), std::string(p.second) + "|" + p.first);
        ASSERT_NE(find_entry(p.first), nullptr) << p.first;
        EXPECT_STREQ(find_entry(p.first)->Sprache2, "one");
        ASSERT_NE(find_entry(p.second), nullptr) << p.second;
        EXPECT_STREQ(find_entry(p.second)->Sprache2, "two");
    }
}

void setup() {
    reset_program_state();
    std::strcpy(Aktuelles_File, "unbenutzt.vok");
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
}

// The words alone, neither with an article nor with a word class.
bool same(const char* a, const char* b) { return vok_same_word({a, "", ""}, {b, "-", "-"}); }

TEST(SameWord, TheStoreTellsWordsApart) {
    for (const Pair& p : kPairs) {
        EXPECT_EQ(same(p.first, p.second), p.same) << p.first << " / " << p.second;
        EXPECT_EQ(same(p.second, p.first), p.same) << p.second << " / " << p.first;
    }
    EXPECT_FALSE(same("Haus", "Maus"));
    EXPECT_TRUE(same("\tHaus", " Haus"));
    EXPECT_FALSE(same(" Haus", "Haus"));  // a blank in front weighs: not equal in order
}

TEST(SameWord, Typing) {
    for (const Pair& p : kPairs) {
        setup();
        if (std::string(p.first).back() == ' ' || std::string(p.second).back() == ' ') continue;
        DialogRun run = run_dialog(form(p.first, "", "one") + keys("\r") + form(p.second, "", "two") + keys("\r") +
                                       keys("\033"),
                                   [] { DatenEingabe(); });
        EXPECT_EQ(run.overruns, 0);
        expect_result(p);
    }
}

TEST(SameWord, Changing) {
    for (const Pair& p : kPairs) {
        setup();
        add_entry(Fields(p.first, "one").a1("der").a2("the").thema("L1").art("s"));
        add_entry(Fields("Zebra", "two").a1("der").a2("the").thema("L1").art("s"));
        DialogRun run = run_dialog(form("Zebra") + keys("\r") + keys("u") + form(p.second) + keys("\r") + keys("\033"),
                                   [] { SuchDb(); });
        EXPECT_EQ(run.overruns, 0);
        expect_result(p);
    }
}

TEST(SameWord, MergingAFile) {
    const std::string dir = make_scratch_dir("same-word-merge");
    for (const Pair& p : kPairs) {
        setup();
        add_entry(Fields(p.first, "one").a1("der").a2("the").thema("L1").art("s"));
        const std::string file = dir + "/dazu.vok";
        write_file(file, std::string("Deutsch Englisch \r\n") + p.second + "|-|two|-|-|-| 0 0 -1 \r\n");
        DialogRun run = run_dialog(keys(file + "\r"), [] { load_into(); });
        EXPECT_EQ(run.overruns, 0);
        expect_result(p);
    }
}

}  // namespace
