// The store: the entry list in language-1 order, merging of meanings, update, change,
// delete and the search by example.
#include "vok_db.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "fail_seam.h"
#include "test_seams.h"
#include "util.h"
#include "vok_arena.h"
#include "vok_batch.h"
#include "vok_index.h"

namespace {

// ---------------------------------------------------------------------------------------
// Allocation, with the test seam that makes one allocation fail.

FailSeam allocation_seam;

bool allocation_allowed() { return allocation_seam.allows(); }

char* new_text(const char* src, std::size_t n, std::size_t readable = 0) {
    return allocation_allowed() ? vok_arena_text(src, n, readable) : nullptr;
}

char* new_text(const char* src) { return new_text(src, std::strlen(src)); }

char* new_word(const char* src, std::size_t n, std::size_t readable = 0) {
    return allocation_allowed() ? vok_arena_word(src, n, readable) : nullptr;
}

void release_text(char* text) { vok_arena_release_text(text); }

void free_record(DUMMY* p) {
    release_text(p->Sprache1);
    release_text(p->Sprache2);
    vok_arena_release_record(p);
}

// ---------------------------------------------------------------------------------------
// The merge report.

VokMergeReport last_merge{};
// Meanings left out since a read began (a file merged in) or this was last asked.
long left_out_count = 0;

void report_start(DUMMY* entry, bool merged) {
    last_merge.entry = entry;
    last_merge.merged = merged;
    last_merge.left_out = 0;
    last_merge.left_out_text[0] = 0;
}

void report_left_out(const char* meaning) {
    ++left_out_count;
    const std::size_t len = std::strlen(last_merge.left_out_text);
    const std::size_t flen = std::strlen(meaning);
    // The left-out meanings are part of a list of at most 79 characters, so they fit.
    if (len + (len ? 1 : 0) + flen >= sizeof last_merge.left_out_text) return;
    char* p = last_merge.left_out_text + len;
    if (len) *p++ = ',';
    std::memcpy(p, meaning, flen + 1);
    ++last_merge.left_out;
}

// ---------------------------------------------------------------------------------------
// The same word.
//
// vergleiche gives umlauts, sharp s, digits, blanks and punctuation no weight, so it calls
// different words equal ("H\224lle" and "H\201lle", "K\204se" and "K\204se2"). Two words are the same
// word when, besides, they hold the same byte at every position where either has a character
// of weight 0, the end of the text counting as one; blanks at either end do not count.

bool end_blank(char c) { return c == ' ' || c == '\t'; }

// The second half of the rule, for two words that vergleiche calls equal.
bool same_where_weightless(const char* a, const char* b) {
    while (end_blank(*a)) ++a;
    while (end_blank(*b)) ++b;
    std::size_t la = std::strlen(a);
    std::size_t lb = std::strlen(b);
    while (la > 0 && end_blank(a[la - 1])) --la;
    while (lb > 0 && end_blank(b[lb - 1])) --lb;
    if (la != lb) return false;  // the end of the shorter one meets a character
    for (std::size_t i = 0; i < la; ++i) {
        const unsigned char ca = (unsigned char)a[i];
        const unsigned char cb = (unsigned char)b[i];
        if (ca != cb && (weight_of(ca) == 0 || weight_of(cb) == 0)) return false;
    }
    return true;
}

// An article or a word class is given unless it is empty or "-"; blanks at either end and
// the letter case do not count.
struct Angabe {
    const char* p;
    std::size_t n;
};
Angabe angabe(const char* t) {
    while (end_blank(*t)) ++t;
    std::size_t n = std::strlen(t);
    while (n > 0 && end_blank(t[n - 1])) --n;
    if (n == 1 && t[0] == '-') n = 0;
    return {t, n};
}

bool same_angabe(Angabe a, Angabe b) {
    if (a.n != b.n) return false;
    for (std::size_t i = 0; i < a.n; ++i) {
        const unsigned char ca = (unsigned char)a.p[i];
        const unsigned char cb = (unsigned char)b.p[i];
        if (ca != cb && !(ca < 128 && cb < 128 && std::tolower(ca) == std::tolower(cb))) return false;
    }
    return true;
}

// Two articles (or word classes) agree where both are given.
bool agree(const char* a, const char* b) {
    const Angabe x = angabe(a), y = angabe(b);
    return x.n == 0 || y.n == 0 || same_angabe(x, y);
}

// The article and word class of the new word and of an entry agree; `exactly`: both are the
// same, given or not.
bool angaben_fit(const VokWord& w, const DUMMY* e, bool* exactly) {
    // Mostly they are the same texts (a file merged with a list that has its words).
    *exactly = true;
    if (std::strcmp(w.artikel, e->Artikel1) == 0 && std::strcmp(w.art, e->Art) == 0) return true;
    const Angabe wa = angabe(w.artikel), ea = angabe(e->Artikel1), wk = angabe(w.art), ek = angabe(e->Art);
    const bool same_artikel = same_angabe(wa, ea), same_art = same_angabe(wk, ek);
    *exactly = same_artikel && same_art;
    return (same_artikel || wa.n == 0 || ea.n == 0) && (same_art || wk.n == 0 || ek.n == 0);
}

// The entry of a run a new word merges into: the one with the same word, article and class
// if there is one, else the first with the same word; null when none.
struct RunChoice {
    DUMMY* first = nullptr;
    // Offers e of the run in list order; true when the choice is made (first is e).
    bool offer(const VokWord& w, DUMMY* e) {
        bool exactly = false;
        if (!angaben_fit(w, e, &exactly) || !same_where_weightless(w.wort, e->Sprache1)) return false;
        if (!first || exactly) first = e;
        return exactly;
    }
};

// Among e (where the walk stopped, equal under vergleiche) and the entries right behind it
// that vergleiche calls equal to the word, the entry it merges into (RunChoice); null when
// none. *behind (when asked for) receives the entry behind that run when none was found;
// *walked (when asked for) how many entries were offered. e_equal: vergleiche has called e's
// word equal to w's already (the walk's own comparison).
DUMMY* same_word_from(const VokWord& w, DUMMY* e, DUMMY** behind = nullptr, std::size_t* walked = nullptr,
                      bool e_equal = false) {
    RunChoice choice;
    std::size_t n = 0;
    for (; e && ((n == 0 && e_equal) || vergleiche(w.wort, e->Sprache1) == 0); e = e->Next, ++n)
        if (choice.offer(w, e)) break;
    if (walked) *walked = n;
    if (e && choice.first == e) return e;  // the choice was made at e
    if (behind) *behind = e;
    return choice.first;
}

VokWord word_of(const DUMMY* n) { return {n->Sprache1, n->Artikel1, n->Art}; }

// What same_where_weightless compares of a word: blanks and tabs at either end left out
// (key_span), each character of weight 0 as it is, each other one as a NUL, which no text
// holds (key_byte). Two words that vergleiche calls equal are the same word exactly when
// these keys are equal.
struct KeySpan {
    const char* p;
    std::size_t n;
};
KeySpan key_span(const char* word) {
    while (end_blank(*word)) ++word;
    std::size_t n = std::strlen(word);
    while (n > 0 && end_blank(word[n - 1])) --n;
    return {word, n};
}

char key_byte(char c) { return weight_of((unsigned char)c) != 0 ? '\0' : c; }

std::string same_word_key(const char* word) {
    const KeySpan k = key_span(word);
    std::string key(k.p, k.n);
    for (char& c : key) c = key_byte(c);
    return key;
}

// A hash of the same-word key, made without the key, a tab taken as a blank: trim turns tabs
// into blanks, and an entry's hash must stay when a trim changes its word (what the hash
// brings together is still compared by the rule).
std::uint64_t same_word_hash(const char* word) {
    const KeySpan k = key_span(word);
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (std::size_t i = 0; i < k.n; ++i) {
        const char c = key_byte(k.p[i]);
        h = (h ^ (unsigned char)(c == '\t' ? ' ' : c)) * 1099511628211ull;
    }
    return h ^ k.n;
}

// ---------------------------------------------------------------------------------------
// Long runs of equal words.
//
// Words that vergleiche calls equal but that are not the same word (numbered words, "Wort1"
// to "WortN") stand in one run, and each new word of it would walk all of it to find the one
// it merges into, or none. A run walked that has kKeyedFrom entries or more is kept: its
// entries by the hashes of their same-word keys (each hash's in list order, so that RunChoice
// picks among them as the walk would), its first entry (where the walk stops) and the entry
// behind it. Linking and unlinking keep the kept runs up (Runs::linked, Runs::unlinking); when
// the index's places change otherwise (vok_index_epoch: a word changed in place, the index
// dropped), they all go, and the walk finds them again.

constexpr std::size_t kKeyedFrom = 32;

// The entries of a run of equal words by the hashes of their same-word keys, each with its
// place in the run (a run grows at its ends only), so that those of one hash are offered in
// list order: a table of open addressing, at most half full, probed in a line.
class RunTable {
  public:
    void push_back(DUMMY* e) { put(e, back++); }
    void push_front(DUMMY* e) { put(e, --front); }
    // Takes e out; false when it is not in.
    bool erase(DUMMY* e) {
        if (slots.empty()) return false;
        const std::uint32_t h = hash_of(e->Sprache1);
        std::size_t i = home(h);
        for (; slots[i].e != e; i = (i + 1) & mask())
            if (!slots[i].e) return false;
        // Each slot behind it that its probe passes through i moves up into the gap.
        for (std::size_t j = (i + 1) & mask(); slots[j].e; j = (j + 1) & mask()) {
            const std::size_t k = home(slots[j].hash);
            if (i <= j ? (i < k && k <= j) : (i < k || k <= j)) continue;
            slots[i] = slots[j];
            i = j;
        }
        slots[i].e = nullptr;
        --used;
        return true;
    }
    // The entry w merges into (RunChoice), null when none.
    DUMMY* choose(const VokWord& w) const {
        if (slots.empty()) return nullptr;
        const std::uint32_t h = hash_of(w.wort);
        constexpr int kFew = 8;
        const Slot* few[kFew];
        int n = 0;
        std::vector<const Slot*> many;  // more of one hash than kFew: the same word many times
        for (std::size_t i = home(h); slots[i].e; i = (i + 1) & mask())
            if (slots[i].hash == h) {
                if (n < kFew) few[n++] = &slots[i];
                else many.push_back(&slots[i]);
            }
        const auto by_place = [](const Slot* a, const Slot* b) { return a->place < b->place; };
        const Slot** from = few;
        const Slot** to = few + n;
        if (!many.empty()) {
            many.insert(many.begin(), few, few + n);
            from = many.data();
            to = from + many.size();
        }
        std::sort(from, to, by_place);
        RunChoice choice;
        for (; from != to; ++from)
            if (choice.offer(w, (*from)->e)) break;
        return choice.first;
    }

