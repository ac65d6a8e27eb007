// The lock that tells another running vokabel on the same file: an fcntl lock on a lock file
// beside it, never on the file itself (a save by rename replaces its inode). The kernel drops
// the lock with the process, so a killed run leaves none behind.
//
// Every program that works on the file holds a shared lock on the lock file, also one that
// went on after it was told of another: so whoever asks later sees at least one of them, with
// its process id, whichever ends first. The asking is a test for a write lock, which any
// other holder blocks (our own lock never shows to us). Only the last one to let go may remove
// the lock file: it removes it only when it can turn its lock into a write lock, which is
// granted when nobody else holds the file.
//
// The lock by name meets every spelling of the name and every symbolic link, but not another
// hard link of the file. A file with more than one link is always saved in place and keeps
// its inode, so it takes a second lock of the same kind by device and inode, in a folder of
// the user's own.
#include "vok_lock.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vok_path.h"
#include "vok_recovery.h"

namespace {

struct Sperre {
    int fd = -1;      // our shared lock on name's file
    pid_t pid = 0;    // the process that took it: a forked child holds no lock
    std::string name;
};
Sperre nach_name;   // beside the file
Sperre nach_inode;  // by device and inode, for a file with more than one link

// Tries a lock taken by the last holder only while it removes the lock file.
constexpr int VERSUCHE = 50;
constexpr useconds_t PAUSE_US = 2000;

// The lock file of name: in the real folder of the resolved name, so that every spelling of
// the name and every symbolic link to the file meet at the same lock.
bool lock_path(const char* name, std::string* out) {
    std::string resolved;
    if (!name || !name[0] || !vok_resolve(name, &resolved)) return false;
    std::string real;
    if (!vok_real_path(resolved, &real)) return false;
    *out = vok_dir_of(real) + "." + vok_base_of(real) + ".lock";
    return true;
}

// A folder of this user's own that nobody else may write in.
bool own_folder(const std::string& dir) {
    struct stat st;
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 022) == 0;
}

// The second lock file of a file with more than one link; false for a file with one link (or
// none, or no folder of our own for it).
bool inode_lock_path(const char* name, std::string* out) {
    struct stat st;
    if (!name || !name[0] || ::stat(name, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink < 2) return false;
    std::string dir;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (run && run[0] == '/' && own_folder(run)) dir = std::string(run) + "/vokabel";
    else if (!vok_state_dir().empty()) dir = vok_state_dir();
    if (dir.empty() || !vok_make_dirs(dir) || !own_folder(dir)) return false;
    *out = dir + "/inode-" + std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
           std::to_string(static_cast<unsigned long long>(st.st_ino)) + ".lock";
    return true;
}

bool same_file(int fd, const std::string& path) {
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && vok_same_file(a, b);
}

// Why the lock file at path (st: what it is) must not be used; empty when it may. Another
// user's lock file in a sticky folder would let that user keep us from the file for good, or
// tell us of a process we cannot see; a name that is no regular file holds no lock.
std::string not_usable(const std::string& path, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return "ist keine gew\224hnliche Datei";
    struct stat dir;
    const std::string folder = vok_dir_of(path);
    if (st.st_uid != ::geteuid() && ::stat(folder.empty() ? "." : folder.c_str(), &dir) == 0 &&
        (dir.st_mode & S_ISVTX))
        return "geh\224rt einem anderen Benutzer und liegt in einem gemeinsamen Ordner";
    return std::string();
}

bool set_lock(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &fl) == 0;
}

// Another process that holds a lock of any kind on fd's file; 0 when none does.
long other_holder(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return 0;
    return fl.l_pid;
}

bool held(Sperre& s) {
    if (s.fd >= 0 && s.pid != ::getpid()) {
        // Inherited through fork: the lock stays the parent's; closing does not touch it.
        ::close(s.fd);
        s.fd = -1;
        s.name.clear();
    }
    return s.fd >= 0;
}

void release(Sperre& s) {
    if (!held(s)) return;
    // The write lock is granted only when nobody else holds the file: then we are the last.
    // Removed while still locked, so whoever opened it meanwhile sees it gone and makes anew.
    if (set_lock(s.fd, F_WRLCK) && same_file(s.fd, s.name)) ::unlink(s.name.c_str());
    ::close(s.fd);
    s.fd = -1;
    s.name.clear();
}

