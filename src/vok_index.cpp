// The order index: checkpoints with running maxima, binary search, short walk.
#include "vok_index.h"

#include <cstdint>
#include <new>
#include <unordered_set>
#include <vector>

#include "util.h"

namespace {

constexpr std::size_t kStep = 2;             // entries between two checkpoints (a walk chases pointers)
constexpr long kLongWalk = 2 * long(kStep);  // a longer walk adds checkpoints along its way

// The first kKeyLength weights of a word under vergleiche (every weight is 0 or a letter
// from "A" to "Z"), five bits each, the first one highest, 0 past the end: two words whose
// keys differ compare as their keys, so most comparisons of the search need not read the
// word (each such read is a miss in a long list).
constexpr int kKeyLength = 12;
using Key = std::uint64_t;

struct KeyCodes {
    unsigned char code[256];
    KeyCodes() {
        for (int c = 0; c < 256; ++c) {
            const int w = c == 0 ? 0 : sonder(int16_t(c));
            code[c] = w == 0 ? 0 : (unsigned char)(w - 'A' + 1);
        }
    }
};
const KeyCodes key_codes;

Key key_of(const char* word) {
    Key k = 0;
    int i = 0;
    for (; i < kKeyLength && *word; ++i, ++word) k = k << 5 | key_codes.code[(unsigned char)*word];
    return k << (5 * (kKeyLength - i));
}

struct Checkpoint {
    DUMMY* entry;
    // The largest word up to and including `entry`: the word of the entry that holds it
    // (its own text, which lives as long as the entry; the search reads it without going
    // through the record), and its key.
    const char* max;
    Key key;
};

// The checkpoints in list order, in buckets of kBucket to 2 kBucket, so that checkpoints
// added in the middle (many words going into one stretch of the list) cost a bucket's share
// and not the whole index's.
constexpr std::size_t kBucket = 256;
using Bucket = std::vector<Checkpoint>;

struct Index {
    bool valid = false;
    std::vector<Bucket> buckets;         // none empty
    std::vector<const char*> last_max;   // each bucket's last maximum, side by side for the search
    std::vector<Key> last_key;           // and its key
    std::unordered_set<DUMMY*> watched;  // entries whose word trimming may still change
    std::uint64_t trims_seen = 0;        // trims_at_front() when the watched were last checked
};
Index idx;
long comparisons = 0;

int16_t compare(const char* word, const char* other) {
    ++comparisons;
    return vergleiche(word, other);
}

// compare, with the words' keys.
int16_t compare(const char* word, Key word_key, const char* other, Key other_key) {
    ++comparisons;
    if (word_key != other_key) return word_key > other_key ? 1 : -1;
    return vergleiche(word, other);
}

bool may_shift(const DUMMY* e) { return e->Sprache1[0] == ' ' || e->Sprache1[0] == '\t'; }

// The larger of a running maximum and an entry's word; the earlier one when they are equal.
const char* larger(const char* max, const DUMMY* e) {
    if (!max) return e->Sprache1;
    return vergleiche(e->Sprache1, max) == 1 ? e->Sprache1 : max;
}

void build() {
    vok_index_drop();
    idx.valid = true;
    idx.trims_seen = trims_at_front();
    try {
        std::size_t i = 0;
        const char* max = nullptr;
        for (DUMMY* e = Root.Next; e; e = e->Next) {
            max = larger(max, e);
            if (may_shift(e)) idx.watched.insert(e);
            if (++i % kStep == 0) {
                if (idx.buckets.empty() || idx.buckets.back().size() >= kBucket) {
                    idx.buckets.emplace_back();
                    idx.buckets.back().reserve(2 * kBucket);
                }
                idx.buckets.back().push_back(Checkpoint{e, max, key_of(max)});
            }
        }
        for (const Bucket& b : idx.buckets) {
            idx.last_max.push_back(b.back().max);
            idx.last_key.push_back(b.back().key);
        }
    } catch (const std::bad_alloc&) {
        vok_index_drop();  // the plain walk does without
    }
}

// True when the index may be used; false when no index fits into memory.
bool ready() {
    // Only a trim that stripped blanks from a front can have moved a watched word.
    if (idx.valid && trims_at_front() != idx.trims_seen) {
        for (const DUMMY* e : idx.watched)
            if (!may_shift(e)) {  // trimmed since: its place in the order may have moved
                vok_index_drop();
                break;
            }
        idx.trims_seen = trims_at_front();
    }
    if (!idx.valid) build();
    return idx.valid;
}

// `walked` entries after `start` all sort before the word searched for; every kStep-th of
// them becomes a checkpoint, with the running maximum from `max` on, put in front of
// checkpoint i of bucket b (b may be one past the last bucket: at the end).
void add_checkpoints(std::size_t b, std::size_t i, DUMMY* start, const char* max, long walked) {
    try {
        Bucket neu;
        DUMMY* e = start->Next;
        for (long k = 1; k <= walked; ++k, e = e->Next) {
            max = larger(max, e);
            if (k % long(kStep) == 0) neu.push_back(Checkpoint{e, max, key_of(max)});
        }
        if (neu.empty()) return;
        if (idx.buckets.empty()) idx.buckets.emplace_back();
        if (b == idx.buckets.size()) {
            b = idx.buckets.size() - 1;
            i = idx.buckets[b].size();
        }
        if (idx.last_max.size() < idx.buckets.size()) {
            idx.last_max.push_back(nullptr);
            idx.last_key.push_back(0);
        }
        Bucket& bucket = idx.buckets[b];
        bucket.insert(bucket.begin() + long(i), neu.begin(), neu.end());
        if (bucket.size() > 2 * kBucket) {  // split in halves
            Bucket rest(bucket.begin() + long(bucket.size() / 2), bucket.end());
            bucket.resize(bucket.size() / 2);
            idx.last_max.insert(idx.last_max.begin() + long(b) + 1, rest.back().max);
            idx.last_key.insert(idx.last_key.begin() + long(b) + 1, rest.back().key);
            idx.buckets.insert(idx.buckets.begin() + long(b) + 1, std::move(rest));
        }
        idx.last_max[b] = idx.buckets[b].back().max;
        idx.last_key[b] = idx.buckets[b].back().key;
    } catch (const std::bad_alloc&) {
        vok_index_drop();
    }
}

}  // namespace

