// A new user's first road through the real program: create a database, type entries with
// umlauts through the function keys, leave, and find the file on disk as written.
#include <gtest/gtest.h>

#include <string>

#include "e2e_steps.h"
#include "pty_program.h"
#include "util.h"

namespace {

// xterm's function keys; examples/tasten.fkt puts the German letters on F1 to F7.
const std::string F1 = "\033OP";     // a-umlaut
const std::string F5 = "\033[15~";   // O-umlaut
const std::string F6 = "\033[17~";   // U-umlaut
const std::string F7 = "\033[18~";   // sharp s

// Six fields, each ended with Return.
std::string fields(const std::string& w1, const std::string& art1, const std::string& w2, const std::string& art2,
                   const std::string& th, const std::string& wg) {
    return w1 + "\r" + art1 + "\r" + w2 + "\r" + art2 + "\r" + th + "\r" + wg + "\r";
}

TEST(NewDatabase, CreatedTypedInWithUmlautsAndSavedOnLeaving) {
    std::string dir = make_scratch_dir("e2e-new-db");
    write_file(dir + "/tasten.fkt", read_file(example_file("tasten.fkt")));
    {
        PtyProgram p({VOKABEL_BIN}, dir);
        ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
        std::size_t before = create_database(p, "neu.vok");
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_TRUE(p.wait_for_after(before, "1. Sprache : Deutsch     2. Sprache : Englisch")) << p.report();

        p.send("B");
        ASSERT_TRUE(p.wait_for("D A T E N E I N G A B E")) << p.report();
        // Typed out of order: the store sorts them. Each wait looks for what only this form shows.
        p.send(fields("Stra" + F7 + "e", "die", "street", "the", "", "s"));
        ASSERT_TRUE(p.wait_for("Wortgruppe  (S,V,E,P,A,I,X)   :  s")) << p.report();
        p.send("\r");
        p.send("M" + F1 + "dchen");
        ASSERT_TRUE(p.wait_for("Deutsch        Wort           :  Mädchen")) << p.report();
        p.send("\r" "das\r" "girl\r" "the\r" "L1\r" "s\r");
        ASSERT_TRUE(p.wait_for("(Lektion/Thema)   :  L1")) << p.report();
        p.send("\r");
        p.send(fields(F5 + "l", "das", "oil", "", F6 + "bung", ""));
        ASSERT_TRUE(p.wait_for("(Lektion/Thema)   :  Übung")) << p.report();
        p.send("\r");
        before = p.mark();
        p.send("\033");
        ASSERT_TRUE(p.wait_for_after(before, "Wahl :")) << p.report();
        p.send("E");
        ASSERT_EQ(p.wait_exit(), 0) << p.report();
    }
    // Code page 437 bytes, CR LF, language-1 order (umlauts weigh like a blank), and the
    // store's defaults: "-" for what was left empty, the lesson "-" as topic, "Sub." for s.
    EXPECT_EQ(read_file(dir + "/neu.vok"),
              "Deutsch Englisch \r\n"
              "\231l|das|oil|-|\232bung|-| 0 0 -1 \r\n"
              "M\204dchen|das|girl|the|L1|Sub.| 0 0 -1 \r\n"
              "Stra\341e|die|street|the|-|Sub.| 0 0 -1 \r\n");
    EXPECT_EQ(vergleiche("\231l", "M\204dchen"), -1);
    EXPECT_EQ(vergleiche("M\204dchen", "Stra\341e"), -1);

    // The file reads back: started with it, the search finds the first entry.
    PtyProgram again({VOKABEL_BIN, "neu.vok"}, dir);
    ASSERT_TRUE(again.wait_for("1. Sprache : Deutsch     2. Sprache : Englisch")) << again.report();
    again.send("C");
    ASSERT_TRUE(again.wait_for("SEARCH / UPDATE von Daten")) << again.report();
    again.send("\r\r\r\r\r\r\r");
    ASSERT_TRUE(again.wait_for("das Öl")) << again.report();
    EXPECT_TRUE(again.wait_for("Oberbegriff : Übung")) << again.report();
    const std::size_t before = again.mark();
    again.send("\033");
    ASSERT_TRUE(again.wait_for_after(before, "Wahl :")) << again.report();
    again.send("E");
    EXPECT_EQ(again.wait_exit(), 0) << again.report();
    EXPECT_EQ(read_file(dir + "/neu._ok"), "");  // nothing changed, so no save and no backup
}

}  // namespace
