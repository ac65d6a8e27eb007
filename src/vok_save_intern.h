// Pieces that the save, the lock and the recovery copy share (not for other modules).
#pragma once

#include <string>
#include <sys/stat.h>

// The file that name stands for: symbolic links followed, also to a file that does not
// exist yet. False for a loop of links (errno ELOOP).
bool vok_resolve(const std::string& name, std::string* resolved);
// The folder part of a path, "/" included; empty for a bare name.
std::string vok_dir_of(const std::string& path);
// The name after the last "/".
std::string vok_base_of(const std::string& path);
// Creates `to` as a new file (never over anything, never through a link) holding the bytes of
// from_fd from its start, with at most `mode` and with group gid (where the group cannot be
// set, only the owner may read it). 0, or the errno of the failure (EEXIST: the name is taken).
int vok_copy_to_new(int from_fd, const std::string& to, mode_t mode, gid_t gid);
// After a successful save of resolved: removes a recovery copy that was taken in for it.
void vok_recovery_saved(const std::string& resolved);
// The user's state folder of this program ($XDG_STATE_HOME/vokabel, ~/.local/state/vokabel);
// empty when there is no home. Not made here.
std::string vok_state_dir();
// Makes the folders of dir (mode 0700 where new); false when it cannot be a folder.
bool vok_make_dirs(const std::string& dir);
