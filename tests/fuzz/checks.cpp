/*
 * Gives the fuzz targets a common way to fail and a set of views on the one global list that
 * starts at Root. A broken condition ends in fuzz_fail, which aborts the process, so callers get
 * no error codes to test. The list functions share that global state and follow the Next links, so
 * a target runs fuzz_check_list first and then asks about order, repeated words or contents. The
 * copies and the file image let a target compare the list before and after it is saved, cleared
 * and read again.
 */
#include "checks.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "test_files.h"
#include "util.h"
#include "vok_db.h"
#include "vokabel.h"

void fuzz_fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    if (!detail.empty()) std::fprintf(stderr, "  %s\n", detail.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace {

// The search stops at cap, so a field without its zero byte is reported without reading into the
// next one.
bool terminated(const char* field, std::size_t cap) { return std::memchr(field, 0, cap) != nullptr; }

}  // namespace

const std::string& fuzz_scratch_dir() {
    static const std::string scratch = make_scratch_dir("fuzz");
    return scratch;
}

// With size 0 the write is skipped and an empty file results. Buffered bytes may reach the disk
// only at fclose, so its result counts as well.
void fuzz_write_file(const std::string& path, const void* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) fuzz_fail("fopen for writing", path);
    if (size > 0 && std::fwrite(data, 1, size, f) != size) fuzz_fail("fwrite", path);
    if (std::fclose(f) != 0) fuzz_fail("fclose", path);
}

std::size_t fuzz_check_list(const char* when) {
    const std::string at = std::string("at: ") + when;
    // The head is only a head: every field but Next stays zero.
    FUZZ_CHECK(Root.Sprache1 == nullptr && Root.Sprache2 == nullptr, at);
    FUZZ_CHECK(Root.Last == nullptr, at);
    FUZZ_CHECK(Root.Anzahl_Test == 0 && Root.Anzahl_Fehler == 0 && Root.Last_Fehler_Flag == 0, at);
    static const DUMMY zero{};
    // Whole arrays are compared, so a stray byte behind a leading zero is found too.
    FUZZ_CHECK(std::memcmp(Root.Artikel1, zero.Artikel1, sizeof zero.Artikel1) == 0 &&
                   std::memcmp(Root.Artikel2, zero.Artikel2, sizeof zero.Artikel2) == 0 &&
                   std::memcmp(Root.Thema, zero.Thema, sizeof zero.Thema) == 0 &&
                   std::memcmp(Root.Art, zero.Art, sizeof zero.Art) == 0,
               at);

    FUZZ_CHECK((Root.Next == nullptr) == (Data_Last_Entry == nullptr), at);
    std::size_t n = 0;
    // Starting at Root makes the first entry's Last have to point to Root, not to null.
    const DUMMY* prev = &Root;
    for (const DUMMY* p = Root.Next; p; prev = p, p = p->Next) {
        const std::string entry = at + ", entry " + std::to_string(n);
        FUZZ_CHECK(++n < 10000000, entry + ": the list runs in a circle");
        FUZZ_CHECK(p != &Root, entry);
        FUZZ_CHECK(p->Last == prev, entry + ": Last does not point back");
        FUZZ_CHECK(p->Sprache1 != nullptr && p->Sprache2 != nullptr, entry);
        FUZZ_CHECK(terminated(p->Artikel1, sizeof p->Artikel1), entry + ": Artikel1");
        FUZZ_CHECK(terminated(p->Artikel2, sizeof p->Artikel2), entry + ": Artikel2");
        FUZZ_CHECK(terminated(p->Thema, sizeof p->Thema), entry + ": Thema");
        FUZZ_CHECK(terminated(p->Art, sizeof p->Art), entry + ": Art");
        // The word strings are heap blocks of their exact length: ASan reports a read past one.
        (void)std::strlen(p->Sprache1);
        (void)std::strlen(p->Sprache2);
    }
    // In an empty list prev is still Root, and Data_Last_Entry must then be null.
    FUZZ_CHECK(Data_Last_Entry == (prev == &Root ? nullptr : prev), at + ": Data_Last_Entry is not the last entry");
    return n;
}

// Starts at 2, drops to 1 at a repeated word and returns 0 at the first descent. Each entry is
// compared with its whole run: in a run A, B, A neighbours alone would miss the second A. Lists of
// no or one entry give 2.
int fuzz_list_order() {
    int level = 2;
    const DUMMY* run = Root.Next;  // the first entry of the run that vergleiche calls equal
    for (const DUMMY* p = Root.Next; p && p->Next; p = p->Next) {
        const int16_t r = vergleiche(p->Sprache1, p->Next->Sprache1);
        if (r > 0) return 0;
        if (r < 0) {
            run = p->Next;
            continue;
        }
        // Different words may stand side by side in one run; the same word twice may not.
        for (const DUMMY* q = run; q != p->Next; q = q->Next)
            if (vok_same_word(vok_word_of(q), vok_word_of(p->Next))) level = 1;
    }
    return level;
}

// The inner loop stops at the first word that sorts differently, so repeats are found only where
// equal words stand together.
std::string fuzz_word_twice() {
    for (const DUMMY* p = Root.Next; p; p = p->Next)
        for (const DUMMY* q = p->Next; q && vergleiche(p->Sprache1, q->Sprache1) == 0; q = q->Next)
            if (vok_same_word(vok_word_of(p), vok_word_of(q))) return printable(p->Sprache1) + " and " + printable(q->Sprache1);
    return "";
}

std::vector<FuzzEntry> fuzz_entries() {
    std::vector<FuzzEntry> v;
    for (const DUMMY* p = Root.Next; p; p = p->Next)
        v.push_back({p->Sprache1, p->Sprache2, p->Artikel1, p->Artikel2, p->Thema, p->Art, p->Anzahl_Test,
                     p->Anzahl_Fehler, p->Last_Fehler_Flag});
    return v;
}

// Relies on DeleteDatensatz moving Root.Next on; otherwise the loop would not end.
void fuzz_clear_list() {
    while (Root.Next) DeleteDatensatz(Root.Next);
}

// An entry becomes, for example, "Haus|das|house|the|Stadt|Sub.| 3 0 -1 " and CR LF, blanks
// included, since callers compare byte for byte.
std::string fuzz_file_image() {
    std::string out = std::string(Sprache1) + " " + Sprache2 + " " + tastatur_datei + "\r\n";
    for (const DUMMY* p = Root.Next; p; p = p->Next) {
        out += std::string(p->Sprache1) + "|" + p->Artikel1 + "|" + p->Sprache2 + "|" + p->Artikel2 + "|" +
               p->Thema + "|" + p->Art + "| " + std::to_string(p->Anzahl_Test) + " " +
               std::to_string(p->Anzahl_Fehler) + " " + std::to_string(p->Last_Fehler_Flag) + " \r\n";
    }
    return out;
}

std::string fuzz_read_file(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) fuzz_fail("fopen for reading", path);
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}
