// The order index of the entry list (used by vok_db only).
//
// AddDatensatz must give the result of the walk from Root.Next (the first entry that does
// not sort before the new word under vergleiche), but must not walk the whole list for every
// entry. Everything in front of the entry where the walk stops sorts before the word, and so
// before that entry: it is a front-runner, an entry whose word sorts after every word in
// front of it, and it is the first front-runner that does not sort before the word. The
// front-runners sort strictly upwards along the list, whatever its order, so the index keeps
// them (and only them) in a B+ tree and finds the walk's entry with one search down it, on
// any list, in order or not, without reading the list.
//
// A new entry linked where vok_index_place put it is a front-runner itself; the one it was
// put in front of stays one unless vergleiche calls the two equal. An entry appended behind
// the list is one when it sorts after the last one.
// Its rule: the index compares the entries' own words, so anything that changes a word in
// place must drop it (vok_index_drop), and anything that unlinks an entry must tell it
// first (the store's unlink calls vok_index_unlinking).
// Trimming (trim, Match, gleich) changes a word's order only when it strips blanks or tabs
// from its front; the entries whose word begins with one are watched and checked before the
// index is used, so trimming needs no call. A dropped index is rebuilt in one pass at its
// next use; when memory runs out it is dropped, and the plain walk does without.
// Each front-runner also carries the weights of its word's first characters, packed into
// numbers, so that the search reads a word only where two such fronts are equal.
#pragma once

#include <cstdint>

#include "state.h"

// The weights of a word's first 24 characters under vergleiche, packed into two numbers:
// two words whose keys differ compare as their keys do, so a comparison reads the words
// only where the keys tie.
struct VokIndexKey {
    std::uint64_t a;  // weights 1 to 12, five bits each in the low 60 bits, the first highest
    std::uint64_t b;  // weights 13 to 24, the same way
};
VokIndexKey vok_index_key(const char* word);
// vergleiche(word, other), given their keys.
int16_t vok_index_compare(const char* word, const VokIndexKey& k, const char* other, const VokIndexKey& ok);
// The place of word by the walk: the first entry E for which vergleiche(word, E's word) is
// not 1, or null when every entry sorts before it. *cmp receives that comparison (1 for null).
DUMMY* vok_index_place(const char* word, int16_t* cmp);
// vok_index_place for a word whose key is known already.
DUMMY* vok_index_place_keyed(const char* word, const VokIndexKey& k, int16_t* cmp);
// After linking e into the list (where the last vok_index_place for its word put it, or at
// the end; anywhere else drops the index).
void vok_index_linked(DUMMY* e);
// After linking e right behind an entry whose word vergleiche calls equal to e's (behind a
// run of equal words): e is no front-runner, and the entry behind it stays what it was.
void vok_index_linked_in_run(DUMMY* e);
// Before unlinking e: the index follows (or is dropped when that would take long).
void vok_index_unlinking(DUMMY* e);
// After a word changed in place other than by trimming, and before relinking an entry
// elsewhere than vok_index_place says.
void vok_index_drop();
// Counts the builds and drops of the index; 0 while there is none. Whatever a caller knows of
// where the walk stops holds as long as this stays the same and the list changes only by the
// links and unlinks it follows.
std::uint64_t vok_index_epoch();
// Whether the index is built now (else its next use builds it, walking the whole list).
bool vok_index_built();

