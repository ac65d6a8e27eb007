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
#include "test_seams.h"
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

// fuzz_vok_file: a record without an article is the same word as "die Bank" and as
// "1 BANK" (an article of a file's own), which are two words. The first merge makes "die
// Bank" first, and the record joins it; "BANK" comes after it and stands in front of it.
// Merged again, the record joins the first of the run that is its word: "BANK". It settles
// there, and the third merge changes nothing.
TEST(FuzzRegressions, ARecordWithoutArticleBetweenTwoHomographsSettles) {
    reset_program_state();
    ConsoleScript script;
    console_use_script(&script);
    TempFile file("D E t.fkt\r\n"
                  "Bank|die|bank|the|L2|| 0 0 -1 \r\n"
                  "bank|-|benc0|-|L1|s| 1 1 -1 \r\n"
                  "BANK|1|||||\r\n");
    const char* expected[][2] = {{"-", "bank,benc0"}, {"-,benc0", "bank,benc0"}, {"-,benc0", "bank,benc0"}};
    for (const auto& want : expected) {
        ASSERT_EQ(ReadVokFile(file.path.c_str(), VokReadInto::step, AddDatensatz), 3);
        ASSERT_NE(Root.Next, nullptr);
        ASSERT_NE(Root.Next->Next, nullptr);
        EXPECT_EQ(Root.Next->Next->Next, nullptr) << "two words";
        EXPECT_STREQ(Root.Next->Sprache1, "BANK");
        EXPECT_STREQ(Root.Next->Sprache2, want[0]);
        EXPECT_STREQ(Root.Next->Next->Sprache1, "Bank");
        EXPECT_STREQ(Root.Next->Next->Sprache2, want[1]);
    }
    console_use_script(nullptr);
}

// fuzz_vok_file: the same with a blank meaning. "BANK" (a class of its own, "r") comes
// after the record and stands in front of "Bank"; merged again, the record joins "BANK",
// whose blank meaning then takes its second "," a merge later than a blank meaning
// otherwise does, and settles.
TEST(FuzzRegressions, ABlankMeaningThatMovesToAHomographSettlesAMergeLater) {
    reset_program_state();
    ConsoleScript script;
    console_use_script(&script);
    TempFile file("D E t.fkt\r\n"
                  "Bank|die|bank|the|L1|S| 0 0 -1 \r\n"
                  "bank|-| |-|-|-| 0 0 -1 \r\n"
                  "BANK|-|x|-|-|r| 0 0 -1 \r\n");
    const char* expected[][2] = {{"x", "bank,"}, {"x,", "bank,"}, {"x,,", "bank,"}, {"x,,", "bank,"}};
    for (const auto& want : expected) {
        ASSERT_EQ(ReadVokFile(file.path.c_str(), VokReadInto::step, AddDatensatz), 3);
        ASSERT_NE(Root.Next, nullptr);
        ASSERT_NE(Root.Next->Next, nullptr);
        EXPECT_EQ(Root.Next->Next->Next, nullptr) << "two words";
        EXPECT_STREQ(Root.Next->Sprache1, "BANK");
        EXPECT_STREQ(Root.Next->Sprache2, want[0]);
        EXPECT_STREQ(Root.Next->Next->Sprache2, want[1]);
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
