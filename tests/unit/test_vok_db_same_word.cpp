// Where a new word goes when the dictionary order calls it equal to entries that hold other
// words: into the first entry of that run with the same word, else where the walk stopped.
#include <gtest/gtest.h>

#include <string>

#include "test_state.h"
#include "vok_db.h"
#include "vokabel.h"

namespace {

std::string list() {
    std::string out;
    for (const DUMMY* e = Root.Next; e; e = e->Next) out += std::string(out.empty() ? "" : " ") + e->Sprache1 + "=" + e->Sprache2;
    return out;
}

void add(const char* w, const char* m) {
    set_working_fields(Fields(w, m).a1("-").a2("-").thema("-").art("-"));
    ASSERT_EQ(AddDatensatz(), 1);
}

void load(const char* w, const char* m) {
    set_working_fields(Fields(w, m).a1("-").a2("-").thema("-").art("-"));
    ASSERT_EQ(FirstAdd(), 1);
}

TEST(SameWordPlace, MergesIntoTheFirstSameWordOfTheEqualRun) {
    reset_program_state();
    add("H\224lle", "hell");
    add("H\201lle", "cover");  // equal in order: in front of the entry where the walk stopped
    EXPECT_EQ(list(), "H\201lle=cover H\224lle=hell");
    add("H\224lle", "inferno");  // behind the first entry of the run
    EXPECT_EQ(list(), "H\201lle=cover H\224lle=hell,inferno");
    add("H\204lle", "x");
    EXPECT_EQ(list(), "H\204lle=x H\201lle=cover H\224lle=hell,inferno");
    add("h\201lle", "case");
    EXPECT_EQ(list(), "H\204lle=x H\201lle=cover,case H\224lle=hell,inferno");
    EXPECT_TRUE(vok_db_last_merge().merged);
    EXPECT_EQ(vok_db_last_merge().entry, Root.Next->Next);
}

TEST(SameWordPlace, OnlyTheRunRightBehindCounts) {
    reset_program_state();
    // A file out of order: the second "H\201lle" is not right behind the first equal entry.
    load("H\224lle", "hell");
    load("Zebra", "zebra");
    load("H\201lle", "cover");
    add("H\201lle", "case");
    EXPECT_EQ(list(), "H\201lle=case H\224lle=hell Zebra=zebra H\201lle=cover");
    add("Zebra", "stripes");
    EXPECT_EQ(list(), "H\201lle=case H\224lle=hell Zebra=zebra,stripes H\201lle=cover");
}

TEST(SameWordPlace, ChangingKeepsWordsApartToo) {
    reset_program_state();
    add("K\204se", "cheese");
    add("Zebra", "zebra");
    set_working_fields(Fields("K\204se2", "cheese 2").a1("-").a2("-").thema("-").art("-"));
    ASSERT_EQ(ChangeDatensatz(Root.Next->Next), 1);
    EXPECT_EQ(list(), "K\204se2=cheese 2 K\204se=cheese");
    EXPECT_FALSE(vok_db_last_merge().merged);
    set_working_fields(Fields("k\204se", "curd").a1("-").a2("-").thema("-").art("-"));
    ASSERT_EQ(ChangeDatensatz(Root.Next), 1);
    EXPECT_EQ(list(), "K\204se=cheese,curd");
    EXPECT_TRUE(vok_db_last_merge().merged);
}

}  // namespace

namespace {

TEST(SameWordPlace, FindWordGivesTheEntryAnAddWouldMergeInto) {
    reset_program_state();
    load("H\224lle", "hell");
    load("Zebra", "zebra");
    load("H\201lle", "cover");
    for (int i = 0; i < 100; ++i) {  // long enough for more than one node of the order index
        const std::string w = "W" + std::to_string(1000 + i);
        load(w.c_str(), "w");
    }
    EXPECT_EQ(vok_db_find_word({"h\224lle", "-", "-"}), Root.Next);
    EXPECT_EQ(vok_db_find_word({"H\201lle", "-", "-"}), nullptr);  // not right behind the equal run
    EXPECT_EQ(vok_db_find_word({"zebra", "-", "-"}), Root.Next->Next);
    EXPECT_EQ(vok_db_find_word({"W1050", "-", "-"}), nullptr) << "out of order: the walk stops at Zebra";
    EXPECT_EQ(vok_db_find_word({"Hxlle", "-", "-"}), nullptr);
    add("W1050", "x");
    EXPECT_FALSE(vok_db_last_merge().merged);
    EXPECT_EQ(vok_db_find_word({"W1050", "-", "-"}), vok_db_last_merge().entry);
}

}  // namespace

