// The real program started on a file too large for its address space (ulimit -v): the read
// runs out of memory, the program goes on without the file, and H and E leave it as it was.
// The in-process tests (screen/test_partial_list.cpp) cover the same through a test seam.
#include <gtest/gtest.h>

#include <string>

#include "pty_program.h"

#if defined(__SANITIZE_ADDRESS__)
#define VOKABEL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOKABEL_UNDER_ASAN 1
#endif
#endif

namespace {

TEST(StartMemory, AFileTooLargeForTheMemoryStaysAsItWas) {
#ifdef VOKABEL_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory does not run under an address-space limit";
#endif
    const std::string dir = make_scratch_dir("e2e-start-memory");
    // About 32 MB: its list takes twice that, the limit below holds the program and a part.
    std::string text = "Deutsch Englisch tasten.fkt\r\n";
    text.reserve(34u << 20);
    for (int i = 0; i < 600000; ++i)
        text += "Wort" + std::to_string(1000000 + i) + "|der|meaning " + std::to_string(i) + "|the|L1|Sub.| 0 0 -1 \r\n";
    write_file(dir + "/gross.vok", text);

    PtyProgram p({"/bin/bash", "-c", std::string("ulimit -v 48000 && exec ") + VOKABEL_BIN + " gross.vok"}, dir);
    ASSERT_TRUE(p.wait_for("Oh jeh kein freier Speicher mehr", 20000)) << p.report();
    std::size_t m = p.mark();
    p.send("x");
    ASSERT_TRUE(p.wait_for_after(m, "nur zum Teil gelesen werden.")) << p.report();
    m = p.mark();
    p.send("y");
    ASSERT_TRUE(p.wait_for_after(m, "Wahl :")) << p.report();
    // H: no file to save into; the failure, then Escape at the other name.
    m = p.mark();
    p.send("H");
    ASSERT_TRUE(p.wait_for_after(m, "Kein Dateiname angegeben")) << p.report();
    m = p.mark();
    p.send("z");
    ASSERT_TRUE(p.wait_for_after(m, "Sichern unter anderem Namen")) << p.report();
    m = p.mark();
    p.send("\033");
    ASSERT_TRUE(p.wait_for_after(m, "Wahl :")) << p.report();
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    EXPECT_TRUE(read_file(dir + "/gross.vok") == text) << "the file changed";
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"gross.vok"})) << "no backup, no copy, no lock";
}

}  // namespace
