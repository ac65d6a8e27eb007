// The store: insertion and merging in language-1 order, update, change, delete, the memory
// failures, the merging of meanings and the search by example.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "test_seams.h"
#include "test_state.h"
#include "util.h"
#include "vok_db.h"
#include "vokabel.h"

namespace {

void add(const char* w1, const char* w2 = "x") {
    set_working_fields(Fields(w1, w2));
    ASSERT_EQ(AddDatensatz(), 1);
}

void first(const char* w1, const char* w2 = "x") {
    set_working_fields(Fields(w1, w2));
    ASSERT_EQ(FirstAdd(), 1);
}

std::vector<std::string> meanings() {
    std::vector<std::string> out;
    for (DUMMY* e = Root.Next; e; e = e->Next) out.emplace_back(e->Sprache2);
    return out;
}

DUMMY* nth(int n) {
    DUMMY* e = Root.Next;
    while (e && n-- > 0) e = e->Next;
    return e;
}

// Both directions of the links, Root and Data_Last_Entry.
void expect_links_sound() {
    const DUMMY* prev = &Root;
    const DUMMY* e = Root.Next;
    while (e) {
        ASSERT_EQ(e->Last, prev);
        prev = e;
        e = e->Next;
    }
    EXPECT_EQ(Data_Last_Entry, prev == &Root ? nullptr : prev);
}

using Words = std::vector<std::string>;

TEST(VokDbAdd, IntoEmptyListBecomesOnlyEntry) {
    reset_program_state();
    add("Haus");
    ASSERT_NE(Root.Next, nullptr);
    EXPECT_EQ(Root.Next, Data_Last_Entry);
    EXPECT_EQ(Root.Next->Last, &Root);
    EXPECT_EQ(Root.Next->Next, nullptr);
    EXPECT_EQ(Anzahl_Changes, 1);
}

TEST(VokDbAdd, WordBeforeAllBecomesFirst) {
    reset_program_state();
    add("Haus");
    add("Kind");
    DUMMY* old_first = Root.Next;
    add("Apfel");
    EXPECT_EQ(words(), "Apfel|Haus|Kind");
    EXPECT_EQ(old_first->Last, Root.Next);
    expect_links_sound();
}

TEST(VokDbAdd, WordAfterAllIsAppended) {
    reset_program_state();
    add("Apfel");
    add("Haus");
    add("Zebra");
    EXPECT_STREQ(Data_Last_Entry->Sprache1, "Zebra");
    EXPECT_EQ(words(), "Apfel|Haus|Zebra");
    expect_links_sound();
}

TEST(VokDbAdd, OrderFollowsWordWeights) {
    reset_program_state();
    for (const char* w : {"Birne", "B\204r", "Bar", "apfel", "Haus 2", "a-b", "ab", "Hausboot"})
        add(w);
    // "\204" and "-" weigh 0, below "A", like the end of a word.
    EXPECT_EQ(words(), "a-b|ab|apfel|B\204r|Bar|Birne|Haus 2|Hausboot");
    expect_links_sound();
}

TEST(VokDbAdd, EqualWordMergesMeaningsAndStillCounts) {
    reset_program_state();
    add("Haus", "house");
    add("Kind", "child");
    set_working_fields(Fields("haus", "home").a1("das").a2("the").thema("L9").art("v").stats(5, 4, 1));
    ASSERT_EQ(AddDatensatz(), 1);
    EXPECT_EQ(words(), "Haus|Kind");
    EXPECT_STREQ(Root.Next->Sprache2, "house,home");
    EXPECT_STREQ(Root.Next->Artikel1, "-");  // the existing entry keeps its own fields
    EXPECT_EQ(Root.Next->Anzahl_Test, 0);
    EXPECT_EQ(Anzahl_Changes, 3);
}

TEST(VokDbAdd, UnsortedListMergesOnlyBeforeFirstLaterWord) {
    reset_program_state();
    first("Haus", "a");
    first("Zebra", "z");
    first("Haus", "b");
    add("HAUS", "c");  // the first equal entry takes it
    EXPECT_EQ(meanings(), (Words{"a,c", "z", "b"}));
    add("Kind", "k");  // before Zebra, the first entry that sorts after it
    add("Zz", "q");    // nothing after it: appended behind the second Haus
    EXPECT_EQ(words(), "Haus|Kind|Zebra|Haus|Zz");
    add("haus", "d");
    EXPECT_EQ(meanings(), (Words{"a,c,d", "k", "z", "b", "q"}));
    expect_links_sound();
}

TEST(VokDbAssign, CutsDefaultsAndWordClass) {
    reset_program_state();
    set_working_fields(Fields("Tisch", "table").a1("dies").thema("Grammatik1").art("s"));
    ASSERT_EQ(AddDatensatz(), 1);
    const DUMMY* e = Root.Next;
    EXPECT_STREQ(e->Artikel1, "die");
    EXPECT_STREQ(e->Thema, "Grammatik");
    EXPECT_STREQ(e->Art, "Sub.");
    EXPECT_STREQ(e->Artikel2, "-");
    EXPECT_STREQ(a1, "die");
    EXPECT_STREQ(thema, e->Thema);
    EXPECT_STREQ(art, "Sub.");
}

TEST(VokDbAssign, EmptyFieldsTakeLessonAndDash) {
    reset_program_state();
    std::strcpy(Lektion, "L3");
    set_working_fields(Fields());
    assign_data();
    EXPECT_STREQ(s1, "-");
    EXPECT_STREQ(s2, "-");
    EXPECT_STREQ(a1, "-");
    EXPECT_STREQ(a2, "-");
    EXPECT_STREQ(thema, "L3");
    EXPECT_STREQ(art, "-");
}

TEST(VokDbAssign, LongLessonIsCutToTopic) {
    reset_program_state();
    std::strcpy(Lektion, "Eine sehr lange Lektion mit vielen Zeichen");
    set_working_fields(Fields("Haus", "house"));
    ASSERT_EQ(AddDatensatz(), 1);
    EXPECT_STREQ(Root.Next->Thema, "Eine sehr");
}

TEST(VokDbAssign, WordClassByFirstLetter) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"S", "Sub."}, {"substantiv", "Sub."}, {"V", "Verb"}, {"v", "Verb"}, {"Eigen", "Eig."},
        {"e", "Eig."}, {"A", "Adv."}, {"a", "Adv."}, {"K", "Kon."}, {"k", "Kon."},
        {"P", "Pr\204."}, {"p", "Pr\204."}, {"I", "Idi."}, {"i", "Idi."}, {"", "-"},
        {"-", "-"}, {"X", "X"}, {"Zahlwort", "Zahl"}, {"\204x", "\204x"},
    };
    for (const Case& c : cases) {
        reset_program_state();
        set_working_fields(Fields("w", "m").art(c.in));
        assign_data();
        EXPECT_STREQ(art, c.out) << "art " << c.in;
        // The store's table of class letters, as the import asks it, says the same.
        const char* spelled = vok_word_class(c.in[0]);
        EXPECT_EQ(spelled ? std::string(spelled) : std::string(c.in).substr(0, VOK_FELD_MAX[VOK_ART]), art)
            << "art " << c.in;
    }
}

