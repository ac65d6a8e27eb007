// The records of a merge, gathered to go into the list in the order of their words (used by
// vok_db only).
//
// Records that go into the list in the order of their words go one after the other into
// the same few places, instead of each to a place of its own all over a long list. The
// batch keeps them with their keys in one array that grows in place (the system moves its
// pages, nothing is copied), sorts them once, and gives its memory back when cleared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vok_index.h"
#include "state.h"

struct VokBatchItem {
    VokIndexKey key;      // of the record's word
    DUMMY* record;
    std::uint64_t order;  // the record's place in the batch as it came
};

// Appends a record with the key of its word; false when memory ran out (the batch is as it
// was).
bool vok_batch_push(DUMMY* record, const VokIndexKey& key);
std::size_t vok_batch_size();
// The records, as they came, or after vok_batch_sort in the order of their words (records
// whose words vergleiche calls equal in the order they came).
VokBatchItem* vok_batch_items();
void vok_batch_sort();
// Empties the batch and gives its memory back.
void vok_batch_clear();