  private:
    struct Slot {
        std::uint32_t hash;  // half of it: what it brings together is compared anyway
        std::int32_t place;
        DUMMY* e;  // null: free
    };
    std::vector<Slot> slots;  // a power of two of them
    std::size_t used = 0;
    int bits = 0;
    std::int32_t front = 0, back = 0;  // a list holds fewer than 2^31 entries

    std::size_t mask() const { return slots.size() - 1; }
    std::size_t home(std::uint32_t h) const { return std::size_t((h * 0x9E3779B97F4A7C15ull) >> (64 - bits)); }
    static std::uint32_t hash_of(const char* word) { return std::uint32_t(same_word_hash(word) >> 32); }
    void put(DUMMY* e, std::int32_t place) {
        if (2 * (used + 1) > slots.size()) grow();
        const std::uint32_t h = hash_of(e->Sprache1);
        std::size_t i = home(h);
        while (slots[i].e) i = (i + 1) & mask();
        slots[i] = Slot{h, place, e};
        ++used;
    }
    void grow() {
        std::vector<Slot> old(std::size_t(1) << (bits ? bits + 1 : 6), Slot{0, 0, nullptr});
        old.swap(slots);
        bits = bits ? bits + 1 : 6;
        for (const Slot& x : old)
            if (x.e) {
                std::size_t i = home(x.hash);
                while (slots[i].e) i = (i + 1) & mask();
                slots[i] = x;
            }
    }
};

struct Run {
    DUMMY* first;
    DUMMY* behind;  // null: the run ends the list
    RunTable entries;
};

// The first 24 weights of a word, as one number: entries of one run share it.
std::uint64_t class_hash(const char* word) {
    const VokIndexKey k = vok_index_key(word);
    return k.a * 0x9E3779B97F4A7C15ull ^ k.b;
}

class Runs {
  public:
    // The kept run that starts at e, or null.
    Run* at(DUMMY* e) {
        if (!current() || by_first.empty()) return nullptr;
        const auto it = by_first.find(e);
        return it == by_first.end() ? nullptr : it->second.get();
    }

    // Keeps the run that starts at `first`, where the walk stops for its words.
    void keep(DUMMY* first) {
        if (!current() || by_first.count(first)) return;
        try {
            auto run = std::make_unique<Run>();
            run->first = first;
            DUMMY* e = first;
            for (; e && vergleiche(e->Sprache1, first->Sprache1) == 0; e = e->Next)
                run->entries.push_back(e);
            run->behind = e;
            if (by_behind.count(e)) return;  // never: the entry in front of e ends one run only
            Run* r = run.get();
            by_class.emplace(class_hash(first->Sprache1), r);
            by_behind.emplace(e, r);
            by_first.emplace(first, std::move(run));
        } catch (const std::bad_alloc&) {  // the walk does without
            clear();
        }
    }

