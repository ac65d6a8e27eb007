#include "util.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include "simd.h"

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

// The first place of run[0, m) in text[0, n), or null. Entry texts are short: memchr for
// the run's first character beats a library search that first prepares itself.
const char* find_run(const char* text, std::size_t n, const char* run, std::size_t m) {
    if (m == 0 || m > n) return nullptr;
    const char* last = text + (n - m);
    for (const char* p = text; p <= last; ++p) {
        p = static_cast<const char*>(std::memchr(p, run[0], std::size_t(last - p) + 1));
        if (!p) return nullptr;
        if (std::memcmp(p + 1, run + 1, m - 1) == 0) return p;
    }
    return nullptr;
}

// Whether trim would change line[0, n): a tab anywhere, a blank at either end, a line feed
// at the end.
bool needs_trim(const char* line, std::size_t n) {
    return n > 0 && (line[0] == ' ' || line[n - 1] == ' ' || line[n - 1] == '\n' || std::memchr(line, '\t', n));
}

std::uint64_t front_trims = 0;  // trims_at_front()

}  // namespace

// trim, giving the new length.
std::size_t trim_len(char* line) {
    // Most texts have nothing to trim: the library's strlen and memchr tell.
    std::size_t n = std::strlen(line);
    if (!needs_trim(line, n)) return n;
    for (char* p = line; *p; ++p)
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

namespace {

// Match over a pattern ref[0, plen).
int16_t match_rule(char* in, const char* ref, std::size_t plen) {
    const std::size_t tlen = trim_len(in);
    if (plen > tlen) return -1;
    if (plen == 1 && ref[0] == '*') return 1;  // the lesson "*" of every report: at once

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
            const char* star = static_cast<const char*>(std::memchr(ref + k, '*', plen - k));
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

}  // namespace

int16_t Match(char* in, const char* ref) { return match_rule(in, ref, std::strlen(ref)); }

MatchPattern match_pattern(const char* ref) {
    MatchPattern p{ref, std::strlen(ref), nullptr, 0};
    if (p.plen >= 3 && ref[0] == '*' && ref[p.plen - 1] == '*' && !std::memchr(ref + 1, '*', p.plen - 2) &&
        ref[1] != '#' && ref[1] != '@' && ref[1] != '?') {
        p.run = ref + 1;
        p.run_len = p.plen - 2;
    }
    return p;
}

#if defined(VOK_SSE2)
namespace {

// Reads bytes past a text's terminator up to the end of its page, which never reach into
// another page; the sanitizer would see those bytes as a fault, so it looks away here.
#if defined(__GNUC__) || defined(__clang__)
#define VOK_WHOLE_BLOCKS __attribute__((no_sanitize("address")))
#else
#define VOK_WHOLE_BLOCKS
#endif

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
#else
namespace {

// The quick test's portable form, byte by byte up to the terminator.
inline bool run_cannot_match(const char* in, const MatchPattern& pattern) {
    const char first = pattern.run[0];
    const char second = pattern.run_len >= 2 ? pattern.run[1] : 0;
    std::size_t n = 0;
    for (; in[n]; ++n) {
        if (in[n] == '\t') return false;
        if (in[n] == first && (pattern.run_len < 2 || in[n + 1] == second)) return false;
    }
    return n == 0 || (in[0] != ' ' && in[n - 1] != ' ' && in[n - 1] != '\n');
}

}  // namespace
#endif

int16_t Match(char* in, const MatchPattern& pattern) {
    if (pattern.run && run_cannot_match(in, pattern)) return -1;
    return match_rule(in, pattern.ref, pattern.plen);
}

namespace {

// The weights are made at compile time: the order index builds its own table from them while
// the program starts, whichever file is initialised first.
constexpr int16_t weight_rule(unsigned c) {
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

}  // namespace

int16_t sonder(int16_t in) {
    // A signed char passed by mistake still weighs as its byte.
    return weight_rule(unsigned(in) & 0xFFu);
}

namespace {

// The weight of each byte under vergleiche, from a table: the order index compares a lot.
constexpr struct Weights {
    unsigned char w[256] = {};
    constexpr Weights() {
        for (unsigned c = 1; c < 256; ++c) w[c] = (unsigned char)weight_rule(c);
    }
} weights;

}  // namespace

unsigned char weight_of(unsigned char c) { return weights.w[c]; }

std::string weight_key(const char* word) {
    std::string k;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(word); *p; ++p) k += char(weights.w[*p]);
    while (!k.empty() && k.back() == 0) k.pop_back();
    return k;
}

int16_t vergleiche(const char* s1_in, const char* s2_in) {
    // Whole texts are compared, not cut copies; a position past the end of a text weighs 0.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s1_in);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(s2_in);
    // The same bytes weigh the same: the front the two share is passed by the bytes alone.
    while (*p == *q && *p) {
        ++p;
        ++q;
    }
    for (;;) {
        const unsigned a = *p;
        const unsigned b = *q;
        if ((a | b) == 0) return 0;
        const unsigned w1 = weights.w[a];
        const unsigned w2 = weights.w[b];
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

ZahlText zahl_aus_text(const char* text, long long min, long long max, long long* out) {
    const char* p = text;
    const bool minus = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (*p < '0' || *p > '9') return ZahlText::Keine;
    // The magnitude, held at a bound past every long long so that more digits cannot wrap.
    constexpr unsigned long long GRENZE = 1ULL << 63;
    unsigned long long betrag = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        betrag = betrag > GRENZE / 10 ? GRENZE + 1 : std::min(betrag * 10 + unsigned(*p - '0'), GRENZE + 1);
    if (*p) return ZahlText::Keine;
    if (betrag > GRENZE || (!minus && betrag == GRENZE)) return ZahlText::Bereich;
    const long long wert = minus ? (betrag == GRENZE ? LLONG_MIN : -static_cast<long long>(betrag))
                                 : static_cast<long long>(betrag);
    if (wert < min || wert > max) return ZahlText::Bereich;
    *out = wert;
    return ZahlText::Ok;
}
