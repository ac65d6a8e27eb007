// A word from the file that holds escape sequences and a bell reaches the real terminal as
// glyphs: the screen is neither cleared nor written over, and nothing rings.
#include <gtest/gtest.h>

#include <string>

#include "pty_program.h"

namespace {

TEST(DataOnTheTerminal, AWordWithEscapeSequencesIsShownAsItsGlyphs) {
    std::string dir = make_scratch_dir("data-escapes");
    write_file(dir + "/tasten.fkt", read_file(example_file("tasten.fkt")));
    write_file(dir + "/w.vok", "Deutsch Englisch tasten.fkt\r\n"
                               "Haus\033[2J\033[3;1HDaten gesichert.\007|das|house|the|L1|Sub.| 0 0 -1 \r\n");
    PtyProgram p({VOKABEL_BIN, "w.vok"}, dir);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    p.send("C");
    ASSERT_TRUE(p.wait_for("Wort           :")) << p.report();
    p.send("Haus*\r\r\r\r\r\r");
    ASSERT_TRUE(p.wait_for("( RET ) Suchen")) << p.report();
    const std::size_t before = p.mark();
    p.send("\r");
    ASSERT_TRUE(p.wait_for_after(before, "Anzeige des gefunden Datensatz")) << p.report();
    ASSERT_TRUE(p.wait_for("(U) Update")) << p.report();
    const Screen& s = p.screen();
    // The header stands as drawn; the word shows its escape bytes as the PC's arrow glyph.
    EXPECT_EQ(s.row(3), "        \204  \224  \201  \216  \231  \232  \341") << p.report();
    EXPECT_EQ(s.row(15), "       1. Sprache : Deutsch   das Haus\033[2J\033[3;1HDaten gesichert.\007") << p.report();
    const std::string shown = p.output().substr(before);
    EXPECT_EQ(shown.find('\a'), std::string::npos) << "the bell rang";
    EXPECT_EQ(shown.find("\033[3;1H"), std::string::npos) << "the word moved the cursor";
    p.send("\033");
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
}

}  // namespace
