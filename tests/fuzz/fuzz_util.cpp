// The text helpers on arbitrary texts and patterns.
//
// Input: [separator] [capacity] then texts split at byte 0 (a text can not hold one):
// text, pattern, third text. Every text lives in a heap block of its exact size, so ASan
// sees any write or read past it; extr_feld writes into a small buffer with guard bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "checks.h"
#include "test_text.h"
#include "util.h"

namespace {

// A text in a block of exactly its size.
struct Text {
    std::vector<char> buf;
    explicit Text(const std::string& s) : buf(s.begin(), s.end()) { buf.push_back(0); buf.shrink_to_fit(); }
    char* p() { return buf.data(); }
    std::string str() const { return std::string(buf.data()); }
};

std::string trimmed(std::string s) {
    if (!s.empty() && s.back() == '\n') s.pop_back();
    for (char& c : s)
        if (c == '\t') c = ' ';
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool same_by_32(unsigned a, unsigned b) {
    return a == b || ((a < 128) == (b < 128) && (a + 32 == b || b + 32 == a));
}

bool has_wildcard(const std::string& s) { return s.find_first_of("*?#@") != std::string::npos; }

void check_trim(const std::string& s) {
    Text t(s);
    trim(t.p());
    FUZZ_CHECK(t.str() == trimmed(s), "trim " + printable(s) + " gave " + printable(t.str()));
}

void check_match(const std::string& text, const std::string& pattern) {
    Text t(text);
    Text pat(pattern);
    const int16_t r = Match(t.p(), pat.p());
    const std::string what = "Match(" + printable(text) + ", " + printable(pattern) + ") = " + std::to_string(r);
    FUZZ_CHECK(r == 1 || r == -1, what);
    FUZZ_CHECK(t.str() == trimmed(text), what + ": the text is left trimmed");
    FUZZ_CHECK(pat.str() == pattern, what + ": the pattern is unchanged");
    const std::string tt = trimmed(text);
    if (pattern.size() > tt.size()) FUZZ_CHECK(r == -1, what + ": a pattern longer than the text");
    if (!has_wildcard(pattern)) {
        // Without wildcards the pattern covers the text character by character.
        bool same = pattern.size() == tt.size();
        for (std::size_t i = 0; same && i < tt.size(); ++i)
            same = same_by_32((unsigned char)pattern[i], (unsigned char)tt[i]);
        FUZZ_CHECK(r == (same ? 1 : -1), what + ": plain pattern");
    }
    if (pattern == "*") FUZZ_CHECK(r == (tt.empty() ? -1 : 1), what);
    // Matching again changes nothing once trimming does not change the text any more (a
    // text that ends in two line feeds loses one per trim).
    if (trimmed(tt) == tt) {
        Text again(tt);
        FUZZ_CHECK(Match(again.p(), pat.p()) == r, what + ": a second match differs");
    }
}

void check_vergleiche(const std::string& a, const std::string& b, const std::string& c) {
    Text ta(a), tb(b), tc(c);
    const int16_t ab = vergleiche(ta.p(), tb.p());
    const int16_t ba = vergleiche(tb.p(), ta.p());
    const std::string what = "vergleiche(" + printable(a) + ", " + printable(b) + ") = " + std::to_string(ab);
    FUZZ_CHECK(ab >= -1 && ab <= 1, what);
    FUZZ_CHECK(ab == -ba, what + ", the other way " + std::to_string(ba));
    FUZZ_CHECK(vergleiche(ta.p(), ta.p()) == 0, what + ": a text with itself");
    FUZZ_CHECK(ta.str() == a && tb.str() == b, what + ": a text was changed");
    const int16_t bc = vergleiche(tb.p(), tc.p());
    const int16_t ac = vergleiche(ta.p(), tc.p());
    if (ab <= 0 && bc <= 0) FUZZ_CHECK(ac <= 0, what + ": not transitive with " + printable(c));
    if (ab == 0 && bc == 0) FUZZ_CHECK(ac == 0, what + ": equality not transitive with " + printable(c));
    // Trailing characters of weight 0 weigh like the end of the text.
    Text padded(a + " 1-");
    FUZZ_CHECK(vergleiche(padded.p(), ta.p()) == 0, what + ": padding with weight 0 counts");
}

void check_gleich(const std::string& a, const std::string& b) {
    Text ta(a), tb(b);
    const int16_t r = gleich(ta.p(), tb.p());
    const std::string what = "gleich(" + printable(a) + ", " + printable(b) + ") = " + std::to_string(r);
    FUZZ_CHECK(ta.str() == trimmed(a) && tb.str() == trimmed(b), what + ": both are left trimmed");
    FUZZ_CHECK(r == (trimmed(a) == trimmed(b) ? 1 : -1), what);
}

void check_is_in(const std::string& list, const std::string& word, char trenn) {
    Text tl(list), tw(word);
    const int16_t r = is_in(tl.p(), tw.p(), trenn);
    const std::string what = "is_in(" + printable(list) + ", " + printable(word) + ", " + printable(std::string(1, trenn)) +
                             ") = " + std::to_string(r);
    FUZZ_CHECK(tl.str() == list, what + ": the list is unchanged");
    // Fields one after the other; a separator at the end adds no empty field. The word is
    // trimmed first and again by every gleich, which matters only for a word that ends in
    // several line feeds.
    bool found = false;
    std::string rest = list;
    std::string w = trimmed(word);
    while (!rest.empty() && !found) {
        const std::size_t p = trenn ? rest.find(trenn) : std::string::npos;
        w = trimmed(w);
        found = trimmed(rest.substr(0, p)) == w;
        rest = p == std::string::npos ? "" : rest.substr(p + 1);
    }
    FUZZ_CHECK(r == (found ? 1 : -1), what);
    FUZZ_CHECK(tw.str() == w, what + ": the word is left trimmed, as " + printable(w));
}

void check_extr_feld(const std::string& in, std::size_t cap, char trenn) {
    constexpr std::size_t GUARD = 8;
    constexpr char MARK = '\252';
    Text tin(in);
    std::vector<char> out(cap + GUARD, MARK);
    const int16_t r = extr_feld(tin.p(), out.data(), cap, trenn);
    const std::string what = "extr_feld(" + printable(in) + ", cap " + std::to_string(cap) + ", " +
                             printable(std::string(1, trenn)) + ") = " + std::to_string(r);
    FUZZ_CHECK(tin.str() == in, what + ": the input is unchanged");
    for (std::size_t i = cap; i < out.size(); ++i) FUZZ_CHECK(out[i] == MARK, what + ": a guard byte was written");
    const std::size_t p = trenn ? in.find(trenn) : std::string::npos;
    const std::size_t flen = p == std::string::npos ? in.size() : p;
    FUZZ_CHECK(feld_laenge(tin.p(), trenn) == flen, what + ": feld_laenge");
    if (in.empty()) {
        FUZZ_CHECK(r == -1, what);
        for (std::size_t i = 0; i < cap; ++i) FUZZ_CHECK(out[i] == MARK, what + ": an empty input writes nothing");
        return;
    }
    FUZZ_CHECK(r == (p == std::string::npos ? 0 : 1), what);
    if (cap == 0) return;
    const std::size_t n = flen < cap - 1 ? flen : cap - 1;
    FUZZ_CHECK(std::memcmp(out.data(), in.data(), n) == 0 && out[n] == 0, what + ": the field is its first bytes");
}

void check_search(const std::string& in, const std::string& ref) {
    Text tin(in), tref(ref);
    const int16_t sub = is_substring(tin.p(), tref.p());
    const std::size_t f = in.find(ref);
    const int16_t want = ref.empty() || f == std::string::npos ? -1 : int16_t(f);
    FUZZ_CHECK(sub == want, "is_substring(" + printable(in) + ", " + printable(ref) + ") = " + std::to_string(sub));
    if (!ref.empty()) {
        const int16_t pos = Position(tin.p(), ref[0]);
        const std::size_t c = in.find(ref[0]);
        FUZZ_CHECK(pos == (c == std::string::npos ? -1 : int16_t(c)), "Position in " + printable(in));
    }
}

void check_extr_substring(const std::string& in, int16_t anfang, int16_t ende) {
    Text tin(in);
    std::string want;
    for (long i = anfang < 0 ? 0 : anfang; i <= ende && i < long(in.size()); ++i) want += in[std::size_t(i)];
    std::vector<char> out(want.size() + 1, '\252');
    extr_substring(tin.p(), out.data(), anfang, ende);
    FUZZ_CHECK(std::string(out.data()) == want, "extr_substring of " + printable(in));
    // In place: the front is cut off.
    extr_substring(tin.p(), tin.p(), anfang, ende);
    FUZZ_CHECK(tin.str() == want, "extr_substring in place of " + printable(in));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const char trenn = static_cast<char>(data[0]);
    const std::size_t cap = data[1] % 16;
    std::vector<std::string> parts(1);
    for (std::size_t i = 2; i < size; ++i) {
        if (data[i] == 0) {
            if (parts.size() == 3) break;
            parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(data[i]);
        }
    }
    parts.resize(3);
    const std::string& text = parts[0];
    const std::string& pattern = parts[1];
    const std::string& third = parts[2];

    check_trim(text);
    check_match(text, pattern);
    check_vergleiche(text, pattern, third);
    check_gleich(text, pattern);
    check_is_in(text, pattern, trenn);
    check_is_in(pattern, text, trenn);
    check_extr_feld(text, cap, trenn);
    check_search(text, pattern);
    check_extr_substring(text, int16_t(int8_t(data[1]) / 4), int16_t(cap + data[0] % 8));
    return 0;
}
