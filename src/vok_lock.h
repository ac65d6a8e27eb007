// The lock that tells two running programs on one file apart.
#pragma once

#include <cstdint>
#include <string>

// An fcntl lock on a lock file beside the file (".NAME.lock" in the folder of the resolved
// name, so that a symbolic link or another spelling finds the same lock). It goes with the
// process. Every program on the file holds a shared lock, so any other one that is still
// running shows; the lock file is removed by the last one to let go. A file with more than
// one link (another name of the same file, always saved in place) is locked a second time by
// device and inode, in a folder of the user's own ($XDG_RUNTIME_DIR/vokabel, else the state
// folder of the recovery copies), so that a program on another name of it shows too.
// A lock name that is no regular file (a symbolic link, a FIFO), or a lock file of another
// user in a sticky folder (the shared /tmp), is not used: without it only the check at every
// save guards the file.

enum : int16_t {
    VOK_LOCK_TAKEN = 1,  // this process holds the lock of name, and no other process does
    VOK_LOCK_HELD = 0,   // another process holds it; *holder is its process id
    VOK_LOCK_NONE = -1,  // no lock file could be made or read (read-only folder, a lock file
                         // that this user cannot read, one that is not used: *why says so)
};
// Takes the lock of name, giving up a lock held before on another file. On VOK_LOCK_HELD the
// lock is kept only with mit_anderen (a program that goes on although it was told of the
// other: later ones are told of it too); otherwise, and on VOK_LOCK_NONE, no lock is held
// afterwards. why (when given) receives what the user should be told of a lock file that is
// not used (German), else it is emptied.
int16_t vok_lock(const char* name, long* holder = nullptr, bool mit_anderen = false, std::string* why = nullptr);
// The lock file of name (the file system's bytes); empty when it has none.
std::string vok_lock_name(const char* name);
// The process id of another process that holds the lock of name (also while this process
// holds it too); 0 when none does.
long vok_lock_holder(const char* name);
// Which of the two programs that take locks runs as process pid: "vokabel-tool" or "vokabel"
// (also when it cannot be told, as the program is the one that holds files longest).
const char* vok_lock_program(long pid);
// Gives up the lock held; the lock file is removed when no other process holds it.
void vok_unlock();
