// The vocabulary file: the line splitter's record test, the header, the reader that fills or
// merges into the store, and the writer of the whole list to a descriptor.
#include "vok_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <pthread.h>
#include <sched.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "simd.h"
#include "stop_signals.h"

#include "console.h"
#include "test_seams.h"
#include "vok_db.h"
#include "vok_save.h"
#include "state.h"
#include "vok_writer.h"

// Sixteen bytes at a time where the processor has the instructions: a record line is short,
// and a library search per field costs more in calling than in searching.
bool vok_record_bars(const char* text, std::size_t n, const char* bar[6]) {
    int found = 0;
    std::size_t i = 0;
#if defined(VOK_SSE2)
    const __m128i pipe = _mm_set1_epi8('|');
    for (; i + 16 <= n; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, pipe)));
        for (; mask; mask &= mask - 1) {
            bar[found++] = text + i + unsigned(__builtin_ctz(mask));
            if (found == 6) return true;
        }
    }
#endif
    for (; i < n; ++i)
        if (text[i] == '|') {
            bar[found++] = text + i;
            if (found == 6) return true;
        }
    return false;
}

namespace {

// ---------------------------------------------------------------------------------------
// Reading.
//
// Input that the writer never produces, and what becomes of it:
// - a name that is no regular file (directory, device, FIFO): like a missing file, -1.
// - an empty file: no header and no records, 0; the header values stay as they were.
// - lines ending in LF alone, and a last line without a line end: read like CR LF.
// - no LF anywhere in the file (CR alone ends its lines): each CR ends a line.
// - a lone CR in a file with LF: a byte of its field, as the writer keeps it.
// - a first line that holds a "|": no header but a record; the language names and the key
//   table stay as they were; said in the load notice (no_header).
// - a header of more than three words: the rest is ignored; counted as a skipped line.
// - NUL bytes: dropped.
// - a line longer than 199 characters: still one record; bytes past 64 KiB are skipped.
// - fewer than six "|" (plain text, binary data): no record, counted as a skipped line.
// - an empty line, or one of blanks only: no record, not counted (nothing was lost); one
//   that held only NUL bytes counts.
// - a text longer than its working field: cut to it; the rest of the line is read on.
// - a number missing or no number: 0, 0 and -1 (a new entry's), not the previous record's.
// - a number beyond 16 bits: clamped to -32768 or 32767.
// - a seventh "|": belongs to the numbers' text, which then holds no number; the record is
//   read, and the line (two records whose line end was lost, say) counts as a skipped line.
// - memory running out: the read stops (out_of_memory); the list holds only part of the file.

VokReadStats last_stats{0, 0};

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The header: up to three words at white space; a missing word leaves its value, a longer
// word is cut to its value's capacity, further words are ignored (the line counts as skipped,
// as they are lost at the next save).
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
        std::copy(start, start + n, ziel[i]);
        ziel[i][n] = 0;
    }
    while (p < end && is_white(*p)) ++p;
    if (p < end) ++last_stats.lines_skipped;
}

