// The function-key table at start: where it is found, what is not taken as one, and that the
// header a save writes keeps the name as it was read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "e2e_steps.h"
#include "pty_program.h"

namespace {

const std::string ENTRY = "Haus|das|house|the|L1|Sub.| 0 0 -1\r\n";
const std::string EIGEN = "120 121 122 0 0 0 0 0 0 0\r\n0 0 0 0 0 0 0 0 0 0\r\n";   // x y z
const std::string TASTEN = "65 66 67 0 0 0 0 0 0 0\r\n0 0 0 0 0 0 0 0 0 0\r\n";  // A B C

// Saves with "H" and leaves; the first line of the file afterwards.
std::string header_after_saving(PtyProgram& p, const std::string& file) {
    save_and_leave(p);
    std::string bytes = read_file(file);
    return bytes.substr(0, bytes.find("\r\n"));
}

TEST(StartKeyTable, StartedFromAnotherFolderTheTableBesideTheFileIsFound) {
    std::string dir = make_scratch_dir("e2e-table-beside");
    std::string elsewhere = make_scratch_dir("e2e-table-elsewhere");
    write_file(dir + "/a.vok", "Deutsch Englisch eigen.fkt\r\n" + ENTRY);
    write_file(dir + "/eigen.fkt", EIGEN);
    PtyProgram p({VOKABEL_BIN, dir + "/a.vok"}, elsewhere);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    EXPECT_EQ(p.screen().row(3), "        x  y  z") << p.report();
    EXPECT_EQ(header_after_saving(p, dir + "/a.vok"), "Deutsch Englisch eigen.fkt");
}

TEST(StartKeyTable, AHeaderWithoutATableGetsTastenFkt) {
    std::string dir = make_scratch_dir("e2e-table-none");
    write_file(dir + "/a.vok", "Deutsch Englisch\r\n" + ENTRY);
    write_file(dir + "/tasten.fkt", TASTEN);
    PtyProgram p({VOKABEL_BIN, "a.vok"}, dir);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    EXPECT_EQ(p.screen().row(3), "        A  B  C") << p.report();
    EXPECT_EQ(header_after_saving(p, dir + "/a.vok"), "Deutsch Englisch ");
}

TEST(StartKeyTable, AHeaderWithoutATableFindsTastenFktBesideTheFile) {
    std::string dir = make_scratch_dir("e2e-table-none-beside");
    std::string elsewhere = make_scratch_dir("e2e-table-none-elsewhere");
    write_file(dir + "/a.vok", "Deutsch Englisch\r\n" + ENTRY);
    write_file(dir + "/tasten.fkt", TASTEN);
    PtyProgram p({VOKABEL_BIN, dir + "/a.vok"}, elsewhere);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    EXPECT_EQ(p.screen().row(3), "        A  B  C") << p.report();
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
}

// A file that does not exist yet has no header to name a table: the start takes
// "tasten.fkt", as a start without a file does, so F1 types from the first entry on.
TEST(StartKeyTable, ANewFileGetsTastenFkt) {
    std::string dir = make_scratch_dir("e2e-table-new-file");
    write_file(dir + "/tasten.fkt", "132 148 0 0 0 0 0 0 0 0\r\n0 0 0 0 0 0 0 0 0 0\r\n");  // ä ö
    PtyProgram p({VOKABEL_BIN, "neu.vok"}, dir);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    EXPECT_EQ(p.screen().row(3), "        \204  \224") << p.report();
    std::size_t m = p.mark();
    p.send("B");
    ASSERT_TRUE(p.wait_for_after(m, "D A T E N E I N G A B E")) << p.report();
    p.send("H\033OPuser\r\rhouses\r\r\r\r");
    m = p.mark();
    p.send("\r");
    ASSERT_TRUE(p.wait_for_after(m, "D A T E N E I N G A B E")) << p.report();
    m = p.mark();
    p.send("\033");
    ASSERT_TRUE(p.wait_for_after(m, "Wahl :")) << p.report();
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    EXPECT_NE(read_file(dir + "/neu.vok").find("\r\nH\204user|-|houses|"), std::string::npos)
        << read_file(dir + "/neu.vok");
}

// A FIFO as the table would hang the start on a blank screen, /dev/stdin would eat the keys:
// both count as a table that cannot be opened, and the menu takes its keys.
TEST(StartKeyTable, AFifoOrTheInputIsNoTable) {
    std::string dir = make_scratch_dir("e2e-table-fifo");
    ASSERT_EQ(::mkfifo((dir + "/pipe.fkt").c_str(), 0600), 0);
    for (const std::string name : {"pipe.fkt", "/dev/stdin"}) {
        write_file(dir + "/a.vok", "Deutsch Englisch " + name + "\r\n" + ENTRY);
        PtyProgram p({VOKABEL_BIN, "a.vok"}, dir);
        ASSERT_TRUE(p.wait_for("Wahl :")) << name << "\n" << p.report();
        EXPECT_EQ(p.screen().row(3), "") << name << "\n" << p.report();
        EXPECT_EQ(header_after_saving(p, dir + "/a.vok"), "Deutsch Englisch " + name);
    }
}

}  // namespace
