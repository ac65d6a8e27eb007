// What an entry keeps of each of its texts is one table (VOK_FELD_MAX): check's help names
// it, and the reader, check and import each keep a text of that length whole and cut one a
// character longer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "state.h"
#include "tool_run.h"
#include "vok_db.h"
#include "vok_file.h"

namespace {

// Holds the tool and the reader to the limits in VOK_FELD_MAX: the help of check must print the
// table's numbers, and each way in must keep or cut a text at the same length. For every field, a
// text at the limit and one a character longer are put into an otherwise fixed entry, which
// ReadVokFile loads in this process and check and import handle in runs of their own. NAME is
// indexed by the same field numbers as the table, and its strings are searched for in check's
// output, so they must match its wording.
const char* const NAME[VOK_FELDER] = {"word 1", "article 1", "meanings", "article 2", "topic", "word class"};

std::string n(std::size_t v) { return std::to_string(v); }

TEST(ToolCapacities, CheckHelpNamesTheTable) {
    const std::string dir = make_scratch_dir("tool-capacities-help");
    const ToolRun r = tool(dir, {"check", "--help"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The help gives a single number for both articles, so the build stops if their limits ever
    // differ.
    static_assert(VOK_FELD_MAX[VOK_ARTIKEL1] == VOK_FELD_MAX[VOK_ARTIKEL2]);
    // The line break and four blanks after "topic:" are part of the match, so wrapping the help
    // differently fails here.
    const std::string fields = "(word 1: " + n(VOK_FELD_MAX[VOK_WORT1]) + ", article: " +
                               n(VOK_FELD_MAX[VOK_ARTIKEL1]) + ", meanings: " + n(VOK_FELD_MAX[VOK_BEDEUTUNGEN]) +
                               ", topic:\n    " + n(VOK_FELD_MAX[VOK_THEMA]) + ", word class: " +
                               n(VOK_FELD_MAX[VOK_ART]) + " characters)";
    EXPECT_NE(r.out.find(fields), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("cut (longer than " + n(VOK_LINE_CAP) + " bytes)"), std::string::npos) << r.out;
}

TEST(ToolCapacities, ReaderCheckAndImportCutOneCharacterOver) {
    const std::string dir = make_scratch_dir("tool-capacities");
    for (int f = 0; f < VOK_FELDER; ++f) {
        const std::size_t max = VOK_FELD_MAX[f];
        // With a limit of 4, "xxxx" must stay whole and "xxxxx" must come back as "xxxx".
        for (const std::size_t len : {max, max + 1}) {
            SCOPED_TRACE(std::string(NAME[f]) + " of " + n(len));
            const bool over = len > max;
            // 'x' is no word-class letter, which the store would spell out.
            std::vector<std::string> texts = {"Haus", "das", "house", "the", "L1", "Sub."};
            texts[std::size_t(f)] = std::string(len, 'x');
            std::string line, row;
            for (int i = 0; i < VOK_FELDER; ++i) {
                line += texts[std::size_t(i)] + "|";
                row += (i ? "\t" : "") + texts[std::size_t(i)];
            }
            const std::string kept = std::string(over ? max : len, 'x');

            // The reader.
            write_file(dir + "/f.vok", "Deutsch Englisch t\r\n" + line + " 0 0 -1 \r\n");
            reset_program_state();
            ASSERT_EQ(ReadVokFile((dir + "/f.vok").c_str(), VokReadInto::new_list), 1);
            ASSERT_NE(Root.Next, nullptr);
            const DUMMY* e = Root.Next;
            // Listed in the order of the field numbers, so that stored[f] is the text under test.
            const char* stored[VOK_FELDER] = {e->Sprache1, e->Artikel1, e->Sprache2, e->Artikel2, e->Thema, e->Art};
            EXPECT_EQ(stored[f], kept);
            EXPECT_EQ(vok_file_last_read_stats().fields_cut, over ? 1 : 0);

            // check.
            const ToolRun c = tool(dir, {"check", "f.vok"});
            EXPECT_EQ(c.status, over ? 1 : 0) << c.out << c.err;
            if (over) {
                EXPECT_NE(c.out.find(std::string(NAME[f]) + " '"), std::string::npos) << c.out;
            }
            // Comparing with over checks both directions: the message must appear for the longer
            // text and be absent at the limit.
            EXPECT_EQ(c.out.find(" has " + n(len) + " characters, an entry holds " + n(max) + ": ") !=
                          std::string::npos,
                      over)
                << c.out;

            // import.
            write_file(dir + "/in.tsv", "word1\tarticle1\tmeanings\tarticle2\ttopic\tclass\n" + row + "\n");
            // Without this, a file from the round before could pass for this round's result.
            std::remove((dir + "/out.vok").c_str());
            const ToolRun i = tool(dir, {"import", "in.tsv", "--languages", "D", "E", "-o", "out.vok"});
            EXPECT_EQ(i.status, over ? 1 : 0) << i.err;
            EXPECT_EQ(i.err.find("has " + n(len) + " characters, an entry holds " + n(max)) != std::string::npos,
                      over)
                << i.err;
            if (!over) {
                EXPECT_EQ(read_file(dir + "/out.vok"), "D E \r\n" + line + " 0 0 -1 \r\n");
            }
        }
    }
}

}  // namespace
