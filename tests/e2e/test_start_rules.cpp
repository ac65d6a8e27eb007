// The command line at start: which vocabulary file and which function-key table are loaded.
#include <gtest/gtest.h>

#include <string>

#include "e2e_steps.h"
#include "pty_program.h"

namespace {

const std::string A_VOK = "Deutsch Englisch eigen.fkt\r\n"
                          "Haus|das|house|the|L1|Sub.| 0 0 -1\r\n";

// A folder with a vocabulary file naming its own key table (x, y, z on F1 to F3) beside a
// tasten.fkt that types A, B, C: the legend tells which table was loaded.
std::string start_dir(const std::string& name) {
    std::string dir = make_scratch_dir(name);
    write_file(dir + "/a.vok", A_VOK);
    write_file(dir + "/eigen.fkt", "120 121 122 0 0 0 0 0 0 0\r\n0 0 0 0 0 0 0 0 0 0\r\n");
    write_file(dir + "/tasten.fkt", "65 66 67 0 0 0 0 0 0 0\r\n0 0 0 0 0 0 0 0 0 0\r\n");
    return dir;
}

const std::string NO_NAMES = "       1. Sprache :      2. Sprache :     Lekt. : -";

TEST(StartRules, OneArgumentLoadsTheFileAndTheTableItNames) {
    std::string dir = start_dir("e2e-one-arg");
    PtyProgram p({VOKABEL_BIN, "a.vok"}, dir);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    EXPECT_EQ(p.screen().row(3), "        x  y  z") << p.report();
    EXPECT_TRUE(p.screen().contains("1. Sprache : Deutsch     2. Sprache : Englisch")) << p.report();
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    EXPECT_EQ(read_file(dir + "/a.vok"), A_VOK);
}

TEST(StartRules, TwoArgumentsLoadNoFileAndTastenFkt) {
    std::string dir = start_dir("e2e-two-args");
    PtyProgram p({VOKABEL_BIN, "a.vok", "b.vok"}, dir);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    EXPECT_EQ(p.screen().row(3), "        A  B  C") << p.report();
    EXPECT_EQ(p.screen().row(8), NO_NAMES) << p.report();
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    EXPECT_EQ(read_file(dir + "/a.vok"), A_VOK);
    EXPECT_EQ(read_file(dir + "/b.vok"), "");
}

TEST(StartRules, AMissingFileStartsEmptyAndTheFirstSaveCreatesIt) {
    std::string dir = start_dir("e2e-missing-file");
    PtyProgram p({VOKABEL_BIN, "neu.vok"}, dir);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    // No header names a key table: tasten.fkt is taken, as at a start without a file.
    EXPECT_EQ(p.screen().row(3), "        A  B  C") << p.report();
    EXPECT_EQ(p.screen().row(8), NO_NAMES) << p.report();
    // The name was taken all the same: "H" saves into it.
    save_and_leave(p);
    EXPECT_EQ(read_file(dir + "/neu.vok"), "  \r\n");
}

}  // namespace
