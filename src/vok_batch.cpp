// The records of a merge, gathered to go into the list in the order of their words.
#include "vok_batch.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <sys/mman.h>

#include "fail_seam.h"
#include "test_seams.h"
#include "util.h"

namespace {

// The first piece of the array; it doubles from there.
constexpr std::size_t kFirstBytes = std::size_t(2) << 20;

VokBatchItem* items = nullptr;
std::size_t count = 0;
std::size_t capacity = 0;  // items
FailSeam growth_seam;

bool grow() {
    if (!growth_seam.allows()) return false;
    const std::size_t old_bytes = capacity * sizeof(VokBatchItem);
    const std::size_t new_bytes = old_bytes ? 2 * old_bytes : kFirstBytes;
    void* m = old_bytes ? ::mremap(items, old_bytes, new_bytes, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, new_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return false;
#ifdef MADV_HUGEPAGE
    // A large batch is filled and sorted all over; the first piece takes small pages, so that
    // a small batch costs only the pages it fills.
    if (old_bytes) ::madvise(m, new_bytes, MADV_HUGEPAGE);
#endif
    items = static_cast<VokBatchItem*>(m);
    capacity = new_bytes / sizeof(VokBatchItem);
    return true;
}

// By the keys alone, as they came where the keys tie: no word is read.
struct ByKey {
    bool operator()(const VokBatchItem& x, const VokBatchItem& y) const {
        if (x.key.a != y.key.a) return x.key.a < y.key.a;
        if (x.key.b != y.key.b) return x.key.b < y.key.b;
        return x.order < y.order;
    }
};

// Among items whose keys tie: by the keys of their words' next 24 characters (put in place
// of their keys), then by the words, as they came where vergleiche calls them equal.
struct ByTail {
    bool operator()(const VokBatchItem& x, const VokBatchItem& y) const {
        if (x.key.a != y.key.a) return x.key.a < y.key.a;
        if (x.key.b != y.key.b) return x.key.b < y.key.b;
        const int16_t c = vergleiche(x.record->Sprache1, y.record->Sprache1);
        return c != 0 ? c == -1 : x.order < y.order;
    }
};

// The words of a run of tying keys have the same weights in their first kKeyed characters
// (vergleiche weighs the end of a text as 0), so their order is that of the rest.
constexpr std::size_t kKeyed = 24;

VokIndexKey tail_key(const char* word) {
    return strnlen(word, kKeyed) == kKeyed ? vok_index_key(word + kKeyed) : VokIndexKey{0, 0};
}

// Sorts items[from, to), whose keys tie, by their words: asks for the records and then for
// the words first, so that the misses come together.
void sort_tie(VokBatchItem* from, VokBatchItem* to) {
    for (VokBatchItem* x = from; x != to; ++x) __builtin_prefetch(x->record);
    for (VokBatchItem* x = from; x != to; ++x) __builtin_prefetch(x->record->Sprache1);
    const VokIndexKey key = from->key;
    for (VokBatchItem* x = from; x != to; ++x) x->key = tail_key(x->record->Sprache1);
    std::sort(from, to, ByTail{});
    for (VokBatchItem* x = from; x != to; ++x) x->key = key;
}

}  // namespace

bool vok_batch_push(DUMMY* record, const VokIndexKey& key) {
    if (count == capacity && !grow()) return false;
    items[count] = VokBatchItem{key, record, count};
    ++count;
    return true;
}

std::size_t vok_batch_size() { return count; }

VokBatchItem* vok_batch_items() { return items; }

namespace {

// After the sort by keys: each run of tying keys by its words.
void sort_ties() {
    std::size_t from = 0;
    for (std::size_t i = 1; i <= count; ++i)
        if (i == count || items[i].key.a != items[from].key.a || items[i].key.b != items[from].key.b) {
            if (i - from > 1) sort_tie(items + from, items + i);
            from = i;
        }
}

}  // namespace

void vok_batch_sort() {
    // First into buckets by the first weights (a pass to count, one to move in place), then
    // each bucket, small enough to stay in the cache, by the whole order.
    constexpr int kBucketBits = 12;
    constexpr int kShift = 60 - kBucketBits;  // the keys' first halves hold 60 bits
    if (count < (std::size_t(1) << kBucketBits)) {
        std::sort(items, items + count, ByKey{});
        sort_ties();
        return;
    }
    // Kept outside the stack and the heap: the sort cannot run out of memory.
    static std::array<std::size_t, std::size_t(1) << kBucketBits> next, end;
    end.fill(0);
    auto bucket = [](const VokBatchItem& x) { return std::size_t(x.key.a >> kShift); };
    for (std::size_t i = 0; i < count; ++i) ++end[bucket(items[i])];
    std::size_t at = 0;
    for (std::size_t b = 0; b < next.size(); ++b) {
        next[b] = at;
        at += end[b];
        end[b] = at;
    }
    for (std::size_t b = 0; b < next.size(); ++b)
        while (next[b] < end[b]) {
            VokBatchItem& x = items[next[b]];
            const std::size_t d = bucket(x);
            if (d == b)
                ++next[b];
            else
                std::swap(x, items[next[d]++]);
        }
    std::size_t from = 0;
    for (std::size_t b = 0; b < end.size(); from = end[b++])
        if (end[b] - from > 1) std::sort(items + from, items + end[b], ByKey{});
    sort_ties();
}

void vok_batch_clear() {
    if (items) ::munmap(items, capacity * sizeof(VokBatchItem));
    items = nullptr;
    count = capacity = 0;
}

void vok_batch_fail_growth_after(long n) { growth_seam.fail_after(n); }
