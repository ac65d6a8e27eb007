// Saving the list: the backup rule, replacing by rename or rewriting in place, the check
// against a change on disk, the ".orig" copy after a partial load, stale temporary files.
#include "vok_save.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "stop_signals.h"
#include "test_seams.h"
#include "vok_file.h"
#include "vok_recovery.h"
#include "vok_path.h"

namespace {

bool fail_rename = false;

using Stamp = VokFileStamp;
Stamp known;
bool known_set = false;
std::string orig_for;  // resolved name whose next save keeps the file as read in NAME.orig

Stamp stamp_of_stat(const std::string& resolved, const struct stat* st) {
    Stamp s;
    s.name = resolved;
    if (st) {
        s.existed = true;
        s.regular = S_ISREG(st->st_mode);
        s.dev = st->st_dev;
        s.ino = st->st_ino;
        s.size = st->st_size;
        s.mtime = st->st_mtim;
    }
    return s;
}

Stamp stamp_of(const std::string& resolved) {
    struct stat st;
    return stamp_of_stat(resolved, ::stat(resolved.c_str(), &st) == 0 ? &st : nullptr);
}

bool no_fallocate = false;  // test seams
long room_past_end = -1;
void (*after_chunk)() = nullptr;

bool same_stamp(const Stamp& a, const Stamp& b) {
    return a.existed == b.existed && a.dev == b.dev && a.ino == b.ino && a.size == b.size &&
           a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
}

bool may_access(const std::string& path, int what) {
    return ::faccessat(AT_FDCWD, path.empty() ? "." : path.c_str(), what, AT_EACCESS) == 0;
}

void sync_dir(const std::string& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The stop signals of the console; held while a rewrite in place must not stop half-way.
sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    for_each_stop_signal([&](int sig) { sigaddset(&set, sig); });
    return set;
}

bool stop_pending() { return console_stop_pending(); }

// A temporary file of this program: ".vokabel-" and the six characters of mkstemp.
bool is_temp_name(const char* n) {
    if (std::strncmp(n, ".vokabel-", 9) != 0 || std::strlen(n) != 15) return false;
    for (const char* p = n + 9; *p; ++p)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')))
            return false;
    return true;
}

// Temporary files that a killed save left: ours, and held by no running writer.
void remove_stale_temps(const std::string& dir) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    const int dfd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        if (!is_temp_name(e->d_name)) continue;
        struct stat st;
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        const bool unheld = ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type == F_UNLCK;
        ::close(fd);
        if (unheld) ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(d);
}

// Links name to bak unless bak exists: a rename that never replaces. The old content then
// stays under bak when the new file is renamed over name. True when a second link was made,
// which a failed rename must take back (the file would keep two links).
int copy_to_new(int from_fd, const std::string& to, mode_t mode, gid_t gid);

bool link_backup(const std::string& name, const std::string& bak) {
    if (::link(name.c_str(), bak.c_str()) == 0) return true;
    if (errno == EEXIST) return false;
    // No hard links here (some file systems): move the file, still without replacing.
    if (::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, bak.c_str(), RENAME_NOREPLACE) == 0 ||
        errno == EEXIST)
        return false;
    struct stat st;
    if (::lstat(bak.c_str(), &st) != 0 && errno == ENOENT) ::rename(name.c_str(), bak.c_str());
    return false;
}

// A copy of the file under a new name; "" or what the user should be told.
std::string copy_of(const std::string& name, const std::string& to, const struct stat& st) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return vok_file_reason(errno);
    const int err = copy_to_new(fd, to, st.st_mode & 0777, st.st_gid);
    ::close(fd);
    return err == 0 || err == EEXIST ? std::string() : vok_file_reason(err);
}

void add_note(VokSaveInfo* info, const std::string& text) {
    if (!info) return;
    if (!info->note.empty()) info->note += "; ";
    info->note += text;
}

