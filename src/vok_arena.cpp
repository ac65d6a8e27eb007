// The store's memory: a record pool and word blocks with reuse by size.
#include "test_seams.h"
#include "vok_arena.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <vector>

// Under AddressSanitizer the space not handed out (block rests, released records and words)
// is poisoned, so a use after release is found as with the heap.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOK_ARENA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VOK_ARENA_ASAN 1
#endif
#ifdef VOK_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
constexpr std::size_t kTextAlign = 8;  // so that no two words share what the sanitizer marks
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
constexpr std::size_t kTextAlign = 1;
#endif

namespace {

// Blocks of 2 MiB, from the second block of a kind on (from the first when a large file is
// coming, vok_arena_expect) each one huge page where the system gives them: a large list
// then costs a few hundred page faults instead of a hundred thousand, and a small one takes
// only the pages it touches. The last block of a large read, which the file fills only in
// part, takes small pages (huge_block).
constexpr std::size_t kBlock = VOK_BLOCK;
constexpr std::size_t kRecordsPerBlock = kBlock / sizeof(DUMMY);
constexpr std::size_t kTextBlock = kBlock;
constexpr std::size_t kReuseSizes = 256;  // words up to this size (terminator included) are reused

struct Arena {
    std::vector<DUMMY*> record_blocks;
    std::size_t records_left = 0;  // unused records at the end of the last block
    DUMMY* next_record = nullptr;  // the first of them
    char* records_ready = nullptr;  // the last block's pages are in place up to here (prepare)
    std::vector<DUMMY*> free_records;

