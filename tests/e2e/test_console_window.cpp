// The terminal as users meet it: a window of 80x24, keys typed before the program is ready,
// Ctrl+H in a terminal whose erase character is ^?, and a lone Escape in a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "pty_program.h"

namespace {

const std::string FILE_NAME = "deutsch-englisch.vok";

// Rows 2..25 of the full screen are rows 1..24 of the short one, the cursor one row up.
void expect_one_row_up(const PtyProgram& full, const PtyProgram& short_one) {
    for (int r = 1; r <= 24; ++r)
        EXPECT_EQ(short_one.screen().row(r), full.screen().row(r + 1))
            << "row " << r << "\n" << short_one.report() << full.report();
    EXPECT_EQ(short_one.screen().cursor_row(), full.screen().cursor_row() - 1);
    EXPECT_EQ(short_one.screen().cursor_col(), full.screen().cursor_col());
}

TEST(Window, At80x24TheScreenShowsWithoutItsFirstRow) {
    // Two folders: each program has its file to itself.
    std::string dir = example_dir("window-25");
    std::string dir24 = example_dir("window-24");
    PtyProgram full({VOKABEL_BIN, FILE_NAME}, dir, {}, 25, 80);
    PtyProgram short_one({VOKABEL_BIN, FILE_NAME}, dir24, {}, 24, 80);
    ASSERT_TRUE(full.wait_for("Wahl :")) << full.report();
    ASSERT_TRUE(short_one.wait_for("Wahl :")) << short_one.report();
    EXPECT_FALSE(short_one.screen().contains("Das Fenster ist zu klein"));
    expect_one_row_up(full, short_one);
    // Keys work as usual: the entry form, placed at fixed rows, and back.
    for (PtyProgram* p : {&full, &short_one}) {
        p->send("B");
        ASSERT_TRUE(p->wait_for("Wort           :")) << p->report();
    }
    expect_one_row_up(full, short_one);
    for (PtyProgram* p : {&full, &short_one}) {
        std::size_t before = p->mark();
        p->send("\033");
        ASSERT_TRUE(p->wait_for_after(before, "Wahl :")) << p->report();
    }
    expect_one_row_up(full, short_one);
    short_one.send("E");
    full.send("E");
    EXPECT_EQ(short_one.wait_exit(), 0) << short_one.report();
    EXPECT_EQ(full.wait_exit(), 0) << full.report();
}

TEST(Window, GrowingTo25RowsDrawsTheWholeScreen) {
    std::string dir = example_dir("window-grow");
    PtyProgram p({VOKABEL_BIN, FILE_NAME}, dir, {}, 24, 80);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    std::size_t before = p.mark();
    p.resize(25, 80);
    ASSERT_TRUE(p.wait_for_after(before, "Wahl :")) << p.report();
    EXPECT_EQ(p.screen().row(1), "     " + std::string(70, '-')) << p.report();
    EXPECT_EQ(p.screen().cursor_row(), 25);
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
}

TEST(Window, BelowThatTheNoticeTellsHowToEnd) {
    std::string dir = example_dir("window-small");
    PtyProgram p({VOKABEL_BIN, FILE_NAME}, dir, {}, 23, 80);
    ASSERT_TRUE(p.wait_for("Das Fenster ist zu klein: vokabel braucht 80 x 24 Zeichen,")) << p.report();
    EXPECT_TRUE(p.wait_for("jetzt sind es 80 x 23. Bitte das Fenster vergrößern.")) << p.report();
    EXPECT_TRUE(p.wait_for("Strg+C sichert die ungespeicherten Daten und beendet vokabel.")) << p.report();
    p.send("\003");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
}

// Keys typed while the program starts are kept: here they wait in the terminal before the
// program runs at all.
TEST(Keys, TypeaheadIsKept) {
    std::string dir = example_dir("typeahead");
    const std::string fifo = dir + "/go";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PtyProgram p({"/bin/sh", "-c", "echo bereit; read x < go; exec \"$0\" \"$@\"", VOKABEL_BIN, FILE_NAME}, dir);
    ASSERT_TRUE(p.wait_for("bereit")) << p.report();
    p.send("E");
    write_file(fifo, "los\n");  // the shell reads it and starts the program
    EXPECT_EQ(p.wait_exit(), 0) << "the typed E was thrown away" << p.report();
}

// The terminal's erase character is ^? (as in most terminals); Ctrl+H sends byte 8 and
// erases too.
TEST(Keys, CtrlHErasesLikeBackspace) {
    std::string dir = example_dir("ctrl-h");
    PtyProgram p({VOKABEL_BIN, FILE_NAME}, dir);
    ASSERT_EQ(p.modes_at_start().c_cc[VERASE], 127);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    p.send("F");
    ASSERT_TRUE(p.wait_for("Auswahl der Lektion :")) << p.report();
    p.send("abc\bd\177e\r");
    ASSERT_TRUE(p.wait_for("Lekt. : abe")) << p.report();
    EXPECT_EQ(p.screen().row(8), "       1. Sprache : Deutsch     2. Sprache : Englisch    Lekt. : abe");
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
}

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// In a pipe a lone Escape counts as soon as no further byte is there, even while the pipe
// stays open.
TEST(Keys, LoneEscapeInAPipeCountsAtOnce) {
    std::string dir = example_dir("pipe-escape");
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        close(in[0]);
        close(in[1]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execl(VOKABEL_BIN, VOKABEL_BIN, FILE_NAME.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    ASSERT_EQ(write(in[1], "\033", 1), 1);
    int status = -1;
    const int64_t end = now_ms() + 5000;
    while (now_ms() < end && waitpid(pid, &status, WNOHANG) == 0) poll(nullptr, 0, 10);
    const bool ended = WIFEXITED(status);
    close(in[1]);  // the end of input ends it in any case
    if (!ended) waitpid(pid, &status, 0);
    EXPECT_TRUE(ended) << "Escape waited for more input";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
