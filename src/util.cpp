#include "util.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Positions are 16-bit results; anything further out counts as not found.
constexpr std::size_t kMaxPos = 32767;

int16_t to_pos(std::size_t p) { return p > kMaxPos ? int16_t(-1) : int16_t(p); }

bool is_ascii_letter(unsigned c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(unsigned c) { return c >= '0' && c <= '9'; }

// Case folding by a difference of 32, which must not cross from ASCII into the upper half:
// 96 and 128 ("`" and C-cedilla) are no pair.
bool same_by_32(unsigned a, unsigned b) {
    if (a == b) return true;
    if ((a < 128) != (b < 128)) return false;
    return a + 32 == b || b + 32 == a;
}

std::size_t first_field_len(const char* in_string, char trennzeichen, bool* found) {
    const char* p = trennzeichen ? std::strchr(in_string, trennzeichen) : nullptr;
    *found = p != nullptr;
    return p ? std::size_t(p - in_string) : std::strlen(in_string);
}

// Whether field[0, n), trimmed as trim would trim a copy of it, equals text.
bool equals_trimmed(const char* field, std::size_t n, const char* text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (n > 0 && field[n - 1] == '\n') --n;
    while (n > 0 && blank(field[n - 1])) --n;
    std::size_t front = 0;
    while (front < n && blank(field[front])) ++front;
    std::size_t i = 0;
    for (; front + i < n; ++i) {
        const char c = field[front + i] == '\t' ? ' ' : field[front + i];
        if (text[i] != c) return false;  // also at the end of text
    }
    return text[i] == 0;
}

// The first place of run[0, m) in text[0, n), or null. Entry texts are short: a plain loop
// beats a library search that first prepares itself.
const char* find_run(const char* text, std::size_t n, const char* run, std::size_t m) {
    if (m == 0 || m > n) return nullptr;
    const char first = run[0];
    for (const char* p = text, *last = text + (n - m); p <= last; ++p)
        if (*p == first && std::memcmp(p + 1, run + 1, m - 1) == 0) return p;
    return nullptr;
}

std::uint64_t front_trims = 0;  // trims_at_front()

#if defined(__SSE2__)
// Whether trim leaves line as it is (no tab, no blank or line feed at its end, no blank at
// its front), for a text under 32 bytes: two unaligned loads from its start, where they
// stay inside its page (x86 pages are 4 KiB). *len is then its length. False: not decided.
// The bytes past the terminator are read too, which the sanitizer would take for a fault.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((no_sanitize("address")))
#endif
inline bool short_and_trimmed(const char* line, std::size_t* len) {
    if ((std::uintptr_t(line) & 4095) > 4096 - 32) return false;
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 16));
    const __m128i zero = _mm_setzero_si128();
    const __m128i tab = _mm_set1_epi8('\t');
    const unsigned ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v0, zero))) |
                          unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v1, zero))) << 16;
    const unsigned tabs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v0, tab))) |
                          unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v1, tab))) << 16;
    if (!ends) return false;
    const unsigned n = unsigned(__builtin_ctz(ends));
    if (tabs & ((1u << n) - 1)) return false;
    if (n > 0 && (line[0] == ' ' || line[n - 1] == ' ' || line[n - 1] == '\n')) return false;
    *len = n;
    return true;
}
#endif

}  // namespace

// trim, giving the new length.
std::size_t trim_len(char* line) {
#if defined(__SSE2__)
    if (std::size_t n; short_and_trimmed(line, &n)) return n;
#endif
    // One pass for the length and the tabs; most texts have neither tab nor blank to strip.
    std::size_t n = 0;
    for (char* p = line; *p; ++p, ++n)
        if (*p == '\t') *p = ' ';
    if (n > 0 && line[n - 1] == '\n') {
        line[--n] = 0;
    }
    while (n > 0 && line[n - 1] == ' ') line[--n] = 0;
    std::size_t front = 0;
    while (front < n && line[front] == ' ') ++front;
    if (front > 0) {
        std::memmove(line, line + front, n - front + 1);
        ++front_trims;
    }
    return n - front;
}

void trim(char* line) { trim_len(line); }

std::uint64_t trims_at_front() { return front_trims; }

void extr_substring(const char* in_string, char* sub_string, int16_t anfang, int16_t ende) {
    std::size_t len = std::strlen(in_string);
    std::size_t k = 0;
    if (anfang < 0) anfang = 0;
    if (anfang <= ende) {
        // Upward copy: sub_string may be in_string itself, which cuts off its front.
        for (std::size_t i = std::size_t(anfang); i <= std::size_t(ende) && i < len; ++i)
            sub_string[k++] = in_string[i];
    }
    sub_string[k] = 0;
}

