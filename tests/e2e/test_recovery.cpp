// When the program must stop without asking (signal, closed terminal, end of input), unsaved
// changes go to a recovery copy beside the vocabulary file, and the file itself stays as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "e2e_steps.h"
#include "pty_program.h"

namespace {

// The copy holds the list with every statistic reset; the file is untouched.
void expect_recovered(const std::string& dir) {
    std::string original = read_file(example_file("deutsch-englisch.vok"));
    EXPECT_EQ(read_file(dir + "/deutsch-englisch.vok"), original);
    std::string copy = read_file(dir + "/deutsch-englisch.vok.save");
    ASSERT_FALSE(copy.empty());
    // The +1 takes the line feed into the comparison. Were there no line feed, npos + 1 wraps to 0
    // and the substring is empty.
    EXPECT_EQ(copy.substr(0, copy.find('\n') + 1), original.substr(0, original.find('\n') + 1));
    EXPECT_NE(copy, original);
    // The leading blank and the CR LF tie the match to the end of a line, so the same digits
    // inside an entry don't count.
    EXPECT_EQ(copy.find(" 3 2 1 \r\n"), std::string::npos);
    std::size_t lines = 0;
    // The comparison adds 1 for a line feed and 0 otherwise; equal counts show that no entry was
    // lost or added.
    for (char c : copy) lines += c == '\n';
    std::size_t original_lines = 0;
    for (char c : original) original_lines += c == '\n';
    EXPECT_EQ(lines, original_lines);
}

TEST(Recovery, SignalsWriteTheCopy) {
    struct {
        const char* name;
        std::function<void(PtyProgram&)> stop;
    } ways[] = {
        {"SIGHUP", [](PtyProgram& p) { kill(p.pid(), SIGHUP); }},
        {"SIGTERM", [](PtyProgram& p) { kill(p.pid(), SIGTERM); }},
        {"Ctrl+C", [](PtyProgram& p) { p.send("\003"); }},
        {"closed terminal", [](PtyProgram& p) { p.close_terminal(); }},
    };
    for (auto& way : ways) {
        SCOPED_TRACE(way.name);
        std::string dir = example_dir("recovery");
        PtyProgram p({VOKABEL_BIN, "deutsch-englisch.vok"}, dir);
        change_every_entry(p);
        way.stop(p);
        // The files are read only after the program has ended, so a copy still being written is
        // not judged.
        EXPECT_EQ(p.wait_exit(), 0) << p.report();
        expect_recovered(dir);
    }
}

TEST(Recovery, NoChangesNoCopy) {
    std::string dir = example_dir("recovery-none");
    PtyProgram p({VOKABEL_BIN, "deutsch-englisch.vok"}, dir);
    // Without this wait the signal could arrive before the program is up, and the test would say
    // nothing about an unchanged list.
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    kill(p.pid(), SIGTERM);
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    EXPECT_EQ(read_file(dir + "/deutsch-englisch.vok.save"), "");
}

TEST(Recovery, EndOfScriptedInputWritesTheCopy) {
    std::string dir = example_dir("recovery-pipe");
    // The doubled backslashes leave the escapes for the shell's printf, which sends G, six Returns
    // and Escape, then closes the pipe. The pipeline's status is that of timeout: the program's
    // own, or 124 after 20 seconds.
    std::string cmd = "cd '" + dir + "' && printf 'G\\r\\r\\r\\r\\r\\r\\033' | timeout 20 '" VOKABEL_BIN
                      "' deutsch-englisch.vok >/dev/null 2>err.txt";
    int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    expect_recovered(dir);
    EXPECT_NE(read_file(dir + "/err.txt").find("deutsch-englisch.vok.save"), std::string::npos);
}

}  // namespace
