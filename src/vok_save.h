// Saving the list as the program saves it, without any dialog: the backup rule, replacing by
// rename or rewriting in place, the check against a change on disk, the lock that tells two
// running programs on one file apart, and the recovery copy. The dialogs (sichern.h) put the
// questions and notices around these; a program without a screen (vokabel-tool) calls them
// directly.
//
// One save, vok_save(name):
// 1. The name is followed through symbolic links to the file they point to.
// 2. The check: when the file on disk is not the one last read (vok_save_loaded) or written by
//    this program - device, inode, size or modification time differ, or it exists now and did
//    not then - nothing is written and the result is VOK_SAVE_CHANGED; the caller asks, and
//    calls again with overwrite_changed to write all the same. A file that is gone is simply
//    written again.
// 3. The first save after a load that skipped lines or cut fields copies the file as it is
//    on disk to the next free NAME.orig, NAME.orig.1, ...
// 4. Stale temporary files of this program (".vokabel-XXXXXX") in the file's folder that
//    belong to this user and that no running program holds are removed.
// 5. Replace by rename where the folder is writable, the file has one link, and the new file
//    can take the old one's owner, group and mode: the content goes into a locked temporary
//    file beside it, is synced, the backup (vok_backup_name, only where that name is free) is
//    made as a second link to the old file, and the temporary file is renamed over the file.
//    A pending stop signal (console_stop_pending) gives this up: the temporary file is
//    removed, the old file stays whole, the result is VOK_SAVE_STOPPED.
//    A backup name that is a link to the file itself holds no old content: it is removed
//    first, and the backup is made as on a first save.
//    Otherwise the file is rewritten in place: the backup is a copy (a new file under the
//    backup name where it is free, with at most the file's mode and with its group), the new
//    content is first written as a recovery copy (below), then into the file with the stop
//    signals held, truncated and synced; the recovery copy is removed after that. The rewrite
//    begins only once the room for the new content is secured: it is no longer than the old,
//    or fallocate reserved the rest, or (where fallocate is not supported) the part past the
//    old end was written first; otherwise the file stays as it was and the save fails with
//    its reason. A backup that could not be made does not stop the save; info->hinweis says so.
// 6. On success the file is remembered as this program wrote it (for the next check), and a
//    recovery copy that was taken in (vok_recovery_taken) is removed.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

enum : int16_t {
    VOK_SAVE_OK = 1,
    VOK_SAVE_FAILED = -1,   // nothing or not all was written; info->why says why
    VOK_SAVE_CHANGED = -2,  // the file changed on disk since it was read, or is one never
                            // read; nothing written; info->why tells which (German)
    VOK_SAVE_STOPPED = -3,  // given up for a stop signal; the old file is whole
};

struct VokSaveInfo {
    std::string why;      // the reason of a failure (German, code page 437)
    std::string hinweis;  // what the user should know of a save that succeeded (no backup...)
    std::string orig;     // the ".orig" copy this save made, if any
    int err = 0;          // the errno behind why, 0 when the failure was no system error
    bool in_place = false;  // the file was rewritten in place
};

// Saves the list under name as described above. info may be null.
int16_t vok_save(const char* name, bool overwrite_changed = false, VokSaveInfo* info = nullptr);

// Tells the save that name has just been loaded into an empty list (or chosen as a new file
// that does not exist yet, or found by a program that will replace it): the next check
// compares against the file as gelesen shows it (the fstat of the descriptor the read used,
// taken when the read began), or without it as the name shows it now; when gekuerzt (the
// reader skipped lines or cut fields) the next save keeps the file in NAME.orig.
// ReadVokFile with FirstAdd calls it itself, also for a file it cannot open.
void vok_save_loaded(const char* name, bool gekuerzt = false, const struct stat* gelesen = nullptr);

// What the next check compares against, to be put back after something else (a recovery
// copy) was read into the list in place of the file.
// The file as the save last read or wrote it (resolved name; existed false for none).
struct VokStempel {
    std::string name;
    bool existed = false;
    bool regular = false;  // a directory or a device holds nobody's list
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
};
struct VokSaveStand {
    VokStempel bekannt;
    bool gesetzt = false;
    std::string orig_fuer;  // the resolved name whose next save keeps the file in NAME.orig
};
VokSaveStand vok_save_stand();
void vok_save_stand_zurueck(const VokSaveStand& stand);

// Test seams of the rewrite in place: fallocate is not supported; the write past the old end
// finds room for only `room` bytes (-1: for all it needs).
void vok_save_test_no_fallocate(bool on);
void vok_save_test_room_past_end(long room);

// ---- Replacing a file by rename, as the save does -----------------------------------
// Whether a new file renamed over name (st: its stat) keeps what the old one had: the
// folder may be written, the file has one link, and no sticky folder forbids it.
bool vok_may_replace(const std::string& name, const struct stat& st);
// A new temporary file ".vokabel-XXXXXX" beside name, write-locked while this process holds
// it (the save's clean-up of stale ones leaves it alone), with the owner, group and mode of
// the file st describes, or with the mode a new file gets when st is null. The descriptor,
// or -1 with *err (nothing left behind). *tmp receives its name.
int vok_temp_beside(const std::string& name, const struct stat* st, std::string* tmp, int* err);
// Removes the temporary files beside name that a killed writer left: this user's, and held
// by no running process.
void vok_remove_stale_temps(const std::string& name);

// ---- The lock -------------------------------------------------------------------------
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
// Gives up the lock held; the lock file is removed when no other process holds it.
void vok_unlock();

// ---- The recovery copy ----------------------------------------------------------------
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