    // After linking n in front of `at` (null: at the end).
    void linked(DUMMY* n, DUMMY* at) {
        if (by_first.empty() || !current()) return;
        try {
            if (const auto it = by_behind.find(at); it != by_behind.end()) {
                Run* r = it->second;
                if (vergleiche(n->Sprache1, r->first->Sprache1) == 0)
                    r->entries.push_back(n);  // its last entry now
                else
                    rebehind(r, n);  // behind the run now
            }
            if (const auto it = by_first.find(at); it != by_first.end()) {
                Run* r = it->second.get();
                const int16_t c = vergleiche(n->Sprache1, r->first->Sprache1);
                if (c == 0) {  // its first entry now, where the walk stops
                    r->entries.push_front(n);
                    r->first = n;
                    rekey(by_first, at, n);
                } else if (c == 1) {  // the walk would stop at n: not kept
                    drop(r);
                }
            }
        } catch (const std::bad_alloc&) {
            clear();
        }
    }

    // Before unlinking e.
    void unlinking(DUMMY* e) {
        if (by_first.empty() || !current()) return;
        try {
            // The run that starts at e first, so that the entry behind e is free to end
            // another run when e ended it.
            bool member = false;
            if (const auto it = by_first.find(e); it != by_first.end()) {
                Run* r = it->second.get();
                member = forget(r, e);
                if (e->Next == r->behind) {
                    drop(r);
                } else {
                    r->first = e->Next;
                    rekey(by_first, e, e->Next);
                }
            }
            if (const auto it = by_behind.find(e); it != by_behind.end()) {
                Run* r = it->second;
                if (e->Next && vergleiche(e->Next->Sprache1, r->first->Sprache1) == 0)
                    drop(r);  // the run goes on behind it (a list out of order): found again by the walk
                else
                    rebehind(r, e->Next);
            }
            if (member) return;
            const auto [from, to] = by_class.equal_range(class_hash(e->Sprache1));
            for (auto it = from; it != to; ++it)
                if (vergleiche(e->Sprache1, it->second->first->Sprache1) == 0 && forget(it->second, e)) return;
        } catch (const std::bad_alloc&) {
            clear();
        }
    }

    void clear() {
        by_first.clear();
        by_behind.clear();
        by_class.clear();
    }

  private:
    std::uint64_t epoch = 0;
    std::unordered_map<DUMMY*, std::unique_ptr<Run>> by_first;  // the runs
    std::unordered_map<DUMMY*, Run*> by_behind;
    std::unordered_multimap<std::uint64_t, Run*> by_class;

    // Whether runs may be kept; those kept before the index's places changed are gone.
    bool current() {
        const std::uint64_t now = vok_index_epoch();
        if (now != epoch) {
            clear();
            epoch = now;
        }
        return now != 0;
    }

    template <class Map>
    static void rekey(Map& map, DUMMY* from, DUMMY* to) {
        auto node = map.extract(from);
        node.key() = to;
        map.insert(std::move(node));
    }

    void rebehind(Run* r, DUMMY* behind) {
        rekey(by_behind, r->behind, behind);
        r->behind = behind;
    }

    // Takes e out of r's entries; false when it is none of them.
    static bool forget(Run* r, DUMMY* e) { return r->entries.erase(e); }

    void drop(Run* r) {
        const auto [from, to] = by_class.equal_range(class_hash(r->first->Sprache1));
        for (auto it = from; it != to; ++it)
            if (it->second == r) {
                by_class.erase(it);
                break;
            }
        by_behind.erase(r->behind);
        by_first.erase(r->first);  // and r with it
    }
};
Runs runs;

// same_word_from for e, where the walk stopped for w with vergleiche calling the two equal:
// through the kept run that starts at e, or by the walk, which keeps the run when it is long.
DUMMY* same_word_at(const VokWord& w, DUMMY* e, DUMMY** behind = nullptr) {
    if (const Run* r = runs.at(e)) {
        try {
            DUMMY* same = r->entries.choose(w);
            if (behind) *behind = r->behind;
            return same;
        } catch (const std::bad_alloc&) {  // the walk does without
            runs.clear();
        }
    }
    std::size_t walked = 0;
    DUMMY* same = same_word_from(w, e, behind, &walked, true);
    if (walked >= kKeyedFrom) runs.keep(e);
    return same;
}

// ---------------------------------------------------------------------------------------
// Linking.

// How many entries the list holds (whether a merge's batch is large against it).
std::size_t list_length = 0;

// Links n in front of e, or at the end when e is null, without telling the index.
void link_quiet(DUMMY* n, DUMMY* e) {
    if (!e) {
        n->Next = nullptr;
        if (!Data_Last_Entry) {
            Root.Next = n;
            n->Last = &Root;
        } else {
            n->Last = Data_Last_Entry;
            Data_Last_Entry->Next = n;
        }
        Data_Last_Entry = n;
    } else {
        e->Last->Next = n;
        n->Next = e;
        n->Last = e->Last;
        e->Last = n;
    }
    ++list_length;
}

// Links n in front of e, or at the end when e is null. The walk put it there, so the list
// keeps as many neighbours out of order as before.
void link_before(DUMMY* n, DUMMY* e) {
    link_quiet(n, e);
    vok_index_linked(n);
    runs.linked(n, e);
}

// Links n behind the run of entries that vergleiche calls equal to it, in front of f (the
// entry behind the run, or null at the end).
void link_in_run(DUMMY* n, DUMMY* f) {
    link_quiet(n, f);
    vok_index_linked_in_run(n);
    runs.linked(n, f);
}

VokPlacement placement = VokPlacement::kWhereTheWalkStops;

// Where a new record goes: `same`, the entry it merges into, or null and the place it is
// linked at, in front of `at` by `link`.
struct Place {
    DUMMY* same;
    DUMMY* at;
    void (*link)(DUMMY*, DUMMY*);
};

// key: the index key of n's word when it is known already.
Place place_of(const DUMMY* n, const VokIndexKey* key = nullptr) {
    int16_t cmp = 1;
    DUMMY* e = key ? vok_index_place_keyed(n->Sprache1, *key, &cmp) : vok_index_place(n->Sprache1, &cmp);
    if (cmp != 0) return {nullptr, e, link_before};
    DUMMY* behind = nullptr;
    DUMMY* same = same_word_at(word_of(n), e, &behind);
    if (!same && placement == VokPlacement::kBehindTheRun) return {nullptr, behind, link_in_run};
    return {same, e, link_before};
}

void unlink(DUMMY* ptr) {
    vok_index_unlinking(ptr);
    runs.unlinking(ptr);
    --list_length;
    if (!ptr->Next) {
        Data_Last_Entry = ptr->Last;
        Data_Last_Entry->Next = nullptr;
        if (Data_Last_Entry == &Root) Data_Last_Entry = nullptr;
    } else {
        ptr->Last->Next = ptr->Next;
        ptr->Next->Last = ptr->Last;
    }
}

// Puts ptr back behind `before`, where unlink took it from.
void relink_after(DUMMY* ptr, DUMMY* before) {
    vok_index_drop();
    ++list_length;
    ptr->Last = before;
    ptr->Next = before->Next;
    if (ptr->Next)
        ptr->Next->Last = ptr;
    else
        Data_Last_Entry = ptr;
    before->Next = ptr;
}

// ---------------------------------------------------------------------------------------
// Working fields.

void cut(char* text, std::size_t len) {
    if (strnlen(text, len + 1) > len) text[len] = 0;
}

// A field that the caller filled without a terminator ends at its capacity.
void terminate_working_fields() {
    s1[sizeof s1 - 1] = 0;
    s2[sizeof s2 - 1] = 0;
    a1[sizeof a1 - 1] = 0;
    a2[sizeof a2 - 1] = 0;
    thema[sizeof thema - 1] = 0;
    art[sizeof art - 1] = 0;
}

}  // namespace

