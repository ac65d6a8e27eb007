// The order index: the list's front-runners in a B+ tree of word keys.
#include "vok_index.h"

#include <cstdint>
#include <cstring>
#include <new>

#include <unordered_set>
#include <vector>

#include "fail_seam.h"
#include "test_seams.h"
#include "util.h"
#include "vok_arena.h"

namespace {

// The first 2 x kKeyLength weights of a word under vergleiche (every weight is 0 or a letter
// from "A" to "Z"), five bits each, the first one highest, 0 past the end: two words whose
// keys differ compare as their keys, so most comparisons need not read the word (each such
// read is a miss in a long list). The second half is looked at only where the first ties.
constexpr int kKeyLength = 12;

struct KeyCodes {
    unsigned char code[256];
    KeyCodes() {
        for (int c = 0; c < 256; ++c) {
            const unsigned w = weight_of((unsigned char)c);
            code[c] = w == 0 ? 0 : (unsigned char)(w - 'A' + 1);
        }
    }
};
const KeyCodes key_codes;

using Key = VokIndexKey;

Key key_of(const char* word) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(word);
    Key k{0, 0};
    int i = 0;
    for (; i < kKeyLength && *p; ++i, ++p) k.a = k.a << 5 | key_codes.code[*p];
    k.a <<= 5 * (kKeyLength - i);
    if (i < kKeyLength) return k;
    for (i = 0; i < kKeyLength && *p; ++i, ++p) k.b = k.b << 5 | key_codes.code[*p];
    k.b <<= 5 * (kKeyLength - i);
    return k;
}

// A node of the tree. A leaf holds front-runners in list order; an inner node holds, for
// each child, the child's last front-runner (its keys and entry) and the child. The keys lie
// apart from the entries, so a search step touches a line of keys only.
constexpr int kCap = 64;
constexpr int kFill = 56;  // a built leaf leaves room for a few entries before it splits
constexpr int kMaxHeight = 16;

struct alignas(64) Node {
    int n = 0;                 // slots used; in the line of the first keys
    std::uint32_t version = 0;  // counts changes, so that the finger knows it still holds
    std::uint64_t ka[kCap];
    std::uint64_t kb[kCap];
    DUMMY* rec[kCap];
};
struct Inner : Node {
    Node* child[kCap];
};

struct Step {
    Node* node;
    int i;  // the child taken, or the place in the leaf
};

struct Index {
    bool valid = false;
    Node* root = nullptr;  // null: no front-runner (the list is empty)
    int height = 0;        // inner levels above the leaves
    std::unordered_set<DUMMY*> watched;  // entries whose word trimming may still change
    std::uint64_t trims_seen = 0;        // trims_at_front() when the watched were last checked
    std::uint64_t generation = 0;        // counts changes to the tree
    std::uint64_t epoch = 1;             // counts builds and drops: nodes of an old one are gone
};
Index idx;
long comparisons = 0;
FailSeam allocation_seam;

// The last place found, so that linking the new entry there needs no second search.
struct LastPlace {
    bool valid = false;
    std::uint64_t generation = 0;
    const char* word = nullptr;
    DUMMY* entry = nullptr;
    int16_t cmp = 1;
    Key key{0, 0};
    int depth = 0;
    Step path[kMaxHeight + 1];
};
LastPlace last;

// The nodes come from blocks of their own, on huge pages from the second block on: a search
// goes down through nodes all over a large tree, and small pages would cost a page walk at
// every step. A dropped index gives its blocks back whole; a spare node not used is kept
// for the next one of its kind.
constexpr std::size_t kPoolBlock = VOK_BLOCK;

struct Pool {
    std::vector<void*> blocks;
    char* at = nullptr;
    std::size_t left = 0;
    void* spare[2] = {};  // a leaf and an inner node, given back unused
};
Pool pool;