// An empty line, or one of blanks only, as it stands in the file: one that held NUL bytes or
// was cut held something else.
bool is_blank(const VokLine& line) {
    if (line.cut || line.nul_dropped) return false;
    for (std::size_t i = 0; i < line.len; ++i)
        if (!is_white(line.text[i])) return false;
    return true;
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

// The three numbers after the sixth "|". A number that is missing or not a number takes a
// new entry's value (0, 0, -1), not the previous record's; one beyond 16 bits is clamped.
// True when the text holds a further "|" (after the numbers, or where they should be).
bool read_numbers(const char* q, const char* end, VokRecordTexts* r) {
    // A new entry's numbers, which most lines of a large list hold, at one look; the blank
    // behind them ends the last number as the general way below would.
    static const char kNew[8] = {' ', '0', ' ', '0', ' ', '-', '1', ' '};
    r->anzahl_test = 0;
    r->anzahl_fehler = 0;
    r->last_fehler_flag = -1;
    if (end - q >= 8 && std::memcmp(q, kNew, 8) == 0) {
        q += 8;
    } else if (parse_number(q, end, &r->anzahl_test) && parse_number(q, end, &r->anzahl_fehler)) {
        parse_number(q, end, &r->last_fehler_flag);
    }
    // What is left is mostly nothing or a blank.
    for (; q < end; ++q)
        if (*q == '|') return true;
    return false;
}

// A record line's six texts (cut to what the entry holds) and its numbers, in one pass over
// it; false for a line of fewer than six "|" (an empty line, plain text, binary data), which
// is no record. The texts point into the line.
bool split_record(const VokLine& line, VokRecordTexts* r, VokReadStats& stats) {
    const char* bar_found[6];
    const char* const* bar = line.bar;
    if (line.bars == 0) return false;
    if (line.bars < 0) {
        if (!vok_record_bars(line.text, line.len, bar_found)) return false;
        bar = bar_found;
    }
    // A text longer than the entry holds is cut to it (s2 takes the 79 characters of a
    // merged meaning list whole): the store would cut it so (the word-class letters that
    // AddDatensatz expands look at the first character only).
    constexpr const std::size_t (&holds)[VOK_FELDER] = VOK_FELD_MAX;
    static_assert(sizeof s1 > holds[0] && sizeof a1 > holds[1] && sizeof s2 > holds[2] &&
                  sizeof a2 > holds[3] && sizeof thema > holds[4] && sizeof art > holds[5]);
    long cut = 0;
    const char* from = line.text;
#pragma GCC unroll 6
    for (int i = 0; i < 6; ++i) {
        const std::size_t n = std::size_t(bar[i] - from);
        cut += n > holds[i];
        r->text[i] = from;
        r->len[i] = n > holds[i] ? holds[i] : n;
        from = bar[i] + 1;
    }
    // More after the numbers than numbers: what follows a further "|" is lost.
    if (__builtin_expect(read_numbers(from, line.text + line.len, r), 0)) ++stats.lines_skipped;
    r->readable_end = line.text + line.readable;
    if (line.cut && cut == 0) cut = 1;
    stats.fields_cut += cut;
    return true;
}

// The texts and numbers of a record into the working fields.
void to_working_fields(const VokRecordTexts& r) {
    char* ziel[6] = {s1, a1, s2, a2, thema, art};
    for (int i = 0; i < 6; ++i) {
        std::memcpy(ziel[i], r.text[i], r.len[i]);
        ziel[i][r.len[i]] = 0;
    }
    anzahl_test = r.anzahl_test;
    anzahl_fehler = r.anzahl_fehler;
    last_fehler_flag = r.last_fehler_flag;
}

// The working fields from an entry, as the line it came from would have set them.
void working_fields_from(const DUMMY* e) {
    const char* from[6] = {e->Sprache1, e->Artikel1, e->Sprache2, e->Artikel2, e->Thema, e->Art};
    VokRecordTexts r{};
    r.readable_end = nullptr;
    for (int i = 0; i < 6; ++i) {
        r.text[i] = from[i];
        r.len[i] = std::strlen(from[i]);
    }
    r.anzahl_test = e->Anzahl_Test;
    r.anzahl_fehler = e->Anzahl_Fehler;
    r.last_fehler_flag = e->Last_Fehler_Flag;
    to_working_fields(r);
}

// ---------------------------------------------------------------------------------------
// Writing the list. Where the lines go (a temporary file, the file itself, a recovery copy)
// is the save's business (vok_save.cpp); this part only formats and writes them.

long fail_write_after = -1;

// A short text (an article, a topic, a word class) copied byte by byte.
char* put_short(char* p, const char* text) {
    while (*text) *p++ = *text++;
    return p;
}

// " %d" by hand; the statistics are mostly small numbers.
char* put_number(char* p, int16_t value) {
    *p++ = ' ';
    if (value >= 0 && value < 10) {
        *p++ = char('0' + value);
        return p;
    }
    if (value == -1) {
        *p++ = '-';
        *p++ = '1';
        return p;
    }
    char digits[8];
    int n = 0;
    unsigned v = value < 0 ? unsigned(-int(value)) : unsigned(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0) *p++ = '-';
    while (n > 0) *p++ = digits[--n];
    return p;
}

// A record line, "%s|%s|%s|%s|%s|%s| %d %d %d \r\n", written through out: its word(text)
// copies a word (false where it cannot, with nothing counted), field(text) a short text,
// put(c) one byte, number(v) " %d". The line's rule lives here alone; the ways of writing it
// differ only in how they copy a piece (inlined, so the line costs no calls).
template <class Out>
__attribute__((always_inline)) inline bool record_line(Out& out, const DUMMY* e) {
    if (!out.word(e->Sprache1)) return false;
    out.put('|');
    out.field(e->Artikel1);
    out.put('|');
    if (!out.word(e->Sprache2)) return false;
    out.put('|');
    out.field(e->Artikel2);
    out.put('|');
    out.field(e->Thema);
    out.put('|');
    out.field(e->Art);
    out.put('|');
    out.number(e->Anzahl_Test);
    out.number(e->Anzahl_Fehler);
    out.number(e->Last_Fehler_Flag);
    out.put(' ');
    out.put('\r');
    out.put('\n');
    return true;
}

#if defined(VOK_SSE2)
// The record line in whole blocks, no length taken: each text is loaded 16 bytes at a time
// and stored as loaded, the piece after it writes over what lies past its end. The fixed
// fields are loaded inside the record, the words (shorter than 64 bytes) as vok_load_text64
// loads them. So the lines' changing lengths cost no branches.
constexpr std::size_t kQuickRoom = 2 * 64 + 4 * 16 + 3 * 7 + 4;
static_assert(offsetof(DUMMY, Artikel1) + 16 <= sizeof(DUMMY) && offsetof(DUMMY, Artikel2) + 16 <= sizeof(DUMMY) &&
              offsetof(DUMMY, Thema) + 16 <= sizeof(DUMMY) && offsetof(DUMMY, Art) + 16 <= sizeof(DUMMY));
#endif

// Straight into the writer's buffer, which has room for the whole line; quick: in whole
// blocks (SSE2), else piece by piece at its length.
template <bool quick>
struct InBuffer {
    char* p;
    bool word(const char* text) {
#if defined(VOK_SSE2)
        if constexpr (quick) {
            VokText64 t;
            if (!vok_load_text64(text, &t)) return false;  // 64 bytes or more, or near its page's end
            vok_store_text64(p, t);
            p += t.len;
            return true;
        }
#endif
        const std::size_t n = std::strlen(text);
        std::memcpy(p, text, n);
        p += n;
        return true;
    }
    void field(const char* text) {
#if defined(VOK_SSE2)
        if constexpr (quick) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
            // A field ends inside its capacity, at most 10 bytes.
            const unsigned ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) | 0x8000u;
            p += __builtin_ctz(ends);
            return;
        }
#endif
        p = put_short(p, text);
    }
    void put(char c) { *p++ = c; }
    void number(int16_t v) { p = put_number(p, v); }
};

