// Inputs the fuzz targets (tests/fuzz/) turned up, written out so that they run with every
// test build. A crash or a broken check found by a fuzzer gets its test here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console.h"
#include "test_files.h"
#include "test_state.h"
#include "util.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vokabel.h"

namespace {

// A file with the given bytes in a scratch folder.
struct TempFile {
    ScratchDir dir{"vokfuzzreg"};
    std::string path = dir / "in.vok";
    explicit TempFile(const std::string& bytes) { write_file(path, bytes); }
};

// fuzz_vok_file: merging a file into the list it made must settle. The second record's
// meaning is a blank: merged into "y" it becomes an empty meaning, "y,"; a trailing ","
// makes no field, so the next merge adds it once more, "y,,", which then holds an empty
// field and stays. ("x" and "X" are the same word, so both records make one entry.)
TEST(FuzzRegressions, MergingABlankMeaningSettlesAfterOneMoreComma) {
    reset_program_state();
    ConsoleScript script;
    console_use_script(&script);
    TempFile file("D E t.fkt\r\n"
                  "x|-|y|-|-|-| 0 0 -1 \r\n"
                  "X|-| |-|-|-| 0 0 -1 \r\n");
    const char* expected[] = {"y,", "y,,", "y,,", "y,,"};
    for (const char* want : expected) {
        ASSERT_EQ(ReadVokFile(file.path.c_str(), VokReadInto::step, AddDatensatz), 2);
        ASSERT_NE(Root.Next, nullptr);
        EXPECT_EQ(Root.Next->Next, nullptr) << "both records are one word";
        EXPECT_STREQ(Root.Next->Sprache1, "x");
        EXPECT_STREQ(Root.Next->Sprache2, want);
    }
    console_use_script(nullptr);
}

// fuzz_program: "A", an empty name and "." made a new list named "."; "H" then asked whether
// to write over a file changed on disk. A directory is nobody's file: the save fails at once
// with its reason, and Escape at the other name goes back to the menu.
TEST(FuzzRegressions, SavingUnderTheNameOfADirectoryFailsWithoutTheQuestion) {
    reset_program_state();
    ScratchDir dir("vokfuzzdir");
    str_copy(Aktuelles_File, sizeof Aktuelles_File, (dir.path + "/.").c_str());
    ConsoleScript script;
    script.keys = {key_for_char('H'), key_for_char('x'), KEY_ESC, key_for_char('Q')};
    console_use_script(&script);
    Hauptmenue();
    console_use_script(nullptr);
    EXPECT_EQ(script.next, script.keys.size()) << script.output;
    EXPECT_NE(script.output.find("Grund : Der Name ist ein Verzeichnis"), std::string::npos) << script.output;
    EXPECT_EQ(script.output.find("Trotzdem sichern"), std::string::npos) << script.output;
    EXPECT_NE(script.output.find("Sichern unter anderem Namen"), std::string::npos) << script.output;
}

// fuzz_util: is_in trims the word, and each comparison with a field trims it again, which
// shows only with a word that ends in two line feeds (trim takes one per call).
TEST(FuzzRegressions, IsInTrimsTheWordOnceMoreForEachField) {
    struct Case {
        const char* list;
        const char* word;
        char trenn;
        int16_t result;
        const char* word_after;
    };
    const Case cases[] = {
        {"\003", "\n\n", 'J', -1, ""},      // trimmed by is_in, then by the one comparison
        {"", "\n\n", ',', -1, "\n"},        // no field: trimmed once
        {"a,b", "x\n\n\n", ',', -1, "x"},  // three trims: is_in's and two comparisons
        {"a,x\n", "x\n\n", ',', 1, "x"},   // the field is trimmed too
    };
    for (const Case& c : cases) {
        char word[16];
        std::strcpy(word, c.word);
        EXPECT_EQ(is_in(c.list, word, c.trenn), c.result) << "list " << c.list;
        EXPECT_STREQ(word, c.word_after) << "list " << c.list;
    }
}

}  // namespace
