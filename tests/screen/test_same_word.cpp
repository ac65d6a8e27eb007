// Two different words never become one entry: typing, changing and merging a file keep
// words apart that the dictionary order alone calls equal, and still join the same word.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog.h"
#include "dialog_helpers.h"
#include "pty_program.h"
#include "same_word_cases.h"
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

namespace {

using namespace dialog_test;

// Words with their articles and word classes: two entries when article or class differ
// where both are given, else one. A pair kept apart gives the new entry in front of the old
// one, where the walk stopped.
void expect_angaben_result(const SameWordCase& c) {
    const std::string both = std::string(c.wort1) + "|" + c.artikel1 + "|" + c.art1 + " / " + c.wort2 + "|" +
                             c.artikel2 + "|" + c.art2;
    if (c.same) {
        ASSERT_NE(Root.Next, nullptr) << both;
        EXPECT_EQ(Root.Next->Next, nullptr) << both;
        EXPECT_STREQ(Root.Next->Sprache2, "one,two") << both;
        EXPECT_STREQ(Root.Next->Sprache1, c.wort1) << both;  // merging adds meanings only
    } else {
        EXPECT_EQ(words(), std::string(c.wort2) + "|" + c.wort1) << both;
        ASSERT_NE(Root.Next, nullptr) << both;
        ASSERT_NE(Root.Next->Next, nullptr) << both;
        EXPECT_STREQ(Root.Next->Sprache2, "two") << both;
        EXPECT_STREQ(Root.Next->Next->Sprache2, "one") << both;
    }
}

TEST(SameWordWithArticle, TheStoreTellsThemApart) {
    for (const SameWordCase& c : kSameWordCases) {
        // As the store holds them: the class letter spelled out.
        auto klasse = [](const char* k) { return *k == 'S' ? "Sub." : *k == 'V' ? "Verb" : k; };
        EXPECT_EQ(vok_same_word({c.wort1, c.artikel1, klasse(c.art1)}, {c.wort2, c.artikel2, klasse(c.art2)}), c.same)
            << c.wort1 << "|" << c.artikel1 << " / " << c.wort2 << "|" << c.artikel2;
        EXPECT_EQ(vok_same_word({c.wort2, c.artikel2, klasse(c.art2)}, {c.wort1, c.artikel1, klasse(c.art1)}), c.same)
            << c.wort2 << "|" << c.artikel2 << " / " << c.wort1 << "|" << c.artikel1;
    }
}

TEST(SameWordWithArticle, Typing) {
    for (const SameWordCase& c : kSameWordCases) {
        setup();
        DialogRun run = run_dialog(form(c.wort1, c.artikel1, "one", "", "", c.art1) + keys("\r") +
                                       form(c.wort2, c.artikel2, "two", "", "", c.art2) + keys("\r") + keys("\033"),
                                   [] { DatenEingabe(); });
        EXPECT_EQ(run.overruns, 0);
        expect_angaben_result(c);
    }
}

TEST(SameWordWithArticle, Changing) {
    for (const SameWordCase& c : kSameWordCases) {
        setup();
        add_entry(Fields(c.wort1, "one").a1(c.artikel1).art(c.art1));
        add_entry(Fields("Zebra", "two").a1("das").art("S"));
        DialogRun run = run_dialog(form("Zebra") + keys("\r") + keys("u") +
                                       form(c.wort2, c.artikel2, "", "", "", c.art2) + keys("\r") + keys("\033"),
                                   [] { SuchDb(); });
        EXPECT_EQ(run.overruns, 0);
        expect_angaben_result(c);
    }
}

TEST(SameWordWithArticle, MergingAFile) {
    const std::string dir = make_scratch_dir("same-word-article-merge");
    for (const SameWordCase& c : kSameWordCases) {
        setup();
        add_entry(Fields(c.wort1, "one").a1(c.artikel1).art(c.art1));
        const std::string file = dir + "/dazu.vok";
        write_file(file, std::string("Deutsch Englisch \r\n") + c.wort2 + "|" + c.artikel2 + "|two|-|-|" + c.art2 +
                             "| 0 0 -1 \r\n");
        DialogRun run = run_dialog(keys(file + "\r"), [] { load_into(); });
        EXPECT_EQ(run.overruns, 0);
        expect_angaben_result(c);
    }
}

}  // namespace
