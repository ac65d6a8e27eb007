// Long paths and texts in the save's notices stay within the 80 columns: a path that does not
// fit goes on rows of its own from column 9, cut after a "/", and one too long even for those
// rows keeps its end; a long hint goes on below its own start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "case_name.h"
#include "dialog.h"
#include "dialog_helpers.h"
#include "sichern.h"
#include "test_files.h"
#include "vok_file.h"

using namespace dialog_test;

namespace {

const std::string OLD = "Deutsch Englisch tasten.fkt\r\nAuto|das|car|the|L1|Sub.| 0 0 -1 \r\n";
const std::string INDENT(8, ' ');

struct Scratch : ScratchDir {
    Scratch() : ScratchDir("vokpath") { ::setenv("XDG_STATE_HOME", (path + "/state").c_str(), 1); }
};

// A folder below dir, depth folders of 40 characters deep.
std::string deep_folder(const std::string& dir, int depth) {
    std::string d = dir;
    for (int i = 0; i < depth; ++i) {
        d += "/" + std::string(39, char('a' + i)) + std::to_string(i % 10);
        ::mkdir(d.c_str(), 0755);
    }
    return d;
}

// No row reaches the last column, where the terminal would wrap.
void expect_within_columns(const Screen& s) {
    for (int r = 1; r <= 25; ++r) EXPECT_LE(s.row(r).size(), 79u) << "row " << r << "\n" << s.dump();
}

// The rows after the one that holds `after`, up to the one beginning with `until` (indented).
std::vector<std::string> rows_between(const Screen& s, const std::string& after, const std::string& until) {
    std::vector<std::string> out;
    int r = 1;
    while (r <= 25 && s.row(r).find(after) == std::string::npos) ++r;
    for (++r; r <= 25 && s.row(r).rfind(INDENT + until, 0) != 0; ++r) out.push_back(s.row(r));
    return out;
}

struct PathCase {
    const char* name;
    int depth;          // folders of 40 characters between the scratch folder and the file
    std::size_t rows;   // rows the copy's path takes
    bool shortened;     // its beginning left out
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class RecoveryNoticePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(RecoveryNoticePath, StaysWithinTheColumns) {
    const PathCase& c = GetParam();
    Scratch s;
    reset_program_state();
    const std::string file = deep_folder(s.path, c.depth) + "/engl.vok";
    write_file(file, OLD);
    const timespec yesterday[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 86400, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), yesterday, 0);
    const std::string copy = file + ".save";
    write_file(copy, OLD + "Zug|der|train|the|L1|Sub.| 0 0 -1 \r\n");
    ASSERT_EQ(::chmod(copy.c_str(), 0600), 0);

    DialogRun run = run_dialog(keys(" "), [&] { EXPECT_FALSE(NachDemLaden(file.c_str(), Dazuladen)); });
    EXPECT_EQ(run.overruns, 0);
    const Screen& sc = run.screen;
    expect_within_columns(sc);
    const std::vector<std::string> rows = rows_between(sc, "gibt es eine Wiederherstellungskopie mit anderem Inhalt", "Kopie : ");
    ASSERT_EQ(rows.size(), c.rows) << sc.dump();
    std::string joined;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].rfind(INDENT, 0), 0u) << rows[i];
        ASSERT_NE(rows[i][INDENT.size()], ' ') << rows[i];
        joined += rows[i].substr(INDENT.size());
        // Cut after a folder's "/" where the copy's path is shown whole.
        if (!c.shortened && i + 1 < rows.size()) {
            EXPECT_EQ(rows[i].back(), '/') << rows[i];
        }
    }
    if (c.shortened) {
        ASSERT_EQ(joined.rfind("...", 0), 0u) << joined;
        EXPECT_EQ(copy.substr(copy.size() - (joined.size() - 3)), joined.substr(3));
        EXPECT_EQ(joined.size(), 4u * 71u);
    } else {
        EXPECT_EQ(joined, copy);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, RecoveryNoticePath,
                         ::testing::Values(PathCase{"Short", 0, 1, false}, PathCase{"TwoRows", 2, 2, false},
                                           PathCase{"ThreeRows", 3, 3, false},
                                           PathCase{"TooLongKeepsItsEnd", 8, 4, true}),
                         NameOfCase());

