// The review log beside a vocabulary file (FILE.vok.log): one UTF-8 line per judged answer,
// appended by the program's quiz and by vokabel-tool learn. It holds nothing but the answers;
// deleting it loses the schedule, never a word. A line, fields separated by tabs, CR LF:
//
//   2027-01-02T16:45:12+01:00  2>1  Haus  das  Sub.  good  first
//
// the local time with its offset, the direction (the language shown > the language asked),
// the entry's language-1 word, article and word class as stored (what the same-word rule
// compares), the verdict (again, hard, good, easy) and "first" or "repeat" (asked again
// within the same run).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "fsrs.h"

// The log that belongs to a vocabulary file.
std::string review_log_name(const char* vok_file);

// --- Days. A day begins at 4:00 local time, so a late evening still counts as the day
// before. Days are counted from 1970-01-01.

// The day of a civil date; false for a date that does not exist.
bool review_day_of_date(int year, int month, int day, long* out);
// A day as "YYYY-MM-DD".
std::string review_day_text(long day);
// "YYYY-MM-DD" as a day; false when it is no such date.
bool review_day_parse(const std::string& text, long* out);
// Today: the day set by review_today_set, else the environment's VOKABEL_TODAY
// (YYYY-MM-DD), else the clock's.
long review_today();
void review_today_set(long day);

// --- Lines.

struct ReviewAnswer {
    int asked = 1;  // the language typed: 1 or 2
    const char* word;  // the entry's language-1 word, article and word class (code page 437)
    const char* article;
    const char* word_class;
    Rating rating = Rating::Good;
    bool repeat = false;
};

// The time of an answer given now: the clock's local time, or on a fixed today that day
// at noon. "2027-01-02T16:45:12+01:00".
std::string review_log_stamp_now();
// One whole line, CR LF included.
std::string review_log_line(const std::string& stamp, const ReviewAnswer& a);

// One line as read back. key is the word, article and word class as UTF-8, tab-separated,
// a view into the line.
struct ReviewRecord {
    long day = 0;
    int asked = 1;
    std::string_view key;
    Rating rating = Rating::Good;
    bool repeat = false;
};
// The key an entry's lines carry (UTF-8 word, article, word class, tab-separated).
std::string review_log_key(const char* word, const char* article, const char* word_class);
// The same appended to out: the schedule puts every entry's key into one string.
void review_log_key_append(std::string& out, const char* word, const char* article, const char* word_class);

// Parses one line without its line end; false for anything that is not a whole log line.
bool review_log_parse(std::string_view line, ReviewRecord* out);

struct ReviewLogRead {
    std::string_view data;        // the whole file; the records' keys point into it
    std::shared_ptr<void> owner;  // the copy data lives in
    bool missing = false;         // no log yet
};
// Reads the whole log; false (with why) only when it exists and cannot be read.
bool review_log_read(const std::string& path, ReviewLogRead* out, std::string* why);

// The log opened for reading in pieces, each by a thread of its own. It is read, not mapped:
// a log that another program cuts short meanwhile simply ends sooner. A log that grows
// meanwhile is read as far as it went when it was opened (a line being written then is
// torn).
struct ReviewLogFile {
    int fd = -1;
    std::size_t size = 0;
    bool missing = false;  // no log yet
    ReviewLogFile() = default;
    ReviewLogFile(const ReviewLogFile&) = delete;
    ReviewLogFile& operator=(const ReviewLogFile&) = delete;
    ~ReviewLogFile();
};
// False (with why) only when the log exists and cannot be read.
bool review_log_open(const std::string& path, ReviewLogFile* out, std::string* why);

// The lines that begin at from .. to - 1 of an open log, read a buffer at a time: every line
// of the log is in exactly one of the pieces that cut it at any places.
struct ReviewLogPiece {
    // buffer: the caller's, so that a thread reading many pieces keeps one.
    ReviewLogPiece(const ReviewLogFile& file, std::size_t from, std::size_t to, std::string& buffer,
                   std::size_t chunk = 128 << 10);
    // The next whole lines of the piece (the last one may be the log's torn end); false at
    // the piece's end. A failed read ends the piece and sets error.
    bool next(std::string_view* lines);
    int error = 0;  // errno of a failed read

  private:
    const ReviewLogFile& file_;
    std::size_t to_, chunk_;
    std::string& buffer_;
    std::size_t base_;       // the file offset of buffer_[0]
    std::size_t used_ = 0;   // bytes in buffer_ read from the file
    std::size_t given_ = 0;  // of them handed out as lines
    std::size_t end_;        // the file's size, or where it was found cut short
    bool started_, done_;
};

// Reads the records of data from *pos on, up to max of them, into out; returns how many.
// *pos moves past the lines read; a line that is not a log line and a last line without its
// line end (a crash or a full disk cut it) are passed over and counted in *bad.
std::size_t review_log_next(std::string_view data, std::size_t* pos, long* bad, ReviewRecord* out, std::size_t max);

// Calls f(record) for every whole line of data, in order (bad lines as review_log_next).
template <class F>
void review_log_each(std::string_view data, long* bad, F&& f) {
    constexpr std::size_t BATCH = 256;
    ReviewRecord batch[BATCH];
    std::size_t pos = 0;
    while (pos < data.size()) {
        const std::size_t n = review_log_next(data, &pos, bad, batch, BATCH);
        for (std::size_t i = 0; i < n; ++i) f(batch[i]);
    }
}

// --- Appending. Each line goes out in one write() on a descriptor opened with O_APPEND, so
// two programs appending at once never mix their lines.
struct ReviewLogWriter {
    std::string path;
    int fd = -1;
    bool failed = false;  // a line could not be written; the rest of the run writes none
    std::string why;      // the first failure's reason
};
// Appends one line (from review_log_line); false when it could not be written. A log whose
// last line was torn gets a line end first, so the torn line stays the only bad one.
bool review_log_append(ReviewLogWriter& w, const std::string& line);
// Syncs and closes the log; false when the sync failed (also noted in w). The writer can be
// used again.
bool review_log_close(ReviewLogWriter& w);