TEST(VokDbWord, ArticleGoesBeforeTheWordUnlessNone) {
    struct Case {
        const char* artikel;
        const char* wort;
        const char* out;
    };
    const Case cases[] = {
        {"der", "Hund", "der Hund"}, {"-", "Hund", "Hund"},       {"", "Hund", "Hund"},
        {"-x", "Hund", "Hund"},      {"la", "a, b", "la a, b"},   {"d ", "Hund", "d  Hund"},
    };
    for (const Case& c : cases) EXPECT_EQ(vok_mit_artikel(c.artikel, c.wort), c.out) << c.artikel;
}

TEST(VokDbAssign, SeparatorsInTextsAreMasked) {
    reset_program_state();
    set_working_fields(Fields("a|b", "x\ny").a1("d|").thema("t|"));
    ASSERT_EQ(AddDatensatz(), 1);
    EXPECT_STREQ(Root.Next->Sprache1, "a\263b");
    EXPECT_STREQ(Root.Next->Sprache2, "x y");
    EXPECT_STREQ(Root.Next->Artikel1, "d\263");
    EXPECT_STREQ(Root.Next->Thema, "t\263");
}

TEST(VokDbFirstAdd, AppendsAsGivenWithoutDefaultsOrCount) {
    reset_program_state();
    set_working_fields(Fields());
    ASSERT_EQ(FirstAdd(), 1);
    set_working_fields(Fields("Apfel", "apple").a1("dies").a2("dasdas").thema("Grammatik1").art("s").stats(3, 2, 1));
    ASSERT_EQ(FirstAdd(), 1);
    EXPECT_EQ(words(), "|Apfel");
    const DUMMY* e = Data_Last_Entry;
    EXPECT_STREQ(Root.Next->Sprache2, "");
    EXPECT_STREQ(Root.Next->Art, "");
    EXPECT_STREQ(e->Artikel1, "die");
    EXPECT_STREQ(e->Artikel2, "das");
    EXPECT_STREQ(e->Thema, "Grammatik");
    EXPECT_STREQ(e->Art, "s");
    EXPECT_EQ(e->Anzahl_Test, 3);
    EXPECT_EQ(e->Anzahl_Fehler, 2);
    EXPECT_EQ(e->Last_Fehler_Flag, 1);
    EXPECT_EQ(Anzahl_Changes, 0);
    expect_links_sound();
}