// "|" and a line feed would break the entry's line in the file; they become the code page
// 437 bar (179) and a blank, which weigh as they did in the order.
void mask_separators(char* text) {
    char* p = text + std::strcspn(text, "|\n");
    for (; *p; ++p) {  // as good as never
        if (*p == '|') *p = '\263';
        if (*p == '\n') *p = ' ';
    }
}

namespace {

void cut_and_mask() {
    cut(a1, VOK_FELD_MAX[VOK_ARTIKEL1]);
    cut(a2, VOK_FELD_MAX[VOK_ARTIKEL2]);
    cut(thema, VOK_FELD_MAX[VOK_THEMA]);
    cut(art, VOK_FELD_MAX[VOK_ART]);
    for (char* f : {s1, s2, a1, a2, thema, art}) mask_separators(f);
}

// A fixed field of the record from a text (len < cap), then the terminator: the whole field
// at once where it is readable (a copy of a fixed size costs no branches).
void put_field(char* field, std::size_t cap, const char* text, std::size_t len, bool whole) {
    // Never true; but without it GCC cannot see that the loop stays inside the field, and
    // warns in an optimised build that it writes past it.
    if (len >= cap) len = cap - 1;
    if (__builtin_expect(whole, 1))
        std::memcpy(field, text, cap);
    else
        for (std::size_t i = 0; i < len; ++i) field[i] = text[i];
    field[len] = 0;
}

// The one way a record is made: from the texts of its six fields (each shorter than its
// field, cut and masked already) and its numbers, not linked; null when memory ran out.
// readable1 and readable2 bytes may be read at the two words (vok_arena_text); `whole`: a
// whole field may be read at each short text.
__attribute__((always_inline)) inline DUMMY* record_of(const VokRecordTexts& r, std::size_t readable1,
                                                     std::size_t readable2, bool whole) {
    DUMMY* n = allocation_allowed() ? vok_arena_record() : nullptr;
    if (!n) return nullptr;
    n->Sprache1 = new_word(r.text[0], r.len[0], readable1);
    n->Sprache2 = n->Sprache1 ? new_text(r.text[2], r.len[2], readable2) : nullptr;
    if (!n->Sprache1 || !n->Sprache2) {
        free_record(n);
        return nullptr;
    }
    put_field(n->Artikel1, ARTIKEL_CAP, r.text[1], r.len[1], whole);
    put_field(n->Artikel2, ARTIKEL_CAP, r.text[3], r.len[3], whole);
    put_field(n->Thema, THEMA_CAP, r.text[4], r.len[4], whole);
    put_field(n->Art, ART_CAP, r.text[5], r.len[5], whole);
    n->Anzahl_Test = r.anzahl_test;
    n->Anzahl_Fehler = r.anzahl_fehler;
    n->Last_Fehler_Flag = r.last_fehler_flag;
    n->Next = nullptr;
    return n;
}

// A new record from the working fields (cut and masked already), not linked; null when
// memory ran out. Each short field's array holds at least a whole field of the record.
DUMMY* make_record() {
    static_assert(sizeof a1 >= ARTIKEL_CAP && sizeof a2 >= ARTIKEL_CAP && sizeof thema >= THEMA_CAP &&
                  sizeof art >= ART_CAP);
    const VokRecordTexts r{{s1, a1, s2, a2, thema, art},
                           {std::strlen(s1), std::strlen(a1), std::strlen(s2), std::strlen(a2), std::strlen(thema),
                            std::strlen(art)},
                           anzahl_test,
                           anzahl_fehler,
                           last_fehler_flag,
                           nullptr};
    return record_of(r, 0, 0, true);
}

// Whether merge_meanings sees at once that a list the same as the entry's adds nothing.
bool same_meanings_at_once = true;

// The meaning list of `alt` with the meanings of `neu` it lacks. 1: *out holds it, newly
// allocated; 0: nothing to add; -1: memory ran out.
int16_t merge_meanings(const char* neu, const char* alt, char** out) {
    constexpr std::size_t kListMax = VOK_MEANINGS_MAX;
    constexpr std::size_t kMeaningMax = VOK_MEANING_MAX;
    // The same text (a file merged with a list that has its records): each of its meanings,
    // trimmed, is the entry's meaning at the same place, trimmed the same way, so none is
    // added or left out. Trimming a meaning that holds a line feed twice may change it
    // again, so such a list takes the way below.
    if (same_meanings_at_once && std::strcmp(neu, alt) == 0 && !std::strchr(neu, '\n')) return 0;
    char list[kListMax + 1];
    if (std::strlen(alt) > kListMax) return 0;  // already full; nothing fits
    std::strcpy(list, alt);
    char copy[kListMax + 1];
    str_copy(copy, sizeof copy, neu);
    char feld[kListMax + 1];  // the whole copy fits, so no meaning is cut before its test

    bool added = false;
    const char* cursor = copy;
    for (;;) {
        const int16_t r = extr_feld(cursor, feld, sizeof feld, ',');
        if (r == -1) break;
        const std::size_t step = feld_laenge(cursor, ',') + 1;  // as extracted, blanks included
        if (is_in(list, feld, ',') != 1) {
            // A meaning longer than 29 characters, or one that would make the list longer
            // than 79, is left out; the meanings after it are still tried.
            const std::size_t len = std::strlen(list);
            const std::size_t flen = std::strlen(feld);
            if (flen <= kMeaningMax && len + 1 + flen <= kListMax) {
                list[len] = ',';
                std::memcpy(list + len + 1, feld, flen + 1);
                added = true;
            } else {
                report_left_out(feld);
            }
        }
        if (r == 0) break;
        cursor += step;
    }
    if (!added) return 0;
    *out = new_text(list);
    return *out ? 1 : -1;
}

// Joins the meanings of `neu` that `into` lacks to its list, for the merge report; gives
// what merge_meanings gave (-1: memory ran out, `into` unchanged).
int16_t merge_into(DUMMY* into, const char* neu) {
    report_start(into, true);
    char* merged = nullptr;
    const int16_t r = merge_meanings(neu, into->Sprache2, &merged);
    if (r == 1) {
        release_text(into->Sprache2);
        into->Sprache2 = merged;
    }
    return r;
}

// The example of a search, its patterns looked at once for the whole walk.
struct Example {
    MatchPattern p[6];
};

Example example() { return Example{{match_pattern(s1), match_pattern(s2), match_pattern(thema),
                                    match_pattern(art), match_pattern(a1), match_pattern(a2)}}; }

bool fits(DUMMY* e, const Example& x) {
    // Match trims each tested text in place; a word trimmed at its front is noticed by the
    // index before its next use.
    if (s1[0] && Match(e->Sprache1, x.p[0]) != 1) return false;
    if (s2[0] && Match(e->Sprache2, x.p[1]) != 1) return false;
    if (thema[0] && Match(e->Thema, x.p[2]) != 1) return false;
    if (art[0] && Match(e->Art, x.p[3]) != 1) return false;
    if (a1[0] && Match(e->Artikel1, x.p[4]) != 1) return false;
    if (a2[0] && Match(e->Artikel2, x.p[5]) != 1) return false;
    return true;
}

}  // namespace

