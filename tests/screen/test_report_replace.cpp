// How a report reaches its file: an earlier report is replaced whole or not at all, a name
// that is no regular file is opened without waiting, and a link that another user planted in
// a sticky folder is not followed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <cstring>
#include <string>
#include <thread>

#include "dialog_helpers.h"
#include "report.h"
#include "test_files.h"
#include "test_state.h"
#include "vok_db.h"
#include "vokabel.h"

namespace {

using dialog_test::count;

// A list whose lesson report ("I" with the lesson "*") fills several of the writer's buffers.
void grosse_liste() {
    reset_program_state();
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
    std::strcpy(Aktuelles_File, "deutsch.vok");
    for (int i = 0; i < 12000; ++i) {
        const std::string w = "Wort" + std::to_string(100000 + i);
        set_working_fields(Fields(w.c_str(), "word").a1("der").a2("the").thema("L1").art("Sub."));
        ASSERT_EQ(FirstAdd(), 1);
    }
    std::strcpy(Lektion, "*");
}

std::string bericht(const std::string& pfad) {
    return "i" + pfad + "\rE";
}

// Runs the lesson report to pfad in a child that the system kills once the file it writes
// passes 64 KiB (SIGXFSZ, as a kill would, in the middle of the write).
void report_killed_at_64k(const std::string& pfad) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit lim = {64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &lim);
        run_dialog(keys(bericht(pfad)), [] { ReportDialog(); });
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the report was not stopped: status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
}

TEST(ReportReplace, AReportKilledDuringItsWriteLeavesTheEarlierOneWhole) {
    const ScratchDir d("report-killed");
    grosse_liste();
    const std::string neu = d / "neu.txt";
    run_dialog(keys(bericht(neu)), [] { ReportDialog(); });
    const std::string ganz = read_file(neu);
    ASSERT_GT(ganz.size(), 256u * 1024);

    const std::string pfad = d / "r.txt";
    const std::string alt = "\tFalsche W\224rter der Datei alt.vok \r\n\r\n" + std::string(300000, 'x') + "\r\n";
    write_file(pfad, alt);
    ASSERT_EQ(::chmod(pfad.c_str(), 0640), 0);
    report_killed_at_64k(pfad);
    EXPECT_TRUE(read_file(pfad) == alt) << "the file now holds " << read_file(pfad).size() << " bytes";
    EXPECT_EQ(names_in(d.path).size(), 3u) << "the killed report's temporary file is left";

    // Completed, it replaces the earlier one whole, keeps its mode and clears what the
    // killed one left.
    run_dialog(keys(bericht(pfad)), [] { ReportDialog(); });
    EXPECT_TRUE(read_file(pfad) == ganz);
    EXPECT_EQ(names_in(d.path), (std::set<std::string>{"neu.txt", "r.txt"}));
    struct stat st;
    ASSERT_EQ(::stat(pfad.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_nlink, 1u);
}

// A file with a second link keeps its inode, so it is written in place: emptied first, so a
// stop leaves the beginning of the new report and nothing of the earlier one.
TEST(ReportReplace, AReportKilledInAFileWithTwoLinksLeavesTheNewBeginningOnly) {
    const ScratchDir d("report-killed-links");
    grosse_liste();
    const std::string neu = d / "neu.txt";
    run_dialog(keys(bericht(neu)), [] { ReportDialog(); });
    const std::string ganz = read_file(neu);

    const std::string pfad = d / "r.txt", link = d / "link.txt";
    write_file(pfad, earlier_report(ganz.size() + 5000));
    ASSERT_EQ(::link(pfad.c_str(), link.c_str()), 0);
    report_killed_at_64k(pfad);
    const std::string jetzt = read_file(pfad);
    EXPECT_GT(jetzt.size(), 0u);
    EXPECT_LE(jetzt.size(), 64u * 1024);
    EXPECT_TRUE(ganz.compare(0, jetzt.size(), jetzt) == 0) << "not the new report's beginning";
    EXPECT_EQ(jetzt.find('x'), std::string::npos);

    run_dialog(keys(bericht(pfad)), [] { ReportDialog(); });
    EXPECT_TRUE(read_file(pfad) == ganz);
    EXPECT_TRUE(read_file(link) == ganz);
}

// A stop signal during the report gives it up: the earlier report stays, no temporary file.
TEST(ReportReplace, AStopSignalGivesTheReportUp) {
    const ScratchDir d("report-stop");
    grosse_liste();
    const std::string pfad = d / "r.txt";
    write_file(pfad, earlier_report());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The signal waits while the list is walked; the first poll acts on it.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigprocmask(SIG_BLOCK, &set, nullptr);
        console_open();
        kill(getpid(), SIGTERM);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        run_dialog(keys(bericht(pfad)), [] { ReportDialog(); });
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 3) << status;
    EXPECT_EQ(read_file(pfad), earlier_report());
    EXPECT_EQ(names_in(d.path), (std::set<std::string>{"r.txt"}));
}

