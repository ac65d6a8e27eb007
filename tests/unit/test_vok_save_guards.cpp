// What keeps the save from losing work that is elsewhere: recovery copies judged by their
// content, a backup that must hold the old file, room secured before a rewrite in place, the
// state that the check at save compares with, and lock files that must not be used.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "case_name.h"
#include "holding_child.h"
#include "test_files.h"
#include "test_seams.h"
#include "test_state.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vok_save.h"
#include "vokabel.h"
#include "vok_lock.h"
#include "vok_recovery.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;

// A scratch folder that also holds the state and runtime folders of this program.
struct Scratch : ScratchDir {
    Scratch() : ScratchDir("vokguard") {
        ::setenv("XDG_STATE_HOME", (path + "/state").c_str(), 1);
        ::mkdir((path + "/run").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (path + "/run").c_str(), 1);
    }
};

const std::string HEAD = "D E \r\n";
const std::string EINS = HEAD + "Eins|der|m|the|L1|Sub.| 0 0 -1 \r\n";

void list_of(const std::vector<const char*>& words) {
    reset_program_state();
    std::strcpy(Sprache1, "D");
    std::strcpy(Sprache2, "E");
    for (const char* w : words) {
        set_working_fields(Fields(w, "m").a1("der").a2("the").thema("L1").art("Sub."));
        ASSERT_EQ(FirstAdd(), 1);
    }
}

void set_mtime(const std::string& path, std::time_t when) {
    const timespec t[2] = {{0, UTIME_OMIT}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

void put_copy(const std::string& path, const std::string& bytes, mode_t mode, std::time_t when) {
    write_file(path, bytes);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    set_mtime(path, when);
}

std::vector<std::string> paths(const std::vector<VokRecoveryCopy>& copies) {
    std::vector<std::string> out;
    for (const VokRecoveryCopy& c : copies) out.push_back(c.path);
    return out;
}

// ---- recovery copies ----------------------------------------------------------------------

// Equal to the file: stale, removed. Cut short by a kill (never made readable): removed, but
// not while its writer still holds it. Every other copy is offered, the newest first,
// whatever its time against the file's; a declined one never again.
TEST(RecoveryCopies, AreJudgedByTheirContent) {
    Scratch d;
    const std::string name = d / "engl.vok";
    write_file(name, EINS);
    const std::time_t now = std::time(nullptr);
    put_copy(name + ".save", EINS, 0600, now + 600);                    // stale, though newer
    put_copy(name + ".save.1", EINS + "Zwei|-|x|-|-|-| 0 0 -1 \r\n", 0600, now - 3600);  // older, differs
    put_copy(name + ".save.2", HEAD, 0600, now - 60);                   // differs
    put_copy(name + ".save.3", "D E \r\nEin", 0200, now);               // cut short by a kill
    put_copy(name + ".save.4", "D E \r\nEi", 0200, now);                // still being written
    put_copy(name + ".save.x", "D E \r\n", 0600, now);                  // no copy's name
    HoldingChild writer([&] {
        const int fd = ::open((name + ".save.4").c_str(), O_WRONLY);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        return fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0;
    });
    ASSERT_TRUE(writer.holds);

    const std::vector<VokRecoveryCopy> found = vok_find_recoveries(name.c_str());
    EXPECT_EQ(paths(found), (std::vector<std::string>{name + ".save.2", name + ".save.1"}));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].size, off_t(HEAD.size()));
    EXPECT_EQ(found[0].mtime, now - 60);
    EXPECT_FALSE(found[0].teilliste);
    EXPECT_FALSE(fs::exists(name + ".save")) << "stale";
    EXPECT_FALSE(fs::exists(name + ".save.3")) << "cut short";
    EXPECT_TRUE(fs::exists(name + ".save.4")) << "its writer is still at it";
    EXPECT_TRUE(fs::exists(name + ".save.x"));
    EXPECT_EQ(read_file(name), EINS);

    std::string why;
    EXPECT_EQ(vok_recovery_decline_name(name + ".save.2"), name + ".save.2.abgelehnt");
    EXPECT_EQ(vok_recovery_decline(name + ".save.2", &why), name + ".save.2.abgelehnt") << why;
    EXPECT_EQ(read_file(name + ".save.2.abgelehnt"), HEAD) << "kept, to be read";
    // The same name declined again (a later copy under it) does not replace the first.
    put_copy(name + ".save.2", HEAD + HEAD, 0600, now);
    EXPECT_EQ(vok_recovery_decline(name + ".save.2", &why), name + ".save.2.abgelehnt.1") << why;
    EXPECT_EQ(read_file(name + ".save.2.abgelehnt"), HEAD);
    EXPECT_EQ(paths(vok_find_recoveries(name.c_str())), (std::vector<std::string>{name + ".save.1"}));

    // Without the file every copy differs.
    fs::remove(name);
    EXPECT_EQ(vok_find_recoveries(name.c_str()).size(), 1u);
}