void CountChange() {
    if (Anzahl_Changes < INT16_MAX) ++Anzahl_Changes;
}

void vok_db_fail_allocation_after(long n) { allocation_seam.fail_after(n); }

long vok_db_last_place_comparisons() { return vok_index_last_comparisons(); }

const VokMergeReport& vok_db_last_merge() { return last_merge; }

DUMMY* vok_db_find_word(const VokWord& w) {
    vok_db_merge_end();  // a merge's records first
    int16_t cmp = 1;
    DUMMY* e = vok_index_place(w.wort, &cmp);
    return cmp == 0 ? same_word_at(w, e) : nullptr;
}

DUMMY* vok_db_find_same() {
    assign_data();  // cuts the article and class to what an entry holds
    return vok_db_find_word({s1, a1, art});
}

void vok_db_set_placement(VokPlacement p) { placement = p; }

std::string vok_same_word_key(const char* word) { return same_word_key(word); }

bool vok_same_word(const VokWord& a, const VokWord& b) {
    return vergleiche(a.wort, b.wort) == 0 && same_where_weightless(a.wort, b.wort) && agree(a.artikel, b.artikel) &&
           agree(a.art, b.art);
}

VokWord vok_word_of(const DUMMY* e) { return word_of(e); }

std::string vok_mit_artikel(std::string_view artikel, std::string_view wort) {
    if (artikel.empty() || artikel[0] == '-') return std::string(wort);
    std::string s;
    s.reserve(artikel.size() + 1 + wort.size());
    return s.append(artikel).append(1, ' ').append(wort);
}

const char* vok_word_class(char first) {
    switch (first) {
    case 0: return "-";
    case 'S': case 's': return "Sub.";
    case 'V': case 'v': return "Verb";
    case 'E': case 'e': return "Eig.";
    case 'A': case 'a': return "Adv.";
    case 'K': case 'k': return "Kon.";
    case 'P': case 'p': return "Pr\204.";
    case 'I': case 'i': return "Idi.";
    default: return nullptr;
    }
}

void assign_data() {
    terminate_working_fields();
    if (!a1[0]) std::strcpy(a1, "-");
    if (!s1[0]) std::strcpy(s1, "-");
    if (!a2[0]) std::strcpy(a2, "-");
    if (!s2[0]) std::strcpy(s2, "-");
    if (!thema[0]) str_copy(thema, sizeof thema, Lektion);  // a longer lesson is cut to 19
    if (!thema[0]) std::strcpy(thema, "-");
    if (const char* klasse = vok_word_class(art[0])) std::strcpy(art, klasse);
    cut_and_mask();
}

int16_t FirstAdd() {
    vok_db_merge_end();  // a merge's records first
    terminate_working_fields();
    cut_and_mask();
    DUMMY* n = make_record();
    if (!n) return -1;
    link_before(n, nullptr);  // at the end: the index keeps up with it
    return 1;
}

namespace {

// Whether a whole field is readable at each short text of the line (articles, topic, word
// class). The texts lie in order, so the topic and the word class decide: at the end of a
// line they may be followed by no more than their "|"s.
bool whole_fields_readable(const VokRecordTexts& r) {
    return std::size_t(r.readable_end - r.text[4]) >= THEMA_CAP && std::size_t(r.readable_end - r.text[5]) >= ART_CAP;
}

}  // namespace

bool vok_db_chain_begin(VokChain& c, bool own) {
    c = VokChain{};
    if (!own) return true;
    if (!allocation_seam.off()) return false;  // the seam counts in one thread only
    c.memory = vok_arena_part_new();
    if (!c.memory) return false;
    vok_arena_part_use(c.memory);
    return true;
}

DUMMY* vok_db_chain_add(VokChain& c, const VokRecordTexts& r) {
    DUMMY* n = record_of(r, std::size_t(r.readable_end - r.text[0]), std::size_t(r.readable_end - r.text[2]),
                         whole_fields_readable(r));
    if (!n) return nullptr;
    n->Last = c.last;  // the first one's is set when the chain is linked
    if (c.last)
        c.last->Next = n;
    else
        c.first = n;
    c.last = n;
    ++c.n;
    return n;
}

void vok_db_chain_done(VokChain& c) {
    if (c.memory) vok_arena_part_use(nullptr);
}

bool vok_db_chain_link(VokChain& c) {
    if (c.memory && !vok_arena_part_join(c.memory)) {
        vok_db_chain_drop(c);
        return false;
    }
    c.memory = nullptr;
    if (c.first) {
        // Linked at the end in one piece: the index, which the load does not keep, is built
        // anew at its next use.
        vok_index_drop();
        DUMMY* before = Data_Last_Entry ? Data_Last_Entry : &Root;
        before->Next = c.first;
        c.first->Last = before;
        Data_Last_Entry = c.last;
        list_length += c.n;
    }
    c = VokChain{};
    return true;
}