// Into the writer piece by piece: a line longer than its buffer, or after a failure.
struct InPieces {
    VokWriter& w;
    bool word(const char* text) {
        vok_put(w, text);
        return true;
    }
    void field(const char* text) { vok_put(w, text); }
    void put(char c) { vok_put(w, c); }
    void number(int16_t v) {
        vok_put(w, ' ');
        vok_put_number(w, v);
    }
};

// One record line, straight into the buffer where it fits.
void put_record(VokWriter& w, const DUMMY* e) {
#if defined(VOK_SSE2)
    if (w.cap - w.len < kQuickRoom) vok_writer_flush(w);
    if (!w.err && w.cap - w.len >= kQuickRoom) {
        InBuffer<true> out{w.data + w.len};
        if (record_line(out, e)) {
            w.len = std::size_t(out.p - w.data);
            return;
        }
    }
#endif
    // Besides the two words: the short texts, the separators and the numbers.
    constexpr std::size_t kRest = 2 * ARTIKEL_CAP + THEMA_CAP + ART_CAP + 6 + 4 + 3 * 6 + 2;
    const std::size_t room = kRest + std::strlen(e->Sprache1) + std::strlen(e->Sprache2);
    if (w.cap - w.len < room) vok_writer_flush(w);
    if (!w.err && w.cap - w.len >= room) {
        InBuffer<false> out{w.data + w.len};
        record_line(out, e);
        w.len = std::size_t(out.p - w.data);
        return;
    }
    InPieces out{w};
    record_line(out, e);
}

// 0, or the errno of the failure.
int write_all(VokWriter& w, bool (*stop)()) {
    // The test seam: the lines after the first fail_write_after fail as on a full disk.
    auto seam = [](long lines) { return fail_write_after >= 0 && lines >= fail_write_after; };
    if (seam(0)) return ENOSPC;
    vok_put(w, Sprache1);
    vok_put(w, ' ');
    vok_put(w, Sprache2);
    vok_put(w, ' ');
    vok_put(w, tastatur_datei);
    vok_put(w, "\r\n", 2);
    long lines = 1;
    for (const DUMMY* e = Root.Next; e; e = e->Next, ++lines) {
        // A stop signal gives up a save that can still be given up, well within a second.
        if (stop && lines % 1024 == 0 && stop()) return ECANCELED;
        if (seam(lines)) return ENOSPC;
        if (w.err) return w.err;
        put_record(w, e);
    }
    return vok_writer_flush(w);
}

}  // namespace

