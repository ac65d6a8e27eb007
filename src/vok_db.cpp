// The store: the entry list in language-1 order, merging of meanings, update, change,
// delete and the search by example.
#include "vok_db.h"

#include <cstring>
#include <initializer_list>
#include <new>
#include <unordered_set>
#include <vector>

#include "util.h"

namespace {

// ---------------------------------------------------------------------------------------
// Allocation, with the test seam that makes one allocation fail.

long fail_after = -1;

bool allocation_allowed() {
    if (fail_after < 0) return true;
    if (fail_after == 0) {
        fail_after = -1;
        return false;
    }
    --fail_after;
    return true;
}

char* new_text(const char* src) {
    if (!allocation_allowed()) return nullptr;
    const std::size_t n = std::strlen(src) + 1;
    char* p = new (std::nothrow) char[n];
    if (p) std::memcpy(p, src, n);
    return p;
}

void free_record(DUMMY* p) {
    delete[] p->Sprache1;
    delete[] p->Sprache2;
    delete p;
}

// ---------------------------------------------------------------------------------------
// The order index.
//
// AddDatensatz must give the result of the walk from Root.Next (the first entry that does
// not sort before the new word), but must not walk the whole list for every entry. While the
// list is in order (no neighbours out of order under vergleiche) that entry is found by a
// binary search over checkpoints, every few entries of the list in list order, followed by a
// short walk. Out of order, the plain walk is used.
//
// The index never stores a key: it compares the entries' own words, so it goes stale only
// when a word changes in place. Trimming (trim, Match, gleich) changes a word's order only
// when it strips blanks or tabs from its front, so the entries whose word begins with one
// are watched and checked before the index is used. Anything else that could disturb the
// order (deleting, vok_db_text_changed) drops the index, and the next use rebuilds it in one
// pass over the list.

constexpr std::size_t kStep = 16;            // entries between two checkpoints
constexpr long kLongWalk = 2 * long(kStep);  // a longer walk adds checkpoints along its way

struct Index {
    bool valid = false;
    long out_of_order = 0;             // neighbours (E, E.Next) with E sorting after E.Next
    std::vector<DUMMY*> checkpoints;   // in list order; kept only while out_of_order is 0
    std::unordered_set<DUMMY*> watched;  // entries whose word trimming may still change
};
Index idx;
long place_comparisons = 0;  // made by the last place search, for the tests
VokMergeReport last_merge{};

void report_start(DUMMY* entry, bool merged) {
    last_merge.entry = entry;
    last_merge.merged = merged;
    last_merge.left_out = 0;
    last_merge.left_out_text[0] = 0;
}

void report_left_out(const char* meaning) {
    const std::size_t len = std::strlen(last_merge.left_out_text);
    const std::size_t flen = std::strlen(meaning);
    // The left-out meanings are part of a list of at most 79 characters, so they fit.
    if (len + (len ? 1 : 0) + flen >= sizeof last_merge.left_out_text) return;
    char* p = last_merge.left_out_text + len;
    if (len) *p++ = ',';
    std::memcpy(p, meaning, flen + 1);
    ++last_merge.left_out;
}

int16_t compare(const char* word, const char* other) {
    ++place_comparisons;
    return vergleiche(word, other);
}

bool may_shift(const DUMMY* e) { return e->Sprache1[0] == ' ' || e->Sprache1[0] == '\t'; }

void index_drop() {
    if (!idx.valid) return;  // already empty: deleting a whole list stays cheap
    idx.valid = false;
    idx.out_of_order = 0;
    // Swapping with empty containers releases their memory without allocating.
    std::vector<DUMMY*>().swap(idx.checkpoints);
    std::unordered_set<DUMMY*>().swap(idx.watched);
}

void index_build() {
    index_drop();
    idx.valid = true;  // so that a failure below is dropped again
    try {
        long wrong = 0;
        const DUMMY* prev = nullptr;
        for (DUMMY* e = Root.Next; e; e = e->Next) {
            if (prev && vergleiche(prev->Sprache1, e->Sprache1) > 0) ++wrong;
            if (may_shift(e)) idx.watched.insert(e);
            prev = e;
        }
        if (wrong == 0) {
            std::size_t i = 0;
            for (DUMMY* e = Root.Next; e; e = e->Next)
                if (++i % kStep == 0) idx.checkpoints.push_back(e);
        }
        idx.out_of_order = wrong;
    } catch (const std::bad_alloc&) {
        index_drop();  // the plain walk does without
    }
}

// True when the index may be used; false when the list is out of order or no index fits
// into memory.
bool index_ready() {
    if (idx.valid) {
        for (const DUMMY* e : idx.watched)
            if (!may_shift(e)) {  // trimmed since: its place in the order may have moved
                index_drop();
                break;
            }
    }
    if (!idx.valid) index_build();
    return idx.valid && idx.out_of_order == 0;
}

void index_watch(DUMMY* e) {
    if (!idx.valid || !may_shift(e)) return;
    try {
        idx.watched.insert(e);
    } catch (const std::bad_alloc&) {
        index_drop();
    }
}

// `walked` entries after `start` all sort before the word searched for; every kStep-th of
// them becomes a checkpoint at position pos of the checkpoint list.
void index_add_checkpoints(std::size_t pos, DUMMY* start, long walked) {
    try {
        std::vector<DUMMY*> neu;
        DUMMY* e = start->Next;
        for (long i = 1; i <= walked; ++i, e = e->Next)
            if (i % long(kStep) == 0) neu.push_back(e);
        idx.checkpoints.insert(idx.checkpoints.begin() + long(pos), neu.begin(), neu.end());
    } catch (const std::bad_alloc&) {
        index_drop();
    }
}

// The place of `word` by the walk: the first entry E for which vergleiche(word, E's word)
// is not 1, or null when every entry sorts before it. *cmp receives that comparison.
DUMMY* find_place(const char* word, int16_t* cmp) {
    *cmp = 1;
    place_comparisons = 0;
    if (!index_ready()) {
        for (DUMMY* e = Root.Next; e; e = e->Next) {
            const int16_t c = compare(word, e->Sprache1);
            if (c != 1) {
                *cmp = c;
                return e;
            }
        }
        return nullptr;
    }
    // Number of checkpoints that sort before the word: everything up to the last of them
    // does too, since the list is in order.
    std::size_t lo = 0;
    std::size_t hi = idx.checkpoints.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (compare(word, idx.checkpoints[mid]->Sprache1) == 1)
            lo = mid + 1;
        else
            hi = mid;
    }
    DUMMY* start = lo == 0 ? &Root : idx.checkpoints[lo - 1];
    long walked = 0;
    DUMMY* e = start->Next;
    for (; e; e = e->Next, ++walked) {
        const int16_t c = compare(word, e->Sprache1);
        if (c != 1) {
            *cmp = c;
            break;
        }
    }
    if (walked > kLongWalk) index_add_checkpoints(lo, start, walked);
    return e;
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
        if (ca != cb && (sonder(ca) == 0 || sonder(cb) == 0)) return false;
    }
    return true;
}

