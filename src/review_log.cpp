// What the reader does with a log that is not as the writer leaves it (each has its test in
// unit/test_review_log.cpp, unit/test_schedule.cpp or fuzz/fuzz_review_log.cpp):
// - no log: every entry new;
// - a last line without its line end (a crash, a full disk): passed over, and the next
//   append begins with a line end, so that the torn line stays the only bad one;
// - a field missing or one too many, an unknown direction, verdict or flag, no word, a time
//   that is no time (no offset, hour 24, 30 February): the line passed over;
// - a line of a word no entry has (changed, deleted, another article or class): passed over;
// - a second answer the same day, a repeat, a line dated before the last counted one: kept
//   in the log, left out of the schedule;
// - a folder, a pipe or a device in the log's place: not read (no hang), not written;
// - bytes that are not UTF-8: compared as they stand, so they match no entry.
#include "review_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cp437.h"
#include "simd.h"

namespace {

long fixed_today = -1;  // set by review_today_set

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
long days_from_civil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + long(doe) - 719468;
}

// The civil date of a day (Howard Hinnant's civil_from_days).
void civil_from_days(long z, long* y, unsigned* m, unsigned* d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = long(yoe) + era * 400 + (*m <= 2);
}

bool leap(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(long y, int m) {
    static const int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : DAYS[m - 1];
}

constexpr int DAY_BEGINS_AT_HOUR = 4;

// Digits at s[0..n): their value, or -1.
int digits(const char* s, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// The day of a local time "YYYY-MM-DDTHH:MM:SS+HH:MM" (25 characters); -1 when malformed.
// Consecutive lines mostly share their date, so the last one is remembered.
long day_of_stamp(std::string_view s) {
    if (s.size() != 25 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' ||
        (s[19] != '+' && s[19] != '-') || s[22] != ':')
        return -1;
    const char* p = s.data();
    const int hh = digits(p + 11, 2), mi = digits(p + 14, 2), ss = digits(p + 17, 2);
    const int oh = digits(p + 20, 2), om = digits(p + 23, 2);
    if (hh < 0 || hh > 23 || mi < 0 || mi > 59 || ss < 0 || ss > 60 || oh < 0 || oh > 18 || om < 0 || om > 59)
        return -1;
    thread_local char last_date[10] = {};
    thread_local long last_day = -1;
    long day;
    if (last_day >= 0 && std::memcmp(last_date, p, 10) == 0) {
        day = last_day;
    } else {
        const int y = digits(p, 4), m = digits(p + 5, 2), d = digits(p + 8, 2);
        if (!review_day_of_date(y, m, d, &day)) return -1;
        std::memcpy(last_date, p, 10);
        last_day = day;
    }
    return hh < DAY_BEGINS_AT_HOUR ? day - 1 : day;
}

const char* const VERDICTS[5] = {"", "again", "hard", "good", "easy"};

uint32_t word4(const char* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// The verdicts by the low three bits of their first letter, which differ between the four:
// a verdict is looked up, not searched for, and checked without a branch on which it is (a
// long log's verdicts follow no pattern the processor could guess).
struct VerdictWord {
    uint32_t first4;  // the first four letters, as word4 reads them
    uint32_t size;    // 0: no verdict begins so
};
const VerdictWord VERDICT_BY_LETTER[8] = {
    {word4("hard"), 4}, {word4("agai"), 5}, {0, 0}, {0, 0}, {0, 0}, {word4("easy"), 4}, {0, 0}, {word4("good"), 4}};
constexpr Rating RATING_BY_LETTER[8] = {Rating::Hard, Rating::Again, Rating::Again, Rating::Again,
                                        Rating::Again, Rating::Easy,  Rating::Again, Rating::Good};

// The verdict of size bytes at p (4 or 5), which are followed by at least one more.
bool verdict_of(const char* p, std::size_t size, Rating* out) {
    const unsigned letter = unsigned(uint8_t(p[0])) & 7;
    const VerdictWord& v = VERDICT_BY_LETTER[letter];
    // "again" is the one of five letters; the byte after a verdict of four is the tab.
    const bool ok = (word4(p) == v.first4) & (size == v.size) & ((size == 4) | (p[4] == 'n'));
    *out = RATING_BY_LETTER[letter];
    return ok;
}

std::string stamp_of(const struct tm& t) {
    char buf[80];
    const int off = int(t.tm_gmtoff / 60) % (24 * 60);
    const int a = off < 0 ? -off : off;
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, off < 0 ? '-' : '+', a / 60, a % 60);
    return buf;
}

void fail(ReviewLogWriter& w, const char* what) {
    if (!w.failed) w.why = std::string(what) + ": " + std::strerror(errno);
    w.failed = true;
}

}  // namespace

std::string review_log_name(const char* vok_file) { return std::string(vok_file) + ".log"; }

bool review_day_of_date(int year, int month, int day, long* out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
    *out = days_from_civil(year, unsigned(month), unsigned(day));
    return true;
}

std::string review_day_text(long day) {
    long y = 0;
    unsigned m = 0, d = 0;
    civil_from_days(day, &y, &m, &d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04ld-%02u-%02u", y, m, d);
    return buf;
}

bool review_day_parse(const std::string& t, long* out) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    const int y = digits(t.data(), 4), m = digits(t.data() + 5, 2), d = digits(t.data() + 8, 2);
    return y >= 0 && m >= 0 && d >= 0 && review_day_of_date(y, m, d, out);
}

void review_today_set(long day) { fixed_today = day; }

namespace {

bool fixed_day(long* day) {
    if (fixed_today >= 0) {
        *day = fixed_today;
        return true;
    }
    const char* env = std::getenv("VOKABEL_TODAY");
    return env && review_day_parse(env, day);
}

}  // namespace

long review_today() {
    long day = 0;
    if (fixed_day(&day)) return day;
    const time_t now = std::time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    return day_of_stamp(stamp_of(t));
}

std::string review_log_stamp_now() {
    long today = 0;
    if (fixed_day(&today)) {
        // A fixed today: that day at noon, with the offset the zone has then.
        const time_t noon = time_t(today) * 86400 + 12 * 3600;
        struct tm u {};
        gmtime_r(&noon, &u);
        u.tm_isdst = -1;
        mktime(&u);  // fills in the zone's offset for that local time
        return stamp_of(u);
    }
    const time_t now = std::time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    return stamp_of(t);
}

namespace {

// Code page 437 as UTF-8, appended; printable ASCII, most of a key, as it stands.
void append_utf8(std::string& out, const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text);; ++p) {
        const unsigned char* q = p;
        while (*q >= 0x20 && *q < 0x7F) ++q;
        out.append(reinterpret_cast<const char*>(p), std::size_t(q - p));
        if (!*q) return;
        utf8_append(out, cp437::to_unicode(*q));
        p = q;
    }
}

}  // namespace

