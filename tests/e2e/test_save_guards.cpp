// The real program guards the work on disk: two running programs on one file, the recovery
// copy that is offered at the next start and never written over another, no recovery copy at
// all (status 1), and temporary files that a killed save left behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "holding_child.h"
#include "pty_program.h"

namespace {

const std::string FILE_NAME = "deutsch-englisch.vok";

struct Folder {
    std::string dir;
    std::vector<std::string> env;
    explicit Folder(const std::string& name) : dir(example_dir(name)) {
        env = {"XDG_STATE_HOME=" + dir + "/state"};
    }
    std::string operator/(const std::string& name) const { return dir + "/" + name; }
};

// Types one entry through B and returns to the menu.
void type_entry(PtyProgram& p, const std::string& word) {
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    std::size_t m = p.mark();
    p.send("B");
    ASSERT_TRUE(p.wait_for_after(m, "D A T E N E I N G A B E")) << p.report();
    p.send(word + "\r\rmeaning\r\r\r\r");
    m = p.mark();
    p.send("\r");  // "( RET ) Werte Ok"
    ASSERT_TRUE(p.wait_for_after(m, "D A T E N E I N G A B E")) << p.report();
    m = p.mark();
    p.send("\033");
    ASSERT_TRUE(p.wait_for_after(m, "Wahl :")) << p.report();
}

void leave_without_saving(PtyProgram& p) {
    std::size_t m = p.mark();
    p.send("\033");
    ASSERT_TRUE(p.wait_for_after(m, "Sollen die Daten gesichert werden")) << p.report();
    p.send("x");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
}

// The second program is told of the first, with its process id; a save after the first
// program's save asks, and any key but Return leaves the first program's entries on disk.
TEST(SaveGuards, TwoRunningProgramsOnOneFile) {
    Folder f("guard-two");
    PtyProgram first({VOKABEL_BIN, FILE_NAME}, f.dir, f.env);
    ASSERT_TRUE(first.wait_for("Wahl :")) << first.report();
    // Another spelling of the same file finds the same lock.
    PtyProgram second({VOKABEL_BIN, "./" + FILE_NAME}, f.dir, f.env);
    ASSERT_TRUE(second.wait_for("wird von einem anderen laufenden vokabel bearbeitet (Prozess " +
                                std::to_string(first.pid()) + ")"))
        << second.report();
    second.send(" ");  // go on all the same

    type_entry(first, "Erstwort");
    std::size_t m = first.mark();
    first.send("H");
    ASSERT_TRUE(first.wait_for_after(m, "Wahl :")) << first.report();
    ASSERT_NE(read_file(f / FILE_NAME).find("Erstwort|"), std::string::npos);

    type_entry(second, "Zweitwort");
    m = second.mark();
    second.send("H");
    ASSERT_TRUE(second.wait_for_after(m, "wurde seit dem Einlesen von einem anderen Programm ge")) << second.report();
    m = second.mark();
    second.send("x");  // do not write
    ASSERT_TRUE(second.wait_for_after(m, "Sichern unter anderem Namen")) << second.report();
    m = second.mark();
    second.send("\033");
    ASSERT_TRUE(second.wait_for_after(m, "Wahl :")) << second.report();
    const std::string on_disk = read_file(f / FILE_NAME);
    EXPECT_NE(on_disk.find("Erstwort|"), std::string::npos);
    EXPECT_EQ(on_disk.find("Zweitwort|"), std::string::npos);

    leave_without_saving(second);
    first.send("E");
    EXPECT_EQ(first.wait_exit(), 0) << first.report();
}

// A second program that went on after the notice keeps the file marked as held: when the
// first one turns to another file, a third start is told of the second.
TEST(SaveGuards, AProgramThatWentOnAnywayIsNamedWhenTheFirstTurnsAway) {
    Folder f("guard-three");
    write_file(f / "anders.vok", "Deutsch Englisch tasten.fkt\r\nHaus|das|house|the|L1|Sub.| 0 0 -1 \r\n");
    PtyProgram a({VOKABEL_BIN, FILE_NAME}, f.dir, f.env);
    ASSERT_TRUE(a.wait_for("Wahl :")) << a.report();
    PtyProgram b({VOKABEL_BIN, "./" + FILE_NAME}, f.dir, f.env);
    ASSERT_TRUE(b.wait_for("(Prozess " + std::to_string(a.pid()) + ")")) << b.report();
    b.send(" ");  // go on all the same
    ASSERT_TRUE(b.wait_for("Wahl :")) << b.report();

    std::size_t m = a.mark();
    a.send("A");
    ASSERT_TRUE(a.wait_for_after(m, "Sprach Datei")) << a.report();
    m = a.mark();
    a.send("anders.vok\r");
    ASSERT_TRUE(a.wait_for_after(m, "Wahl :")) << a.report();

    PtyProgram c({VOKABEL_BIN, FILE_NAME}, f.dir, f.env);
    ASSERT_TRUE(c.wait_for("wird von einem anderen laufenden vokabel bearbeitet (Prozess " +
                           std::to_string(b.pid()) + ")"))
        << c.report();
    c.send("\033");
    EXPECT_EQ(c.wait_exit(), 0) << c.report();

    // The last one on the file takes the lock file away; the first still holds its new file.
    b.send("E");
    EXPECT_EQ(b.wait_exit(), 0) << b.report();
    EXPECT_EQ(names_in(f.dir).count(".deutsch-englisch.vok.lock"), 0u);
    PtyProgram d({VOKABEL_BIN, "anders.vok"}, f.dir, f.env);
    ASSERT_TRUE(d.wait_for("(Prozess " + std::to_string(a.pid()) + ")")) << d.report();
    d.send("\033");
    EXPECT_EQ(d.wait_exit(), 0) << d.report();
    a.send("E");
    EXPECT_EQ(a.wait_exit(), 0) << a.report();
}

// At the start the notice's Escape ends the program with status 0, nothing loaded or written.
TEST(SaveGuards, EscapeAtTheLockNoticeEndsTheStart) {
    Folder f("guard-escape");
    PtyProgram first({VOKABEL_BIN, FILE_NAME}, f.dir, f.env);
    ASSERT_TRUE(first.wait_for("Wahl :")) << first.report();
    PtyProgram second({VOKABEL_BIN, FILE_NAME}, f.dir, f.env);
    ASSERT_TRUE(second.wait_for("(ESC)  Programm beenden")) << second.report();
    second.send("\033");
    EXPECT_EQ(second.wait_exit(), 0) << second.report();
    first.send("E");
    EXPECT_EQ(first.wait_exit(), 0) << first.report();
    EXPECT_EQ(read_file(f / FILE_NAME), read_file(example_file(FILE_NAME)));
}

// A run ended by a signal leaves a copy; the next start names it. Another key keeps the
// file's list and renames the copy, which is never offered again; Return takes the list of
// the next such copy, and the next save writes it into the file and removes the copy.
TEST(SaveGuards, TheNextStartOffersTheRecoveryCopy) {
    Folder f("guard-notice");
    const std::string copy = f / (FILE_NAME + ".save");
    const auto leave_a_copy = [&](const char* word) {
        PtyProgram p({VOKABEL_BIN, FILE_NAME}, f.dir, f.env);
        type_entry(p, word);
        kill(p.pid(), SIGTERM);
        EXPECT_EQ(p.wait_exit(), 0) << p.report();
        ASSERT_NE(read_file(copy).find(std::string(word) + "|"), std::string::npos);
    };
    leave_a_copy("Rettung");
    const std::string declined = read_file(copy);
    {
        PtyProgram p({VOKABEL_BIN, FILE_NAME}, f.dir, f.env);
        ASSERT_TRUE(p.wait_for("gibt es eine Wiederherstellungskopie mit anderem Inhalt")) << p.report();
        EXPECT_TRUE(p.screen().contains(FILE_NAME + ".save")) << p.report();
        EXPECT_TRUE(p.screen().contains(FILE_NAME + ".save.abgelehnt")) << "the notice names the new name" << p.report();
        p.send("x");
        ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
        p.send("E");  // nothing changed: nothing written
        EXPECT_EQ(p.wait_exit(), 0) << p.report();
    }
    EXPECT_EQ(read_file(f / FILE_NAME), read_file(example_file(FILE_NAME)));
    EXPECT_EQ(names_in(f.dir).count(FILE_NAME + ".save"), 0u);
    EXPECT_EQ(read_file(f / (FILE_NAME + ".save.abgelehnt")), declined) << "declined: kept under the new name";
    {
        PtyProgram p({VOKABEL_BIN, FILE_NAME}, f.dir, f.env);
        ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
        EXPECT_EQ(p.output().find("Wiederherstellungskopie"), std::string::npos) << "never offered again" << p.report();
        p.send("E");
        EXPECT_EQ(p.wait_exit(), 0) << p.report();
    }
    leave_a_copy("Zweitens");
    {
        PtyProgram p({VOKABEL_BIN, FILE_NAME}, f.dir, f.env);
        ASSERT_TRUE(p.wait_for("gibt es eine Wiederherstellungskopie mit anderem Inhalt")) << p.report();
        p.send("\r");
        ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
        p.send("E");  // the copy's list counts as changes: E saves it
        EXPECT_EQ(p.wait_exit(), 0) << p.report();
    }
    EXPECT_NE(read_file(f / FILE_NAME).find("Zweitens|"), std::string::npos);
    EXPECT_EQ(read_file(f / FILE_NAME).find("Rettung|"), std::string::npos);
    EXPECT_EQ(names_in(f.dir).count(FILE_NAME + ".save"), 0u) << "taken in and saved: removed";
}

// A planted link at the copy's name and an earlier copy stay as they are: the copy is new.
TEST(SaveGuards, TheRecoveryCopyNeverGoesOverAnother) {
    Folder f("guard-planted");
    const std::string victim = f / "victim.txt";
    write_file(victim, "not yours");
    ASSERT_EQ(::symlink(victim.c_str(), (f / (FILE_NAME + ".save")).c_str()), 0);
    write_file(f / (FILE_NAME + ".save.1"), "an earlier copy");
    const timespec yesterday[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 86400, 0}};
    ::utimensat(AT_FDCWD, (f / FILE_NAME).c_str(), yesterday, 0);
    PtyProgram p({VOKABEL_BIN, FILE_NAME}, f.dir, f.env);
    // The earlier copy differs from the file: offered, and declined with another key.
    ASSERT_TRUE(p.wait_for("Wiederherstellungskopie")) << p.report();
    p.send("x");
    type_entry(p, "Neuwort");
    kill(p.pid(), SIGTERM);
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    EXPECT_EQ(read_file(victim), "not yours");
    EXPECT_EQ(read_file(f / (FILE_NAME + ".save.1.abgelehnt")), "an earlier copy");
    EXPECT_NE(read_file(f / (FILE_NAME + ".save.1")).find("Neuwort|"), std::string::npos);
    struct stat st;
    ASSERT_EQ(::lstat((f / (FILE_NAME + ".save.1")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(names_in(f.dir).count("vict_m.txt"), 0u) << "no backup of the victim";
}

// A name too long for a copy beside it and no state folder: status 1, and standard error says so.
TEST(SaveGuards, NoCopyAnywhereEndsWithStatusOne) {
    Folder f("guard-nocopy");
    const std::string name = std::string(250, 'w') + ".vok";
    PtyProgram p({VOKABEL_BIN, name}, f.dir, {"XDG_STATE_HOME=/dev/null/state", "HOME=/dev/null"});
    type_entry(p, "Verloren");
    kill(p.pid(), SIGTERM);
    EXPECT_EQ(p.wait_exit(), 1) << p.report();
    EXPECT_NE(p.output().find("keine Wiederherstellungskopie geschrieben"), std::string::npos) << p.report();
}

// Temporary files of a killed save go at the next save in that folder, unless a running
// program still writes one.
TEST(SaveGuards, AKilledSavesTemporaryFileGoesAtTheNextSave) {
    Folder f("guard-temp");
    write_file(f / ".vokabel-Ab12Cd", "left by a killed save");
    // One that a running writer holds.
    const std::string held = f / ".vokabel-Xy34Zw";
    write_file(held, "being written");
    HoldingChild writer([&] {
        const int fd = ::open(held.c_str(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        return ::fcntl(fd, F_SETLK, &fl) == 0;
    });
    ASSERT_TRUE(writer.holds);

    PtyProgram p({VOKABEL_BIN, FILE_NAME}, f.dir, f.env);
    type_entry(p, "Neuwort");
    std::size_t m = p.mark();
    p.send("H");
    ASSERT_TRUE(p.wait_for_after(m, "Wahl :")) << p.report();
    EXPECT_FALSE(::access((f / ".vokabel-Ab12Cd").c_str(), F_OK) == 0) << "stale: removed";
    EXPECT_TRUE(::access(held.c_str(), F_OK) == 0) << "held: kept";
    writer.kill_now();
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
}

}  // namespace
