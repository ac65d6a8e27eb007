// The recovery copy: the list written beside its file when it cannot be saved, found and
// offered at the next start.
#pragma once

#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

// The list as it stands, written to a new file (O_CREAT|O_EXCL|O_NOFOLLOW; mode 0600 once it
// is whole, only the owner's right to write before, and write-locked while it is written, so
// that a copy cut short is never offered and is removed as a stale temporary file) under
// the next free name NAME.save, NAME.save.1, ... beside name; a list that holds only part of
// its file (Teilliste) under NAME.teilliste.save, NAME.teilliste.save.1, ... Where the folder
// cannot be written or the name would be too long, in $XDG_STATE_HOME/vokabel/ (or
// ~/.local/state/vokabel/) under a name made of the whole path of name. An empty name stands
// for "unbenannt.vok" in the current folder.

// True when written; *written receives its name, *why the reason when none could be made.
bool vok_write_recovery(const char* name, std::string* written, std::string* why = nullptr);

// A recovery copy that differs from its file.
struct VokRecoveryCopy {
    std::string path;
    std::time_t mtime = 0;
    off_t size = 0;
    bool teilliste = false;  // of a list that held only part of its file: merged, never in its place
};
// Every recovery copy of name (any of the names above) whose content differs from the file
// (or all when the file does not exist), the newest first. A copy equal to the file is stale
// and removed; a copy cut short (not readable, held by no running writer) is removed too.
std::vector<VokRecoveryCopy> vok_find_recoveries(const char* name);
// A copy that the user declined is renamed to a name that is never offered again (its name
// and ".abgelehnt", a number after it where that is taken). The new name, or "" when it
// could not be renamed (the reason in *why).
std::string vok_recovery_decline(const std::string& copy, std::string* why = nullptr);
// The name vok_recovery_decline would give copy now.
std::string vok_recovery_decline_name(const std::string& copy);
// The copy was taken in for the list of the file name: it is removed after the next
// successful save of that file.
void vok_recovery_taken(const char* name, const std::string& copy);
// After a successful save of resolved: removes a recovery copy that was taken in for it.
void vok_recovery_saved(const std::string& resolved);
// The user's state folder of this program ($XDG_STATE_HOME/vokabel, ~/.local/state/vokabel);
// empty when there is no home. Not made here.
std::string vok_state_dir();
