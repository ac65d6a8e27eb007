// The recovery copy: the list as it stands when the program must stop without asking, and the
// new content of a rewrite in place. Always a new file, never over another copy or through a
// link; beside the vocabulary file, or in the user's state folder when that cannot be. Judged
// at the next start by its content: one equal to the file is stale.
#include "vok_recovery.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "state.h"
#include "vok_file.h"
#include "vok_path.h"

namespace {

// Copies taken in, with the resolved file each was taken for: removed after its next save.
std::vector<std::pair<std::string, std::string>> taken;

const char* const UNBENANNT = "unbenannt.vok";

std::string base_name(const char* name) { return name && name[0] ? name : UNBENANNT; }

std::string state_dir() { return vok_user_dir("XDG_STATE_HOME", ".local/state"); }

// The name in the state folder tells which file it rescues: the whole path, "/" as "%".
std::string state_name(const std::string& name) {
    // Every spelling of the folder gives the same name: its real path.
    std::string path = name;
    if (!vok_real_path(name, &path) && (path.empty() || path[0] != '/')) {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
    }
    std::string out;
    for (std::size_t i = 1; i < path.size(); ++i) out += path[i] == '/' ? '%' : path[i];
    if (out.size() > 200) {
        // Too long for one name: the end of the path, and a hash of all of it.
        uint32_t h = 2166136261u;
        for (unsigned char c : path) h = (h ^ c) * 16777619u;
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x-", h);
        out = hex + out.substr(out.size() - 180);
    }
    return out;
}

std::string numbered(const std::string& stem, int i) {
    return stem + ".save" + (i ? "." + std::to_string(i) : std::string());
}

// The stem of a partial list's copies: the name says that it holds only part of the file.
const char* const TEIL = ".teilliste";

// Writes the list to the next free stem.save, stem.save.1, ... 0 when written, EEXIST when
// every number is taken, else the errno of the folder or the write.
int write_at(const std::string& stem, std::string* written) {
    for (int i = 0; i < 1000; ++i) {
        const std::string cand = numbered(stem, i);
        // Made without the right to read it and given 0600 only when whole: a copy cut short
        // by a kill is never offered at the next start. Write-locked meanwhile, so that the
        // next start tells it from one still being written.
        const int fd = ::open(cand.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0200);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        ::fcntl(fd, F_SETLK, &fl);
        int err = vok_file_write_list(fd);
        if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
        if (err == 0 && ::fchmod(fd, 0600) != 0) err = errno;
        if (err) ::unlink(cand.c_str());
        if (::close(fd) != 0 && err == 0) {
            err = errno;
            ::unlink(cand.c_str());
        }
        if (err) return err;
        *written = cand;
        return 0;
    }
    return EEXIST;
}

// What a name in a folder of copies is: 0 none of name's, 1 a copy, 2 a copy of a partial list.
int copy_kind(const char* n, const std::string& stem) {
    for (int kind : {1, 2}) {
        const std::string prefix = stem + (kind == 2 ? TEIL : "") + ".save";
        if (std::strncmp(n, prefix.c_str(), prefix.size()) != 0) continue;
        const char* rest = n + prefix.size();
        if (!*rest) return kind;
        if (*rest != '.' || !rest[1]) continue;
        bool digits = true;
        for (const char* p = rest + 1; *p; ++p) digits = digits && *p >= '0' && *p <= '9';
        if (digits) return kind;
    }
    return 0;
}

// A copy cut short by a kill (never made readable) that no running writer holds.
bool cut_short_and_left(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Mode 0 until whole: how versions before the write lock made their copies, which then
    // cannot even be opened to test the lock.
    if (fd < 0) return errno == EACCES;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool frei = ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type == F_UNLCK;
    ::close(fd);
    return frei;
}

// Whether the file at path holds exactly the bytes of fd (from its start).
bool same_content(const std::string& path, int fd, off_t size) {
    struct stat st;
    const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (other < 0) return false;
    bool same = ::fstat(other, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size;
    static char a[64 * 1024], b[64 * 1024];
    ::lseek(fd, 0, SEEK_SET);
    while (same) {
        const ssize_t n = ::read(fd, a, sizeof a);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            same = n == 0 && ::read(other, b, 1) == 0;
            break;
        }
        for (ssize_t got = 0; same && got < n;) {
            const ssize_t m = ::read(other, b + got, std::size_t(n - got));
            if (m < 0 && errno == EINTR) continue;
            if (m <= 0) same = false;
            else got += m;
        }
        same = same && std::memcmp(a, b, std::size_t(n)) == 0;
    }
    ::close(other);
    return same;
}

// Copies of stem in dir that are this user's: those cut short and those equal to the file
// (file_fd, -1 when it cannot be read) are removed, the others go into out.
void look_in(const std::string& dir, const std::string& stem, int file_fd, std::vector<VokRecoveryCopy>* out) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    std::vector<std::pair<std::string, int>> names;
    while (const dirent* e = ::readdir(d))
        if (const int kind = copy_kind(e->d_name, stem)) names.push_back({e->d_name, kind});
    ::closedir(d);
    for (const auto& [n, kind] : names) {
        const std::string path = dir + n;
        struct stat st;
        // Only a plain file of this user: a copy planted by someone else is not offered.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (!(st.st_mode & S_IRUSR)) {
            if (cut_short_and_left(path)) ::unlink(path.c_str());
            continue;
        }
        if (file_fd >= 0) {
            struct stat fst;
            if (::fstat(file_fd, &fst) == 0 && same_content(path, file_fd, fst.st_size)) {
                ::unlink(path.c_str());  // what the file holds already
                continue;
            }
        }
        VokRecoveryCopy c;
        c.path = path;
        c.mtime = st.st_mtim.tv_sec;
        c.size = st.st_size;
        c.teilliste = kind == 2;
        out->push_back(c);
    }
}

}  // namespace

