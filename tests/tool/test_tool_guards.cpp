// The companion tool writes a vocabulary file as the program does: it holds the file's lock
// while it works, writes nothing over a file that changed meanwhile, and leaves a file alone
// while a recovery copy of unsaved work differs from it.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_steps.h"
#include "holding_child.h"
#include "learn_pipe.h"
#include "tool_run.h"
#include "vok_save.h"
#include "vok_lock.h"

namespace {

const std::string FILE_NAME = "deutsch-englisch.vok";

// Waits until some process holds the lock of name (at most ten seconds).
bool wait_for_lock(const std::string& name) {
    for (int i = 0; i < 1000; ++i) {
        if (vok_lock_holder(name.c_str()) != 0) return true;
        poll(nullptr, 0, 10);
    }
    return false;
}

// import --force reads its rows from a pipe while a vokabel is started on the same file: the
// vokabel is told of the import, saves its work, and the import then writes nothing over it.
TEST(ToolGuards, ImportAndARunningVokabelOnTheSameFile) {
    const std::string dir = example_dir("tool-guard-import");
    const std::string file = dir + "/" + FILE_NAME;
    const std::vector<std::string> env = {"XDG_STATE_HOME=" + dir + "/state", "XDG_RUNTIME_DIR="};
    LearnPipe import(dir, {"-", "--languages", "Deutsch", "Englisch", "-o", FILE_NAME, "--force"}, "import");
    ASSERT_GT(import.pid, 0);
    ASSERT_TRUE(wait_for_lock(file)) << import.err();
    EXPECT_EQ(vok_lock_holder(file.c_str()), long(import.pid));
    {
        PtyProgram p({VOKABEL_BIN, FILE_NAME}, dir, env);
        ASSERT_TRUE(p.wait_for("wird von einem anderen laufenden vokabel-tool bearbeitet")) << p.report();
        EXPECT_TRUE(p.screen().contains("Prozess " + std::to_string(import.pid))) << p.report();
        p.send(" ");  // loaded all the same
        ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
        change_every_entry(p);
        save_and_leave(p);
    }
    const std::string saved = read_file(file);
    ASSERT_NE(saved, read_file(example_file(FILE_NAME))) << "the program's save went in";
    import.type("Baum\ttree\n");
    EXPECT_EQ(import.finish(), 1) << import.err();
    EXPECT_NE(import.err().find(FILE_NAME + " not written: it changed while the import ran"), std::string::npos)
        << import.err();
    EXPECT_EQ(read_file(file), saved) << "the program's work stays";
    EXPECT_EQ(vok_lock_holder(file.c_str()), 0) << "the lock went with the import";

    // Without anyone else on it, the same import replaces the file.
    const ToolRun r = tool(dir, {"import", "-", "--languages", "Deutsch", "Englisch", "-o", FILE_NAME, "--force"},
                           "Baum\ttree\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(file), "Deutsch Englisch \r\nBaum|-|tree|-|-|-| 0 0 -1 \r\n");
}

// An import without --force whose output appears while it runs writes nothing over it.
TEST(ToolGuards, AnOutputMadeWhileTheImportRunsIsNotReplaced) {
    const std::string dir = make_scratch_dir("tool-guard-new");
    LearnPipe import(dir, {"-", "--languages", "D", "E", "-o", "neu.vok"}, "import");
    ASSERT_TRUE(wait_for_lock(dir + "/neu.vok")) << import.err();
    write_file(dir + "/neu.vok", "D E \r\nFremd|-|x|-|-|-| 0 0 -1 \r\n");
    import.type("a\tb\n");
    EXPECT_EQ(import.finish(), 1) << import.err();
    EXPECT_EQ(read_file(dir + "/neu.vok"), "D E \r\nFremd|-|x|-|-|-| 0 0 -1 \r\n");
}

// A lock name that is no regular file is not used: learn and import say so and go on, with
// the check at save as the guard.
TEST(ToolGuards, ALockFileThatIsNotUsedIsSaid) {
    const std::string dir = make_scratch_dir("tool-guard-lockname");
    write_file(dir + "/daten.vok", "Deutsch Englisch \r\nHaus|das|house|the|L1|Sub.| 0 0 -1 \r\n");
    ASSERT_EQ(::mkfifo((dir + "/.daten.vok.lock").c_str(), 0644), 0);
    const ToolRun learn = tool(dir, {"learn", "daten.vok"}, "Haus\ndas\n", german());
    EXPECT_EQ(learn.status, 0) << learn.err;
    EXPECT_NE(learn.err.find("Sperrdatei"), std::string::npos) << learn.err;
    EXPECT_NE(learn.err.find("nicht benutzt"), std::string::npos) << learn.err;
    EXPECT_NE(read_file(dir + "/daten.vok").find(" 1 0 -1 "), std::string::npos) << "saved";
    const ToolRun import =
        tool(dir, {"import", "-", "--languages", "D", "E", "-o", "daten.vok", "--force"}, "a\tb\n");
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_NE(import.err.find(".daten.vok.lock not used"), std::string::npos) << import.err;
    struct stat st;
    ASSERT_EQ(::lstat((dir + "/.daten.vok.lock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
}

// Another user's process that holds its own lock file in a sticky folder keeps nobody from
// the file: learn goes on, told that the lock file is not used.
TEST(ToolGuards, AnotherUsersLockInASharedFolderDoesNotStopLearn) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to be another user";
    const std::string dir = make_scratch_dir("tool-guard-sticky") + "/shared";
    ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
    write_file(dir + "/daten.vok", "Deutsch Englisch \r\nHaus|das|house|the|L1|Sub.| 0 0 -1 \r\n");
    ASSERT_EQ(::chmod((dir + "/daten.vok").c_str(), 0666), 0);
    HoldingChild other([&] {
        return ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
               vok_lock((dir + "/daten.vok").c_str()) == VOK_LOCK_TAKEN;
    });
    ASSERT_TRUE(other.holds);
    const ToolRun learn = tool(dir, {"learn", "daten.vok"}, "Haus\ndas\n", german());
    EXPECT_EQ(learn.status, 0) << learn.err;
    EXPECT_EQ(learn.err.find("Prozess"), std::string::npos) << "no process of another user named" << learn.err;
    EXPECT_NE(learn.err.find("anderen Benutzer"), std::string::npos) << learn.err;
}

struct CopyCase {
    const char* name;
    bool differs;     // the copy's content differs from the file
    mode_t mode;      // 0600 whole, 0200 cut short by a kill
    bool stops;       // learn and import --force stop at it
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class ToolGuardsCopy : public ::testing::TestWithParam<CopyCase> {};

// A copy that differs stops learn and import --force (status 2, naming the way to take it in);
// a stale copy (equal to the file) and one cut short are removed, and the run goes on.
TEST_P(ToolGuardsCopy, LearnAndImportStopAtACopyThatDiffers) {
    const CopyCase& c = GetParam();
    for (const bool learn : {true, false}) {
        SCOPED_TRACE(learn ? "learn" : "import --force");
        const std::string dir = make_scratch_dir("tool-guard-copy");
        const std::string file = dir + "/daten.vok";
        const std::string old = "Deutsch Englisch \r\nHaus|das|house|the|L1|Sub.| 0 0 -1 \r\n";
        write_file(file, old);
        const std::string copy = file + ".save";
        const std::string content = c.differs ? old + "Neu|-|new|-|L1|Sub.| 0 0 -1 \r\n" : old;
        write_file(copy, content);
        ASSERT_EQ(::chmod(copy.c_str(), c.mode), 0);
        const ToolRun r = learn ? tool(dir, {"learn", "daten.vok"}, "Haus\ndas\n")
                                : tool(dir, {"import", "-", "--languages", "D", "E", "-o", "daten.vok", "--force"},
                                       "a\tb\n");
        if (c.stops) {
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_NE(r.err.find("daten.vok.save"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("vokabel daten.vok"), std::string::npos) << r.err;
            EXPECT_EQ(read_file(file), old) << "nothing written";
            EXPECT_EQ(read_file(copy), content) << "the copy stays for the program";
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(read_file(file), old) << "the run saved";
            EXPECT_EQ(names_in(dir).count("daten.vok.save"), 0u) << "removed unasked";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, ToolGuardsCopy,
                         ::testing::Values(CopyCase{"Newer", true, 0600, true},
                                           CopyCase{"Stale", false, 0600, false},
                                           CopyCase{"CutShort", true, 0200, false}),
                         [](const ::testing::TestParamInfo<CopyCase>& i) { return std::string(i.param.name); });

}  // namespace
