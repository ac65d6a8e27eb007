// Saving the list as the program saves it, without any dialog: the backup rule, replacing by
// rename or rewriting in place, the check against a change on disk (the lock that tells two
// running programs on one file apart is vok_lock.h, the recovery copy vok_recovery.h). The dialogs (sichern.h) put the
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
//    its reason. A backup that could not be made does not stop the save; info->note says so.
// 6. On success the file is remembered as this program wrote it (for the next check), and a
//    recovery copy that was taken in (vok_recovery_taken) is removed.
#pragma once

#include <cstdint>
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
    std::string note;     // what the user should know of a save that succeeded (no backup...)
    std::string orig;     // the ".orig" copy this save made, if any
    int err = 0;          // the errno behind why, 0 when the failure was no system error
    bool in_place = false;  // the file was rewritten in place
};

// Saves the list under name as described above. info may be null.
int16_t vok_save(const char* name, bool overwrite_changed = false, VokSaveInfo* info = nullptr);

// Tells the save that name has just been loaded into an empty list (or chosen as a new file
// that does not exist yet, or found by a program that will replace it): the next check
// compares against the file as read_st shows it (the fstat of the descriptor the read used,
// taken when the read began), or without it as the name shows it now; when shortened (the
// reader skipped lines or cut fields) the next save keeps the file in NAME.orig.
// ReadVokFile into a new list calls it itself, also for a file it cannot open.
void vok_save_loaded(const char* name, bool shortened = false, const struct stat* read_st = nullptr);

// What the next check compares against, to be put back after something else (a recovery
// copy) was read into the list in place of the file.
// The file as the save last read or wrote it (resolved name; existed false for none).
struct VokFileStamp {
    std::string name;
    bool existed = false;
    bool regular = false;  // a directory or a device holds nobody's list
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
};
struct VokSaveState {
    VokFileStamp known;
    bool set = false;
    std::string orig_for;  // the resolved name whose next save keeps the file in NAME.orig
};
VokSaveState vok_save_state();
void vok_save_state_restore(const VokSaveState& state);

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

// Saves the whole list under File_Name with the backup rule (the whole save as the program
// does it is vok_save above). 1 on success, -1 on failure; why (when given) then receives a
// short German reason, err (when given) the errno behind it (0 when there is none).
int16_t WriteFile(const char* File_Name, std::string* why = nullptr, int* err = nullptr);
// The backup name of file_name: its own name (after the last "/") with the fifth character (of
// the locale's character set, all its bytes) replaced by "_"; empty when that name is shorter
// than five characters or already has "_" there, which means no backup is made.
std::string vok_backup_name(const std::string& file_name);
