// File names between the program's code page 437 text and the file system's bytes in the
// locale's character set: typed names converted before use, names shown converted back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "case_name.h"
#include "console.h"
#include "cp437.h"
#include "test_files.h"
#include "test_seams.h"
#include "vok_file.h"
#include "vok_save.h"

namespace {

struct NameCase {
    const char* name;
    const char* codeset;
    std::string typed;   // code page 437, as the line editor gives it
    std::string fs;      // the file system's bytes
    std::string shown;   // fs shown as code page 437 ("" when it is typed again)
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NameConversion : public ::testing::TestWithParam<NameCase> {
protected:
    void TearDown() override { console_set_name_charset(nullptr); }
};

TEST_P(NameConversion, TypedToFileSystemAndBack) {
    const NameCase& c = GetParam();
    console_set_name_charset(c.codeset);
    if (!c.typed.empty()) {
        EXPECT_EQ(con_name_from_cp437(c.typed.c_str()), c.fs);
    }
    EXPECT_EQ(con_name_to_cp437(c.fs.c_str()), c.shown.empty() ? c.typed : c.shown);
}

const NameCase NAME_CASES[] = {
    {"utf8 plain ascii", "UTF-8", "dir/a-b_c 1.vok", "dir/a-b_c 1.vok", ""},
    {"utf8 umlauts and sharp s", "UTF-8", "Gr\224\341e.vok", "Gr\xc3\xb6\xc3\x9f" "e.vok", ""},
    {"utf8 capital umlaut first", "UTF-8", "\232bersicht.txt", "\xc3\x9c" "bersicht.txt", ""},
    {"utf8 box drawing", "UTF-8", "a\272b", "a\xe2\x95\x91" "b", ""},
    // The PC symbol the screen showed for a control byte names the file, not the control.
    {"utf8 symbol of a control byte", "UTF-8", "x\001", "x\xe2\x98\xba", ""},
    {"utf8 euro sign is lacking", "UTF-8", "", "Preis\xe2\x82\xac.vok", "Preis?.vok"},
    {"utf8 a control in a name", "UTF-8", "", "a\x01z", "a?z"},
    {"utf8 byte that is no utf8", "UTF-8", "", "a\xff" "b", "a?b"},
    {"utf8 cut character at the end", "UTF-8", "", "W\xc3", "W?"},
    {"utf8 broken character then ascii", "UTF-8", "", "\xc3(x", "?(x"},
    {"no locale counts as utf8", "ANSI_X3.4-1968", "Gr\224\341e", "Gr\xc3\xb6\xc3\x9f" "e", ""},
    {"unknown set counts as utf8", "NO-SUCH-SET", "\204", "\xc3\xa4", ""},
    {"latin1 umlauts", "ISO-8859-1", "Gr\224\341e.vok", "Gr\xf6\xdf" "e.vok", ""},
    {"latin1 accents", "ISO-8859-1", "caf\202 \240", "caf\xe9 \xe1", ""},
    {"latin1 lacks box drawing", "ISO-8859-1", "a\272b", "a?b", "a?b"},
    {"latin1 currency sign lacking in cp437", "ISO-8859-1", "", "\xa4" "5", "?5"},
    {"ibm437 takes the bytes as they are", "IBM437", "Gr\224\341e\272\377", "Gr\224\341e\272\377", ""},
};

INSTANTIATE_TEST_SUITE_P(Sets, NameConversion, ::testing::ValuesIn(NAME_CASES), NameOfCase());

// Every character a dialog can type comes back unchanged from a UTF-8 file name.
TEST(NameConversion, EveryCp437CharacterSurvivesUtf8) {
    console_set_name_charset("UTF-8");
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::string fs = con_name_from_cp437(all.c_str());
    EXPECT_EQ(con_name_to_cp437(fs.c_str()), all);
    EXPECT_LE(fs.size(), all.size() * CON_NAME_BYTES);
    console_set_name_charset(nullptr);
}

TEST(NameConversion, CharacterLengthsInTheFileSystemsSet) {
    console_set_name_charset("UTF-8");
    const std::string utf8 = "G\xc3\xb6\xe2\x82\xac\xf0\x9f\x98\x80\xff";
    EXPECT_EQ(con_name_char_len(utf8, 0), 1u);
    EXPECT_EQ(con_name_char_len(utf8, 1), 2u);
    EXPECT_EQ(con_name_char_len(utf8, 3), 3u);
    EXPECT_EQ(con_name_char_len(utf8, 6), 4u);
    EXPECT_EQ(con_name_char_len(utf8, 10), 1u);  // no character: one byte
    EXPECT_EQ(con_name_char_len(utf8, 11), 0u);
    EXPECT_EQ(con_name_char_len("\xc3", 0), 1u);  // cut off
    console_set_name_charset("ISO-8859-1");
    EXPECT_EQ(con_name_char_len("\xf6\xdf", 0), 1u);
    console_set_name_charset(nullptr);
}

// The fifth character is replaced whole, so the backup's name is one the shell can type.
TEST(NameConversion, BackupNameReplacesTheWholeFifthCharacter) {
    const struct {
        const char* codeset;
        std::string name, backup;
    } cases[] = {
        {"UTF-8", "Gr\xc3\xb6\xc3\x9f" "e.vok", "Gr\xc3\xb6\xc3\x9f" "_.vok"},
        {"UTF-8", "dir/Wort\xc3\xa4.vok", "dir/Wort_.vok"},
        {"UTF-8", "\xc3\x9c" "ber.vok", "\xc3\x9c" "ber_vok"},
        {"UTF-8", "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f", ""},  // four characters
        {"UTF-8", "Wort_\xc3\xa4", ""},
        {"ISO-8859-1", "Wort\xe4.vok", "Wort_.vok"},
        {"IBM437", "Wort\204.vok", "Wort_.vok"},
    };
    for (const auto& c : cases) {
        console_set_name_charset(c.codeset);
        EXPECT_EQ(vok_backup_name(c.name), c.backup) << c.codeset << " " << c.name;
    }
    console_set_name_charset(nullptr);
}

// The set comes from the locale: a Latin-1 locale made for the test, and none at all.
TEST(NameConversion, TheLocaleChoosesTheSet) {
    const std::string dir = make_scratch_dir("names-latin1");
    const std::string cmd = "localedef -i de_DE -f ISO-8859-1 '" + dir + "/de_DE.ISO-8859-1' >/dev/null 2>&1";
    const bool latin1 = std::system(cmd.c_str()) == 0;
    ::setenv("LOCPATH", dir.c_str(), 1);
    ::unsetenv("LANG");
    ::setenv("LC_ALL", "C", 1);
    console_set_name_charset(nullptr);
    EXPECT_EQ(con_name_from_cp437("Gr\224\341e"), "Gr\xc3\xb6\xc3\x9f" "e") << "no locale: UTF-8";
    if (latin1) {
        ::setenv("LC_ALL", "de_DE.ISO-8859-1", 1);
        console_set_name_charset(nullptr);
        EXPECT_EQ(con_name_from_cp437("Gr\224\341e"), "Gr\xf6\xdf" "e");
        EXPECT_EQ(con_name_to_cp437("W\xf6rter"), "W\224rter");
    }
    ::unsetenv("LC_ALL");
    ::unsetenv("LOCPATH");
    console_set_name_charset(nullptr);
    if (!latin1) GTEST_SKIP() << "localedef cannot make a Latin-1 locale here";
}

}  // namespace