TEST(VokDbDelete, OnlyEntryEmptiesList) {
    reset_program_state();
    add("Haus");
    DeleteDatensatz(Root.Next);
    EXPECT_EQ(Root.Next, nullptr);
    EXPECT_EQ(Data_Last_Entry, nullptr);
    EXPECT_EQ(FindDatensatz(&Root), nullptr);
}

TEST(VokDbDelete, FirstMiddleAndLast) {
    reset_program_state();
    for (const char* w : {"A", "B", "C", "D", "E"}) add(w);
    const int16_t changes = Anzahl_Changes;
    DeleteDatensatz(Root.Next);
    EXPECT_EQ(Root.Next->Last, &Root);
    DeleteDatensatz(Data_Last_Entry);
    EXPECT_STREQ(Data_Last_Entry->Sprache1, "D");
    EXPECT_EQ(Data_Last_Entry->Next, nullptr);
    DeleteDatensatz(nth(1));
    EXPECT_EQ(words(), "B|D");
    EXPECT_EQ(Anzahl_Changes, changes);
    expect_links_sound();
    add("C");  // the order still holds after deleting
    add("A");
    EXPECT_EQ(words(), "A|B|C|D");
    expect_links_sound();
}

TEST(VokDbUpdate, CopiesStatisticsAndCounts) {
    reset_program_state();
    add("A");
    add("B");
    DUMMY* b = nth(1);
    anzahl_test = 7;
    anzahl_fehler = 3;
    last_fehler_flag = 1;
    UpdateDatensatz(b);
    EXPECT_EQ(b->Anzahl_Test, 7);
    EXPECT_EQ(b->Anzahl_Fehler, 3);
    EXPECT_EQ(b->Last_Fehler_Flag, 1);
    EXPECT_EQ(nth(1), b);
    EXPECT_EQ(Anzahl_Changes, 3);
}

TEST(VokDbCount, SaturatesInsteadOfWrapping) {
    reset_program_state();
    Anzahl_Changes = 32766;
    CountChange();
    CountChange();
    CountChange();
    EXPECT_EQ(Anzahl_Changes, 32767);
}

TEST(VokDbCount, FortyThousandMergesLeaveChangesPositive) {
    reset_program_state();
    add("Haus", "house");
    for (int i = 0; i < 40000; ++i) {
        set_working_fields(Fields("Haus", "house"));
        ASSERT_EQ(AddDatensatz(), 1);
    }
    EXPECT_EQ(Anzahl_Changes, 32767);
    EXPECT_EQ(words(), "Haus");
}

TEST(VokDbChange, SameWordKeepsPlaceWithNewRecord) {
    reset_program_state();
    for (const char* w : {"A", "B", "C"}) add(w);
    DUMMY* old = nth(1);
    set_working_fields(Fields("b", "neu").a1("der").thema("T").art("v"));
    ASSERT_EQ(ChangeDatensatz(old), 1);
    DUMMY* now = nth(1);
    EXPECT_NE(now, old);  // made while the old one still existed
    EXPECT_EQ(words(), "A|b|C");
    EXPECT_STREQ(now->Sprache2, "neu");
    EXPECT_STREQ(now->Art, "Verb");
    EXPECT_EQ(Anzahl_Changes, 4);
    expect_links_sound();
}

TEST(VokDbChange, NewWordMovesToItsPlace) {
    reset_program_state();
    for (const char* w : {"A", "B", "C"}) add(w);
    set_working_fields(Fields("Z", "z"));
    ASSERT_EQ(ChangeDatensatz(Root.Next), 1);
    EXPECT_EQ(words(), "B|C|Z");
    set_working_fields(Fields("0", "n"));  // weighs below every letter
    ASSERT_EQ(ChangeDatensatz(Data_Last_Entry), 1);
    EXPECT_EQ(words(), "0|B|C");
    expect_links_sound();
}

