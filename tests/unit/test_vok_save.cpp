// The save as the program does it, without dialogs: the check against a change on disk, the
// recovery copy's names, the lock between two processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "holding_child.h"
#include "test_files.h"
#include "test_state.h"
#include "vok_db.h"
#include "vok_save.h"
#include "vokabel.h"
#include "vok_lock.h"
#include "vok_recovery.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder that also holds the state folder of the recovery copies.
struct Scratch : ScratchDir {
    Scratch() : ScratchDir("voksave") { ::setenv("XDG_STATE_HOME", (path + "/state").c_str(), 1); }
};

void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
std::string get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void list_of(const char* word) {
    reset_program_state();
    std::strcpy(Sprache1, "D");
    std::strcpy(Sprache2, "E");
    set_working_fields(Fields(word, "m").a1("der").a2("the").thema("L1").art("Sub."));
    ASSERT_EQ(FirstAdd(), 1);
}

const std::string EINS = "D E \r\nEins|der|m|the|L1|Sub.| 0 0 -1 \r\n";

TEST(VokSave, ChangeOnDiskIsToldAndOnlyWrittenOver) {
    Scratch d;
    const std::string name = d / "engl.vok";
    put(name, "D E \r\n");
    list_of("Eins");
    vok_save_loaded(name.c_str());
    ASSERT_EQ(vok_save(name.c_str()), VOK_SAVE_OK);
    EXPECT_EQ(get(name), EINS);
    EXPECT_EQ(vok_save(name.c_str()), VOK_SAVE_OK) << "its own save is no change";

    put(name, "D E \r\nFremd|der|x|the|L1|Sub.| 0 0 -1 \r\n");  // another program's save
    VokSaveInfo info;
    EXPECT_EQ(vok_save(name.c_str(), false, &info), VOK_SAVE_CHANGED);
    EXPECT_NE(get(name).find("Fremd"), std::string::npos) << "nothing written";
    EXPECT_EQ(vok_save(name.c_str(), true, &info), VOK_SAVE_OK);
    EXPECT_EQ(get(name), EINS);

    // A file that was never read is not written over unasked; a missing one is just made.
    const std::string other = d / "other.vok";
    put(other, "x\r\n");
    EXPECT_EQ(vok_save(other.c_str()), VOK_SAVE_CHANGED);
    EXPECT_EQ(vok_save((d / "neu.vok").c_str()), VOK_SAVE_OK);
}

// A directory under the name is nobody's changed file: no question, the failure and its reason.
TEST(VokSave, ANameThatIsADirectoryFailsUnasked) {
    Scratch d;
    list_of("Eins");
    vok_save_loaded((d / "engl.vok").c_str());
    const std::string ordner = d / "ordner";
    ASSERT_EQ(::mkdir(ordner.c_str(), 0755), 0);
    for (const std::string& name : {ordner, ordner + "/.", d.path + "/."}) {
        SCOPED_TRACE(name);
        VokSaveInfo info;
        EXPECT_EQ(vok_save(name.c_str(), false, &info), VOK_SAVE_FAILED);
        EXPECT_EQ(info.why, "Der Name ist ein Verzeichnis");
    }
    EXPECT_TRUE(fs::is_directory(ordner));
    EXPECT_TRUE(fs::is_empty(ordner)) << "no temporary file left in it";
}

TEST(VokSave, PartialLoadKeepsTheFileAsReadOnce) {
    Scratch d;
    const std::string name = d / "engl.vok";
    const std::string as_read = "D E \r\nkaputt\r\n";
    put(name, as_read);
    put(name + ".orig", "earlier");
    put(d / "engl_vok", "older backup");  // so the backup holds something else
    list_of("Eins");
    vok_save_loaded(name.c_str(), true);
    VokSaveInfo info;
    ASSERT_EQ(vok_save(name.c_str(), false, &info), VOK_SAVE_OK);
    EXPECT_EQ(info.orig, name + ".orig.1");
    EXPECT_EQ(get(name + ".orig.1"), as_read);
    EXPECT_EQ(get(name + ".orig"), "earlier");
    EXPECT_EQ(get(d / "engl_vok"), "older backup") << "the backup rule holds as well";
    ASSERT_EQ(vok_save(name.c_str(), false, &info), VOK_SAVE_OK);
    EXPECT_FALSE(fs::exists(name + ".orig.2")) << "only the first save";
}

