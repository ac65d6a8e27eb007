// Signals and the terminal: every signal that would end the program saves the work first,
// a stop is acted on at once whatever the program is doing, and a write that fails for a
// file-size limit is reported instead of ending the program.
#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "e2e_steps.h"
#include "pty_program.h"
#include "stop_signals.h"

namespace {

const std::string FILE_NAME = "deutsch-englisch.vok";

// The program itself, or the program under a file-size limit of limit_kb (ulimit -f).
std::vector<std::string> program(const std::vector<std::string>& args, int limit_kb = -1) {
    std::vector<std::string> cmd;
    if (limit_kb >= 0) cmd = {"/bin/sh", "-c", "ulimit -f " + std::to_string(limit_kb) + " && exec \"$0\" \"$@\""};
    cmd.push_back(VOKABEL_BIN);
    for (const auto& a : args) cmd.push_back(a);
    return cmd;
}

// The recovery copy's own state folder stays inside the test's folder.
std::vector<std::string> env_for(const std::string& dir) { return {"XDG_STATE_HOME=" + dir + "/state"}; }

// The contents of the recovery copies of FILE_NAME beside it (named FILE_NAME.save...).
std::vector<std::string> recovery_copies(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    const std::string prefix = FILE_NAME + ".save";
    while (dirent* e = readdir(d))
        if (std::string(e->d_name).rfind(prefix, 0) == 0) out.push_back(read_file(dir + "/" + e->d_name));
    closedir(d);
    return out;
}

std::size_t lines(const std::string& s) {
    std::size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// One recovery copy with the statistics reset; the file itself untouched.
void expect_recovered(const std::string& dir) {
    const std::string original = read_file(example_file(FILE_NAME));
    EXPECT_EQ(read_file(dir + "/" + FILE_NAME), original);
    std::vector<std::string> copies = recovery_copies(dir);
    ASSERT_EQ(copies.size(), 1u);
    const std::string& copy = copies[0];
    EXPECT_EQ(lines(copy), lines(original));
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy.find(" 3 2 1 \r\n"), std::string::npos) << "a statistic not reset";
}

void expect_terminal_restored(const PtyProgram& p) {
    termios now = p.modes(), before = p.modes_at_start();
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), before.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_EQ(now.c_oflag & OPOST, before.c_oflag & OPOST);
    EXPECT_EQ(now.c_iflag & ICRNL, before.c_iflag & ICRNL);
    EXPECT_EQ(now.c_cc[VQUIT], before.c_cc[VQUIT]);
    const std::string& out = p.output();
    ASSERT_NE(out.rfind("\033[?1049l"), std::string::npos) << "alternate screen left";
    EXPECT_GT(out.rfind("\033[?1049l"), out.rfind("\033[?1049h"));
}

// Every stop signal, the real-time ones included.
TEST(SignalsThatEndTheProgram, SaveARecoveryCopyAndRestoreTheTerminal) {
    for_each_stop_signal([](int sig) {
        SCOPED_TRACE(strsignal(sig));
        std::string dir = example_dir("signal-ends");
        PtyProgram p(program({FILE_NAME}), dir, env_for(dir));
        change_every_entry(p);
        kill(p.pid(), sig);
        EXPECT_EQ(p.wait_exit(), 0) << p.report();
        expect_recovered(dir);
        expect_terminal_restored(p);
    });
}

TEST(SignalsThatEndTheProgram, StatusOneWhenNoCopyCouldBeWritten) {
    // Under a file-size limit of 0 no byte can be written anywhere.
    std::string dir = example_dir("signal-no-copy");
    PtyProgram p(program({FILE_NAME}, 0), dir, env_for(dir));
    change_every_entry(p);
    kill(p.pid(), SIGTERM);
    EXPECT_EQ(p.wait_exit(), 1) << p.report();
    EXPECT_EQ(read_file(dir + "/" + FILE_NAME), read_file(example_file(FILE_NAME)));
    for (const std::string& copy : recovery_copies(dir)) EXPECT_EQ(copy, "");
    expect_terminal_restored(p);
}

TEST(SignalsThatEndTheProgram, NothingToSaveIsStatusZero) {
    std::string dir = example_dir("signal-nothing");
    PtyProgram p(program({FILE_NAME}, 0), dir, env_for(dir));
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    kill(p.pid(), SIGQUIT);
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    EXPECT_TRUE(recovery_copies(dir).empty());
}

// Ctrl+\ is a key with the character 28, as on the PC: the menu ignores it, the line
// editor stores it.
TEST(Keys, CtrlBackslashIsAKeyAndTheProgramGoesOn) {
    std::string dir = example_dir("ctrl-backslash");
    PtyProgram p(program({FILE_NAME}), dir, env_for(dir));
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    std::size_t before = p.mark();
    p.send("\034");
    ASSERT_TRUE(p.wait_for_after(before, "Wahl :")) << p.report();
    p.send("F");
    ASSERT_TRUE(p.wait_for("Auswahl der Lektion :")) << p.report();
    p.send("a\034b\r");
    EXPECT_TRUE(p.wait_for("Lekt. : a\u221Fb")) << p.report();  // the PC's glyph of 28
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    EXPECT_TRUE(recovery_copies(dir).empty());
}

