// The store's own memory for entries and their words (used by vok_db only).
//
// Records come from a pool, words from large blocks with exactly their length plus the
// terminator. Released records and words are kept for reuse (words by their size), and
// vok_arena_clear drops every block at once when the list is emptied. Nothing outside the
// store allocates or releases entries or words.
#pragma once

#include <cstddef>

#include "state.h"

// A record, uninitialised; null when memory ran out.
DUMMY* vok_arena_record();
void vok_arena_release_record(DUMMY* r);
// A text shorter than this, with at least this many bytes readable at it (`readable`), is
// copied in one piece of this size: a copy of a fixed size costs no branches on the length.
constexpr std::size_t VOK_ARENA_WIDE = 80;
// A copy of text[0, n) with a terminator after it; null when memory ran out.
char* vok_arena_text(const char* text, std::size_t n, std::size_t readable = 0);
char* vok_arena_text(const char* text);
// vok_arena_text for a language-1 word: kept in blocks apart from the other texts, so that
// walking the words of many entries reads little else.
char* vok_arena_word(const char* text, std::size_t n, std::size_t readable = 0);
// Gives a word back. Its space (its length now plus the terminator: a word trimmed in place
// gives back less than it took, which is safe) serves a later word of that size.
void vok_arena_release_text(char* text);
// Drops every block. Only when no entry is left.
void vok_arena_clear();

// About this many bytes of a file are coming into the list (a hint the reader gives; 0 when
// the read is over): for a large file the first blocks take huge pages too, so filling them
// costs a few page faults instead of a thousand. While it reads on, the reader says how much
// of the file it has read (vok_arena_progress): a block that the rest of the file will not
// fill by half takes small pages, so that only its used part costs memory.
void vok_arena_expect(std::size_t bytes);
void vok_arena_progress(std::size_t bytes_read);
// About this many bytes more than read so far are coming (a thread that shares the read with
// another and takes on more).
void vok_arena_coming(std::size_t bytes);

// Memory of its own for a part of a large read that a thread of its own fills: the thread
// takes its records and words from the part (vok_arena_part_use; null: from the store's again),
// and when the part is read its blocks become the store's (vok_arena_part_join, false when
// memory ran out for that: the part stays as it was) or are dropped with everything in them.
// Only the thread that uses a part touches it until it is joined or dropped.
struct VokArenaPart;
VokArenaPart* vok_arena_part_new();  // null when memory ran out
void vok_arena_part_use(VokArenaPart* part);
bool vok_arena_part_join(VokArenaPart* part);
void vok_arena_part_drop(VokArenaPart* part);

// A block of VOK_BLOCK bytes at a VOK_BLOCK boundary, so that it can be one huge page: on
// one where `huge` asks and the system gives it. Null when memory ran out. The store's
// records, words and order index take their memory in such blocks.
constexpr std::size_t VOK_BLOCK = std::size_t(2) << 20;
void* vok_block_new(bool huge);
void vok_block_delete(void* b);
