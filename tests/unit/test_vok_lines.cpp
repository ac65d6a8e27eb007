// The reader's line splitter and the counts of what a load left out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console.h"
#include "test_files.h"
#include "test_seams.h"
#include "test_state.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vokabel.h"

namespace {

struct Got {
    std::string text;
    bool cut;
    bool nul;
    bool operator==(const Got& o) const { return text == o.text && cut == o.cut && nul == o.nul; }
};

std::ostream& operator<<(std::ostream& os, const Got& g) {
    return os << "{" << g.text.size() << ":" << testing::PrintToString(g.text.substr(0, 12)) << (g.cut ? " cut" : "") << (g.nul ? " nul" : "")
              << "}";
}

// Lines whose "|" the splitter had already found (the rest leave them to vok_record_bars).
long lines_with_bars = 0;

// Every line, and where the splitter found its "|" it must agree with vok_record_bars.
std::vector<Got> collect(VokLineSplitter& s) {
    std::vector<Got> out;
    VokLine l;
    while (vok_next_line(s, &l)) {
        const std::string text(l.text, l.len);
        // What the line says may be read can be (the sanitizer checks it).
        EXPECT_GE(l.readable, l.len);
        if (l.bars >= 0) {
            EXPECT_GE(l.readable, VOK_LINE_READABLE);
        }
        for (std::size_t i = 0; i < l.readable; i += 64) (void)*static_cast<const volatile char*>(l.text + i);
        if (l.readable > 0) (void)*static_cast<const volatile char*>(l.text + l.readable - 1);
        if (l.bars >= 0) {
            ++lines_with_bars;
            const char* want[6];
            const bool record = vok_record_bars(l.text, l.len, want);
            EXPECT_EQ(l.bars, record ? 6 : 0) << testing::PrintToString(text);
            for (int i = 0; record && l.bars == 6 && i < 6; ++i)
                EXPECT_EQ(l.bar[i] - l.text, want[i] - l.text) << "bar " << i << " of " << testing::PrintToString(text);
        } else {
            EXPECT_EQ(l.bars, -1);
        }
        out.push_back({text, l.cut, l.nul_dropped});
    }
    return out;
}

std::vector<Got> from_memory(const std::string& bytes) {
    VokLineSplitter s(bytes.data(), bytes.size());
    return collect(s);
}

// The same bytes through a pipe, written in pieces of `chunk` bytes, so that lines cross the
// splitter's blocks wherever the pieces end.
std::vector<Got> from_pipe(const std::string& bytes, std::size_t chunk) {
    const std::string tmp = make_scratch_dir("voklines") + "/in";
    const int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    for (std::size_t p = 0; p < bytes.size(); p += chunk) {
        const std::size_t n = std::min(chunk, bytes.size() - p);
        EXPECT_EQ(::write(fd, bytes.data() + p, n), ssize_t(n));
    }
    ::lseek(fd, 0, SEEK_SET);
    ::unlink(tmp.c_str());
    VokLineSplitter s(fd);
    std::vector<Got> out = collect(s);
    ::close(fd);
    return out;
}

TEST(VokLines, SplitsAsTheReaderDoes) {
    const std::string cap(VOK_LINE_CAP, 'x');
    struct Case {
        std::string bytes;
        std::vector<Got> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\n", {{"a", false, false}, {"b", false, false}}},
        {"\n\r\n", {{"", false, false}, {"", false, false}}},
        {"last", {{"last", false, false}}},
        {"last\r", {{"last", false, false}}},
        {"a\rb\r\r\n", {{"a\rb\r", false, false}}},
        {std::string("a\0b\r\n", 5), {{"ab", false, true}}},
        {std::string("\0\0\n", 3), {{"", false, true}}},
        {std::string("a\r\0\n", 4), {{"a\r", false, true}}},
        {cap + "\r\n" + "n\r\n", {{cap, false, false}, {"n", false, false}}},
        {cap + "y\r\nn", {{cap, true, false}, {"n", false, false}}},
        {cap + "\r\r\n", {{cap, true, false}}},
        {cap + std::string(200000, 'z') + std::string("\0", 1) + "\nn", {{cap, true, false}, {"n", false, false}}},
        {cap + "zzz", {{cap, true, false}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(from_memory(c.bytes), c.lines) << testing::PrintToString(c.bytes.substr(0, 20));
        EXPECT_EQ(from_pipe(c.bytes, 1 << 20), c.lines) << testing::PrintToString(c.bytes.substr(0, 20));
    }
}

// Input without any line feed ends its lines with CR alone; one line feed anywhere, even past
// the first block, makes every lone CR a byte of its line again.
TEST(VokLines, NoLineFeedAnywhereSplitsAtEachCarriageReturn) {
    const std::string rec = "Haus|das|house|the|L1|Sub.| 0 0 -1 ";
    struct Case {
        std::string bytes;
        std::vector<Got> lines;
    };
    const Case cases[] = {
        {"D E t\r" + rec + "\r" + rec, {{"D E t", false, false}, {rec, false, false}, {rec, false, false}}},
        {"a\rb\r\r", {{"a", false, false}, {"b", false, false}, {"", false, false}}},
        {"\r", {{"", false, false}}},
        {std::string("a\0\rb", 4), {{"a", false, true}, {"b", false, false}}},
        {"D E t\r\n" + rec + "\r" + rec + "\r", {{"D E t", false, false}, {rec + "\r" + rec, false, false}}},
        {"a\rb\r\r\n", {{"a\rb\r", false, false}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(from_memory(c.bytes), c.lines) << testing::PrintToString(c.bytes);
        EXPECT_EQ(from_pipe(c.bytes, 1 << 20), c.lines) << testing::PrintToString(c.bytes);
    }
    // Far more than one block of the splitter: the decision looks at the whole file.
    std::string many;
    std::vector<Got> want;
    for (int i = 0; many.size() < 900000; ++i) {
        many += rec + std::to_string(i) + "\r";
        want.push_back({rec + std::to_string(i), false, false});
    }
    EXPECT_EQ(from_memory(many), want);
    EXPECT_EQ(from_pipe(many, 4096), want);
    const std::string with_lf = many + "\n";
    const std::vector<Got> one = from_memory(with_lf);
    ASSERT_EQ(one.size(), 1u);  // one line, cut at VOK_LINE_CAP
    EXPECT_TRUE(one[0].cut);
    EXPECT_EQ(from_pipe(with_lf, 65537), one);
}

TEST(VokLines, BlocksAndMemoryGiveTheSameLines) {
    std::mt19937 rng(7);
    const char alphabet[] = {'a', '|', '\r', '\n', '\0', 'b'};
    for (int round = 0; round < 20; ++round) {
        std::string bytes;
        const std::size_t n = rng() % 600000;
        while (bytes.size() < n) {
            // Mostly short lines, now and then one past the cap.
            const std::size_t len = rng() % 50 == 0 ? VOK_LINE_CAP - 2 + rng() % 5 : rng() % 120;
            for (std::size_t i = 0; i < len; ++i) bytes.push_back(alphabet[rng() % 3 == 0 ? rng() % 6 : 0]);
            bytes += rng() % 2 ? "\r\n" : "\n";
        }
        if (rng() % 2 && !bytes.empty()) bytes.pop_back();
        const std::vector<Got> want = from_memory(bytes);
        EXPECT_EQ(from_pipe(bytes, 4096 + rng() % 70000), want) << "round " << round;
    }
}

// Lines of every shape around the places where the splitter's quick look changes its way:
// the line feed and the "|" at either side of 64 and 128 bytes, NUL and CR bytes, too few and
// too many "|". Each line comes first (followed by enough bytes for the quick look), alone
// (too near the end of the bytes for it) and at many places in front of a block's end.
TEST(VokLines, LinesOfEveryShapeSplitTheSameEveryWay) {
    auto bars_at = [](std::size_t len, std::vector<std::size_t> at) {
        std::string t(len, 'w');
        for (std::size_t i : at)
            if (i < len) t[i] = '|';
        return t;
    };
    const std::vector<std::string> lines = {
        "",
        "Haus|das|house|-|-|Sub.| 0 0 -1 \r",
        "a|b|c|d|e|f",
        "||||||",
        "|||||",
        "a|b|c|d|e| 0 0 -1 \r",
        "a|b|c|d|e|f|g| 1 2 3 \r",
        "a\r|b|c|d|e|f| 1\r",
        "\r\r",
        std::string("a|b|\0c|d|e|f| 1 2 3 \r", 22),
        bars_at(62, {0, 10, 20, 30, 40, 61}),
        bars_at(63, {1, 2, 3, 4, 62, 5}),
        bars_at(64, {59, 60, 61, 62, 63}) + "\r",
        bars_at(65, {60, 61, 62, 63, 64, 50}),
        bars_at(100, {5, 63, 64, 65, 66, 99}) + "\r",
        bars_at(126, {0, 1, 2, 3, 4, 125}),
        bars_at(127, {0, 1, 2, 3, 4, 126}),
        bars_at(128, {0, 1, 2, 3, 4, 127}),
        bars_at(126, {64, 65, 66, 67, 68, 69, 70}) + "\r",
        bars_at(300, {10, 20, 30, 40, 290, 299}),
    };
    // What the reader makes of a line: a CR before its line feed and every NUL byte dropped.
    auto expected = [](const std::string& line) {
        std::string t = !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
        const std::size_t had = t.size();
        t.erase(std::remove(t.begin(), t.end(), '\0'), t.end());
        return Got{t, false, t.size() != had};
    };
    const std::string tail = "\n" + std::string(VOK_LINE_READABLE + 40, 'q') + "\n";
    std::string all;
    for (const std::string& line : lines) {
        const Got got = expected(line);
        const long before = lines_with_bars;
        EXPECT_EQ(from_memory(line + tail).front(), got) << testing::PrintToString(line);
        if (line.size() + 1 < 128 && !got.nul) {
            EXPECT_GT(lines_with_bars, before) << "the quick look took no line";
        }
        // Alone, a line with a CR is input without any line feed: split at the CR.
        if (!line.empty() && line.find('\r') == std::string::npos) {
            EXPECT_EQ(from_memory(line), (std::vector<Got>{got})) << testing::PrintToString(line);
        }
        EXPECT_EQ(from_memory(line + "\n"), (std::vector<Got>{got})) << testing::PrintToString(line);
        all += line + "\n";
    }
    // The same lines again and again, so that each lands at many places before a block's end.
    std::string bytes;
    std::vector<Got> want;
    for (std::size_t shift = 0; bytes.size() < 600000; ++shift) {
        bytes += std::string(shift % 131, 'x') + "\n" + all;
        want.push_back({std::string(shift % 131, 'x'), false, false});
        for (const std::string& line : lines) want.push_back(expected(line));
    }
    EXPECT_EQ(from_memory(bytes), want);
    for (std::size_t chunk : {std::size_t(1) << 20, std::size_t(4093), std::size_t(65537)})
        EXPECT_EQ(from_pipe(bytes, chunk), want) << "pieces of " << chunk;
}

class VokReadCounts : public ::testing::Test {
protected:
    void SetUp() override {
        reset_program_state();
        console_use_script(&script);
        dir = make_scratch_dir("vokcount");
        path = dir + "/k.vok";
    }
    void TearDown() override { console_use_script(nullptr); }
    long read(const std::string& bytes, int16_t (*step)() = nullptr) {  // null: into the list
        std::ofstream(path, std::ios::binary) << bytes;
        return ReadVokFile(path.c_str(), step ? VokReadInto::step : VokReadInto::new_list, step);
    }
    ConsoleScript script;
    std::string dir, path;
};

TEST_F(VokReadCounts, SkippedLinesAndCutTexts) {
    const std::string w60(60, 'w'), m80(80, 'm');
    struct Case {
        std::string body;
        long records, skipped, cut;
    };
    const Case cases[] = {
        {"Haus|das|house|the|L1|Sub.| 3 1 -1 \r\n", 1, 0, 0},
        {"\r\nplain text\r\na|b|c|d|e\r\nHaus|das|house|the|L1|Sub.| 3 1 -1 \r\n", 1, 2, 0},
        // Nothing is lost with an empty line or one of blanks only; a line of NUL bytes held
        // something.
        {"Haus|das|house|the|L1|Sub.| 3 1 -1 \r\n\r\n \t \r\n\r\n", 1, 0, 0},
        {"Haus|das|house|the|L1|Sub.| 3 1 -1 \r\n" + std::string(3, '\0') + "\r\n", 1, 1, 0},
        // A record whose line end was lost, and the next behind it: read, and counted.
        {"Haus|das|house|the|L1|Sub.| 3 1 -1 Baum|der|tree|the|L1|Sub.| 0 0 -1 \r\n", 1, 1, 0},
        {"a|b|c|d|e|f|g| 1 2 3\r\n", 1, 1, 0},
        {std::string(70, 'w') + "|b|c|d|e|f| 1 2 3 |" + std::string(200, 'x') + "\r\n", 1, 1, 1},
        {w60 + "|der|" + m80 + "|the|L1|Sub.| 0 0 -1 \r\n", 1, 0, 2},
        {std::string(59, 'w') + "|der|" + std::string(79, 'm') + "|the|123456789|Verb| 0 0 -1 \r\n", 1, 0, 0},
        {"a|dies|b|jene|0123456789|Subst| 0 0 -1 \r\n", 1, 0, 4},
        {"a|-|b|-|-|-| 0 0 -1 " + std::string(VOK_LINE_CAP, ' ') + "\r\n", 1, 0, 1},
        {w60 + "|-|b|-|-|-| 0 0 -1 " + std::string(VOK_LINE_CAP, ' ') + "\r\n", 1, 0, 1},
        {std::string(VOK_LINE_CAP + 5, 'x') + "|-|b|-|-|-|\r\n", 0, 1, 0},
    };
    for (const Case& c : cases) {
        reset_program_state();
        EXPECT_EQ(read("D E\r\n" + c.body), c.records) << c.body.substr(0, 40);
        const VokReadStats st = vok_file_last_read_stats();
        EXPECT_EQ(st.lines_skipped, c.skipped) << c.body.substr(0, 40);
        EXPECT_EQ(st.fields_cut, c.cut) << c.body.substr(0, 40);
    }
}

TEST_F(VokReadCounts, HeaderLongWordsAndFurtherWordsCount) {
    EXPECT_EQ(read(std::string(70, 'x') + " Englisch\r\n"), 0);
    EXPECT_EQ(vok_file_last_read_stats().fields_cut, 1);
    EXPECT_EQ(vok_file_last_read_stats().lines_skipped, 0);
    EXPECT_FALSE(vok_file_last_read_stats().no_header);
    EXPECT_EQ(read("Deutsch Englisch tasten.fkt  \t\r\n"), 0);
    EXPECT_EQ(vok_file_last_read_stats().lines_skipped, 0);
    EXPECT_EQ(read("Deutsch Englisch tasten.fkt Latein\r\n"), 0);
    EXPECT_EQ(vok_file_last_read_stats().lines_skipped, 1);
}

// A first line that holds a "|" is an entry of a file without a header.
TEST_F(VokReadCounts, AFirstLineWithABarIsARecord) {
    std::strcpy(Sprache1, "Alt1");
    EXPECT_EQ(read("Haus|das|house|the|L1|Sub.| 3 1 -1 \r\n"), 1);
    EXPECT_TRUE(vok_file_last_read_stats().no_header);
    EXPECT_EQ(vok_file_last_read_stats().lines_skipped, 0);
    EXPECT_STREQ(Sprache1, "Alt1");
    EXPECT_EQ(read("a|b\r\nHaus|das|house|the|L1|Sub.| 3 1 -1 \r\n"), 1);
    EXPECT_TRUE(vok_file_last_read_stats().no_header);
    EXPECT_EQ(vok_file_last_read_stats().lines_skipped, 1);
    EXPECT_EQ(read("D E\r\nHaus|das|house|the|L1|Sub.| 3 1 -1 \r\n"), 1);
    EXPECT_FALSE(vok_file_last_read_stats().no_header);
    EXPECT_EQ(read(""), 0);
    EXPECT_FALSE(vok_file_last_read_stats().no_header);
}

TEST_F(VokReadCounts, EachReadStartsAfreshAndMergingCountsToo) {
    EXPECT_EQ(read("D E\r\nnix\r\n"), 0);
    EXPECT_EQ(vok_file_last_read_stats().lines_skipped, 1);
    EXPECT_EQ(read("D E\r\nHaus|der|house|-|-|-| 0 0 -1 \r\nnix\r\nnix\r\n", AddDatensatz), 1);
    EXPECT_EQ(vok_file_last_read_stats().lines_skipped, 2);
    EXPECT_EQ(ReadVokFile((dir + "/fehlt.vok").c_str(), VokReadInto::new_list), -1);
    EXPECT_EQ(vok_file_last_read_stats().lines_skipped, 0);
    EXPECT_EQ(vok_file_last_read_stats().fields_cut, 0);
}

// What a merge of meanings leaves out, as the store reports it.
TEST(VokMergeReport, LeftOutMeaningsAndTheEntry) {
    reset_program_state();
    struct Case {
        std::string old_list, neu, result;
        int left_out;
        std::string left_out_text;
    };
    const std::string m29(29, 'a'), m30(30, 'b');
    const std::string full = std::string(39, 'x') + "," + std::string(39, 'y');  // 79
    const Case cases[] = {
        {"house", "home", "house,home", 0, ""},
        {"house", "home, " + m30 + ",hut", "house,home,hut", 1, m30},
        {"house", m29, "house," + m29, 0, ""},
        {full, "a, b ,house", full, 3, "a,b,house"},
        {full, std::string(39, 'y'), full, 0, ""},
    };
    for (const Case& c : cases) {
        reset_program_state();
        set_working_fields(Fields("Haus", c.old_list.c_str()).a1("das").a2("the").thema("L1").art("S"));
        ASSERT_EQ(AddDatensatz(), 1);
        EXPECT_FALSE(vok_db_last_merge().merged);
        EXPECT_EQ(vok_db_last_merge().entry, Root.Next);
        set_working_fields(Fields("Haus", c.neu.c_str()).a1("das").a2("the").thema("L1").art("S"));
        ASSERT_EQ(AddDatensatz(), 1);
        const VokMergeReport& r = vok_db_last_merge();
        EXPECT_TRUE(r.merged);
        EXPECT_EQ(r.entry, Root.Next);
        EXPECT_EQ(Root.Next->Sprache2, c.result);
        EXPECT_EQ(r.left_out, c.left_out) << c.neu;
        EXPECT_EQ(r.left_out_text, c.left_out_text) << c.neu;
    }
}

TEST(VokMergeReport, ChangeIntoAnotherEntryReportsToo) {
    reset_program_state();
    set_working_fields(Fields("Haus", std::string(79, 'h').c_str()).a1("das").a2("the").thema("L1").art("S"));
    ASSERT_EQ(AddDatensatz(), 1);
    DUMMY* haus = Root.Next;
    set_working_fields(Fields("Hut", "hat").a1("der").a2("the").thema("L1").art("S"));
    ASSERT_EQ(AddDatensatz(), 1);
    DUMMY* hut = haus->Next;
    EXPECT_EQ(vok_db_last_merge().entry, hut);
    set_working_fields(Fields("Haus", "hat").a1("das").a2("the").thema("L1").art("S"));
    ASSERT_EQ(ChangeDatensatz(hut), 1);
    EXPECT_TRUE(vok_db_last_merge().merged);
    EXPECT_EQ(vok_db_last_merge().entry, haus);
    EXPECT_EQ(vok_db_last_merge().left_out, 1);
    EXPECT_STREQ(vok_db_last_merge().left_out_text, "hat");
}

}  // namespace