void vok_db_chain_drop(VokChain& c) {
    if (c.memory) {
        vok_arena_part_drop(c.memory);
    } else {
        for (DUMMY* e = c.first; e;) {
            DUMMY* next = e->Next;
            free_record(e);
            e = next;
        }
    }
    c = VokChain{};
}

namespace {

// The record AddDatensatz makes from the working fields; null when memory ran out.
DUMMY* record_to_add() {
    CountChange();
    assign_data();
    report_start(nullptr, false);
    return make_record();
}

// The last record that vok_db_merge_texts made, and that record once it merged into an
// entry: the reader copies its fields into the working fields after the last line, so it
// is kept until the next record is made (which then takes its memory, as after a release
// at once) or the merge ends.
const DUMMY* texts_last = nullptr;
DUMMY* texts_kept = nullptr;

void release_kept() {
    if (texts_kept) free_record(texts_kept);
    texts_kept = nullptr;
}

// What became of a record added.
enum class Added { kLinked, kMerged, kMergeOutOfMemory };

// A record that merged into an entry goes (or is kept for the reader, texts_last).
void release_merged(DUMMY* n) {
    if (n == texts_last)
        texts_kept = n;
    else
        free_record(n);
}

// The rest of AddDatensatz for record n, for which the walk stopped at e: merged into
// `same`, the entry with the same word (kMergeOutOfMemory when its new meaning list could not
// be made: the entry stays as it was), or, without one, linked in front of e. A record that
// merged is released unless `keep` (the caller then releases it, release_merged).
Added merge_or_link(DUMMY* n, DUMMY* e, DUMMY* same, void (*link)(DUMMY*, DUMMY*), bool keep = false) {
    if (same) {
        const int16_t r = merge_into(same, n->Sprache2);
        if (!keep) release_merged(n);
        return r == -1 ? Added::kMergeOutOfMemory : Added::kMerged;
    }
    link(n, e);  // before the first entry that does not sort before it
    report_start(n, false);
    return Added::kLinked;
}

// key: the index key of n's word when it is known already.
Added add_record(DUMMY* n, bool keep = false, const VokIndexKey* key = nullptr) {
    const Place p = place_of(n, key);
    return merge_or_link(n, p.at, p.same, p.link, keep);
}

// Whoever gathered the batch with vok_db_gather, told of each record as it is added.
VokAddedFn added_fn = nullptr;
void* added_ctx = nullptr;

// Tells of record n, number `order` of the batch, just added (`keep` was asked for it while
// someone is told), and releases it when it merged.
void tell_added(DUMMY* n, std::uint64_t order, Added added) {
    if (!added_fn) return;
    added_fn(std::size_t(order), n, last_merge, added == Added::kMergeOutOfMemory, added_ctx);
    if (added != Added::kLinked) release_merged(n);
}

// How many of the last records merged, roughly (0 to kMergeScoreMax), and how many came in
// the order of their words (0 to the same; one out of order counts as eight in order). Where
// most merge and come in order (a file in order merged with a list that has its words),
// each record is added at once: its search starts from the leaf of the one before, its
// entry lies next to the one before, and its memory goes back at once for the next one.
// Elsewhere the records are gathered (vok_batch) and added in the order of their words,
// which gives the list that adding them as they came gives (see add_batch): at the end, or,
// where they merge (so that their memory would go back), whenever a quarter of the list's
// length is gathered. Whether a gathered record merges shows only when it is added, so every
// kProbeEvery-th one is looked up in the list as it stands.
constexpr int kMergeScoreMax = 64;
constexpr int kOutOfOrderWeight = 8;
constexpr std::size_t kProbeEvery = 16;
int merge_score = 0;
int order_score = 0;
VokIndexKey order_last{0, 0};  // the key of the last record's word

// k: the key of the record's word.
void count_order(const VokIndexKey& k) {
    const bool in_order = k.a != order_last.a ? k.a > order_last.a : k.b >= order_last.b;
    order_last = k;
    if (in_order)
        order_score += order_score < kMergeScoreMax;
    else
        order_score = order_score > kOutOfOrderWeight ? order_score - kOutOfOrderWeight : 0;
}
// Since the read began: the meanings of a record could not be joined to the entry with its
// word, as memory ran out.
bool merge_ran_out = false;

void count_merge(Added added) {
    if (added == Added::kMergeOutOfMemory) merge_ran_out = true;
    if (added != Added::kLinked)
        merge_score += merge_score < kMergeScoreMax;
    else
        merge_score -= merge_score > 0;
}

bool mostly_merging() { return merge_score > kMergeScoreMax / 2; }

// The batch puts records where the walk stops; behind their runs they go one by one.
bool merging_one_by_one() {
    return (mostly_merging() && order_score > kMergeScoreMax / 2) || placement == VokPlacement::kBehindTheRun;
}

// Whether record n would merge into an entry of the list as it stands.
bool would_merge(const DUMMY* n, const VokIndexKey& key) { return place_of(n, &key).same != nullptr; }

void count_probe(bool merges) { count_merge(merges ? Added::kMerged : Added::kLinked); }

// The last call of the merge gathered its record: the merge report is that record's, once
// the batch is added.
bool report_in_batch = false;

// A batch at least this long, and a quarter of the list or more, goes in without the index
// keeping up; the index is built anew at its next use.
constexpr std::size_t kBatchPastIndex = 4096;
std::size_t batch_past_index = kBatchPastIndex;
constexpr std::size_t kPrefetchAhead = 16;
// A run of records that vergleiche calls equal but that are not the same word (words that
// differ in digits only, say) would have each walk the whole run to find none: from
// kKeyedFrom on, their same-word keys find the entry at once.

// The entries of a run that vergleiche calls equal, by their same-word keys (RunTable).
struct SameWords {
    RunTable entries;
    bool on = false;      // it holds the whole run
    bool failed = false;  // memory ran out: the run is walked
    std::size_t linked = 0;  // records of the batch linked into the run