// The file as read, before the first save after a load that lost lines: NAME.orig, .orig.1...
void keep_orig(const std::string& name, const struct stat& st, VokSaveInfo* info) {
    std::string failure;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) failure = vok_file_reason(errno);
    for (int i = 0; fd >= 0 && i < 1000; ++i) {
        const std::string to = name + ".orig" + (i ? "." + std::to_string(i) : std::string());
        const int err = copy_to_new(fd, to, st.st_mode & 0777, st.st_gid);
        if (err == 0) {
            ::close(fd);
            if (info) info->orig = to;
            orig_for.clear();  // once, also when the save itself fails after it
            return;
        }
        if (err != EEXIST) {
            failure = vok_file_reason(err);
            break;
        }
    }
    if (fd >= 0) ::close(fd);
    add_note(info, "Die Datei wie gelesen wurde nicht aufbewahrt (" +
                          (failure.empty() ? std::string("kein freier Name") : failure) + ")");
}

// Whether the backup that this save is about to make will hold the file as it was read, so
// that the ".orig" copy need not be made beside it: the backup name is free, and the file is
// still the one read.
bool backup_keeps_orig(const std::string& name) {
    const std::string bak = vok_backup_name(name);
    struct stat bst;
    if (bak.empty() || ::lstat(bak.c_str(), &bst) == 0 || errno != ENOENT) return false;
    return known_set && known.name == name && same_stamp(stamp_of(name), known);
}

// After the backup step of a save that left the ".orig" copy to the backup: the backup is
// there (the copy is not needed any more), or the copy is made now, before the file changes.
void orig_after_backup(bool left_to_backup, const std::string& name, const struct stat& st, VokSaveInfo* info) {
    if (!left_to_backup || orig_for != name) return;
    struct stat bst;
    if (::lstat(vok_backup_name(name).c_str(), &bst) == 0)
        orig_for.clear();
    else
        keep_orig(name, st, info);
}

int16_t fail(VokSaveInfo* info, const std::string& why) {
    if (info) info->why = why;
    return VOK_SAVE_FAILED;
}

int16_t fail(VokSaveInfo* info, int err) {
    if (info) info->err = err;
    return fail(info, std::string(vok_file_reason(err)));
}

// Replace by rename. -2: cannot keep owner, group or mode (or no temporary file beside an
// existing file): the caller rewrites in place.
// *written: the new file as it was written (for the next check).
int16_t by_rename(const std::string& name, bool exists, const struct stat& st, bool orig_to_backup, VokSaveInfo* info,
                  struct stat* written) {
    const std::string dir = vok_dir_of(name);
    std::string tmp;
    int terr = 0;
    const int fd = vok_temp_beside(name, exists ? &st : nullptr, &tmp, &terr);
    if (fd < 0) return exists ? -2 : fail(info, terr);
    auto give_up = [&](int16_t r) {
        ::unlink(tmp.c_str());
        ::close(fd);
        return r;
    };

    int err = vok_file_write_list(fd, stop_pending);
    if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
    if (err == ECANCELED || (err == 0 && stop_pending())) return give_up(VOK_SAVE_STOPPED);
    if (err) return give_up(fail(info, err));

    const std::string bak = exists ? vok_backup_name(name) : std::string();
    const bool linked = !bak.empty() && link_backup(name, bak);
    orig_after_backup(orig_to_backup, name, st, info);
    if (fail_rename || ::rename(tmp.c_str(), name.c_str()) != 0) {
        if (fail_rename) errno = EIO;
        const int rename_err = errno;
        if (linked) ::unlink(bak.c_str());
        return give_up(fail(info, rename_err));
    }
    if (::fstat(fd, written) != 0) ::stat(name.c_str(), written);
    ::close(fd);
    sync_dir(dir);
    return VOK_SAVE_OK;
}

// Copies all of from_fd into fd from its start and cuts fd there.
int copy_over(int from_fd, int fd) {
    char buf[64 * 1024];
    off_t total = 0;
    for (;;) {
        const ssize_t n = ::read(from_fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buf + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return w < 0 ? errno : EIO;
            done += w;
        }
        total += n;
        if (after_chunk) after_chunk();
    }
    if (::ftruncate(fd, total) != 0) return errno;
    if (::fsync(fd) != 0 && errno != EINVAL) return errno;
    return 0;
}

