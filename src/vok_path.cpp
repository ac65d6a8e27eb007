// The parts of a path, and the file a name stands for.
#include "vok_path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The slash stays on the folder, so folder plus base gives the path back: "a/b" splits into "a/"
// and "b", a bare "b" into "" and "b".
std::string vok_dir_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string vok_base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool vok_resolve(const std::string& given, std::string* resolved) {
    std::string name = given;
    struct stat st;
    // Save into the file a link points to, also one that does not exist yet (realpath()
    // gives up on it); replacing the link would cut it off. 40 links as the kernel allows.
    for (int links = 0; links < 40 && ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++links) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(name.c_str(), target, sizeof target - 1);
        if (n <= 0) break;
        target[n] = 0;
        // A relative target counts from the link's own folder: "d/l" pointing to "../x" becomes
        // "d/../x".
        name = target[0] == '/' ? std::string(target) : vok_dir_of(name) + target;
    }
    // Still a link here means the limit was reached or readlink failed; *resolved is then left
    // untouched.
    if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return false;
    }
    *resolved = name;
    return true;
}

// Only the folder goes through realpath, so the last part need not exist; a link there is not
// followed, hence lock_path calls vok_resolve first.
bool vok_real_path(const std::string& name, std::string* real) {
    const std::string dir = vok_dir_of(name);
    char buf[PATH_MAX];
    if (!::realpath(dir.empty() ? "." : dir.c_str(), buf)) return false;
    std::string folder = buf;
    if (folder.back() != '/') folder += '/';
    *real = folder + vok_base_of(name);
    return true;
}

bool vok_same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A relative XDG value is ignored; without HOME the password entry of the effective user decides,
// and empty means no folder was found.
std::string vok_user_dir(const char* xdg_var, const char* home_sub) {
    const char* xdg = std::getenv(xdg_var);
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/vokabel";
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] ? home : "";
    if (h.empty())
        if (const passwd* pw = ::getpwuid(::geteuid())) h = pw->pw_dir ? pw->pw_dir : "";
    if (h.empty()) return std::string();
    return h + "/" + home_sub + "/vokabel";
}

bool vok_make_dirs(const std::string& dir) {
    // Makes each prefix in turn, "/a" and then "/a/b" for "/a/b"; starting at 1 skips a leading
    // slash.
    for (std::size_t p = 1; p <= dir.size(); ++p) {
        if (p < dir.size() && dir[p] != '/') continue;
        if (::mkdir(dir.substr(0, p).c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST also comes for a plain file, so only this check proves a folder; an empty dir fails
    // here.
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