// A copy of a list that holds only part of its file says so in its name, and is told apart.
TEST(RecoveryCopies, OfAPartialListSayItInTheirName) {
    Scratch d;
    const std::string name = d / "engl.vok";
    write_file(name, EINS);
    list_of({"Eins", "Zwei"});
    Teilliste = true;
    std::string written;
    const bool ok = vok_write_recovery(name.c_str(), &written);
    Teilliste = false;
    ASSERT_TRUE(ok);
    EXPECT_EQ(written, name + ".teilliste.save");
    ASSERT_TRUE(vok_write_recovery(name.c_str(), &written));
    EXPECT_EQ(written, name + ".save");
    const std::vector<VokRecoveryCopy> found = vok_find_recoveries(name.c_str());
    ASSERT_EQ(found.size(), 2u);
    for (const VokRecoveryCopy& c : found) EXPECT_EQ(c.teilliste, c.path == name + ".teilliste.save") << c.path;
}

// The copy of a rewrite in place gets no time of its own: it is judged by its content.
TEST(RecoveryCopies, TheCopyOfARewriteInPlaceIsGoneAfterIt) {
    Scratch d;
    const std::string name = d / "engl.vok";
    write_file(name, HEAD);
    ASSERT_EQ(::link(name.c_str(), (d / "zweit.vok").c_str()), 0);
    list_of({"Eins"});
    vok_save_loaded(name.c_str());
    VokSaveInfo info;
    ASSERT_EQ(vok_save(name.c_str(), false, &info), VOK_SAVE_OK) << info.why;
    EXPECT_TRUE(info.in_place);
    EXPECT_EQ(read_file(d / "zweit.vok"), EINS);
    EXPECT_FALSE(fs::exists(name + ".save"));
    EXPECT_TRUE(vok_find_recoveries(name.c_str()).empty());
}

// ---- the backup ---------------------------------------------------------------------------

struct BackupCase {
    const char* name;
    std::function<void(const std::string& file, const std::string& bak)> link;
};

void PrintTo(const BackupCase& c, std::ostream* os) { *os << c.name; }

class BackupThatIsTheFile : public ::testing::TestWithParam<BackupCase> {};

