// Tests share one process: a test that turned the screen output off for a quiet file read
// must not leave the next dialog a console that answers every key with Escape.
#include <gtest/gtest.h>

#include "console.h"
#include "screen.h"
#include "test_state.h"
#include "vokabel.h"

namespace {

TEST(StateBetweenTests, AResetGivesTheNextDialogItsOwnKeys) {
    console_discard_output(true);  // as a test does around ReadVokFile
    reset_program_state();
    uint16_t first = 0, second = 0;
    const DialogRun run = run_dialog(keys("ab"), [&] {
        con_puts("Wahl :");
        first = ReadKey();
        second = ReadKey();
    });
    EXPECT_EQ(key_char(first), 'a');
    EXPECT_EQ(key_char(second), 'b');
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_NE(run.output.find("Wahl :"), std::string::npos);
}

}  // namespace
