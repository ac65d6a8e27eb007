// The lock that tells another running vokabel on the same file: an fcntl lock on a lock file
// beside it, never on the file itself (a save by rename replaces its inode). The kernel drops
// the lock with the process, so a killed run leaves none behind.
#include "vok_save.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vok_save_intern.h"

namespace {

int lock_fd = -1;
std::string lock_name;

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

// The process that holds a lock on fd's file; 0 when none does.
long holder_of(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return 0;
    return fl.l_pid;
}

long holder_at(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    const long pid = holder_of(fd);
    ::close(fd);
    return pid;
}

}  // namespace

int16_t vok_lock(const char* name, long* holder) {
    if (holder) *holder = 0;
    std::string path;
    if (!lock_path(name, &path)) {
        vok_unlock();
        return VOK_LOCK_NONE;
    }
    if (lock_fd >= 0 && path == lock_name) {
        // Still the file that the name shows? Someone may have removed it meanwhile.
        struct stat a, b;
        if (::fstat(lock_fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
            a.st_ino == b.st_ino)
            return VOK_LOCK_TAKEN;
        ::close(lock_fd);
        lock_fd = -1;
        lock_name.clear();
    }
    // Asked before our own lock goes: a lock we hold shows to nobody in this process.
    vok_unlock();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            // Another user's lock file still tells whether someone holds it.
            const long pid = holder_at(path);
            if (pid > 0) {
                if (holder) *holder = pid;
                return VOK_LOCK_HELD;
            }
            return VOK_LOCK_NONE;
        }
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (::fcntl(fd, F_SETLK, &fl) != 0) {
            const long pid = holder_of(fd);
            ::close(fd);
            if (pid > 0) {
                if (holder) *holder = pid;
                return VOK_LOCK_HELD;
            }
            if (errno == EACCES || errno == EAGAIN) continue;  // let go of in between
            return VOK_LOCK_NONE;
        }
        // The holder before us may have removed the file as we opened it: the lock must be
        // on the file that the name shows now.
        struct stat a, b;
        if (::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
            a.st_ino == b.st_ino) {
            lock_fd = fd;
            lock_name = path;
            return VOK_LOCK_TAKEN;
        }
        ::close(fd);
    }
    return VOK_LOCK_NONE;
}

long vok_lock_holder(const char* name) {
    std::string path;
    if (!lock_path(name, &path)) return 0;
    if (lock_fd >= 0 && path == lock_name) return 0;
    return holder_at(path);
}

void vok_unlock() {
    if (lock_fd < 0) return;
    // Removed while still held: whoever opens it next finds it gone and makes a new one.
    ::unlink(lock_name.c_str());
    ::close(lock_fd);
    lock_fd = -1;
    lock_name.clear();
}
