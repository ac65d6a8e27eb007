// File names with umlauts in a UTF-8 locale: a name from the command line (the file system's
// UTF-8 bytes) shows its umlauts in the notices, and a name typed in a dialog (code page 437)
// opens or creates the file under its UTF-8 name, the name the shell uses.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "dialog.h"
#include "dialog_helpers.h"
#include "eingabe.h"
#include "report.h"
#include "sichern.h"
#include "test_files.h"
#include "test_seams.h"
#include "vok_file.h"

using namespace dialog_test;

namespace {

const std::string OLD = "Deutsch Englisch tasten.fkt\r\nAuto|das|car|the|L1|Sub.| 0 0 -1 \r\n";

// "Wörter.vok" and "Größe.vok" as the shell spells them, and as a dialog types them.
const std::string WOERTER_FS = "W\xc3\xb6rter.vok";
const std::string WOERTER_CP = "W\224rter.vok";
const std::string GROESSE_FS = "Gr\xc3\xb6\xc3\x9f" "e.vok";
const std::string GROESSE_CP = "Gr\224\341e.vok";

struct Scratch : ScratchDir {
    Scratch() : ScratchDir("names") {
        ::setenv("XDG_STATE_HOME", (path + "/state").c_str(), 1);
        console_set_name_charset("UTF-8");
        reset_program_state();
    }
    ~Scratch() { console_set_name_charset(nullptr); }
};

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(FileNames, ANameFromTheCommandLineShowsItsUmlautsInTheNotices) {
    Scratch s;
    // The reader's notice, for a file with a line it skips; "€" has no code page 437 form.
    const std::string file = s / ("W\xc3\xb6rter\xe2\x82\xac.vok");
    write_file(file, OLD + "eine Zeile ohne Trenner\r\n");
    DialogRun run = run_dialog(keys(" "), [&] {
        ASSERT_EQ(ReadVokFile(file.c_str(), VokReadInto::new_list), 1);
        EXPECT_TRUE(LeseHinweis(file.c_str()));
    });
    EXPECT_TRUE(run.screen.contains("Die Datei " + s.path + "/W\224rter?.vok")) << run.screen.dump();
    EXPECT_TRUE(run.screen.contains("vokabel-tool check " + s.path + "/W\224rter?.vok")) << run.screen.dump();
    EXPECT_FALSE(run.screen.contains("W\303\266rter")) << "UTF-8 bytes shown as code page 437";

    // A failed save names the file; the name typed then saves under its UTF-8 spelling.
    reset_program_state();
    const std::string missing = s / ("fehlt/" + WOERTER_FS);
    std::strcpy(Aktuelles_File, missing.c_str());
    add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));
    int16_t saved = 0;
    run = run_dialog(keys(" " + s.path + "/" + GROESSE_CP + "\r"), [&] { saved = Sichern(); });
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(run.overruns, 0);
    std::vector<Screen> p = pages(run.output);
    ASSERT_GE(p.size(), 2u) << run.output;
    EXPECT_TRUE(p[0].contains("Datei : " + s.path + "/fehlt/" + WOERTER_CP)) << p[0].dump();
    EXPECT_EQ(std::string(Aktuelles_File), s / GROESSE_FS);
    EXPECT_NE(read_file(s / GROESSE_FS).find("Zug|der|train|"), std::string::npos);
    EXPECT_FALSE(exists(s / GROESSE_CP)) << "created under the code page 437 bytes";
}

