// The report menu, the report file and the six report selections.
#include "report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdarg>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "simd.h"

#include "console.h"
#include "dialog.h"
#include "eingabe.h"
#include "learn.h"
#include "vok_file.h"
#include "vok_path.h"
#include "vok_save.h"
#include "vok_writer.h"

VokWriter* Report_Datei = nullptr;

namespace {

std::string report_name;  // as typed, for the message when it fails
std::string report_ziel;  // the file the name stands for, links followed
// A temporary file beside report_ziel, renamed over it when the report is complete: a report
// stopped half-way leaves the earlier one whole, never its end behind a new beginning. Empty
// where the report is written into the file itself (emptied first, or no regular file).
std::string report_tmp;

// The vocabulary file's name for a heading: the report is code page 437 text.
std::string datei() { return con_name_to_cp437(Aktuelles_File); }

// Formatted write into the report; every "\n" goes to disk as CR LF.
void report_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void report_printf(const char* fmt, ...) {
    if (!Report_Datei) return;
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    if (n < 0) {
        va_end(ap2);
        return;
    }
    std::vector<char> text(std::size_t(n) + 1);
    std::vsnprintf(text.data(), text.size(), fmt, ap2);
    va_end(ap2);
    for (int i = 0; i < n; ++i) {
        if (text[i] == '\n') vok_put(*Report_Datei, '\r');
        vok_put(*Report_Datei, text[i]);
    }
}

// The file name stands for, every symbolic link on the way followed; false with errno. A
// link that another user owns in a sticky folder (one that is not the folder's owner) is not
// followed, as the kernel's protected_symlinks rule refuses it, for root too: in the shared
// /tmp such a link, even a dangling one, would send the report to a file of its owner's
// choosing.
bool report_ziel_von(const std::string& name, std::string* ziel) {
    std::vector<std::string> rest;  // the parts still to walk, the next one last
    auto teile = [&rest](const std::string& pfad) {
        for (std::size_t ende = pfad.size(); ende > 0;) {
            const std::size_t slash = pfad.rfind('/', ende - 1);
            const std::size_t anfang = slash == std::string::npos ? 0 : slash + 1;
            if (ende > anfang) rest.push_back(pfad.substr(anfang, ende - anfang));
            if (slash == std::string::npos) break;
            ende = slash;
        }
    };
    teile(name);
    // Walked so far, with every link in it replaced, so that ".." in it goes where the
    // kernel goes.
    std::string weg = name[0] == '/' ? "/" : "";
    for (int links = 0; !rest.empty();) {
        const std::string teil = rest.back();
        rest.pop_back();
        if (teil == ".") continue;
        const std::string naechster = weg + (weg.empty() || weg.back() == '/' ? "" : "/") + teil;
        struct stat st;
        if (::lstat(naechster.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            weg = naechster;
            continue;
        }
        if (++links > 40) {  // as many as the kernel follows
            errno = ELOOP;
            return false;
        }
        struct stat dst;
        if (::stat(weg.empty() ? "." : weg.c_str(), &dst) == 0 && (dst.st_mode & S_ISVTX) &&
            st.st_uid != ::geteuid() && st.st_uid != dst.st_uid) {
            errno = EACCES;
            return false;
        }
        char target[PATH_MAX];
        const ssize_t len = ::readlink(naechster.c_str(), target, sizeof target - 1);
        if (len <= 0) return false;
        target[len] = 0;
        teile(target);
        if (target[0] == '/') weg = "/";
    }
    if (weg.empty()) weg = ".";
    if (name.back() == '/' && weg.back() != '/') weg += '/';  // still only a folder's name
    *ziel = weg;
    return true;
}

// Opens the report's file (name as typed, ziel what it stands for); -1 with errno. An
// existing regular file that a rename may replace keeping its owner, group and mode (as the
// save replaces the vocabulary file), and a new file, are written into a temporary file
// beside it; any other regular file is emptied first. A name that is no regular file is
// opened as it stands and without waiting: a FIFO nobody reads fails at once, /dev/null and
// /dev/stdout (whatever the process's output is) are written as they are.
int report_oeffnen(const std::string& name, const std::string& ziel) {
    report_tmp.clear();
    struct stat st;
    const bool da = ::stat(name.c_str(), &st) == 0;
    if (!da && errno != ENOENT) return -1;
    int fd = -1;
    if (da && !S_ISREG(st.st_mode)) {
        fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    } else {
        // The walk found the file itself (not so through the system's own links of
        // /proc/self/fd, whose targets are no names).
        struct stat zst;
        const bool gefunden = da ? ::lstat(ziel.c_str(), &zst) == 0 && zst.st_dev == st.st_dev && zst.st_ino == st.st_ino
                                 : ::lstat(ziel.c_str(), &zst) != 0 && errno == ENOENT;
        int err = 0;
        if (gefunden && (!da || vok_may_replace(ziel, st))) {
            vok_remove_stale_temps(ziel);  // of a report or a save that was killed
            fd = vok_temp_beside(ziel, da ? &st : nullptr, &report_tmp, &err);
        }
        if (fd < 0) {
            report_tmp.clear();
            // O_NONBLOCK: a FIFO put there since the look above must not hang the open either.
            const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC;
            fd = gefunden ? ::open(ziel.c_str(), flags | O_NOFOLLOW, 0666) : ::open(name.c_str(), flags, 0666);
        }
    }
    if (fd < 0) return -1;
    // Written as any file is: a reader that is slow to read makes the report wait.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// The report given up (a stop signal): its temporary file goes, an earlier report stays.
void report_aufgeben() {
    if (!Report_Datei) return;
    if (!report_tmp.empty()) ::unlink(report_tmp.c_str());
    report_tmp.clear();
    Report_Datei->len = 0;
    vok_writer_close(*Report_Datei);
    delete Report_Datei;
    Report_Datei = nullptr;
}

// Closes the report; one not written whole is shown as a failed save is, until a key.
void report_schliessen() {
    if (!Report_Datei) return;  // given up
    int err = vok_writer_flush(*Report_Datei);
    // Renamed while it is still open and locked, so that no clean-up takes it first.
    if (!report_tmp.empty()) {
        if (!err && ::rename(report_tmp.c_str(), report_ziel.c_str()) != 0) err = errno;
        if (err) ::unlink(report_tmp.c_str());
        report_tmp.clear();
    }
    const int close_err = vok_writer_close(*Report_Datei);
    if (!err) err = close_err;
    delete Report_Datei;
    Report_Datei = nullptr;
    if (!err) return;
    con_puts("\033[2J");
    con_puts("\n\n\n\tDer Report konnte nicht geschrieben werden !\n");
    con_printf("\tDatei : %s\n", con_name_to_cp437(report_name.c_str()).c_str());
    con_printf("\tGrund : %s\n", vok_file_reason(err));
    Bestaetigen();
}

void report_lauf(Auswahl auswahl) {
    DUMMY* P = Root.Next;
    int16_t Ende = -1;
    while (Ende == -1) {
        if (console_stop_pending()) report_aufgeben();
        console_poll();
        P = NextAuswahl(P, auswahl);
        if (!P) return;
        Ende = HandleReport(P);
        P = P->Next;
    }
}

// The real path of a file that need not exist (its folder resolved), or the name itself.
std::string aufgeloest(const std::string& name) {
    std::string real;
    return vok_real_path(name, &real) ? real : name;
}

// Whether writing to name would write into the file ziel. An existing file is the same one
// when device and inode agree, whichever way either name is spelt (links, "./", "..").
bool gleiche_datei(const char* name, const std::string& ziel) {
    if (name[0] == 0 || ziel.empty()) return false;
    struct stat sn, sz;
    const bool name_da = stat(name, &sn) == 0;
    if (stat(ziel.c_str(), &sz) == 0) return name_da && vok_same_file(sn, sz);
    return !name_da && aufgeloest(name) == aufgeloest(ziel);
}

// A report written over the vocabulary file or its backup would destroy it unnoticed: a
// report counts no change, so leaving with "E" saves nothing back.
bool ist_vokabeldatei(const char* name) {
    if (Aktuelles_File[0] == 0) return false;
    return gleiche_datei(name, Aktuelles_File) || gleiche_datei(name, vok_backup_name(Aktuelles_File));
}

// Whether line (without its line end) is the first line of a report: a mode's heading, the
// lesson after it for the whole lesson, then " der Datei NAME ".
bool report_kopfzeile(const std::string& line) {
    static const std::string datei_teil = " der Datei ";
    for (const Lernmodus& m : LERNMODI) {
        const std::string kopf = m.report_kopf;
        if (line.compare(0, kopf.size(), kopf) != 0) continue;
        const std::string rest = line.substr(kopf.size());
        const std::size_t at = m.ganze_lektion ? rest.find(datei_teil, 1) : 0;
        if (m.ganze_lektion && (rest.empty() || rest[0] != ' ')) continue;
        if (at == std::string::npos || rest.compare(at, datei_teil.size(), datei_teil) != 0) continue;
        if (rest.size() > at + datei_teil.size() && rest.back() == ' ') return true;
    }
    return false;
}

// An earlier report under the same name is replaced, as reports always were; any other file
// that holds something (a key table, another vocabulary file, a table that begins with a tab,
// a letter) only when the user says so, since nothing brings it back. A report is known by its
// whole first line.
bool fremde_datei(const char* name) {
    struct stat st;
    if (::stat(name, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;  // the open for writing says why
    // Room for the longest heading with a whole path in it.
    std::string kopf(PATH_MAX + 256, '\0');
    const ssize_t n = ::read(fd, kopf.data(), kopf.size());
    ::close(fd);
    if (n <= 0) return true;
    kopf.resize(std::size_t(n));
    const std::size_t ende = kopf.find('\n');
    if (ende == std::string::npos) return true;
    kopf.resize(ende > 0 && kopf[ende - 1] == '\r' ? ende - 1 : ende);
    return !report_kopfzeile(kopf);
}

}  // namespace

namespace {

// text, then blanks up to width characters ("%-*s"), from p on.
char* padded(char* p, const char* text, std::size_t width) {
    const std::size_t n = std::strlen(text);
    std::memcpy(p, text, n);
    p += n;
    if (n < width) {
        std::memset(p, ' ', width - n);
        p += width - n;
    }
    return p;
}

// An entry's line, "\t%-5s %-20s : %-5s %-20s \n" with CR LF, written through out: its
// article(text) an article padded to five, word(text, width) a word padded to width (false
// where it cannot, nothing counted), put(bytes) the rest. The line's rule lives here alone.
template <class Out>
__attribute__((always_inline)) inline bool entry_line(Out& out, const DUMMY* entry) {
    out.put("\t");
    if (!out.article(entry->Artikel1)) return false;
    out.put(" ");
    if (!out.word(entry->Sprache1, 20)) return false;
    out.put(" : ");
    if (!out.article(entry->Artikel2)) return false;
    out.put(" ");
    if (!out.word(entry->Sprache2, 20)) return false;
    out.put(" \r\n");
    return true;
}

// Straight into the writer's buffer, which has room for the whole line.
struct InBuffer {
    char* p;
    bool article(const char* text) {
        p = padded(p, text, 5);
        return true;
    }
    bool word(const char* text, std::size_t width) {
        p = padded(p, text, width);
        return true;
    }
    template <std::size_t n>
    void put(const char (&bytes)[n]) {
        std::memcpy(p, bytes, n - 1);
        p += n - 1;
    }
};

// Into the writer piece by piece: a line longer than its buffer, or after a failure (which
// the report's close tells).
struct InPieces {
    VokWriter& w;
    bool article(const char* text) {
        vok_put_padded(w, text, 5);
        return true;
    }
    bool word(const char* text, std::size_t width) {
        vok_put_padded(w, text, width);
        return true;
    }
    template <std::size_t n>
    void put(const char (&bytes)[n]) { vok_put(w, bytes, n - 1); }
};

#if defined(VOK_SSE2)
// The quick way writes whole blocks and lets the next part overwrite what lies past its end:
// it needs this much room for a line.
constexpr std::size_t kQuickRoom = 256;

// In whole blocks, no length taken twice.
struct InBlocks {
    char* p;
    // At most three characters in an array of four, padded to five: eight bytes stored at
    // once. False when the array holds no terminator.
    bool article(const char (&text)[ARTIKEL_CAP]) {
        static_assert(ARTIKEL_CAP == 4, "an article array is read as four bytes");
        std::uint32_t x;
        std::memcpy(&x, text, 4);
        const std::uint32_t zero = (x - 0x01010101u) & ~x & 0x80808080u;  // high bit of each 0 byte
        if (!zero) return false;
        const unsigned n = unsigned(__builtin_ctz(zero)) / 8;
        const std::uint64_t keep = (std::uint64_t(1) << (8 * n)) - 1;
        const std::uint64_t out = (std::uint64_t(x) & keep) | (0x2020202020202020ull & ~keep);
        std::memcpy(p, &out, 8);
        p += 5;
        return true;
    }
    // Width at most 32; false for a word of 64 bytes or more or near the end of its page.
    bool word(const char* text, std::size_t width) {
        VokText64 t;
        if (!vok_load_text64(text, &t)) return false;
        const std::size_t n = t.len;
        vok_store_text64(p, t);
        const __m128i blanks = _mm_set1_epi8(' ');
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n), blanks);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n + 16), blanks);
        p += n > width ? n : width;
        return true;
    }
    template <std::size_t n>
    void put(const char (&bytes)[n]) {
        std::memcpy(p, bytes, n - 1);
        p += n - 1;
    }
};
#endif

}  // namespace