void review_log_key_append(std::string& out, const char* word, const char* article, const char* word_class) {
    append_utf8(out, word);
    out += '\t';
    append_utf8(out, article);
    out += '\t';
    append_utf8(out, word_class);
}

std::string review_log_key(const char* word, const char* article, const char* word_class) {
    std::string key;
    review_log_key_append(key, word, article, word_class);
    return key;
}

std::string review_log_line(const std::string& stamp, const ReviewAnswer& a) {
    std::string line = stamp;
    line += a.asked == 2 ? "\t1>2\t" : "\t2>1\t";
    line += review_log_key(a.word, a.article, a.word_class);
    line += '\t';
    line += VERDICTS[int(a.rating)];
    line += a.repeat ? "\trepeat\r\n" : "\tfirst\r\n";
    return line;
}

namespace {

// A log line holds exactly six tabs: after the time, after the direction, two in the key,
// before the verdict and before the flag. Finding them is most of a line's work, so the
// splitter finds them as it looks for the line end, and the fields are checked from them.
constexpr int LINE_TABS = 6;
constexpr uint32_t TIME_TAB = 25, DIRECTION_TAB = 29;  // the first two, after the time and the direction
constexpr std::size_t KEY = 30;                         // where the key begins

// line without its line end; tab[0..LINE_TABS) the places of its tabs when tabs == LINE_TABS.
bool parse_fields(std::string_view line, const uint32_t* tab, int tabs, ReviewRecord* out) {
    // The key holds a word, and the key and verdict are at least four letters each.
    if (tabs != LINE_TABS || tab[0] != TIME_TAB || tab[1] != DIRECTION_TAB || tab[2] == KEY || tab[4] < KEY + 4)
        return false;
    const char* const p = line.data();
    // "\t1>2" or "\t2>1" (the tab at 25 checked above), as one word each.
    const uint32_t direction = word4(p + 25);
    const bool two = direction == word4("\t1>2");
    if (!two && direction != word4("\t2>1")) return false;
    out->asked = 1 + two;
    // "first" or "repeat", and the verdict: sizes first, then the letters without a branch
    // on which it is (one answer in ten or so is a repeat, at random).
    const std::size_t flag = tab[5] + 1, flag_size = line.size() - flag;
    const std::size_t verdict = tab[4] + 1, verdict_size = tab[5] - verdict;
    if (flag_size - 5 > 1 || verdict_size - 4 > 1) return false;
    const bool repeat = flag_size == 6;
    const bool flag_ok = (word4(p + flag) == (repeat ? word4("repe") : word4("firs"))) &
                         (p[flag + 4] == (repeat ? 'a' : 't')) & (p[flag + flag_size - 1] == 't');
    if (!(verdict_of(p + verdict, verdict_size, &out->rating) & flag_ok)) return false;
    out->repeat = repeat;
    const long day = day_of_stamp(line.substr(0, 25));
    if (day < 0) return false;
    out->day = day;
    out->key = line.substr(KEY, tab[4] - KEY);
    return true;
}

// The tabs of line, one by one.
int find_tabs(std::string_view line, uint32_t* tab) {
    int n = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '\t') {
            if (n == LINE_TABS) return n + 1;
            tab[n++] = uint32_t(i);
        }
    return n;
}

