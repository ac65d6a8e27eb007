// The order index: checkpoints with running maxima, binary search, short walk.
#include "vok_index.h"

#include <new>
#include <unordered_set>
#include <vector>

#include "util.h"

namespace {

constexpr std::size_t kStep = 16;            // entries between two checkpoints
constexpr long kLongWalk = 2 * long(kStep);  // a longer walk adds checkpoints along its way

struct Checkpoint {
    DUMMY* entry;
    const DUMMY* max;  // the entry with the largest word up to and including `entry`
};

struct Index {
    bool valid = false;
    std::vector<Checkpoint> checkpoints;  // in list order
    std::unordered_set<DUMMY*> watched;   // entries whose word trimming may still change
};
Index idx;
long comparisons = 0;

int16_t compare(const char* word, const char* other) {
    ++comparisons;
    return vergleiche(word, other);
}

bool may_shift(const DUMMY* e) { return e->Sprache1[0] == ' ' || e->Sprache1[0] == '\t'; }

// The larger of two entries' words; the earlier one when they are equal.
const DUMMY* larger(const DUMMY* a, const DUMMY* b) {
    if (!a) return b;
    return vergleiche(b->Sprache1, a->Sprache1) == 1 ? b : a;
}

void build() {
    vok_index_drop();
    idx.valid = true;
    try {
        std::size_t i = 0;
        const DUMMY* max = nullptr;
        for (DUMMY* e = Root.Next; e; e = e->Next) {
            max = larger(max, e);
            if (may_shift(e)) idx.watched.insert(e);
            if (++i % kStep == 0) idx.checkpoints.push_back(Checkpoint{e, max});
        }
    } catch (const std::bad_alloc&) {
        vok_index_drop();  // the plain walk does without
    }
}

// True when the index may be used; false when no index fits into memory.
bool ready() {
    if (idx.valid) {
        for (const DUMMY* e : idx.watched)
            if (!may_shift(e)) {  // trimmed since: its place in the order may have moved
                vok_index_drop();
                break;
            }
    }
    if (!idx.valid) build();
    return idx.valid;
}

// `walked` entries after `start` all sort before the word searched for; every kStep-th of
// them becomes a checkpoint at position pos, with the running maximum from `max` on.
void add_checkpoints(std::size_t pos, DUMMY* start, const DUMMY* max, long walked) {
    try {
        std::vector<Checkpoint> neu;
        DUMMY* e = start->Next;
        for (long i = 1; i <= walked; ++i, e = e->Next) {
            max = larger(max, e);
            if (i % long(kStep) == 0) neu.push_back(Checkpoint{e, max});
        }
        idx.checkpoints.insert(idx.checkpoints.begin() + long(pos), neu.begin(), neu.end());
    } catch (const std::bad_alloc&) {
        vok_index_drop();
    }
}

}  // namespace

void vok_index_drop() {
    if (!idx.valid) return;  // already empty: deleting a whole list stays cheap
    idx.valid = false;
    // Swapping with empty containers releases their memory without allocating.
    std::vector<Checkpoint>().swap(idx.checkpoints);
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
    // Number of checkpoints whose maximum sorts before the word: every entry up to the last
    // of them does too.
    std::size_t lo = 0;
    std::size_t hi = idx.checkpoints.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (compare(word, idx.checkpoints[mid].max->Sprache1) == 1)
            lo = mid + 1;
        else
            hi = mid;
    }
    DUMMY* start = lo == 0 ? &Root : idx.checkpoints[lo - 1].entry;
    const DUMMY* start_max = lo == 0 ? nullptr : idx.checkpoints[lo - 1].max;
    long walked = 0;
    DUMMY* e = start->Next;
    for (; e; e = e->Next, ++walked) {
        const int16_t c = compare(word, e->Sprache1);
        if (c != 1) {
            *cmp = c;
            break;
        }
    }
    if (walked > kLongWalk) add_checkpoints(lo, start, start_max, walked);
    return e;
}