TEST(VokDbChange, WordOfAnotherEntryDisappearsIntoIt) {
    reset_program_state();
    add("Haus", "house");
    add("Heim", "home");
    set_working_fields(Fields("HAUS", "shelter"));
    ASSERT_EQ(ChangeDatensatz(nth(1)), 1);
    EXPECT_EQ(words(), "Haus");
    EXPECT_EQ(meanings(), (Words{"house,shelter"}));
    expect_links_sound();
}

TEST(VokDbChange, OnlyEntryChangedStaysOnlyEntry) {
    reset_program_state();
    add("Haus", "house");
    set_working_fields(Fields("Baum", "tree"));
    ASSERT_EQ(ChangeDatensatz(Root.Next), 1);
    EXPECT_EQ(words(), "Baum");
    EXPECT_EQ(Root.Next, Data_Last_Entry);
    expect_links_sound();
}

// Each of the record's three allocations and the merged meaning list in turn fails.
TEST(VokDbChange, OutOfMemoryKeepsOldEntry) {
    for (long fail = 0; fail < 3; ++fail) {
        reset_program_state();
        for (const char* w : {"A", "B", "C"}) add(w, "m");
        DUMMY* old = nth(1);
        set_working_fields(Fields("Q", "q"));
        vok_db_fail_allocation_after(fail);
        EXPECT_EQ(ChangeDatensatz(old), -1) << fail;
        EXPECT_EQ(nth(1), old);
        EXPECT_EQ(words(), "A|B|C");
        expect_links_sound();
    }
    reset_program_state();
    add("A", "a");
    add("B", "b");
    DUMMY* old = nth(1);
    set_working_fields(Fields("a", "more"));  // merges into A: its longer list cannot be allocated
    vok_db_fail_allocation_after(3);
    EXPECT_EQ(ChangeDatensatz(old), -1);
    EXPECT_EQ(words(), "A|B");
    EXPECT_EQ(meanings(), (Words{"a", "b"}));
    EXPECT_EQ(nth(1), old);
    expect_links_sound();
    set_working_fields(Fields("C", "c"));  // the list and its order are still sound
    ASSERT_EQ(AddDatensatz(), 1);
    EXPECT_EQ(words(), "A|B|C");
}

TEST(VokDbAdd, OutOfMemoryLinksNothingButCounts) {
    for (long fail = 0; fail < 3; ++fail) {
        reset_program_state();
        add("A");
        add("C");
        set_working_fields(Fields("B", "b"));
        vok_db_fail_allocation_after(fail);
        EXPECT_EQ(AddDatensatz(), -1) << fail;
        EXPECT_EQ(words(), "A|C");
        EXPECT_EQ(Anzahl_Changes, 3);
        expect_links_sound();
        set_working_fields(Fields("B", "b"));
        EXPECT_EQ(AddDatensatz(), 1);  // the seam fails one allocation only
        EXPECT_EQ(words(), "A|B|C");
    }
}

TEST(VokDbFirstAdd, OutOfMemoryLinksNothing) {
    for (long fail = 0; fail < 3; ++fail) {
        reset_program_state();
        first("A");
        set_working_fields(Fields("B", "b"));
        vok_db_fail_allocation_after(fail);
        EXPECT_EQ(FirstAdd(), -1);
        EXPECT_EQ(words(), "A");
        expect_links_sound();
    }
}

// The typed meanings are not in the list then: the caller must say so.
TEST(VokDbAddMulti, OutOfMemoryKeepsOldMeaningsAndSaysSo) {
    reset_program_state();
    add("Haus", "house");
    const char* before = Root.Next->Sprache2;
    set_working_fields(Fields("Haus", "home"));
    vok_db_fail_allocation_after(3);  // record, two words, then the merged list
    EXPECT_EQ(AddDatensatz(), -1);
    EXPECT_EQ(words(), "Haus");
    EXPECT_EQ(Root.Next->Sprache2, before);
    EXPECT_STREQ(Root.Next->Sprache2, "house");
}

