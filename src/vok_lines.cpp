// The reader's line splitter: large blocks, lines handed out where they lie in the block.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <unistd.h>
#include "simd.h"

#include "vok_file.h"

namespace {

// Larger than a line can be, so a line that crosses two blocks fits once the block's rest is
// moved to the front; no larger, as each thread of a read holds one.
constexpr std::size_t kBlock = 192 * 1024;
static_assert(kBlock > 2 * VOK_LINE_CAP);
// How far the quick way looks from a line's start. The read buffer has VOK_LINE_READABLE bytes
// behind its block, so neither the look nor a copy of a text in one piece leaves it.
constexpr std::size_t kWindow = 128;
static_assert(VOK_LINE_READABLE >= kWindow);

std::size_t find_nul(const VokLineSplitter& s, std::size_t from) {
    const void* z = std::memchr(s.data + from, 0, s.len - from);
    return z ? std::size_t(static_cast<const char*>(z) - s.data) : s.len;
}

// The quick way looks at one flag only (a splitter without its buffers never takes it).
void set_skipping(VokLineSplitter& s, bool skipping) {
    s.skipping = skipping;
    s.slow = skipping || s.line_end != '\n' || !s.ok();
}

// Input that holds no line feed at all (written by some editors) ends its lines with a
// carriage return alone; any line feed makes the line feed the line end. A block with a line
// feed decides at once; otherwise the rest of the file is searched (pread, so the position
// stays), which costs a second pass only for such input. Where the rest cannot be read
// (a pipe), the line feed stays the line end.
void decide_line_end(VokLineSplitter& s) {
    s.line_end_known = true;
    s.line_end = '\n';
    if (std::memchr(s.data, '\n', s.len)) return;
    if (s.fd < 0) {
        s.line_end = '\r';
        set_skipping(s, s.skipping);
        return;
    }
    const off_t here = ::lseek(s.fd, 0, SEEK_CUR);
    if (here < 0) return;
    // The buffer for lines with NUL bytes is not in use before the first line.
    for (off_t at = here;;) {
        const ssize_t n = ::pread(s.fd, s.clean, VOK_LINE_CAP, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;
        if (n == 0) break;
        if (std::memchr(s.clean, '\n', std::size_t(n))) return;
        at += n;
    }
    s.line_end = '\r';
    set_skipping(s, s.skipping);  // such input takes the general way
}

// Moves the bytes not split yet to the front of the block and reads more behind them.
// False when nothing more comes (the end, or a read error, which ends the input like it).
bool fill(VokLineSplitter& s) {
    if (s.at_end) return false;
    if (s.nul_at < s.pos) s.nul_at = find_nul(s, s.pos);
    const std::size_t rest = s.len - s.pos;
    const bool had_nul = s.nul_at < s.len;
    if (s.pos > 0) {
        std::memmove(s.own, s.own + s.pos, rest);
        s.nul_at -= s.pos;
        s.pos = 0;
        s.len = rest;
    }
    for (;;) {
        std::size_t want = kBlock - s.len;
        if (s.ranged && s.left < want) want = std::size_t(s.left);
        const ssize_t n = want == 0 ? 0
                          : s.ranged ? ::pread(s.fd, s.own + s.len, want, off_t(s.at))
                                     : ::read(s.fd, s.own + s.len, want);
        if (n < 0 && errno == EINTR) continue;
        if (s.ranged && n > 0) {
            s.at += std::uint64_t(n);
            s.left -= std::uint64_t(n);
        }
        if (n <= 0) {
            s.at_end = true;
            return false;
        }
        const std::size_t old_len = s.len;
        s.len += std::size_t(n);
        s.bytes_read += std::size_t(n);
        if (!had_nul) s.nul_at = find_nul(s, old_len);
        if (!s.line_end_known) decide_line_end(s);
        return true;
    }
}

// Hands out the line of the quick way: end bytes from p up to its line feed, the "|" found.
bool take_quick_line(VokLineSplitter& s, const char* p, std::size_t end, int bars, VokLine* out) {
    std::size_t n = end;
    if (n > 0 && p[n - 1] == '\r') --n;  // CR LF is one line end
    out->text = p;
    out->len = n;
    out->cut = false;
    out->nul_dropped = false;
    out->bars = bars;
    out->readable = s.readable - s.pos;
    s.pos += end + 1;  // nul_at lies behind the line feed
    return true;
}

#if defined(VOK_SSE2)
// The quick way for the common line: its line feed within kWindow bytes of its start, no NUL
// byte in it. One pass over the window finds the line feed and every "|" at once, and the
// first six "|" come out of the bit masks without a branch on where they lie (a branch per
// "|" or per block mispredicts whenever the lines' shapes vary). False, with nothing
// changed, for any other line: the general way below takes it.
bool quick_line(VokLineSplitter& s, VokLine* out) {
    if (s.slow || s.readable - s.pos < VOK_LINE_READABLE) return false;
    const char* const p = s.data + s.pos;
    const __m128i bar = _mm_set1_epi8('|');
    const __m128i lf = _mm_set1_epi8('\n');
    auto masks = [&](const char* at, std::uint64_t* bars, std::uint64_t* lfs) {
        const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
        const __m128i c2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 32));
        const __m128i c3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 48));
        auto bits = [](__m128i a, __m128i b, __m128i c, __m128i d, __m128i v) {
            const std::uint64_t m0 = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, v)));
            const std::uint64_t m1 = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, v)));
            const std::uint64_t m2 = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(c, v)));
            const std::uint64_t m3 = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(d, v)));
            return m0 | m1 << 16 | m2 << 32 | m3 << 48;
        };
        *bars = bits(c0, c1, c2, c3, bar);
        *lfs = bits(c0, c1, c2, c3, lf);
    };
    std::uint64_t bars0, bars1, lfs0, lfs1;
    masks(p, &bars0, &lfs0);
    masks(p + 64, &bars1, &lfs1);
    // Bytes from len on are padding or left from an earlier block: no line feed counts there.
    const std::size_t valid = s.len - s.pos;
    if (valid < 64) {
        lfs0 &= (std::uint64_t(1) << valid) - 1;
        lfs1 = 0;
    } else if (valid < kWindow) {
        lfs1 &= (std::uint64_t(1) << (valid - 64)) - 1;
    }
    // Masks instead of conditions, so that the compiler makes no branches of them: all ones
    // where the second half counts.
    constexpr std::uint64_t kTop = std::uint64_t(1) << 63;  // keeps a count of no bits defined
    const std::uint64_t second = -std::uint64_t(lfs0 == 0);
    const std::uint64_t w = (lfs1 & second) | (lfs0 & ~second);
    if (w == 0) return false;
    const std::size_t end = std::size_t(__builtin_ctzll(w | kTop)) + std::size_t(second & 64);
    if (s.nul_at < s.pos + end) return false;

    // Only the "|" before the line feed.
    const std::uint64_t below = (std::uint64_t(1) << (end & 63)) - 1;
    std::uint64_t lo = bars0 & (below | second);
    std::uint64_t hi = bars1 & below & second;
    std::uint64_t from = 0;  // the mask the last "|" was taken from; 0 when there was none
