// Saving as the user meets it: a file that must be rewritten in place keeps its owner, mode and
// links; a failed save offers another name; the notices of another running vokabel and of a
// recovery copy; the file as read is kept after a load that lost lines.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "case_name.h"
#include "dialog.h"
#include "dialog_helpers.h"
#include "holding_child.h"
#include "pty_program.h"
#include "sichern.h"
#include "test_files.h"
#include "vok_file.h"
#include "vok_save.h"
#include "vok_lock.h"

using namespace dialog_test;

namespace {

constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;

const std::string OLD = "Deutsch Englisch tasten.fkt\r\nAuto|das|car|the|L1|Sub.| 0 0 -1 \r\n";

// A scratch folder (mode 0755, so another user can reach it) that also holds the state
// folder of the recovery copies.
struct Scratch : ScratchDir {
    Scratch() : ScratchDir("vokdlg") { ::setenv("XDG_STATE_HOME", (path + "/state").c_str(), 1); }
};

// Loads file as the program does and adds one entry, as if it had been typed.
void load_and_add(const std::string& file) {
    reset_program_state();
    run_dialog({}, [&] { ReadVokFile(file.c_str(), VokReadInto::new_list); });
    std::strcpy(Aktuelles_File, file.c_str());
    add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));
}

// ---- replace by rename only where it keeps owner, mode and links ------------------------

struct OwnerCase {
    const char* name;
    bool as_nobody;  // the save runs as nobody; else as root
    // Prepares the folder (file "engl.vok" holds OLD); returns the folder's mode to set last.
    std::function<mode_t(const Scratch&, const std::string& dir)> prepare;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool in_place;
    std::set<std::string> names;  // what the folder holds afterwards
};