int16_t Position(const char* in, char ref) {
    if (ref == 0) return -1;
    const char* p = std::strchr(in, ref);
    return p ? to_pos(std::size_t(p - in)) : int16_t(-1);
}

int16_t is_substring(const char* in, const char* ref) {
    if (ref[0] == 0 || std::strlen(ref) > std::strlen(in)) return -1;
    const char* p = std::strstr(in, ref);
    return p ? to_pos(std::size_t(p - in)) : int16_t(-1);
}

int16_t Match(char* in, const char* ref) {
    const std::size_t tlen = trim_len(in);
    if (ref[0] == '*' && ref[1] == 0) return tlen > 0 ? 1 : -1;  // a lesson "*": every topic
    const std::size_t plen = std::strlen(ref);
    if (plen > tlen) return -1;

    // The text still to match is rest[0, rest_len), a tail of `in`: nothing is copied.
    const char* rest = in;
    std::size_t rest_len = tlen;
    std::size_t pos = 0;
    bool wild = false;
    bool wild_save = false;
    // -1 past the end: no character there, so nothing but "?" and "*" gets by.
    auto at = [&](std::size_t p) -> int { return p < rest_len ? (unsigned char)rest[p] : -1; };

    std::size_t k = 0;
    while (k < plen) {
        const unsigned c = (unsigned char)ref[k];
        if (c == '#') {
            wild = false;
            int t = at(pos);
            if (t < 0 || !is_ascii_letter(unsigned(t))) return -1;
            ++pos;
            ++k;
        } else if (c == '@') {
            wild = false;
            int t = at(pos);
            if (t < 0 || !is_digit(unsigned(t))) return -1;
            ++pos;
            ++k;
        } else if (c == '?') {
            wild = false;
            ++pos;
            ++k;
        } else if (c == '*') {
            wild = true;
            wild_save = true;
            ++pos;
            ++k;
        } else if (!wild) {
            int t = at(pos);
            if (t < 0 || !same_by_32(c, unsigned(t))) return -1;
            ++pos;
            ++k;
        } else {
            if (pos < rest_len) {
                rest += pos;
                rest_len -= pos;
            } else {
                rest += rest_len;
                rest_len = 0;
            }
            pos = 0;
            const char* star = std::strchr(ref + k, '*');
            const std::size_t end = star ? std::size_t(star - ref) : plen;
            // The run is searched exactly; "?", "#" and "@" are plain characters in it.
            const std::size_t run_len = end - k;
            const char* hit = find_run(rest, rest_len, ref + k, run_len);
            const int16_t f = hit ? to_pos(std::size_t(hit - rest)) : int16_t(-1);
            if (!star) return f >= 0 ? 1 : -1;
            if (f < 0) return -1;
            pos = std::size_t(f) + run_len;
            wild = false;
            k = end;
        }
    }
    return (wild_save || plen == tlen) ? 1 : -1;
}

MatchPattern match_pattern(const char* ref) {
    MatchPattern p{ref, std::strlen(ref), nullptr, 0};
    if (p.plen >= 3 && ref[0] == '*' && ref[p.plen - 1] == '*' && !std::memchr(ref + 1, '*', p.plen - 2) &&
        ref[1] != '#' && ref[1] != '@' && ref[1] != '?') {
        p.run = ref + 1;
        p.run_len = p.plen - 2;
    }
    return p;
}