// Where the backup this save makes is the file as read, no ".orig" beside it with the same
// bytes; wherever it is not, the ".orig" is made.
TEST(VokSave, NoOrigWhereTheNewBackupHoldsTheFileAsRead) {
    struct Case {
        const char* what;
        const char* file;  // in the scratch folder
        const char* backup;
        bool second_link;  // the file is rewritten in place
        bool changed_on_disk;
        bool orig;
    };
    const Case cases[] = {
        {"first save, by rename", "engl.vok", "engl_vok", false, false, false},
        {"first save, in place", "engl.vok", "engl_vok", true, false, false},
        {"a name without a backup", "e.vk", nullptr, false, false, true},
        {"changed on disk and written over", "engl.vok", "engl_vok", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch d;
        const std::string name = d / c.file;
        const std::string as_read = "D E \r\nkaputt\r\n";
        put(name, as_read);
        if (c.second_link) {
            ASSERT_EQ(::link(name.c_str(), (d / "link").c_str()), 0);
        }
        list_of("Eins");
        vok_save_loaded(name.c_str(), true);
        std::string on_disk = as_read;
        if (c.changed_on_disk) {
            on_disk = "D E \r\nFremd|der|x|the|L1|Sub.| 0 0 -1 \r\n";
            put(name, on_disk);
        }
        VokSaveInfo info;
        ASSERT_EQ(vok_save(name.c_str(), c.changed_on_disk, &info), VOK_SAVE_OK);
        EXPECT_EQ(info.in_place, c.second_link);
        EXPECT_EQ(get(name), EINS);
        if (c.backup) {
            EXPECT_EQ(get(d / c.backup), on_disk);
        }
        EXPECT_EQ(fs::exists(name + ".orig"), c.orig);
        EXPECT_EQ(info.orig.empty(), !c.orig);
        if (c.orig) {
            EXPECT_EQ(get(name + ".orig"), on_disk);
        }
        // The next save makes neither: the file as read is kept once.
        VokSaveInfo next;
        ASSERT_EQ(vok_save(name.c_str(), false, &next), VOK_SAVE_OK);
        EXPECT_EQ(next.orig, "");
        if (c.backup) {
            EXPECT_EQ(get(d / c.backup), on_disk);
        }
    }
}

// The copy never goes through a planted link nor over an earlier copy.
TEST(VokSave, RecoveryCopyTakesTheNextFreeNewFile) {
    Scratch d;
    const std::string name = d / "engl.vok";
    const std::string victim = d / "victim.txt";
    put(victim, "keep me");
    ASSERT_EQ(::symlink(victim.c_str(), (name + ".save").c_str()), 0);
    put(name + ".save.1", "earlier copy");
    const timespec yesterday[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 86400, 0}};
    ::utimensat(AT_FDCWD, (name + ".save.1").c_str(), yesterday, 0);
    list_of("Eins");
    std::string written;
    ASSERT_TRUE(vok_write_recovery(name.c_str(), &written));
    EXPECT_EQ(written, name + ".save.2");
    EXPECT_EQ(get(written), EINS);
    EXPECT_EQ(get(victim), "keep me");
    EXPECT_EQ(get(name + ".save.1"), "earlier copy");
    struct stat st;
    ASSERT_EQ(::stat(written.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Both differ from the file (there is none): offered, the newest first.
    const std::vector<VokRecoveryCopy> found = vok_find_recoveries(name.c_str());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path, written);
    EXPECT_EQ(found[1].path, name + ".save.1");
}

TEST(VokSave, RecoveryCopyOfAFileInAReadOnlyFolderGoesToTheStateFolder) {
    if (::geteuid() == 0) {
        // root writes anywhere: a name too long for the folder stands in for it.
        Scratch d;
        const std::string name = d / (std::string(250, 'x') + ".vok");
        list_of("Eins");
        std::string written;
        ASSERT_TRUE(vok_write_recovery(name.c_str(), &written));
        EXPECT_EQ(written.rfind(d / "state/vokabel/", 0), 0u) << written;
        EXPECT_EQ(get(written), EINS);
        const std::vector<VokRecoveryCopy> found = vok_find_recoveries(name.c_str());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].path, written);
        return;
    }
    Scratch d;
    fs::create_directories(d / "ro");
    const std::string name = d / "ro/engl.vok";
    ::chmod((d / "ro").c_str(), 0555);
    list_of("Eins");
    std::string written;
    ASSERT_TRUE(vok_write_recovery(name.c_str(), &written));
    ::chmod((d / "ro").c_str(), 0755);
    EXPECT_NE(written.find("ro%engl.vok.save"), std::string::npos) << written;
}

// A second process that holds the lock is told with its process id, under any spelling.
TEST(VokSave, LockHeldByAnotherProcessNamesIt) {
    Scratch d;
    const std::string name = d / "engl.vok";
    put(name, "D E \r\n");
    ASSERT_EQ(::symlink("engl.vok", (d / "link.vok").c_str()), 0);
    HoldingChild child([&] { return vok_lock(name.c_str()) == VOK_LOCK_TAKEN; });
    ASSERT_TRUE(child.holds);
    long holder = 0;
    EXPECT_EQ(vok_lock((d / "link.vok").c_str(), &holder), VOK_LOCK_HELD);
    EXPECT_EQ(holder, long(child.pid));
    EXPECT_EQ(vok_lock_holder((d.path + "/./engl.vok").c_str()), long(child.pid));
    child.kill_now();
    // Killed: the lock went with it.
    EXPECT_EQ(vok_lock(name.c_str(), &holder), VOK_LOCK_TAKEN);
    EXPECT_EQ(vok_lock_holder(name.c_str()), 0);
    vok_unlock();
}

