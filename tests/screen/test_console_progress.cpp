// The progress line of a load is drawn sparingly, but the screen ends as if it had been drawn
// every ten records.
#include <gtest/gtest.h>

#include <string>

#include "pty_program.h"
#include "screen.h"
#include "test_state.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vokabel.h"

namespace {

std::size_t count(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t p = 0; (p = hay.find(needle, p)) != std::string::npos; p += needle.size()) ++n;
    return n;
}

TEST(LoadProgress, TheScreenEndsWithTheLastTenAsBefore) {
    for (long records : {5L, 10L, 1234L, 20000L}) {
        reset_program_state();
        std::string content = "Deutsch Englisch tasten.fkt\r\n";
        for (long i = 0; i < records; ++i)
            content += "w" + std::to_string(100000 + i) + "|-|m|-|L1|S| 0 0 -1\r\n";
        std::string dir = make_scratch_dir("load-progress");
        std::string file = dir + "/p.vok";
        write_file(file, content);
        long read = 0;
        DialogRun run = run_dialog({}, [&] { read = ReadVokFile(file.c_str(), VokReadInto::new_list); });
        ASSERT_EQ(read, records);
        const long last = records / 10 * 10;
        if (last == 0) {
            EXPECT_EQ(run.screen.row(15), "") << run.screen.dump();
            EXPECT_EQ(run.output.find("Bis jetzt gelesen"), std::string::npos);
            continue;
        }
        EXPECT_EQ(run.screen.row(15), "          Bis jetzt gelesen " + std::to_string(last)) << run.screen.dump();
        EXPECT_EQ(run.screen.cursor_row(), 15);
        EXPECT_EQ(run.screen.cursor_col(), 29 + static_cast<int>(std::to_string(last).size()));
        // The first line as ever; of the rest far fewer than one per ten records.
        EXPECT_NE(run.output.find("Bis jetzt gelesen 10"), std::string::npos);
        if (records == 20000) {
            EXPECT_LT(count(run.output, "Bis jetzt gelesen"), 200u);
        }
    }
}

}  // namespace