TEST(VokDbAddMulti, Cases) {
    struct Case {
        std::string existing, neu, result;
    };
    const std::string l70(70, 'l');
    const std::string k76 = l70 + ",12345";
    const Case cases[] = {
        {"Haus", "Haus", "Haus"},
        {"Haus,Heim", "Heim,Geb\204ude", "Haus,Heim,Geb\204ude"},
        {"Haus", "Heim, Bau", "Haus,Heim,Bau"},
        {"Haus", "haus", "Haus,haus"},
        {"-", "Haus", "-,Haus"},
        {"Haus", "-", "Haus,-"},
        {"Haus", "Heim,", "Haus,Heim"},
        {"Haus", "Heim,Heim", "Haus,Heim"},
        {"Bank, Ufer", " Ufer ", "Bank, Ufer"},
        // Limits: a meaning of 29 characters is taken, one of 30 left out; the list may
        // reach 79 characters, a meaning that would pass that is left out and later ones
        // that fit are still added.
        {"a", std::string(29, 'm'), "a," + std::string(29, 'm')},
        {"a", std::string(30, 'n') + ",b", "a,b"},
        {l70, "12345678", l70 + ",12345678"},
        {l70, "123456789,1", l70 + ",1"},
        {k76, "abc,x", k76 + ",x"},
    };
    for (const Case& c : cases) {
        reset_program_state();
        first("Wort", c.existing.c_str());
        DUMMY pmem{};
        std::string neu = c.neu;
        pmem.Sprache2 = &neu[0];
        const char* before = Root.Next->Sprache2;
        AddMulti(&pmem, Root.Next);
        EXPECT_EQ(Root.Next->Sprache2, c.result) << c.existing << " + " << c.neu;
        EXPECT_EQ(neu, c.neu);
        if (c.result == c.existing) {
            EXPECT_EQ(Root.Next->Sprache2, before) << "no new allocation";
        }
    }
}

// A meaning list merged into an entry that holds the same text: seen at once to add nothing,
// as the comparison of each meaning finds, on lists of every shape (blanks and tabs at the
// ends, empty meanings, meanings and lists past their limits).
TEST(VokDbAddMulti, SameListAsTheEntrysAddsWhatEachMeaningsComparisonAdds) {
    std::mt19937 rng(7);
    const char pieces[] = {'a', 'b', ' ', '\t', ',', ',', 'c', '\n'};
    struct Result {
        std::string meanings;
        bool same_text;
        int left_out;
        std::string left_out_text;
        long left_out_count;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string list;
        const std::size_t len = rng() % 96;
        for (std::size_t i = 0; i < len; ++i) {
            const char c = pieces[rng() % sizeof pieces];
            const std::size_t run = c == 'a' && rng() % 4 == 0 ? 30 : 1;  // now and then a long meaning
            list.append(run, c);
        }
        Result results[2];
        for (const bool at_once : {true, false}) {
            reset_program_state();
            first("Wort", list.c_str());
            // The entry holds the list as it is (as far as it keeps it), line feeds too: the
            // store masks them, a caller of AddMulti may not have.
            std::memcpy(Root.Next->Sprache2, list.data(), std::strlen(Root.Next->Sprache2));
            const char* before = Root.Next->Sprache2;
            std::string neu = Root.Next->Sprache2;
            DUMMY pmem{};
            pmem.Sprache2 = &neu[0];
            vok_db_merge_left_out();  // what was left out before goes uncounted
            vok_db_same_meanings_at_once(at_once);
            AddMulti(&pmem, Root.Next);
            vok_db_same_meanings_at_once(true);
            const VokMergeReport& r = vok_db_last_merge();
            results[at_once] = {Root.Next->Sprache2, Root.Next->Sprache2 == before, r.left_out, r.left_out_text,
                                vok_db_merge_left_out()};
        }
        const std::string shown = "list \"" + list + "\"";
        EXPECT_EQ(results[1].meanings, results[0].meanings) << shown;
        EXPECT_EQ(results[1].same_text, results[0].same_text) << shown;
        EXPECT_EQ(results[1].left_out, results[0].left_out) << shown;
        EXPECT_EQ(results[1].left_out_text, results[0].left_out_text) << shown;
        EXPECT_EQ(results[1].left_out_count, results[0].left_out_count) << shown;
        if (HasFailure()) return;
    }
}

// --- search by example -------------------------------------------------------------------

void load_search_list() {
    reset_program_state();
    set_working_fields(Fields("Haus", "house,home").a1("das").a2("the").thema("L1").art("Sub."));
    FirstAdd();
    set_working_fields(Fields("Hund", "dog").a1("der").a2("the").thema("L2").art("Sub."));
    FirstAdd();
    set_working_fields(Fields("laufen", "run").a1("-").a2("to").thema("L1").art("Verb"));
    FirstAdd();
    set_working_fields(Fields("Hand", "hand").a1("die").a2("the").thema("L2").art("Sub."));
    FirstAdd();
}

