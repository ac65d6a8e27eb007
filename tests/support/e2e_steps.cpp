/*
 * Drives the real program by keys: each step sends some, then waits for text that shows the next
 * screen is there. Where that text may already stand in earlier output, mark() is taken before the
 * keys and wait_for_after() looks only behind it. The steps start from the main menu, and
 * save_and_leave() comes last because it ends the program.
 */
#include "e2e_steps.h"

#include <gtest/gtest.h>

void change_every_entry(PtyProgram& p) {
    const std::string title = "Zurücksetzen der Lernkontrollen";
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    p.send("G");
    ASSERT_TRUE(p.wait_for(title)) << p.report();
    // The pass ends with the empty form drawn again.
    std::size_t before = p.mark();
    p.send("\r\r\r\r\r\r");
    ASSERT_TRUE(p.wait_for_after(before, title)) << p.report();
    before = p.mark();
    p.send("\033");
    ASSERT_TRUE(p.wait_for_after(before, "Wahl :")) << p.report();
}

std::size_t create_database(PtyProgram& p, const std::string& typed_name) {
    std::size_t before = 0;
    // ASSERT_TRUE needs a void function to return from; the lambda is one, and a failed wait ends
    // only the lambda.
    [&] {
        p.send("A");
        ASSERT_TRUE(p.wait_for("Sprach Datei")) << p.report();
        p.send(typed_name + "\r");
        ASSERT_TRUE(p.wait_for("Eingabe des Namens der 1. Sprache :")) << p.report();
        p.send("Deutsch\r");
        ASSERT_TRUE(p.wait_for("Eingabe des Namens der 2. Sprache :")) << p.report();
        p.send("Englisch\r");
        ASSERT_TRUE(p.wait_for("(RET)  Verwendung der Systembelegung")) << p.report();
        before = p.mark();
        p.send("\r");
        ASSERT_TRUE(p.wait_for_after(before, "Wahl :")) << p.report();
    }();
    return before;
}

void save_and_leave(PtyProgram& p) {
    const std::size_t before = p.mark();
    p.send("H");
    ASSERT_TRUE(p.wait_for_after(before, "Wahl :")) << p.report();
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
}