void* pool_block() {
    void* b = vok_block_new(!pool.blocks.empty());
    if (!b) throw std::bad_alloc();
    try {
        pool.blocks.push_back(b);
    } catch (const std::bad_alloc&) {
        vok_block_delete(b);
        throw;
    }
    return b;
}

void pool_clear() {
    for (void* b : pool.blocks) vok_block_delete(b);
    std::vector<void*>().swap(pool.blocks);
    pool = Pool{};
}

template <class T>
T* new_node() {
    if (!allocation_seam.allows()) throw std::bad_alloc();
    static_assert(sizeof(T) % alignof(T) == 0 && alignof(T) <= 64);
    void*& spare = pool.spare[sizeof(T) == sizeof(Node) ? 0 : 1];
    void* p = spare;
    spare = nullptr;
    if (!p) {
        if (pool.left < sizeof(T)) {
            pool.at = static_cast<char*>(pool_block());
            pool.left = kPoolBlock;
        }
        p = pool.at;
        pool.at += sizeof(T);
        pool.left -= sizeof(T);
    }
    return new (p) T;
}

template <class T>
void give_back(T* node) {
    pool.spare[sizeof(T) == sizeof(Node) ? 0 : 1] = node;
}

// The nodes that an insertion may need, made before the tree changes, so that running out
// of memory leaves the tree whole (the index is then dropped).
struct Spares {
    Node* leaf = nullptr;
    Inner* inner[kMaxHeight + 1] = {};
    int inners = 0;
    ~Spares() {
        if (leaf) give_back(leaf);
        if (inners > 0) give_back(inner[0]);  // the rest are few and go with the blocks
    }
    Node* take(bool want_inner) {
        if (want_inner) return inner[--inners];
        Node* n = leaf;
        leaf = nullptr;
        return n;
    }
};

// The lines of a node's count and first keys, all at once: the search's steps then wait
// for one of them at a time instead of one after the other.
void prefetch_keys(const Node* node, bool inner) {
    const char* p = reinterpret_cast<const char*>(node);
    for (std::size_t at = 0; at < sizeof node->n + sizeof node->ka; at += 64) __builtin_prefetch(p + at);
    // And what the step takes once it has its slot: the child, or the entry and the second
    // key halves (a leaf's neighbours share long fronts).
    if (inner) {
        const char* q = reinterpret_cast<const char*>(static_cast<const Inner*>(node)->child);
        for (std::size_t at = 0; at < sizeof node->rec; at += 64) __builtin_prefetch(q + at);
    } else {
        const char* q = reinterpret_cast<const char*>(node->kb);
        for (std::size_t at = 0; at < sizeof node->kb + sizeof node->rec; at += 64) __builtin_prefetch(q + at);
    }
}

// Whether slot i of node (a front-runner, or a child's last one) sorts before the word.
// The entry whose word the search under way found equal to its word (null: none yet), so
// that the search's last step need not compare the two again.
const DUMMY* tied = nullptr;

bool before(const Node* node, int i, const char* word, const Key& k) {
    ++comparisons;
    if (node->kb[i] != k.b) return node->kb[i] < k.b;
    const int16_t c = vergleiche(word, node->rec[i]->Sprache1);
    if (c == 0) tied = node->rec[i];
    return c == 1;
}

// vergleiche(word, the word of slot i of node), where slot i does not sort before the word.
int16_t compare_slot(const Node* node, int i, const char* word, const Key& k) {
    if (node->ka[i] != k.a || node->kb[i] != k.b) return -1;
    return node->rec[i] == tied ? int16_t(0) : vergleiche(word, node->rec[i]->Sprache1);
}

