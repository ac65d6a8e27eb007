// The store's memory: a record pool and word blocks with reuse by size.
#include "vok_arena.h"

#include <cstring>
#include <new>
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

constexpr std::size_t kRecordsPerBlock = 8192;
constexpr std::size_t kTextBlock = 1 << 20;
constexpr std::size_t kReuseSizes = 256;  // words up to this size (terminator included) are reused

struct Arena {
    std::vector<DUMMY*> record_blocks;
    std::size_t records_left = 0;  // unused records at the end of the last block
    std::vector<DUMMY*> free_records;

    std::vector<char*> text_blocks;
    char* text_at = nullptr;  // the unused rest of the last text block
    std::size_t text_left = 0;
    std::vector<char*> free_texts[kReuseSizes];
    std::size_t bytes = 0;
};
Arena arena;

template <typename T>
bool push(std::vector<T>& v, T x) {
    try {
        v.push_back(x);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

char* text_space(std::size_t size) {
    if (size < kReuseSizes && !arena.free_texts[size].empty()) {
        char* p = arena.free_texts[size].back();
        arena.free_texts[size].pop_back();
        UNPOISON(p, size);
        return p;
    }
    const std::size_t step = (size + kTextAlign - 1) / kTextAlign * kTextAlign;
    if (step > arena.text_left) {
        // The rest of the old block is given up (at most a word's size per block).
        const std::size_t block = size > kTextBlock ? size : kTextBlock;
        char* b = new (std::nothrow) char[block];
        if (!b) return nullptr;
        if (!push(arena.text_blocks, b)) {
            delete[] b;
            return nullptr;
        }
        arena.bytes += block;
        arena.text_at = b;
        arena.text_left = block;
        POISON(b, block);
    }
    char* p = arena.text_at;
    arena.text_at += step;
    arena.text_left -= step;
    UNPOISON(p, size);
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
        DUMMY* b = static_cast<DUMMY*>(::operator new(kRecordsPerBlock * sizeof(DUMMY), std::nothrow));
        if (!b) return nullptr;
        if (!push(arena.record_blocks, b)) {
            ::operator delete(b);
            return nullptr;
        }
        arena.bytes += kRecordsPerBlock * sizeof(DUMMY);
        arena.records_left = kRecordsPerBlock;
        POISON(b, kRecordsPerBlock * sizeof(DUMMY));
    }
    DUMMY* r = arena.record_blocks.back() + (kRecordsPerBlock - arena.records_left--);
    UNPOISON(r, sizeof *r);
    return r;
}

void vok_arena_release_record(DUMMY* r) {
    if (!r) return;
    POISON(r, sizeof *r);
    push(arena.free_records, r);  // without room it stays unused until the list is emptied
}

char* vok_arena_text(const char* text, std::size_t n) {
    char* p = text_space(n + 1);
    if (!p) return nullptr;
    std::memcpy(p, text, n);
    p[n] = 0;
    return p;
}

char* vok_arena_text(const char* text) { return vok_arena_text(text, std::strlen(text)); }

void vok_arena_release_text(char* text) {
    if (!text) return;
    const std::size_t size = std::strlen(text) + 1;
    POISON(text, size);
    if (size < kReuseSizes) push(arena.free_texts[size], text);  // else (or no room) it stays unused
}

void vok_arena_clear() {
    for (DUMMY* b : arena.record_blocks) {
        UNPOISON(b, kRecordsPerBlock * sizeof(DUMMY));
        ::operator delete(b);
    }
    for (char* b : arena.text_blocks) {
        UNPOISON(b, kTextBlock);  // a larger block holds one word, which is addressable already
        delete[] b;
    }
    // Swapping with empty containers releases their memory.
    std::vector<DUMMY*>().swap(arena.record_blocks);
    std::vector<char*>().swap(arena.text_blocks);
    for (auto& v : arena.free_texts) std::vector<char*>().swap(v);
    std::vector<DUMMY*>().swap(arena.free_records);
    arena.records_left = 0;
    arena.text_at = nullptr;
    arena.text_left = 0;
    arena.bytes = 0;
}

std::size_t vok_arena_bytes() { return arena.bytes; }
