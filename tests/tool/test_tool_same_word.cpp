// vokabel-tool import joins only the same word: words that the dictionary order alone calls
// equal stay entries of their own.
#include <gtest/gtest.h>

#include <string>

#include "tool_run.h"

namespace {

TEST(ToolImportSameWord, DifferentWordsStayApartTheSameWordJoins) {
    struct Case {
        const char* rows;  // UTF-8, word and meanings
        const char* file;  // code page 437, the records
    };
    const Case cases[] = {
        {"Hölle\thell\nHülle\tcover\n", "H\201lle|-|cover|-|-|-| 0 0 -1 \r\nH\224lle|-|hell|-|-|-| 0 0 -1 \r\n"},
        {"Käse\tcheese\nKäse2\tcheese 2\n", "K\204se2|-|cheese 2|-|-|-| 0 0 -1 \r\nK\204se|-|cheese|-|-|-| 0 0 -1 \r\n"},
        {"Haus\thouse\nHaus 2\thouse 2\n", "Haus 2|-|house 2|-|-|-| 0 0 -1 \r\nHaus|-|house|-|-|-| 0 0 -1 \r\n"},
        {"Größe\tsize\nGrüße\tregards\n", "Gr\201\341e|-|regards|-|-|-| 0 0 -1 \r\nGr\224\341e|-|size|-|-|-| 0 0 -1 \r\n"},
        {"Café\tcafe\ncafe\tcoffee house\n", "Caf\202|-|cafe,coffee house|-|-|-| 0 0 -1 \r\n"},
        {"Haus\thouse\nhaus\thome\n", "Haus|-|house,home|-|-|-| 0 0 -1 \r\n"},
    };
    const std::string dir = make_scratch_dir("tool-same-word");
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = "out" + std::to_string(++n) + ".vok";
        const ToolRun r = tool(dir, {"import", "-", "--languages", "Deutsch", "Englisch", "-o", out}, c.rows);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(dir + "/" + out), std::string("Deutsch Englisch \r\n") + c.file) << c.rows;
    }
}

}  // namespace