// A save under a file-size limit fails with its reason; the program goes on, the file whole.
TEST(FileSizeLimit, ASaveFailsWithItsReasonAndTheProgramGoesOn) {
    std::string dir = example_dir("file-size-limit");
    PtyProgram p(program({FILE_NAME}, 1), dir, env_for(dir));  // 1 KiB, the file has 2
    change_every_entry(p);
    p.send("H");
    ASSERT_TRUE(p.wait_for("Grund : Datei zu groß")) << p.report();
    // Confirmed, the program offers another name; Escape saves nowhere.
    p.send("x");
    ASSERT_TRUE(p.wait_for("(ESC: nicht sichern)")) << p.report();
    std::size_t before = p.mark();
    p.send("\033");
    ASSERT_TRUE(p.wait_for_after(before, "Wahl :")) << p.report();
    EXPECT_EQ(read_file(dir + "/" + FILE_NAME), read_file(example_file(FILE_NAME)));
    before = p.mark();
    p.send("q");
    ASSERT_TRUE(p.wait_for_after(before, "Sollen die Daten gesichert werden")) << p.report();
    p.send("n");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    EXPECT_EQ(read_file(dir + "/" + FILE_NAME), read_file(example_file(FILE_NAME)));
}

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// True when the process ended within timeout_ms; it is not reaped, so wait_exit still
// gives its status. Reads nothing of its output meanwhile.
bool ended_within(pid_t pid, int timeout_ms) {
    const int64_t end = now_ms() + timeout_ms;
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return true;
        if (now_ms() >= end) return false;
        poll(nullptr, 0, 10);
    }
}

// True once the process waits in write() (read from /proc/PID/syscall, which starts with the
// number of the system call it is blocked in); false when that cannot be seen in time.
bool blocked_in_write(pid_t pid, int timeout_ms) {
#if defined(__x86_64__)
    const std::string write_call = "1 ";
#elif defined(__aarch64__)
    const std::string write_call = "64 ";
#else
    return false;
#endif
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    const int64_t end = now_ms() + timeout_ms;
    while (now_ms() < end) {
        if (read_file(path).rfind(write_call, 0) == 0) return true;
        poll(nullptr, 0, 10);
    }
    return false;
}

// A stop during a long merge is acted on between two records: the copy holds the list as
// it stood, part of the merge included.
TEST(StopAtOnce, DuringALongMerge) {
    std::string dir = example_dir("stop-merge");
    const long records = 400000;
    std::string big = "Deutsch Englisch tasten.fkt\r\n";
    big.reserve(static_cast<std::size_t>(records) * 36);
    for (long i = 0; i < records; ++i) big += "w" + std::to_string(1000000 + i) + "|-|m|-|L9|S| 0 0 -1 \r\n";
    write_file(dir + "/big.vok", big);
    big.clear();
    PtyProgram p(program({FILE_NAME}), dir, env_for(dir));
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    p.send("J");
    ASSERT_TRUE(p.wait_for("Sprach Datei")) << p.report();
    p.send("big.vok\r");
    ASSERT_TRUE(p.wait_for("Bis jetzt gelesen")) << p.report();
    kill(p.pid(), SIGTERM);
    EXPECT_TRUE(ended_within(p.pid(), 3000)) << "the merge went on";
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    std::vector<std::string> copies = recovery_copies(dir);
    ASSERT_EQ(copies.size(), 1u);
    const std::size_t original = lines(read_file(example_file(FILE_NAME)));
    EXPECT_GT(lines(copies[0]), original);
    EXPECT_LT(lines(copies[0]), original + static_cast<std::size_t>(records));
    std::remove((dir + "/big.vok").c_str());
}

// While the terminal takes no output (nobody reads it), a stop still ends the program at
// once and the work is saved.
TEST(StopAtOnce, WhileTheTerminalDoesNotDrain) {
    std::string dir = example_dir("stop-no-drain");
    PtyProgram p(program({FILE_NAME}), dir, env_for(dir));
    change_every_entry(p);
    // Each key draws the menu again; far more than the terminal's buffer holds.
    p.send(std::string(300, 'x'));
    if (!blocked_in_write(p.pid(), 5000)) GTEST_SKIP() << "cannot tell that the program waits in write()";
    kill(p.pid(), SIGTERM);
    EXPECT_TRUE(ended_within(p.pid(), 3000)) << "blocked in a write";
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    expect_recovered(dir);
}

}  // namespace
