// Reading the function-key table file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console.h"
#include "eingabe.h"
#include "pty_program.h"
#include "screen.h"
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

}  // namespace
