// vokabel-tool learn in a small terminal: the keys Ctrl+C and Ctrl+D as a learner types them
// (in German).
#include <gtest/gtest.h>

#include <string>

#include "pty_program.h"
#include "tool_run.h"

namespace {

const std::vector<Eintrag> DATEN = {
    {"Apfel", "der", "apple", "the", "L1", "s", 0, 0, -1},
    {"Baum", "der", "tree", "the", "L1", "s", 0, 0, -1},
};

std::string fixture(const std::string& name) {
    const std::string dir = make_scratch_dir("learn-tty-" + name);
    write_vok(dir + "/daten.vok", DATEN);
    return dir;
}

TEST(LearnTerminal, CtrlDEndsEarlyAndSavesInATinyWindow) {
    const std::string dir = fixture("eof");
    PtyProgram p({VOKABEL_TOOL_BIN, "learn", "daten.vok"}, dir, german(), 8, 30);
    ASSERT_TRUE(p.wait_for("Deutsch Wort:")) << p.report();
    p.send("Apfel\r");
    ASSERT_TRUE(p.wait_for("Deutsch Artikel:")) << p.report();
    p.send("der\r");
    ASSERT_TRUE(p.wait_for("2/2, 0 falsch")) << p.report();
    p.send("\x04");
    ASSERT_TRUE(p.wait_for("Gesichert: daten.vok")) << p.report();
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    // The answer is not repeated in a terminal, which shows it already.
    EXPECT_EQ(p.output().find("Apfel\r\nApfel"), std::string::npos) << p.report();
    const std::vector<std::string> z = lines_of(read_file(dir + "/daten.vok"), "\r\n");
    ASSERT_EQ(z.size(), 3u);
    EXPECT_EQ(z[1], "Apfel|der|apple|the|L1|Sub.| 1 0 -1 ");
}

TEST(LearnTerminal, CtrlCWritesTheRecoveryCopy) {
    const std::string dir = fixture("int");
    const std::string vorher = read_file(dir + "/daten.vok");
    PtyProgram p({VOKABEL_TOOL_BIN, "learn", "daten.vok"}, dir, german(), 25, 80);
    ASSERT_TRUE(p.wait_for("Deutsch Wort:")) << p.report();
    p.send("Apfel\r");
    ASSERT_TRUE(p.wait_for("Deutsch Artikel:")) << p.report();
    p.send("die\r");
    ASSERT_TRUE(p.wait_for("2/2, 1 falsch")) << p.report();
    p.send("\x03");
    ASSERT_TRUE(p.wait_for("daten.vok.save")) << p.report();
    EXPECT_EQ(p.wait_exit(), 1) << p.report();
    EXPECT_EQ(read_file(dir + "/daten.vok"), vorher);
    const std::vector<std::string> z = lines_of(read_file(dir + "/daten.vok.save"), "\r\n");
    ASSERT_EQ(z.size(), 3u);
    EXPECT_EQ(z[1], "Apfel|der|apple|the|L1|Sub.| 1 1 1 ");
}

TEST(LearnTerminal, AFileTheProgramHoldsIsRefused) {
    const std::string dir = fixture("held");
    const std::string vorher = read_file(dir + "/daten.vok");
    PtyProgram vokabel({VOKABEL_BIN, "daten.vok"}, dir);
    ASSERT_TRUE(vokabel.wait_for("Wahl :")) << vokabel.report();
    const ToolRun r = tool(dir, {"learn", "daten.vok"}, "Apfel\nder\n", german());
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("laufenden vokabel"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Prozess " + std::to_string(vokabel.pid())), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Wort:"), std::string::npos) << r.out;
    vokabel.send("\x1b");
    EXPECT_EQ(vokabel.wait_exit(), 0) << vokabel.report();
    EXPECT_EQ(read_file(dir + "/daten.vok"), vorher);
    // Once the program has ended, the file is free.
    EXPECT_EQ(tool(dir, {"learn", "daten.vok", "--dry-run"}, "Apfel\nder\n").status, 0);
}

}  // namespace
