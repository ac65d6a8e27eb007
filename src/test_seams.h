// The seams through which the tests reach into the program: keys from a script, a step that
// fails on purpose, counts of work done. Each is defined in the module it names; the program
// itself never calls them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---- console.cpp
// Keys come from the script and output is collected, converted to UTF-8 as a
// UTF-8 terminal would receive it. When the script runs out, ReadKey returns Escape and
// counts the overrun; after many overruns it aborts, so a looping dialog cannot hang a test.
struct ConsoleScript {
    std::vector<uint16_t> keys;
    std::size_t next = 0;
    std::string output;
    int overruns = 0;
    // Called each time a key is about to be taken, before `next` moves: a fuzzer checks the
    // program's state between keys there, and may still change keys[next].
    std::function<void()> before_key;
    // Each console_discard_typeahead: `next` and the output's length then. The keys stay, as
    // in a pipe; a test tells by these which key a terminal would have dropped.
    struct Discard {
        std::size_t next;
        std::size_t output;
    };
    std::vector<Discard> discards;
};
void console_use_script(ConsoleScript* script);
// File names in the set named as nl_langinfo(CODESET) names it ("UTF-8",
// "ISO-8859-1", "IBM437"); nullptr chooses from the locale again.
void console_set_name_charset(const char* codeset);

// ---- vok_arena.cpp
// Bytes taken from the system for blocks, for the tests.
std::size_t vok_arena_bytes();

// ---- vok_batch.cpp
// the n-th growth of the batch from now on fails (0 = the next one); -1 turns it
// off.
void vok_batch_fail_growth_after(long n);

// ---- vok_db.cpp
// the n-th allocation from now on fails (0 = the next one); -1 turns it off.
void vok_db_fail_allocation_after(long n);
// A merge's gathered records go in past the index from this many on (and from a
// quarter of the list's length on); 0 sets it back to its usual 4096.
void vok_db_batch_past_index_from(std::size_t n);
// Whether a merged record whose meaning list is the entry's is seen at once to add
// nothing (true, as usual), or goes through the comparison of each of its meanings.
void vok_db_same_meanings_at_once(bool on);
// The word comparisons made by the last search for a new entry's place (what keeps
// adding to a long ordered list fast).
long vok_db_last_place_comparisons();

// ---- vok_file.cpp
// after n lines have been written, every further write fails as on a full disk;
// -1 turns it off.
void vok_file_fail_write_after(long n);
// The plain load reads every file by its threads in pieces of this many bytes (as it reads
// a large file on a machine of several processors), whatever its size; 0 sets it back to its
// usual choice.
void vok_file_read_in_pieces(std::size_t bytes);

// ---- vok_index.cpp
// The word comparisons made by the last vok_index_place, for the tests.
long vok_index_last_comparisons();
// The n-th allocation of the index from now on fails (0 = the next one); -1 turns
// it off.
void vok_index_fail_allocation_after(long n);

// ---- vok_save.cpp
// Of the rewrite in place: fallocate is not supported; the write past the old end
// finds room for only `room` bytes (-1: for all it needs).
void vok_save_test_no_fallocate(bool on);
void vok_save_test_room_past_end(long room);
// Called after each piece of the new content that the rewrite in place has written (null:
// nothing).
void vok_save_test_after_chunk(void (*hook)());
// The final rename of the new content over the file fails.
void vok_file_fail_rename(bool fail);