#pragma GCC unroll 6
    for (int i = 0; i < 6; ++i) {
        const std::uint64_t upper = -std::uint64_t(lo == 0);
        from = (hi & upper) | (lo & ~upper);
        out->bar[i] = p + (unsigned(__builtin_ctzll(from | kTop)) + (upper & 64));
        lo &= lo - 1;
        hi ^= hi & (0 - hi) & upper;
    }
    return take_quick_line(s, p, end, from ? 6 : 0, out);
}
#else
// The quick way's portable form: the line feed by memchr within the window, the "|" by
// vok_record_bars; the same lines taken, with the same results.
bool quick_line(VokLineSplitter& s, VokLine* out) {
    if (s.slow || s.readable - s.pos < VOK_LINE_READABLE) return false;
    const char* const p = s.data + s.pos;
    const std::size_t valid = s.len - s.pos;
    const void* lf = std::memchr(p, '\n', valid < kWindow ? valid : kWindow);
    if (!lf) return false;
    const std::size_t end = std::size_t(static_cast<const char*>(lf) - p);
    if (s.nul_at < s.pos + end) return false;
    return take_quick_line(s, p, end, vok_record_bars(p, end, out->bar) ? 6 : 0, out);
}
#endif

}  // namespace

VokLineSplitter::VokLineSplitter(int f)
    : fd(f), own(new (std::nothrow) char[kBlock + VOK_LINE_READABLE]), data(own), pos(0), len(0), nul_at(0),
      at_end(false), skipping(false), slow(false), clean(new (std::nothrow) char[VOK_LINE_CAP]),
      readable(kBlock + VOK_LINE_READABLE), bytes_read(0), line_end('\n'), line_end_known(false), ranged(false),
      at(0), left(0) {
    // The quick look ignores what it finds from len on; only the padding, which no read
    // ever fills, needs a value once.
    if (own) std::memset(own + kBlock, 0, VOK_LINE_READABLE);
    set_skipping(*this, false);
}

