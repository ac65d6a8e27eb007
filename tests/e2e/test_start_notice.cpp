// The notice at start when the vocabulary file had lines the reader could not take.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "pty_program.h"

namespace {

TEST(StartNotice, ADamagedFileShowsTheCountsBeforeTheMenu) {
    std::string dir = make_scratch_dir("e2e-start-notice");
    // "nur Text" has no field separators and is the one skipped line. The record with "Lektion 12"
    // accounts for the one shortened field.
    write_file(dir + "/a.vok", "Deutsch Englisch tasten.fkt\r\n"
                               "Haus|das|house|the|L1|Sub.| 0 0 -1\r\n"
                               "nur Text\r\n"
                               "Baum|der|tree|the|Lektion 12|Sub.| 0 0 -1\r\n");
    PtyProgram p({VOKABEL_BIN, "a.vok"}, dir);
    ASSERT_TRUE(p.wait_for("Meldung mit Tastendruck best\303\244tigen")) << p.report();
    const Screen& s = p.screen();
    // Screen rows are compared in PC code page bytes, octal 232 for the capital and 201 for the
    // small u-umlaut, whereas wait_for above takes UTF-8. An octal escape ends after three digits,
    // so the b after it stays a letter.
    EXPECT_EQ(s.row(15), "           \232bersprungene Zeilen : 1") << p.report();
    EXPECT_EQ(s.row(16), "           Gek\201rzte Felder      : 1") << p.report();
    EXPECT_EQ(s.row(21), "           vokabel-tool check a.vok") << p.report();
    EXPECT_FALSE(s.contains("Wahl :")) << "the notice waits for a key\n" << p.report();
    p.send("x");
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
}

// The notice's header already shows the table the file names; a recovery copy taken in
// afterwards brings the table its own header names.
TEST(StartNotice, TheHeaderOfTheNoticeShowsTheKeyTable) {
    std::string dir = make_scratch_dir("e2e-start-notice-table");
    write_file(dir + "/tasten.fkt", "65 66 67 0 0 0 0 0 0 0\r\n0 0 0 0 0 0 0 0 0 0\r\n");
    write_file(dir + "/eigen.fkt", "120 121 122 0 0 0 0 0 0 0\r\n0 0 0 0 0 0 0 0 0 0\r\n");
    write_file(dir + "/a.vok", "Deutsch Englisch tasten.fkt\r\n"
                               "Haus|das|house|the|L1|Sub.| 0 0 -1\r\n"
                               "nur Text\r\n");
    const std::string copy = dir + "/a.vok.save";
    write_file(copy, "Deutsch Englisch eigen.fkt\r\nBaum|der|tree|the|L1|Sub.| 0 0 -1 \r\n");
    ASSERT_EQ(::chmod(copy.c_str(), 0600), 0);
    // The first entry leaves the access time alone. The second sets the modification time 60
    // seconds ahead, so the copy is newer than a.vok even though both were written at nearly the
    // same moment.
    const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), later, 0), 0);

    PtyProgram p({VOKABEL_BIN, "a.vok"}, dir);
    ASSERT_TRUE(p.wait_for("Meldung mit Tastendruck best\303\244tigen")) << p.report();
    // Codes 65 66 67 in tasten.fkt are A B C on F1 to F3, and 120 121 122 in eigen.fkt are x y z,
    // so this row tells which table is loaded.
    EXPECT_EQ(p.screen().row(3), "        A  B  C") << p.report();
    std::size_t m = p.mark();
    p.send("x");
    ASSERT_TRUE(p.wait_for_after(m, "Kopie laden")) << p.report();
    // The mark is renewed before each key, so that only output drawn after that key can satisfy
    // the next wait.
    m = p.mark();
    p.send("\r");
    ASSERT_TRUE(p.wait_for_after(m, "Wahl :")) << p.report();
    EXPECT_EQ(p.screen().row(3), "        x  y  z") << p.report();
    p.send("\033");
    // After the copy has been taken in, Escape asks about saving first and the program ends only
    // after another key.
    ASSERT_TRUE(p.wait_for("Sollen die Daten gesichert werden")) << p.report();
    p.send("x");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
}

TEST(StartNotice, ACleanFileGoesStraightToTheMenu) {
    std::string dir = make_scratch_dir("e2e-start-clean");
    write_file(dir + "/a.vok", "Deutsch Englisch tasten.fkt\r\nHaus|das|house|the|L1|Sub.| 0 0 -1\r\n");
    PtyProgram p({VOKABEL_BIN, "a.vok"}, dir);
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    // Searches the whole output, not the screen, because a notice that was shown and then
    // overwritten by the menu would be missed there.
    EXPECT_EQ(p.output().find("vokabel-tool check"), std::string::npos) << p.report();
    p.send("E");
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
}

}  // namespace
