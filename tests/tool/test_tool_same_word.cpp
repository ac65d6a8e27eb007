// vokabel-tool import joins only the same word: words that the dictionary order alone calls
// equal stay entries of their own.
#include <gtest/gtest.h>

#include <string>

#include "cp437.h"
#include "same_word_cases.h"
#include "tool_run.h"
#include "utf8.h"

namespace {

TEST(ToolImportSameWord, DifferentWordsStayApartTheSameWordJoins) {
    struct Case {
        const char* rows;  // UTF-8, word and meanings
        const char* file;  // code page 437, the records
    };
    const Case cases[] = {
        // Words that only sort as one stay in the order of the rows, behind the run.
        {"Hölle\thell\nHülle\tcover\n", "H\224lle|-|hell|-|-|-| 0 0 -1 \r\nH\201lle|-|cover|-|-|-| 0 0 -1 \r\n"},
        {"Käse\tcheese\nKäse2\tcheese 2\n", "K\204se|-|cheese|-|-|-| 0 0 -1 \r\nK\204se2|-|cheese 2|-|-|-| 0 0 -1 \r\n"},
        {"Haus\thouse\nHaus 2\thouse 2\n", "Haus|-|house|-|-|-| 0 0 -1 \r\nHaus 2|-|house 2|-|-|-| 0 0 -1 \r\n"},
        {"Größe\tsize\nGrüße\tregards\n", "Gr\224\341e|-|size|-|-|-| 0 0 -1 \r\nGr\201\341e|-|regards|-|-|-| 0 0 -1 \r\n"},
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

namespace {

std::string utf8_of(const std::string& cp437_text) {
    std::string out;
    for (unsigned char c : cp437_text) utf8_append(out, cp437::to_unicode(c));
    return out;
}

std::string klasse(const char* k) { return *k == 'S' ? "Sub." : *k == 'V' ? "Verb" : *k ? k : "-"; }
std::string artikel(const char* a) { return *a ? a : "-"; }

// Words with their articles and word classes: import keeps apart what differs in article or
// class where both are given, in the order of the rows, and check names the pairs that
// typing or merging would join.
TEST(ToolImportSameWord, ArticlesAndClassesKeepWordsApart) {
    const std::string dir = make_scratch_dir("tool-same-word-article");
    for (const SameWordCase& c : kSameWordCases) {
        const std::string both = std::string(c.wort1) + "|" + c.artikel1 + " / " + c.wort2 + "|" + c.artikel2;
        const std::string rows = "word1\tarticle1\tmeanings\tclass\n" + utf8_of(c.wort1) + "\t" + c.artikel1 +
                                 "\tone\t" + c.art1 + "\n" + utf8_of(c.wort2) + "\t" + c.artikel2 + "\ttwo\t" +
                                 c.art2 + "\n";
        const ToolRun r = tool(dir, {"import", "-", "--languages", "Deutsch", "Englisch", "-o", "out.vok", "--force"}, rows);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string eins = std::string(c.wort1) + "|" + artikel(c.artikel1) + "|";
        const std::string rest1 = "|-|-|" + klasse(c.art1) + "| 0 0 -1 \r\n";
        const std::string expected =
            c.same ? eins + "one,two" + rest1
                   : eins + "one" + rest1 + c.wort2 + "|" + artikel(c.artikel2) + "|two|-|-|" + klasse(c.art2) +
                         "| 0 0 -1 \r\n";
        EXPECT_EQ(read_file(dir + "/out.vok"), "Deutsch Englisch \r\n" + expected) << both;

        write_file(dir + "/f.vok", "Deutsch Englisch \r\n" + std::string(c.wort1) + "|" + artikel(c.artikel1) + "|one|-|-|" + klasse(c.art1) + "| 0 0 -1 \r\n" + c.wort2 +
                                       "|" + artikel(c.artikel2) + "|two|-|-|" + klasse(c.art2) + "| 0 0 -1 \r\n");
        const ToolRun k = tool(dir, {"check", "f.vok"});
        EXPECT_EQ(k.out.find("counts as the same word") != std::string::npos, c.same) << both << "\n" << k.out;
    }
}

}  // namespace