namespace {

std::string list_with_articles() {
    std::string out;
    for (const DUMMY* e = Root.Next; e; e = e->Next)
        out += std::string(out.empty() ? "" : " ") + e->Sprache1 + "|" + e->Artikel1 + "|" + e->Art + "=" + e->Sprache2;
    return out;
}

void add_with(const char* w, const char* artikel, const char* klasse, const char* m) {
    set_working_fields(Fields(w, m).a1(artikel).a2("-").thema("-").art(klasse));
    ASSERT_EQ(AddDatensatz(), 1);
}

// Where a word goes in a run of entries that vergleiche calls equal: into the one with the
// same word, article and class, else into the first with the same word, else in front of
// the run, or behind it with the placement behind the run.
TEST(SameWordPlace, TheSameArticleAndClassFirstThenTheFirstThatAgrees) {
    struct Case {
        const char* wort;
        const char* artikel;
        const char* klasse;
        const char* where_the_walk_stops;  // the list afterwards
        const char* behind_the_run;
    };
    // Each on the list Haus|-|- = a, Haus|das|Sub. = b, Haus 2|die|Sub. = c (loaded so: one run
    // of words that sort as one).
    const Case cases[] = {
        {"Haus", "das", "S", "Haus|-|-=a Haus|das|Sub.=b,n Haus 2|die|Sub.=c",
         "Haus|-|-=a Haus|das|Sub.=b,n Haus 2|die|Sub.=c"},
        {"haus", "der", "", "Haus|-|-=a,n Haus|das|Sub.=b Haus 2|die|Sub.=c",
         "Haus|-|-=a,n Haus|das|Sub.=b Haus 2|die|Sub.=c"},
        {"Haus", "", "", "Haus|-|-=a,n Haus|das|Sub.=b Haus 2|die|Sub.=c",
         "Haus|-|-=a,n Haus|das|Sub.=b Haus 2|die|Sub.=c"},
        {"Haus 2", "-", "V", "Haus 2|-|Verb=n Haus|-|-=a Haus|das|Sub.=b Haus 2|die|Sub.=c",
         "Haus|-|-=a Haus|das|Sub.=b Haus 2|die|Sub.=c Haus 2|-|Verb=n"},
        {"Haus 2", "die", "", "Haus|-|-=a Haus|das|Sub.=b Haus 2|die|Sub.=c,n",
         "Haus|-|-=a Haus|das|Sub.=b Haus 2|die|Sub.=c,n"},
        {"Haus-", "die", "S", "Haus-|die|Sub.=n Haus|-|-=a Haus|das|Sub.=b Haus 2|die|Sub.=c",
         "Haus|-|-=a Haus|das|Sub.=b Haus 2|die|Sub.=c Haus-|die|Sub.=n"},
    };
    for (VokPlacement placement : {VokPlacement::kWhereTheWalkStops, VokPlacement::kBehindTheRun}) {
        for (const Case& c : cases) {
            reset_program_state();
            // "Haus", "H\201lle" and "Haus" sort as one: one run.
            set_working_fields(Fields("Haus", "a").a1("-").a2("-").thema("-").art("-"));
            ASSERT_EQ(FirstAdd(), 1);
            set_working_fields(Fields("Haus", "b").a1("das").a2("-").thema("-").art("Sub."));
            ASSERT_EQ(FirstAdd(), 1);
            set_working_fields(Fields("Haus 2", "c").a1("die").a2("-").thema("-").art("Sub."));
            ASSERT_EQ(FirstAdd(), 1);
            vok_db_set_placement(placement);
            add_with(c.wort, c.artikel, c.klasse, "n");
            vok_db_set_placement(VokPlacement::kWhereTheWalkStops);
            EXPECT_EQ(list_with_articles(), placement == VokPlacement::kBehindTheRun ? c.behind_the_run
                                                                                     : c.where_the_walk_stops)
                << c.wort << "|" << c.artikel << "|" << c.klasse;
        }
    }
}

// Behind the run, the order index keeps up: a long list of words that sort as one in runs,
// brought in in order, stays in that order and is found again.
TEST(SameWordPlace, BehindTheRunKeepsTheOrderOfALongList) {
    reset_program_state();
    vok_db_set_placement(VokPlacement::kBehindTheRun);
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        const std::string w = "W" + std::string(1, char('a' + (i / 30) % 26)) + std::to_string(i % 30);
        const char* artikel = i % 3 == 0 ? "der" : i % 3 == 1 ? "das" : "die";
        set_working_fields(Fields(w.c_str(), "m").a1(artikel).a2("-").thema("-").art("S"));
        ASSERT_EQ(AddDatensatz(), 1);
        if (i < 780) expected += w + "|" + artikel + " ";
    }
    vok_db_set_placement(VokPlacement::kWhereTheWalkStops);
    std::string got;
    int n = 0;
    for (const DUMMY* e = Root.Next; e && n < 780; e = e->Next, ++n) got += std::string(e->Sprache1) + "|" + e->Artikel1 + " ";
    EXPECT_EQ(got, expected);
    // Words 780 on are those of 0 on again (the letters go round): each merged into its own.
    EXPECT_EQ(n, 780);
    for (int i = 0; i < 780; i += 7) {
        const std::string w = "W" + std::string(1, char('a' + (i / 30) % 26)) + std::to_string(i % 30);
        const char* artikel = i % 3 == 0 ? "der" : i % 3 == 1 ? "das" : "die";
        const DUMMY* e = vok_db_find_word({w.c_str(), artikel, "Sub."});
        ASSERT_NE(e, nullptr) << w;
        EXPECT_STREQ(e->Artikel1, artikel) << w;
    }
}

}  // namespace