// Copies from_fd into fd, a new empty file, keeping the holes of a sparse file: only the
// parts that hold data are copied, and the length is set at the end. A file system that
// cannot tell holes takes the whole copy.
int copy_sparse(int from_fd, int fd) {
    const off_t size = ::lseek(from_fd, 0, SEEK_END);
    if (size < 0) return errno;
    char buf[64 * 1024];
    for (off_t at = 0; at < size;) {
        const off_t data = ::lseek(from_fd, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // only a hole is left
        if (data < 0) {
            if (at != 0) return errno;
            ::lseek(from_fd, 0, SEEK_SET);
            return copy_over(from_fd, fd);
        }
        off_t hole = ::lseek(from_fd, data, SEEK_HOLE);
        if (hole < 0) hole = size;
        for (off_t pos = data; pos < hole;) {
            const ssize_t n = ::pread(from_fd, buf, std::size_t(std::min<off_t>(hole - pos, off_t(sizeof buf))), pos);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            if (n == 0) break;  // cut short while copied
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::pwrite(fd, buf + done, std::size_t(n - done), pos + done);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) return w < 0 ? errno : EIO;
                done += w;
            }
            pos += n;
        }
        at = hole;
    }
    if (::ftruncate(fd, size) != 0) return errno;
    if (::fsync(fd) != 0 && errno != EINVAL) return errno;
    return 0;
}

// Makes sure that fd can take `size` bytes of from_fd's content, where it holds old_size now:
// reserved by fallocate, or where that is not supported, the part past the old end written
// now (and cut back again when it does not fit). 0, or the errno of the failure; the old
// content is untouched either way.
// Creates `to` as a new file (never over anything, never through a link) holding the bytes of
// from_fd from its start, with at most `mode` and with group gid (where the group cannot be
// set, only the owner may read it). 0, or the errno of the failure (EEXIST: the name is taken).
int copy_to_new(int from_fd, const std::string& to, mode_t mode, gid_t gid) {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0600);
    if (fd < 0) return errno;
    // The group first, then the mode: a copy must not show the content to more people.
    const bool group_ok = ::fchown(fd, uid_t(-1), gid) == 0;
    ::fchmod(fd, group_ok ? mode & 0777 : mode & 0700);
    const int err = copy_sparse(from_fd, fd);
    if (::close(fd) != 0 && !err) {
        ::unlink(to.c_str());
        return errno;
    }
    if (err) ::unlink(to.c_str());
    return err;
}

int secure_room(int fd, int from_fd, off_t old_size, off_t size) {
    if (size == 0) return 0;
    // Also for shorter content: the holes of a sparse file take room when they are written.
    if (!no_fallocate && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return 0;
    if (!no_fallocate && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) return errno;
    if (size <= old_size) return 0;  // the old content's room is the new one's
    char buf[64 * 1024];
    int err = 0;
    for (off_t at = old_size; at < size && !err;) {
        const ssize_t n = ::pread(from_fd, buf, std::size_t(std::min<off_t>(off_t(sizeof buf), size - at)), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            std::size_t want = std::size_t(n - done);
            if (room_past_end >= 0) {
                const off_t left = old_size + room_past_end - (at + done);
                if (left <= 0) {
                    err = ENOSPC;
                    break;
                }
                want = std::min<std::size_t>(want, std::size_t(left));
            }
            const ssize_t w = ::pwrite(fd, buf + done, want, at + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                err = w < 0 ? errno : ENOSPC;
                break;
            }
            done += w;
        }
        at += n;
    }
    if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
    if (err) {
        while (::ftruncate(fd, old_size) != 0 && errno == EINTR) {
        }
    }
    return err;
}

int16_t in_place(const char* given, const std::string& name, const struct stat& st, bool orig_to_backup,
                 VokSaveInfo* info, struct stat* written) {
    if (info) info->in_place = true;
    // The new content first goes to a recovery copy, so that a crash half-way through the
    // rewrite never leaves the only current copy torn.
    std::string copy, why;
    int from = -1;
    // Offered at the next start for its content: a torn rewrite leaves a file that differs.
    if (vok_write_recovery(given, &copy, &why)) from = ::open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (from < 0) {
        copy.clear();
        from = ::memfd_create("vokabel", MFD_CLOEXEC);
        if (from < 0) return fail(info, errno);
        const int err = vok_file_write_list(from);
        if (err) {
            ::close(from);
            return fail(info, err);
        }
        ::lseek(from, 0, SEEK_SET);
    }
    auto drop_copy = [&] {
        ::close(from);
        if (!copy.empty()) ::unlink(copy.c_str());
    };
    const off_t size = ::lseek(from, 0, SEEK_END);
    ::lseek(from, 0, SEEK_SET);

    const int fd = ::open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        drop_copy();
        return fail(info, err);
    }
    const sigset_t held = stop_signals();
    sigset_t before;
    // A full disk shows before anything of the old content is overwritten.
    struct stat now;
    const off_t old_size = ::fstat(fd, &now) == 0 ? now.st_size : st.st_size;
    ::sigprocmask(SIG_BLOCK, &held, &before);
    const int room = secure_room(fd, from, old_size, size);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (room) {
        ::close(fd);
        drop_copy();
        return fail(info, room);
    }
    const std::string bak = vok_backup_name(name);
    // The backup, made once the new content is ready: a copy, since the file keeps its inode.
    if (!bak.empty()) {
        struct stat bst;
        if (::lstat(bak.c_str(), &bst) != 0) {
            const std::string failure = copy_of(name, bak, st);
            if (!failure.empty()) add_note(info, "Keine Sicherungsdatei angelegt (" + failure + ")");
        }
    }
    orig_after_backup(orig_to_backup, name, st, info);

    ::sigprocmask(SIG_BLOCK, &held, &before);
    const int err = copy_over(from, fd);
    if (!err && ::fstat(fd, written) != 0) ::stat(name.c_str(), written);
    const int cerr = ::close(fd) != 0 ? errno : 0;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (err || cerr) {
        ::close(from);
        std::string text = vok_file_reason(err ? err : cerr);
        if (!copy.empty()) text += "; die neuen Daten stehen in " + copy;
        if (info) info->err = err ? err : cerr;
        return fail(info, text);
    }
    drop_copy();
    return VOK_SAVE_OK;
}

