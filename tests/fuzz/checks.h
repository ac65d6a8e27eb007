// Shared by the fuzz targets: a failed check, scratch folders, the list's invariants.
#pragma once

#include <cstddef>
#include <string>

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
// Two entries that hold the same word (vok_same_word) in a list in order, shown for a
// message; empty when every word stands once. Different words that only sort as one may
// stand side by side.
std::string fuzz_word_twice();
// Deletes every entry.
void fuzz_clear_list();

// The bytes WriteFile must write for the list and header as they stand.
std::string fuzz_file_image();
// The whole content of a file; aborts when it cannot be read.
std::string fuzz_read_file(const std::string& path);
