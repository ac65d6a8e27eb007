// The look-up index of a vocabulary file, kept in the user's cache folder
// ($XDG_CACHE_HOME/vokabel, else ~/.cache/vokabel) under a name made of the file's resolved
// path. It holds, for every record line after the header, where the line stands in the file
// and its language-1 word as the reader cuts it (trimmed), in file order, and the records
// sorted by their words folded as Match compares letters. It is used only while the file's
// device, inode, size and modification time are those it was built from; else it is built
// again in one pass over the file. No index (no cache folder, one that cannot be written, a
// line with NUL bytes, which the reader copies) means the caller scans the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LookupIndex {
    const char* map = nullptr;  // the whole index file
    std::size_t map_len = 0;
    std::uint64_t count = 0;  // records
    std::uint64_t file_size = 0;  // of the file it was made of
    std::string path;
    const unsigned char* records = nullptr;
    const std::uint32_t* sorted = nullptr;
    const char* words = nullptr;
    std::uint64_t words_len = 0;

    LookupIndex() = default;
    LookupIndex(const LookupIndex&) = delete;
    LookupIndex& operator=(const LookupIndex&) = delete;
    ~LookupIndex();
};

// Where the index of the file with this resolved path is kept; empty when there is no
// cache folder.
std::string lookup_index_path(const std::string& resolved);

// The index of name, open on fd: read from the cache, or built now and written there. False
// when there is none to use.
bool lookup_index_open(const std::string& name, int fd, LookupIndex& ix);

// Record i (file order): its line's offset and length in the file and its word; false when
// the index is damaged there (then lookup_index_drop removes it, so that the next look-up
// makes it again).
struct LookupRecord {
    std::uint64_t offset;
    std::uint32_t len;
    const char* word;  // NUL-terminated, trimmed
};
bool lookup_index_record(const LookupIndex& ix, std::uint64_t i, LookupRecord* out);
void lookup_index_drop(const LookupIndex& ix);

// The byte Match takes as the same as c in either case: two bytes that Match compares as
// the same letter fold to the same byte.
inline unsigned char lookup_fold(unsigned char c) { return static_cast<unsigned char>(c & 0x9F); }

// The positions in ix.sorted of the words whose folded form begins with the folded prefix
// (whole: is the folded prefix), as [*lo, *hi); false when a record on the way is damaged.
bool lookup_index_range(const LookupIndex& ix, const std::string& prefix, bool whole, std::uint64_t* lo,
                        std::uint64_t* hi);