// Among e (where the walk stopped, equal under vergleiche) and the entries right behind it
// that vergleiche calls equal to word, the first that holds the same word; null when none.
DUMMY* same_word_from(const char* word, DUMMY* e) {
    for (; e && vergleiche(word, e->Sprache1) == 0; e = e->Next)
        if (same_where_weightless(word, e->Sprache1)) return e;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Linking.

// Links n in front of e, or at the end when e is null. The walk put it there, so the list
// keeps as many neighbours out of order as before.
void link_before(DUMMY* n, DUMMY* e) {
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
    index_watch(n);
}

void unlink(DUMMY* ptr) {
    index_drop();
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
    index_drop();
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

// "|" and a line feed would break the entry's line in the file; they become the code page
// 437 bar (179) and a blank, which weigh as they did in the order.
void mask_separators(char* text) {
    char* p = text + std::strcspn(text, "|\n");
    for (; *p; ++p) {  // as good as never
        if (*p == '|') *p = '\263';
        if (*p == '\n') *p = ' ';
    }
}

void cut_and_mask() {
    cut(a1, ARTIKEL_CAP - 1);
    cut(a2, ARTIKEL_CAP - 1);
    cut(thema, THEMA_CAP - 1);
    cut(art, ART_CAP - 1);
    for (char* f : {s1, s2, a1, a2, thema, art}) mask_separators(f);
}

// A new record from the working fields, not linked; null when memory ran out.
DUMMY* make_record() {
    DUMMY* n = allocation_allowed() ? new (std::nothrow) DUMMY{} : nullptr;
    if (!n) return nullptr;
    n->Sprache1 = new_text(s1);
    if (n->Sprache1) n->Sprache2 = new_text(s2);
    if (!n->Sprache1 || !n->Sprache2) {
        free_record(n);
        return nullptr;
    }
    // Cut to the record's fields already, so whole fields are copied, terminator included.
    static_assert(sizeof a1 >= ARTIKEL_CAP && sizeof thema >= THEMA_CAP && sizeof art >= ART_CAP);
    std::memcpy(n->Artikel1, a1, ARTIKEL_CAP);
    std::memcpy(n->Artikel2, a2, ARTIKEL_CAP);
    std::memcpy(n->Thema, thema, THEMA_CAP);
    std::memcpy(n->Art, art, ART_CAP);
    n->Anzahl_Test = anzahl_test;
    n->Anzahl_Fehler = anzahl_fehler;
    n->Last_Fehler_Flag = last_fehler_flag;
    n->Next = nullptr;
    return n;
}

// The meaning list of `alt` with the meanings of `neu` it lacks. 1: *out holds it, newly
// allocated; 0: nothing to add; -1: memory ran out.
int16_t merge_meanings(const char* neu, const char* alt, char** out) {
    constexpr std::size_t kListMax = VOK_MEANINGS_MAX;
    constexpr std::size_t kMeaningMax = VOK_MEANING_MAX;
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

bool fits(DUMMY* e) {
    // Match trims each tested text in place; a word trimmed at its front is noticed by the
    // index before its next use.
    if (s1[0] && Match(e->Sprache1, s1) != 1) return false;
    if (s2[0] && Match(e->Sprache2, s2) != 1) return false;
    if (thema[0] && Match(e->Thema, thema) != 1) return false;
    if (art[0] && Match(e->Art, art) != 1) return false;
    if (a1[0] && Match(e->Artikel1, a1) != 1) return false;
    if (a2[0] && Match(e->Artikel2, a2) != 1) return false;
    return true;
}

}  // namespace

void CountChange() {
    if (Anzahl_Changes < INT16_MAX) ++Anzahl_Changes;
}

void vok_db_fail_allocation_after(long n) { fail_after = n < 0 ? -1 : n; }

void vok_db_text_changed(DUMMY*) { index_drop(); }

long vok_db_last_place_comparisons() { return place_comparisons; }

const VokMergeReport& vok_db_last_merge() { return last_merge; }

bool vok_same_word(const char* a, const char* b) {
    return vergleiche(a, b) == 0 && same_where_weightless(a, b);
}

void assign_data() {
    terminate_working_fields();
    if (!a1[0]) std::strcpy(a1, "-");
    if (!s1[0]) std::strcpy(s1, "-");
    if (!a2[0]) std::strcpy(a2, "-");
    if (!s2[0]) std::strcpy(s2, "-");
    if (!thema[0]) str_copy(thema, sizeof thema, Lektion);  // a longer lesson is cut to 19
    if (!thema[0]) std::strcpy(thema, "-");
    const char* klasse = nullptr;
    switch (art[0]) {
    case 0: klasse = "-"; break;
    case 'S': case 's': klasse = "Sub."; break;
    case 'V': case 'v': klasse = "Verb"; break;
    case 'E': case 'e': klasse = "Eig."; break;
    case 'A': case 'a': klasse = "Adv."; break;
    case 'K': case 'k': klasse = "Kon."; break;
    case 'P': case 'p': klasse = "Pr\204."; break;
    case 'I': case 'i': klasse = "Idi."; break;
    default: break;
    }
    if (klasse) std::strcpy(art, klasse);
    cut_and_mask();
}

int16_t FirstAdd() {
    terminate_working_fields();
    cut_and_mask();
    DUMMY* n = make_record();
    if (!n) return -1;
    DUMMY* last = Data_Last_Entry;
    link_before(n, nullptr);
    if (idx.valid && last && vergleiche(last->Sprache1, n->Sprache1) == 1) {
        ++idx.out_of_order;
        std::vector<DUMMY*>().swap(idx.checkpoints);
    }
    return 1;
}

int16_t AddDatensatz() {
    CountChange();
    assign_data();
    report_start(nullptr, false);
    DUMMY* n = make_record();
    if (!n) return -1;
    int16_t cmp = 1;
    DUMMY* e = find_place(n->Sprache1, &cmp);
    if (DUMMY* same = cmp == 0 ? same_word_from(n->Sprache1, e) : nullptr) {
        AddMulti(n, same);
        free_record(n);
        return 1;
    }
    link_before(n, e);  // before the first entry that does not sort before it
    report_start(n, false);
    return 1;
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
    CountChange();
    assign_data();
    report_start(nullptr, false);
    DUMMY* n = make_record();
    if (!n) return -1;
    DUMMY* before = ptr->Last;
    unlink(ptr);  // the place is found in the list without the old entry
    int16_t cmp = 1;
    DUMMY* e = find_place(n->Sprache1, &cmp);
    if (DUMMY* same = cmp == 0 ? same_word_from(n->Sprache1, e) : nullptr) {
        e = same;
        char* merged = nullptr;
        report_start(e, true);
        const int16_t r = merge_meanings(n->Sprache2, e->Sprache2, &merged);
        if (r == -1) {
            relink_after(ptr, before);
            free_record(n);
            report_start(nullptr, false);
            return -1;
        }
        if (r == 1) {
            delete[] e->Sprache2;
            e->Sprache2 = merged;
        }
        free_record(n);
    } else {
        link_before(n, e);
        report_start(n, false);
    }
    free_record(ptr);
    return 1;
}

void DeleteDatensatz(DUMMY* ptr) {
    unlink(ptr);
    free_record(ptr);
}

void AddMulti(DUMMY* pmem, DUMMY* pdata) {
    report_start(pdata, true);
    char* merged = nullptr;
    if (merge_meanings(pmem->Sprache2, pdata->Sprache2, &merged) == 1) {
        delete[] pdata->Sprache2;
        pdata->Sprache2 = merged;
    }
}

DUMMY* FindDatensatz(DUMMY* S) {
    for (DUMMY* e = S->Next; e; e = e->Next)
        if (fits(e)) return e;
    return nullptr;
}