// A backup name that is a link to the file itself holds nothing old: the save removes it and
// makes the backup as a first save does, so the backup holds the file as it was.
TEST_P(BackupThatIsTheFile, IsMadeAnew) {
    Scratch d;
    const std::string name = d / "engl.vok";
    const std::string bak = d / "engl_vok";
    write_file(name, EINS);
    GetParam().link(name, bak);
    list_of({"Eins", "Zwei"});
    vok_save_loaded(name.c_str());
    VokSaveInfo info;
    ASSERT_EQ(vok_save(name.c_str(), false, &info), VOK_SAVE_OK) << info.why;
    EXPECT_FALSE(info.in_place) << "the file has one link again: replaced by rename";
    EXPECT_EQ(read_file(bak), EINS);
    EXPECT_NE(read_file(name).find("Zwei|"), std::string::npos);
    struct stat a, b;
    ASSERT_EQ(::lstat(name.c_str(), &a), 0);
    ASSERT_EQ(::lstat(bak.c_str(), &b), 0);
    EXPECT_TRUE(S_ISREG(b.st_mode));
    EXPECT_NE(a.st_ino, b.st_ino);
    EXPECT_EQ(a.st_nlink, 1u);
    // The next save keeps that backup.
    list_of({"Eins", "Zwei", "Drei"});
    ASSERT_EQ(vok_save(name.c_str(), false, &info), VOK_SAVE_OK) << info.why;
    EXPECT_EQ(read_file(bak), EINS);
}

INSTANTIATE_TEST_SUITE_P(Links, BackupThatIsTheFile,
                         ::testing::Values(BackupCase{"HardLink",
                                                      [](const std::string& f, const std::string& b) {
                                                          ASSERT_EQ(::link(f.c_str(), b.c_str()), 0);
                                                      }},
                                           BackupCase{"SymbolicLink",
                                                      [](const std::string&, const std::string& b) {
                                                          ASSERT_EQ(::symlink("engl.vok", b.c_str()), 0);
                                                      }}),
                         NameOfCase());

// ---- room for a rewrite in place ----------------------------------------------------------

