// Alt with a function key or a cursor key, sent as an Escape before the key's sequence (as
// terminals with "meta sends escape" do): one key that types nothing, in the main menu and
// in a line input, in a terminal and through a pipe. Taken for an Escape, it would abandon
// the form and make the menu ask whether to save, and its rest would answer "no".
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "case_name.h"
#include "pty_program.h"

namespace {

const std::string HEADER = "Deutsch Englisch\r\n";
const std::string ENTRY = "Baum|der|tree|the|L1|Sub.| 0 0 -1\r\n";

struct AltCase {
    const char* name;
    const char* bytes;
};

class AltKey : public testing::TestWithParam<AltCase> {};

// The entry typed with the key inside its word was added, and the key in the menu before
// "E" let E save it.
void expect_saved_with_haus(const std::string& file) {
    const std::string bytes = read_file(file);
    EXPECT_NE(bytes.find("\r\nHaus|-|house|"), std::string::npos) << bytes;
}

TEST_P(AltKey, InTheMenuAndInALineInputOfATerminal) {
    const std::string alt = GetParam().bytes;
    const std::string dir = make_scratch_dir(std::string("e2e-alt-pty-") + GetParam().name);
    write_file(dir + "/a.vok", HEADER + ENTRY);
    PtyProgram p({VOKABEL_BIN, "a.vok"}, dir);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    std::size_t m = p.mark();
    p.send("B");
    ASSERT_TRUE(p.wait_for_after(m, "D A T E N E I N G A B E")) << p.report();
    p.send("Ha" + alt + "us");
    ASSERT_TRUE(p.wait_for("Wort           :  Haus")) << p.report();
    p.send("\r\rhouse\r\r\r\r");
    m = p.mark();
    p.send("\r");  // "( RET ) Werte Ok"
    ASSERT_TRUE(p.wait_for_after(m, "D A T E N E I N G A B E")) << p.report();
    m = p.mark();
    p.send("\033");
    ASSERT_TRUE(p.wait_for_after(m, "Wahl :")) << p.report();
    p.send(alt);
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    EXPECT_EQ(p.output().find("Sollen die Daten gesichert werden"), std::string::npos) << p.report();
    expect_saved_with_haus(dir + "/a.vok");
}

TEST_P(AltKey, InTheMenuAndInALineInputThroughAPipe) {
    const std::string alt = GetParam().bytes;
    const std::string dir = make_scratch_dir(std::string("e2e-alt-pipe-") + GetParam().name);
    write_file(dir + "/a.vok", HEADER + ENTRY);
    write_file(dir + "/keys", "BHa" + alt + "us\r\rhouse\r\r\r\r\r\033" + alt + "E");
    const std::string cmd = "cd '" + dir + "' && cat keys | timeout 20 '" VOKABEL_BIN "' a.vok >out.txt 2>&1";
    const int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(read_file(dir + "/out.txt").find("Sollen die Daten gesichert werden"), std::string::npos);
    expect_saved_with_haus(dir + "/a.vok");
}

INSTANTIATE_TEST_SUITE_P(Keys, AltKey,
                         testing::Values(AltCase{"AltF1", "\033\033[11~"}, AltCase{"AltUp", "\033\033[A"},
                                         AltCase{"AltF1Ss3", "\033\033OP"}),
                         NameOfCase());

}  // namespace
