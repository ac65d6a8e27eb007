// The notice at start when the vocabulary file had lines the reader could not take.
#include <gtest/gtest.h>

#include <string>

#include "pty_program.h"

namespace {

TEST(StartNotice, ADamagedFileShowsTheCountsBeforeTheMenu) {
    std::string dir = make_scratch_dir("e2e-start-notice");
    write_file(dir + "/a.vok", "Deutsch Englisch tasten.fkt\r\n"
                               "Haus|das|house|the|L1|Sub.| 0 0 -1\r\n"
                               "nur Text\r\n"
                               "Baum|der|tree|the|Lektion 12|Sub.| 0 0 -1\r\n");
    PtyProgram p({VOKABEL_BIN, "a.vok"}, dir);
    ASSERT_TRUE(p.wait_for("Meldung mit Tastendruck best\303\244tigen")) << p.report();
    const Screen& s = p.screen();
    EXPECT_EQ(s.row(15), "           \232bersprungene Zeilen : 1") << p.report();
    EXPECT_EQ(s.row(16), "           Gek\201rzte Felder      : 1") << p.report();
    EXPECT_EQ(s.row(21), "           vokabel-tool check a.vok") << p.report();
    EXPECT_FALSE(s.contains("Wahl :")) << "the notice waits for a key\n" << p.report();
    p.send("x");
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
}

TEST(StartNotice, ACleanFileGoesStraightToTheMenu) {
    std::string dir = make_scratch_dir("e2e-start-clean");
    write_file(dir + "/a.vok", "Deutsch Englisch tasten.fkt\r\nHaus|das|house|the|L1|Sub.| 0 0 -1\r\n");
    PtyProgram p({VOKABEL_BIN, "a.vok"}, dir);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    EXPECT_EQ(p.output().find("vokabel-tool check"), std::string::npos) << p.report();
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
}

}  // namespace