#if defined(__SSE2__)
namespace {

// Reads whole aligned 16-byte blocks around a text, or bytes past its terminator up to the
// end of its page, which never reach into another page; the sanitizer would see those bytes
// as a fault, so it looks away here.
#if defined(__GNUC__) || defined(__clang__)
#define VOK_WHOLE_BLOCKS __attribute__((no_sanitize("address")))
#else
#define VOK_WHOLE_BLOCKS
#endif

// The short way of Match for "*RUN*" on a text that trim leaves alone (no tab, no blank or
// line feed at its end, no blank at its front), in one pass: the text's length and the
// places of RUN's first character, 16 bytes at a time. 0 when the text needs trimming
// (then nothing was decided), else Match's result.
VOK_WHOLE_BLOCKS int run_in_untrimmed(const char* in, const MatchPattern& pattern) {
    const std::uintptr_t at = std::uintptr_t(in);
    const char* block = reinterpret_cast<const char*>(at & ~std::uintptr_t(15));
    const unsigned skip = unsigned(at & 15);
    const __m128i zero = _mm_setzero_si128();
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i first = _mm_set1_epi8(pattern.run[0]);
    // Bit i of a mask stands for in[i - skip + 16 * k] in block k.
    std::size_t n = 0;
    bool has_tab = false;
    constexpr std::size_t kMaxCandidates = 8;
    std::size_t candidates[kMaxCandidates];
    std::size_t found = 0;
    bool too_many = false;
    for (std::size_t k = 0;; ++k, block += 16) {
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
        unsigned ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
        unsigned tabs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, tab)));
        unsigned firsts = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, first)));
        if (k == 0) {
            ends = ends >> skip << skip;
            tabs = tabs >> skip << skip;
            firsts = firsts >> skip << skip;
        }
        if (ends) {
            const unsigned end_bit = unsigned(__builtin_ctz(ends));
            const unsigned before = end_bit ? (1u << end_bit) - 1 : 0;
            tabs &= before;
            firsts &= before;
            n = 16 * k + end_bit - skip;
        }
        has_tab = has_tab || tabs;
        while (firsts) {
            const std::size_t pos = 16 * k + unsigned(__builtin_ctz(firsts)) - skip;
            firsts &= firsts - 1;
            if (found < kMaxCandidates)
                candidates[found++] = pos;
            else
                too_many = true;
        }
        if (ends) break;
    }
    if (has_tab) return 0;
    if (n > 0 && (in[n - 1] == ' ' || in[n - 1] == '\n' || in[0] == ' ')) return 0;
    if (pattern.plen > n) return -1;
    if (too_many) {
        const char* hit = find_run(in + 1, n - 1, pattern.run, pattern.run_len);
        return hit && to_pos(std::size_t(hit - (in + 1))) >= 0 ? 1 : -1;
    }
    // The first "*" takes in[0]; RUN may start from in[1] up to in[n - run_len].
    const std::size_t m = pattern.run_len;
    for (std::size_t i = 0; i < found; ++i) {
        const std::size_t pos = candidates[i];
        if (pos < 1 || pos + m > n) continue;
        if (std::memcmp(in + pos + 1, pattern.run + 1, m - 1) == 0) return to_pos(pos - 1) >= 0 ? 1 : -1;
    }
    return -1;
}

// Bit i of the result: in[i] is the terminator or a tab, or RUN may start there (in[i] is
// its first character and, for a RUN of two or more, in[i + 1] its second), for i < 32.
VOK_WHOLE_BLOCKS inline unsigned stops32(const char* in, __m128i first, __m128i second, bool two) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i tab = _mm_set1_epi8('\t');
    unsigned stops = 0;
    for (int k = 0; k < 2; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k));
        __m128i start = _mm_cmpeq_epi8(v, first);
        if (two) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k + 1));
            start = _mm_and_si128(start, _mm_cmpeq_epi8(w, second));
        }
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, tab)), start);
        stops |= unsigned(_mm_movemask_epi8(stop)) << (16 * k);
    }
    return stops;
}

// The quickest answer of Match for "*RUN*": true for a text that holds no tab and no place
// where RUN may start and that trim leaves alone (most texts of a search): Match gives -1
// and changes nothing. False for any other text (nothing decided). Entry texts are short:
// unaligned loads from the text's start, 33 bytes at a time while they stay inside its
// page (x86 pages are 4 KiB).
VOK_WHOLE_BLOCKS inline bool run_cannot_match(const char* in, const MatchPattern& pattern) {
    const __m128i first = _mm_set1_epi8(pattern.run[0]);
    const bool two = pattern.run_len >= 2;
    const __m128i second = _mm_set1_epi8(two ? pattern.run[1] : 0);
    const std::size_t in_page = 4096 - (std::uintptr_t(in) & 4095);  // readable bytes from in
    std::size_t n = 0;  // in[n] is the first stop
    for (;; n += 32) {
        if (n + 33 > in_page) return false;
        if (const unsigned stops = stops32(in + n, first, second, two)) {
            n += unsigned(__builtin_ctz(stops));
            break;
        }
    }
    return in[n] == 0 && (n == 0 || (in[0] != ' ' && in[n - 1] != ' ' && in[n - 1] != '\n'));
}

}  // namespace
#endif

