// One buffered writer for the files the program writes (the vocabulary file and the report):
// a large buffer, numbers and padding by hand, and the first failure kept, so a caller looks
// at the result once, after vok_writer_close.
#pragma once

#include <cstddef>
#include <cstdint>

struct VokWriter {
    explicit VokWriter(int fd);  // fd stays the caller's until vok_writer_close
    ~VokWriter();                // drops what was not flushed; does not close fd
    VokWriter(const VokWriter&) = delete;
    VokWriter& operator=(const VokWriter&) = delete;

    int fd;
    char* buf;        // null when no large buffer could be had: then `small` is used
    char* data;       // buf or small
    std::size_t cap;
    std::size_t len;
    int err;          // the errno of the first failure; 0 while everything was written
    // For a file that is synced when complete: the system is told to start writing each
    // few MiB out at once, so the final sync waits only for the rest.
    bool write_behind = false;
    std::uint64_t written = 0;
    std::uint64_t started = 0;
    char small[4096];
};

// What does not fit into the buffer any more (or after a failure).
void vok_put_slow(VokWriter& w, const char* bytes, std::size_t n);

inline void vok_put(VokWriter& w, const char* bytes, std::size_t n) {
    if (w.len + n <= w.cap && !w.err) {
        __builtin_memcpy(w.data + w.len, bytes, n);
        w.len += n;
        return;
    }
    vok_put_slow(w, bytes, n);
}
inline void vok_put(VokWriter& w, const char* text) { vok_put(w, text, __builtin_strlen(text)); }
inline void vok_put(VokWriter& w, char c) {
    if (w.len < w.cap && !w.err) {
        w.data[w.len++] = c;
        return;
    }
    vok_put_slow(w, &c, 1);
}
// A signed decimal number, as "%d" writes it.
void vok_put_number(VokWriter& w, long value);
// text, then blanks up to width characters, as "%-*s" writes it.
void vok_put_padded(VokWriter& w, const char* text, std::size_t width);
// Writes out what the buffer holds. 0, or the errno of the first failure.
int vok_writer_flush(VokWriter& w);
// Flushes and closes fd (a failing close counts as a failure too). 0, or the first errno.
int vok_writer_close(VokWriter& w);

#include "simd.h"
#if defined(VOK_SSE2)

// A text shorter than 64 bytes, loaded whole into four 16-byte blocks for a line written in
// whole pieces: the loads stay inside the text's page (x86 pages are 4 KiB), where the
// sanitizer would see the bytes past the terminator as a fault.
struct VokText64 {
    __m128i v[4];
    std::size_t len;  // the bytes before the terminator
};

// False (nothing loaded) for a text of 64 bytes or more or near the end of its page.
__attribute__((no_sanitize("address"))) inline bool vok_load_text64(const char* text, VokText64* t) {
    if ((reinterpret_cast<std::uintptr_t>(text) & 4095) > 4096 - 64) return false;
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t ends = 0;
    for (int k = 0; k < 4; ++k) {
        t->v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * k));
        ends |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(t->v[k], zero)))) << (16 * k);
    }
    if (!ends) return false;
    t->len = std::size_t(__builtin_ctzll(ends));
    return true;
}

// All 64 bytes at p, the text and what followed it: the next piece writes over the rest.
inline void vok_store_text64(char* p, const VokText64& t) {
    for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * k), t.v[k]);
}
#endif