int16_t HandleReport(const DUMMY* entry) {
    // Straight into the writer's buffer: the report of a whole dictionary is one line per
    // entry.
    if (!Report_Datei) return -1;
    VokWriter& w = *Report_Datei;
#if defined(VOK_SSE2)
    if (w.cap - w.len < kQuickRoom) vok_writer_flush(w);
    if (!w.err && w.cap - w.len >= kQuickRoom) {
        InBlocks out{w.data + w.len};
        if (entry_line(out, entry)) {
            w.len = std::size_t(out.p - w.data);
            return -1;
        }
    }
#endif
    const std::size_t l1 = std::strlen(entry->Sprache1);
    const std::size_t l2 = std::strlen(entry->Sprache2);
    const std::size_t room = 1 + 5 + 1 + (l1 > 20 ? l1 : 20) + 3 + 5 + 1 + (l2 > 20 ? l2 : 20) + 3 +
                             std::strlen(entry->Artikel1) + std::strlen(entry->Artikel2);
    if (w.cap - w.len < room) vok_writer_flush(w);
    if (!w.err && w.cap - w.len >= room) {
        InBuffer out{w.data + w.len};
        entry_line(out, entry);
        w.len = std::size_t(out.p - w.data);
        return -1;
    }
    InPieces out{w};
    entry_line(out, entry);
    return -1;
}