long holder_at(Sperre& s, const std::string& path) {
    // Closing any descriptor of a file drops our locks on it: ask through our own.
    if (held(s) && same_file(s.fd, path)) return other_holder(s.fd);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    const long pid = ::fstat(fd, &st) == 0 && not_usable(path, st).empty() ? other_holder(fd) : 0;
    ::close(fd);
    return pid;
}

// Takes s on the lock file path. VOK_LOCK_TAKEN or VOK_LOCK_HELD (*pid: the other holder)
// with s held (but for a write lock that stays, which is no last holder letting go: HELD,
// nothing held), VOK_LOCK_NONE with nothing held (*why: a lock file that is not used).
int16_t take(Sperre& s, const std::string& path, long* pid, std::string* why) {
    *pid = 0;
    if (held(s) && path == s.name && same_file(s.fd, path)) {
        *pid = other_holder(s.fd);
        return *pid > 0 ? VOK_LOCK_HELD : VOK_LOCK_TAKEN;
    }
    release(s);  // the lock of another file, or of one that is gone meanwhile
    for (int attempt = 0; attempt < VERSUCHE; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        // Another user's lock file: a shared lock needs only the right to read it.
        if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        if (fd < 0) {
            // A symbolic link, or a file that even the open for reading refused.
            if (why && ::lstat(path.c_str(), &st) == 0) *why = not_usable(path, st);
            return VOK_LOCK_NONE;
        }
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            return VOK_LOCK_NONE;
        }
        if (const std::string nein = not_usable(path, st); !nein.empty()) {
            ::close(fd);
            if (why) *why = nein;
            return VOK_LOCK_NONE;
        }
        if (!set_lock(fd, F_RDLCK)) {
            const int err = errno;
            const long other = other_holder(fd);
            ::close(fd);
            if (err != EACCES && err != EAGAIN) return VOK_LOCK_NONE;
            if (attempt + 1 == VERSUCHE) {
                // A write lock that stays is no last holder letting go: it holds the file.
                if (other <= 0) return VOK_LOCK_NONE;
                *pid = other;
                return VOK_LOCK_HELD;
            }
            ::usleep(PAUSE_US);
            continue;
        }
        // The last holder may have removed the file as we opened it: the lock must be on the
        // file that the name shows now.
        if (!same_file(fd, path)) {
            ::close(fd);
            continue;
        }
        s.fd = fd;
        s.pid = ::getpid();
        s.name = path;
        *pid = other_holder(fd);
        return *pid > 0 ? VOK_LOCK_HELD : VOK_LOCK_TAKEN;
    }
    return VOK_LOCK_NONE;
}

}  // namespace

int16_t vok_lock(const char* name, long* holder, bool mit_anderen, std::string* why) {
    if (holder) *holder = 0;
    if (why) why->clear();
    std::string path;
    if (!lock_path(name, &path)) {
        vok_unlock();
        return VOK_LOCK_NONE;
    }
    long pid = 0;
    const int16_t r = take(nach_name, path, &pid, why);
    std::string ipath;
    long pid2 = 0;
    int16_t r2 = VOK_LOCK_NONE;
    if (inode_lock_path(name, &ipath)) r2 = take(nach_inode, ipath, &pid2, nullptr);
    else release(nach_inode);
    if (pid <= 0) pid = pid2;
    if (pid > 0) {
        if (holder) *holder = pid;
        if (!mit_anderen) vok_unlock();
        return VOK_LOCK_HELD;
    }
    return r == VOK_LOCK_TAKEN || r2 == VOK_LOCK_TAKEN ? int16_t(VOK_LOCK_TAKEN) : int16_t(VOK_LOCK_NONE);
}

std::string vok_lock_name(const char* name) {
    std::string path;
    return lock_path(name, &path) ? path : std::string();
}

long vok_lock_holder(const char* name) {
    std::string path;
    if (!lock_path(name, &path)) return 0;
    if (const long pid = holder_at(nach_name, path)) return pid;
    std::string ipath;
    return inode_lock_path(name, &ipath) ? holder_at(nach_inode, ipath) : 0;
}

const char* vok_lock_program(long pid) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%ld/comm", pid);
    char comm[32] = {};
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t n = read(fd, comm, sizeof comm - 1);
        close(fd);
        if (n > 0 && std::strncmp(comm, "vokabel-tool", 12) == 0) return "vokabel-tool";
    }
    return "vokabel";
}

void vok_unlock() {
    release(nach_name);
    release(nach_inode);
}
