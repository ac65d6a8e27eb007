#include "test_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Made {
    std::string path;
    pid_t owner;  // a forked child that exits must not take its parent's folders along
};
std::vector<Made> made;

void remove_all_made() {
    const char* keep = std::getenv("VOKABEL_KEEP_SCRATCH");
    if (keep && *keep && std::string(keep) != "0") return;
    for (const Made& m : made) {
        if (m.owner != getpid()) continue;
        std::error_code ec;
        // A test may leave a folder without write or search permission.
        fs::permissions(m.path, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(m.path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m.path, ec);
    }
}

}  // namespace

std::string make_scratch_dir(const std::string& name) {
    if (made.empty()) std::atexit(remove_all_made);
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vokabel-" + name + "-XXXXXX";
    if (!mkdtemp(templ.data())) {
        std::perror(templ.c_str());
        std::abort();
    }
    chmod(templ.c_str(), 0755);
    made.push_back({templ, getpid()});
    return templ;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string example_file(const std::string& name) { return std::string(VOKABEL_SOURCE_DIR) + "/examples/" + name; }

std::string example_dir(const std::string& name) {
    const std::string dir = make_scratch_dir(name);
    for (const char* file : {"deutsch-englisch.vok", "tasten.fkt"}) write_file(dir + "/" + file, read_file(example_file(file)));
    return dir;
}

std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) out.insert(e->d_name);
        ::closedir(d);
    }
    return out;
}

std::string earlier_report(std::size_t filler) {
    return "\tFalsche W\224rter der Datei alt.vok \r\n" + std::string(filler, 'x');
}
