// The real program in a pseudo-terminal: start, main menu, leaving, the terminal restored.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "pty_program.h"

namespace {

// Compares only the flags named here, not the whole termios. The tests call it after wait_exit,
// because modes read while the program still runs would be the ones it set for itself.
void expect_terminal_restored(const PtyProgram& p) {
    termios now = p.modes(), before = p.modes_at_start();
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), before.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_EQ(now.c_oflag & OPOST, before.c_oflag & OPOST);
    EXPECT_EQ(now.c_iflag & ICRNL, before.c_iflag & ICRNL);
    const std::string& out = p.output();
    EXPECT_NE(out.find("\033[?1049h"), std::string::npos) << "alternate screen entered";
    EXPECT_NE(out.rfind("\033[?1049l"), std::string::npos) << "alternate screen left";
    // A program that was suspended enters and leaves the alternate screen more than once, so the
    // last leave has to follow the last enter. rfind gives npos, the largest value, when nothing
    // is found, so without the check above a missing leave would pass here.
    EXPECT_GT(out.rfind("\033[?1049l"), out.rfind("\033[?1049h"));
}

TEST(Start, MenuWithTheExampleTableAndLeaveWithE) {
    std::string dir = example_dir("e2e-start");
    PtyProgram p({VOKABEL_BIN, "deutsch-englisch.vok"}, dir);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    // The umlauts of the example table stand under F1 to F7, in the terminal's UTF-8.
    EXPECT_TRUE(p.wait_for("        ä  ö  ü  Ä  Ö  Ü  ß")) << p.report();
    EXPECT_TRUE(p.wait_for("1. Sprache : Deutsch     2. Sprache : Englisch    Lekt. : -")) << p.report();
    EXPECT_TRUE(p.wait_for("(C)   Suchen/Ändern von Datensätzen")) << p.report();
    p.send("x");
    p.send("E");
    // E has to end the program with status 0 even when another key came just before it.
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    expect_terminal_restored(p);
}

TEST(Start, WithoutALocaleTheTerminalIsTakenAsUtf8) {
    std::string dir = example_dir("e2e-nolocale");
    // LC_ALL overrides the other locale settings, and the C locale does not name UTF-8, so the
    // umlauts expected below have to come from the program's own choice. TERM=linux belongs to the
    // form of F1 sent further down.
    PtyProgram p({VOKABEL_BIN, "deutsch-englisch.vok"}, dir, {"LANG=", "LC_ALL=C", "TERM=linux"});
    ASSERT_TRUE(p.wait_for("        ä  ö  ü  Ä  Ö  Ü  ß")) << p.report();
    // The prompt is already in the output from the start, so only text after this mark proves that
    // the menu was drawn again.
    const std::size_t before = p.mark();
    p.send("\033[[A");  // F1 on the Linux console: the menu only draws itself again
    EXPECT_TRUE(p.wait_for_after(before, "Wahl :")) << "F1 read as Escape?" << p.report();
    p.send("e");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
}

TEST(Start, ASingleByteLocaleGetsItsOwnBytes) {
    std::string dir = example_dir("e2e-latin1");
    // The slash in the output path makes localedef write the locale into the scratch folder
    // instead of the system's archive. LOCPATH below points the program there.
    std::string cmd = "localedef -i de_DE -f ISO-8859-1 '" + dir + "/de_DE.ISO-8859-1' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot make a Latin-1 locale here";
    cmd = "cd '" + dir + "' && printf 'E' | LOCPATH='" + dir + "' LC_ALL=de_DE.ISO-8859-1 '" VOKABEL_BIN
          "' deutsch-englisch.vok >out.txt 2>&1";
    // The status of a pipeline is that of its last command, so 0 here means that the program
    // itself ended normally.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string out = read_file(dir + "/out.txt");
    // Octal 366 is o-umlaut in Latin-1, while UTF-8 would give 303 266. In UTF-8 all German
    // umlauts and the sharp s begin with byte 303, so the last check finds any that slipped
    // through.
    EXPECT_NE(out.find("W\366RTERBUCH"), std::string::npos) << "o-umlaut as the Latin-1 byte";
    EXPECT_NE(out.find("Datens\344tzen"), std::string::npos);
    EXPECT_EQ(out.find("\303"), std::string::npos) << "no UTF-8";
}

