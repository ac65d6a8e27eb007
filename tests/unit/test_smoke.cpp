#include <gtest/gtest.h>

#include "test_state.h"
#include "vokabel.h"

TEST(GlobalState, StartsWithNoLessonAndEmptyList) {
    reset_program_state();
    EXPECT_STREQ(Lektion, "-");
    EXPECT_EQ(Root.Next, nullptr);
    EXPECT_EQ(Data_Last_Entry, nullptr);
}