struct RoomCase {
    const char* name;
    bool no_fallocate;
    long room;           // bytes past the old end the disk takes (-1: all)
    int words;           // entries of the new list (the file holds one)
    bool saved;
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class RewriteInPlace : public ::testing::TestWithParam<RoomCase> {};

// A file with a second link is rewritten in place. Where fallocate is not supported, the part
// of the new content past the old end is written first: when that does not fit, the file
// stays as it was, byte for byte, and the save fails with its reason.
TEST_P(RewriteInPlace, BeginsOnlyWithTheRoomSecured) {
    const RoomCase& c = GetParam();
    Scratch d;
    const std::string name = d / "engl.vok";
    const std::string old = HEAD + "Alt|der|old|the|L1|Sub.| 0 0 -1 \r\n";
    write_file(name, old);
    ASSERT_EQ(::link(name.c_str(), (d / "zweit.vok").c_str()), 0);
    reset_program_state();
    std::strcpy(Sprache1, "D");
    std::strcpy(Sprache2, "E");
    for (int i = 0; i < c.words; ++i) {
        set_working_fields(Fields(("W" + std::to_string(i)).c_str(), "m").thema("L1").art("Sub."));
        ASSERT_EQ(FirstAdd(), 1);
    }
    vok_save_loaded(name.c_str());
    vok_save_test_no_fallocate(c.no_fallocate);
    vok_save_test_room_past_end(c.room);
    VokSaveInfo info;
    const int16_t r = vok_save(name.c_str(), false, &info);
    vok_save_test_no_fallocate(false);
    vok_save_test_room_past_end(-1);
    EXPECT_TRUE(info.in_place);
    if (c.saved) {
        ASSERT_EQ(r, VOK_SAVE_OK) << info.why;
        const std::string now = read_file(name);
        if (c.words > 0) {
            EXPECT_NE(now.find("W0|"), std::string::npos);
        }
        EXPECT_EQ(std::count(now.begin(), now.end(), '\n'), c.words + 1);
    } else {
        EXPECT_EQ(r, VOK_SAVE_FAILED);
        EXPECT_EQ(info.why, "Datentr\204ger voll");
        EXPECT_EQ(read_file(name), old) << "nothing of it overwritten, nothing added";
    }
    EXPECT_EQ(read_file(d / "zweit.vok"), read_file(name)) << "still one file";
    EXPECT_FALSE(fs::exists(name + ".save")) << "the recovery copy goes with the save";
}

INSTANTIATE_TEST_SUITE_P(Disks, RewriteInPlace,
                         ::testing::Values(RoomCase{"NoFallocateFull", true, 10, 30, false},
                                           RoomCase{"NoFallocateNoRoomAtAll", true, 0, 30, false},
                                           RoomCase{"NoFallocateRoom", true, -1, 30, true},
                                           RoomCase{"ShorterNeedsNoRoom", true, 0, 0, true},
                                           RoomCase{"Fallocate", false, 0, 30, true}),
                         NameOfCase());

// ---- the state the check compares with ------------------------------------------------------

// The check takes the file as the descriptor that was read showed it: a file renamed over the
// name while it was read is another one, and the save asks.
TEST(SaveCheck, ComparesWithTheFileAsTheReadSawIt) {
    Scratch d;
    const std::string name = d / "engl.vok";
    write_file(name, EINS);
    const int fd = ::open(name.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct stat gelesen;
    ASSERT_EQ(::fstat(fd, &gelesen), 0);
    write_file(d / "neu.vok", HEAD + "Fremd|-|x|-|-|-| 0 0 -1 \r\n");
    ASSERT_EQ(::rename((d / "neu.vok").c_str(), name.c_str()), 0);  // during the read
    list_of({"Eins"});
    vok_save_loaded(name.c_str(), false, &gelesen);
    ::close(fd);
    EXPECT_EQ(vok_save(name.c_str()), VOK_SAVE_CHANGED);
    EXPECT_NE(read_file(name).find("Fremd"), std::string::npos);

    // The reader hands over its descriptor's state: a file read and then left alone saves.
    write_file(name, EINS);
    ASSERT_GE(ReadVokFile(name.c_str(), VokReadInto::new_list), 0);
    EXPECT_EQ(vok_save(name.c_str()), VOK_SAVE_OK);
    // A stand taken and put back after something else was read in its place.
    const VokSaveState stand = vok_save_state();
    write_file(d / "copy.vok", EINS);
    ASSERT_GE(ReadVokFile((d / "copy.vok").c_str(), VokReadInto::new_list), 0);
    vok_save_state_restore(stand);
    EXPECT_EQ(vok_save(name.c_str()), VOK_SAVE_OK);
}

// ---- lock files that must not be used --------------------------------------------------------

struct LockCase {
    const char* name;
    // Puts something at the lock name lock in folder dir; false to skip (not root).
    std::function<bool(const std::string& dir, const std::string& lock)> plant;
    const char* why;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class UnusableLockFile : public ::testing::TestWithParam<LockCase> {};

// Not used, said once in *why, and no process named; the thing at the name stays as it was.
TEST_P(UnusableLockFile, IsNotUsedAndSaysSo) {
    const LockCase& c = GetParam();
    Scratch d;
    const std::string dir = d / "shared";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    const std::string name = dir + "/engl.vok";
    const std::string lock = dir + "/.engl.vok.lock";
    write_file(name, EINS);
    if (!c.plant(dir, lock)) GTEST_SKIP() << "needs root to make another user's file";
    // Another user's process that holds a lock on what is there, where it can.
    HoldingChild other([&] {
        if (::geteuid() == 0 && (::setgid(NOGROUP) != 0 || ::setuid(NOBODY) != 0)) return false;
        const int fd = ::open(lock.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        struct flock fl {};
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        return fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0;
    });
    if (std::string(c.name) == "ForeignInASharedFolder") {
        ASSERT_TRUE(other.holds) << "nobody holds its own lock file";
    }
    struct stat before;
    ASSERT_EQ(::lstat(lock.c_str(), &before), 0);
    long holder = -1;
    std::string why;
    EXPECT_EQ(vok_lock(name.c_str(), &holder, true, &why), VOK_LOCK_NONE);
    EXPECT_EQ(holder, 0);
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_EQ(vok_lock_name(name.c_str()), lock);
    EXPECT_EQ(vok_lock_holder(name.c_str()), 0) << "no process of another user named";
    vok_unlock();
    struct stat after;
    ASSERT_EQ(::lstat(lock.c_str(), &after), 0) << "left where it is";
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_FALSE(fs::exists(dir + "/ziel")) << "no file made through a link";
    // The save still guards: the check at every save does not need the lock.
    list_of({"Eins"});
    vok_save_loaded(name.c_str());
    write_file(name, EINS + "Fremd|-|x|-|-|-| 0 0 -1 \r\n");
    EXPECT_EQ(vok_save(name.c_str()), VOK_SAVE_CHANGED);
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnusableLockFile,
    ::testing::Values(
        LockCase{"ForeignInASharedFolder",
                 [](const std::string& dir, const std::string& lock) {
                     if (::geteuid() != 0) return false;
                     ::chmod(dir.c_str(), 01777);
                     write_file(lock, "");
                     return ::chown(lock.c_str(), NOBODY, NOGROUP) == 0;
                 },
                 "anderen Benutzer"},
        LockCase{"SymbolicLink",
                 [](const std::string&, const std::string& lock) { return ::symlink("ziel", lock.c_str()) == 0; },
                 "keine gew\224hnliche Datei"},
        LockCase{"Fifo", [](const std::string&, const std::string& lock) { return ::mkfifo(lock.c_str(), 0644) == 0; },
                 "keine gew\224hnliche Datei"},
        LockCase{"Folder", [](const std::string&, const std::string& lock) { return ::mkdir(lock.c_str(), 0755) == 0; },
                 "keine gew\224hnliche Datei"}),
    NameOfCase());

// In a sticky folder, the user's own lock file is used as anywhere.
TEST(Lock, OwnLockFileInASharedFolderIsUsed) {
    Scratch d;
    const std::string dir = d / "shared";
    ASSERT_EQ(::mkdir(dir.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
    const std::string name = dir + "/engl.vok";
    write_file(name, EINS);
    HoldingChild child([&] { return vok_lock(name.c_str()) == VOK_LOCK_TAKEN; });
    ASSERT_TRUE(child.holds);
    std::string why;
    long holder = 0;
    EXPECT_EQ(vok_lock(name.c_str(), &holder, false, &why), VOK_LOCK_HELD);
    EXPECT_EQ(holder, long(child.pid));
    EXPECT_EQ(why, "");
}

// Another hard link of the file is told too: a file with more than one link has a second
// lock by device and inode, in the user's own runtime folder.
TEST(Lock, ASecondHardLinkIsTold) {
    Scratch d;
    const std::string name = d / "engl.vok";
    const std::string other = d / "zweit.vok";
    write_file(name, EINS);
    ASSERT_EQ(::link(name.c_str(), other.c_str()), 0);
    HoldingChild child([&] { return vok_lock(name.c_str()) == VOK_LOCK_TAKEN; });
    ASSERT_TRUE(child.holds);
    EXPECT_EQ(vok_lock_holder(other.c_str()), long(child.pid));
    long holder = 0;
    EXPECT_EQ(vok_lock(other.c_str(), &holder), VOK_LOCK_HELD);
    EXPECT_EQ(holder, long(child.pid));
    EXPECT_FALSE(names_in(d / "run/vokabel").empty()) << "the lock by inode lies in the runtime folder";
    child.kill_now();
    EXPECT_EQ(vok_lock(other.c_str(), &holder), VOK_LOCK_TAKEN);
    EXPECT_EQ(vok_lock_holder(name.c_str()), 0);
    vok_unlock();
    EXPECT_TRUE(names_in(d / "run/vokabel").empty()) << "the last one to let go removes it";
    // A file with one link has no lock by inode.
    ASSERT_EQ(::unlink(other.c_str()), 0);
    EXPECT_EQ(vok_lock(name.c_str(), &holder), VOK_LOCK_TAKEN);
    EXPECT_TRUE(names_in(d / "run/vokabel").empty());
    vok_unlock();
}

}  // namespace