const char* vok_file_reason(int err) {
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
    case ELOOP: return "Zu viele symbolische Verkn\201pfungen";
    case EIO: return "Ein-/Ausgabefehler";
    case ENXIO: return "Kein Leser oder Ger\204t vorhanden";  // a FIFO nobody reads
    default: return "Datei kann nicht geschrieben werden";
    }
}

int vok_file_write_list(int fd, bool (*stop)()) {
    // A stop signal in the middle of a merge writes the recovery copy from here: the records
    // read but not added yet belong to the list too.
    vok_db_merge_end();
    VokWriter w(fd);
    w.write_behind = true;  // every save syncs the file when it is complete
    return write_all(w, stop);
}

void vok_file_fail_write_after(long n) { fail_write_after = n < 0 ? -1 : n; }

VokReadStats vok_file_last_read_stats() { return last_stats; }

bool vok_header_line(const VokLine& line) { return !std::memchr(line.text, '|', line.len); }

bool vok_header_word_char(char c) { return c != 0 && c != '\n' && !is_white(c); }

static void zeige_gelesen(long count) {
    con_at(15, 10, " ");
    con_printf("Bis jetzt gelesen %ld", count);
}

int vok_file_open(const char* name, bool* not_regular) {
    if (not_regular) *not_regular = false;
    // O_NONBLOCK keeps open() of a FIFO from waiting for a writer.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        if (not_regular) *not_regular = true;
        errno = err;
        return -1;
    }
    return fd;
}

namespace {

VokReadScreen read_screen{};

void show_title(const char* text) {
    if (read_screen.title) read_screen.title(text);
}

void show_out_of_memory() {
    if (read_screen.out_of_memory) read_screen.out_of_memory();
}

}  // namespace

void vok_file_set_screen(VokReadScreen screen) { read_screen = screen; }