void vok_index_drop() {
    if (!idx.valid) return;  // already empty: deleting a whole list stays cheap
    idx.valid = false;
    // Swapping with empty containers releases their memory without allocating.
    std::vector<Bucket>().swap(idx.buckets);
    std::vector<const char*>().swap(idx.last_max);
    std::vector<Key>().swap(idx.last_key);
    std::unordered_set<DUMMY*>().swap(idx.watched);
}

void vok_index_linked(DUMMY* e) {
    if (!idx.valid || !may_shift(e)) return;
    try {
        idx.watched.insert(e);
    } catch (const std::bad_alloc&) {
        vok_index_drop();
    }
}

long vok_index_last_comparisons() { return comparisons; }

DUMMY* vok_index_place(const char* word, int16_t* cmp) {
    *cmp = 1;
    comparisons = 0;
    if (!ready()) {
        for (DUMMY* e = Root.Next; e; e = e->Next) {
            const int16_t c = compare(word, e->Sprache1);
            if (c != 1) {
                *cmp = c;
                return e;
            }
        }
        return nullptr;
    }
    // The first checkpoint whose maximum does not sort before the word: every entry up to the
    // one before it sorts before the word. First its bucket, by the bucket's last maximum.
    const std::vector<Bucket>& bs = idx.buckets;
    const Key key = key_of(word);
    std::size_t b = 0;
    std::size_t hi = bs.size();
    while (b < hi) {
        const std::size_t mid = b + (hi - b) / 2;
        if (compare(word, key, idx.last_max[mid], idx.last_key[mid]) == 1)
            b = mid + 1;
        else
            hi = mid;
    }
    std::size_t i = 0;
    if (b < bs.size()) {
        hi = bs[b].size() - 1;  // that one does not sort before the word
        while (i < hi) {
            const std::size_t mid = i + (hi - i) / 2;
            if (compare(word, key, bs[b][mid].max, bs[b][mid].key) == 1)
                i = mid + 1;
            else
                hi = mid;
        }
    }
    // The checkpoint before it, or the start.
    const Checkpoint* before = i > 0 ? &bs[b][i - 1] : b > 0 ? &bs[b - 1].back() : nullptr;
    DUMMY* start = before ? before->entry : &Root;
    const char* start_max = before ? before->max : nullptr;
    long walked = 0;
    DUMMY* e = start->Next;
    for (; e; e = e->Next, ++walked) {
        const int16_t c = compare(word, e->Sprache1);
        if (c != 1) {
            *cmp = c;
            break;
        }
    }
    if (walked > kLongWalk) add_checkpoints(b, i, start, start_max, walked);
    return e;
}