VokLineSplitter::VokLineSplitter(int f, std::uint64_t from, std::uint64_t n) : VokLineSplitter(f) { range(from, n); }

void VokLineSplitter::range(std::uint64_t from, std::uint64_t n) {
    data = own;
    pos = len = nul_at = 0;
    at_end = false;
    set_skipping(*this, false);
    bytes_read = 0;
    line_end = '\n';
    line_end_known = true;
    ranged = true;
    at = from;
    left = n;
}

VokLineSplitter::VokLineSplitter(const char* bytes, std::size_t n)
    : fd(-1), own(nullptr), data(bytes), pos(0), len(n), nul_at(0), at_end(true),
      skipping(false), slow(false), clean(new (std::nothrow) char[VOK_LINE_CAP]), readable(n), bytes_read(n),
      line_end('\n'), line_end_known(false), ranged(false), at(0), left(0) {
    set_skipping(*this, false);
    nul_at = find_nul(*this, 0);
    decide_line_end(*this);
}

VokLineSplitter::~VokLineSplitter() {
    delete[] own;
    delete[] clean;
}

bool VokLineSplitter::ok() const { return clean && (fd < 0 || own); }

bool vok_next_line(VokLineSplitter& s, VokLine* out) {
    if (quick_line(s, out)) return true;
    if (!s.ok()) return false;
    out->bars = -1;
    if (s.skipping) {  // the rest of a cut line, up to its line feed
        for (;;) {
            const void* lf = std::memchr(s.data + s.pos, s.line_end, s.len - s.pos);
            if (lf) {
                s.pos = std::size_t(static_cast<const char*>(lf) - s.data) + 1;
                break;
            }
            s.pos = s.len;
            if (!fill(s)) break;
        }
        set_skipping(s, false);
        if (s.nul_at < s.pos) s.nul_at = find_nul(s, s.pos);
    }

    std::size_t scanned = s.pos;  // no line feed in data[pos, scanned)
    std::size_t end = 0;          // where the line's bytes end
    bool has_lf = false;
    bool has_end = false;  // the line ends at the end of the input
    for (;;) {
        const void* lf = std::memchr(s.data + scanned, s.line_end, s.len - scanned);
        if (lf) {
            end = std::size_t(static_cast<const char*>(lf) - s.data);
            has_lf = true;
            break;
        }
        // Too long already, even with a carriage return before its line feed: no need to
        // find its end now.
        if (s.len - s.pos > VOK_LINE_CAP + 1) {
            end = s.len;
            break;
        }
        const std::size_t old_pos = s.pos;
        scanned = s.len;
        if (fill(s)) {
            scanned -= old_pos;
            continue;
        }
        if (s.pos == s.len) return false;  // nothing left: no further line
        end = s.len;
        has_end = true;
        break;
    }

    const std::size_t start = s.pos;
    std::size_t n = end - start;
    if ((has_lf || has_end) && n > 0 && s.data[end - 1] == '\r') --n;  // CR LF is one line end
    const bool cut = n > VOK_LINE_CAP;
    if (cut) {
        n = VOK_LINE_CAP;
        if (has_lf) {
            s.pos = end + 1;
        } else {
            s.pos = start + n;  // the rest is skipped at the next call
            set_skipping(s, true);
        }
    } else {
        s.pos = has_lf ? end + 1 : end;
    }

    out->text = s.data + start;
    out->len = n;
    out->cut = cut;
    out->nul_dropped = false;
    out->readable = n;
    if (s.nul_at < start + n) {
        std::size_t k = 0;
        for (std::size_t i = start; i < start + n; ++i)
            if (s.data[i]) s.clean[k++] = s.data[i];
        out->text = s.clean;
        out->len = k;
        out->readable = k;
        out->nul_dropped = true;
    }
    if (s.nul_at < s.pos) s.nul_at = find_nul(s, s.pos);
    return true;
}