TEST(ReportReplace, AFifoNobodyReadsFailsAtOnceWithItsReason) {
    const ScratchDir d("report-fifo");
    grosse_liste();
    const std::string fifo = d / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    DialogRun run = run_dialog(keys("D" + fifo + "\rE"), [] { ReportDialog(); });
    EXPECT_NE(run.output.find("fopen failed " + fifo + " \r\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Grund : Kein Leser oder Ger\xc3\xa4t vorhanden"), std::string::npos);
    EXPECT_EQ(count(run.output, "R E P O R T D I A L O G"), 2u);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(Report_Datei, nullptr);
    EXPECT_EQ(names_in(d.path), (std::set<std::string>{"fifo"}));
}

// With a reader, a FIFO gets the whole report, however long, and stays a FIFO.
TEST(ReportReplace, AFifoWithAReaderGetsTheWholeReport) {
    const ScratchDir d("report-fifo-read");
    grosse_liste();
    const std::string datei = d / "r.txt";
    run_dialog(keys(bericht(datei)), [] { ReportDialog(); });
    const std::string ganz = read_file(datei);

    const std::string fifo = d / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const int leser = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(leser, 0);
    std::string gelesen;
    std::thread t([&] {
        ::fcntl(leser, F_SETFL, 0);
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(leser, buf, sizeof buf);
            if (n > 0) gelesen.append(buf, std::size_t(n));
            else if (n == 0 && !gelesen.empty()) break;
            else if (n < 0) break;
        }
    });
    DialogRun run = run_dialog(keys(bericht(fifo)), [] { ReportDialog(); });
    t.join();
    ::close(leser);
    EXPECT_EQ(run.output.find("fopen failed"), std::string::npos);
    EXPECT_EQ(run.output.find("Der Report konnte nicht geschrieben werden"), std::string::npos);
    EXPECT_TRUE(gelesen == ganz) << gelesen.size() << " of " << ganz.size() << " bytes";
    struct stat st;
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(ReportReplace, DevNullTakesAReport) {
    grosse_liste();
    DialogRun run = run_dialog(keys(bericht("/dev/null")), [] { ReportDialog(); });
    EXPECT_EQ(run.output.find("fopen failed"), std::string::npos);
    EXPECT_EQ(run.output.find("Der Report konnte nicht geschrieben werden"), std::string::npos);
    EXPECT_EQ(run.keys_left, 0u);
    struct stat st;
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// /dev/stdout is whatever the process's output is: a pipe, or a file it was sent to.
TEST(ReportReplace, DevStdoutTakesAReportIntoAPipeAndIntoAFile) {
    const ScratchDir d("report-stdout");
    grosse_liste();
    run_dialog(keys(bericht(d / "r.txt")), [] { ReportDialog(); });
    const std::string ganz = read_file(d / "r.txt");
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a file");
        const std::string aus = d / "aus.txt";
        write_file(aus, "");
        int p[2];
        ASSERT_EQ(::pipe(p), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(p[0]);
            const int fd = pipe ? p[1] : ::open(aus.c_str(), O_WRONLY);
            ::dup2(fd, 1);
            DialogRun run = run_dialog(keys(bericht("/dev/stdout")), [] { ReportDialog(); });
            _exit(run.output.find("fopen failed") == std::string::npos &&
                          run.output.find("Der Report konnte nicht") == std::string::npos
                      ? 0
                      : 1);
        }
        ::close(p[1]);
        std::string gelesen;
        char buf[65536];
        for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) gelesen.append(buf, std::size_t(n));
        ::close(p[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE((pipe ? gelesen : read_file(aus)) == ganz);
    }
}

// In a sticky folder a link is followed only when it is this user's or the folder owner's.
TEST(ReportReplace, AForeignLinkInAStickyFolderIsNotFollowed) {
    const struct passwd* nobody = getpwnam("nobody");
    if (!nobody || geteuid() != 0) GTEST_SKIP() << "needs root and the user nobody";
    const ScratchDir d("report-sticky");
    const std::string geteilt = d / "tmp";
    ASSERT_EQ(::mkdir(geteilt.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(geteilt.c_str(), 01777), 0);
    struct Fall {
        const char* name;
        uid_t link_owner;
        uid_t folder_owner;
        bool followed;
    };
    const Fall faelle[] = {
        {"another user's link", nobody->pw_uid, 0, false},
        {"my own link", 0, 0, true},
        {"the folder owner's link", nobody->pw_uid, nobody->pw_uid, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        grosse_liste();
        ASSERT_EQ(::chown(geteilt.c_str(), f.folder_owner, 0), 0);
        const std::string ziel = d / "ziel.txt", link = geteilt + "/bericht.txt";
        ::unlink(ziel.c_str());
        ::unlink(link.c_str());
        ASSERT_EQ(::symlink(ziel.c_str(), link.c_str()), 0);  // dangling: the report would create it
        ASSERT_EQ(::lchown(link.c_str(), f.link_owner, gid_t(-1)), 0);
        DialogRun run = run_dialog(keys("D" + link + "\rE"), [] { ReportDialog(); });
        EXPECT_EQ(::access(ziel.c_str(), F_OK) == 0, f.followed);
        EXPECT_EQ(run.output.find("fopen failed " + link + " \r\n") != std::string::npos, !f.followed);
        if (!f.followed) {
            EXPECT_NE(run.output.find("Grund : Keine Schreibberechtigung"), std::string::npos);
        }
        struct stat st;
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself stays";
        EXPECT_EQ(run.keys_left, 0u);
    }
}

// A link on the way counts as well: a foreign link to a folder, and a link of my own that
// leads to a foreign one.
TEST(ReportReplace, AForeignLinkOnTheWayIsNotFollowed) {
    const struct passwd* nobody = getpwnam("nobody");
    if (!nobody || geteuid() != 0) GTEST_SKIP() << "needs root and the user nobody";
    const ScratchDir d("report-sticky-way");
    const std::string geteilt = d / "tmp", echt = d / "echt";
    ASSERT_EQ(::mkdir(geteilt.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(geteilt.c_str(), 01777), 0);
    ASSERT_EQ(::mkdir(echt.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(echt.c_str(), (geteilt + "/ordner").c_str()), 0);
    ASSERT_EQ(::lchown((geteilt + "/ordner").c_str(), nobody->pw_uid, gid_t(-1)), 0);
    ASSERT_EQ(::symlink((echt + "/ziel.txt").c_str(), (geteilt + "/fremd").c_str()), 0);
    ASSERT_EQ(::lchown((geteilt + "/fremd").c_str(), nobody->pw_uid, gid_t(-1)), 0);
    ASSERT_EQ(::symlink("fremd", (geteilt + "/meins").c_str()), 0);
    ASSERT_EQ(::symlink("./tmp/meins", (d / "hier").c_str()), 0);
    // "ordner/.." is the folder that holds what the link points to, as the kernel has it.
    for (const std::string& name : {geteilt + "/ordner/ziel.txt", geteilt + "/./ordner/../echt/ziel.txt",
                                    geteilt + "/meins", d / "hier"}) {
        SCOPED_TRACE(name);
        grosse_liste();
        DialogRun run = run_dialog(keys("D" + name + "\rE"), [] { ReportDialog(); });
        EXPECT_NE(run.output.find("Grund : Keine Schreibberechtigung"), std::string::npos);
        EXPECT_EQ(names_in(echt), std::set<std::string>{});
    }
    // Through links of my own, the same names are written.
    ASSERT_EQ(::lchown((geteilt + "/ordner").c_str(), 0, gid_t(-1)), 0);
    ASSERT_EQ(::lchown((geteilt + "/fremd").c_str(), 0, gid_t(-1)), 0);
    grosse_liste();
    run_dialog(keys("D" + geteilt + "/./ordner/../echt/a.txt\rE"), [] { ReportDialog(); });
    run_dialog(keys("D" + d / "hier" + "\rE"), [] { ReportDialog(); });
    EXPECT_EQ(names_in(echt), (std::set<std::string>{"a.txt", "ziel.txt"}));
    EXPECT_EQ(read_file(echt + "/a.txt").substr(0, 9), "\tFalsche ");
    struct stat st;
    ASSERT_EQ(::lstat((d / "hier").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Spellings of a name without links reach the same file; a name that ends in "/" stays a
// folder's name.
TEST(ReportReplace, NamesAreWalkedAsTheSystemWalksThem) {
    const ScratchDir d("report-walk");
    ASSERT_EQ(::mkdir((d / "sub").c_str(), 0755), 0);
    grosse_liste();
    run_dialog(keys("D" + d.path + "//sub/./../sub/r.txt\rE"), [] { ReportDialog(); });
    EXPECT_EQ(read_file(d / "sub/r.txt").substr(0, 9), "\tFalsche ");
    write_file(d / "datei", "\tAlt\r\n");
    DialogRun run = run_dialog(keys("D" + d / "datei/" + "\rE"), [] { ReportDialog(); });
    EXPECT_NE(run.output.find("fopen failed " + d / "datei/"), std::string::npos);
    EXPECT_EQ(read_file(d / "datei"), "\tAlt\r\n");
}

}  // namespace
