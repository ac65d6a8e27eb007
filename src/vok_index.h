// The order index of the entry list (used by vok_db only).
//
// AddDatensatz must give the result of the walk from Root.Next (the first entry that does
// not sort before the new word under vergleiche), but must not walk the whole list for every
// entry. The index keeps checkpoints, every 2 entries in list order, each with the largest
// word up to it (a running maximum: the entry that holds it, no key copied). The maxima grow
// along the list whatever its order, so a binary search finds the first checkpoint whose
// maximum does not sort before the word; every entry up to the checkpoint before it sorts
// before the word, and the first one that does not lies between the two: a short walk finds
// it. So the result is the walk's on any list, in order or not.
//
// Its rule: the index compares the entries' own words, so anything that changes a word in
// place must tell it (vok_db_text_changed, which drops it), and anything that unlinks an
// entry must drop it (the store's unlink does).
// Trimming (trim, Match, gleich) changes a word's order only when it strips blanks or tabs
// from its front; the entries whose word begins with one are watched and checked before the
// index is used, so trimming needs no call. A new entry linked where vok_index_place put it
// keeps every maximum right (every checkpoint behind it has one that does not sort before
// it); an entry appended behind the list changes no checkpoint. A dropped index is rebuilt
// in one pass at its next use.
// Each maximum also carries the weights of its word's first characters, packed into a
// number, so that the binary search reads a word only where two such fronts are equal.
#pragma once

#include <cstdint>

#include "vokabel.h"

// The place of word by the walk: the first entry E for which vergleiche(word, E's word) is
// not 1, or null when every entry sorts before it. *cmp receives that comparison (1 for null).
DUMMY* vok_index_place(const char* word, int16_t* cmp);
// After linking e into the list (where vok_index_place put it, or at the end).
void vok_index_linked(DUMMY* e);
// Before unlinking an entry, and after a word changed in place other than by trimming.
void vok_index_drop();

// The word comparisons made by the last vok_index_place, for the tests.
long vok_index_last_comparisons();