int16_t SetReportFile() {
    Titel("REPORT Datei bestimmen");
    con_puts("\n");
    con_puts("Eingabe des Namens \n");
    con_puts("der Report Datei   \n");
    char File[FILE_CAP];
    if (EingabeName(File, sizeof File) == -1) return -1;
    // Waits for a key: the report menu drawn at once would wipe the reason before it was read,
    // and the report seem written.
    auto misslungen = [&](int err) {
        console_discard_typeahead();
        con_printf("fopen failed %s \n", con_name_to_cp437(File).c_str());
        con_printf("Grund : %s \n", vok_file_reason(err));
        Bestaetigen();
        return int16_t(-1);
    };
    std::string ziel;
    if (File[0] && !report_ziel_von(File, &ziel)) return misslungen(errno);
    if (ist_vokabeldatei(File)) {
        con_puts("\n\n   Diese Datei ist die Vokabeldatei oder ihre Sicherung:\n");
        con_puts("   kein Report in diese Datei !   (Taste) \n");
        ReadKey();
        return -1;
    }
    if (fremde_datei(File)) {
        con_puts("\n\n   Diese Datei besteht schon und ist kein Report:\n");
        con_printf("   %s\n", con_name_to_cp437(File).c_str());
        con_puts("   ( RET ) Ersetzen      ( )  Nicht ersetzen \n");
        if (!ReadConfirm()) return -1;
    }
    const int fd = File[0] ? report_oeffnen(File, ziel) : -1;
    if (fd < 0) return misslungen(File[0] ? errno : ENOENT);
    Report_Datei = new (std::nothrow) VokWriter(fd);
    if (!Report_Datei) {
        if (!report_tmp.empty()) ::unlink(report_tmp.c_str());
        report_tmp.clear();
        ::close(fd);
        return misslungen(ENOMEM);
    }
    report_name = File;
    report_ziel = ziel;
    return 1;
}