void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class SaveKeepsOwner : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(SaveKeepsOwner, ThroughH) {
    const OwnerCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up files of another user";
    Scratch s;
    const std::string dir = s / "daten";
    ::mkdir(dir.c_str(), 0755);
    const std::string file = dir + "/engl.vok";
    write_file(file, OLD);
    ::mkdir((s / "state").c_str(), 0700);
    ::chown((s / "state").c_str(), NOBODY, NOGROUP);
    const mode_t dir_mode = c.prepare(s, dir);
    ::chmod(dir.c_str(), dir_mode);
    struct stat before;
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    const pid_t pid = ::fork();
    if (pid == 0) {
        if (c.as_nobody && (::setgroups(0, nullptr) != 0 || ::setgid(NOGROUP) != 0 || ::setuid(NOBODY) != 0))
            ::_exit(99);
        load_and_add(file);
        // H, a key for a notice (or the menu again), Escape and "x": leave without a second save.
        DialogRun run = run_dialog(keys("H \033x"), [] { Hauptmenue(); });
        const bool failed = run.output.find("nicht gesichert") != std::string::npos;
        // Where no backup can be made, the save says so.
        const bool told = run.output.find("Keine Sicherungsdatei angelegt") != std::string::npos;
        ::_exit(failed ? 1 : run.overruns ? 2 : told != (c.names.count("engl_vok") == 0) ? 3 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "cannot become nobody";
    ASSERT_EQ(WEXITSTATUS(status), 0) << "1: the save failed, 2: keys ran out, 3: the missing backup was not told";
    ::chmod(dir.c_str(), 0755);

    const std::string now = read_file(file);
    EXPECT_NE(now.find("Zug|der|train|the|L1|Sub.|"), std::string::npos) << now;
    EXPECT_NE(now.find("Auto|das|car|"), std::string::npos) << now;
    struct stat after;
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_ino == before.st_ino, c.in_place);
    EXPECT_EQ(names_in(dir), c.names) << "no temporary file, no recovery copy left";
    EXPECT_EQ(names_in(s / "state/vokabel"), std::set<std::string>{});
    if (c.names.count("zweit.vok")) {
        EXPECT_EQ(read_file(dir + "/zweit.vok"), now);
    }
    if (c.names.count("engl_vok")) {
        EXPECT_EQ(read_file(dir + "/engl_vok"), OLD);
        struct stat bak;
        ASSERT_EQ(::stat((dir + "/engl_vok").c_str(), &bak), 0);
        // At most the file's mode, and never more readers than the file has.
        EXPECT_EQ(bak.st_mode & ~c.mode & 0777, 0u);
        if (bak.st_gid != c.group) {
            EXPECT_EQ(bak.st_mode & 077, 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveKeepsOwner,
    ::testing::Values(
        // A file of nobody's in a folder nobody cannot write: in place, no backup possible.
        OwnerCase{"ReadOnlyFolder", true,
                  [](const Scratch&, const std::string& dir) {
                      ::chown((dir + "/engl.vok").c_str(), NOBODY, NOGROUP);
                      return mode_t(0555);
                  },
                  NOBODY, NOGROUP, 0644, true, {"engl.vok"}},
        // root's writable file in a sticky folder: nobody may not replace it, only rewrite it.
        OwnerCase{"StickyFolder", true,
                  [](const Scratch&, const std::string& dir) {
                      ::chmod((dir + "/engl.vok").c_str(), 0666);
                      return mode_t(01777);
                  },
                  0, 0, 0666, true, {"engl.vok", "engl_vok"}},
        // A second name for the file: both names see the new content.
        OwnerCase{"TwoLinks", true,
                  [](const Scratch&, const std::string& dir) {
                      ::chown(dir.c_str(), NOBODY, NOGROUP);
                      ::chown((dir + "/engl.vok").c_str(), NOBODY, NOGROUP);
                      ::link((dir + "/engl.vok").c_str(), (dir + "/zweit.vok").c_str());
                      return mode_t(0755);
                  },
                  NOBODY, NOGROUP, 0644, true, {"engl.vok", "engl_vok", "zweit.vok"}},
        // root saves nobody's file of mode 640: it stays nobody's, with its group and mode.
        OwnerCase{"OtherOwnerMode640", false,
                  [](const Scratch&, const std::string& dir) {
                      ::chown((dir + "/engl.vok").c_str(), NOBODY, NOGROUP);
                      ::chmod((dir + "/engl.vok").c_str(), 0640);
                      return mode_t(0755);
                  },
                  NOBODY, NOGROUP, 0640, false, {"engl.vok", "engl_vok"}}),
    NameOfCase());

// ---- a failed save offers another name ----------------------------------------------------

struct RescueCase {
    const char* name;
    std::vector<uint16_t> before;  // keys up to the failed save
    std::vector<uint16_t> after;   // keys after the rescue, to the end of fn
    std::function<void()> fn;
    int16_t changes_after;  // what Anzahl_Changes holds at the end
};

void PrintTo(const RescueCase& c, std::ostream* os) { *os << c.name; }

class FailedSave : public ::testing::TestWithParam<RescueCase> {};

// The file name lies in a folder that does not exist. After the failure a second name that
// fails too is shown and asked again; the third saves and becomes the current file, with the
// header's key table kept.
TEST_P(FailedSave, OffersAnotherName) {
    const RescueCase& c = GetParam();
    Scratch s;
    reset_program_state();
    const std::string bad = s / "vokabln/franz.vok";
    const std::string good = s / "franz.vok";
    std::strcpy(Aktuelles_File, bad.c_str());
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Franz");
    std::strcpy(tastatur_datei, "franz.fkt");
    Aufruf = 17;
    for (int i = 0; i < 22; ++i) add_entry(Fields((std::string("Wort") + char('a' + i)).c_str(), "mot")
            .a1("der").a2("the").thema("L1").art("s"));
    Anzahl_Changes = 38;
    const std::vector<uint16_t> script = c.before + keys("x") + keys(s / "nein/franz.vok\r") + keys("x") +
                                         keys(good + "\r") + c.after;
    DialogRun run = run_dialog(script, c.fn);
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(count(run.output, "Die Daten konnten nicht gesichert werden"), 2u);
    EXPECT_EQ(count(run.output, "Sichern unter anderem Namen"), 2u);
    const std::vector<std::string> lines = lines_of(read_file(good), "\r\n");
    ASSERT_GE(lines.size(), 23u) << read_file(good);
    EXPECT_EQ(lines[0], "Deutsch Franz franz.fkt");
    EXPECT_EQ(lines[1], "Worta|der|mot|the|L1|Sub.| 0 0 -1 ");
    EXPECT_EQ(Anzahl_Changes, c.changes_after);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FailedSave,
    ::testing::Values(
        RescueCase{"H", keys("H"), keys("\033x"), [] { Hauptmenue(); }, 38},
        RescueCase{"E", keys("E"), {}, [] { Hauptmenue(); }, 38},
        RescueCase{"EscapeReturn", keys("\033\r"), {}, [] { Hauptmenue(); }, 38},
        // The 23rd entry reaches 40 changes: the safety copy.
        RescueCase{"SafetyCopy", form("Zeh", "", "orteil") + keys("\r"), keys("\033"), [] { DatenEingabe(); }, 0},
        // Choosing another file first saves the old one; the chosen file then is new.
        RescueCase{"BeforeAnotherFile", keys("A") + keys("/tmp/vokabel-nirgends/neu.vok\r"), keys("\033\033"),
                   [] { Hauptmenue(); }, 0}),
    NameOfCase());

// Escape after part of another name was typed saves nowhere: neither under the part typed
// nor elsewhere; the file name and the count stay, and the menu comes back.
TEST(AnotherName, EscapeInTheMiddleOfTheNameSavesNowhere) {
    Scratch s;
    reset_program_state();
    const std::string bad = s / "vokabln/franz.vok";
    std::strcpy(Aktuelles_File, bad.c_str());
    add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));
    Anzahl_Changes = 5;
    DialogRun run = run_dialog(keys("Hx") + keys(s / "halb") + keys("\033") + keys("\033x"), [] { Hauptmenue(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(count(run.output, "Sichern unter anderem Namen"), 1u);
    EXPECT_GT(count(run.output, "Wahl : "), 1u) << "the menu after the Escape";
    EXPECT_STREQ(Aktuelles_File, bad.c_str());
    EXPECT_EQ(Anzahl_Changes, 5);
    EXPECT_TRUE(names_in(s.path).empty());
}

// ---- the file as read, after a load that lost lines ----------------------------------------

TEST(SaveAfterAPartialLoad, KeepsTheFileAsReadOnceUnderTheNextFreeOrigName) {
    Scratch s;
    reset_program_state();
    const std::string file = s / "engl.vok";
    const std::string as_read = "Deutsch Englisch tasten.fkt\r\n"
                                "Auto|das|car|the|L1|Sub.| 0 0 -1 \r\n"
                                "eine Zeile ohne Trenner\r\n"
                                "Bahn|die|rail|the|ein viel zu langes Thema|Sub.| 0 0 -1 \r\n";
    write_file(file, as_read);
    write_file(file + ".orig", "an older one");
    write_file(s / "engl_vok", "an older backup");  // so no backup of this save holds it
    // A, the file, the load's notice; H (its notice), H again; leave (nothing changed).
    DialogRun run = run_dialog(keys("A") + keys(file + "\r") + keys(" ") + keys("H ") + keys("H") + keys("\033"),
                               [] { Hauptmenue(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(read_file(file + ".orig.1"), as_read);
    EXPECT_EQ(read_file(file + ".orig"), "an older one");
    EXPECT_EQ(names_in(s.path).count("engl.vok.orig.2"), 0u) << "only the first save keeps it";
    EXPECT_EQ(count(run.output, "Die Datei wie gelesen steht in"), 1u);
    EXPECT_EQ(read_file(file).find("ohne Trenner"), std::string::npos);
    EXPECT_EQ(read_file(file).find("zu langes Thema"), std::string::npos);
}

// ---- a recovery copy newer than the file, chosen through A ---------------------------------

TEST(RecoveryNotice, ReturnTakesTheCopyAndTheNextSaveRemovesIt) {
    Scratch s;
    reset_program_state();
    const std::string file = s / "engl.vok";
    write_file(file, OLD);
    const timespec yesterday[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 86400, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), yesterday, 0);
    const std::string copy = file + ".save.3";
    write_file(copy, "Deutsch Englisch tasten.fkt\r\nAuto|das|car|the|L1|Sub.| 0 0 -1 \r\n"
                     "Zug|der|train|the|L1|Sub.| 0 0 -1 \r\n");
    DialogRun run = run_dialog(keys(file + "\r") + keys("\r"), [] { SelectDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_TRUE(run.output.find("gibt es eine Wiederherstellungskopie mit anderem Inhalt") != std::string::npos);
    EXPECT_TRUE(run.output.find("engl.vok.save.3") != std::string::npos);
    EXPECT_EQ(words(), "Auto|Zug");
    EXPECT_EQ(Anzahl_Changes, 2);
    EXPECT_STREQ(Aktuelles_File, file.c_str());
    EXPECT_EQ(read_file(file), OLD) << "nothing merged or written by itself";
    run = run_dialog(keys("H\033x"), [] { Hauptmenue(); });
    EXPECT_NE(read_file(file).find("Zug|der|train|"), std::string::npos);
    EXPECT_EQ(names_in(s.path).count("engl.vok.save.3"), 0u);
}

// ---- another running vokabel holds the file chosen through A -------------------------------

TEST(LockNotice, EscapeKeepsTheOldDataAnyOtherKeyTakesTheFile) {
    Scratch s;
    const std::string file = s / "engl.vok";
    write_file(file, OLD);
    HoldingChild holder([&] { return vok_lock(file.c_str()) == VOK_LOCK_TAKEN; });
    ASSERT_TRUE(holder.holds);
    for (const char* key : {"\033", " "}) {
        reset_program_state();
        const std::string other = s / "other.vok";
        std::strcpy(Aktuelles_File, other.c_str());
        Aufruf = 17;
        // Unsaved: Escape must not save or drop it.
        add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));
        DialogRun run = run_dialog(keys(file + "\r") + keys(key), [] { SelectDb(); });
        EXPECT_EQ(run.overruns, 0) << key;
        EXPECT_NE(run.output.find("(Prozess " + std::to_string(holder.pid) + ")"), std::string::npos) << key;
        if (key[0] == 27) {
            EXPECT_STREQ(Aktuelles_File, other.c_str());
            EXPECT_EQ(words(), "Zug");
            EXPECT_EQ(Anzahl_Changes, 1);
            EXPECT_EQ(read_file(other), "");
        } else {
            EXPECT_STREQ(Aktuelles_File, file.c_str());
            EXPECT_EQ(words(), "Auto");
            EXPECT_NE(read_file(other).find("Zug|"), std::string::npos) << "saved before the other file";
        }
    }
}

}  // namespace
