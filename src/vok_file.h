// The vocabulary file: reading it into the store, and writing the list to a descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Bytes of one line that the reader keeps; the rest of a longer line is skipped, so a binary
// file without line ends cannot take the memory. The writer never writes more than 186.
constexpr std::size_t VOK_LINE_CAP = 64 * 1024;

// Bytes readable from the start of a line that the splitter's quick way hands out (the line
// itself, what follows it in the block, and the block's padding): enough that any text of a
// record line can be copied in one fixed-size piece (see VOK_ARENA_WIDE).
constexpr std::size_t VOK_LINE_READABLE = 256;

// One line as the reader sees it: split at line feed, the carriage return before it dropped
// (in input that holds no line feed at all, split at every carriage return instead; elsewhere
// a lone carriage return is a byte of the line), cut to VOK_LINE_CAP bytes, NUL bytes dropped;
// a last line without a line end counts. `text` is not terminated and stays valid until the
// next vok_next_line on the same splitter.
struct VokLine {
    const char* text;
    std::size_t len;
    bool cut;          // longer than VOK_LINE_CAP: the rest of the line was skipped
    bool nul_dropped;  // held NUL bytes, which were dropped
    // What the splitter already knows of the line's "|": -1 nothing (vok_record_bars tells),
    // 0 fewer than six, 6 the first six are in bar.
    int bars;
    const char* bar[6];
    std::size_t readable;  // bytes readable from text on: len, or VOK_LINE_READABLE and more
};

// The reader's line splitter, over a file descriptor (read in large blocks, nothing copied
// but a line that crosses two blocks) or over bytes in memory (nothing copied at all but a
// line with NUL bytes). Not copyable; the memory must outlive it.
struct VokLineSplitter {
    explicit VokLineSplitter(int fd);
    VokLineSplitter(const char* bytes, std::size_t n);
    // The n bytes of a file from offset `from` on, read by pread (the descriptor's position
    // stays), in input whose line end is the line feed: a part of a file for a thread of its
    // own. Split as the whole file is, when the part begins at a line's start.
    VokLineSplitter(int fd, std::uint64_t from, std::uint64_t n);
    // Such a splitter on to another part of the same file (its buffers kept).
    void range(std::uint64_t from, std::uint64_t n);
    ~VokLineSplitter();
    VokLineSplitter(const VokLineSplitter&) = delete;
    VokLineSplitter& operator=(const VokLineSplitter&) = delete;

    bool ok() const;  // false when the read buffer could not be allocated

    int fd;
    char* own;          // the read buffer (descriptor) or null (memory)
    const char* data;   // data[pos, len) is not split yet
    std::size_t pos;
    std::size_t len;
    std::size_t nul_at;  // the first NUL byte at or after pos, or len
    bool at_end;         // the descriptor is used up
    bool skipping;       // the rest of a cut line is still to be skipped
    bool slow;           // skipping, or lines ending in CR: the quick way does not apply
    char* clean;         // a line with its NUL bytes dropped
    std::size_t readable;  // data[0, readable) may be read, past len too (the block's padding)
    std::size_t bytes_read;  // from the descriptor so far
    char line_end;           // '\n', or '\r' in input without any line feed
    bool line_end_known;     // decided at the first block
    bool ranged;             // a part of the file: read by pread from `at`, `left` bytes to go
    std::uint64_t at;
    std::uint64_t left;
};
// The next line into *out; false when the input is used up (a read error ends it too).
bool vok_next_line(VokLineSplitter& s, VokLine* out);

// The first six "|" of text[0, n) into bar; false when it has fewer, which makes the line
// no record for the reader.
bool vok_record_bars(const char* text, std::size_t n, const char* bar[6]);

// What the last ReadVokFile left out. Lines it could not place, whole or in part: record
// lines with fewer than six "|" (empty lines and lines of blanks only excepted), record lines
// with a further "|" after the sixth (the record before it is read), and a header of more
// than three words. Texts longer than an entry holds (words of the header longer than their
// value included), which were cut; a record line cut at VOK_LINE_CAP counts one cut text
// unless one of its texts is already counted. Whether the file had no header line, and
// whether the read stopped as memory ran out (the list then holds only part of the file).
struct VokReadStats {
    long lines_skipped = 0;
    long fields_cut = 0;
    bool no_header = false;
    bool out_of_memory = false;
};
VokReadStats vok_file_last_read_stats();

// Whether the first line of a file is its header: one that holds a "|" is a record (a file
// without a header line).
bool vok_header_line(const VokLine& line);

// Whether c can stand in a word of the header line: the header's words end at white space
// and the line at a line feed, so a language name or key-table name holding one would shift
// the words after it at the next start.
bool vok_header_word_char(char c);

// Opens name for reading as the reader does: only a regular file is read, so a directory, a
// device or a FIFO counts as a file that cannot be opened (reading /dev/zero would never
// end, a FIFO without a writer would wait). The descriptor, or -1: with errno set when the
// open failed, with *not_regular (when given) set when the name is no regular file.
int vok_file_open(const char* name, bool* not_regular = nullptr);

// Where ReadVokFile puts the records of a file.
enum class VokReadInto {
    // The list being filled from its file, as FirstAdd for each record would: Teilliste is
    // true while the read goes on and stays true when it stopped as memory ran out, and the
    // next save checks against the file as it was read.
    new_list,
    // Merged into the list, as vok_db_merge_add for each record would.
    merge,
    // Handed one at a time through the working fields to the caller's step.
    step,
};
// Reads File_Name into the list (or through step). Result: the number of record lines, or -1
// when the file cannot be opened or a step fails.
long ReadVokFile(const char* File_Name, VokReadInto into, int16_t (*step)() = nullptr);

// What the reader shows on the screen: the title when the records begin and the notice when
// memory runs out. The dialogs set both; unset, the reader shows nothing.
struct VokReadScreen {
    void (*title)(const char* text);
    void (*out_of_memory)();
};
void vok_file_set_screen(VokReadScreen screen);

// Writes the header and every entry of the list to fd, as the file holds them. 0 on success,
// else the errno of the failure; ECANCELED when stop (if given) said so between two records.
int vok_file_write_list(int fd, bool (*stop)() = nullptr);
// The German reason for a failed write, from its errno.
const char* vok_file_reason(int err);

