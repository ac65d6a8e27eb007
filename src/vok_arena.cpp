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
    std::vector<DUMMY*> free_records;

    std::vector<char*> text_blocks;
    // Language-1 words and the other texts fill blocks of their own, so that a walk over the
    // words (a search, the order index) reads them side by side.
    struct Stream {
        char* at = nullptr;  // the unused rest of the stream's last block
        std::size_t left = 0;
        std::size_t blocks = 0;
    } streams[2];
    std::vector<char*> free_texts[kReuseSizes];
    // A released record or word found no room in its free list: memory is short, and each
    // further try would fail as slowly, so released space stays unused until the list is
    // emptied.
    bool reuse_full = false;
    std::size_t bytes = 0;
    bool large = false;  // a large list is coming: huge pages from the first block on
    // The read of a large file: its size, how much of it is read, and the bytes each kind
    // (records, language-1 words, other texts) took from fresh blocks since it started.
    std::size_t expected = 0;
    std::size_t read = 0;
    std::size_t carved[3] = {0, 0, 0};
};
Arena arena;

enum Kind { kRecords = 0, kWords = 1, kTexts = 2 };

// Whether the next block of a kind takes a huge page: outside a large read from its second
// block on; in a large read its first block, and later ones that the rest of the file will
// fill at least by half, judged by what the kind took for the part read so far.
bool huge_block(Kind kind, std::size_t blocks_of_kind) {
    if (!arena.large) return blocks_of_kind >= 1;
    const std::size_t took = arena.carved[kind];
    if (took == 0 || arena.read == 0) return true;
    if (arena.read >= arena.expected) return false;  // the rest is in the read buffer already
    const double coming = double(took) * double(arena.expected - arena.read) / double(arena.read);
    return coming >= double(kBlock / 2);
}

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
    if (room) *room = size;
    if (size < kReuseSizes && !arena.free_texts[size].empty()) {
        char* p = arena.free_texts[size].back();
        arena.free_texts[size].pop_back();
        UNPOISON(p, size);
        return p;
    }
    const std::size_t step = (size + kTextAlign - 1) / kTextAlign * kTextAlign;
    if (step > st.left) {
        // The rest of the old block is given up (less than a word's size).
        if (step > kTextBlock) return nullptr;  // no word is that long
        char* b = static_cast<char*>(vok_block_new(huge_block(kind, st.blocks)));
        if (!b) return nullptr;
        if (!push(arena.text_blocks, b)) {
            vok_block_delete(b);
            return nullptr;
        }
        arena.bytes += kTextBlock;
        st.at = b;
        st.left = kTextBlock;
        ++st.blocks;
        POISON(b, kTextBlock);
    }
    char* p = st.at;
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
    if (!arena.free_records.empty()) {
        DUMMY* r = arena.free_records.back();
        arena.free_records.pop_back();
        UNPOISON(r, sizeof *r);
        return r;
    }
    if (arena.records_left == 0) {
        DUMMY* b = static_cast<DUMMY*>(vok_block_new(huge_block(kRecords, arena.record_blocks.size())));
        if (!b) return nullptr;
        if (!push(arena.record_blocks, b)) {
            vok_block_delete(b);
            return nullptr;
        }
        arena.bytes += kRecordsPerBlock * sizeof(DUMMY);
        arena.records_left = kRecordsPerBlock;
        POISON(b, kRecordsPerBlock * sizeof(DUMMY));
    }
    DUMMY* r = arena.record_blocks.back() + (kRecordsPerBlock - arena.records_left--);
    arena.carved[kRecords] += sizeof *r;
    UNPOISON(r, sizeof *r);
    return r;
}

void vok_arena_release_record(DUMMY* r) {
    if (!r) return;
    POISON(r, sizeof *r);
    // Without room it stays unused until the list is emptied.
    if (!arena.reuse_full && !push(arena.free_records, r)) arena.reuse_full = true;
}

char* vok_arena_text(const char* text, std::size_t n, std::size_t readable) {
    return text_copy(text, n, readable, arena.streams[1], kTexts);
}

char* vok_arena_word(const char* text, std::size_t n, std::size_t readable) {
    return text_copy(text, n, readable, arena.streams[0], kWords);
}

char* vok_arena_text(const char* text) { return vok_arena_text(text, std::strlen(text)); }

void vok_arena_release_text(char* text) {
    if (!text) return;
    const std::size_t size = std::strlen(text) + 1;
    POISON(text, size);
    // Else (or without room) it stays unused.
    if (size < kReuseSizes && !arena.reuse_full && !push(arena.free_texts[size], text)) arena.reuse_full = true;
}

void vok_arena_clear() {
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
    std::vector<DUMMY*>().swap(arena.free_records);
    arena.records_left = 0;
    arena.reuse_full = false;
    for (Arena::Stream& st : arena.streams) st = Arena::Stream{};
    arena.bytes = 0;
    vok_arena_expect(0);
}

std::size_t vok_arena_bytes() { return arena.bytes; }

void vok_arena_expect(std::size_t bytes) {
    // A file's records take about its size, its texts half of it in two kinds: from 8 MiB on
    // each kind fills its first block, so the huge pages cost no memory that would stay unused.
    arena.large = bytes >= 4 * kBlock;
    arena.expected = bytes;
    arena.read = 0;
    for (std::size_t& c : arena.carved) c = 0;
}

void vok_arena_progress(std::size_t bytes_read) { arena.read = bytes_read; }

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
