// Reading the function-key table file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console.h"
#include "eingabe.h"
#include "in_folder.h"
#include "pty_program.h"
#include "screen.h"
#include "test_seams.h"
#include "test_state.h"
#include "vokabel.h"

namespace {

std::string table_file(const std::string& content) {
    std::string dir = make_scratch_dir("tasten");
    std::string path = dir + "/t.fkt";
    write_file(path, content);
    return path;
}

void fill(int16_t value) {
    for (int i = 1; i <= 20; ++i) fkt[i] = value;
}

TEST(ReadTasten, ReadsTwoGroupsOfTen) {
    reset_program_state();
    std::string path = table_file("132 148 129 142 153 154 225 0 0 0\r\n1 2 3 4 5 6 7 8 9 -124\r\n");
    EXPECT_EQ(read_tasten(path.c_str()), 1);
    int16_t expected[21] = {0, 132, 148, 129, 142, 153, 154, 225, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -124};
    for (int i = 0; i <= 20; ++i) EXPECT_EQ(fkt[i], expected[i]) << "cell " << i;
    EXPECT_EQ(fkt[20] & 0xFF, 132);  // -124 types the same a-umlaut as 132
}

TEST(ReadTasten, PartialFilesSetOnlyWhatTheyReach) {
    struct {
        const char* content;
        int cells_set;
    } cases[] = {
        {"", 0},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", 15},
        {"65 66 x 68", 2},
        {"65\t66\n\n67", 3},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22", 20},
        {"+5 -", 1},
    };
    for (auto& c : cases) {
        reset_program_state();
        fill(-1);
        std::string path = table_file(c.content);
        EXPECT_EQ(read_tasten(path.c_str()), 1) << c.content;
        for (int i = 1; i <= 20; ++i) {
            if (i <= c.cells_set)
                EXPECT_NE(fkt[i], -1) << c.content << " cell " << i;
            else
                EXPECT_EQ(fkt[i], -1) << c.content << " cell " << i;
        }
    }
}

TEST(ReadTasten, HugeNumbersKeepTheirLow16Bits) {
    reset_program_state();
    std::string path = table_file("65601 99999999999999999999999 -1");
    EXPECT_EQ(read_tasten(path.c_str()), 1);
    EXPECT_EQ(fkt[1], 65);  // 65601 = 65536 + 65
    EXPECT_EQ(fkt[3], -1);
}

TEST(ReadTasten, MissingFileLeavesTableAndSaysSo) {
    reset_program_state();
    fill(7);
    int16_t result = 0;
    DialogRun run = run_dialog({}, [&] { result = read_tasten("/nonexistent/t.fkt"); });
    EXPECT_EQ(result, -1);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(fkt[i], 7);
    EXPECT_EQ(run.screen.row(1), "fopen failed for   /nonexistent/t.fkt");
    run = run_dialog({}, [&] { read_tasten(""); });
    EXPECT_EQ(run.output, "fopen failed for    \r\n");
}

TEST(ReadTasten, SecondTableReplacesOnlyTheCellsItReaches) {
    reset_program_state();
    std::string first = table_file("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20");
    read_tasten(first.c_str());
    std::string second = table_file("99 98");
    read_tasten(second.c_str());
    EXPECT_EQ(fkt[1], 99);
    EXPECT_EQ(fkt[2], 98);
    EXPECT_EQ(fkt[3], 3);
    EXPECT_EQ(fkt[20], 20);
}

// A FIFO would wait for a writer and a device would swallow the keys: neither is a table.
TEST(ReadTasten, OnlyARegularFileIsATable) {
    std::string dir = make_scratch_dir("tasten-fifo");
    std::string fifo = dir + "/pipe.fkt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, dir, std::string("/dev/null")}) {
        reset_program_state();
        fill(7);
        int16_t result = 0;
        DialogRun run = run_dialog({}, [&] { result = read_tasten(name.c_str()); });
        EXPECT_EQ(result, -1) << name;
        // The output, not a row: a long scratch path wraps.
        EXPECT_EQ(run.output, "fopen failed for   " + name + " \r\n") << name;
        for (int i = 1; i <= 20; ++i) EXPECT_EQ(fkt[i], 7) << name << " cell " << i;
    }
}

TEST(ReadTastenBei, ARelativeNameMissingHereIsTakenFromBesideTheFile) {
    std::string dir = make_scratch_dir("tasten-bei");
    std::string here = make_scratch_dir("tasten-bei-here");
    write_file(dir + "/eigen.fkt", "120 121 122");
    write_file(dir + "/beide.fkt", "1 2 3");
    write_file(here + "/beide.fkt", "65 66 67");
    std::string vok = dir + "/a.vok";
    struct {
        std::string name;
        int16_t result;
        int16_t first;  // what F1 types afterwards (7: unchanged)
    } cases[] = {
        {"eigen.fkt", 1, 120},         // not here: the one beside the vocabulary file
        {"beide.fkt", 1, 65},          // here first
        {dir + "/eigen.fkt", 1, 120},  // a whole path as it is
        {here + "/eigen.fkt", -1, 7},  // a whole path is not looked for elsewhere
        {"fehlt.fkt", -1, 7},
    };
    InFolder in(here);
    for (auto& c : cases) {
        reset_program_state();
        fill(7);
        int16_t result = 0;
        DialogRun run = run_dialog({}, [&] { result = read_tasten_bei(c.name.c_str(), vok.c_str()); });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(fkt[1], c.first) << c.name;
        if (c.result == -1) {
            EXPECT_EQ(run.output, "fopen failed for   " + c.name + " \r\n") << c.name;
        }
    }
}

// The header names the table in code page 437; on disk it is spelt in the locale's set, or,
// made by a version that did not yet convert names to the locale's set, by the code page 437
// bytes themselves. Both are found, in the current folder and beside the vocabulary file.
TEST(ReadTastenBei, ATableNameWithUmlautsIsFoundUnderEitherSpelling) {
    console_set_name_charset("UTF-8");
    const std::string name = "T\204ste.fkt";  // as the header holds it
    const struct {
        const char* label;
        std::string on_disk;
        bool beside;
    } cases[] = {
        {"utf8 here", "T\xc3\xa4ste.fkt", false},
        {"utf8 beside the file", "T\xc3\xa4ste.fkt", true},
        {"cp437 bytes here", name, false},
        {"cp437 bytes beside the file", name, true},
    };
    for (const auto& c : cases) {
        const std::string dir = make_scratch_dir("tasten-umlaut");
        const std::string here = make_scratch_dir("tasten-umlaut-here");
        write_file((c.beside ? dir : here) + "/" + c.on_disk, "132 148");
        InFolder in(here);
        reset_program_state();
        fill(7);
        int16_t result = 0;
        DialogRun run = run_dialog({}, [&] { result = read_tasten_bei(name.c_str(), (dir + "/a.vok").c_str()); });
        EXPECT_EQ(result, 1) << c.label << run.output;
        EXPECT_EQ(fkt[1], 132) << c.label;
        EXPECT_EQ(fkt[2], 148) << c.label;
    }
    // Missing under both: the message names the table as the header does.
    const std::string here = make_scratch_dir("tasten-umlaut-none");
    InFolder in(here);
    DialogRun run = run_dialog({}, [&] { EXPECT_EQ(read_tasten(name.c_str()), -1); });
    EXPECT_EQ(run.output, "fopen failed for   T\xc3\xa4ste.fkt \r\n");
    console_set_name_charset(nullptr);
}

}  // namespace
