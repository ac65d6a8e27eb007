// Search by example, browsing, delete, update, and the reset of the statistics.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "case_name.h"
#include "console.h"
#include "dialog.h"
#include "dialog_helpers.h"
#include "felder.h"
#include "screen.h"
#include "test_seams.h"
#include "test_state.h"
#include "vok_db.h"
#include "vokabel.h"

using namespace dialog_test;

namespace {

// Drives the search, the browsing with delete and update, and the statistics reset by scripted
// keys, and checks both what was shown and what the list holds afterwards. A test fills the list
// with add_entry, runs SuchDb or ResetDb on a script, and cuts the raw output into pages.
// shown_words and form_pages read from these pages which entries appeared and how often the form
// came up, while words and find_entry look at the list itself. The dialogs share global working
// fields and the change counter, so the tests reset them first.
const std::string SHOWN = "Anzeige des gefunden Datensatz";
const std::string FORM_TITLE = "SEARCH / UPDATE von Daten";
const std::string NOT_FOUND = "Keine weiteren Daten gefunden";

// Gives the search and update tests a common start. The reset comes first, as the names set
// afterwards must survive it; the entries are added by the tests themselves.
void setup() {
    reset_program_state();
    std::strcpy(Aktuelles_File, "unbenutzt.vok");  // no selection is opened
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
}

// The language-1 words of the entries shown, in the order the pages showed them.
std::string shown_words(const std::vector<Screen>& p) {
    std::string out;
    // Pages without a shown entry, such as the form, are passed over; an entry displayed twice is
    // listed twice.
    for (const Screen& s : p) {
        if (!s.contains(SHOWN)) continue;
        // Row 15, or higher up when the not-found text scrolled the screen.
        for (int r = 15; r >= 1; --r) {
            std::string row = s.row(r);
            // rfind with position 0 tests for the prefix; the length check makes sure there is
            // text from column 31 on.
            if (row.rfind("       1. Sprache : ", 0) != 0 || row.size() <= 30) continue;
            std::string rest = row.substr(30);  // the article starts at column 31
            if (!out.empty()) out += "|";
            // From "der Zug" this keeps "Zug". Without a blank, find returns npos, and npos + 1
            // wraps to 0, so the whole rest is kept.
            out += rest.substr(rest.find(' ') + 1);
            // One word a page: the hit nearest to row 15 counts.
            break;
        }
    }
    return out;
}

// Tells how often the search form came up, as a return to the form starts a new page with its
// title.
std::size_t form_pages(const std::vector<Screen>& p) {
    std::size_t n = 0;
    for (const Screen& s : p) n += s.contains(FORM_TITLE) ? 1 : 0;
    return n;
}

// Empty fields set no condition, so all four entries match; they are added unsorted and must
// appear in dictionary order.
TEST(SuchDb, SixEmptyFieldsWalkTheWholeListAndEndBelowTheLastEntry) {
    setup();
    for (const char* w : {"Haus", "Auto", "Zug", "Baum"}) add_entry(Fields(w, "x").a1("der").a2("the")
            .thema("L1").art("s"));
    // Adding the entries counted as changes; from 0 on, the check at the end shows that browsing
    // adds none.
    Anzahl_Changes = 0;
    // The Return after the form starts the search and shows Auto. Three of the next four step on
    // to Zug, the fourth finds the end, and Escape leaves.
    DialogRun run = run_dialog(form() + keys("\r") + keys("\r\r\r\r") + keys("\033"), [] { SuchDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    std::vector<Screen> p = pages(run.output);
    EXPECT_EQ(shown_words(p), "Auto|Baum|Haus|Zug");
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[0].row(20), "                ( RET ) Suchen         ( ) Cancel") << p[0].dump();
    // The not-found text follows the last entry's display on the same screen, which scrolls.
    const Screen& s = run.screen;
    // This line stood at row 15 when the entry was drawn and has moved up by four rows.
    EXPECT_EQ(s.row(11), "       1. Sprache : Deutsch   der Zug") << s.dump();
    EXPECT_EQ(s.row(17), "    ( RET ) Next    (ESC) Abbruch    (S) Neue Suche  (D) Delete   (U) Update");
    EXPECT_EQ(s.row(20), "        " + NOT_FOUND);
    EXPECT_EQ(s.row(23), "        ( RET ) Neue Suche          (ESC) Abbruch");
    EXPECT_EQ(Anzahl_Changes, 0);
}

// Topic and word class must both hold: Hund fails on L2 and gehen on its class, which leaves Haus.
TEST(SuchDb, PatternsSelectAndCancelAsksAgain) {
    setup();
    add_entry(Fields("Haus", "house").a1("der").a2("the").thema("L1").art("s"));
    add_entry(Fields("Hund", "dog").a1("der").a2("the").thema("L2").art("s"));
    add_entry(Fields("gehen", "go").a1("der").a2("the").thema("L1").art("v"));
    // Cancel at the question, then topic L1 and word class "Sub." (the letter alone finds nothing).
    DialogRun run = run_dialog(form("Haus") + keys("x") + form("", "", "", "", "L1", "Sub.") + keys("\r") +
                                   keys("\r") + keys("S") + form("", "", "", "", "", "S") + keys("\r\033"),
                               [] { SuchDb(); });
    EXPECT_EQ(run.overruns, 0);
    std::vector<Screen> p = pages(run.output);
    // The first form, the one after the cancel, and the one after S.
    EXPECT_EQ(form_pages(p), 3u);
    EXPECT_EQ(shown_words(p), "Haus");
    // Once when browsing runs past Haus, once for the class S, which does not match the stored
    // Sub.
    EXPECT_EQ(count(run.output, NOT_FOUND), 2u);
    // The pattern stays in the working fields.
    EXPECT_STREQ(art, "S");
}

// A key pressed at the not-found text and where it leads. That depends on how the text was
// reached: D straight from the form brings the form back, but after browsing it repeats the text.
struct NotFoundCase {
    const char* name;
    bool browsing;  // reached by Return on a shown entry rather than straight from the form
    const char* key;
    // False means the text is shown a second time instead.
    bool form_again;
};

class SuchDbNotFound : public ::testing::TestWithParam<NotFoundCase> {};

TEST_P(SuchDbNotFound, KeysAtTheNotFoundText) {
    const NotFoundCase& c = GetParam();
    setup();
    add_entry(Fields("Haus", "house").a1("der").a2("the").thema("L1").art("s"));
    // The first Return starts the search. With Haus a second one steps past the single match,
    // while Zug matches nothing from the start.
    std::vector<uint16_t> script = c.browsing ? form("Haus") + keys("\r\r") : form("Zug") + keys("\r");
    script = script + keys(c.key);
    // Either the form comes back (Escape in its first field ends), or the text once more.
    script = script + keys("\033");
    DialogRun run = run_dialog(script, [] { SuchDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    std::vector<Screen> p = pages(run.output);
    // A returning form gives two form pages and one text; a repeated text gives one form page and
    // two texts.
    EXPECT_EQ(form_pages(p), c.form_again ? 2u : 1u) << c.name;
    EXPECT_EQ(count(run.output, NOT_FOUND), c.form_again ? 1u : 2u) << c.name;
    // D at this text must not delete the entry shown last.
    EXPECT_EQ(words(), "Haus");
}

INSTANTIATE_TEST_SUITE_P(Keys, SuchDbNotFound,
                         ::testing::Values(NotFoundCase{"ReturnAfterForm", false, "\r", true},
                                           NotFoundCase{"SAfterForm", false, "s", true},
                                           NotFoundCase{"DAfterForm", false, "D", true},
                                           NotFoundCase{"OtherAfterForm", false, "x", true},
                                           NotFoundCase{"ReturnBrowsing", true, "\r", true},
                                           NotFoundCase{"SBrowsing", true, "S", true},
                                           NotFoundCase{"DBrowsing", true, "d", false},
                                           NotFoundCase{"UBrowsing", true, "U", false}), NameOfCase());

TEST(SuchDb, OtherKeysShowTheSameEntryAgainAndSStartsAnew) {
    setup();
    add_entry(Fields("Auto", "car").a1("der").a2("the").thema("L1").art("s"));
    add_entry(Fields("Baum", "tree").a1("der").a2("the").thema("L1").art("s"));
    // The two Returns show Auto and then Baum, x draws Baum again, and s opens the form, where
    // Escape ends.
    DialogRun run = run_dialog(form() + keys("\r") + keys("\r") + keys("x") + keys("s") + keys("\033"), [] { SuchDb(); });
    EXPECT_EQ(run.overruns, 0);
    std::vector<Screen> p = pages(run.output);
    EXPECT_EQ(shown_words(p), "Auto|Baum|Baum");
    EXPECT_EQ(form_pages(p), 2u);
}

TEST(SuchDb, DeleteWithAFurtherMatchShowsItAtOnce) {
    setup();
    for (const char* w : {"Auto", "Baum", "Haus"}) add_entry(Fields(w, "x").a1("der").a2("the").thema("L1").art("s"));
    Anzahl_Changes = 0;
    // After D the next match appears without a further key, so the Return that follows already
    // steps from Baum to Haus.
    DialogRun run = run_dialog(form() + keys("\r") + keys("D") + keys("\r") + keys("\033"), [] { SuchDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(words(), "Baum|Haus");
    EXPECT_EQ(shown_words(pages(run.output)), "Auto|Baum|Haus");
    EXPECT_EQ(Anzahl_Changes, 1);  // a deletion is a change
}

// With no match left the form returns directly, without the not-found text on the way.
TEST(SuchDb, DeleteOfTheLastMatchGoesBackToTheForm) {
    setup();
    for (const char* w : {"Auto", "Baum", "Haus"}) add_entry(Fields(w, "x").a1("der").a2("the").thema("L1").art("s"));
    Anzahl_Changes = 0;
    DialogRun run = run_dialog(form("Baum") + keys("\r") + keys("d") + keys("\033"), [] { SuchDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(words(), "Auto|Haus");
    std::vector<Screen> p = pages(run.output);
    EXPECT_EQ(form_pages(p), 2u);
    EXPECT_EQ(run.output.find(NOT_FOUND), std::string::npos);
    EXPECT_EQ(Anzahl_Changes, 1);
}

// Stored values stand in angle brackets with the new input beside them. The update is left in its
// second field, so its screen stays half built.
TEST(UpdateDb, ShowsTheStoredValuesAtTheirColumns) {
    setup();
    add_entry(Fields("Auto", "car").a1("der").a2("the").thema("L1").art("s"));
    DialogRun run = run_dialog(form() + keys("\r") + keys("U") + keys("Wagen\r") + keys("\033"), [] { SuchDb(); });
    std::vector<Screen> p = pages(run.output);
    const Screen* u = nullptr;
    // u points into p, so p must stay unchanged while u is used; a later matching page replaces an
    // earlier one.
    for (const Screen& s : p)
        if (s.contains(" UPDATE von Records")) u = &s;
    ASSERT_NE(u, nullptr) << run.output;
    // The gap shrinks as the stored value grows, which keeps the colon at column 50 and the input
    // at 52: 30 characters and 19 blanks here, 29 and 20 in the next row.
    EXPECT_EQ(u->row(11), " Deutsch   Wort       : <Auto>" + std::string(19, ' ') + ": Wagen") << u->dump();
    EXPECT_EQ(u->row(12), std::string(11, ' ') + "Artikel    : <der>" + std::string(20, ' ') + ":") << u->dump();
    EXPECT_EQ(u->row(13), "");  // Escape in the second field: the rest is never shown
    EXPECT_EQ(u->cursor_col(), 52);
    // Wagen was confirmed in its field, yet the Escape after it drops the whole update.
    EXPECT_STREQ(find_entry("Auto")->Sprache2, "car");
}

// An empty input means that the stored value is kept, not that it is cleared.
TEST(UpdateDb, EmptyInputsKeepTheEntryAndItsOwnStatistics) {
    setup();
    add_entry(Fields("Auto", "car").a1("der").a2("the").thema("L1").art("s").stats(3, 1, 1));
    add_entry(Fields("Baum", "tree").a1("der").a2("the").thema("L1").art("s"));
    Anzahl_Changes = 0;
    anzahl_test = 9;  // whatever the last quiz left
    anzahl_fehler = 9;
    last_fehler_flag = 9;
    DialogRun run = run_dialog(form() + keys("\r") + keys("U") + form() + keys("\r") + keys("\033"), [] { SuchDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(words(), "Auto|Baum");
    DUMMY* p = find_entry("Auto");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p->Artikel1) + "|" + p->Sprache2 + "|" + p->Artikel2 + "|" + p->Thema + "|" + p->Art,
              "der|car|the|L1|Sub.");
    // Had the update taken the working statistics, 9 would stand here.
    EXPECT_EQ(p->Anzahl_Test, 3);
    EXPECT_EQ(p->Anzahl_Fehler, 1);
    EXPECT_EQ(p->Last_Fehler_Flag, 1);
    // An accepted update counts 1, although no value changed.
    EXPECT_EQ(Anzahl_Changes, 1);
    // The look-ahead had found Baum, so browsing showed it next.
    std::vector<Screen> pg = pages(run.output);
    EXPECT_EQ(shown_words(pg), "Auto|Baum");
    const Screen* u = nullptr;
    for (const Screen& s : pg)
        if (s.contains(" UPDATE von Records")) u = &s;
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->row(13), " Englisch  Wort       : <car>" + std::string(20, ' ') + ":");
    EXPECT_EQ(u->row(15), "           Oberbegriff: <L1>" + std::string(21, ' ') + ":");
    EXPECT_EQ(u->row(16), "           Wortgruppe: <Sub.>" + std::string(20, ' ') + ":");
    EXPECT_EQ(u->row(18), "              (RETURN)  Werte ok     ( ) Cancel") << u->dump();
}

// Renaming Auto to Haus removes Auto and joins its meaning to the Haus already there, behind the
// existing one.
TEST(UpdateDb, ANewLanguage1WordMergesIntoItsEntry) {
    setup();
    add_entry(Fields("Auto", "car").a1("der").a2("the").thema("L1").art("s").stats(4, 2, 1));
    add_entry(Fields("Haus", "house").a1("der").a2("the").thema("L1").art("s").stats(1, 0, -1));
    Anzahl_Changes = 0;
    DialogRun run = run_dialog(form() + keys("\r") + keys("u") + form("Haus") + keys("\r") + keys("\033"), [] { SuchDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(words(), "Haus");
    DUMMY* p = find_entry("Haus");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->Sprache2, "house,car");
    EXPECT_EQ(p->Anzahl_Test, 1);  // the entry merged into keeps its own
    EXPECT_EQ(Anzahl_Changes, 1);
    std::vector<Screen> pg = pages(run.output);
    EXPECT_EQ(shown_words(pg), "Auto|Haus");
    // The last page shows the joined meanings, so browsing displays Haus as it is after the merge;
    // a dash or the article may stand before them.
    EXPECT_TRUE(pg.back().contains("- house,car") || pg.back().contains("the house,car")) << pg.back().dump();
}

// The update screen types into the same global fields that hold the search pattern. The pattern
// has to be put back afterwards, or browsing would go on with L2 and show Baum.
TEST(UpdateDb, BrowsingGoesOnWithThePatternTypedBefore) {
    setup();
    add_entry(Fields("Auto", "car").a1("der").a2("the").thema("L1").art("s"));
    add_entry(Fields("Baum", "tree").a1("der").a2("the").thema("L2").art("s"));
    add_entry(Fields("Haus", "house").a1("der").a2("the").thema("L1").art("s"));
    // Auto moves to L2; the search for L1 goes on and finds Haus, then nothing more.
    std::vector<uint16_t> script = form("", "", "", "", "L1") + keys("\r") + keys("U") + form("", "", "", "", "L2") +
                                   keys("\r") + keys("\r") + keys("\033");
    DialogRun run = run_dialog(script, [] { SuchDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(shown_words(pages(run.output)), "Auto|Haus");
    EXPECT_EQ(count(run.output, NOT_FOUND), 1u);
    EXPECT_STREQ(find_entry("Auto")->Thema, "L2");
    // All six fields hold the pattern again, not what the update screen typed.
    const Arbeitsfelder after = arbeitsfelder_sichern();
    clear_fields();
    std::strcpy(thema, "L1");
    EXPECT_TRUE(after == arbeitsfelder_sichern()) << after.s1 << "|" << after.s2 << "|" << after.thema;
}

// Auto becomes Zebra and sorts behind Baum, so the walk reaches the same entry a second time under
// its new name.
TEST(UpdateDb, AWordThatNowSortsBehindTheCursorIsMetAgain) {
    setup();
    add_entry(Fields("Auto", "car").a1("der").a2("the").thema("L1").art("s"));
    add_entry(Fields("Baum", "tree").a1("der").a2("the").thema("L1").art("s"));
    // The Returns at the end lead from Baum to Zebra and from there to the not-found text, where
    // Escape ends.
    DialogRun run = run_dialog(form() + keys("\r") + keys("U") + form("Zebra") + keys("\r") + keys("\r\r\033"),
                               [] { SuchDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(words(), "Baum|Zebra");
    EXPECT_EQ(shown_words(pages(run.output)), "Auto|Baum|Zebra");
}

TEST(UpdateDb, EscapeOrCancelLeavesTheEntryUnchanged) {
    // First Escape while the first field is being typed, then a filled form refused by a key other
    // than Return.
    for (const std::vector<uint16_t>& upd : {keys("Neu\033"), form("Neu") + keys("x")}) {
        setup();
        add_entry(Fields("Auto", "car").a1("der").a2("the").thema("L1").art("s"));
        add_entry(Fields("Baum", "tree").a1("der").a2("the").thema("L1").art("s"));
        Anzahl_Changes = 0;
        DialogRun run = run_dialog(form() + keys("\r") + keys("U") + upd + keys("\033"), [] { SuchDb(); });
        EXPECT_EQ(run.overruns, 0);
        EXPECT_EQ(run.keys_left, 0u);
        EXPECT_EQ(words(), "Auto|Baum");
        EXPECT_EQ(Anzahl_Changes, 0);
        // Browsing goes on to Baum as if the update had never been opened.
        EXPECT_EQ(shown_words(pages(run.output)), "Auto|Baum");
    }
}

TEST(UpdateDb, NoMemoryKeepsTheOldEntryAndSaysSo) {
    setup();
    add_entry(Fields("Auto", "car").a1("der").a2("the").thema("L1").art("s").stats(5, 3, 1));
    // Set after Auto is stored, so that the failure hits the update and not the preparation.
    vok_db_fail_allocation_after(0);
    // The x answers the notice, and the Escape then ends the search.
    DialogRun run = run_dialog(form() + keys("\r") + keys("U") + form("Wagen", "", "auto") + keys("\r") + keys("x") +
                                   keys("\033"),
                               [] { SuchDb(); });
    // Switched off again before the checks, since the setting is global and would reach later
    // tests.
    vok_db_fail_allocation_after(-1);
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_NE(run.output.find("Oh jeh kein freier Speicher mehr"), std::string::npos);
    EXPECT_EQ(words(), "Auto");
    DUMMY* p = find_entry("Auto");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->Sprache2, "car");
    EXPECT_EQ(p->Anzahl_Test, 5);
    EXPECT_EQ(p->Anzahl_Fehler, 3);
    EXPECT_EQ(p->Last_Fehler_Flag, 1);
}

// Resets by topic first and then over the whole list. The form returns after a reset, so one
// script can hold several selections until Escape ends it.
TEST(ResetDb, ResetsEachSelectionAndShowsTheFormAgain) {
    reset_program_state();
    add_entry(Fields("Auto", "car").a1("der").a2("the").thema("L1").art("s").stats(3, 2, 1));
    add_entry(Fields("Baum", "tree").a1("der").a2("the").thema("L2").art("s").stats(5, 5, 1));
    add_entry(Fields("Haus", "house").a1("der").a2("the").thema("L1").art("s"));
    Anzahl_Changes = 0;
    // Gives the three statistics as text, "3 2 1" for Auto at the start. The word must be in the
    // list, as the result of find_entry is used directly.
    auto stats = [](const char* w) {
        DUMMY* p = find_entry(w);
        return std::to_string(p->Anzahl_Test) + " " + std::to_string(p->Anzahl_Fehler) + " " +
               std::to_string(p->Last_Fehler_Flag);
    };
    // A topic nobody has, then L1, then Escape.
    DialogRun run = run_dialog(form("", "", "", "", "L9") + form("", "", "", "", "L1") + keys("\033"), [] { ResetDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(stats("Auto"), "0 0 -1");
    EXPECT_EQ(stats("Baum"), "5 5 1");
    EXPECT_EQ(stats("Haus"), "0 0 -1");
    EXPECT_EQ(Anzahl_Changes, 2);  // an entry already reset counts again
    // Three forms: for L9, for L1 and the one left by Escape. The raw output carries the umlaut as
    // two UTF-8 bytes, while a Screen row holds it as one byte.
    EXPECT_EQ(count(run.output, "Zur\303\274cksetzen der Lernkontrollen"), 3u);
    EXPECT_EQ(run.screen.row(7), "       VOKABEL TRAINER / W\224RTERBUCH       Zur\201cksetzen der Lernkontrollen");

    run = run_dialog(form() + keys("\033"), [] { ResetDb(); });
    EXPECT_EQ(stats("Baum"), "0 0 -1");
    // 2 from the run before and 3 more, one for each entry of the list.
    EXPECT_EQ(Anzahl_Changes, 5);
    // The working statistics hold the reset values too, the same 0, 0 and -1 as the entries.
    EXPECT_EQ(anzahl_test, 0);
    EXPECT_EQ(anzahl_fehler, 0);
    EXPECT_EQ(last_fehler_flag, -1);
    EXPECT_EQ(words(), "Auto|Baum|Haus");
}

}  // namespace