#if defined(VOK_SSE2)
// The line ends and the tabs among the 64 bytes at p, as bits.
inline void masks64(const char* p, uint64_t* line_ends, uint64_t* tabs) {
    const __m128i lf = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t');
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    const auto bits = [](__m128i a, __m128i b, __m128i c, __m128i d, __m128i x) {
        return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, x)))) |
               uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(b, x)))) << 16 |
               uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(c, x)))) << 32 |
               uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(d, x)))) << 48;
    };
    *line_ends = bits(v0, v1, v2, v3, lf);
    *tabs = bits(v0, v1, v2, v3, tab);
}
#endif

}  // namespace

bool review_log_parse(std::string_view line, ReviewRecord* out) {
    uint32_t tab[LINE_TABS];
    return parse_fields(line, tab, find_tabs(line, tab), out);
}

std::size_t review_log_next(std::string_view data, std::size_t* pos, long* bad, ReviewRecord* out, std::size_t max) {
    const char* const d = data.data();
    const std::size_t size = data.size();
    std::size_t a = *pos, got = 0;
    while (got < max && a < size) {
        uint32_t tab[LINE_TABS];
        int tabs = -1;
        std::size_t lf = 0;
#if defined(VOK_SSE2)
        // Most lines are shorter than 64 bytes: their line end and tabs from four loads.
        if (a + 64 <= size) {
            uint64_t nl, t;
            masks64(d + a, &nl, &t);
            if (nl) {
                lf = a + std::size_t(__builtin_ctzll(nl));
                t &= (nl & -nl) - 1;
                // A log line's first two tabs are at their places and four more follow: taken
                // from the bits as they are, without a loop. Any other tabs make no log line,
                // which parse_fields says of a count of none.
                const uint64_t head = t & ((uint64_t(1) << KEY) - 1);
                const uint64_t r0 = t ^ head, r1 = r0 & (r0 - 1), r2 = r1 & (r1 - 1), r3 = r2 & (r2 - 1);
                tabs = 0;
                if (head == ((uint64_t(1) << TIME_TAB) | (uint64_t(1) << DIRECTION_TAB)) && r3 != 0 && (r3 & (r3 - 1)) == 0) {
                    tab[0] = TIME_TAB;
                    tab[1] = DIRECTION_TAB;
                    tab[2] = uint32_t(__builtin_ctzll(r0));
                    tab[3] = uint32_t(__builtin_ctzll(r1));
                    tab[4] = uint32_t(__builtin_ctzll(r2));
                    tab[5] = uint32_t(__builtin_ctzll(r3));
                    tabs = LINE_TABS;
                }
            }
        }
#endif
        if (tabs < 0) {
            const void* p = std::memchr(d + a, '\n', size - a);
            if (!p) {
                ++*bad;  // torn
                a = size;
                break;
            }
            lf = std::size_t(static_cast<const char*>(p) - d);
        }
        std::size_t e = lf;
        if (e > a && d[e - 1] == '\r') --e;
        const std::string_view line(d + a, e - a);
        if (tabs < 0) tabs = find_tabs(line, tab);
        if (parse_fields(line, tab, tabs, &out[got]))
            ++got;
        else
            ++*bad;
        a = lf + 1;
    }
    *pos = a;
    return got;
}

ReviewLogFile::~ReviewLogFile() {
    if (fd >= 0) ::close(fd);
}

bool review_log_open(const std::string& path, ReviewLogFile* out, std::string* why) {
    if (out->fd >= 0) ::close(out->fd);
    out->fd = -1;
    out->size = 0;
    out->missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            out->missing = true;
            return true;
        }
        *why = std::strerror(errno);
        return false;
    }
    // A pipe or a device in its place would never end.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = "not a regular file";
        ::close(fd);
        return false;
    }
    out->fd = fd;
    out->size = std::size_t(st.st_size);
    return true;
}

