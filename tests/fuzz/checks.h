// Shared by the fuzz targets: a failed check, scratch folders, the list's invariants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "test_text.h"  // printable() shows bytes in a message

// A broken invariant: prints what broke and aborts, which libFuzzer records as a crash.
[[noreturn]] void fuzz_fail(const char* what, const std::string& detail = "");
#define FUZZ_CHECK(cond, detail)                                                 \
    do {                                                                         \
        if (!(cond)) fuzz_fail(#cond, detail);                                   \
    } while (0)

// A scratch folder of this process (make_scratch_dir), removed at exit.
const std::string& fuzz_scratch_dir();
// Writes bytes to path as they are; aborts when that fails.
void fuzz_write_file(const std::string& path, const void* data, std::size_t size);

// Checks the entry list: links both ways, Data_Last_Entry, Root's unused fields zero,
// every text terminated within its field. Returns the number of entries. Aborts on a fault.
std::size_t fuzz_check_list(const char* when);
// The list's order by vergleiche: 2 ascending with no word twice (entries that vergleiche
// calls equal are different words), 1 ascending with the same word twice (a file's order
// may have them), 0 out of order.
int fuzz_list_order();
// Two entries that hold the same word (vok_same_word: with their articles and word classes) in a list in order, shown for a
// message; empty when every word stands once. Different words that only sort as one may
// stand side by side.
std::string fuzz_word_twice();
// One entry's texts and statistics, and the whole list as copies, to compare before and after.
struct FuzzEntry {
    std::string s1, s2, a1, a2, thema, art;
    int16_t test, fehler, flag;
    bool operator==(const FuzzEntry& o) const {
        return s1 == o.s1 && s2 == o.s2 && a1 == o.a1 && a2 == o.a2 && thema == o.thema && art == o.art &&
               test == o.test && fehler == o.fehler && flag == o.flag;
    }
};
std::vector<FuzzEntry> fuzz_entries();
// Deletes every entry.
void fuzz_clear_list();

// The bytes WriteFile must write for the list and header as they stand.
std::string fuzz_file_image();
// The whole content of a file; aborts when it cannot be read.
std::string fuzz_read_file(const std::string& path);
