// A save killed at any moment leaves the vocabulary file whole: the old content or the new,
// never a mix and never empty; the backup holds the old content.
#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pty_program.h"
#include "stop_signals.h"

namespace {

std::string big_file(const char* stats) {
    std::string s = "Deutsch Englisch tasten.fkt\r\n";
    char line[160];
    for (int i = 0; i < 60000; ++i) {
        // Letters only, so that every word is its own entry in the store's order.
        std::string w;
        for (int n = i, k = 0; k < 4; ++k, n /= 26) w.insert(w.begin(), static_cast<char>('a' + n % 26));
        std::snprintf(line, sizeof line, "Wort%s|der|meaning %d, other|the|L%d|Sub.|%s\r\n", w.c_str(), i,
                      i % 7, stats);
        s += line;
    }
    return s;
}

// Temporary files of a save in dir.
int temp_files(const std::string& dir) {
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) n += std::string(e->d_name).rfind(".vokabel-", 0) == 0;
        closedir(d);
    }
    return n;
}

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// How long a save ("H" until the menu is back) takes here, in ms; -1 when it never ends.
int64_t timed_save(PtyProgram& p) {
    const std::size_t before = p.mark();
    const int64_t start = now_ms();
    p.send("H");
    if (!p.wait_for_after(before, "Wahl :", 20000)) return -1;
    return now_ms() - start;
}

// Loads the file, resets every statistic (one change per entry), and returns at the menu.
void load_and_change(PtyProgram& p) {
    const std::string title = "Zur\303\274cksetzen der Lernkontrollen";
    ASSERT_TRUE(p.wait_for("Wahl :", 20000)) << p.report();
    p.send("G");
    ASSERT_TRUE(p.wait_for(title)) << p.report();
    // The pass ends with the empty form drawn again.
    std::size_t before = p.mark();
    p.send("\r\r\r\r\r\r");
    ASSERT_TRUE(p.wait_for_after(before, title, 20000)) << p.report();
    before = p.mark();
    p.send("\033");
    ASSERT_TRUE(p.wait_for_after(before, "Wahl :", 20000)) << p.report();
}

TEST(SaveKilled, FileIsAlwaysOldOrNewWhole) {
    const std::string old_content = big_file(" 3 1 1 ");
    const std::string new_content = big_file(" 0 0 -1 ");
    const std::string dir = make_scratch_dir("save-killed");
    const std::string file = dir + "/deutsch.vok", backup = dir + "/deut_ch.vok";

    // How long one save takes here, to spread the kills over it.
    write_file(file, old_content);
    int64_t save_ms = 0;
    {
        PtyProgram p({VOKABEL_BIN, "deutsch.vok"}, dir);
        load_and_change(p);
        save_ms = timed_save(p);
        ASSERT_GE(save_ms, 0) << p.report();
        p.send("\033");
        ASSERT_TRUE(p.wait_for("Sollen die Daten gesichert werden", 20000)) << p.report();
        p.send("x");
        ASSERT_EQ(p.wait_exit(20000), 0) << p.report();
        ASSERT_EQ(read_file(file), new_content);
        ASSERT_EQ(read_file(backup), old_content);
    }

    std::mt19937 random(20261222);
    int saw_old = 0, saw_new = 0;
    for (int round = 0; round < 12; ++round) {
        std::remove(backup.c_str());
        write_file(file, old_content);
        PtyProgram p({VOKABEL_BIN, "deutsch.vok"}, dir);
        load_and_change(p);
        p.send("H");
        poll(nullptr, 0, static_cast<int>(random() % (2 * save_ms + 2)));
        kill(p.pid(), SIGKILL);
        p.wait_exit(5000);
        const std::string now = read_file(file);
        ASSERT_TRUE(now == old_content || now == new_content)
            << "round " << round << ": " << now.size() << " bytes, neither old nor new";
        (now == old_content ? saw_old : saw_new)++;
        const std::string bak = read_file(backup);
        EXPECT_TRUE(bak.empty() || bak == old_content) << "round " << round;
        if (now == new_content) {
            EXPECT_EQ(bak, old_content) << "round " << round;
        }
    }
    // Not an assertion of timing: only a note of which moments the kills met.
    std::printf("killed before the rename %d times, after it %d times (save takes %lld ms)\n", saw_old,
                saw_new, static_cast<long long>(save_ms));

    // The temporary files the kills left go at the next save in the folder.
    {
        PtyProgram p({VOKABEL_BIN, "deutsch.vok"}, dir);
        load_and_change(p);
        const std::size_t before = p.mark();
        p.send("H");
        ASSERT_TRUE(p.wait_for_after(before, "Wahl :", 20000)) << p.report();
        EXPECT_EQ(temp_files(dir), 0);
        p.send("E");
        EXPECT_EQ(p.wait_exit(20000), 0) << p.report();
    }
}

