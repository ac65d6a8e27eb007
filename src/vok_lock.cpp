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
#include "vok_save.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vok_save_intern.h"

namespace {

int lock_fd = -1;      // our shared lock on lock_name's file
pid_t lock_pid = 0;    // the process that took it: a forked child holds no lock
std::string lock_name;

// Tries a lock taken by the last holder only while it removes the lock file.
constexpr int VERSUCHE = 50;
constexpr useconds_t PAUSE_US = 2000;

// The lock file of name: in the real folder of the resolved name, so that every spelling of
// the name and every link to the file meet at the same lock.
bool lock_path(const char* name, std::string* out) {
    std::string resolved;
    if (!name || !name[0] || !vok_resolve(name, &resolved)) return false;
    const std::string dir = vok_dir_of(resolved);
    char real[PATH_MAX];
    if (!::realpath(dir.empty() ? "." : dir.c_str(), real)) return false;
    std::string folder = real;
    if (folder.back() != '/') folder += '/';
    *out = folder + "." + vok_base_of(resolved) + ".lock";
    return true;
}

bool same_file(int fd, const std::string& path) {
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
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

bool held() {
    if (lock_fd >= 0 && lock_pid != ::getpid()) {
        // Inherited through fork: the lock stays the parent's; closing does not touch it.
        ::close(lock_fd);
        lock_fd = -1;
        lock_name.clear();
    }
    return lock_fd >= 0;
}

long holder_at(const std::string& path) {
    // Closing any descriptor of a file drops our locks on it: ask through our own.
    if (held() && same_file(lock_fd, path)) return other_holder(lock_fd);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    const long pid = other_holder(fd);
    ::close(fd);
    return pid;
}

// The lock taken and another holder found: kept only when asked to.
int16_t shared_with(long pid, long* holder, bool mit_anderen) {
    if (holder) *holder = pid;
    if (!mit_anderen) vok_unlock();
    return VOK_LOCK_HELD;
}

}  // namespace

int16_t vok_lock(const char* name, long* holder, bool mit_anderen) {
    if (holder) *holder = 0;
    std::string path;
    if (!lock_path(name, &path)) {
        vok_unlock();
        return VOK_LOCK_NONE;
    }
    if (held() && path == lock_name && same_file(lock_fd, path)) {
        const long pid = other_holder(lock_fd);
        return pid > 0 ? shared_with(pid, holder, mit_anderen) : int16_t(VOK_LOCK_TAKEN);
    }
    vok_unlock();  // the lock of another file, or of one that is gone meanwhile
    for (int attempt = 0; attempt < VERSUCHE; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Another user's lock file: a shared lock needs only the right to read it.
        if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return VOK_LOCK_NONE;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return VOK_LOCK_NONE;
        }
        if (!set_lock(fd, F_RDLCK)) {
            const int err = errno;
            const long pid = other_holder(fd);
            ::close(fd);
            if (err != EACCES && err != EAGAIN) return VOK_LOCK_NONE;
            if (attempt + 1 == VERSUCHE) {
                // A write lock that stays is no last holder letting go: it holds the file.
                if (pid <= 0) return VOK_LOCK_NONE;
                if (holder) *holder = pid;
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
        lock_fd = fd;
        lock_pid = ::getpid();
        lock_name = path;
        const long pid = other_holder(fd);
        return pid > 0 ? shared_with(pid, holder, mit_anderen) : int16_t(VOK_LOCK_TAKEN);
    }
    return VOK_LOCK_NONE;
}

long vok_lock_holder(const char* name) {
    std::string path;
    if (!lock_path(name, &path)) return 0;
    return holder_at(path);
}

void vok_unlock() {
    if (!held()) return;
    // The write lock is granted only when nobody else holds the file: then we are the last.
    // Removed while still locked, so whoever opened it meanwhile sees it gone and makes anew.
    if (set_lock(lock_fd, F_WRLCK) && same_file(lock_fd, lock_name)) ::unlink(lock_name.c_str());
    ::close(lock_fd);
    lock_fd = -1;
    lock_name.clear();
}
