// The example files shipped for the README's run command must be files this program writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"
#include "util.h"

namespace {

// Splits at CR LF and fails on a line end of any other kind.
std::vector<std::string> crlf_lines(const std::string& data) {
    std::vector<std::string> lines;
    EXPECT_GE(data.size(), 2u);
    EXPECT_EQ(data.substr(data.size() - 2), "\r\n") << "the last line must end with CR LF";
    std::size_t start = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\n') {
            EXPECT_TRUE(i > start && data[i - 1] == '\r')
                << "bare line feed in line " << lines.size() + 1;
            std::size_t end = (i > start && data[i - 1] == '\r') ? i - 1 : i;
            lines.push_back(data.substr(start, end - start));
            start = i + 1;
        } else if (data[i] == '\r') {
            EXPECT_TRUE(i + 1 < data.size() && data[i + 1] == '\n')
                << "carriage return without line feed in line " << lines.size() + 1;
        }
    }
    EXPECT_EQ(start, data.size()) << "text after the last line end";
    return lines;
}

std::vector<std::string> split_bars(const std::string& line) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = line.find('|', start);
        if (p == std::string::npos) {
            f.push_back(line.substr(start));
            return f;
        }
        f.push_back(line.substr(start, p - start));
        start = p + 1;
    }
}

const std::string kVokFile = example_file("deutsch-englisch.vok");
const std::string kFktFile = example_file("tasten.fkt");

TEST(ExampleVocabulary, HeaderNamesTheLanguagesAndTheKeyTable) {
    const auto lines = crlf_lines(read_file(kVokFile));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Deutsch Englisch tasten.fkt");
}

TEST(ExampleVocabulary, EveryEntryLineHasTheRecordForm) {
    const auto lines = crlf_lines(read_file(kVokFile));
    ASSERT_GE(lines.size(), 41u) << "expected a header and a few dozen entries";
    const std::vector<std::string> classes = {"Sub.", "Verb", "Eig.", "Adv.", "Kon.",
                                              "Pr\204.", "Idi.", "-"};
    int with_stats = 0, with_umlaut = 0, with_alternatives = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + line);
        EXPECT_LE(line.size() + 2, 199u);
        const auto f = split_bars(line);
        ASSERT_EQ(f.size(), 7u) << "six \"|\" expected";
        EXPECT_FALSE(f[0].empty());
        EXPECT_LE(f[0].size(), 59u);
        EXPECT_LE(f[1].size(), 3u);
        EXPECT_LE(f[2].size(), 59u);
        EXPECT_LE(f[3].size(), 3u);
        EXPECT_LE(f[4].size(), 9u);
        EXPECT_FALSE(f[4].empty());
        EXPECT_NE(std::find(classes.begin(), classes.end(), f[5]), classes.end())
            << "word class \"" << f[5] << "\"";
        for (int k = 0; k < 6; ++k) {
            const std::string& t = f[std::size_t(k)];
            EXPECT_EQ(t.find_first_of("\t\r\n"), std::string::npos);
            if (!t.empty()) {
                EXPECT_NE(t.front(), ' ') << "field " << k;
                EXPECT_NE(t.back(), ' ') << "field " << k;
            }
        }

        // The statistics as the writer formats them: " %d %d %d ".
        int test = 0, fehler = 0, flag = 0;
        ASSERT_EQ(std::sscanf(f[6].c_str(), "%d %d %d", &test, &fehler, &flag), 3);
        char again[64];
        std::snprintf(again, sizeof again, " %d %d %d ", test, fehler, flag);
        EXPECT_EQ(f[6], again);
        EXPECT_GE(fehler, 0);
        EXPECT_LE(fehler, test);
        EXPECT_TRUE(flag == 1 || flag == -1);
        if (flag == 1) {
            EXPECT_GT(fehler, 0);
        }
        if (test > 0) ++with_stats;

        for (unsigned char c : f[0])
            if (c >= 128) {
                ++with_umlaut;
                break;
            }
        if (f[2].find(',') != std::string::npos) ++with_alternatives;
    }
    EXPECT_GT(with_stats, 0);
    EXPECT_GT(with_umlaut, 0);
    EXPECT_GT(with_alternatives, 0);
}

TEST(ExampleVocabulary, EntriesAscendStrictlyInDictionaryOrder) {
    const auto lines = crlf_lines(read_file(kVokFile));
    ASSERT_GE(lines.size(), 3u);
    std::vector<std::string> words;
    for (std::size_t i = 1; i < lines.size(); ++i) words.push_back(split_bars(lines[i])[0]);
    for (std::size_t i = 1; i < words.size(); ++i) {
        EXPECT_EQ(vergleiche(words[i - 1].c_str(), words[i].c_str()), -1)
            << "\"" << words[i - 1] << "\" must sort before \"" << words[i] << "\"";
    }
}

TEST(ExampleKeyTable, HoldsTwoLinesOfTenNumbers) {
    const auto lines = crlf_lines(read_file(kFktFile));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "132 148 129 142 153 154 225 0 0 0");
    std::istringstream second(lines[1]);
    int n = 0, v = 0, count = 0;
    while (second >> v) {
        ++count;
        n += v != 0;
    }
    EXPECT_EQ(count, 10);
    EXPECT_EQ(n, 0);
}

}  // namespace