// A stop signal during a save gives up the save (or lets it end) and then writes the recovery
// copy: the file is old or new and whole, no temporary file stays, the copy holds the new list.
TEST(SaveKilled, StopSignalDuringASave) {
    const std::string old_content = big_file(" 3 1 1 ");
    const std::string new_content = big_file(" 0 0 -1 ");
    const std::string dir = make_scratch_dir("save-stopped");
    const std::string file = dir + "/deutsch.vok", copy = file + ".save";
    // How long one save takes here, to send the signals while it runs.
    int64_t save_ms = 0;
    {
        write_file(file, old_content);
        PtyProgram p({VOKABEL_BIN, "deutsch.vok"}, dir, {"XDG_STATE_HOME=" + dir + "/state"});
        load_and_change(p);
        save_ms = timed_save(p);
        ASSERT_GE(save_ms, 0) << p.report();
        p.send("E");
        ASSERT_EQ(p.wait_exit(20000), 0) << p.report();
    }
    std::mt19937 random(20261224);
    int given_up = 0, saved = 0;
    for (int round = 0; round < 8; ++round) {
        write_file(file, old_content);
        std::remove(copy.c_str());
        std::remove((dir + "/deut_ch.vok").c_str());
        PtyProgram p({VOKABEL_BIN, "deutsch.vok"}, dir, {"XDG_STATE_HOME=" + dir + "/state"});
        load_and_change(p);
        p.send("H");
        poll(nullptr, 0, static_cast<int>(random() % (save_ms + 1)));
        kill(p.pid(), SIGTERM);
        ASSERT_EQ(p.wait_exit(5000), 0) << "round " << round << p.report();
        const std::string now = read_file(file);
        EXPECT_TRUE(now == old_content || now == new_content) << "round " << round << ": " << now.size();
        (now == old_content ? given_up : saved)++;
        EXPECT_EQ(temp_files(dir), 0) << "round " << round;
        EXPECT_TRUE(read_file(copy) == new_content) << "round " << round;
    }
    // Not an assertion of timing: only a note of which moments the signals met.
    std::printf("save given up %d times, ended first %d times\n", given_up, saved);
}

// Waits until one of two texts is written after `from`.
bool wait_either(PtyProgram& p, std::size_t from, const std::string& a, const std::string& b) {
    for (int64_t end = now_ms() + 20000; now_ms() < end;) {
        if (p.output().find(a, from) != std::string::npos || p.output().find(b, from) != std::string::npos)
            return true;
        p.pump(10);
    }
    return false;
}

// A file with a second link is rewritten in place. Killed at any moment of that, the new
// content is whole somewhere: in the file, or in a recovery copy that the next start offers.
TEST(SaveKilled, InPlaceRewriteKilledLeavesTheNewContentWhole) {
    const std::string old_content = big_file(" 3 1 1 ");
    const std::string new_content = big_file(" 0 0 -1 ");
    const std::string dir = make_scratch_dir("save-killed-in-place");
    const std::string file = dir + "/deutsch.vok", copy = file + ".save";
    const std::vector<std::string> env = {"XDG_STATE_HOME=" + dir + "/state"};
    // How long one such save takes here, to spread the kills over it.
    int64_t save_ms = 0;
    {
        write_file(file, old_content);
        ASSERT_EQ(link(file.c_str(), (dir + "/zweit.vok").c_str()), 0);
        PtyProgram p({VOKABEL_BIN, "deutsch.vok"}, dir, env);
        load_and_change(p);
        save_ms = timed_save(p);
        ASSERT_GE(save_ms, 0) << p.report();
        ASSERT_EQ(read_file(dir + "/zweit.vok"), new_content);
        p.send("E");
        ASSERT_EQ(p.wait_exit(20000), 0) << p.report();
    }
    std::mt19937 random(20261225);
    const int rounds = 12;
    int torn_or_old = 0, before_copy = 0;
    for (int round = 0; round < rounds; ++round) {
        std::remove(copy.c_str());
        std::remove((dir + "/zweit.vok").c_str());
        std::remove((dir + "/deut_ch.vok").c_str());
        write_file(file, old_content);
        ASSERT_EQ(link(file.c_str(), (dir + "/zweit.vok").c_str()), 0);
        {
            PtyProgram p({VOKABEL_BIN, "deutsch.vok"}, dir, env);
            load_and_change(p);
            p.send("H");
            poll(nullptr, 0, static_cast<int>(random() % (save_ms + 1)));
            kill(p.pid(), SIGKILL);
            p.wait_exit(5000);
        }
        const std::string now = read_file(file);
        if (now == new_content) continue;
        struct stat st;
        if (stat(copy.c_str(), &st) != 0 || (st.st_mode & 0777) != 0600) {
            // Killed before the copy was whole: the rewrite had not begun.
            EXPECT_EQ(now, old_content) << "round " << round;
            ++before_copy;
            continue;
        }
        ++torn_or_old;
        ASSERT_EQ(read_file(copy), new_content) << "round " << round;
        PtyProgram p({VOKABEL_BIN, "deutsch.vok"}, dir, env);
        // A torn file may have lines the reader skips: its notice comes first, and the save
        // then tells where the file as read was kept.
        const std::string ack = "Meldung mit Tastendruck best\303\244tigen";
        const std::string offer = "gibt es eine Wiederherstellungskopie mit anderem Inhalt";
        ASSERT_TRUE(wait_either(p, 0, ack, offer)) << "round " << round << p.report();
        if (p.output().find(offer) == std::string::npos) {
            const std::size_t m = p.mark();
            p.send(" ");
            ASSERT_TRUE(p.wait_for_after(m, offer, 20000)) << "round " << round << p.report();
        }
        p.send("\r");
        ASSERT_TRUE(p.wait_for("Wahl :", 20000)) << p.report();
        std::size_t before = p.mark();
        p.send("H");
        ASSERT_TRUE(wait_either(p, before, ack, "Wahl :")) << p.report();
        if (p.output().find(ack, before) != std::string::npos) {
            before = p.mark();
            p.send(" ");
            ASSERT_TRUE(p.wait_for_after(before, "Wahl :", 20000)) << p.report();
        }
        EXPECT_EQ(read_file(file), new_content) << "round " << round;
        EXPECT_EQ(read_file(dir + "/zweit.vok"), new_content) << "round " << round;
        EXPECT_EQ(read_file(copy), "") << "taken in and saved: removed";
        p.send("E");
        EXPECT_EQ(p.wait_exit(20000), 0) << p.report();
    }
    // Not an assertion of timing: only a note of which moments the kills met.
    std::printf("killed before the copy was whole %d times, after it and before the rewrite ended %d times, "
                "after that %d times (save takes %lld ms)\n",
                before_copy, torn_or_old, rounds - before_copy - torn_or_old, static_cast<long long>(save_ms));
}