// Among slots lo..hi of node, whose first key halves tie with the word's, the first that
// does not sort before the word.
int tie_break(const Node* node, int lo, int hi, const char* word, const Key& k) {
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (before(node, mid, word, k))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The first of n keys (n > 0) not below key, or n; without branches, which a search down a
// tree of random words would mostly guess wrong.
int first_not_below(const std::uint64_t* keys, int n, std::uint64_t key, long* probes) {
    const std::uint64_t* base = keys;
    for (; n > 1; n -= n / 2, ++*probes) base = base[n / 2] < key ? base + n / 2 : base;
    ++*probes;
    return int(base - keys) + (*base < key);
}

// The first of n keys (n > 0) above key, or n.
int first_above(const std::uint64_t* keys, int n, std::uint64_t key) {
    const std::uint64_t* base = keys;
    for (; n > 1; n -= n / 2) base = base[n / 2] <= key ? base + n / 2 : base;
    return int(base - keys) + (*base <= key);
}

// The first slot of node that does not sort before the word (node->n when none).
int find(const Node* node, const char* word, const Key& k) {
    // First by the first halves of the keys: the first slot not below...
    const int lo = first_not_below(node->ka, node->n, k.a, &comparisons);
    if (lo == node->n || node->ka[lo] != k.a) return lo;
    // ...then, among the slots whose first halves tie, by the rest.
    return tie_break(node, lo, lo + first_above(node->ka + lo, node->n - lo, k.a), word, k);
}

void set_slot(Node* node, int i, const Key& k, DUMMY* e) {
    ++node->version;
    node->ka[i] = k.a;
    node->kb[i] = k.b;
    node->rec[i] = e;
}

// The index of one front-runner, e, in a leaf of its own.
void plant_root(const Key& k, DUMMY* e) {
    Node* leaf = new_node<Node>();
    set_slot(leaf, 0, k, e);
    leaf->n = 1;
    idx.root = leaf;
    idx.height = 0;
}

void copy_slot(Node* to, int j, const Node* from, int i) {
    ++to->version;
    to->ka[j] = from->ka[i];
    to->kb[j] = from->kb[i];
    to->rec[j] = from->rec[i];
}

// Opens slot i of node (which has room), moving the slots from i on one up.
void open_slot(Node* node, int i, bool inner) {
    ++node->version;
    const int m = node->n - i;
    std::memmove(node->ka + i + 1, node->ka + i, sizeof(std::uint64_t) * std::size_t(m));
    std::memmove(node->kb + i + 1, node->kb + i, sizeof(std::uint64_t) * std::size_t(m));
    std::memmove(node->rec + i + 1, node->rec + i, sizeof(DUMMY*) * std::size_t(m));
    if (inner) {
        Inner* in = static_cast<Inner*>(node);
        std::memmove(in->child + i + 1, in->child + i, sizeof(Node*) * std::size_t(m));
    }
    ++node->n;
}

// The slots of the nodes above path[depth] that name its last front-runner follow it.
void update_upwards(const Step* path, int depth) {
    for (int d = depth; d > 0; --d) {
        Node* node = path[d].node;
        Step up = path[d - 1];
        copy_slot(up.node, up.i, node, node->n - 1);
        if (up.i != up.node->n - 1) break;
    }
}

// Makes the nodes that inserting into path[depth].node needs: one for each full node from
// there up, and a new root when every one is full.
void make_spares(const Step* path, int depth, Spares& s) {
    for (int d = depth; d >= 0 && path[d].node->n == kCap; --d) {
        if (d == 0 && idx.height == kMaxHeight) throw std::bad_alloc();  // never so deep: drop
        if (d == idx.height) {
            s.leaf = new_node<Node>();
        } else {
            s.inner[s.inners] = new_node<Inner>();
            ++s.inners;
        }
        if (d == 0) {
            s.inner[s.inners] = new_node<Inner>();
            ++s.inners;
        }
    }
}

// Puts slot (k, e, child) at place i of path[depth].node, splitting it when it is full.
void insert_slot(Step* path, int depth, int i, const Key& k, DUMMY* e, Node* child, Spares& s) {
    Node* node = path[depth].node;
    const bool inner = depth < idx.height;
    if (node->n == kCap) {
        Node* right = s.take(inner);
        Inner* top = depth == 0 ? static_cast<Inner*>(s.take(true)) : nullptr;
        const int keep = kCap / 2;
        right->n = kCap - keep;
        std::memcpy(right->ka, node->ka + keep, sizeof(std::uint64_t) * std::size_t(right->n));
        std::memcpy(right->kb, node->kb + keep, sizeof(std::uint64_t) * std::size_t(right->n));
        std::memcpy(right->rec, node->rec + keep, sizeof(DUMMY*) * std::size_t(right->n));
        if (inner)
            std::memcpy(static_cast<Inner*>(right)->child, static_cast<Inner*>(node)->child + keep,
                        sizeof(Node*) * std::size_t(right->n));
        node->n = keep;
        ++node->version;
        Node* target = node;
        if (i > keep) {
            target = right;
            i -= keep;
        }
        open_slot(target, i, inner);
        set_slot(target, i, k, e);
        if (inner) static_cast<Inner*>(target)->child[i] = child;
        if (depth == 0) {
            top->n = 2;
            copy_slot(top, 0, node, node->n - 1);
            copy_slot(top, 1, right, right->n - 1);
            top->child[0] = node;
            top->child[1] = right;
            idx.root = top;
            ++idx.height;
            return;
        }
        Step& up = path[depth - 1];
        copy_slot(up.node, up.i, node, node->n - 1);
        insert_slot(path, depth - 1, up.i + 1, Key{right->ka[right->n - 1], right->kb[right->n - 1]},
                    right->rec[right->n - 1], right, s);
        return;
    }
    open_slot(node, i, inner);
    set_slot(node, i, k, e);
    if (inner) static_cast<Inner*>(node)->child[i] = child;
    if (i == node->n - 1) update_upwards(path, depth);
}

// Takes slot i out of path[depth].node; a node left empty goes out of its parent.
void erase_slot(Step* path, int depth, int i) {
    Node* node = path[depth].node;
    const bool inner = depth < idx.height;
    ++node->version;
    const int m = node->n - i - 1;
    std::memmove(node->ka + i, node->ka + i + 1, sizeof(std::uint64_t) * std::size_t(m));
    std::memmove(node->kb + i, node->kb + i + 1, sizeof(std::uint64_t) * std::size_t(m));
    std::memmove(node->rec + i, node->rec + i + 1, sizeof(DUMMY*) * std::size_t(m));
    if (inner) {
        Inner* in = static_cast<Inner*>(node);
        std::memmove(in->child + i, in->child + i + 1, sizeof(Node*) * std::size_t(m));
    }
    --node->n;
    if (node->n == 0) {
        if (depth == 0) {
            idx.root = nullptr;
            idx.height = 0;
        } else {
            erase_slot(path, depth - 1, path[depth - 1].i);
        }
        return;
    }
    if (i == node->n) update_upwards(path, depth);  // its last slot went
}

// The path to the last front-runner.
int rightmost(Step* path) {
    Node* node = idx.root;
    for (int d = 0; d < idx.height; ++d) {
        path[d] = Step{node, node->n - 1};
        node = static_cast<Inner*>(node)->child[node->n - 1];
    }
    path[idx.height] = Step{node, node->n};
    return idx.height;
}

int16_t compare_keyed(const char* word, const Key& k, const char* other, const Key& ok) {
    if (k.a != ok.a) return k.a > ok.a ? 1 : -1;
    if (k.b != ok.b) return k.b > ok.b ? 1 : -1;
    return vergleiche(word, other);
}

bool may_shift(const DUMMY* e) { return e->Sprache1[0] == ' ' || e->Sprache1[0] == '\t'; }

// The front-runners of the list: the entries whose word sorts after every word before them.
// The walk stops at the first entry that does not sort before the new word; everything before
// it sorts before the word and so before it: it is a front-runner, and the first one that
// does not sort before the word. So a search over the front-runners alone finds it.
void build() {
    vok_index_drop();
    idx.valid = true;
    idx.trims_seen = trims_at_front();
    ++idx.generation;
    ++idx.epoch;
    std::vector<Node*> level;  // the nodes of one level, not in a tree yet
    std::vector<Node*> up;     // the level above, while it is made
    int height = 0;
    try {
        const char* max = nullptr;
        Key max_key{0, 0};
        for (DUMMY* e = Root.Next; e; e = e->Next) {
            if (may_shift(e)) idx.watched.insert(e);
            const Key k = key_of(e->Sprache1);
            if (max && compare_keyed(e->Sprache1, k, max, max_key) != 1) continue;
            max = e->Sprache1;
            max_key = k;
            if (level.empty() || level.back()->n == kFill) {
                level.push_back(nullptr);  // room first, so that the node is never lost
                level.back() = new_node<Node>();
            }
            Node* leaf = level.back();
            set_slot(leaf, leaf->n++, k, e);
        }
        while (level.size() > 1) {
            up.clear();
            up.reserve(level.size() / kFill + 1);
            for (std::size_t j = 0; j < level.size(); ++j) {
                if (up.empty() || up.back()->n == kFill) up.push_back(new_node<Inner>());
                Inner* in = static_cast<Inner*>(up.back());
                const Node* c = level[j];
                copy_slot(in, in->n, c, c->n - 1);
                in->child[in->n++] = level[j];
                level[j] = nullptr;  // owned by its parent now
            }
            level.swap(up);
            ++height;
        }
        idx.root = level.empty() ? nullptr : level[0];
        idx.height = height;
    } catch (const std::bad_alloc&) {
        vok_index_drop();  // the plain walk does without; the nodes go with their blocks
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

}  // namespace

VokIndexKey vok_index_key(const char* word) { return key_of(word); }

int16_t vok_index_compare(const char* word, const VokIndexKey& k, const char* other, const VokIndexKey& ok) {
    return compare_keyed(word, k, other, ok);
}

void vok_index_fail_allocation_after(long n) { allocation_seam.fail_after(n); }

void vok_index_drop() {
    last.valid = false;
    if (!idx.valid) return;  // already empty: deleting a whole list stays cheap
    idx.valid = false;
    ++idx.generation;
    ++idx.epoch;
    pool_clear();
    idx.root = nullptr;
    idx.height = 0;
    // Swapping with an empty set releases its memory without allocating.
    std::unordered_set<DUMMY*>().swap(idx.watched);
}

std::uint64_t vok_index_epoch() { return idx.valid ? idx.epoch : 0; }
bool vok_index_built() { return idx.valid; }

void vok_index_linked(DUMMY* e) {
    if (!idx.valid) return;
    try {
        if (may_shift(e)) idx.watched.insert(e);
        const bool placed = last.valid && last.generation == idx.generation && last.word == e->Sprache1 &&
                            last.entry == e->Next;
        last.valid = false;
        if (placed && e->Next) {
            // In front of the front-runner found: e is one now (everything before it sorts
            // before it), and that one stays one only if it sorts after e.
            ++idx.generation;
            Step& at = last.path[last.depth];
            if (last.cmp == 0) {
                set_slot(at.node, at.i, last.key, e);
                if (at.i == at.node->n - 1) update_upwards(last.path, last.depth);
            } else {
                Spares s;
                make_spares(last.path, last.depth, s);
                insert_slot(last.path, last.depth, at.i, last.key, e, nullptr, s);
            }
            return;
        }
        if (e->Next) {  // linked somewhere else: not kept up
            vok_index_drop();
            return;
        }
        // At the end: a front-runner when it sorts after the last one.
        const Key k = key_of(e->Sprache1);
        ++idx.generation;
        if (!idx.root) {
            plant_root(k, e);
            return;
        }
        Step path[kMaxHeight + 1];
        const int depth = rightmost(path);
        const Node* leaf = path[depth].node;
        const int j = leaf->n - 1;
        if (compare_keyed(e->Sprache1, k, leaf->rec[j]->Sprache1, Key{leaf->ka[j], leaf->kb[j]}) == 1) {
            Spares s;
            make_spares(path, depth, s);
            insert_slot(path, depth, leaf->n, k, e, nullptr, s);
        }
    } catch (const std::bad_alloc&) {
        vok_index_drop();
    }
}

void vok_index_linked_in_run(DUMMY* e) {
    last.valid = false;
    if (!idx.valid) return;
    try {
        if (may_shift(e)) idx.watched.insert(e);
    } catch (const std::bad_alloc&) {
        vok_index_drop();
    }
}

long vok_index_last_comparisons() { return comparisons; }

namespace {

// The way down of the last search, with the change counts its nodes had: a word that falls
// inside the same leaf (after its first front-runner, not after its last) has its slot there
// while no node on the way changed. A file in order merged in goes from one leaf to the next.
struct Finger {
    std::uint64_t epoch = 0;
    int depth = -1;
    Step path[kMaxHeight + 1];
    std::uint32_t version[kMaxHeight + 1];
};
Finger finger;

// Whether slot i of node sorts before the word, by the keys and where they tie the words.
bool slot_before(const Node* node, int i, const char* word, const Key& k) {
    ++comparisons;
    if (node->ka[i] != k.a) return node->ka[i] < k.a;
    return before(node, i, word, k);
}

// The end of a search that found slot last.path[depth].i: remembered for the linking and as
// the next search's finger.
DUMMY* found(const char* word, const Key& k, DUMMY* e, int16_t cmp, int depth) {
    last.valid = true;
    last.generation = idx.generation;
    last.word = word;
    last.entry = e;
    last.cmp = cmp;
    last.key = k;
    last.depth = depth;
    finger.epoch = idx.epoch;
    finger.depth = idx.root ? depth : -1;  // no way down in an empty tree
    for (int d = 0; d <= finger.depth; ++d) {
        finger.path[d] = last.path[d];
        finger.version[d] = last.path[d].node->version;
    }
    return e;
}

// The search's slot from the finger, or -1 when the finger does not hold for the word.
int from_finger(const char* word, const Key& k) {
    if (finger.epoch != idx.epoch || finger.depth != idx.height || !idx.root || finger.path[0].node != idx.root)
        return -1;
    for (int d = 0; d <= finger.depth; ++d)
        if (finger.path[d].node->version != finger.version[d]) return -1;
    const Node* leaf = finger.path[finger.depth].node;
    // Mostly (a file in order merged with a list that has its words) the slot behind the one
    // found before: its front-runners sort upwards, so it is the first that does not sort
    // before the word when the slot in front of it does.
    if (const int j = finger.path[finger.depth].i + 1;
        j < leaf->n && slot_before(leaf, j - 1, word, k) && !slot_before(leaf, j, word, k))
        return j;
    if (leaf->n < 2 || !slot_before(leaf, 0, word, k) || slot_before(leaf, leaf->n - 1, word, k)) return -1;
    return find(leaf, word, k);  // after slot 0, and not after the last slot
}

// vok_index_place, with the word's keys when they are known (null: not yet).
DUMMY* place(const char* word, const Key* known, int16_t* cmp) {
    *cmp = 1;
    comparisons = 0;
    tied = nullptr;
    last.valid = false;
    if (!ready()) {
        for (DUMMY* e = Root.Next; e; e = e->Next) {
            ++comparisons;
            const int16_t c = vergleiche(word, e->Sprache1);
            if (c != 1) {
                *cmp = c;
                return e;
            }
        }
        return nullptr;
    }
    const Key k = known ? *known : key_of(word);
    DUMMY* e = nullptr;
    int depth = 0;
    if (const int i = from_finger(word, k); i >= 0) {
        depth = finger.depth;
        for (int d = 0; d < depth; ++d) last.path[d] = finger.path[d];
        Node* leaf = finger.path[depth].node;
        last.path[depth] = Step{leaf, i};
        e = leaf->rec[i];  // i < n: the last slot does not sort before the word
        ++comparisons;
        *cmp = compare_slot(leaf, i, word, k);
        return found(word, k, e, *cmp, depth);
    }
    if (idx.root) {
        // Down the tree: into the first child whose last front-runner does not sort before
        // the word, or the last child when there is none (then nothing in the leaf does).
        Node* node = idx.root;
        for (; depth < idx.height; ++depth) {
            int i = find(node, word, k);
            if (i == node->n) i = node->n - 1;
            last.path[depth] = Step{node, i};
            node = static_cast<Inner*>(node)->child[i];
            prefetch_keys(node, depth + 1 < idx.height);
        }
        const int i = find(node, word, k);
        last.path[depth] = Step{node, i};
        if (i < node->n) {
            e = node->rec[i];
            ++comparisons;
            *cmp = compare_slot(node, i, word, k);
        }
    }
    return found(word, k, e, *cmp, depth);
}

}  // namespace

DUMMY* vok_index_place(const char* word, int16_t* cmp) { return place(word, nullptr, cmp); }

DUMMY* vok_index_place_keyed(const char* word, const VokIndexKey& k, int16_t* cmp) { return place(word, &k, cmp); }

namespace {
// An unlinked front-runner's place goes to the entries behind it that sort after every entry
// in front of them without it; they stand before the next front-runner (the first entry that
// sorts after it). Further than this they are not looked for: the index is dropped instead.
constexpr int kUnlinkWalk = 64;
}  // namespace

void vok_index_unlinking(DUMMY* e) {
    last.valid = false;
    if (!idx.valid || !ready()) return;
    try {
        idx.watched.erase(e);
        int16_t cmp = 1;
        // Only front-runners are in the index, and e is one exactly when the search for its
        // word ends at it. Without a front-runner in front of it nothing behind it changes:
        // the entries in front of each still hold the same largest word.
        if (place(e->Sprache1, nullptr, &cmp) != e) {
            last.valid = false;
            return;
        }
        DUMMY* neu[kUnlinkWalk];
        int neue = 0;
        // The largest word in front of e is the front-runner before it: the slot before e's.
        Step path[kMaxHeight + 1];
        const int depth = last.depth;
        for (int d = 0; d <= depth; ++d) path[d] = last.path[d];
        const DUMMY* vorher = nullptr;
        for (int d = depth; d >= 0 && !vorher; --d)
            if (path[d].i > 0) {
                const Node* node = path[d].node;
                vorher = node->rec[path[d].i - 1];
            }
        const char* max = vorher ? vorher->Sprache1 : nullptr;
        int walked = 0;
        for (DUMMY* x = e->Next; x; x = x->Next) {
            const int16_t to_e = vergleiche(x->Sprache1, e->Sprache1);
            if (to_e == 1) break;  // the next front-runner
            if (++walked > kUnlinkWalk) {
                vok_index_drop();
                return;
            }
            if (max && vergleiche(x->Sprache1, max) != 1) continue;
            neu[neue++] = x;
            max = x->Sprache1;
            // Equal to e: nothing before the next front-runner sorts after it (a long run of
            // equal words behind e need not be walked).
            if (to_e == 0) break;
        }
        ++idx.generation;
        erase_slot(path, depth, path[depth].i);
        for (int k = 0; k < neue; ++k) {
            DUMMY* x = neu[k];
            if (may_shift(x)) idx.watched.insert(x);
            const Key key = key_of(x->Sprache1);
            ++idx.generation;
            if (!idx.root) {  // e was the only front-runner
                plant_root(key, x);
                continue;
            }
            place(x->Sprache1, &key, &cmp);  // the next front-runner, or the end
            Spares sp;
            make_spares(last.path, last.depth, sp);
            insert_slot(last.path, last.depth, last.path[last.depth].i, key, x, nullptr, sp);
        }
        last.valid = false;
    } catch (const std::bad_alloc&) {
        vok_index_drop();
    }
}