void ReportModus(const Lernmodus& modus) {
    // The file is open already: the user names the file before the lesson.
    if (modus.ganze_lektion && Lektion[0] == '-') SetLektion();
    Titel(modus.report_titel);
    if (modus.ganze_lektion)
        report_printf("%s %s der Datei %s \n\n", modus.report_kopf, Lektion, datei().c_str());
    else
        report_printf("%s der Datei %s \n\n", modus.report_kopf, datei().c_str());
    report_lauf(modus.auswahl);
}

void ReportDialog() {
    if (Aktuelles_File[0] == 0) SelectDb();
    int16_t Ende = -1;
    while (Ende == -1) {
        Titel("R E P O R T D I A L O G ");
        con_puts("\t\tEs stehen folgende Reportrogramme zur Auswahl \n\n");
        for (const Lernmodus& m : LERNMODI)
            if (!m.ganze_lektion) con_printf("   \t\t(%c) : %s\n", m.report_taste, m.report_zeile);
        con_puts("   \t\t(G) : Setzen der Lektion \n");
        for (const Lernmodus& m : LERNMODI)
            if (m.ganze_lektion) con_printf("   \t\t(%c) : %s\n", m.report_taste, m.report_zeile);
        con_puts("   \t\t(E) : Ende \t\n\n ");
        con_puts("         Eingabe ");
        const char Antwort = char(key_char(ReadKey()));
        con_puts("\n\n");
        const Lernmodus* report = modus_zur_taste(Antwort, &Lernmodus::report_taste);
        switch (Antwort) {
        case 'G': case 'g': SetLektion(); break;
        case 'E': case 'e': case 27: Ende = 1; break;
        default: break;
        }
        if (report && SetReportFile() == 1) {
            ReportModus(*report);
            report_schliessen();
        }
    }
}
