// The real program in a UTF-8 terminal, on a file whose name has umlauts: the notice shows the
// name as the shell spells it, and a name typed with umlauts becomes the file the shell knows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e_steps.h"
#include "pty_program.h"

namespace {

TEST(FileNames, UmlautsInANameFromTheShellAndInATypedOne) {
    const std::string dir = make_scratch_dir("e2e-names");
    write_file(dir + "/W\xc3\xb6rter.vok", read_file(example_file("deutsch-englisch.vok")) + "ohne Trenner\r\n");
    write_file(dir + "/tasten.fkt", read_file(example_file("tasten.fkt")));
    PtyProgram p({VOKABEL_BIN, "W\xc3\xb6rter.vok"}, dir, {"XDG_STATE_HOME=" + dir + "/state"});
    // The reader's notice for the skipped line names the file.
    ASSERT_TRUE(p.wait_for("Die Datei W\xc3\xb6rter.vok")) << p.report();
    EXPECT_TRUE(p.wait_for("vokabel-tool check W\xc3\xb6rter.vok")) << p.report();
    p.send(" ");
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    // A: "Größe.vok" typed in the terminal's UTF-8, a new database, saved with H.
    create_database(p, "Gr\xc3\xb6\xc3\x9f" "e.vok");
    save_and_leave(p);
    EXPECT_EQ(read_file(dir + "/Gr\xc3\xb6\xc3\x9f" "e.vok"), "Deutsch Englisch tasten.fkt\r\n") << p.report();
}

// In a Latin-1 locale the typed name is spelt in Latin-1 on disk.
TEST(FileNames, ATypedNameInALatin1Locale) {
    const std::string dir = make_scratch_dir("e2e-names-latin1");
    const std::string cmd = "localedef -i de_DE -f ISO-8859-1 '" + dir + "/de_DE.ISO-8859-1' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot make a Latin-1 locale here";
    write_file(dir + "/tasten.fkt", read_file(example_file("tasten.fkt")));
    PtyProgram p({VOKABEL_BIN}, dir,
                 {"LOCPATH=" + dir, "LC_ALL=de_DE.ISO-8859-1", "XDG_STATE_HOME=" + dir + "/state"});
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    create_database(p, "Gr\xf6\xdf" "e.vok");
    save_and_leave(p);
    EXPECT_EQ(read_file(dir + "/Gr\xf6\xdf" "e.vok"), "Deutsch Englisch \r\n") << p.report();
}

}  // namespace
