// The report's entry lines, "\t%-5s %-20s : %-5s %-20s \r\n", byte for byte against
// snprintf: words of every length (short ones, longer than their column, longer than any
// stored word), articles of every length, words that end right before unreadable memory,
// and enough lines to fill the writer's buffer several times.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "guarded_page.h"
#include "report.h"
#include "test_files.h"
#include "vok_writer.h"
#include "vokabel.h"

namespace {


std::string expected_line(const char* a1, const char* w1, const char* a2, const char* w2) {
    std::vector<char> buf(std::strlen(w1) + std::strlen(w2) + 64);
    const int n = std::snprintf(buf.data(), buf.size(), "\t%-5s %-20s : %-5s %-20s \r\n", a1, w1, a2, w2);
    return std::string(buf.data(), std::size_t(n));
}

// An entry as the store holds one, its article arrays full of other letters past the end.
DUMMY entry(const char* a1, char* w1, const char* a2, char* w2) {
    DUMMY e{};
    std::memset(e.Artikel1, 'Y', sizeof e.Artikel1);
    std::memset(e.Artikel2, 'Y', sizeof e.Artikel2);
    std::memcpy(e.Artikel1, a1, std::strlen(a1) + 1);
    std::memcpy(e.Artikel2, a2, std::strlen(a2) + 1);
    e.Sprache1 = w1;
    e.Sprache2 = w2;
    return e;
}

struct ReportInto {
    std::string path;
    explicit ReportInto(const std::string& p) : path(p) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd >= 0) Report_Datei = new VokWriter(fd);
    }
    std::string close() {
        if (!Report_Datei) return "(not open)";
        const int err = vok_writer_close(*Report_Datei);
        delete Report_Datei;
        Report_Datei = nullptr;
        return err ? "(write failed)" : read_file(path);
    }
};

TEST(ReportLines, EveryLengthEveryPlaceAsPrintfWritesIt) {
    GuardedPage g;
    ASSERT_TRUE(g.ready);
    ScratchDir dir("report-lines");
    const char* const articles[] = {"", "d", "de", "der"};
    std::string other1 = "Haus";
    std::string other2 = "house";
    std::string want;
    ReportInto out(dir / "r.txt");
    ASSERT_NE(Report_Datei, nullptr);
    long lines = 0;
    for (std::size_t len = 0; len <= 90; ++len) {
        std::string word;
        for (std::size_t i = 0; i < len; ++i) word += char('a' + i % 26);
        for (std::size_t gap : {std::size_t(0), std::size_t(1), std::size_t(31), std::size_t(64), std::size_t(200)}) {
            for (int side = 0; side < 2; ++side) {
                const char* a1 = articles[(len + gap) % 4];
                const char* a2 = articles[(len + gap + 1 + side) % 4];
                char* w = g.place(word, gap);
                DUMMY e = side == 0 ? entry(a1, w, a2, other2.data()) : entry(a1, other1.data(), a2, w);
                HandleReport(&e);
                want += expected_line(e.Artikel1, e.Sprache1, e.Artikel2, e.Sprache2);
                ++lines;
            }
        }
    }
    // Enough further lines for the writer to hand its buffer on several times, mid-line
    // boundaries included.
    std::vector<std::string> words;
    for (int i = 0; i < 30000; ++i) words.push_back(std::string(std::size_t(i % 37), char('A' + i % 26)));
    for (int i = 0; i < 30000; ++i) {
        std::string& w1 = words[std::size_t(i)];
        std::string& w2 = words[std::size_t(29999 - i)];
        DUMMY e = entry(articles[i % 4], w1.data(), articles[(i / 4) % 4], w2.data());
        HandleReport(&e);
        want += expected_line(e.Artikel1, e.Sprache1, e.Artikel2, e.Sprache2);
        ++lines;
    }
    const std::string got = out.close();
    ASSERT_GT(want.size(), 1u << 20);  // several buffers full
    ASSERT_EQ(got.size(), want.size());
    // The first line that differs, not megabytes of bytes.
    std::size_t at = 0;
    while (at < got.size() && got[at] == want[at]) ++at;
    const std::size_t line_start = want.rfind('\n', at == 0 ? 0 : at - 1);
    EXPECT_EQ(at, got.size()) << "at byte " << at << ", the line: "
                              << want.substr(line_start == std::string::npos ? 0 : line_start + 1, 100);
    EXPECT_EQ(lines, 91 * 5 * 2 + 30000);
}

// Words longer than the writer's whole buffer: the line is written whole all the same,
// between lines that went into the buffer as usual.
TEST(ReportLines, LineLongerThanTheBufferAsPrintfWritesIt) {
    ScratchDir dir("report-long");
    ReportInto out(dir / "r.txt");
    ASSERT_NE(Report_Datei, nullptr);
    std::string want;
    std::string haus = "Haus", house = "house";
    for (std::size_t len : {std::size_t(300) * 1024, std::size_t(5), std::size_t(600) * 1024}) {
        std::string w1(len, 'w'), w2(len / 2 + 1, 'v');
        for (DUMMY e : {entry("der", w1.data(), "the", w2.data()), entry("das", haus.data(), "", house.data()),
                        entry("", house.data(), "die", w1.data())}) {
            HandleReport(&e);
            want += expected_line(e.Artikel1, e.Sprache1, e.Artikel2, e.Sprache2);
        }
    }
    const std::string got = out.close();
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
}

}  // namespace