namespace {

// Match for "*RUN*" on a text that the quickest test could not decide; kept out of Match so
// that the quick test needs no stack frame.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
int16_t match_run(char* in, const MatchPattern& pattern) {
#if defined(__SSE2__)
    if (const int r = run_in_untrimmed(in, pattern)) return int16_t(r);
#endif
    // What Match does with "*RUN*": the first "*" takes one character, RUN is searched
    // exactly in the rest, the last "*" takes whatever follows.
    const std::size_t tlen = trim_len(in);
    if (pattern.plen > tlen) return -1;
    const char* hit = find_run(in + 1, tlen - 1, pattern.run, pattern.run_len);
    return hit && to_pos(std::size_t(hit - (in + 1))) >= 0 ? 1 : -1;
}

}  // namespace

int16_t Match(char* in, const MatchPattern& pattern) {
    if (!pattern.run) return Match(in, pattern.ref);
#if defined(__SSE2__)
    if (run_cannot_match(in, pattern)) return -1;
#endif
    return match_run(in, pattern);
}

int16_t sonder(int16_t in) {
    // A signed char passed by mistake still weighs as its byte.
    const unsigned c = unsigned(in) & 0xFFu;
    if (c >= 'A' && c <= 'Z') return int16_t(c);
    if (c >= 'a' && c <= 'z') return int16_t(c - 32);
    switch (c) {
    case 128: case 135:                                  // C-cedilla, c-cedilla
        return 'C';
    case 130: case 136: case 138: case 144:              // e-acute, e-circ, e-grave, E-acute
        return 'E';
    case 133: case 160: case 176: case 182: case 183:    // a-grave, a-acute, line drawing
        return 'A';
    case 141: case 161:                                  // i-grave, i-acute
        return 'I';
    case 147: case 162: case 177: case 184:              // o-circ, o-acute, line drawing
        return 'O';
    case 150: case 151: case 163:                        // u-circ, u-grave, u-acute
        return 'U';
    default:
        // Umlauts and sharp s (132 148 129 142 153 154 225) weigh like a blank.
        return 0;
    }
}

int16_t vergleiche(const char* s1_in, const char* s2_in) {
    // Whole texts are compared, not cut copies; a position past the end of a text weighs 0.
    // One pass over both, with the weights from a table: the order index compares a lot.
    static const struct Weights {
        int16_t w[256];
        Weights() {
            for (int c = 0; c < 256; ++c) w[c] = c == 0 ? int16_t(0) : sonder(int16_t(c));
        }
    } weights;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s1_in);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(s2_in);
    for (;;) {
        const unsigned a = *p;
        const unsigned b = *q;
        if ((a | b) == 0) return 0;
        const int16_t w1 = weights.w[a];
        const int16_t w2 = weights.w[b];
        if (w1 != w2) return w1 > w2 ? 1 : -1;
        p += a != 0;  // an ended text stays at its end
        q += b != 0;
    }
}

int16_t gleich(char* in, char* ref) {
    trim(in);
    trim(ref);
    return std::strcmp(in, ref) == 0 ? 1 : -1;
}

int16_t is_in(const char* ref, char* in, char trenn) {
    trim(in);
    // Each field is compared where it stands in the list, as trim would leave a copy of it:
    // nothing is copied. As gleich would, each comparison trims the word once more.
    const char* p = ref;
    for (;;) {
        if (*p == 0) return -1;  // no further field (extr_feld's -1)
        const char* sep = trenn ? std::strchr(p, trenn) : nullptr;
        const std::size_t flen = sep ? std::size_t(sep - p) : std::strlen(p);
        trim(in);
        if (equals_trimmed(p, flen, in)) return 1;
        if (!sep) return -1;
        p = sep + 1;
    }
}

int16_t extr_feld(const char* in_string, char* ret_string, std::size_t ret_cap, char trennzeichen) {
    if (in_string[0] == 0) return -1;
    bool found = false;
    std::size_t n = first_field_len(in_string, trennzeichen, &found);
    if (ret_cap > 0) {
        if (n >= ret_cap) n = ret_cap - 1;
        std::memcpy(ret_string, in_string, n);
        ret_string[n] = 0;
    }
    return found ? 1 : 0;
}

std::size_t feld_laenge(const char* in_string, char trennzeichen) {
    bool found = false;
    return first_field_len(in_string, trennzeichen, &found);
}

void str_copy(char* dst, std::size_t cap, const char* src) {
    if (cap == 0) return;
    std::size_t n = std::strlen(src);
    if (n >= cap) n = cap - 1;
    std::memmove(dst, src, n);
    dst[n] = 0;
}