TEST(FileNames, ANameTypedAtTheSelectionIsTheFileSystemsName) {
    Scratch s;
    // An existing file under its UTF-8 name is read.
    write_file(s / WOERTER_FS, OLD);
    int16_t result = 0;
    run_dialog(keys(s.path + "/" + WOERTER_CP + "\r"), [&] { result = SelectDb(); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(words(), "Auto");
    EXPECT_EQ(std::string(Aktuelles_File), s / WOERTER_FS);

    // A new one is created under its UTF-8 name at the next save.
    run_dialog(keys(s.path + "/" + GROESSE_CP + "\rDeutsch\rEnglisch\r\r"), [&] { result = SelectDb(); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::string(Aktuelles_File), s / GROESSE_FS);
    add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));
    DialogRun run = run_dialog({}, [&] { EXPECT_EQ(Sichern(), 1); });
    EXPECT_EQ(run.overruns, 0) << run.output;
    EXPECT_EQ(read_file(s / GROESSE_FS), "Deutsch Englisch tasten.fkt\r\nZug|der|train|the|L1|Sub.| 0 0 -1 \r\n");
    for (const std::string& n : names_in(s.path)) EXPECT_EQ(n.find('\224'), std::string::npos) << n;
}

// Versions before names were converted to the locale's set created a typed name as its code
// page 437 bytes: such a file is still found when none has the UTF-8 name, and keeps its name;
// where both exist the UTF-8 one is read.
TEST(FileNames, AFileAnOlderVersionNamedInCodePage437IsStillFound) {
    Scratch s;
    write_file(s / GROESSE_CP, OLD);
    run_dialog(keys(s.path + "/" + GROESSE_CP + "\r"), [] { EXPECT_EQ(SelectDb(), 1); });
    EXPECT_EQ(words(), "Auto");
    EXPECT_EQ(std::string(Aktuelles_File), s / GROESSE_CP);

    write_file(s / GROESSE_FS, "Deutsch Englisch tasten.fkt\r\nBaum|der|tree|the|L1|Sub.| 0 0 -1 \r\n");
    run_dialog(keys(s.path + "/" + GROESSE_CP + "\r"), [] { EXPECT_EQ(SelectDb(), 1); });
    EXPECT_EQ(words(), "Baum");
    EXPECT_EQ(std::string(Aktuelles_File), s / GROESSE_FS);
    run_dialog(keys(s.path + "/" + GROESSE_CP + "\r"), [] { load_into(); });
    EXPECT_EQ(words(), "Baum") << "the merge reads the UTF-8 file too";

    // A save under another name writes the UTF-8 name, whatever exists.
    ::unlink((s / GROESSE_FS).c_str());
    reset_program_state();
    std::strcpy(Aktuelles_File, (s / "fehlt/x.vok").c_str());
    add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));
    DialogRun run = run_dialog(keys(" " + s.path + "/" + GROESSE_CP + "\r"), [] { EXPECT_EQ(Sichern(), 1); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_NE(read_file(s / GROESSE_FS).find("Zug|"), std::string::npos);
    EXPECT_EQ(read_file(s / GROESSE_CP), OLD);
}

TEST(FileNames, ANameTypedForAMergeOpensTheUtf8File) {
    Scratch s;
    write_file(s / WOERTER_FS, OLD);
    add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));
    run_dialog(keys(s.path + "/" + WOERTER_CP + "\r"), [] { load_into(); });
    EXPECT_EQ(words(), "Auto|Zug");
}

TEST(FileNames, AReportNamedWithUmlautsAndItsHeading) {
    Scratch s;
    std::strcpy(Aktuelles_File, (s / WOERTER_FS).c_str());
    add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));
    // "Übersicht.txt"; then one in a folder that is missing, named in the message as typed.
    const std::string typed = s.path + "/\232bersicht.txt";
    const std::string bad = s.path + "/fehlt/\232ber.txt";
    DialogRun run = run_dialog(keys("B" + typed + "\rB" + bad + "\rxE"), [] { ReportDialog(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(read_file(s / "\xc3\x9c" "bersicht.txt"),
              "\tNoch nicht bearbeitete W\224rter der Datei " + s.path + "/" + WOERTER_CP + " \r\n\r\n"
              "\tder   Zug                  : the   train                \r\n");
    EXPECT_FALSE(exists(typed)) << "created under the code page 437 bytes";
    // The message follows the echo on its row and wraps: looked for in what the terminal got.
    EXPECT_NE(run.output.find("fopen failed " + s.path + "/fehlt/\xc3\x9c" "ber.txt "), std::string::npos)
        << run.output;
}

// The key-table name stays code page 437 text in the header; the table is read from the file
// of its UTF-8 name beside the vocabulary file.
TEST(FileNames, AKeyTableNamedWithUmlauts) {
    Scratch s;
    write_file(s / "T\xc3\xa4ste.fkt", "132 148 129");
    int16_t result = 0;
    DialogRun run = run_dialog(keys(s.path + "/neu.vok\rDeutsch\rEnglisch\rnT\204ste.fkt\r"),
                               [&] { result = SelectDb(); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(run.overruns, 0);
    EXPECT_STREQ(tastatur_datei, "T\204ste.fkt");
    EXPECT_EQ(fkt[1], 132);
    EXPECT_EQ(fkt[3], 129);
    EXPECT_EQ(run.output.find("fopen failed"), std::string::npos) << run.output;
    add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));
    run_dialog({}, [] { EXPECT_EQ(Sichern(), 1); });
    EXPECT_EQ(read_file(s / "neu.vok").substr(0, 31), "Deutsch Englisch T\204ste.fkt\r\nZug");
}

// A full name field takes no more characters than always fit the name once converted (four
// bytes each); Escape, also after some typing, leaves the name empty.
TEST(FileNames, ANameFieldTakesWhatFitsOnceConvertedAndEscapeLeavesItEmpty) {
    Scratch s;
    struct Fall {
        const char* typed;
        int16_t result;
        std::string name;
    };
    for (const Fall& f : {Fall{"\224\224\224x\r", 1, "\xc3\xb6\xc3\xb6"}, Fall{"ab\r", 1, "ab"},
                          Fall{"\224\033", -1, ""}}) {
        char name[9] = "vorher";
        int16_t r = 0;
        DialogRun run = run_dialog(keys(f.typed), [&] { r = EingabeName(name, sizeof name); });
        EXPECT_EQ(run.keys_left, 0u) << f.typed;
        EXPECT_EQ(r, f.result) << f.typed;
        EXPECT_EQ(std::string(name), f.name) << f.typed;
    }
}

}  // namespace