// The save without the check: backup rule, rename or in place.
int16_t write_list(const char* given, const std::string& name, VokSaveInfo* info, struct stat* written) {
    struct stat st {};
    bool exists = false;
    if (::stat(name.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(info, EISDIR);
        if (!S_ISREG(st.st_mode)) return fail(info, "Keine gew\224hnliche Datei");
        // A write-protected file stays protected, although the folder would allow replacing it.
        if (!may_access(name, W_OK)) return fail(info, errno);
        exists = true;
    }
    const std::string dir = vok_dir_of(name);
    remove_stale_temps(dir);
    if (exists) {
        // A backup name that is the file itself (a save killed between the backup's link and
        // the rename) holds no old content: it goes, and the backup is made anew.
        const std::string bak = vok_backup_name(name);
        struct stat bst;
        if (!bak.empty() && ::stat(bak.c_str(), &bst) == 0 && vok_same_file(bst, st) &&
            ::unlink(bak.c_str()) == 0 && ::stat(name.c_str(), &st) != 0)
            return fail(info, errno);
    }
    // After a load that lost lines the file as read is kept: by the backup this save makes
    // where it can, else as NAME.orig.
    const bool orig_to_backup = exists && orig_for == name && backup_keeps_orig(name);
    if (exists && orig_for == name && !orig_to_backup) keep_orig(name, st, info);

    const bool rename_ok = !exists || vok_may_replace(name, st);
    int16_t r = -2;
    if (rename_ok) r = by_rename(name, exists, st, orig_to_backup, info, written);
    if (r == -2) r = in_place(given, name, st, orig_to_backup, info, written);
    return r;
}

}  // namespace

std::string vok_backup_name(const std::string& file_name) {
    const std::size_t base = file_name.rfind('/') == std::string::npos ? 0 : file_name.rfind('/') + 1;
    // Characters, not bytes: a name in UTF-8 keeps whole characters, "_" replaces all the
    // bytes of the fifth.
    std::size_t pos = base;
    for (int i = 0; i < 4 && pos < file_name.size(); ++i) pos += con_name_char_len(file_name, pos);
    // A name of fewer than five characters, or one with "_" as its fifth, has no backup.
    if (pos >= file_name.size() || file_name[pos] == '_') return std::string();
    std::string bak = file_name;
    bak.replace(pos, con_name_char_len(file_name, pos), "_");
    return bak;
}

void vok_file_fail_rename(bool fail) { fail_rename = fail; }