TEST(Start, LeaveWithEscapeAfterAFunctionKey) {
    std::string dir = example_dir("e2e-escape");
    PtyProgram p({VOKABEL_BIN}, dir);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    p.send("\033OP");  // F1: the menu only draws itself again
    // A function key also begins with the Escape byte. This one has nothing after it and must
    // count as the Escape key itself.
    p.send("\033");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    expect_terminal_restored(p);
}

TEST(Start, TerminalIsRestoredOnSignals) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        std::string dir = example_dir("e2e-signal");
        PtyProgram p({VOKABEL_BIN, "deutsch-englisch.vok"}, dir);
        // The signal may only be sent once the menu stands. Before that the terminal might not
        // have been switched yet, and there would be nothing to restore.
        ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
        kill(p.pid(), sig);
        EXPECT_EQ(p.wait_exit(), 0) << "signal " << sig << p.report();
        expect_terminal_restored(p);
    }
}

TEST(Start, TerminalIsRestoredOnACrash) {
    std::string dir = example_dir("e2e-crash");
    PtyProgram p({VOKABEL_BIN, "deutsch-englisch.vok"}, dir);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    kill(p.pid(), SIGABRT);
    // SIGABRT is 6 on Linux, so 134 is expected. The three signals of the test above end in 0, but
    // an abort must still show as a failure after the terminal has been put back.
    EXPECT_EQ(p.wait_exit(), 128 + SIGABRT) << "the crash still ends the program" << p.report();
    expect_terminal_restored(p);
}

TEST(Start, TooSmallWindowSaysSoAndDrawsOnceItFits) {
    std::string dir = example_dir("e2e-small");
    // The size is given as rows, then columns, while the program's message names the columns
    // first: 20, 70 here reads as "70 x 20" below.
    PtyProgram p({VOKABEL_BIN}, dir, {}, 20, 70);
    ASSERT_TRUE(p.wait_for("Das Fenster ist zu klein")) << p.report();
    EXPECT_TRUE(p.wait_for("jetzt sind es 70 x 20")) << p.report();
    EXPECT_FALSE(p.screen().contains("Wahl :"));
    // Keys typed blind are not taken: wait until the program has read this one.
    long long before = p.bytes_read();
    p.send("E");
    for (int i = 0; i < 500 && before >= 0 && p.bytes_read() == before; ++i) p.pump(10);
    ASSERT_GT(p.bytes_read(), before) << p.report();
    // Growing the window before the E was read could hand that key to the menu, which would end
    // the program instead of staying up for the checks below.
    p.resize(25, 80);
    EXPECT_TRUE(p.wait_for("(ESC) Exit ohne Daten speichern")) << p.report();
    EXPECT_TRUE(p.wait_for("                    Wahl :")) << p.report();
    EXPECT_EQ(p.screen().cursor_row(), 25);
    // Counted from 1: 20 blanks and the 7 characters of "Wahl : " fill columns 1 to 27, so the
    // cursor waits in column 28.
    EXPECT_EQ(p.screen().cursor_col(), 28);
    // The width still fits, so too few rows alone must bring the message back, even after the menu
    // has been drawn.
    p.resize(23, 80);
    EXPECT_TRUE(p.wait_for("jetzt sind es 80 x 23")) << p.report();
    p.send("\003");  // Ctrl+C ends it
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    expect_terminal_restored(p);
}

