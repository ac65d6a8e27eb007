// Arbitrary bytes as the input of vokabel-tool import. The first byte chooses the reader
// (its value modulo 4: csv, tsv, dictionary lines, dictionary lines with English first), the
// rest is the text.
//
// - The row reader: rows it reads, written back field by field and read again, are the same
//   rows (tsv: for fields without a tab or line end, which tsv cannot hold).
// - The dictionary readers (lines, and the same text as one FreeDict entry): every entry has a
//   word and meanings within the room it was given.
//   (A word may hold byte 10 from its PC glyph; the store makes it a blank, as for any import.)
// - The whole import into an empty store: the list's invariants hold, it is in order, no
//   word stands twice, the counts add up, and the list saved and read back is the same.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "checks.h"
#include "console.h"
#include "test_seams.h"
#include "tool_common.h"
#include "tool_ding.h"
#include "tool_freedict.h"
#include "tool_import.h"
#include "tool_table.h"
#include "util.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vokabel.h"
#include "vok_save.h"

namespace {

void check_rows(const std::string& text, TableFormat f) {
    std::vector<TableRow> rows;
    std::string error;
    if (!table_read(text, f, rows, &error)) {
        FUZZ_CHECK(!error.empty(), "a refused text says why");
        FUZZ_CHECK(f != TableFormat::Tsv, "tsv has no quoting to break: " + error);
        return;
    }
    std::string again;
    std::vector<std::vector<std::string>> want;
    for (const TableRow& r : rows) {
        std::vector<std::string> fields;
        for (const std::string& field : r.fields) {
            if (f == TableFormat::Tsv && field.find_first_of("\t\r\n") != std::string::npos) continue;
            fields.push_back(field);
        }
        if (fields.empty()) continue;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) again += table_separator(f);
            table_put_field(again, fields[i], f);
        }
        again += "\n";
        want.push_back(fields);
    }
    std::vector<TableRow> back;
    FUZZ_CHECK(table_read(again, f, back, &error), "rows written back are refused: " + error);
    FUZZ_CHECK(back.size() == want.size(),
               std::to_string(want.size()) + " rows written back read as " + std::to_string(back.size()));
    for (std::size_t i = 0; i < want.size(); ++i)
        FUZZ_CHECK(back[i].fields == want[i], "row " + std::to_string(i + 1) + " changed: " + printable(again));
}

void check_ding(const std::string& text, bool swap) {
    DingZeile z;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) lf = text.size();
        const std::string line = text.substr(pos, lf - pos);
        pos = lf + 1;
        ding_read_line(line, swap, 79, z);
        FUZZ_CHECK(z.ausgelassen >= 0, "a negative count");
        for (const DingEintrag& e : z.eintraege) {
            FUZZ_CHECK(!e.wort.empty(), "an entry without a word from " + printable(line));
            FUZZ_CHECK(!e.bedeutungen.empty(), "an entry without meanings from " + printable(line));
            FUZZ_CHECK(e.bedeutungen.size() <= 79, "meanings over their room from " + printable(line));
        }
    }
}

void check_freedict(const std::string& text) {
    DingEintrag e;
    if (!freedict_read_entry(text, true, 79, e)) return;
    FUZZ_CHECK(!e.wort.empty(), "a FreeDict entry without a word from " + printable(text));
    FUZZ_CHECK(!e.bedeutungen.empty(), "a FreeDict entry without meanings from " + printable(text));
    FUZZ_CHECK(e.bedeutungen.size() <= 79, "FreeDict meanings over their room from " + printable(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string out = fuzz_scratch_dir() + "/out.vok";
    if (size == 0) return 0;
    console_discard_output(true);
    vok_db_fail_allocation_after(-1);
    std::strcpy(Lektion, "-");
    const ImportFormat format = static_cast<ImportFormat>(data[0] % 4);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    if (format == ImportFormat::Csv || format == ImportFormat::Tsv) {
        check_rows(text, format == ImportFormat::Csv ? TableFormat::Csv : TableFormat::Tsv);
        check_rows(text, TableFormat::QuotedTsv);
    } else {
        check_ding(text, format == ImportFormat::DingSwap);
        check_freedict(text);
    }

    fuzz_clear_list();
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
    tastatur_datei[0] = 0;
    const ImportResult r = import_text("fuzz", text, format, true);
    const std::size_t n = fuzz_check_list("after the import");
    if (r.status == 2) {
        FUZZ_CHECK(format == ImportFormat::Csv || format == ImportFormat::Tsv, "a dictionary import failed");
        fuzz_clear_list();
        return 0;
    }
    FUZZ_CHECK(long(n) == r.made, std::to_string(r.made) + " entries made, the list holds " + std::to_string(n));
    FUZZ_CHECK(n < 2 || fuzz_list_order() >= 1, "the import left the list out of order");
    FUZZ_CHECK(fuzz_word_twice().empty(), "the same word twice: " + fuzz_word_twice());

    // Saved and read back: the same list and header.
    const std::vector<FuzzEntry> before = fuzz_entries();
    std::string why;
    FUZZ_CHECK(WriteFile(out.c_str(), &why) == 1, "WriteFile failed: " + why);
    FUZZ_CHECK(fuzz_read_file(out) == fuzz_file_image(), "the saved file is not the list");
    fuzz_clear_list();
    FUZZ_CHECK(ReadVokFile(out.c_str(), VokReadInto::new_list) == long(before.size()), "the saved file reads back short");
    fuzz_check_list("after reading the saved import back");
    FUZZ_CHECK(fuzz_entries() == before, "the saved import reads back changed");
    fuzz_clear_list();
    return 0;
}