void example(const char* w1, const char* w2, const char* art1, const char* art2, const char* topic,
             const char* klasse) {
    set_working_fields(Fields(w1, w2).a1(art1).a2(art2).thema(topic).art(klasse));
}

std::vector<std::string> all_found() {
    std::vector<std::string> out;
    for (DUMMY* e = FindDatensatz(&Root); e; e = FindDatensatz(e)) out.emplace_back(e->Sprache1);
    return out;
}

TEST(VokDbFind, Examples) {
    struct Case {
        const char *w1, *w2, *art1, *art2, *topic, *klasse;
        Words found;
    };
    const Case cases[] = {
        {"", "", "", "", "", "", {"Haus", "Hund", "laufen", "Hand"}},
        {"H*", "", "", "", "", "", {"Haus", "Hund", "Hand"}},
        {"h?nd", "", "", "", "", "", {"Hund", "Hand"}},
        {"", "*home", "", "", "", "", {"Haus"}},  // the whole list, "," included
        {"", "home", "", "", "", "", {}},
        {"", "", "", "", "L1", "", {"Haus", "laufen"}},
        {"", "", "", "", "L2", "S", {}},  // "S" is matched against "Sub.", not the letter
        {"", "", "", "", "L2", "S*", {"Hund", "Hand"}},
        {"", "", "de?", "", "", "", {"Hund"}},
        {"", "", "", "to", "", "", {"laufen"}},
        {"H*", "", "d*", "", "L2", "Sub.", {"Hund", "Hand"}},
        {"Haus", "", "der", "", "", "", {}},
    };
    for (const Case& c : cases) {
        load_search_list();
        example(c.w1, c.w2, c.art1, c.art2, c.topic, c.klasse);
        EXPECT_EQ(all_found(), c.found) << c.w1 << "/" << c.w2 << "/" << c.topic << "/" << c.klasse;
        EXPECT_STREQ(s1, c.w1);  // the example stays as it was
        EXPECT_STREQ(art, c.klasse);
    }
}

TEST(VokDbFind, StartAtEndOrEmptyListFindsNothing) {
    reset_program_state();
    example("", "", "", "", "", "");
    EXPECT_EQ(FindDatensatz(&Root), nullptr);
    load_search_list();
    example("", "", "", "", "", "");
    EXPECT_EQ(FindDatensatz(Data_Last_Entry), nullptr);
    DUMMY cursor{};
    cursor.Next = Root.Next->Next;  // the caller's own cursor record
    EXPECT_STREQ(FindDatensatz(&cursor)->Sprache1, "Hund");
}

TEST(VokDbFind, TrimsTestedTextsOnlyUpToFailingTest) {
    reset_program_state();
    set_working_fields(Fields(" Haus ", " house ").thema(" L1"));
    FirstAdd();
    set_working_fields(Fields("\tHund\n", " dog ").thema("L2"));
    FirstAdd();
    example("H*", "ho*", "", "", "", "");
    EXPECT_EQ(FindDatensatz(&Root), Root.Next);
    EXPECT_STREQ(Root.Next->Sprache1, "Haus");
    EXPECT_STREQ(Root.Next->Sprache2, "house");
    EXPECT_STREQ(Root.Next->Thema, " L1");  // not tested: stays
    EXPECT_EQ(FindDatensatz(Root.Next), nullptr);
    EXPECT_STREQ(Data_Last_Entry->Sprache1, "Hund");  // tested and trimmed
    EXPECT_STREQ(Data_Last_Entry->Sprache2, "dog");   // tested, failed, trimmed
}

TEST(VokDbFind, TrimmedWordsTakeTheirNewPlaceInTheOrder) {
    reset_program_state();
    // In order as loaded: a leading blank weighs 0, below every letter.
    for (const char* w : {" Zebra", "Apfel", "Birne"}) first(w);
    add("Ast");  // uses the order as it stands
    EXPECT_EQ(words(), " Zebra|Apfel|Ast|Birne");
    example("*", "", "", "", "", "");
    EXPECT_EQ(FindDatensatz(&Root), Root.Next);
    EXPECT_STREQ(Root.Next->Sprache1, "Zebra");
    // Now "Zebra" stands first and every word sorts before it: the walk stops there.
    add("Baum");
    EXPECT_EQ(words(), "Baum|Zebra|Apfel|Ast|Birne");
    expect_links_sound();
}

}  // namespace