TEST(Start, CtrlZGivesTheTerminalBackAndTheScreenReturns) {
    std::string dir = example_dir("e2e-suspend");
    PtyProgram p({VOKABEL_BIN, "deutsch-englisch.vok"}, dir);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    const std::size_t before = p.mark();
    p.send("\032");
    // Without a job-control shell the stop does not last; the program takes the terminal
    // back at once and draws the screen again from its copy.
    ASSERT_TRUE(p.wait_for_after(before, "Wahl :")) << p.report();
    std::string after = p.output().substr(before);
    std::size_t left = after.find("\033[?1049l"), back = after.find("\033[?1049h");
    ASSERT_NE(left, std::string::npos) << p.report();
    // Without a re-entry, back would be npos and the comparison below would pass, so both
    // positions are asserted first.
    ASSERT_NE(back, std::string::npos) << p.report();
    EXPECT_LT(left, back);
    // The search starts at the re-entry, because a prompt drawn before it would not be on the
    // screen the user sees.
    EXPECT_NE(after.find("Wahl :", back), std::string::npos) << "screen drawn again";
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    expect_terminal_restored(p);
}

TEST(Start, RunsFromAPipeAndEnds) {
    std::string dir = example_dir("e2e-pipe");
    std::string cmd = "cd '" + dir + "' && printf 'xE' | '" VOKABEL_BIN "' >out.txt 2>&1";
    int st = std::system(cmd.c_str());
    // std::system returns a wait status, and WEXITSTATUS only means something once WIFEXITED
    // holds.
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    std::string out = read_file(dir + "/out.txt");
    EXPECT_NE(out.find("Wahl : "), std::string::npos);
    EXPECT_EQ(out.find("\033[?1049h"), std::string::npos) << "no alternate screen without a terminal";
    // Input that ends without a way out does not hang: the program stops at the end of input.
    cmd = "cd '" + dir + "' && printf 'x' | timeout 10 '" VOKABEL_BIN "' >/dev/null 2>&1";
    st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    // timeout ends with 124 when it has to stop the program, so 0 shows that the program ended by
    // itself within the ten seconds.
    EXPECT_EQ(WEXITSTATUS(st), 0);
}

}  // namespace

namespace {

TEST(Start, SuspendedFromAShellAndBroughtBack) {
    std::string dir = example_dir("e2e-jobcontrol");
    // An interactive bash has job control, so here Ctrl+Z really stops the program. Without the
    // startup files, nothing changes the prompt the test waits for.
    PtyProgram sh({"/bin/bash", "--norc", "--noprofile", "-i"}, dir, {"PS1=PROMPT> ", "HISTFILE=/dev/null"});
    ASSERT_TRUE(sh.wait_for("PROMPT>")) << sh.report();
    sh.send(std::string(VOKABEL_BIN) + " deutsch-englisch.vok\r");
    ASSERT_TRUE(sh.wait_for("Wahl :")) << sh.report();
    sh.send("\032");
    // The shell's own screen comes back, in its own modes: stty shows canonical input.
    ASSERT_TRUE(sh.wait_for("Stopped")) << sh.report();
    // grep -x matches whole lines, so a switched-off "-icanon" or "-echo" does not count. The
    // echoed command line does not contain the awaited text either; only the result does.
    sh.send("stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo | tr '\\n' ' '; echo STTY-END\r");
    ASSERT_TRUE(sh.wait_for("icanon echo STTY-END")) << sh.report();
    EXPECT_FALSE(sh.screen().contains("Wahl :"));
    sh.send("fg\r");
    ASSERT_TRUE(sh.wait_for("(ESC) Exit ohne Daten speichern")) << sh.report();
    ASSERT_TRUE(sh.wait_for("                    Wahl :")) << sh.report();
    sh.send("x");  // keys work again: the menu draws itself once more
    sh.send("E");
    ASSERT_TRUE(sh.wait_for("PROMPT>")) << sh.report();
    sh.send("echo STATUS=$?\r");
    // The typed line shows "STATUS=$?", so "STATUS=0" can only come from its output.
    EXPECT_TRUE(sh.wait_for("STATUS=0")) << sh.report();
    sh.send("exit\r");
    // exit without a number passes on the status of the last command, here the successful echo.
    EXPECT_EQ(sh.wait_exit(), 0) << sh.report();
}

}  // namespace