// Another process that takes and gives up the lock of a file when told to.
struct LockProcess {
    pid_t pid = -1;
    int to[2] = {-1, -1};
    int from[2] = {-1, -1};
    explicit LockProcess(const std::string& name) {
        if (::pipe(to) != 0 || ::pipe(from) != 0) return;
        pid = ::fork();
        if (pid != 0) return;
        char c;
        while (::read(to[0], &c, 1) == 1) {
            long answer[2] = {0, 0};
            if (c == 'u') vok_unlock();
            else answer[0] = vok_lock(name.c_str(), &answer[1], c == 's');
            (void)!::write(from[1], answer, sizeof answer);
        }
        ::_exit(0);
    }
    ~LockProcess() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // 'l': lock, given up again when another holds it; 's': lock, kept beside another
    // holder; 'u': unlock. The result and the holder named.
    std::pair<long, long> ask(char c) {
        long answer[2] = {-9, -9};
        if (::write(to[1], &c, 1) != 1 || ::read(from[0], answer, sizeof answer) != sizeof answer) return {-9, -9};
        return {answer[0], answer[1]};
    }
};

// a holds the file; b is told of a and goes on all the same; a lets go: whoever asks next
// is told of b, and only the last to let go removes the lock file.
TEST(VokSave, LockOfAProgramThatWentOnAnywayOutlivesTheFirst) {
    Scratch d;
    const std::string name = d / "engl.vok";
    const std::string lock_file = d / ".engl.vok.lock";
    put(name, "D E \r\n");
    LockProcess a(name), b(name);
    ASSERT_GT(a.pid, 0);
    ASSERT_GT(b.pid, 0);
    EXPECT_EQ(a.ask('l'), std::make_pair(long(VOK_LOCK_TAKEN), 0L));
    EXPECT_EQ(b.ask('s'), std::make_pair(long(VOK_LOCK_HELD), long(a.pid)));
    EXPECT_EQ(a.ask('u').first, 0);
    EXPECT_TRUE(fs::exists(lock_file)) << "b still holds it";
    EXPECT_EQ(vok_lock_holder(name.c_str()), long(b.pid));
    long holder = 0;
    EXPECT_EQ(vok_lock(name.c_str(), &holder), VOK_LOCK_HELD);
    EXPECT_EQ(holder, long(b.pid));
    // That ask kept no lock here: b alone is named to a, and b's release is the last.
    EXPECT_EQ(a.ask('l'), std::make_pair(long(VOK_LOCK_HELD), long(b.pid)));
    EXPECT_EQ(b.ask('u').first, 0);
    EXPECT_FALSE(fs::exists(lock_file));
    EXPECT_EQ(vok_lock(name.c_str(), &holder), VOK_LOCK_TAKEN);
    vok_unlock();
}

// A holder that went on beside another still names it, and is named itself; after it lets
// go the others see the lock free.
TEST(VokSave, LockHeldSideBySideNamesTheOther) {
    Scratch d;
    const std::string name = d / "engl.vok";
    put(name, "D E \r\n");
    LockProcess a(name);
    ASSERT_GT(a.pid, 0);
    ASSERT_EQ(a.ask('l').first, VOK_LOCK_TAKEN);
    long holder = 0;
    ASSERT_EQ(vok_lock(name.c_str(), &holder, true), VOK_LOCK_HELD);
    EXPECT_EQ(holder, long(a.pid));
    EXPECT_EQ(vok_lock_holder(name.c_str()), long(a.pid)) << "asked while holding it too";
    EXPECT_EQ(vok_lock(name.c_str(), &holder, true), VOK_LOCK_HELD) << "taken again";
    EXPECT_EQ(holder, long(a.pid));
    EXPECT_EQ(a.ask('u').first, 0);
    EXPECT_EQ(vok_lock_holder(name.c_str()), 0);
    EXPECT_EQ(vok_lock(name.c_str(), &holder), VOK_LOCK_TAKEN);
    EXPECT_TRUE(fs::exists(d / ".engl.vok.lock"));
    EXPECT_EQ(a.ask('l'), std::make_pair(long(VOK_LOCK_HELD), long(::getpid())));
    // Another file: this one's lock goes, and with it its lock file.
    put(d / "franz.vok", "D F \r\n");
    EXPECT_EQ(vok_lock((d / "franz.vok").c_str(), &holder), VOK_LOCK_TAKEN);
    EXPECT_FALSE(fs::exists(d / ".engl.vok.lock"));
    EXPECT_EQ(a.ask('l'), std::make_pair(long(VOK_LOCK_TAKEN), 0L));
    vok_unlock();
}

}  // namespace
