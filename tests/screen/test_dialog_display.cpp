// The display of one entry and the out-of-memory notice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console.h"
#include "dialog.h"
#include "screen.h"
#include "test_state.h"
#include "vokabel.h"

namespace {

DUMMY record(char* w1, char* w2, const char* art1, const char* art2, const char* th, const char* wg) {
    DUMMY d{};
    d.Sprache1 = w1;
    d.Sprache2 = w2;
    std::strcpy(d.Artikel1, art1);
    std::strcpy(d.Artikel2, art2);
    std::strcpy(d.Thema, th);
    std::strcpy(d.Art, wg);
    return d;
}

TEST(PrintDatensatz, ShowsTheEntryAtItsRowsAndColumns) {
    reset_program_state();
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
    char w1[] = "H\204uschen", w2[] = "cottage,hut";
    DUMMY d = record(w1, w2, "das", "-", "L1", "Verb");
    DialogRun run = run_dialog({}, [&] { PrintDatensatz(&d); });
    const Screen& s = run.screen;
    EXPECT_EQ(s.row(12), "        Oberbegriff : L1" + std::string(15, ' ') + " Wortgruppe  : Verb") << s.dump();
    EXPECT_EQ(s.text(12, 55, 4), "Verb");
    // The rule runs from column 9 to under the word class's last character (50 for "Verb").
    EXPECT_EQ(s.row(13), std::string(8, ' ') + std::string(50, '='));
    EXPECT_EQ(s.row(14), "");
    EXPECT_EQ(s.row(15), "       1. Sprache : Deutsch   das H\204uschen");
    EXPECT_EQ(s.text(15, 31, 3), "das");
    EXPECT_EQ(s.row(17), "       2. Sprache : Englisch  - cottage,hut");
    EXPECT_EQ(s.cursor_row(), 19);
    EXPECT_EQ(s.cursor_col(), 1);
}

TEST(PrintDatensatz, RuleFollowsTheWordClassAndLongNamesAreOverwritten) {
    struct Case {
        const char* art;
        std::size_t rule;
    } cases[] = {{"-", 47}, {"Sub.", 50}, {"", 46}, {"Pr\204.", 50}};
    for (const Case& c : cases) {
        reset_program_state();
        std::strcpy(Sprache1, "Plattdeutsch-Ost");  // runs into column 30
        char w1[] = "Huus", w2[] = "house";
        DUMMY d = record(w1, w2, "dat", "the", "-", c.art);
        DialogRun run = run_dialog({}, [&] { PrintDatensatz(&d); });
        EXPECT_EQ(run.screen.row(13), std::string(8, ' ') + std::string(c.rule, '=')) << c.art;
        EXPECT_EQ(run.screen.row(15), "       1. Sprache : Plattdeut dat Huus") << run.screen.dump();
    }
}

TEST(MemoryInfo, TellsAndWaitsForAnyKey) {
    for (uint16_t key : {key_for_char('x'), key_f(1), KEY_RETURN}) {
        reset_program_state();
        DialogRun run = run_dialog({key}, [] { MemoryInfo(); });
        const Screen& s = run.screen;
        EXPECT_EQ(s.row(7), "       VOKABEL TRAINER / W\224RTERBUCH       DAS WARS DANN") << s.dump();
        EXPECT_EQ(s.row(11), "        Oh jeh kein freier Speicher mehr");
        EXPECT_EQ(s.row(12), "        Abhilfe :");
        EXPECT_EQ(s.row(13), "        Schaffen kleinerer Dateien");
        EXPECT_EQ(s.row(14), "        eventuelle RAM Disk entfernen");
        EXPECT_EQ(s.row(16), "        Meldung mit Tastendruck best\204tigen");
        EXPECT_EQ(run.keys_left, 0u);
        EXPECT_EQ(run.overruns, 0);
    }
}

}  // namespace
