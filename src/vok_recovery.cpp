// The recovery copy: the list as it stands when the program must stop without asking, and the
// new content of a rewrite in place. Always a new file, never over another copy or through a
// link; beside the vocabulary file, or in the user's state folder when that cannot be.
#include "vok_save.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vok_file.h"
#include "vok_save_intern.h"

namespace {

std::string taken_copy;  // taken in; removed after the next save of taken_for
std::string taken_for;

const char* const UNBENANNT = "unbenannt.vok";

std::string base_name(const char* name) { return name && name[0] ? name : UNBENANNT; }

std::string state_dir() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/vokabel";
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] ? home : "";
    if (h.empty())
        if (const passwd* pw = ::getpwuid(::geteuid())) h = pw->pw_dir ? pw->pw_dir : "";
    if (h.empty()) return std::string();
    return h + "/.local/state/vokabel";
}

bool make_dirs(const std::string& dir) {
    for (std::size_t p = 1; p <= dir.size(); ++p) {
        if (p < dir.size() && dir[p] != '/') continue;
        const std::string part = dir.substr(0, p);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The name in the state folder tells which file it rescues: the whole path, "/" as "%".
std::string state_name(const std::string& name) {
    // Every spelling of the folder gives the same name: its real path.
    std::string path = name;
    char real[PATH_MAX];
    const std::string dir = vok_dir_of(name);
    if (::realpath(dir.empty() ? "." : dir.c_str(), real)) {
        path = std::string(real) + (real[1] ? "/" : "") + vok_base_of(name);
    } else if (path.empty() || path[0] != '/') {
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

// Writes the list to the next free stem.save, stem.save.1, ... 0 when written, EEXIST when
// every number is taken, else the errno of the folder or the write.
int write_at(const std::string& stem, std::string* written) {
    for (int i = 0; i < 1000; ++i) {
        const std::string cand = numbered(stem, i);
        // Made without any right and given 0600 only when whole: a copy cut short by a kill
        // is never offered at the next start.
        const int fd = ::open(cand.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        int err = vok_file_write_list(fd);
        if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
        if (err == 0 && ::fchmod(fd, 0600) != 0) err = errno;
        if (::close(fd) != 0 && err == 0) err = errno;
        if (err) {
            ::unlink(cand.c_str());
            return err;
        }
        *written = cand;
        return 0;
    }
    return EEXIST;
}

bool newer(const timespec& a, const timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// Copies named stem.save or stem.save.N in dir that are ours and newer than `than`; the
// newest goes into *best.
void look_in(const std::string& dir, const std::string& stem, const timespec& than, std::string* best,
             timespec* best_time) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    const std::string prefix = stem + ".save";
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (std::strncmp(n, prefix.c_str(), prefix.size()) != 0) continue;
        const char* rest = n + prefix.size();
        if (*rest) {
            if (*rest != '.' || !rest[1]) continue;
            bool digits = true;
            for (const char* p = rest + 1; *p; ++p) digits = digits && *p >= '0' && *p <= '9';
            if (!digits) continue;
        }
        const std::string path = dir + n;
        struct stat st;
        // Only a plain file of this user: a copy planted by someone else is not offered.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            !(st.st_mode & S_IRUSR))
            continue;
        if (!newer(st.st_mtim, than) || (!best->empty() && !newer(st.st_mtim, *best_time))) continue;
        *best = path;
        *best_time = st.st_mtim;
    }
    ::closedir(d);
}

}  // namespace

bool vok_write_recovery(const char* name, std::string* written, std::string* why) {
    const std::string base = base_name(name);
    std::string got;
    int err = 0;
    if (vok_base_of(base).size() + 10 <= NAME_MAX) err = write_at(base, &got);
    else err = ENAMETOOLONG;
    if (err) {
        const std::string dir = state_dir();
        if (dir.empty()) {
            err = ENOENT;
        } else if (!make_dirs(dir)) {
            err = errno ? errno : ENOENT;
        } else {
            const int err2 = write_at(dir + "/" + state_name(base), &got);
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

bool vok_find_recovery(const char* name, std::string* copy, std::time_t* when) {
    const std::string base = base_name(name);
    timespec than{0, 0};
    struct stat st;
    if (::stat(base.c_str(), &st) == 0) than = st.st_mtim;
    std::string best;
    timespec best_time{0, 0};
    look_in(vok_dir_of(base), vok_base_of(base), than, &best, &best_time);
    const std::string dir = state_dir();
    if (!dir.empty()) look_in(dir + "/", state_name(base), than, &best, &best_time);
    if (best.empty()) return false;
    if (copy) *copy = best;
    if (when) *when = best_time.tv_sec;
    return true;
}

void vok_recovery_taken(const char* name, const std::string& copy) {
    taken_copy = copy;
    if (!vok_resolve(base_name(name), &taken_for)) taken_for.clear();
}

void vok_recovery_saved(const std::string& resolved) {
    if (taken_copy.empty()) return;
    if (taken_for != resolved) return;
    ::unlink(taken_copy.c_str());
    taken_copy.clear();
    taken_for.clear();
}