// Every stop signal, sent while a file with a second link is rewritten in place, waits until
// the rewrite is done or came before it began: the file (and its other name) holds the old
// content or the new, whole; the program then ends in order, with the new list in the
// recovery copy and no temporary file left.
TEST(SaveKilled, NoStopSignalEndsARewriteInPlaceHalfWay) {
    const std::string old_content = big_file(" 3 1 1 ");
    const std::string new_content = big_file(" 0 0 -1 ");
    const std::string dir = make_scratch_dir("save-stopped-in-place");
    const std::string file = dir + "/deutsch.vok", other = dir + "/zweit.vok", copy = file + ".save";
    const std::vector<std::string> env = {"XDG_STATE_HOME=" + dir + "/state"};
    const auto fresh = [&] {
        for (const std::string& f : {file, other, copy, dir + "/deut_ch.vok"}) std::remove(f.c_str());
        write_file(file, old_content);
        return link(file.c_str(), other.c_str()) == 0;
    };
    // How long one such save takes here, to send the signals while it runs.
    int64_t save_ms = 0;
    {
        ASSERT_TRUE(fresh());
        PtyProgram p({VOKABEL_BIN, "deutsch.vok"}, dir, env);
        load_and_change(p);
        save_ms = timed_save(p);
        ASSERT_GE(save_ms, 0) << p.report();
        ASSERT_EQ(read_file(other), new_content);
        p.send("E");
        ASSERT_EQ(p.wait_exit(20000), 0) << p.report();
    }
    std::mt19937 random(20270102);
    int given_up = 0, saved = 0;
    for_each_stop_signal([&](int sig) {
        SCOPED_TRACE(strsignal(sig));
        ASSERT_TRUE(fresh());
        PtyProgram p({VOKABEL_BIN, "deutsch.vok"}, dir, env);
        load_and_change(p);
        p.send("H");
        poll(nullptr, 0, static_cast<int>(random() % (save_ms + 1)));
        kill(p.pid(), sig);
        ASSERT_EQ(p.wait_exit(5000), 0) << p.report();
        const std::string now = read_file(file);
        EXPECT_TRUE(now == old_content || now == new_content) << now.size() << " bytes, neither old nor new";
        EXPECT_EQ(read_file(other), now);
        (now == old_content ? given_up : saved)++;
        EXPECT_EQ(temp_files(dir), 0);
        EXPECT_TRUE(read_file(copy) == new_content);
    });
    // Not an assertion of timing: only a note of which moments the signals met.
    std::printf("rewrite not begun %d times, ended first %d times (save takes %lld ms)\n", given_up, saved,
                static_cast<long long>(save_ms));
}

}  // namespace