    std::vector<char*> text_blocks;
    // Language-1 words and the other texts fill blocks of their own, so that a walk over the
    // words (a search, the order index) reads them side by side.
    struct Stream {
        char* at = nullptr;  // the unused rest of the stream's last block
        std::size_t left = 0;
        std::size_t blocks = 0;
        char* ready = nullptr;  // the block's pages are in place up to here (prepare)
    } streams[2];
    std::vector<char*> free_texts[kReuseSizes];
    std::size_t free_text_count = 0;  // in all of them (mostly none: one look for a new text)
    // A released record or word found no room in its free list: memory is short, and each
    // further try would fail as slowly, so released space stays unused until the list is
    // emptied.
    bool reuse_full = false;
    std::size_t bytes = 0;
    bool large = false;  // a large list is coming: its blocks are planned
    // The read of a large file: its size, how much of it is read, and the bytes each kind
    // (records, language-1 words, other texts) took from fresh blocks since it started.
    std::size_t expected = 0;
    std::size_t read = 0;
    std::size_t carved[3] = {0, 0, 0};
    // The read is shared with another thread, which may take more of the rest than planned:
    // a block takes a huge page only where the plan fills it.
    bool shared = false;
};
// The store's arena, and the one the calling thread takes its memory from: the store's, or
// that of a part of a read that the thread fills (vok_arena_part_use).
Arena store_arena;
thread_local Arena* arena_now __attribute__((tls_model("initial-exec"))) = &store_arena;

enum Kind { kRecords = 0, kWords = 1, kTexts = 2 };

// Whether the next block of a kind takes a huge page: outside a large read from its second
// block on; in a large read its first block where the read will fill it, and later ones that
// the rest of the file will fill at least by half (in a read shared with other threads: fill),
// judged by what the kind took for the part read so far.
bool huge_block(Kind kind, std::size_t blocks_of_kind) {
    Arena& arena = *arena_now;
    if (!arena.large) return blocks_of_kind >= 1;
    const std::size_t took = arena.carved[kind];
    // Before the kind took anything: a file's records take about its size, its words and its
    // other texts about a quarter each; the first block is huge when that fills it.
    if (took == 0) return arena.expected / (kind == kRecords ? 1 : 4) >= kBlock;
    if (arena.read == 0) return true;
    if (arena.read >= arena.expected) return false;  // the rest is in the read buffer already
    const double coming = double(took) * double(arena.expected - arena.read) / double(arena.read);
    return coming >= double(arena.shared ? kBlock : kBlock / 2);
}

// A block of small pages is put in place ahead of its use, 32 KiB at a time in one call,
// instead of a page fault for every page; a huge page is put in place by one fault anyway.
// (Each thread of a read has a block of each kind in place ahead: the more it is, the more
// memory a read in several threads holds unused.)
// *ready: how far the block is in place; end: where the next space ends.
constexpr std::size_t kPrepare = 32 * 1024;
inline void prepare(char** ready, const char* end) {
#if defined(MADV_POPULATE_WRITE)
    if (__builtin_expect(end <= *ready, 1)) return;
    ::madvise(*ready, kPrepare, MADV_POPULATE_WRITE);  // where it fails, the faults do it
    *ready += kPrepare;
#else
    *ready = const_cast<char*>(end);
#endif
}

// Where a new block is in place: at its start for small pages, all of it for a huge page.
char* ready_of(char* b, bool huge) { return huge ? b + kBlock : b; }

template <typename T>
bool push(std::vector<T>& v, T x) {
    try {
        v.push_back(x);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Space for size bytes; *room (when given) receives how many bytes from there may be written
// (the rest of the block behind a fresh space, only size for reused space).
char* text_space(std::size_t size, Arena::Stream& st, Kind kind, std::size_t* room = nullptr) {
    Arena& arena = *arena_now;
    if (room) *room = size;
    if (arena.free_text_count != 0 && size < kReuseSizes && !arena.free_texts[size].empty()) {
        char* p = arena.free_texts[size].back();
        arena.free_texts[size].pop_back();
        --arena.free_text_count;
        UNPOISON(p, size);
        return p;
    }
    const std::size_t step = (size + kTextAlign - 1) / kTextAlign * kTextAlign;
    if (step > st.left) {
        // The rest of the old block is given up (less than a word's size).
        if (step > kTextBlock) return nullptr;  // no word is that long
        const bool huge = huge_block(kind, st.blocks);
        char* b = static_cast<char*>(vok_block_new(huge));
        if (!b) return nullptr;
        if (!push(arena.text_blocks, b)) {
            vok_block_delete(b);
            return nullptr;
        }
        arena.bytes += kTextBlock;
        st.at = b;
        st.left = kTextBlock;
        st.ready = ready_of(b, huge);
        ++st.blocks;
        POISON(b, kTextBlock);
    }
    char* p = st.at;
    prepare(&st.ready, p + step);
    if (room) *room = st.left;
    st.at += step;
    st.left -= step;
    arena.carved[kind] += step;
    UNPOISON(p, size);
    return p;
}

char* text_copy(const char* text, std::size_t n, std::size_t readable, Arena::Stream& st, Kind kind) {
    std::size_t room;
    char* p = text_space(n + 1, st, kind, &room);
    if (!p) return nullptr;
    if (n < VOK_ARENA_WIDE && readable >= VOK_ARENA_WIDE && room >= VOK_ARENA_WIDE) {
        // The bytes behind the terminator are the block's unused rest.
        UNPOISON(p, VOK_ARENA_WIDE);
        std::memcpy(p, text, VOK_ARENA_WIDE);
        POISON(p, VOK_ARENA_WIDE);
        UNPOISON(p, n + 1);
    } else {
        std::memcpy(p, text, n);
    }
    p[n] = 0;
    return p;
}

}  // namespace

DUMMY* vok_arena_record() {
    Arena& arena = *arena_now;
    if (__builtin_expect(!arena.free_records.empty(), 0)) {
        DUMMY* r = arena.free_records.back();
        arena.free_records.pop_back();
        UNPOISON(r, sizeof *r);
        return r;
    }
    if (arena.records_left == 0) {
        const bool huge = huge_block(kRecords, arena.record_blocks.size());
        DUMMY* b = static_cast<DUMMY*>(vok_block_new(huge));
        if (!b) return nullptr;
        if (!push(arena.record_blocks, b)) {
            vok_block_delete(b);
            return nullptr;
        }
        arena.bytes += kRecordsPerBlock * sizeof(DUMMY);
        arena.records_left = kRecordsPerBlock;
        arena.next_record = b;
        arena.records_ready = ready_of(reinterpret_cast<char*>(b), huge);
        POISON(b, kRecordsPerBlock * sizeof(DUMMY));
    }
    DUMMY* r = arena.next_record++;
    --arena.records_left;
    prepare(&arena.records_ready, reinterpret_cast<const char*>(r + 1));
    arena.carved[kRecords] += sizeof *r;
    UNPOISON(r, sizeof *r);
    return r;
}

void vok_arena_release_record(DUMMY* r) {
    Arena& arena = *arena_now;
    if (!r) return;
    POISON(r, sizeof *r);
    // Without room it stays unused until the list is emptied.
    if (!arena.reuse_full && !push(arena.free_records, r)) arena.reuse_full = true;
}

char* vok_arena_text(const char* text, std::size_t n, std::size_t readable) {
    return text_copy(text, n, readable, arena_now->streams[1], kTexts);
}

char* vok_arena_word(const char* text, std::size_t n, std::size_t readable) {
    return text_copy(text, n, readable, arena_now->streams[0], kWords);
}

char* vok_arena_text(const char* text) { return vok_arena_text(text, std::strlen(text)); }

void vok_arena_release_text(char* text) {
    Arena& arena = *arena_now;
    if (!text) return;
    const std::size_t size = std::strlen(text) + 1;
    POISON(text, size);
    // Else (or without room) it stays unused.
    if (size >= kReuseSizes || arena.reuse_full) return;
    if (push(arena.free_texts[size], text))
        ++arena.free_text_count;
    else
        arena.reuse_full = true;
}

void vok_arena_clear() {
    Arena& arena = store_arena;
    for (DUMMY* b : arena.record_blocks) {
        UNPOISON(b, kBlock);
        vok_block_delete(b);
    }
    for (char* b : arena.text_blocks) {
        UNPOISON(b, kBlock);
        vok_block_delete(b);
    }
    // Swapping with empty containers releases their memory.
    std::vector<DUMMY*>().swap(arena.record_blocks);
    std::vector<char*>().swap(arena.text_blocks);
    for (auto& v : arena.free_texts) std::vector<char*>().swap(v);
    arena.free_text_count = 0;
    std::vector<DUMMY*>().swap(arena.free_records);
    arena.records_left = 0;
    arena.next_record = nullptr;
    arena.reuse_full = false;
    for (Arena::Stream& st : arena.streams) st = Arena::Stream{};
    arena.bytes = 0;
    vok_arena_expect(0);
}

std::size_t vok_arena_bytes() { return store_arena.bytes; }

void vok_arena_expect(std::size_t bytes) {
    Arena& arena = *arena_now;
    // From the size of a block on a read plans its blocks (huge_block).
    arena.large = bytes >= kBlock;
    arena.expected = bytes;
    arena.read = 0;
    arena.shared = false;
    for (std::size_t& c : arena.carved) c = 0;
}

void vok_arena_progress(std::size_t bytes_read) { arena_now->read = bytes_read; }

void vok_arena_coming(std::size_t bytes) {
    arena_now->expected = arena_now->read + bytes;
    arena_now->shared = true;
}

struct VokArenaPart {
    Arena arena;
};

VokArenaPart* vok_arena_part_new() { return new (std::nothrow) VokArenaPart; }

void vok_arena_part_use(VokArenaPart* part) { arena_now = part ? &part->arena : &store_arena; }

bool vok_arena_part_join(VokArenaPart* part) {
    Arena& from = part->arena;
    Arena& to = store_arena;
    try {
        to.record_blocks.reserve(to.record_blocks.size() + from.record_blocks.size());
        to.text_blocks.reserve(to.text_blocks.size() + from.text_blocks.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    to.record_blocks.insert(to.record_blocks.end(), from.record_blocks.begin(), from.record_blocks.end());
    to.text_blocks.insert(to.text_blocks.end(), from.text_blocks.begin(), from.text_blocks.end());
    to.bytes += from.bytes;
    // What the part released (a record whose texts found no memory) and the rests of its last
    // blocks stay unused.
    delete part;
    return true;
}

void vok_arena_part_drop(VokArenaPart* part) {
    if (!part) return;
    for (DUMMY* b : part->arena.record_blocks) {
        UNPOISON(b, kBlock);
        vok_block_delete(b);
    }
    for (char* b : part->arena.text_blocks) {
        UNPOISON(b, kBlock);
        vok_block_delete(b);
    }
    delete part;
}

void* vok_block_new(bool huge) {
    // Twice the size mapped, the part before the boundary and after the block given back.
    const std::size_t span = 2 * VOK_BLOCK;
    void* m = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    const std::uintptr_t at = std::uintptr_t(m);
    const std::uintptr_t start = (at + VOK_BLOCK - 1) & ~std::uintptr_t(VOK_BLOCK - 1);
    if (start > at) ::munmap(m, start - at);
    if (at + span > start + VOK_BLOCK) ::munmap(reinterpret_cast<void*>(start + VOK_BLOCK), at + span - start - VOK_BLOCK);
    void* b = reinterpret_cast<void*>(start);
#ifdef MADV_HUGEPAGE
    if (huge) ::madvise(b, VOK_BLOCK, MADV_HUGEPAGE);
#else
    (void)huge;
#endif
    return b;
}

void vok_block_delete(void* b) { ::munmap(b, VOK_BLOCK); }
