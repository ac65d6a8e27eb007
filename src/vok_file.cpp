// The vocabulary file: reading it into the store and saving the store with its backup.
#include "vok_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "dialog.h"
#include "vokabel.h"

namespace {

// ---------------------------------------------------------------------------------------
// Reading.
//
// Input that the writer never produces, and what becomes of it:
// - a name that is no regular file (directory, device, FIFO): like a missing file, -1.
// - an empty file: no header and no records, 0; the header values stay as they were.
// - lines ending in LF alone, and a last line without a line end: read like CR LF.
// - NUL bytes: dropped.
// - a line longer than 199 characters: still one record; bytes past 64 KiB are skipped.
// - fewer than six "|" (an empty line, plain text, binary data): no record, not counted.
// - a text longer than its working field: cut to it; the rest of the line is read on.
// - a number missing or no number: 0, 0 and -1 (a new entry's), not the previous record's.
// - a number beyond 16 bits: clamped to -32768 or 32767.
// - a seventh "|": belongs to the numbers' text, which then holds no number.

VokReadStats last_stats{0, 0};

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The header: up to three words at white space; a missing word leaves its value, a longer
// word is cut to its value's capacity, further words are ignored.
void read_header(const VokLine& line) {
    char* ziel[3] = {Sprache1, Sprache2, tastatur_datei};
    const std::size_t cap[3] = {sizeof Sprache1, sizeof Sprache2, sizeof tastatur_datei};
    const char* p = line.text;
    const char* const end = line.text + line.len;
    for (int i = 0; i < 3; ++i) {
        while (p < end && is_white(*p)) ++p;
        if (p == end) return;
        const char* start = p;
        while (p < end && !is_white(*p)) ++p;
        std::size_t n = std::size_t(p - start);
        if (n >= cap[i]) {
            n = cap[i] - 1;
            ++last_stats.fields_cut;
        }
        std::memcpy(ziel[i], start, n);
        ziel[i][n] = 0;
    }
}

// Like strtol in base 10 after white space, clamped to 16 bits; false when no number starts
// there.
bool parse_number(const char*& p, const char* end, int16_t* out) {
    const char* q = p;
    while (q < end && is_white(*q)) ++q;
    const bool negative = q < end && *q == '-';
    if (q < end && (*q == '-' || *q == '+')) ++q;
    if (q == end || *q < '0' || *q > '9') return false;
    long v = 0;
    for (; q < end && *q >= '0' && *q <= '9'; ++q)
        if (v <= INT16_MAX + 1L) v = v * 10 + (*q - '0');  // past 16 bits it only gets clamped
    if (negative) v = -v;
    *out = int16_t(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
    p = q;
    return true;
}

// A record line into the working fields; false, with the working fields untouched, for a line
// of fewer than six "|" (an empty line, plain text, binary data), which is no record.
bool read_record(const VokLine& line) {
    const char* bar[6];
    const char* p = line.text;
    const char* const end = line.text + line.len;
    for (int i = 0; i < 6; ++i, ++p) {
        p = static_cast<const char*>(std::memchr(p, '|', std::size_t(end - p)));
        if (!p) return false;
        bar[i] = p;
    }
    // A text longer than its working field is cut to it (s2 takes the 79 characters of a
    // merged meaning list whole).
    char* ziel[6] = {s1, a1, s2, a2, thema, art};
    const std::size_t cap[6] = {sizeof s1, sizeof a1, sizeof s2, sizeof a2, sizeof thema, sizeof art};
    // What an entry holds of each text; a longer one is counted as cut.
    constexpr std::size_t holds[6] = {WORT_CAP - 1, ARTIKEL_CAP - 1, S2_CAP - 1,
                                      ARTIKEL_CAP - 1, THEMA_CAP - 1, ART_CAP - 1};
    const long cut_before = last_stats.fields_cut;
    const char* from = line.text;
    for (int i = 0; i < 6; ++i) {
        std::size_t n = std::size_t(bar[i] - from);
        if (n > holds[i]) ++last_stats.fields_cut;
        if (n >= cap[i]) n = cap[i] - 1;
        std::memcpy(ziel[i], from, n);
        ziel[i][n] = 0;
        from = bar[i] + 1;
    }
    // The three numbers after the sixth "|". A number that is missing or not a number takes a
    // new entry's value (0, 0, -1), not the previous record's; one beyond 16 bits is clamped.
    anzahl_test = 0;
    anzahl_fehler = 0;
    last_fehler_flag = -1;
    const char* q = from;
    if (parse_number(q, end, &anzahl_test) && parse_number(q, end, &anzahl_fehler))
        parse_number(q, end, &last_fehler_flag);
    if (line.cut && last_stats.fields_cut == cut_before) ++last_stats.fields_cut;
    return true;
}

// ---------------------------------------------------------------------------------------
// Saving.

long fail_write_after = -1;
bool fail_rename = false;

const char* grund(int err) {
    switch (err) {
    case ENOSPC: return "Datentr\204ger voll";
    case EDQUOT: return "Speicherkontingent ersch\224pft";
    case EFBIG: return "Datei zu gro\341";
    case EACCES:
    case EPERM: return "Keine Schreibberechtigung";
    case EROFS: return "Datentr\204ger ist schreibgesch\201tzt";
    case ENOENT:
    case ENOTDIR: return "Verzeichnis nicht vorhanden";
    case ENAMETOOLONG: return "Dateiname zu lang";
    case EISDIR: return "Der Name ist ein Verzeichnis";
    case EIO: return "Ein-/Ausgabefehler";
    default: return "Datei kann nicht geschrieben werden";
    }
}

struct Writer {
    FILE* f = nullptr;
    long lines = 0;
    int err = 0;
};

bool put(Writer& w, const std::string& line) {
    if (w.err) return false;
    if (fail_write_after >= 0 && w.lines >= fail_write_after) {
        w.err = ENOSPC;
        return false;
    }
    if (std::fwrite(line.data(), 1, line.size(), w.f) != line.size()) {
        w.err = errno ? errno : EIO;
        return false;
    }
    ++w.lines;
    return true;
}

// " %d" without printf, which is most of the time of a save.
void append_number(std::string& line, int16_t value) {
    char digits[8];
    int n = 0;
    unsigned v = value < 0 ? unsigned(-int(value)) : unsigned(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    line.push_back(' ');
    if (value < 0) line.push_back('-');
    while (n > 0) line.push_back(digits[--n]);
}

bool write_all(Writer& w) {
    std::string line;
    line.reserve(256);
    line.append(Sprache1).append(" ").append(Sprache2).append(" ").append(tastatur_datei);
    line.append("\r\n");
    if (!put(w, line)) return false;
    for (const DUMMY* e = Root.Next; e; e = e->Next) {
        line.clear();
        line.append(e->Sprache1).append("|").append(e->Artikel1).append("|");
        line.append(e->Sprache2).append("|").append(e->Artikel2).append("|");
        line.append(e->Thema).append("|").append(e->Art).append("|");
        append_number(line, e->Anzahl_Test);
        append_number(line, e->Anzahl_Fehler);
        append_number(line, e->Last_Fehler_Flag);
        line.append(" \r\n");
        if (!put(w, line)) return false;
    }
    return true;
}

// The directory part of a path, "/" included; empty for a bare name.
std::string dir_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Links `name` to `bak` unless `bak` exists: a rename that never replaces. The old content
// then stays under `bak` when the new file is renamed over `name`.
void make_backup(const std::string& name, const std::string& bak) {
    if (::link(name.c_str(), bak.c_str()) == 0 || errno == EEXIST) return;
    // No hard links here (some file systems): move the file, still without replacing.
    if (::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, bak.c_str(), RENAME_NOREPLACE) == 0 ||
        errno == EEXIST)
        return;
    struct stat st;
    if (::lstat(bak.c_str(), &st) != 0 && errno == ENOENT) ::rename(name.c_str(), bak.c_str());
}

void sync_dir(const std::string& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string vok_backup_name(const std::string& file_name) {
    const std::size_t base = file_name.rfind('/') == std::string::npos ? 0 : file_name.rfind('/') + 1;
    // A name of fewer than five characters, or one with "_" as its fifth, has no backup.
    if (file_name.size() < base + 5 || file_name[base + 4] == '_') return std::string();
    std::string bak = file_name;
    bak[base + 4] = '_';
    return bak;
}

void vok_file_fail_write_after(long n) { fail_write_after = n < 0 ? -1 : n; }
void vok_file_fail_rename(bool fail) { fail_rename = fail; }

VokReadStats vok_file_last_read_stats() { return last_stats; }

long ReadVokFile(const char* File_Name, int16_t (*eingabe)()) {
    last_stats = VokReadStats{0, 0};
    if (!File_Name || !eingabe) return -1;
    // Only a regular file is read: a directory, a device or a FIFO counts as a file that
    // cannot be opened (reading /dev/zero would never end). O_NONBLOCK keeps open() of a
    // FIFO from waiting for a writer.
    const int fd = ::open(File_Name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    VokLineSplitter lines(fd);
    if (!lines.ok()) {
        ::close(fd);
        MemoryInfo();
        return -1;
    }

    // An empty file has no header: the values stay as they were and no record follows.
    VokLine line;
    if (vok_next_line(lines, &line)) read_header(line);
    Titel("Einlesen von Daten");

    long count = 0;
    while (vok_next_line(lines, &line)) {
        console_poll();
        if (!read_record(line)) {
            ++last_stats.lines_skipped;
            continue;
        }
        ++count;
        if (count % 10 == 0) {
            con_printf("\033[%d;%dH%s", 15, 10, " ");
            con_printf("Bis jetzt gelesen %ld", count);
        }
        if (eingabe() == -1) {
            MemoryInfo();
            count = -1;
            break;
        }
    }
    ::close(fd);
    return count;
}

int16_t WriteFile(const char* File_Name, std::string* why) {
    auto fail = [why](const char* text) -> int16_t {
        if (why) *why = text;
        return -1;
    };
    if (!File_Name || !File_Name[0]) return fail("Kein Dateiname angegeben");
    std::string name = File_Name;

    struct stat st;
    bool exists = false;
    mode_t mode = 0;
    // Save into the file a link points to, also one that does not exist yet (realpath()
    // gives up on it); replacing the link would cut it off. 40 links as the kernel allows.
    for (int links = 0; links < 40 && ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
         ++links) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(name.c_str(), target, sizeof target - 1);
        if (n <= 0) break;
        target[n] = 0;
        name = target[0] == '/' ? std::string(target) : dir_of(name) + target;
    }
    // A loop of links: saving would replace one of them.
    if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return fail(grund(ELOOP));
    if (::stat(name.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(grund(EISDIR));
        if (!S_ISREG(st.st_mode)) return fail("Keine gew\224hnliche Datei");
        // A write-protected file stays protected, although the directory would allow
        // replacing it.
        if (::access(name.c_str(), W_OK) != 0) return fail(grund(errno));
        exists = true;
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // The new content goes into a temporary file beside the old one; only a complete,
    // synced file replaces it, so a full disk or a crash leaves the old file as it was.
    const std::string dir = dir_of(name);
    std::string tmp = dir + ".vokabel-XXXXXX";
    const int fd = ::mkstemp(&tmp[0]);
    if (fd < 0) return fail(grund(errno));
    ::fchmod(fd, mode);
    Writer w;
    w.f = ::fdopen(fd, "wb");
    if (!w.f) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail(grund(err));
    }
    errno = 0;
    bool ok = write_all(w);
    if (ok && std::fflush(w.f) != 0) {
        w.err = errno;
        ok = false;
    }
    if (ok && ::fsync(fd) != 0 && errno != EINVAL) {
        w.err = errno;
        ok = false;
    }
    if (std::fclose(w.f) != 0 && ok) {
        w.err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail(grund(w.err));
    }

    if (exists) {
        const std::string bak = vok_backup_name(name);
        if (!bak.empty()) make_backup(name, bak);  // its outcome is not looked at
    }
    if (fail_rename || ::rename(tmp.c_str(), name.c_str()) != 0) {
        if (fail_rename) errno = EIO;
        const int err = errno;
        ::unlink(tmp.c_str());
        return fail(grund(err));
    }
    sync_dir(dir);
    return 1;
}