    void clear() {
        entries = RunTable{};
        on = failed = false;
        linked = 0;
    }
    void give_up() {
        entries = RunTable{};
        on = false;
        failed = true;
    }
    // The entry w merges into among the run whose first entry is `run`; a run walked that is
    // long is keyed from then on.
    DUMMY* find(const VokWord& w, DUMMY* run) {
        if (on) {
            try {
                return entries.choose(w);
            } catch (const std::bad_alloc&) {  // walk the run instead, from now on
                give_up();
            }
        }
        std::size_t walked = 0;
        DUMMY* same = same_word_from(w, run, nullptr, &walked);
        if (walked >= kKeyedFrom && !failed) key_from(run);
        return same;
    }
    // After linking n into the run whose first entry is `first` now: at its front (n is
    // first), or at its end.
    void took(DUMMY* n, DUMMY* first, bool at_front) {
        if (failed) return;
        try {
            if (on) {
                if (at_front)
                    entries.push_front(n);
                else
                    entries.push_back(n);
            } else if (++linked >= kKeyedFrom) {
                key_from(first);
            }
        } catch (const std::bad_alloc&) {
            give_up();
        }
    }
    // Keys the run whose first entry is `first`.
    void key_from(DUMMY* first) {
        try {
            for (DUMMY* e = first; e && vergleiche(first->Sprache1, e->Sprache1) == 0; e = e->Next)
                entries.push_back(e);
            on = true;
        } catch (const std::bad_alloc&) {
            give_up();
        }
    }
};

// Where the records of a batch go by the plain walk (the first entry that does not sort
// before the word), in the order of their words: each walk goes on where the one before it
// stopped, as everything in front of that sorts before the words that follow. One walk along
// the list for the whole batch, reading each entry's word once.
struct ListWalk {
    DUMMY* at = Root.Next;  // where the last walk stopped: an entry of the list before the batch
    VokIndexKey at_key{};
    bool keyed = false;  // at_key is that of at's word

    DUMMY* place(const char* word, const VokIndexKey& k, int16_t* cmp) {
        for (; at; at = at->Next, keyed = false) {
            if (!keyed) {
                __builtin_prefetch(at->Next);
                at_key = vok_index_key(at->Sprache1);
                keyed = true;
            }
            const int16_t c = vok_index_compare(word, k, at->Sprache1, at_key);
            if (c != 1) {
                *cmp = c;
                return at;
            }
        }
        *cmp = 1;
        return nullptr;
    }
};

// The entry behind the run of entries from e on that vergleiche calls equal to word.
DUMMY* behind_run(const char* word, DUMMY* e) {
    while (e && vergleiche(word, e->Sprache1) == 0) e = e->Next;
    return e;
}

// Adds the gathered records in the order of their words, those that vergleiche calls equal
// as they came. That is the list that adding them as they came makes: a record goes in
// front of the first front-runner (vok_index.h) that does not sort before it, and the
// records before it in this order sort before it, so none of them is that front-runner,
// whenever it is added. So each goes where the list before the batch would put it, unless
// records of the batch equal to it under vergleiche were linked: then in front of the last
// of them, which stands first (with kBehindTheRun: behind the run, which holds them in the
// order they came). A batch large against the list, or one that finds the index not built
// (building it would be such a walk, and take memory), goes in by one walk along the list
// (ListWalk; the index, if any, is dropped at the end); a small one through the index,
// record by record in this order.
// The merge report is then the one that adding the last record to come gives.
void add_batch() {
    const std::size_t count = vok_batch_size();
    if (count == 0) return;
    const bool report_from_batch = report_in_batch;
    report_in_batch = false;
    const VokMergeReport before = last_merge;
    VokMergeReport of_last = before;
    vok_batch_sort();
    const VokBatchItem* items = vok_batch_items();
    const bool keep = added_fn != nullptr;
    if (!vok_index_built() || (count >= batch_past_index && count * 4 >= list_length)) {
        runs.clear();  // the links of the walk are not followed
        const bool behind = placement == VokPlacement::kBehindTheRun;
        ListWalk walk;
        DUMMY* stop = nullptr;   // the first entry of the run equal to the last record's word
        VokIndexKey stop_key{};  // the key of its word: equal to that record's under vergleiche
        SameWords run;           // the entries from stop on that vergleiche calls equal to it
        DUMMY* end = nullptr;    // with kBehindTheRun, the entry behind that run ...
        bool end_known = false;  // ... once it is known
        bool linked = false;
        for (std::size_t i = 0; i < count; ++i) {
            // In this order the records lie all over memory: ask for each a few ahead.
            if (i + kPrefetchAhead < count) __builtin_prefetch(items[i + kPrefetchAhead].record, 1);
            // And, once a record is there, its texts.
            if (i + kPrefetchAhead / 2 < count) {
                const DUMMY* ahead = items[i + kPrefetchAhead / 2].record;
                __builtin_prefetch(ahead->Sprache1);
                __builtin_prefetch(ahead->Sprache2);
            }
            DUMMY* n = items[i].record;
            int16_t cmp = 0;
            DUMMY* e = stop;
            if (!stop || vok_index_compare(n->Sprache1, items[i].key, stop->Sprache1, stop_key) != 0) {
                e = walk.place(n->Sprache1, items[i].key, &cmp);
                stop = nullptr;
                run.clear();
                end_known = false;
            }
            DUMMY* same = cmp == 0 ? run.find(word_of(n), e) : nullptr;
            DUMMY* at = e;
            if (!same && behind) {
                if (!end_known) end = cmp == 0 ? behind_run(n->Sprache1, e) : e;
                end_known = true;
                at = end;
            }
            const Added added = merge_or_link(n, at, same, link_quiet, keep);
            count_merge(added);
            if (added == Added::kLinked) {
                if (!behind || !stop) stop = behind && cmp == 0 ? e : n;
                stop_key = items[i].key;
                linked = true;
                run.took(n, stop, !behind);
            } else if (!stop) {  // e holds a word equal to n's: the same weights, the same key
                stop = e;
                stop_key = items[i].key;
            }
            if (items[i].order == count - 1) of_last = last_merge;
            tell_added(n, items[i].order, added);
        }
        if (linked) vok_index_drop();
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const Added added = add_record(items[i].record, keep, &items[i].key);
            count_merge(added);
            if (items[i].order == count - 1) of_last = last_merge;
            tell_added(items[i].record, items[i].order, added);
        }
    }
    vok_batch_clear();
    last_merge = report_from_batch ? of_last : before;
}

// The rest of vok_db_merge_add for its record n, when records are gathered.
void gather(DUMMY* n, const VokIndexKey& key) {
    if (!vok_batch_push(n, key)) {  // no room for it: the batch and it go in now
        add_batch();
        count_merge(add_record(n, false, &key));
        return;
    }
    report_in_batch = true;
    if (vok_batch_size() % kProbeEvery == 0) count_probe(would_merge(n, key));
    if (mostly_merging() && vok_batch_size() >= std::max(batch_past_index, (list_length + 3) / 4)) add_batch();
}

