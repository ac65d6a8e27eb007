// Choosing, creating and merging vocabulary files, and the lesson through the menu.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "case_name.h"
#include "console.h"
#include "dialog.h"
#include "dialog_helpers.h"
#include "pty_program.h"
#include "screen.h"
#include "test_seams.h"
#include "test_state.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vok_save.h"
#include "vokabel.h"

using namespace dialog_test;

namespace {

// Tells the two outcomes of a selection apart: present when a new database is being created,
// absent when records were read or the reading was given up.
const std::string CREATE = "Erstellen einer neuen Datenbank";
// The first line names both languages and the function-key file, separated by blanks. A record
// holds word, article, translation, second article, topic and word class between bars, then the
// three statistics. Lines end with CR LF.
const std::string B_VOK = "Deutsch Englisch tasten.fkt\r\n"
                          "Auto|das|car|the|L2|Sub.| 2 1 1 \r\n"
                          "Baum|der|tree|the|L1|Sub.| 0 0 -1 \r\n";

// Keys that type a file name (or anything else) and end it with Return.
std::vector<uint16_t> line(const std::string& text) { return keys(text + "\r"); }

// Returns "missing" for an unknown word, so a comparison fails with a readable text instead of
// following a null pointer. For Auto in B_VOK the result is "2 1 1".
std::string stats(const char* w) {
    DUMMY* p = find_entry(w);
    if (!p) return "missing";
    return std::to_string(p->Anzahl_Test) + " " + std::to_string(p->Anzahl_Fehler) + " " +
           std::to_string(p->Last_Fehler_Flag);
}

// Follows a new name through all prompts: file, two languages, and Return at the function-key
// question. The entered names end up in the globals and the list stays empty.
TEST(SelectDb, AMissingFileCreatesANewDatabase) {
    reset_program_state();
    std::string dir = make_scratch_dir("select-missing");
    std::string file = dir + "/neu.vok";
    std::strcpy(tastatur_datei, "tasten.fkt");
    // Starts at a value that neither outcome uses: the tests expect 1 for a completed selection
    // and -1 for one given up.
    int16_t result = 0;
    DialogRun run = run_dialog(line(file) + line("Deutsch") + line("Englisch") + keys("\r"), [&] { result = SelectDb(); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(std::string(Aktuelles_File), file);
    EXPECT_STREQ(Sprache1, "Deutsch");
    EXPECT_STREQ(Sprache2, "Englisch");
    EXPECT_STREQ(tastatur_datei, "tasten.fkt");
    // 17 marks that a selection has been made; before the first one the value is 0. A later
    // SelectDb call behaves differently depending on it, as the SelectDbSecond cases show.
    EXPECT_EQ(Aufruf, 17);
    EXPECT_EQ(Root.Next, nullptr);
    EXPECT_EQ(read_file(file), "");  // in memory only until the next save

    std::vector<Screen> p = pages(run.output);
    // Has to stop the test here, because both pages are indexed below.
    ASSERT_EQ(p.size(), 2u) << run.output;
    // The umlauts on a Screen are single code page 437 bytes, here \224. Octal escapes end after
    // three digits, so the letters that follow are not swallowed.
    EXPECT_EQ(p[0].row(7), "       VOKABEL TRAINER / W\224RTERBUCH        DATENBANK  AUSWAHL");
    EXPECT_EQ(p[0].row(13), "Eingabe der zu");
    EXPECT_EQ(p[0].row(14), "bearbeitenden");
    EXPECT_EQ(p[0].row(15), "Sprach Datei");
    EXPECT_EQ(p[0].row(17), file) << p[0].dump();
    const Screen& s = p[1];
    EXPECT_EQ(s.row(7), "       VOKABEL TRAINER / W\224RTERBUCH       Einlesen/Erstellen");
    EXPECT_EQ(s.row(13), "                " + CREATE) << s.dump();
    EXPECT_EQ(s.row(16), "       Eingabe des Namens der 1. Sprache : Deutsch");
    EXPECT_EQ(s.row(17), "       Eingabe des Namens der 2. Sprache : Englisch");
    EXPECT_EQ(s.row(19), "          Soll eine bestimmete Funktionstastenbelegung geladen werden ?");
    EXPECT_EQ(s.row(20), "          (RET)  Verwendung der Systembelegung");
    EXPECT_EQ(s.row(21), "          ()     Verwendung einer anderen");
}

// A header without records counts as no data, so the creation follows. Its prompts replace the
// languages Spanisch and Italienisch, but the function-key file from the header is kept because
// Return asks for no other.
TEST(SelectDb, AHeaderOnlyFileLeadsToTheCreationAndTheTypedNamesWin) {
    reset_program_state();
    std::string dir = make_scratch_dir("select-header");
    std::string file = dir + "/kopf.vok";
    write_file(file, "Spanisch Italienisch meine.fkt\r\n");
    DialogRun run = run_dialog(line(file) + line("Deutsch") + line("Franz\224sisch") + keys("\r"), [] { SelectDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_STREQ(Sprache1, "Deutsch");
    EXPECT_STREQ(Sprache2, "Franz\224sisch");
    EXPECT_STREQ(tastatur_datei, "meine.fkt");  // the header set it; Return kept it
    EXPECT_EQ(Root.Next, nullptr);
    // The reader's own screen stays, with the creation below it.
    EXPECT_EQ(run.screen.row(7), "       VOKABEL TRAINER / W\224RTERBUCH       Einlesen von Daten") << run.screen.dump();
    EXPECT_TRUE(run.screen.contains(CREATE));
}

// Names the reader takes for files that cannot be opened: no reading, the creation follows,
// and nothing speaks of lack of memory.
TEST(SelectDb, NamesThatAreNoReadableFileLeadToTheCreation) {
    for (const char* kind : {"empty", "directory", "fifo"}) {
        reset_program_state();
        std::string dir = make_scratch_dir(std::string("select-nofile-") + kind);
        // Stays empty for the kind "empty", so the first prompt then gets nothing but Return.
        std::string name;
        if (std::string(kind) == "directory") {
            name = dir + "/ordner.vok";
            ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
        } else if (std::string(kind) == "fifo") {
            name = dir + "/rohr.vok";
            ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
        }
        std::strcpy(tastatur_datei, "tasten.fkt");
        // Opening a FIFO without a writer blocks: a hang ends the test here instead.
        alarm(30);
        int16_t result = 0;
        DialogRun run = run_dialog(line(name) + line("Deutsch") + line("Englisch") + keys("\r"),
                                   [&] { result = SelectDb(); });
        // Cancels the pending alarm; left running, its signal would end the process during a later
        // test.
        alarm(0);
        EXPECT_EQ(result, 1) << kind;
        EXPECT_EQ(run.overruns, 0) << kind;
        EXPECT_EQ(run.keys_left, 0u) << kind;
        EXPECT_EQ(std::string(Aktuelles_File), name) << kind;
        EXPECT_STREQ(Sprache1, "Deutsch") << kind;
        EXPECT_STREQ(Sprache2, "Englisch") << kind;
        EXPECT_EQ(Aufruf, 17) << kind;
        EXPECT_EQ(Root.Next, nullptr) << kind;
        EXPECT_EQ(run.output.find("Speichermangel"), std::string::npos) << kind;
        // The "Einlesen/Erstellen " screen stays, with the creation below it.
        EXPECT_EQ(pages(run.output).size(), 2u) << kind;
        EXPECT_EQ(run.screen.row(13), "                " + CREATE) << kind << run.screen.dump();
    }
}

struct EscapeCase {
    const char* name;
    int prompt;  // 0 file name, 1 and 2 language names, 3 function-key file
};

class SelectDbEscape : public ::testing::TestWithParam<EscapeCase> {};

// Escape at whichever prompt must give back -1 and leave languages, key file, key table and
// entries as they were. The old values are set to recognisable ones first, so that an overwritten
// one shows.
TEST_P(SelectDbEscape, EndsTheDialogWhereItStands) {
    const EscapeCase& c = GetParam();
    reset_program_state();
    std::string dir = make_scratch_dir("select-escape");
    std::string file = dir + "/neu.vok";
    std::strcpy(Sprache1, "Alt1");
    std::strcpy(Sprache2, "Alt2");
    std::strcpy(tastatur_datei, "alt.fkt");
    fkt[1] = 65;
    add_entry(Fields("Haus", "house").a1("der").a2("the").thema("L1").art("s"));  // typed before any file was chosen
    std::vector<uint16_t> script;
    // The steps add up. For prompt 2 the script is the file name, "Deutsch", then "abc" and Escape
    // at the second language. For prompt 3 the "n" answers the question, so that the key file is
    // asked for.
    if (c.prompt > 0) script = line(file);
    if (c.prompt > 1) script = script + line("Deutsch");
    if (c.prompt > 2) script = script + line("Englisch") + keys("n");
    script = script + keys("abc\033");
    int16_t result = 0;
    DialogRun run = run_dialog(script, [&] { result = SelectDb(); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    // Holds for the later prompts too, where "Deutsch" had already been entered with Return: the
    // names are taken over when the dialog is completed, not one by one.
    EXPECT_STREQ(Sprache1, "Alt1");
    EXPECT_STREQ(Sprache2, "Alt2");
    EXPECT_STREQ(tastatur_datei, "alt.fkt");
    EXPECT_EQ(fkt[1], 65);
    // The entries typed before a first selection stay, and stay counted.
    EXPECT_EQ(words(), "Haus");
    EXPECT_EQ(Anzahl_Changes, 1);
    // The file name is different from the languages: once entered it stays chosen, and Aufruf
    // becomes 17, even though the dialog then ends with -1. Escape at the first prompt leaves both
    // as after the reset.
    if (c.prompt == 0) {
        EXPECT_STREQ(Aktuelles_File, "");
        EXPECT_EQ(Aufruf, 0);
    } else {
        EXPECT_EQ(std::string(Aktuelles_File), file);
        EXPECT_EQ(Aufruf, 17);
    }
}

INSTANTIATE_TEST_SUITE_P(Prompts, SelectDbEscape,
                         ::testing::Values(EscapeCase{"FileName", 0}, EscapeCase{"Language1", 1},
                                           EscapeCase{"Language2", 2}, EscapeCase{"KeyFile", 3}), NameOfCase());

// Return keeps the table; any other key, one without a character too, asks for a file.
TEST(SelectDb, TheFunctionKeyQuestion) {
    // Escape is an ordinary "other key" at this question and does not end the dialog, unlike at
    // the prompts around it. The last answer is a function key, which has a code but no character.
    const std::vector<uint16_t> answers[] = {keys("\r"), keys("n"), keys("\033"), {key_f(1)}};
    for (const std::vector<uint16_t>& answer : answers) {
        reset_program_state();
        std::string dir = make_scratch_dir("select-fkt");
        // The names are typed without a path, so the program has to run inside the scratch
        // directory.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // The first line fills the table from index 1: 132 lands in fkt[1] and the seventh number,
        // 225, in fkt[7].
        write_file("eigen.fkt", "132 148 129 142 153 154 225 0 0 0\r\n0 0 0 0 0 0 0 0 0 0\r\n");
        std::strcpy(tastatur_datei, "tasten.fkt");
        fkt[1] = 65;
        bool asks = answer[0] != KEY_RETURN;
        std::vector<uint16_t> script = line("neu.vok") + line("Deutsch") + line("Englisch") + answer;
        if (asks) script = script + line("eigen.fkt");
        DialogRun run = run_dialog(script, [] { SelectDb(); });
        // Goes back before the checks, so that neither the next round nor a later test starts from
        // this scratch directory.
        ASSERT_EQ(chdir(VOKABEL_BUILD_DIR), 0);
        EXPECT_EQ(run.overruns, 0);
        EXPECT_EQ(run.keys_left, 0u);
        EXPECT_STREQ(tastatur_datei, asks ? "eigen.fkt" : "tasten.fkt");
        EXPECT_EQ(fkt[1], asks ? 132 : 65);
        // Checks a second place in the table, to show that the whole line was read and not just
        // its first number. Without a file the place keeps the 0 from the reset.
        EXPECT_EQ(fkt[7], asks ? 225 : 0);
        EXPECT_STREQ(Sprache2, "Englisch");
        if (asks) {
            EXPECT_EQ(run.screen.row(22), "        Eingabe des Datei, in der die Tastenbelegung gespeichert ist : eigen.fkt")
                << run.screen.dump();
        }
    }
}

// Describes the state before a further selection: whether one was made through the menu (17) or
// just a file name was set (0), how many changes are pending, and whether the old file is expected
// to be written.
struct SecondCase {
    const char* name;
    int16_t aufruf;
    int16_t changes;
    bool saved;
};

class SelectDbSecond : public ::testing::TestWithParam<SecondCase> {};

// With a file chosen before (by the menu or the command line), its data are put away first.
TEST_P(SelectDbSecond, PutsAwayTheCurrentDataThenReadsTheNewFile) {
    const SecondCase& c = GetParam();
    reset_program_state();
    std::string dir = make_scratch_dir("select-second");
    std::string a = dir + "/a.vok", b = dir + "/b.vok";
    write_file(b, B_VOK);
    std::strcpy(Aktuelles_File, a.c_str());
    std::strcpy(Sprache1, "Spanisch");
    Aufruf = c.aufruf;
    add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));
    add_entry(Fields("Haus", "house").a1("der").a2("the").thema("L1").art("s"));
    // Replaces the count that add_entry produced, so that the case alone decides whether there is
    // something to save.
    Anzahl_Changes = c.changes;
    int16_t result = 0;
    DialogRun run = run_dialog(line(b), [&] { result = SelectDb(); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(words(), "Auto|Baum");
    // Reading a file into the list does not count as a change.
    EXPECT_EQ(Anzahl_Changes, 0);
    EXPECT_EQ(std::string(Aktuelles_File), b);
    EXPECT_EQ(Aufruf, 17);
    EXPECT_STREQ(Sprache1, "Deutsch");
    EXPECT_STREQ(tastatur_datei, "tasten.fkt");
    EXPECT_EQ(stats("Auto"), "2 1 1");
    EXPECT_EQ(run.output.find(CREATE), std::string::npos);
    std::vector<std::string> saved = lines_of(read_file(a), "\r\n");
    if (c.saved) {
        ASSERT_EQ(saved.size(), 3u);
        // The second language and the key file are empty after the reset, so just the two
        // separating blanks follow the first name.
        EXPECT_EQ(saved[0], "Spanisch  ");
        // Saved in the sorted order of the list, although Zug was added before Haus.
        EXPECT_EQ(saved[1].substr(0, 5), "Haus|");
        EXPECT_EQ(saved[2].substr(0, 4), "Zug|");
    } else {
        // The old file was never created in these cases, and reading it gives no lines.
        EXPECT_TRUE(saved.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectDbSecond,
                         ::testing::Values(SecondCase{"AfterASelectionWithChanges", 17, 3, true},
                                           SecondCase{"AfterASelectionWithoutChanges", 17, 0, false},
                                           SecondCase{"AfterTheCommandLineWithChanges", 0, 1, true},
                                           SecondCase{"AfterTheCommandLineWithoutChanges", 0, 0, false}), NameOfCase());

// Neither a file name nor an earlier selection exists here, so Zug is not put away. The records
// are appended in file order and not sorted in, so Zug stays in front. The one pending change is
// Zug's own.
TEST(SelectDb, AFirstSelectionKeepsWhatWasTypedBefore) {
    reset_program_state();
    std::string dir = make_scratch_dir("select-first");
    std::string b = dir + "/b.vok";
    write_file(b, B_VOK);
    add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));
    DialogRun run = run_dialog(line(b), [] { SelectDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(words(), "Zug|Auto|Baum");  // appended behind, as the file had them
    EXPECT_EQ(Anzahl_Changes, 1);
    EXPECT_EQ(Aufruf, 17);
}

// Without a file name there is nowhere to save, so nothing typed is thrown away.
TEST(SelectDb, UnsavedEntriesWithoutAFileNameAreKept) {
    reset_program_state();
    std::string dir = make_scratch_dir("select-noname");
    std::string b = dir + "/b.vok";
    write_file(b, B_VOK);
    Aufruf = 17;  // an empty name was chosen before
    add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));
    DialogRun run = run_dialog(line(b), [] { SelectDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(words(), "Zug|Auto|Baum");
    EXPECT_EQ(Anzahl_Changes, 1);
    EXPECT_EQ(std::string(Aktuelles_File), b);
}

TEST(SelectDb, AFailedSaveKeepsTheOldFileAndItsData) {
    reset_program_state();
    std::string dir = make_scratch_dir("select-savefail");
    std::string b = dir + "/b.vok";
    write_file(b, B_VOK);
    // Lies in a directory that does not exist, which makes the save fail.
    const char* old = "/nonexistent-dir/x/a.vok";
    std::strcpy(Aktuelles_File, old);
    std::strcpy(Sprache1, "Spanisch");
    Aufruf = 17;
    add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));
    add_entry(Fields("Haus", "house").a1("der").a2("the").thema("L1").art("s"));
    Anzahl_Changes = 3;
    int16_t result = 0;
    // The failure waits for its key, then Escape at the other name: no other name.
    DialogRun run = run_dialog(line(b) + keys("x\033"), [&] { result = SelectDb(); });
    // With the old data unsaved the selection is given up. File name, entries, language and the
    // count of 3 changes all stay, so the user can still save them later.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_STREQ(Aktuelles_File, old);
    EXPECT_EQ(words(), "Haus|Zug");
    EXPECT_EQ(Anzahl_Changes, 3);
    EXPECT_STREQ(Sprache1, "Spanisch");
    std::vector<Screen> p = pages(run.output);
    ASSERT_GE(p.size(), 2u);
    // The last page asks for another name, and the one before it carries the error message. That
    // is why at least two pages are required above.
    const Screen& s = p[p.size() - 2];
    EXPECT_TRUE(s.contains("Die Daten konnten nicht gesichert werden !")) << s.dump();
    EXPECT_TRUE(s.contains("Verzeichnis nicht vorhanden")) << s.dump();
    EXPECT_TRUE(s.contains("Meldung mit Tastendruck best\204tigen"));
    EXPECT_TRUE(p.back().contains("Sichern unter anderem Namen")) << p.back().dump();
    // The newly chosen file was neither read into the list nor written to.
    EXPECT_EQ(read_file(b), B_VOK);
}

TEST(LoadInto, MergesNewAndExistingWordsInOrder) {
    reset_program_state();
    std::string dir = make_scratch_dir("load-into");
    std::string m = dir + "/dazu.vok";
    write_file(m, "Deutsch Englisch tasten.fkt\r\n"
                  "Zug|der|train|the|L1|v| 0 0 -1 \r\n"
                  "Haus|das|home,house|the|L2|Sub.| 4 4 1 \r\n"
                  "Auto|das|car|the|L2|Sub.| 2 1 1 \r\n");
    std::strcpy(Aktuelles_File, "haupt.vok");
    add_entry(Fields("Haus", "house").a1("das").a2("the").thema("L1").art("s").stats(1, 0, -1));
    Anzahl_Changes = 0;
    DialogRun run = run_dialog(line(m), [] { load_into(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(words(), "Auto|Haus|Zug");
    EXPECT_STREQ(find_entry("Haus")->Sprache2, "house,home");
    EXPECT_EQ(stats("Haus"), "1 0 -1");  // the entry merged into keeps its own
    EXPECT_EQ(stats("Auto"), "2 1 1");
    EXPECT_STREQ(find_entry("Zug")->Art, "Verb");
    EXPECT_EQ(Anzahl_Changes, 3);
    EXPECT_STREQ(Aktuelles_File, "haupt.vok");
    EXPECT_STREQ(Sprache1, "Deutsch");
    std::vector<Screen> p = pages(run.output);
    ASSERT_GE(p.size(), 1u);
    EXPECT_EQ(p[0].row(7), "       VOKABEL TRAINER / W\224RTERBUCH        Laden von Daten");
    EXPECT_EQ(p[0].row(13), "Eingabe der zu");
    EXPECT_EQ(p[0].row(14), "hinzuzuladenden");
    EXPECT_EQ(p[0].row(15), "Sprach Datei");
}

TEST(LoadInto, AMissingFileOrEscapeChangesNothing) {
    // One name that cannot be opened and one input broken off with Escape. Both end quietly: no
    // creation as in SelectDb, and no message to confirm.
    for (const std::vector<uint16_t>& script : {line("/nonexistent-dir/dazu.vok"), keys("abc\033")}) {
        reset_program_state();
        std::strcpy(Aktuelles_File, "haupt.vok");
        std::strcpy(Sprache1, "Deutsch");
        add_entry(Fields("Haus", "house").a1("der").a2("the").thema("L1").art("s"));
        Anzahl_Changes = 0;
        DialogRun run = run_dialog(script, [] { load_into(); });
        EXPECT_EQ(run.overruns, 0);
        EXPECT_EQ(run.keys_left, 0u);
        EXPECT_EQ(words(), "Haus");
        EXPECT_EQ(Anzahl_Changes, 0);
        EXPECT_STREQ(Sprache1, "Deutsch");
        EXPECT_EQ(pages(run.output).size(), 1u);  // no message, no reader screen
    }
}

// Five records, so that a failure at the first or second one leaves a clear rest unread. A file
// cut short by a later save would show in the comparison at the end.
const std::string FIVE_VOK = "Deutsch Englisch tasten.fkt\r\n"
                             "Auto|das|car|the|L2|Sub.| 2 1 1 \r\n"
                             "Baum|der|tree|the|L1|Sub.| 0 0 -1 \r\n"
                             "Haus|das|house|the|L1|Sub.| 0 0 -1 \r\n"
                             "Tisch|der|table|the|L1|Sub.| 0 0 -1 \r\n"
                             "Zelt|das|tent|the|L1|Sub.| 0 0 -1 \r\n";

struct PartialCase {
    const char* name;
    // With 0 the first allocation already fails; with 4 four succeed and the fifth fails, so that
    // something has been read by then and must be taken back.
    long fail_after;   // allocations before the one that fails
    int16_t aufruf;    // 17: the old data are put away first; 0: typed entries stay
};

class SelectDbPartial : public ::testing::TestWithParam<PartialCase> {};

// A file read only in part is dropped: no new database under its name, nothing to save over it.
TEST_P(SelectDbPartial, APartlyReadFileIsNotTaken) {
    const PartialCase& c = GetParam();
    reset_program_state();
    std::string dir = make_scratch_dir("select-partial");
    std::string a = dir + "/a.vok", b = dir + "/b.vok";
    write_file(b, FIVE_VOK);
    std::strcpy(Sprache1, "Spanisch");
    std::strcpy(tastatur_datei, "alt.fkt");
    Aufruf = c.aufruf;
    if (c.aufruf == 17) std::strcpy(Aktuelles_File, a.c_str());
    add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));
    // No pending changes in the cases with 17, so the old data are dropped without being saved.
    // With 0 the count of 1 stands for the typed Zug.
    Anzahl_Changes = c.aufruf == 17 ? 0 : 1;
    vok_db_fail_allocation_after(c.fail_after);
    int16_t result = 0;
    // Two messages wait for a key: "x" confirms the one about lack of memory, "y" the one saying
    // that the file is not loaded.
    DialogRun run = run_dialog(line(b) + keys("x") + keys("y"), [&] { result = SelectDb(); });
    vok_db_fail_allocation_after(-1);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_NE(run.output.find("Oh jeh kein freier Speicher mehr"), std::string::npos);
    EXPECT_EQ(run.output.find(CREATE), std::string::npos);
    const Screen& s = run.screen;
    EXPECT_TRUE(s.contains("konnte aus Speichermangel nur zum Teil gelesen werden.")) << s.dump();
    EXPECT_TRUE(s.contains("Sie wird nicht geladen, damit sie nicht \201berschrieben wird."));
    // Left empty even where a.vok was chosen before, since its data had already been put away.
    // Without a name, a later save cannot hit the half-read file.
    EXPECT_STREQ(Aktuelles_File, "");
    // After a selection the list ends up empty; without one Zug stays. In both cases the records
    // read before the failure are gone.
    EXPECT_EQ(words(), c.aufruf == 17 ? "" : "Zug");
    EXPECT_EQ(Anzahl_Changes, c.aufruf == 17 ? 0 : 1);
    // The header of the file had already named other languages, and these must not remain either.
    EXPECT_STREQ(Sprache1, "Spanisch");
    EXPECT_STREQ(tastatur_datei, "alt.fkt");
    EXPECT_EQ(read_file(b), FIVE_VOK);
    // Not worked on, so not marked as held: another start on it is not told of this program.
    EXPECT_EQ(names_in(dir).count(".b.vok.lock"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectDbPartial,
                         ::testing::Values(PartialCase{"FirstRecordPutAway", 0, 17},
                                           PartialCase{"SecondRecordPutAway", 4, 17},
                                           PartialCase{"SecondRecordTypedEntriesStay", 4, 0}), NameOfCase());

// The whole road through the menu: after the partial read nothing is ever saved over the file.
TEST(SelectDb, APartlyReadFileSurvivesLeavingTheProgram) {
    reset_program_state();
    std::string dir = make_scratch_dir("select-partial-menu");
    std::string b = dir + "/b.vok";
    write_file(b, FIVE_VOK);
    add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1")
            .art("s"));  // one unsaved change, so leaving wants to save
    vok_db_fail_allocation_after(4);
    // "E": the save has no file and says so; Escape: asked, and left without saving.
    // "E": the save has no file and says so, no other name is given (Escape); Escape then asks.
    std::vector<uint16_t> script = keys("A") + line(b) + keys("x") + keys("y") + keys("E") + keys("z") +
                                   keys("\033") + keys("\033") + keys("n");
    DialogRun run = run_dialog(script, [] { Hauptmenue(); });
    vok_db_fail_allocation_after(-1);
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    // Byte for byte as written at the start, although the program tried to save in between.
    EXPECT_EQ(read_file(b), FIVE_VOK);
    EXPECT_EQ(read_file(dir + "/b_vok"), "");
    EXPECT_EQ(read_file(dir + "/b.vo_"), "");
}

// Through the menu: "F" sets the lesson, Escape clears it, the header shows it, and
// data entry takes it as the default topic.
TEST(Lektion, SetClearedAndShownThroughTheMenu) {
    reset_program_state();
    std::string dir = make_scratch_dir("lektion");
    std::string file = dir + "/l.vok";
    std::strcpy(Aktuelles_File, file.c_str());
    // In turn: set L3, enter Haus without a topic, type "Lang" but press Escape, set 80 letters,
    // set an empty line, and leave with "E", which saves the file.
    std::vector<uint16_t> script = keys("F") + line("L3") + keys("B") + form("Haus", "", "house") + keys("\r\033") +
                                   keys("f") + keys("Lang\033") + keys("F") + line(std::string(80, 'x')) +
                                   keys("F\r") + keys("E");
    DialogRun run = run_dialog(script, [] { Hauptmenue(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    std::vector<std::string> menus;
    for (const Screen& s : pages(run.output))
        if (s.contains("Wahl :")) menus.push_back(s.row(5) + "/" + s.row(6));  // the menu scrolled by its "\n\n"
    // Both language names are blank, as the test sets none, so the lesson directly follows the
    // last label.
    const std::string names = "       1. Sprache :      2. Sprache :     Lekt. : ";
    // Stops the test when the count is wrong, because the menus are indexed below up to 5.
    ASSERT_EQ(menus.size(), 6u) << run.output;
    const std::string title = "       VOKABEL TRAINER / W\224RTERBUCH        H A U P T M E N \232/";
    EXPECT_EQ(menus[0], title + names + "-");
    EXPECT_EQ(menus[1], title + names + "L3");
    EXPECT_EQ(menus[3], title + names + "-");  // Escape cleared it
    // Only the 9 characters of a topic are kept.
    EXPECT_EQ(menus[4], title + names + std::string(9, 'x'));
    EXPECT_EQ(menus[5], title + names + "-");  // Return on an empty line
    EXPECT_STREQ(Lektion, "-");
    // The topic was left empty in the form, so L3 can come from nowhere but the lesson. Clearing
    // the lesson later does not touch the entry.
    EXPECT_STREQ(find_entry("Haus")->Thema, "L3");
    std::vector<std::string> saved = lines_of(read_file(file), "\r\n");
    ASSERT_EQ(saved.size(), 2u);
    // Empty articles and the empty word class are written as "-", and a new entry starts with the
    // statistics 0 0 -1.
    EXPECT_EQ(saved[1], "Haus|-|house|-|L3|-| 0 0 -1 ");
}

}  // namespace

namespace {

// The two language names and the key table's name are words of the header line: a blank
// typed there (or by a function key) types nothing, so the next start reads the same three
// words. A blank anywhere else in a line still counts.
TEST(SelectDb, TheWordsOfTheHeaderTakeNoBlank) {
    reset_program_state();
    std::string dir = make_scratch_dir("select-blank");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    write_file("eigen.fkt", "32 0 0 0 0 0 0 0 0 0\r\n0 0 0 0 0 0 0 0 0 0\r\n");  // F1 types a blank
    std::strcpy(tastatur_datei, "tasten.fkt");
    fkt[1] = ' ';
    const std::vector<uint16_t> script = line("neu.vok") + keys("Neu Griechisch") + std::vector<uint16_t>{key_f(1)} +
                                         keys("\r") + keys(" Deutsch\t \r") + keys("n") + line("eigen .fkt");
    DialogRun run = run_dialog(script, [] { SelectDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_STREQ(Sprache1, "NeuGriechisch");
    EXPECT_STREQ(Sprache2, "Deutsch");
    EXPECT_STREQ(tastatur_datei, "eigen.fkt");
    EXPECT_NE(run.output.find("Eingabe des Namens der 1. Sprache : NeuGriechisch"), std::string::npos) << run.output;

    // The header the save writes reads back as the same three words.
    ASSERT_EQ(vok_save("neu.vok"), VOK_SAVE_OK);
    EXPECT_EQ(lines_of(read_file("neu.vok"), "\r\n")[0], "NeuGriechisch Deutsch eigen.fkt");
    Sprache1[0] = Sprache2[0] = tastatur_datei[0] = 0;
    EXPECT_EQ(ReadVokFile("neu.vok", VokReadInto::new_list), 0);
    EXPECT_STREQ(Sprache1, "NeuGriechisch");
    EXPECT_STREQ(Sprache2, "Deutsch");
    EXPECT_STREQ(tastatur_datei, "eigen.fkt");
    ASSERT_EQ(chdir(VOKABEL_BUILD_DIR), 0);
}

// A new file's language names are never empty: the header is read back at white space, so
// an empty first name gave its place to the second and the key table's name became the
// second language at the next start. Return on an empty (or blanks-only) name does nothing.
TEST(SelectDb, ALanguageNameIsNeverEmpty) {
    reset_program_state();
    std::string dir = make_scratch_dir("select-empty-name");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::strcpy(tastatur_datei, "tasten.fkt");
    const std::vector<uint16_t> script = line("neu.vok") + keys("\r  \r") + keys("Deutsch\r") + keys("x\b\r") +
                                         keys("Englisch\r") + keys("\r");
    DialogRun run = run_dialog(script, [] { SelectDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_STREQ(Sprache1, "Deutsch");
    EXPECT_STREQ(Sprache2, "Englisch");
    EXPECT_NE(run.output.find("Eingabe des Namens der 1. Sprache : Deutsch"), std::string::npos) << run.output;

    ASSERT_EQ(vok_save("neu.vok"), VOK_SAVE_OK);
    Sprache1[0] = Sprache2[0] = tastatur_datei[0] = 0;
    EXPECT_EQ(ReadVokFile("neu.vok", VokReadInto::new_list), 0);
    EXPECT_STREQ(Sprache1, "Deutsch");
    EXPECT_STREQ(Sprache2, "Englisch");
    EXPECT_STREQ(tastatur_datei, "tasten.fkt");

    // Escape on an empty name still abandons the creation.
    reset_program_state();
    run = run_dialog(line("andere.vok") + keys("\r\033"), [] { SelectDb(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_STREQ(Sprache1, "");
    ASSERT_EQ(chdir(VOKABEL_BUILD_DIR), 0);
}

// A "|" typed as the lesson is masked as in the topic of an entry, so the entries typed
// under the lesson (which take it as their topic) are found by it and saved as one line.
TEST(Lektion, ABarTypedAsTheLessonIsMaskedAsInTheTopics) {
    reset_program_state();
    std::string dir = make_scratch_dir("lektion-bar");
    std::string file = dir + "/l.vok";
    std::strcpy(Aktuelles_File, file.c_str());
    std::vector<uint16_t> script = keys("F") + line("L|1") + keys("B") + form("Haus", "", "house") + keys("\r") +
                                   form("Baum", "", "tree", "", "L|1") + keys("\r\033") + keys("E");
    DialogRun run = run_dialog(script, [] { Hauptmenue(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_STREQ(Lektion, "L\2631");
    ASSERT_NE(find_entry("Haus"), nullptr);
    ASSERT_NE(find_entry("Baum"), nullptr);
    EXPECT_STREQ(find_entry("Haus")->Thema, "L\2631");
    EXPECT_STREQ(find_entry("Baum")->Thema, "L\2631");
    EXPECT_EQ(Match(find_entry("Haus")->Thema, Lektion), 1);
    std::vector<std::string> saved = lines_of(read_file(file), "\r\n");
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[1], "Baum|-|tree|-|L\2631|-| 0 0 -1 ");
    EXPECT_EQ(saved[2], "Haus|-|house|-|L\2631|-| 0 0 -1 ");
}

}  // namespace