int16_t WriteFile(const char* File_Name, std::string* why, int* err) {
    VokSaveInfo info;
    int16_t r;
    std::string name;
    if (!File_Name || !File_Name[0]) {
        info.why = "Kein Dateiname angegeben";
        r = VOK_SAVE_FAILED;
    } else if (!vok_resolve(File_Name, &name)) {
        info.err = errno;
        info.why = vok_file_reason(info.err);
        r = VOK_SAVE_FAILED;
    } else {
        struct stat written;
        r = write_list(File_Name, name, &info, &written);
        if (r == VOK_SAVE_STOPPED) info.why = "Abgebrochen";
    }
    if (r == VOK_SAVE_OK) return 1;
    if (why) *why = info.why;
    if (err) *err = info.err;
    return -1;
}

int16_t vok_save(const char* name, bool overwrite_changed, VokSaveInfo* info) {
    VokSaveInfo local;
    if (!info) info = &local;
    if (!name || !name[0]) return fail(info, "Kein Dateiname angegeben");
    std::string resolved;
    if (!vok_resolve(name, &resolved)) return fail(info, errno);
    if (!overwrite_changed) {
        const Stamp now = stamp_of(resolved);
        // A file that is gone overwrites nobody's work; one never read or written is asked for.
        // What is no regular file (a directory) is not asked for: the save fails with its reason.
        if (now.existed && now.regular && !(known_set && known.name == resolved && same_stamp(now, known))) {
            info->why = known_set && known.name == resolved
                            ? "wurde seit dem Einlesen von einem anderen Programm ge\204ndert"
                            : "besteht schon und wurde nicht von diesem Programm gelesen";
            return VOK_SAVE_CHANGED;
        }
    }
    struct stat written;
    const int16_t r = write_list(name, resolved, info, &written);
    if (r != VOK_SAVE_OK) return r;
    known = stamp_of_stat(resolved, &written);
    known_set = true;
    if (orig_for == resolved) orig_for.clear();
    vok_recovery_saved(resolved);
    return VOK_SAVE_OK;
}

void vok_save_loaded(const char* name, bool shortened, const struct stat* read_st) {
    std::string resolved;
    if (!name || !name[0] || !vok_resolve(name, &resolved)) {
        known_set = false;
        orig_for.clear();
        return;
    }
    known = read_st ? stamp_of_stat(resolved, read_st) : stamp_of(resolved);
    known_set = true;
    orig_for = shortened && known.existed ? resolved : std::string();
}

VokSaveState vok_save_state() { return {known, known_set, orig_for}; }

void vok_save_state_restore(const VokSaveState& s) {
    known = s.known;
    known_set = s.set;
    orig_for = s.orig_for;
}

void vok_save_test_no_fallocate(bool on) { no_fallocate = on; }
void vok_save_test_room_past_end(long room) { room_past_end = room < 0 ? -1 : room; }
void vok_save_test_after_chunk(void (*hook)()) { after_chunk = hook; }

// ---- shared pieces ----------------------------------------------------------------------

void vok_remove_stale_temps(const std::string& name) { remove_stale_temps(vok_dir_of(name)); }

bool vok_may_replace(const std::string& name, const struct stat& st) {
    const std::string dir = vok_dir_of(name);
    struct stat dst {};
    const bool dir_known = ::stat(dir.empty() ? "." : dir.c_str(), &dst) == 0;
    const uid_t me = ::geteuid();
    // In a sticky folder only the owner of the file or of the folder may replace it.
    const bool sticky_blocks = dir_known && (dst.st_mode & S_ISVTX) && me != 0 &&
                               st.st_uid != me && dst.st_uid != me;
    return st.st_nlink == 1 && may_access(dir, W_OK | X_OK) && !sticky_blocks;
}

int vok_temp_beside(const std::string& name, const struct stat* st, std::string* tmp, int* err) {
    *tmp = vok_dir_of(name) + ".vokabel-XXXXXX";
    const int fd = ::mkostemp(&(*tmp)[0], O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return -1;
    }
    // Held while it is written, so that the next save's clean-up leaves it alone.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ::fcntl(fd, F_SETLK, &fl);
    mode_t mode;
    *err = 0;
    if (st) {
        mode = st->st_mode & 07777;
        struct stat tst;
        if (::fstat(fd, &tst) != 0 ||
            ((tst.st_uid != st->st_uid || tst.st_gid != st->st_gid) && ::fchown(fd, st->st_uid, st->st_gid) != 0))
            *err = errno ? errno : EPERM;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (*err == 0 && ::fchmod(fd, mode) != 0) *err = errno;
    if (*err) {
        ::unlink(tmp->c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}
