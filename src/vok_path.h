// The parts of a path, and the file a name stands for (a name that need not exist yet).
#pragma once

#include <string>

// The file that name stands for: symbolic links followed, also to a file that does not
// exist yet. False for a loop of links (errno ELOOP).
bool vok_resolve(const std::string& name, std::string* resolved);
// The folder part of a path, "/" included; empty for a bare name.
std::string vok_dir_of(const std::string& path);
// The name after the last "/".
std::string vok_base_of(const std::string& path);
