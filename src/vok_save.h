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
//    Otherwise the file is rewritten in place: the backup is a copy (a new file under the
//    backup name where it is free, with at most the file's mode and with its group), the new
//    content is first written as a recovery copy (below), then into the file with the stop
//    signals held, truncated and synced; the recovery copy is removed after that. A backup
//    that could not be made does not stop the save; info->hinweis says so.
// 6. On success the file is remembered as this program wrote it (for the next check), and a
//    recovery copy that was taken in (vok_recovery_taken) is removed.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/stat.h>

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
// that does not exist yet): the next check compares against the file as it is now, and when
// gekuerzt (the reader skipped lines or cut fields) the next save keeps the file in NAME.orig.
// ReadVokFile with FirstAdd calls it itself, with the reader's counts; a caller that reads
// something else into the list (a recovery copy) calls it again for the file it stands for.
void vok_save_loaded(const char* name, bool gekuerzt = false);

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
// name, so that a link or another spelling finds the same lock). It goes with the process.
// Every program on the file holds a shared lock, so any other one that is still running shows;
// the lock file is removed by the last one to let go.

enum : int16_t {
    VOK_LOCK_TAKEN = 1,  // this process holds the lock of name, and no other process does
    VOK_LOCK_HELD = 0,   // another process holds it; *holder is its process id
    VOK_LOCK_NONE = -1,  // no lock file could be made or read (read-only folder, a lock file
                         // that this user cannot read)
};
// Takes the lock of name, giving up a lock held before on another file. On VOK_LOCK_HELD the
// lock is kept only with mit_anderen (a program that goes on although it was told of the
// other: later ones are told of it too); otherwise, and on VOK_LOCK_NONE, no lock is held
// afterwards.
int16_t vok_lock(const char* name, long* holder = nullptr, bool mit_anderen = false);
// The process id of another process that holds the lock of name (also while this process
// holds it too); 0 when none does.
long vok_lock_holder(const char* name);
// Gives up the lock held; the lock file is removed when no other process holds it.
void vok_unlock();

// ---- The recovery copy ----------------------------------------------------------------
// The list as it stands, written to a new file (O_CREAT|O_EXCL|O_NOFOLLOW; mode 0600 once it
// is whole, no rights before, so that a copy cut short is never offered) under
// the next free name NAME.save, NAME.save.1, ... beside name; where the folder cannot be
// written or the name would be too long, in $XDG_STATE_HOME/vokabel/ (or
// ~/.local/state/vokabel/) under a name made of the whole path of name. An empty name stands
// for "unbenannt.vok" in the current folder.

// True when written; *written receives its name, *why the reason when none could be made.
bool vok_write_recovery(const char* name, std::string* written, std::string* why = nullptr);
// The newest recovery copy of name (any of the names above) that is newer than the file
// (or any when the file does not exist); false when there is none.
bool vok_find_recovery(const char* name, std::string* copy, std::time_t* when = nullptr);
// The copy was taken in place of the list of the file name: it is removed after the next
// successful save of that file.
void vok_recovery_taken(const char* name, const std::string& copy);