namespace {

// The header, when the first line is one, and the title; whether a line follows, in *line.
bool read_first(VokLineSplitter& lines, VokLine* line) {
    bool have = vok_next_line(lines, line);
    if (have && vok_header_line(*line)) {
        read_header(*line);
        have = vok_next_line(lines, line);
    } else if (have) {
        last_stats.no_header = true;
    }
    show_title("Einlesen von Daten");
    return have;
}

// The progress line every ten records: the count of the records read so far.
void offer_progress(long count) { console_progress(count - count % 10, zeige_gelesen); }

// The merge and the step: each record in turn, as it is read.
long read_records(int fd, bool merge, int16_t (*step)()) {
    VokLineSplitter lines(fd);
    if (!lines.ok()) {
        show_out_of_memory();
        last_stats.out_of_memory = true;
        return -1;
    }
    VokLine line;
    long count = 0;
    const DUMMY* last = nullptr;  // the last record the merge way made
    std::size_t told = 0;         // how much of the file the store knows to be read
    for (bool have = read_first(lines, &line); have; have = vok_next_line(lines, &line)) {
        console_poll();
        if (lines.bytes_read != told) vok_db_read_progress(told = lines.bytes_read);
        VokRecordTexts r;
        if (!split_record(line, &r, last_stats)) {
            last_stats.lines_skipped += !is_blank(line);
            continue;
        }
        ++count;
        if (count % 10 == 0) offer_progress(count);
        bool ok;
        if (merge) {  // the record straight from the texts
            const DUMMY* e = vok_db_merge_texts(r);
            ok = e != nullptr;
            if (e) {
                last = e;
            } else {  // as the step that failed left them
                to_working_fields(r);
                assign_data();
            }
        } else {
            to_working_fields(r);
            ok = step() != -1;
        }
        if (!ok) {
            console_progress_end();
            show_out_of_memory();
            last_stats.out_of_memory = true;
            count = -1;
            last = nullptr;
            break;
        }
    }
    if (last) working_fields_from(last);  // the working fields hold the last record
    console_progress_end();
    return count;
}

// ---------------------------------------------------------------------------------------
// The plain load: the list filled from its file. A large file is read by a few threads side
// by side (the calling one and helpers), in pieces of the file that each takes in turn as
// it is free, so that neither waits for the other however the machine shares its time. Each
// piece ends at a line feed, so its lines are the file's lines, split as the whole file is;
// its records go into a chain of their own (vok_db_chain_begin), and the chains are linked in
// the file's order when all are read: the list and the counts are what one pass makes.

// From this size on a file is read by up to kThreads threads (no more than the machine has
// processors), in pieces of about kPiece bytes; towards the end of the file each piece is an
// eighth of what is left (at least kLastPiece), so that the threads that end first wait
// little for the others' last pieces.
constexpr std::uint64_t kThreadsFrom = std::uint64_t(2) << 20;
#ifndef VOK_READ_THREADS
#define VOK_READ_THREADS 3
#endif
constexpr unsigned kThreads = VOK_READ_THREADS;
constexpr unsigned kHelpers = kThreads - 1;
static_assert(kThreads >= 2);
constexpr std::uint64_t kPiece = 512 * 1024;
constexpr std::uint64_t kLastPiece = 64 * 1024;
std::uint64_t piece_for_tests = 0;

// One piece of the file and what reading it left.
struct Piece {
    std::uint64_t from = 0, to = 0;  // its bytes of the file
    std::size_t index = 0;           // its place among the pieces
    unsigned by = 0;  // the thread that read it: 0 the calling one, from 1 on the helpers
    VokChain chain;
    long count = 0;
    VokReadStats stats;     // its skipped lines and cut texts; whether memory ran out
    bool complete = false;  // read to its end (not stopped, memory enough)
    // The record that found no memory: its texts and numbers, for the working fields.
    char failed[6][S2_CAP];
    VokRecordTexts failed_texts{};
};

// The count of a thread's records so far, on a cache line of its own.
struct alignas(64) Told {
    std::atomic<long> count{0};
};

struct Pieces {
    int fd = -1;
    std::uint64_t size = 0;
    std::uint64_t piece = 0;        // the pieces' size; 0: one pass
    std::vector<std::uint64_t> at;  // where each piece is planned to begin, and the file's end
    std::vector<Piece> piece_of;
    std::atomic<std::size_t> next{0};  // the next piece to take
    std::atomic<bool> stop{false};     // a stop signal came: take no more
    // The first piece whose memory ran out: the pieces behind it are not needed.
    std::atomic<std::size_t> ran_out_at{SIZE_MAX};
    Told told[kThreads];  // the calling thread's, then each helper's
    // Per helper (the thread numbered k + 1): its memory, whether it runs, its thread.
    VokArenaPart* helper_memory[kHelpers] = {};
    bool helper_started[kHelpers] = {};
    pthread_t helper[kHelpers] = {};
    unsigned helpers = 0;  // how many the plans count on (set before they start)
    std::atomic<unsigned> helpers_done{0};
    std::mutex m;
    std::condition_variable cv;
};

// What a helper is given to start with.
struct HelperStart {
    Pieces* ps = nullptr;
    unsigned k = 0;  // its thread's number, from 1 on
};

unsigned helpers_started(const Pieces& ps) {
    unsigned n = 0;
    for (bool started : ps.helper_started) n += started;
    return n;
}

// Where the line that holds byte `at` or begins right after it ends (the byte behind its line
// feed), or the file's end: the border between two pieces near `at`.
std::uint64_t border_near(const Pieces& ps, std::uint64_t at) {
    if (at == 0) return 0;
    if (at >= ps.size) return ps.size;
    char buf[4096];
    for (std::uint64_t from = at - 1; from < ps.size;) {
        const ssize_t got = ::pread(ps.fd, buf, sizeof buf, off_t(from));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (const void* lf = std::memchr(buf, '\n', std::size_t(got)))
            return from + std::uint64_t(static_cast<const char*>(lf) - buf) + 1;
        from += std::uint64_t(got);
    }
    return ps.size;
}

// A stop signal while the threads read: the helpers end, the pieces are linked in the file's
// order up to the first that was not read to its end (as far as one pass would have linked
// them), then the signal is acted on (console_poll does not return).
[[noreturn]] void stop_pieces(Pieces& ps);

// Reads the lines of a piece into its chain, starting with *line (have: there is one). main:
// read by the calling thread, which acts on stop signals and draws the progress line with
// the count of all threads; a helper stops early when told to. done: the bytes the thread
// read before this piece, for the store's plans.
void read_piece(VokLineSplitter& lines, Piece& p, Pieces& ps, bool have, VokLine* line, unsigned by,
                std::size_t done) {
    const bool main = by == 0;
    Told& mine = ps.told[by];
    auto others = [&] {
        long n = 0;
        for (unsigned t = 1; t < kThreads; ++t) n += ps.told[t].count.load(std::memory_order_relaxed);
        return n;
    };
    const long before = mine.count.load(std::memory_order_relaxed);
    std::size_t told = 0;
    long n = 0;
    for (; have; have = vok_next_line(lines, line)) {
        // A pending signal or stop is seen within 64 lines, a few microseconds.
        if ((n++ & 63) == 0) {
            if (main && console_stop_pending()) stop_pieces(ps);
            if (ps.stop.load(std::memory_order_relaxed) || ps.ran_out_at.load(std::memory_order_relaxed) < p.index)
                break;
        }
        if (lines.bytes_read != told) vok_db_read_progress(done + (told = lines.bytes_read));
        VokRecordTexts r;
        if (!split_record(*line, &r, p.stats)) {
            p.stats.lines_skipped += !is_blank(*line);
            continue;
        }
        ++p.count;
        if (main) {
            if (p.count % 10 == 0) offer_progress(before + p.count + others());
        } else if ((p.count & 1023) == 0) {
            mine.count.store(before + p.count, std::memory_order_relaxed);
        }
        // The texts of a line hold no "|" or line feed and are cut already: they are copied
        // once, from the line into the entry.
        if (!vok_db_chain_add(p.chain, r)) {
            p.stats.out_of_memory = true;
            p.failed_texts = r;
            for (int i = 0; i < 6; ++i) {
                std::memcpy(p.failed[i], r.text[i], r.len[i]);
                p.failed_texts.text[i] = p.failed[i];
            }
            p.failed_texts.readable_end = nullptr;
            std::size_t at = ps.ran_out_at.load();
            while (p.index < at && !ps.ran_out_at.compare_exchange_weak(at, p.index)) {
            }
            break;
        }
    }
    p.complete = !have;
    mine.count.store(before + p.count, std::memory_order_relaxed);
}

// What the calling thread will read from here on, for the store's plans: the piece it takes,
// [from, to), and its share of the pieces after it. done: what it read before.
void plan_memory(const Pieces& ps, std::size_t done, std::uint64_t from, std::uint64_t to) {
    const std::uint64_t share = (ps.size - to) / (1 + ps.helpers);
    vok_db_read_progress(done);
    vok_db_read_coming(std::size_t(to - from + share));
}

// Takes pieces in turn until none is left (first: the piece the calling thread has begun,
// its splitter at its first line). Each piece's chain in the thread's memory.
void take_pieces(Pieces& ps, VokLineSplitter& lines, unsigned by, Piece* first, VokLine* first_line, bool have) {
    std::size_t done = 0;
    if (first) {
        read_piece(lines, *first, ps, have, first_line, by, done);
        done += std::size_t(first->to - first->from);
    }
    for (;;) {
        if (ps.stop.load(std::memory_order_relaxed)) return;
        const std::size_t k = ps.next.fetch_add(1);
        if (k >= ps.piece_of.size() || k > ps.ran_out_at.load()) return;
        Piece& p = ps.piece_of[k];
        p.index = k;
        p.by = by;
        p.from = border_near(ps, ps.at[k]);
        p.to = border_near(ps, ps.at[k + 1]);
        plan_memory(ps, done, p.from, p.to);
        vok_db_chain_begin(p.chain, false);  // in the thread's memory
        lines.range(p.from, p.to - p.from);
        VokLine line;
        read_piece(lines, p, ps, vok_next_line(lines, &line), &line, by, done);
        done += std::size_t(p.to - p.from);
        if (!p.complete) return;
    }
}

void helper_reads(Pieces& ps, unsigned k) {
    VokChain memory;
    if (vok_db_chain_begin(memory, true)) {  // memory of its own for all its pieces
        ps.helper_memory[k - 1] = memory.memory;
        vok_db_part_expect(std::size_t(ps.size / (1 + ps.helpers)));
        VokLineSplitter lines(ps.fd, 0, 0);
        if (lines.ok()) take_pieces(ps, lines, k, nullptr, nullptr, false);
        vok_db_chain_done(memory);
    }
    {
        std::lock_guard<std::mutex> lock(ps.m);
        ps.helpers_done.fetch_add(1);
    }
    ps.cv.notify_one();
}

// Starts the helpers (helpers: how many). The signals that ask the program something (a stop,
// a new window size) go to the calling thread only; those of a fault stay each helper's own,
// so that a crash there still restores the terminal.
void start_helpers(Pieces& ps, HelperStart (&start)[kHelpers], unsigned helpers) {
    sigset_t all, old;
    sigfillset(&all);
    for (int own : CRASH_SIGNALS) sigdelset(&all, own);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    // A new thread starts on the processor of the thread that made it and may wait there for
    // milliseconds, the two taking turns: the helpers are kept off the calling thread's one.
    pthread_attr_t attr;
    const bool have_attr = pthread_attr_init(&attr) == 0;
    cpu_set_t cpus;
    const int here = sched_getcpu();
    if (have_attr && here >= 0 && here < CPU_SETSIZE && sched_getaffinity(0, sizeof cpus, &cpus) == 0 &&
        CPU_COUNT(&cpus) > 1) {
        CPU_CLR(here, &cpus);
        pthread_attr_setaffinity_np(&attr, sizeof cpus, &cpus);
    }
    auto run = [](void* arg) -> void* {
        const HelperStart* h = static_cast<const HelperStart*>(arg);
        helper_reads(*h->ps, h->k);
        return nullptr;
    };
    ps.helpers = helpers;  // before they run: their plans count on them
    for (unsigned i = 0; i < helpers; ++i) {
        start[i] = HelperStart{&ps, i + 1};
        ps.helper_started[i] = pthread_create(&ps.helper[i], have_attr ? &attr : nullptr, run, &start[i]) == 0;
    }
    if (have_attr) pthread_attr_destroy(&attr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void join_helpers(Pieces& ps) {
    for (unsigned i = 0; i < kHelpers; ++i)
        if (ps.helper_started[i]) {
            pthread_join(ps.helper[i], nullptr);
            ps.helper_started[i] = false;
        }
}

// Waits until the helpers are through, acting on a stop signal and keeping the progress line
// going meanwhile.
void wait_for_helpers(Pieces& ps) {
    const unsigned started = helpers_started(ps);
    if (started == 0) return;
    std::unique_lock<std::mutex> lock(ps.m);
    while (ps.helpers_done.load() < started) {
        ps.cv.wait_for(lock, std::chrono::milliseconds(20));
        if (console_stop_pending()) {
            lock.unlock();
            stop_pieces(ps);
        }
        long n = 0;
        for (const Told& t : ps.told) n += t.count.load();
        if (n >= 10) offer_progress(n);
    }
    lock.unlock();
    join_helpers(ps);
}

// A helper's memory becomes the store's; false when memory ran out for that (or it had none).
bool take_over_helper_memory(Pieces& ps, unsigned k) {
    VokChain memory;
    memory.memory = ps.helper_memory[k - 1];
    ps.helper_memory[k - 1] = nullptr;
    return memory.memory && vok_db_chain_link(memory);
}

void stop_pieces(Pieces& ps) {
    ps.stop.store(true);
    join_helpers(ps);
    bool memory = true;
    for (unsigned k = 1; k <= kHelpers; ++k)
        if (ps.helper_memory[k - 1] && !take_over_helper_memory(ps, k)) memory = false;
    if (memory) {
        for (Piece& p : ps.piece_of)
            if (!vok_db_chain_link(p.chain) || !p.complete) break;
    }
    console_poll();
    std::abort();  // not reached: the signal ends the program
}

long read_list(int fd, const struct stat* st) {
    const std::uint64_t size = st ? std::uint64_t(st->st_size) : 0;
    Pieces ps;
    ps.fd = fd;
    ps.size = size;
    ps.piece = piece_for_tests                                                      ? piece_for_tests
               : size >= kThreadsFrom && std::thread::hardware_concurrency() >= 2 ? kPiece
                                                                                   : 0;
    if (ps.piece) {
        // Pieces only where a line feed is the line end for sure: one in the first block.
        char buf[4096];
        const ssize_t got = ::pread(fd, buf, sizeof buf, 0);
        if (got <= 0 || !std::memchr(buf, '\n', std::size_t(got))) ps.piece = 0;
    }
    auto no_memory = [] {
        show_out_of_memory();
        last_stats.out_of_memory = true;
        return -1L;
    };
    try {
        ps.at.push_back(0);
        for (std::uint64_t a = 0; ps.piece && a < size;) {
            const std::uint64_t left = size - a;
            a += piece_for_tests ? ps.piece : std::max(kLastPiece, std::min(ps.piece, left / 8));
            ps.at.push_back(std::min(a, size));
        }
        if (ps.at.size() == 1) ps.at.push_back(size);
        ps.piece_of = std::vector<Piece>(ps.at.size() - 1);
    } catch (const std::bad_alloc&) {
        return no_memory();
    }
    Piece& first = ps.piece_of[0];
    first.to = ps.piece ? border_near(ps, ps.at[1]) : size;
    // The first piece, or the whole file read to its end as one pass reads it.
    std::unique_ptr<VokLineSplitter> lines(ps.piece ? new (std::nothrow) VokLineSplitter(fd, 0, first.to)
                                                    : new (std::nothrow) VokLineSplitter(fd));
    if (!lines || !lines->ok()) return no_memory();
    ps.next.store(1);
    HelperStart start[kHelpers];
    if (ps.piece_of.size() > 1) {
        const unsigned cpus = std::thread::hardware_concurrency();
        start_helpers(ps, start, std::min(kHelpers, cpus > 1 ? cpus - 1 : 1));
        plan_memory(ps, 0, 0, first.to);
    }

    vok_db_chain_begin(first.chain, false);
    VokLine line;
    const bool have = read_first(*lines, &line);
    take_pieces(ps, *lines, 0, &first, &line, have);
    lines.reset();
    wait_for_helpers(ps);

    // The pieces in the file's order, up to the first whose memory ran out. Without memory
    // to take over a helper's, its pieces are lost with it, and the list ends before the
    // first of them.
    bool lost[kThreads] = {};
    for (unsigned k = 1; k < kThreads; ++k) lost[k] = ps.helper_memory[k - 1] && !take_over_helper_memory(ps, k);
    long count = 0;
    const DUMMY* last = nullptr;
    bool ran_out = false;
    for (Piece& p : ps.piece_of) {
        if (lost[p.by]) ran_out = true;
        if (ran_out) {
            if (lost[p.by])
                p.chain = VokChain{};  // its memory is gone already
            else
                vok_db_chain_drop(p.chain);
            continue;
        }
        const DUMMY* tail = p.chain.last;
        vok_db_chain_link(p.chain);
        last_stats.lines_skipped += p.stats.lines_skipped;
        last_stats.fields_cut += p.stats.fields_cut;
        count += p.count;
        if (tail) last = tail;
        if (p.stats.out_of_memory) {
            ran_out = true;
            to_working_fields(p.failed_texts);  // as the step that failed left them
        }
    }
    if (ran_out) {
        console_progress_end();
        show_out_of_memory();
        last_stats.out_of_memory = true;
        return -1;
    }
    if (ps.piece && count >= 10) offer_progress(count);
    if (last) working_fields_from(last);  // the working fields hold the last record
    console_progress_end();
    return count;
}

}  // namespace

void vok_file_read_in_pieces(std::size_t bytes) { piece_for_tests = bytes; }

long ReadVokFile(const char* File_Name, VokReadInto into, int16_t (*step)()) {
    last_stats = VokReadStats{};
    const bool whole_list = into == VokReadInto::new_list;
    if (!File_Name || (into == VokReadInto::step && !step)) return -1;
    const int fd = vok_file_open(File_Name);
    if (fd < 0) {
        if (whole_list) vok_save_loaded(File_Name);  // a new file: the check knows it missing
        return -1;
    }
    // A list being filled from its file holds only part of it until the read is through.
    if (whole_list) Teilliste = true;
    struct PartOver {
        bool whole_list;
        ~PartOver() {
            if (whole_list) Teilliste = last_stats.out_of_memory;
        }
    } part_over{whole_list};
    // The file as it was when the read began is what the next save checks against.
    struct stat st;
    const bool st_ok = ::fstat(fd, &st) == 0;
    if (st_ok && st.st_size > 0) vok_db_expect_read(std::size_t(st.st_size));
    // However the read ends, the store stops planning for it.
    struct ReadOver {
        ~ReadOver() { vok_db_expect_read(0); }
    } read_over;
    const long count = whole_list ? read_list(fd, st_ok ? &st : nullptr)
                                  : read_records(fd, into == VokReadInto::merge, step);
    ::close(fd);
    // The file that becomes the list is what the next save checks against.
    if (whole_list)
        vok_save_loaded(File_Name, last_stats.lines_skipped > 0 || last_stats.fields_cut > 0, st_ok ? &st : nullptr);
    return count;
}