// The record that record_to_add makes from the working fields that the reader would set
// from these texts: assign_data's defaults ("-" for a text left empty, the lesson for an
// empty topic, the word class spelled out from its letter), copied once from the line. The
// texts of a line hold no "|", line feed or NUL and are cut already, so cut_and_mask has
// nothing to do for them. The same allocations as make_record; null when memory ran out.
DUMMY* record_from_texts(const VokRecordTexts& r) {
    static const char kNone[16] = "-";  // as many bytes readable as any fixed field
    static_assert(sizeof kNone >= ARTIKEL_CAP && sizeof kNone >= THEMA_CAP && sizeof kNone >= ART_CAP);
    VokRecordTexts d = r;
    for (int i : {0, 1, 2, 3})
        if (!r.len[i]) {
            d.text[i] = kNone;
            d.len[i] = 1;
        }
    char topic[sizeof thema] = {};  // as assign_data and cut_and_mask make it of the lesson
    if (!r.len[4]) {
        str_copy(topic, sizeof topic, Lektion);
        if (!topic[0]) std::strcpy(topic, "-");
        cut(topic, VOK_FELD_MAX[VOK_THEMA]);
        mask_separators(topic);
        d.text[4] = topic;
        d.len[4] = std::strlen(topic);
    }
    char klasse[16] = {};  // a whole field readable, as at kNone
    if (const char* spelled = vok_word_class(r.len[5] ? r.text[5][0] : 0)) {
        str_copy(klasse, sizeof klasse, spelled);
        d.text[5] = klasse;
        d.len[5] = std::strlen(klasse);
    }
    auto readable = [&](int i) { return r.len[i] ? std::size_t(r.readable_end - r.text[i]) : 0; };
    return record_of(d, readable(0), readable(2), whole_fields_readable(r));
}

}  // namespace

void vok_db_expect_read(std::size_t file_bytes) {
    if (file_bytes > 0) {  // a merge that starts judges its own records
        merge_score = order_score = 0;
        order_last = VokIndexKey{0, 0};
        merge_ran_out = false;
        left_out_count = 0;
    }
    vok_arena_expect(file_bytes);
}

void vok_db_read_progress(std::size_t bytes_read) { vok_arena_progress(bytes_read); }

void vok_db_part_expect(std::size_t part_bytes) { vok_arena_expect(part_bytes); }

void vok_db_read_coming(std::size_t more_bytes) { vok_arena_coming(more_bytes); }

void vok_db_batch_past_index_from(std::size_t n) { batch_past_index = n ? n : kBatchPastIndex; }

void vok_db_same_meanings_at_once(bool on) { same_meanings_at_once = on; }

int16_t AddDatensatz() {
    vok_db_merge_end();  // a merge's records first
    DUMMY* n = record_to_add();
    if (!n) return -1;
    return add_record(n) == Added::kMergeOutOfMemory ? int16_t(-1) : int16_t(1);
}

int16_t vok_db_merge_add() {
    report_in_batch = false;
    if (merging_one_by_one()) {
        vok_db_merge_end();
        DUMMY* n = record_to_add();
        if (!n) return -1;
        const VokIndexKey key = vok_index_key(n->Sprache1);
        count_order(key);
        count_merge(add_record(n, false, &key));
        return 1;
    }
    DUMMY* n = record_to_add();
    if (!n) return -1;
    const VokIndexKey key = vok_index_key(n->Sprache1);
    count_order(key);
    gather(n, key);
    return 1;
}

const DUMMY* vok_db_merge_texts(const VokRecordTexts& r) {
    // As vok_db_merge_add after the reader's copy into the working fields.
    report_in_batch = false;
    const bool one_by_one = merging_one_by_one();
    if (one_by_one) vok_db_merge_end();
    release_kept();  // its memory goes to this record
    texts_last = nullptr;
    CountChange();
    report_start(nullptr, false);
    DUMMY* n = record_from_texts(r);
    if (!n) return nullptr;
    texts_last = n;
    const VokIndexKey key = vok_index_key(n->Sprache1);
    count_order(key);
    if (one_by_one)
        count_merge(add_record(n, false, &key));
    else
        gather(n, key);
    return n;
}

void vok_db_merge_end() {
    add_batch();
    release_kept();
    texts_last = nullptr;
}

long vok_db_gather() {
    DUMMY* n = record_to_add();
    if (!n) return -1;
    if (!vok_batch_push(n, vok_index_key(n->Sprache1))) {
        free_record(n);
        return -1;
    }
    report_in_batch = true;
    return long(vok_batch_size() - 1);
}

void vok_db_add_gathered(VokAddedFn each, void* ctx) {
    added_fn = each;
    added_ctx = ctx;
    add_batch();
    added_fn = nullptr;
    added_ctx = nullptr;
}

long vok_db_merge_left_out() {
    const long n = left_out_count;
    left_out_count = 0;
    return n;
}

bool vok_db_merge_ran_out() {
    const bool ran_out = merge_ran_out;
    merge_ran_out = false;
    return ran_out;
}

void UpdateDatensatz(DUMMY* ptr) {
    ptr->Anzahl_Test = anzahl_test;
    ptr->Anzahl_Fehler = anzahl_fehler;
    ptr->Last_Fehler_Flag = last_fehler_flag;
    CountChange();
}

// The result of deleting ptr and then adding the working fields, but every allocation is
// made before ptr is released, so running out of memory leaves ptr as it was.
int16_t ChangeDatensatz(DUMMY* ptr) {
    vok_db_merge_end();  // a merge's records first
    CountChange();
    assign_data();
    report_start(nullptr, false);
    DUMMY* n = make_record();
    if (!n) return -1;
    DUMMY* before = ptr->Last;
    unlink(ptr);  // the place is found in the list without the old entry
    const Place p = place_of(n);
    if (DUMMY* same = p.same) {
        if (merge_into(same, n->Sprache2) == -1) {
            relink_after(ptr, before);
            free_record(n);
            report_start(nullptr, false);
            return -1;
        }
        free_record(n);
    } else {
        p.link(n, p.at);
        report_start(n, false);
    }
    free_record(ptr);
    return 1;
}

void DeleteDatensatz(DUMMY* ptr) {
    vok_db_merge_end();  // a merge's records first
    unlink(ptr);
    free_record(ptr);
    if (!Root.Next) {  // the list is empty: every block goes
        list_length = 0;
        vok_arena_clear();
    }
}

void DeleteAb(DUMMY* after) {
    if (!after || after == &Root) {
        // The whole list: every block goes at once. Keeping each entry's space for reuse
        // would allocate, which after memory ran out fails (slowly) for every entry.
        vok_db_merge_end();
        if (!Root.Next) return;
        vok_index_drop();
        Root.Next = nullptr;
        Data_Last_Entry = nullptr;
        list_length = 0;
        vok_arena_clear();
        return;
    }
    DUMMY* p = after->Next;
    while (p) {
        DUMMY* next = p->Next;  // taken first: the entry is released
        DeleteDatensatz(p);
        p = next;
    }
}

void AddMulti(DUMMY* pmem, DUMMY* pdata) { merge_into(pdata, pmem->Sprache2); }

DUMMY* FindDatensatz(DUMMY* S) {
    vok_db_merge_end();  // a merge's records first
    const Example x = example();
    for (DUMMY* e = S->Next; e; e = e->Next)
        if (fits(e, x)) return e;
    return nullptr;
}