// The copy of the file as read names the file that a short name links to: a long path.
TEST(SaveNoticePath, TheFileAsReadStandsOnRowsOfItsOwn) {
    Scratch s;
    reset_program_state();
    const std::string file = deep_folder(s.path, 2) + "/engl.vok";
    write_file(file, OLD + "eine Zeile ohne Trenner\r\n");
    write_file(deep_folder(s.path, 2) + "/engl_vok", OLD);  // so no backup of this save holds it
    const std::string link = s / "l.vok";
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    ASSERT_LT(link.size(), sizeof Aktuelles_File);
    run_dialog({}, [&] { ReadVokFile(link.c_str(), VokReadInto::new_list); });
    std::strcpy(Aktuelles_File, link.c_str());
    add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));

    DialogRun run = run_dialog(keys(" "), [] { EXPECT_EQ(Sichern(), 1); });
    EXPECT_EQ(run.overruns, 0);
    ASSERT_EQ(read_file(file + ".orig"), OLD + "eine Zeile ohne Trenner\r\n");
    expect_within_columns(run.screen);
    std::string joined;
    for (const std::string& r : rows_between(run.screen, "Die Datei wie gelesen steht in", "Meldung"))
        if (!r.empty()) joined += r.substr(INDENT.size());
    EXPECT_EQ(joined, file + ".orig") << run.screen.dump();
}

// nobody saves a file after a load that lost lines, in a folder it cannot write: neither the
// file as read nor a backup can be kept, and the two hints go on over several rows.
TEST(SaveNoticePath, ALongHintGoesOnBelowItsStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up a file of another user";
    Scratch s;
    const std::string dir = s / "daten";
    ::mkdir(dir.c_str(), 0755);
    const std::string file = dir + "/engl.vok";
    write_file(file, OLD + "eine Zeile ohne Trenner\r\n");
    ::chown(file.c_str(), 65534, 65534);
    ::mkdir((s / "state").c_str(), 0700);
    ::chown((s / "state").c_str(), 65534, 65534);
    ::chmod(dir.c_str(), 0555);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
        reset_program_state();
        run_dialog({}, [&] { ReadVokFile(file.c_str(), VokReadInto::new_list); });
        std::strcpy(Aktuelles_File, file.c_str());
        add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));
        DialogRun run = run_dialog(keys(" "), [] { Sichern(); });
        const Screen& sc = run.screen;
        int start = 0;
        for (int r = 1; r <= 25; ++r) {
            if (sc.row(r).size() > 79) ::_exit(1);
            if (sc.row(r).rfind(INDENT + "Hinweis : ", 0) == 0) start = r;
        }
        if (start == 0) ::_exit(2);
        std::string joined = sc.row(start).substr(INDENT.size() + 10);
        const std::string below(INDENT.size() + 10, ' ');
        int r = start + 1;
        for (; sc.row(r).rfind(below, 0) == 0 && sc.row(r).size() > below.size(); ++r) {
            if (sc.row(r)[below.size()] == ' ') ::_exit(3);
            joined += " " + sc.row(r).substr(below.size());
        }
        if (r == start + 1) ::_exit(4);  // all on one row: the case does not test the rows
        // The backup was to keep the file as read; as it could not be made, the ".orig" was tried.
        const bool both = joined.find("Keine Sicherungsdatei angelegt (") != std::string::npos &&
                          joined.find("; Die Datei wie gelesen wurde nicht aufbewahrt (") != std::string::npos;
        ::_exit(both ? 0 : 5);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::chmod(dir.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "cannot become nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a row reaches column 80, 2: no hint, 3: a row not below the "
                                         "hint's start, 4: on one row, 5: the hints are not both there";
    EXPECT_NE(read_file(file).find("Zug|der|train|"), std::string::npos);
}

}  // namespace
