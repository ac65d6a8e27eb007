// The cursor placement of the dialogs: one console call.
#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "screen.h"

namespace {

TEST(ConAt, WritesTheTextAtRowAndColumn) {
    DialogRun run = run_dialog({}, [] {
        con_at(3, 5, "abc");
        con_at(25, 78, "xyz");
        con_at(1, 1, "A");
    });
    EXPECT_EQ(run.output, "\033[3;5Habc\033[25;78Hxyz\033[1;1HA");
    EXPECT_EQ(run.screen.row(3), "    abc");
    EXPECT_EQ(run.screen.row(25), std::string(77, ' ') + "xyz");
    EXPECT_EQ(run.screen.row(1), "A");
    EXPECT_EQ(run.screen.cursor_row(), 1);
    EXPECT_EQ(run.screen.cursor_col(), 2);
}

TEST(ConAt, TheTextIsDataAndMovesNothing) {
    // A language name with a cursor sequence in it stays where it is placed.
    DialogRun run = run_dialog({}, [] { con_at(2, 3, "De\033[9;9Hu"); });
    EXPECT_EQ(run.output.find("\033[9;9H"), std::string::npos) << run.output;
    EXPECT_EQ(run.screen.row(9), "");
    EXPECT_EQ(run.screen.text(2, 3, 2), "De");
}

}  // namespace
