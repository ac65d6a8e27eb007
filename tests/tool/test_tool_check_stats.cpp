// vokabel-tool check on clean and damaged files, and stats against a small fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tool_run.h"
#include "vok_db.h"

namespace {

const std::string KOPF = "Deutsch Englisch tasten.fkt\r\n";
const std::string APFEL = "Apfel|der|apple|the|Essen|Sub.| 0 0 -1 \r\n";
const std::string HAUS = "Haus|das|house|the|L1|Sub.| 3 1 -1 \r\n";
const std::string ZUG = "Zug|der|train|the|Reise|Sub.| 1 0 -1 \r\n";

TEST(ToolCheck, CleanFilesFindNothing) {
    const std::string dir = make_scratch_dir("tool-check-clean");
    write_file(dir + "/example.vok", read_file(example_file("deutsch-englisch.vok")));
    write_vok(dir + "/store.vok", {{"\232ber", "", "over,about", "", "L 2", "p", 1, 1, 1},
                                   {"a, b", "", "x;y \"q\"", "", "", "", 32767, 0, -1},
                                   {"Haus", "das", "house", "the", "L1", "s", 3, 1, -1}});
    write_vok(dir + "/empty.vok", {});
    // Different words that sort as one are no merge candidates: the store keeps them apart.
    write_vok(dir + "/apart.vok", {{"H\224lle", "die", "shell", "", "", "s", 0, 0, -1},
                                   {"H\201lle", "die", "cover", "", "", "s", 0, 0, -1},
                                   {"K\204se", "der", "cheese", "", "", "s", 0, 0, -1},
                                   {"K\204se2", "", "cheese 2", "", "", "", 0, 0, -1}});
    ASSERT_EQ(lines_of(read_file(dir + "/apart.vok"), "\r\n").size(), 5u);
    // The section and paragraph signs of code page 437 (bytes 0x15 and 0x14) are text.
    write_vok(dir + "/paragraph.vok", {{"Erpressung gem. \025 253 StGB", "", "extortion", "", "jur.", "", 0, 0, -1},
                                       {"Absatz", "der", "paragraph \024", "the", "", "s", 0, 0, -1}});
    write_file(dir + "/nokeys.vok", "Deutsch Englisch \r\n" + APFEL);
    write_file(dir + "/lf.vok", "Deutsch Englisch tasten.fkt\nHaus|das|house|the|L1|Sub.| 3 1 -1\n");
    // CR alone ends the lines of a file without any LF; empty lines and blanks lose nothing.
    write_file(dir + "/cr.vok", "Deutsch Englisch tasten.fkt\rHaus|das|house|the|L1|Sub.| 3 1 -1 \r");
    write_file(dir + "/blank.vok", KOPF + APFEL + "\r\n  \t\r\n" + HAUS + "\r\n\r\n");
    for (const std::string name : {"example.vok", "store.vok", "empty.vok", "nokeys.vok", "lf.vok", "cr.vok",
                                   "blank.vok", "apart.vok", "paragraph.vok"}) {
        const ToolRun r = tool(dir, {"check", name});
        EXPECT_EQ(r.status, 0) << name << "\n" << r.out << r.err;
        EXPECT_EQ(r.out, "") << name;
    }
}

struct Fehler {
    const char* name;
    std::string file;
    long line;            // where the finding stands
    const char* finding;  // part of its text
};

TEST(ToolCheck, EachKindOfFaultIsFoundOnItsLine) {
    const std::string lang(70, 'w');
    const std::vector<Fehler> cases = {
        {"empty file", "", 1, "the file is empty"},
        {"two blanks in the header", "Deutsch  Englisch tasten.fkt\r\n" + APFEL, 1,
         "the header does not read back as written: an empty value"},
        {"a tab in the header", "Deutsch\tEnglisch tasten.fkt\r\n" + APFEL, 1, "white space other than single blanks"},
        {"four words in the header", "Deutsch Englisch tasten.fkt mehr\r\n" + APFEL, 1,
         "the words after the third are ignored"},
        {"a language name over capacity", "Deutsch " + lang + " t\r\n" + APFEL, 1, "a name over 59 characters is cut"},
        {"no second language", "Deutsch\r\n" + APFEL, 1, "the header names no second language"},
        {"no header", APFEL + HAUS, 1, "no header line: the first line holds a '|' and is read as an entry"},
        {"a line of NUL bytes", KOPF + APFEL + std::string(4, '\0') + "\r\n" + HAUS, 3, "fewer than six '|': '' is skipped"},
        {"two entries on one line", KOPF + "Apfel|der|apple|the|Essen|Sub.| 0 0 -1 " + HAUS, 2,
         "more than six '|'"},
        {"a CR LF header and CR alone after it", KOPF + "Apfel|der|apple|the|Essen|Sub.| 0 0 -1 \r" + HAUS, 2,
         "more than six '|'"},
        {"no entry", KOPF + APFEL + "Haus das house\r\n" + HAUS, 3, "fewer than six '|': 'Haus das house' is skipped"},
        {"a line over 65536 bytes", KOPF + APFEL + std::string(70000, 'x') + "\r\n", 3, "longer than 65536 bytes"},
        {"a NUL byte", KOPF + "Ap" + std::string(1, '\0') + "fel|der|apple|the|Essen|Sub.| 0 0 -1 \r\n", 2,
         "NUL bytes in the line are dropped"},
        {"word 1 over 59", KOPF + lang + "|-|x|-|-|-| 0 0 -1 \r\n", 2, "word 1 'wwww"},
        {"article over 3", KOPF + "Apfel|dies|apple|the|Essen|Sub.| 0 0 -1 \r\n", 2,
         "article 1 'dies' has 4 characters, an entry holds 3: 'die' is kept"},
        {"meanings over 79", KOPF + "Apfel|der|" + std::string(85, 'm') + "|the|Essen|Sub.| 0 0 -1 \r\n", 2,
         "meanings 'mmmm"},
        {"topic over 9", KOPF + "Apfel|der|apple|the|Lektion 10|Sub.| 0 0 -1 \r\n", 2,
         "topic 'Lektion 10' has 10 characters, an entry holds 9: 'Lektion 1' is kept"},
        {"word class over 4", KOPF + "Apfel|der|apple|the|Essen|Substantiv| 0 0 -1 \r\n", 2,
         "word class 'Substantiv' has 10 characters, an entry holds 4: 'Subs' is kept"},
        {"a control character", KOPF + "Apfel|der|app\tle|the|Essen|Sub.| 0 0 -1 \r\n", 2,
         "meanings holds the control character 0x09"},
        {"a control character beside the section sign", KOPF + "Apfel|der|\025 \033 1|the|Essen|Sub.| 0 0 -1 \r\n", 2,
         "meanings holds the control character 0x1B"},
        {"a number missing", KOPF + "Apfel|der|apple|the|Essen|Sub.| 3 1 \r\n", 2,
         "the three numbers are missing or not numbers (' 3 1 '): read as 3 1 -1"},
        {"no numbers", KOPF + "Apfel|der|apple|the|Essen|Sub.|drei\r\n", 2, "read as 0 0 -1"},
        {"beyond 16 bits", KOPF + "Apfel|der|apple|the|Essen|Sub.| 99999 1 -1 \r\n", 2,
         "the number 99999 is beyond 16 bits and is read as 32767"},
        {"more text", KOPF + "Apfel|der|apple|the|Essen|Sub.| 3 1 -1 extra \r\n", 2,
         "the text after the three numbers is ignored: 'extra'"},
        {"seven bars", KOPF + "Apfel|der|apple|the|Essen|Sub.|x| 3 1 -1 \r\n", 2,
         "more than six '|': the text after the sixth, 'x| 3 1 -1 ', is read as the numbers 0 0 -1"},
        {"a flag of 0", KOPF + "Apfel|der|apple|the|Essen|Sub.| 0 0 0 \r\n", 2, "the last-wrong flag is 0"},
        {"out of order", KOPF + HAUS + APFEL, 3, "out of order: 'Apfel' sorts before 'Haus' on line 2"},
        {"merge candidates", KOPF + HAUS + "haus|-|home|-|L1|Sub.| 0 0 -1 \r\n" + ZUG, 3,
         "'haus' counts as the same word as 'Haus' on line 2"},
        {"merge candidates apart", KOPF + HAUS + ZUG + "H\240us|-|home|-|L1|Sub.| 0 0 -1 \r\n", 4,
         "'H\xC3\xA1us' counts as the same word as 'Haus' on line 2"},
    };
    const std::string dir = make_scratch_dir("tool-check-faults");
    for (const Fehler& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir + "/f.vok", c.file);
        const ToolRun r = tool(dir, {"check", "f.vok"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string where = "f.vok:" + std::to_string(c.line) + ": ";
        bool found = false;
        for (const std::string& l : lines_of(r.out, "\n")) {
            // Only the damaged line is reported: the clean lines around it give nothing.
            EXPECT_EQ(l.rfind(where, 0), 0u) << l;
            found = found || l.find(c.finding) != std::string::npos;
        }
        EXPECT_TRUE(found) << r.out;
    }
}

// The rows of the table, by lesson: the five counts.
std::vector<long> zahlen_von(const std::string& out, const std::string& lesson) {
    for (const std::string& l : lines_of(out, "\n")) {
        std::istringstream in(l);
        std::string name;
        in >> name;
        if (name != lesson) continue;
        std::vector<long> v;
        long n;
        while (in >> n) v.push_back(n);
        if (!v.empty()) return v;  // not the line of the bar
    }
    return {};
}

// The same-word report against the plain rule: each word is compared with every word kept
// before it (vok_same_word), on runs of words that sort as one (numbered words, umlauts,
// blanks and case) with articles and classes that agree or not.
TEST(ToolCheck, SameWordReportsFollowThePlainRule) {
    const std::string dir = make_scratch_dir("tool-check-same");
    const char* stems[] = {"Wort", "wort", "W\224rt", "Wort ", "Band"};
    const char* artikel[] = {"-", "der", "die", "das", ""};
    const char* klassen[] = {"-", "Sub.", "Verb", "sub."};
    uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    struct W {
        std::string wort, artikel, art;
        long nr;
    };
    std::vector<W> kept;
    std::string file = KOPF;
    std::vector<std::string> expected;
    for (long nr = 2; nr < 2 + 3000; ++nr) {
        // Numbers up to 600: long runs of words that vergleiche calls equal, most of them kept.
        const W w{std::string(stems[next() % 5]) + std::to_string(next() % 600), artikel[next() % 5],
                  klassen[next() % 4], nr};
        file += w.wort + "|" + w.artikel + "|m|-|-|" + w.art + "| 0 0 -1 \r\n";
        const VokWord v{w.wort.c_str(), w.artikel.c_str(), w.art.c_str()};
        const auto same = std::find_if(kept.begin(), kept.end(), [&](const W& k) {
            return vok_same_word({k.wort.c_str(), k.artikel.c_str(), k.art.c_str()}, v);
        });
        if (same == kept.end())
            kept.push_back(w);
        else
            expected.push_back(std::to_string(nr) + " " + std::to_string(same->nr));
    }
    write_file(dir + "/n.vok", file);
    const ToolRun r = tool(dir, {"check", "n.vok"});
    std::vector<std::string> found;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("counts as the same word as");
        if (at == std::string::npos) continue;
        const long nr = std::stol(line.substr(line.find(':') + 1));
        const std::size_t on = line.find(" on line ", at);
        found.push_back(std::to_string(nr) + " " + std::to_string(std::stol(line.substr(on + 9))));
    }
    EXPECT_GT(expected.size(), 500u);
    EXPECT_LT(expected.size(), 2900u);
    EXPECT_EQ(found, expected);
}

TEST(ToolStats, CountsPerLessonMatchTheSelections) {
    const std::string dir = make_scratch_dir("tool-stats");
    write_vok(dir + "/f.vok", {
                                  {"Apfel", "", "apple", "", "L1", "", 0, 0, -1},   // never asked, never right
                                  {"Birne", "", "pear", "", "L1", "", 4, 2, 1},     // last wrong, difficult
                                  {"Kirsche", "", "cherry", "", "L1", "", 3, 1, -1},  // answered right
                                  {"Haus", "", "house", "", "L2", "", 2, 2, 1},     // wrong every time
                                  {"Hof", "", "yard", "", "L10", "", 0, 0, -1},
                                  {"Tor", "", "gate", "", "L10", "", 0, 0, -1},
                                  {"und", "", "and", "", "", "", 6, 1, -1},        // no lesson: "-"
                              });
    const ToolRun r = tool(dir, {"stats", "f.vok"});
    ASSERT_EQ(r.status, 0) << r.err;
    // entries, then the selections in the order of the mode table: last wrong, never asked,
    // difficult, ever wrong, never right
    EXPECT_EQ(zahlen_von(r.out, "L1"), (std::vector<long>{3, 1, 1, 1, 2, 1})) << r.out;
    EXPECT_EQ(zahlen_von(r.out, "L2"), (std::vector<long>{1, 1, 0, 1, 1, 1})) << r.out;
    EXPECT_EQ(zahlen_von(r.out, "L10"), (std::vector<long>{2, 0, 2, 0, 0, 2})) << r.out;
    EXPECT_EQ(zahlen_von(r.out, "-"), (std::vector<long>{1, 0, 0, 0, 1, 0})) << r.out;
    EXPECT_EQ(zahlen_von(r.out, "total"), (std::vector<long>{7, 2, 3, 2, 4, 4})) << r.out;
    // Lessons in the order of their numbers, L2 before L10.
    EXPECT_LT(r.out.find("\nL2 "), r.out.find("\nL10 ")) << r.out;
    // The bars, scaled to the largest lesson (3 entries = 50 characters): L1 has one entry
    // of each kind, L10 only new ones.
    const std::string right(17, '#'), wrong(16, '!'), fresh(17, '.');
    EXPECT_NE(r.out.find("\nL1      " + right + wrong + fresh + "     3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nL10     " + std::string(33, '.') + std::string(17, ' ') + "     2\n"), std::string::npos)
        << r.out;

    // The lesson pattern as the learning programs match it: letters in either case, no
    // pattern matches a shorter topic, "@" is a digit.
    const ToolRun only = tool(dir, {"stats", "f.vok", "--lesson", "l*"});
    ASSERT_EQ(only.status, 0) << only.err;
    EXPECT_EQ(zahlen_von(only.out, "L1"), (std::vector<long>{3, 1, 1, 1, 2, 1})) << only.out;
    EXPECT_EQ(zahlen_von(only.out, "L10"), (std::vector<long>{2, 0, 2, 0, 0, 2})) << only.out;
    EXPECT_EQ(zahlen_von(only.out, "-"), std::vector<long>{}) << only.out;
    EXPECT_EQ(zahlen_von(only.out, "total"), (std::vector<long>{6, 2, 3, 2, 3, 4})) << only.out;
    const ToolRun ten = tool(dir, {"stats", "f.vok", "--lesson", "L1@"});
    EXPECT_EQ(zahlen_von(ten.out, "L1"), std::vector<long>{}) << ten.out;
    EXPECT_EQ(zahlen_von(ten.out, "total"), (std::vector<long>{2, 0, 2, 0, 0, 2})) << ten.out;
}

}  // namespace