bool vok_write_recovery(const char* name, std::string* written, std::string* why) {
    const std::string base = base_name(name);
    const std::string teil = Teilliste ? TEIL : "";
    std::string got;
    int err = 0;
    if (vok_base_of(base).size() + teil.size() + 10 <= NAME_MAX) err = write_at(base + teil, &got);
    else err = ENAMETOOLONG;
    if (err) {
        const std::string dir = state_dir();
        if (dir.empty()) {
            err = ENOENT;
        } else if (!vok_make_dirs(dir)) {
            err = errno ? errno : ENOENT;
        } else {
            const int err2 = write_at(dir + "/" + state_name(base) + teil, &got);
            if (err2 == 0) err = 0;
        }
    }
    if (err) {
        if (why) *why = vok_file_reason(err);
        return false;
    }
    if (written) *written = got;
    return true;
}

std::vector<VokRecoveryCopy> vok_find_recoveries(const char* name) {
    const std::string base = base_name(name);
    std::vector<VokRecoveryCopy> found;
    const int fd = vok_file_open(base.c_str());
    look_in(vok_dir_of(base), vok_base_of(base), fd, &found);
    const std::string dir = state_dir();
    if (!dir.empty()) look_in(dir + "/", state_name(base), fd, &found);
    if (fd >= 0) ::close(fd);
    std::stable_sort(found.begin(), found.end(),
                     [](const VokRecoveryCopy& a, const VokRecoveryCopy& b) { return a.mtime > b.mtime; });
    return found;
}

namespace {

std::string declined(const std::string& copy, int i) {
    return copy + ".abgelehnt" + (i ? "." + std::to_string(i) : std::string());
}

}  // namespace

std::string vok_recovery_decline_name(const std::string& copy) {
    struct stat st;
    for (int i = 0; i < 1000; ++i)
        if (::lstat(declined(copy, i).c_str(), &st) != 0) return declined(copy, i);
    return declined(copy, 1000);
}

std::string vok_recovery_decline(const std::string& copy, std::string* why) {
    int err = EEXIST;
    for (int i = 0; i < 1000 && err == EEXIST; ++i) {
        const std::string to = declined(copy, i);
        if (::renameat2(AT_FDCWD, copy.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return to;
        err = errno;
        if (err == EINVAL || err == ENOSYS) {
            // No renameat2 here: a second link and the old name removed, never over a file.
            if (::link(copy.c_str(), to.c_str()) == 0) {
                ::unlink(copy.c_str());
                return to;
            }
            err = errno;
        }
    }
    if (why) *why = vok_file_reason(err);
    return std::string();
}

std::string vok_state_dir() { return state_dir(); }

void vok_recovery_taken(const char* name, const std::string& copy) {
    std::string resolved;
    if (!vok_resolve(base_name(name), &resolved)) return;
    taken.push_back({copy, resolved});
}

void vok_recovery_saved(const std::string& resolved) {
    for (auto it = taken.begin(); it != taken.end();) {
        if (it->second != resolved) {
            ++it;
            continue;
        }
        ::unlink(it->first.c_str());
        it = taken.erase(it);
    }
}
