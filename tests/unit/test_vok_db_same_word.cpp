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
