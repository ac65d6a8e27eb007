// Text from files never drives the terminal: a word, a topic, a language name or a key-table
// character with control bytes in it is shown as glyphs, and only the program's own output
// clears the screen or moves the cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console.h"
#include "dialog.h"
#include "screen.h"
#include "test_state.h"
#include "vokabel.h"

namespace {

std::size_t count(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t p = 0; (p = hay.find(needle, p)) != std::string::npos; p += needle.size()) ++n;
    return n;
}

TEST(ConsoleData, EscapeSequencesInAnEntryAreShownAsGlyphs) {
    reset_program_state();
    std::strcpy(Sprache1, "Deu\033[5mtsch");
    std::strcpy(Sprache2, "Englisch");
    char w1[] = "Haus\033[2J\033[3;1HDaten gesichert.\007";
    char w2[] = "house";
    DUMMY d{};
    d.Sprache1 = w1;
    d.Sprache2 = w2;
    std::strcpy(d.Artikel1, "das");
    std::strcpy(d.Artikel2, "the");
    std::strcpy(d.Thema, "L\0331");
    std::strcpy(d.Art, "S");
    DialogRun run = run_dialog({}, [&] { PrintDatensatz(&d); });
    const Screen& s = run.screen;
    // The display draws no clear of its own: any clear would have come from the word.
    EXPECT_EQ(count(run.output, "\033[2J"), 0u) << run.output;
    EXPECT_EQ(run.output.find('\a'), std::string::npos);
    EXPECT_EQ(s.row(3), "") << s.dump();
    EXPECT_EQ(s.row(12).substr(0, 25), "        Oberbegriff : L\0331") << s.dump();
    EXPECT_EQ(s.row(15), "       1. Sprache : Deu\033[5mts das Haus\033[2J\033[3;1HDaten gesichert.\007")
        << s.dump();
    EXPECT_EQ(s.cell(15, 39), 0x2190u);  // the PC's glyph of byte 27
    EXPECT_EQ(s.cursor_row(), 19);
}

TEST(ConsoleData, KeyTableCharactersAndTitlesInTheHeaderAreGlyphs) {
    reset_program_state();
    fkt[1] = 27;
    fkt[2] = 7;
    fkt[3] = '\n';
    fkt[4] = 132;
    std::strcpy(Lektion, "\033[2J");
    DialogRun run = run_dialog({}, [] { Titel("TITEL"); });
    const Screen& s = run.screen;
    EXPECT_EQ(count(run.output, "\033[2J"), 1u) << run.output;  // the header's own clear
    EXPECT_EQ(run.output.find('\a'), std::string::npos);
    EXPECT_EQ(s.row(3), "        \033  \007  \n  \204") << s.dump();
    EXPECT_NE(s.row(8).find("Lekt. : \033[2J"), std::string::npos) << s.dump();
}

}  // namespace