ReviewLogPiece::ReviewLogPiece(const ReviewLogFile& file, std::size_t from, std::size_t to, std::string& buffer,
                               std::size_t chunk)
    : file_(file), to_(std::min(to, file.size)), chunk_(std::max<std::size_t>(chunk, 1)), buffer_(buffer),
      base_(from > 0 ? from - 1 : 0), end_(file.size), started_(from == 0),
      done_(file.fd < 0 || from >= to_) {}

bool ReviewLogPiece::next(std::string_view* lines) {
    if (done_) return false;
    // What was handed out goes; the beginning of a line after it moves to the front.
    if (given_ > 0) {
        std::memmove(&buffer_[0], &buffer_[given_], used_ - given_);
        base_ += given_;
        used_ -= given_;
        given_ = 0;
    }
    const auto give = [&](std::size_t n, bool last) {
        given_ = n;
        done_ = last;
        *lines = std::string_view(buffer_.data(), n);
        return n > 0;
    };
    for (;;) {
        const std::size_t at = base_ + used_;
        if (at < end_) {
            // Past the piece's end only as far as its last line is likely to go.
            std::size_t want = std::min(chunk_, end_ - at);
            if (at < to_) want = std::min(want, to_ + 4096 - at);
            if (buffer_.size() < used_ + want) buffer_.resize(used_ + want);
            const ssize_t n = ::pread(file_.fd, &buffer_[used_], want, off_t(at));
            if (n < 0) {
                if (errno == EINTR) continue;
                error = errno;
                done_ = true;
                return false;
            }
            if (n == 0) end_ = at;  // cut short since it was opened
            used_ += std::size_t(n);
        }
        const bool eof = base_ + used_ >= end_;
        const char* d = buffer_.data();
        if (!started_) {
            // The piece's first line begins after the first line end from byte from - 1 on.
            const void* lf = std::memchr(d, '\n', used_);
            if (!lf) {
                if (eof) return give(0, true);
                base_ += used_;
                used_ = 0;
                continue;
            }
            const std::size_t skip = std::size_t(static_cast<const char*>(lf) - d) + 1;
            std::memmove(&buffer_[0], &buffer_[skip], used_ - skip);
            base_ += skip;
            used_ -= skip;
            started_ = true;
        }
        if (base_ >= to_) return give(0, true);  // the lines from here on are the next piece's
        if (to_ - 1 < base_ + used_) {
            // The piece's last line holds byte to - 1.
            const std::size_t k = to_ - 1 - base_;
            if (const void* lf = std::memchr(d + k, '\n', used_ - k))
                return give(std::size_t(static_cast<const char*>(lf) - d) + 1, true);
            if (eof) return give(used_, true);  // torn: the parse counts it
            continue;
        }
        if (eof) return give(used_, true);
        std::size_t whole = used_;
        while (whole > 0 && d[whole - 1] != '\n') --whole;
        if (whole > 0) return give(whole, false);
        // A line longer than what has been read: read on.
    }
}

bool review_log_read(const std::string& path, ReviewLogRead* out, std::string* why) {
    *out = ReviewLogRead{};
    ReviewLogFile file;
    if (!review_log_open(path, &file, why)) return false;
    out->missing = file.missing;
    auto copy = std::make_shared<std::string>();
    std::string buffer;
    ReviewLogPiece piece(file, 0, file.size, buffer);
    for (std::string_view lines; piece.next(&lines);) copy->append(lines);
    if (piece.error) {
        *why = std::strerror(piece.error);
        return false;
    }
    out->data = *copy;
    out->owner = copy;
    return true;
}

bool review_log_append(ReviewLogWriter& w, const std::string& line) {
    if (w.failed) return false;
    std::string out;
    if (w.fd < 0) {
        // Read access only to look at the last byte; a log we may only write is written.
        w.fd = ::open(w.path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (w.fd < 0 && errno == EACCES) w.fd = ::open(w.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (w.fd < 0) {
            fail(w, "open");
            return false;
        }
        struct stat st {};
        char last = '\n';
        if (fstat(w.fd, &st) == 0 && st.st_size > 0 && ::pread(w.fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
            out = "\r\n";
    }
    out += line;
    for (;;) {
        const ssize_t n = ::write(w.fd, out.data(), out.size());
        if (n == ssize_t(out.size())) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n >= 0) errno = ENOSPC;  // a short write: the disk is full
        fail(w, "write");
        return false;
    }
}

bool review_log_close(ReviewLogWriter& w) {
    bool ok = true;
    if (w.fd >= 0) {
        if (::fsync(w.fd) != 0) {
            fail(w, "fsync");
            ok = false;
        }
        ::close(w.fd);
        w.fd = -1;
    }
    return ok;
}
