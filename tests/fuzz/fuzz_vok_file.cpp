// Arbitrary bytes as a vocabulary file.
//
// Each input is split in memory as vokabel-tool check splits it (the same records must come
// out), and read six ways: into an empty list with FirstAdd; merged with AddDatensatz
// into that list, and as "J" merges (which must give the same list); into an empty list
// with AddDatensatz; merged with AddDatensatz into the
// list that this made (which must change nothing); and with FirstAdd while the store runs
// out of memory at some point. After
// every read the list's invariants are checked, and each list that was read is saved and read
// back: a file this program wrote must give the same list and header again.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "checks.h"
#include "console.h"
#include "dialog.h"
#include "test_seams.h"
#include "util.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vokabel.h"
#include "vok_save.h"

namespace {

using Entry = FuzzEntry;

struct Snapshot {
    std::string sprache1, sprache2, tasten;
    std::vector<Entry> entries;
};

Snapshot take() {
    return Snapshot{Sprache1, Sprache2, tastatur_datei, fuzz_entries()};
}

std::string describe(const Entry& e) {
    return e.s1 + "|" + e.a1 + "|" + e.s2 + "|" + e.a2 + "|" + e.thema + "|" + e.art + "| " + std::to_string(e.test) +
           " " + std::to_string(e.fehler) + " " + std::to_string(e.flag);
}

void compare(const Snapshot& want, const Snapshot& got, const char* when) {
    const std::string at = std::string(when) + ": ";
    FUZZ_CHECK(got.sprache1 == want.sprache1, at + "Sprache1 " + want.sprache1 + " came back as " + got.sprache1);
    FUZZ_CHECK(got.sprache2 == want.sprache2, at + "Sprache2 " + want.sprache2 + " came back as " + got.sprache2);
    FUZZ_CHECK(got.tasten == want.tasten, at + "tastatur_datei " + want.tasten + " came back as " + got.tasten);
    FUZZ_CHECK(got.entries.size() == want.entries.size(),
               at + std::to_string(want.entries.size()) + " entries came back as " + std::to_string(got.entries.size()));
    for (std::size_t i = 0; i < want.entries.size(); ++i)
        FUZZ_CHECK(got.entries[i] == want.entries[i], at + "entry " + std::to_string(i) + " " +
                                                          describe(want.entries[i]) + " came back as " +
                                                          describe(got.entries[i]));
}

void set_header(const char* l1, const char* l2, const char* t) {
    std::strcpy(Sprache1, l1);
    std::strcpy(Sprache2, l2);
    std::strcpy(tastatur_datei, t);
}

// Saves the list, reads the file back into an empty list and compares. The header values
// are changed before the reading, so each one must come from the file.
void round_trip(const std::string& out, const char* when) {
    const Snapshot before = take();
    std::string why;
    FUZZ_CHECK(WriteFile(out.c_str(), &why) == 1, std::string(when) + ": WriteFile failed: " + why);
    const std::string image = fuzz_read_file(out);
    FUZZ_CHECK(image == fuzz_file_image(), std::string(when) + ": the file holds " + printable(image));
    fuzz_clear_list();
    set_header("x1", "x2", "x3");
    const long n = ReadVokFile(out.c_str(), VokReadInto::new_list);
    FUZZ_CHECK(n == long(before.entries.size()), std::string(when) + ": the saved file read back " +
                                                     std::to_string(n) + " records");
    fuzz_check_list(when);
    compare(before, take(), when);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static ConsoleScript script;
    static const std::string in = fuzz_scratch_dir() + "/in.vok";
    static const std::string out = fuzz_scratch_dir() + "/out.vok";
    script = ConsoleScript{};
    console_use_script(&script);
    LeseAnzeigeEinrichten();  // the reader's notices, as the program shows them
    fuzz_write_file(in, data, size);
    vok_db_fail_allocation_after(-1);
    std::strcpy(Lektion, "-");

    // FirstAdd: the file's records in file order, one entry each.
    fuzz_clear_list();
    set_header("Deutsch", "Englisch", "tasten.fkt");
    const long records = ReadVokFile(in.c_str(), VokReadInto::new_list);
    FUZZ_CHECK(records >= 0, "ReadVokFile of an existing file failed");
    FUZZ_CHECK(fuzz_check_list("after FirstAdd") == std::size_t(records), "FirstAdd makes one entry per record");
    FUZZ_CHECK(!Teilliste, "a whole read leaves no partial list");
    // The splitter over the bytes in memory (vokabel-tool check) finds the same records as the
    // reader over the file: the same line ends, the same header.
    {
        VokLineSplitter lines(reinterpret_cast<const char*>(data), size);
        VokLine l;
        const char* bar[6];
        long in_memory = 0;
        for (bool first = true; vok_next_line(lines, &l); first = false)
            if (!(first && vok_header_line(l)) && vok_record_bars(l.text, l.len, bar)) ++in_memory;
        FUZZ_CHECK(in_memory == records, "the splitter in memory found " + std::to_string(in_memory) + " records");
    }
    // The same file by two threads in pieces of any size: the same list, the same counts.
    {
        const Snapshot whole = take();
        const VokReadStats whole_stats = vok_file_last_read_stats();
        fuzz_clear_list();
        set_header("Deutsch", "Englisch", "tasten.fkt");
        vok_file_read_in_pieces(1 + size % 61);
        const long in_pieces = ReadVokFile(in.c_str(), VokReadInto::new_list);
        vok_file_read_in_pieces(0);
        FUZZ_CHECK(in_pieces == records, "the load in pieces found " + std::to_string(in_pieces) + " records");
        compare(whole, take(), "the load in pieces");
        const VokReadStats st = vok_file_last_read_stats();
        FUZZ_CHECK(st.lines_skipped == whole_stats.lines_skipped && st.fields_cut == whole_stats.fields_cut &&
                       st.no_header == whole_stats.no_header,
                   "the load in pieces counted otherwise");
    }
    round_trip(out, "FirstAdd list saved and read back");
    const int first_order = fuzz_list_order();

    // The same file merged into the list that FirstAdd made: its entries keep the file's
    // empty texts, which AddDatensatz fills with "-", so meanings may be added, but the order
    // and the links must hold.
    Anzahl_Changes = 0;
    FUZZ_CHECK(ReadVokFile(in.c_str(), VokReadInto::step, AddDatensatz) == records, "merging the file into its FirstAdd list");
    FUZZ_CHECK(fuzz_check_list("after merging the file into its FirstAdd list") >= std::size_t(records),
               "merging lost an entry");
    // A merged record may weigh the same as an entry without being its word ("-" and ""):
    // both stay, as equal neighbours, but the list stays ascending.
    FUZZ_CHECK(fuzz_list_order() >= std::min(first_order, 1), "merging broke the order");
    FUZZ_CHECK(Anzahl_Changes == (records > INT16_MAX ? INT16_MAX : records), "one change per record");

    // The same again the way "J" merges (records gathered and added in the order of their
    // words, past the index or through it by the input's length): the list AddDatensatz made.
    {
        const Snapshot by_add = take();
        fuzz_clear_list();
        FUZZ_CHECK(ReadVokFile(in.c_str(), VokReadInto::new_list) == records, "FirstAdd again");
        vok_db_batch_past_index_from(size % 2 ? 1 : std::size_t(-1));
        Anzahl_Changes = 0;
        FUZZ_CHECK(ReadVokFile(in.c_str(), VokReadInto::merge) == records, "merging the file as J does");
        vok_db_merge_end();
        vok_db_batch_past_index_from(0);
        fuzz_check_list("after merging the file as J does");
        compare(by_add, take(), "merging the file as J does");
        FUZZ_CHECK(Anzahl_Changes == (records > INT16_MAX ? INT16_MAX : records), "one change per record as J merges");
    }

    // AddDatensatz into an empty list: ordered, every word once.
    fuzz_clear_list();
    Anzahl_Changes = 0;
    FUZZ_CHECK(ReadVokFile(in.c_str(), VokReadInto::step, AddDatensatz) == records, "ReadVokFile with AddDatensatz");
    const std::size_t added = fuzz_check_list("after AddDatensatz");
    FUZZ_CHECK(added <= std::size_t(records), "more entries than records");
    // Words that weigh the same but are not the same word stay apart, as equal neighbours.
    FUZZ_CHECK(added < 2 || fuzz_list_order() >= 1, "AddDatensatz left the list out of order");
    const std::string twice = fuzz_word_twice();
    FUZZ_CHECK(twice.empty(), "AddDatensatz left a word twice: " + twice);
    FUZZ_CHECK(Anzahl_Changes == (records > INT16_MAX ? INT16_MAX : records), "one change per record");
    round_trip(out, "AddDatensatz list saved and read back");

    // The same file merged again into the list it made: every word and meaning is there
    // already, so only the meaning lists may change, and only by an empty meaning: a blank
    // meaning merged into "y" makes "y,", whose trailing "," is no field, so the next merge
    // adds it once more ("y,,"). Except for homographs: a record without an article is the
    // same word as "der Band" and as "das Band", and joins the first of them, which may not
    // be the one it joined when only the other one stood there; such an entry may gain
    // meanings behind its own, and at the third merge the second "," of a blank meaning.
    // From then on each record joins the entry it joined the time before: a fourth merge
    // changes nothing at all.
    {
        Snapshot before = take();
        FUZZ_CHECK(ReadVokFile(in.c_str(), VokReadInto::step, AddDatensatz) == records, "merging the file again");
        fuzz_check_list("after merging the file into the list it made");
        Snapshot second = take();
        auto homograph = [&](std::size_t i) {
            const FuzzEntry& e = before.entries[i];
            for (const FuzzEntry& f : before.entries)
                if (&f != &e && vok_same_word({e.s1.c_str(), "", ""}, {f.s1.c_str(), "", ""}) &&
                    !vok_same_word({e.s1.c_str(), e.a1.c_str(), e.art.c_str()}, {f.s1.c_str(), f.a1.c_str(), f.art.c_str()}))
                    return true;
            return false;
        };
        for (std::size_t i = 0; i < before.entries.size() && i < second.entries.size(); ++i) {
            const std::string& a = before.entries[i].s2;
            const std::string& b = second.entries[i].s2;
            const bool gained = b.size() > a.size() && b.compare(0, a.size() + 1, a + ",") == 0;
            FUZZ_CHECK(b == a || b == a + "," || (gained && homograph(i)),
                       "a merge of the same file changed " + a + " into " + b);
            before.entries[i].s2 = b;
        }
        compare(before, second, "merging the file into the list it made");
        FUZZ_CHECK(ReadVokFile(in.c_str(), VokReadInto::step, AddDatensatz) == records, "merging the file a third time");
        Snapshot third = take();
        for (std::size_t i = 0; i < second.entries.size() && i < third.entries.size(); ++i) {
            const std::string& a = second.entries[i].s2;
            const std::string& b = third.entries[i].s2;
            FUZZ_CHECK(b == a || (b == a + "," && homograph(i)), "a third merge changed " + a + " into " + b);
            second.entries[i].s2 = b;
        }
        compare(second, third, "merging the file a third time");
        FUZZ_CHECK(ReadVokFile(in.c_str(), VokReadInto::step, AddDatensatz) == records, "merging the file a fourth time");
        compare(third, take(), "merging the file a fourth time");
    }

    // Memory runs out at the n-th allocation: the entries before stay, the notice is shown.
    fuzz_clear_list();
    const long fail_at = long(size % 13);
    vok_db_fail_allocation_after(fail_at);
    const long r = ReadVokFile(in.c_str(), VokReadInto::new_list);
    vok_db_fail_allocation_after(-1);
    const std::size_t kept = fuzz_check_list("after running out of memory");
    if (records * 3 > fail_at) {
        FUZZ_CHECK(r == -1, "a failed step reports -1");
        FUZZ_CHECK(kept == std::size_t(fail_at / 3), "the entries made before the failure stay");
        FUZZ_CHECK(script.next == 0 && script.overruns == 1, "the memory notice waits for a key");
        FUZZ_CHECK(Teilliste, "a read that ran out of memory leaves a partial list");
    } else {
        FUZZ_CHECK(r == records, "no failure expected");
        FUZZ_CHECK(!Teilliste, "a whole read leaves no partial list");
    }

    fuzz_clear_list();
    return 0;
}
