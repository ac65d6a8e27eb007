// The parts of a path, and the file a name stands for (a name that need not exist yet).
#pragma once

#include <string>
#include <sys/stat.h>

// The file that name stands for: symbolic links followed, also to a file that does not
// exist yet. False for a loop of links (errno ELOOP).
bool vok_resolve(const std::string& name, std::string* resolved);
// The real path of a name that need not exist: its folder's real path (links, "." and ".."
// resolved) and its own name after it; a symbolic link as the last part stays (vok_resolve
// follows it). False when the folder cannot be resolved.
bool vok_real_path(const std::string& name, std::string* real);
// Whether two stat results are of the same file, however each name was spelt.
bool vok_same_file(const struct stat& a, const struct stat& b);
// The folder part of a path, "/" included; empty for a bare name.
std::string vok_dir_of(const std::string& path);
// The name after the last "/".
std::string vok_base_of(const std::string& path);
// A folder of the user's own for this program: "$XDG_VAR/vokabel" where that variable holds an
// absolute path, else "HOME/home_sub/vokabel" (the home folder from the password file when
// HOME is empty); empty when there is no home folder.
std::string vok_user_dir(const char* xdg_var, const char* home_sub);
// Makes dir and the folders above it (mode 0700); whether dir is a folder then.
bool vok_make_dirs(const std::string& dir);
