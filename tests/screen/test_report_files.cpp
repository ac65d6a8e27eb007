// The report menu and the report files, compared byte for byte with the expected files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "console.h"
#include "dialog_helpers.h"
#include "learn.h"
#include "pty_program.h"
#include "report.h"
#include "screen.h"
#include "test_state.h"
#include "test_text.h"
#include "util.h"
#include "vok_db.h"
#include "vokabel.h"

namespace {

using dialog_test::count;
using dialog_test::pages;

// Long words push the columns; "-" articles and topics are written as stored.
void liste() {
    // Each ASSERT_NE below leaves with a plain return, so the function has to stay void; a failed
    // one ends only liste(), and the calling test goes on.
    reset_program_state();
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
    std::strcpy(Aktuelles_File, "deutsch.vok");
    ASSERT_NE(append_entry(Fields("Apfel", "apple").a1("der").a2("the").thema("Essen").art("Sub.")
            .stats(3, 2, 1)), nullptr);
    ASSERT_NE(append_entry(Fields("Bahnhof", "station").a1("der").a2("the").thema("Reise").art("Sub.")), nullptr);
    ASSERT_NE(append_entry(Fields("Donaudampfschifffahrtsgesellschaft", "Danube Steam Shipping Company")
            .a1("die").a2("-").thema("Reise").art("Sub.").stats(4, 1, -1)), nullptr);
    ASSERT_NE(append_entry(Fields("essen", "to eat").a1("-").a2("-").thema("-").art("Sub.").stats(2, 2, 1)), nullptr);
    // An octal escape takes at most three digits, so the "e" after \341 stays a letter; written in
    // hex, it would be read as part of the number.
    ASSERT_NE(append_entry(Fields("Gr\201\341e", "greetings").a1("-").a2("-").thema("Essen").art("Sub.")
            .stats(1, 0, -1)), nullptr);
}

std::string erwartet(const std::string& name) {
    std::string bytes = read_file(std::string(VOKABEL_SOURCE_DIR) + "/tests/data/reports/" + name);
    // An empty expected file fails here, since two empty strings would otherwise compare equal and
    // let a report with no bytes pass. EXPECT, not ASSERT, because the function returns a value.
    EXPECT_FALSE(bytes.empty()) << "expected file " << name;
    return bytes;
}

struct Fall {
    const char* name;
    std::string vorher;  // keys before the file name
    std::string nachher; // keys after it, before leaving the menu
    const char* lektion;
    // Names both the report in the scratch directory and the expected file. I_Essen.txt serves two
    // cases, so a lesson set beforehand and one typed at the prompt must give the same bytes.
    const char* datei;
    const char* titel;
};

TEST(ReportFiles, EachReportByteForByte) {
    const Fall faelle[] = {
        {"last wrong", "A", "", "-", "A.txt", "REPORT Zuletz falsche W\224rter"},
        {"never asked", "b", "", "-", "B.txt", "Report Neue W\224rter"},
        {"difficult", "C", "", "-", "C.txt", "Report  Schwierige W\224rter"},
        {"ever wrong", "d", "", "-", "D.txt", "REPORT Falsche W\224rter"},
        {"never right", "F", "", "-", "F.txt", "REPORT Falsche W\224rter"},
        {"lesson set", "i", "", "Essen", "I_Essen.txt", "REPORT Lektion"},
        {"lesson asked, left empty", "I", "\r", "-", "I_strich.txt", "REPORT Lektion"},
        {"lesson asked and typed", "I", "Essen\r", "-", "I_Essen.txt", "REPORT Lektion"},
        {"empty selection", "A", "", "Haus", "A_leer.txt", "REPORT Zuletz falsche W\224rter"},
        // A lesson set narrows every report; the topic "-" of "essen" does not match "*e*".
        {"last wrong in a lesson", "a", "", "*e*", "A_e.txt", "REPORT Zuletz falsche W\224rter"},
        {"never asked in a lesson", "B", "", "Essen", "B_Essen.txt", "Report Neue W\224rter"},
        {"difficult in a lesson", "c", "", "*e*", "C_e.txt", "Report  Schwierige W\224rter"},
        {"ever wrong in a lesson", "D", "", "reise", "D_Reise.txt", "REPORT Falsche W\224rter"},
        {"never right in a lesson", "f", "", "R?ise", "F_Reise.txt", "REPORT Falsche W\224rter"},
    };
    const std::string dir = make_scratch_dir("report-files");
    for (const Fall& f : faelle) {
        liste();
        std::strcpy(Lektion, f.lektion);
        const std::string pfad = dir + "/" + f.datei;
        write_file(pfad, earlier_report(500));  // an earlier, longer report is replaced whole
        DialogRun run = run_dialog(keys(f.vorher + pfad + "\r" + f.nachher + "E"), [] { ReportDialog(); });
        SCOPED_TRACE(f.name);
        EXPECT_EQ(read_file(pfad), erwartet(f.datei));
        EXPECT_EQ(Report_Datei, nullptr);
        EXPECT_EQ(Anzahl_Changes, 0);
        EXPECT_EQ(run.overruns, 0);
        EXPECT_EQ(run.keys_left, 0u);
        std::vector<Screen> bilder = pages(run.output);
        ASSERT_GE(bilder.size(), 4u);
        // The report's own header is its only screen; the menu follows at once.
        EXPECT_EQ(bilder[bilder.size() - 2].row(7), "       VOKABEL TRAINER / W\224RTERBUCH       " + std::string(f.titel))
            << bilder[bilder.size() - 2].dump();
        EXPECT_EQ(count(run.output, "R E P O R T D I A L O G"), 2u);
    }
}

TEST(ReportFiles, EmptyListWritesTheHeadingAlone) {
    reset_program_state();
    // With no current file the dialog would open the database selection first, and that would take
    // the keys meant for the menu.
    std::strcpy(Aktuelles_File, "deutsch.vok");
    const std::string pfad = make_scratch_dir("report-empty") + "/leer.txt";
    run_dialog(keys("A" + pfad + "\rE"), [] { ReportDialog(); });
    // The same expected file as in the "empty selection" case: a list without entries and a list
    // where none matches give the same bytes.
    EXPECT_EQ(read_file(pfad), erwartet("A_leer.txt"));
}

// A report written where an earlier one lies replaces it whole, whether that one was
// shorter, as long, longer, or longer than the writer's buffer; a link to it sees the same.
TEST(ReportFiles, AnEarlierReportIsReplacedWhole) {
    const std::string dir = make_scratch_dir("report-again");
    reset_program_state();
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
    std::strcpy(Aktuelles_File, "deutsch.vok");
    for (int i = 0; i < 12000; ++i) {  // a report of several buffers
        const std::string w = "Wort" + std::to_string(i);
        ASSERT_NE(append_entry(Fields(w.c_str(), "word").a1("der").a2("the").thema("L1").art("Sub.")), nullptr);
    }
    std::strcpy(Lektion, "*");
    const std::string frisch = dir + "/frisch.txt";
    run_dialog(keys("i" + frisch + "\rE"), [] { ReportDialog(); });
    const std::string want = read_file(frisch);
    ASSERT_GT(want.size(), 600000u);
    const std::size_t sizes[] = {0, 1, 5000, want.size() - 1, want.size(), want.size() + 1, 3u << 20};
    for (std::size_t size : sizes) {
        const std::string pfad = dir + "/r.txt";
        const std::string link = dir + "/link.txt";
        std::string vorher = earlier_report(size);
        write_file(pfad, vorher);
        unlink(link.c_str());
        ASSERT_EQ(::link(pfad.c_str(), link.c_str()), 0);
        DialogRun run = run_dialog(keys("i" + pfad + "\rE"), [] { ReportDialog(); });
        EXPECT_TRUE(read_file(pfad) == want) << "earlier report of " << size << " bytes, now "
                                             << read_file(pfad).size() << " bytes";
        EXPECT_TRUE(read_file(link) == want) << size;
        EXPECT_EQ(run.output.find("Der Report konnte nicht geschrieben werden"), std::string::npos);
    }
}

TEST(ReportDialog, MenuAndFileNameScreen) {
    liste();
    // H is no menu item and only brings the menu again; A opens the file name screen, Escape
    // leaves it without a name, and E ends the dialog.
    DialogRun run = run_dialog(keys("HA\033E"), [] { ReportDialog(); });
    std::vector<Screen> bilder = pages(run.output);
    ASSERT_EQ(bilder.size(), 4u);  // menu, menu after H, file name, menu again
    const char* const zeilen[] = {
        "                Es stehen folgende Reportrogramme zur Auswahl",
        "",
        "                (A) : Ausgabe der zuletzt falschen W\224rter",
        "                (B) : Ausgabe noch nicht bearbeiteter W\224rter",
        "                (C) : Ausgabe der schwierigen W\224rtern (Fehlergrad >30 )",
        "                (D) : Ausgabe von allen Falschen",
        "                (F) : Ausgabe von noch nie Richtigen",
        "                (G) : Setzen der Lektion",
        "                (I) : Ausgabe einer kompletten Lektion",
        "                (E) : Ende",
        "",
        "          Eingabe",
    };
    // Page 2 is the file name screen; the other three must show the same menu, its twelve lines in
    // rows 11 to 22.
    for (int b : {0, 1, 3}) {
        EXPECT_EQ(bilder[b].row(7), "       VOKABEL TRAINER / W\224RTERBUCH       R E P O R T D I A L O G");
        for (int i = 0; i < 12; ++i) EXPECT_EQ(bilder[b].row(11 + i), zeilen[i]) << bilder[b].dump();
    }
    const Screen& name = bilder[2];
    EXPECT_EQ(name.row(7), "       VOKABEL TRAINER / W\224RTERBUCH       REPORT Datei bestimmen");
    EXPECT_EQ(name.row(12), "Eingabe des Namens");
    EXPECT_EQ(name.row(13), "der Report Datei");
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
}

TEST(ReportDialog, FileThatCannotBeOpened) {
    liste();
    const std::string pfad = make_scratch_dir("report-fail") + "/fehlt/r.txt";
    // The reason stays until a key is pressed: the menu drawn at once would wipe it, and the
    // report would seem written.
    DialogRun run = run_dialog(keys("D" + pfad + "\rxD\rxE"), [] { ReportDialog(); });
    EXPECT_NE(run.output.find("fopen failed " + pfad + " \r\n"), std::string::npos);
    EXPECT_NE(run.output.find("fopen failed  \r\n"), std::string::npos);  // the empty name
    EXPECT_EQ(count(run.output, "R E P O R T D I A L O G"), 3u);
    std::vector<Screen> p = pages(run.output);
    ASSERT_GE(p.size(), 2u);
    const Screen& grund = p[1];  // the name's page, with the reason, before the menu again
    EXPECT_TRUE(grund.contains("Grund : ")) << grund.dump();
    EXPECT_TRUE(grund.contains("Meldung mit Tastendruck best\204tigen")) << grund.dump();
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(Report_Datei, nullptr);
}

TEST(ReportDialog, GSetsTheLessonForTheReports) {
    liste();
    const std::string pfad = make_scratch_dir("report-lesson") + "/l.txt";
    run_dialog(keys("GEssen\rI" + pfad + "\rE"), [] { ReportDialog(); });
    EXPECT_STREQ(Lektion, "Essen");
    EXPECT_EQ(read_file(pfad), erwartet("I_Essen.txt"));
}

// Names that write into the vocabulary file or its backup, however they are spelt.
TEST(ReportDialog, RefusesTheVocabularyFileAndItsBackup) {
    const std::string dir = make_scratch_dir("report-refuse");
    // The directory may remain from an earlier run, hence EEXIST is accepted. It must exist for
    // the names through "sub/.." to resolve.
    ASSERT_TRUE(mkdir((dir + "/sub").c_str(), 0755) == 0 || errno == EEXIST);
    const std::string vok = dir + "/deutsch.vok", bak = dir + "/deut_ch.vok";
    const std::string inhalt = "Deutsch Englisch tasten.fkt\r\n";
    write_file(vok, inhalt);
    ::unlink((dir + "/hart.vok").c_str());
    ::unlink((dir + "/weich.vok").c_str());
    // A hard link has a path of its own that resolves to itself, so only the inode shows that it
    // is the vocabulary file.
    ASSERT_EQ(::link(vok.c_str(), (dir + "/hart.vok").c_str()), 0);
    ASSERT_EQ(::symlink("deutsch.vok", (dir + "/weich.vok").c_str()), 0);
    const std::string namen[] = {
        vok, dir + "/./deutsch.vok", dir + "/sub/../deutsch.vok", dir + "/hart.vok", dir + "/weich.vok",
        bak,                       // backup not there yet: compared by its resolved path
        dir + "/sub/../deut_ch.vok",
    };
    for (const std::string& n : namen) {
        liste();
        // Must follow liste(), which sets the plain name "deutsch.vok"; the full path is needed
        // for the typed names to mean the same file.
        str_copy(Aktuelles_File, sizeof Aktuelles_File, vok.c_str());
        ::unlink(bak.c_str());
        DialogRun run = run_dialog(keys("D" + n + "\rqE"), [] { ReportDialog(); });
        SCOPED_TRACE(n);
        EXPECT_EQ(read_file(vok), inhalt);
        EXPECT_NE(::access(bak.c_str(), F_OK), 0) << "no file under the backup name";
        std::vector<Screen> bilder = pages(run.output);
        // Menu, file name screen, menu: the refusal appears on the file name screen and opens no
        // page of its own.
        ASSERT_EQ(bilder.size(), 3u);
        EXPECT_TRUE(bilder[1].contains("   Diese Datei ist die Vokabeldatei oder ihre Sicherung:")) << bilder[1].dump();
        EXPECT_EQ(count(run.output, "R E P O R T D I A L O G"), 2u);
        EXPECT_EQ(run.overruns, 0);
        EXPECT_EQ(run.keys_left, 0u);  // the message waited for the q
    }
    // An existing backup is refused as well, by its inode.
    liste();
    // The current file and the typed backup are spelt by different detours, so comparing the texts
    // could not match them.
    str_copy(Aktuelles_File, sizeof Aktuelles_File, (dir + "/sub/../deutsch.vok").c_str());
    write_file(bak, "backup\r\n");
    run_dialog(keys("D" + dir + "/./deut_ch.vok\rqE"), [] { ReportDialog(); });
    EXPECT_EQ(read_file(bak), "backup\r\n");
}

TEST(ReportDialog, RefusesAVocabularyFileNotYetWritten) {
    const std::string dir = make_scratch_dir("report-refuse-new");
    ASSERT_TRUE(mkdir((dir + "/sub").c_str(), 0755) == 0 || errno == EEXIST);
    liste();
    str_copy(Aktuelles_File, sizeof Aktuelles_File, (dir + "/neues.vok").c_str());
    ::unlink((dir + "/neues.vok").c_str());
    DialogRun run = run_dialog(keys("D" + dir + "/sub/../neues.vok\rqE"), [] { ReportDialog(); });
    // Neither name exists yet, so there is no inode to compare and the resolved path must decide.
    // The refused attempt must not leave an empty file behind either.
    EXPECT_NE(::access((dir + "/neues.vok").c_str(), F_OK), 0);
    EXPECT_EQ(run.keys_left, 0u);
    // Another name in the same folder is written.
    run = run_dialog(keys("D" + dir + "/neues.txt\rE"), [] { ReportDialog(); });
    // Nine bytes: the tab, the seven letters of "Falsche" and the blank.
    EXPECT_EQ(read_file(dir + "/neues.txt").substr(0, 9), "\tFalsche ");
    EXPECT_EQ(run.keys_left, 0u);
}

// An earlier report is replaced at once; a file that is no report only after Return.
TEST(ReportDialog, AsksBeforeReplacingAFileThatIsNoReport) {
    const std::string dir = make_scratch_dir("report-other-file");
    const std::string tasten = dir + "/tasten.fkt", bericht = dir + "/bericht.txt", leer = dir + "/leer.txt";
    const std::string tabelle = "132 148 129 142 153 154 225 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    const std::string tsv = dir + "/tabelle.tsv";
    struct ErsetzFall {
        std::string name, inhalt, keys;
        bool gefragt, ersetzt;
    };
    const ErsetzFall faelle[] = {
        {tasten, tabelle, "q", true, false},   // any other key keeps the file
        {tasten, tabelle, "\r", true, true},   // Return replaces it
        {bericht, earlier_report(), "", false, true},  // an earlier report: no question
        {bericht, "Immer\tFalsche W\224rter der Datei alt.vok \r\n\r\n", "", false, true},
        {bericht, "\tAusgabe aller W\224rter der Lektion L1 der Datei alt.vok \r\n", "", false, true},
        // A table of tab-separated values that begins with a tab is no report, nor is one
        // whose first line only begins like a heading.
        {tsv, "\tName\tWert\r\nHaus\thouse\r\n", "q", true, false},
        {tsv, "\tFalsche W\224rter\t3\r\n", "q", true, false},
        {tsv, "\tFalsche W\224rter der Datei alt.vok \r\n", "q", false, true},  // a report after all
        {leer, "", "", false, true},  // an empty file holds nothing to lose
    };
    for (const ErsetzFall& f : faelle) {
        SCOPED_TRACE(f.name + " holding " + printable(f.inhalt) + " after " + printable(f.keys));
        write_file(f.name, f.inhalt);
        liste();
        DialogRun run = run_dialog(keys("D" + f.name + "\r" + f.keys + "E"), [] { ReportDialog(); });
        EXPECT_EQ(run.overruns, 0);
        EXPECT_EQ(run.keys_left, 0u);
        EXPECT_EQ(run.output.find("besteht schon und ist kein Report") != std::string::npos, f.gefragt);
        const std::string jetzt = read_file(f.name);
        EXPECT_EQ(jetzt != f.inhalt && jetzt.rfind("\tFalsche ", 0) == 0, f.ersetzt) << printable(jetzt);
        if (!f.ersetzt) {
            EXPECT_EQ(jetzt, f.inhalt);
        }
    }
}

// Every row of the mode table is a line of both menus under its letter; its report begins with
// its heading, lists exactly the entries its predicate takes, and is known again as a report
// (replaced without a question); its learning run shows its title and asks the same entries.
TEST(ModeTable, EveryRowDrivesBothMenusItsReportAndItsRun) {
    const std::string dir = make_scratch_dir("report-rows");
    // Whether some screen of the run showed text (code page 437; trailing blanks left out).
    const auto gezeigt = [](const std::string& output, std::string text) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        for (const Screen& bild : pages(output))
            if (bild.contains(text)) return true;
        return false;
    };
    for (const Lernmodus& m : LERNMODI) {
        SCOPED_TRACE(m.name);
        liste();
        std::strcpy(Lektion, m.ganze_lektion ? "Reise" : "-");
        std::size_t genommen = 0;
        for (DUMMY* e = Root.Next; e; e = e->Next) genommen += m.auswahl(e);
        ASSERT_GT(genommen, 0u);
        const std::string pfad = dir + "/" + m.name + ".txt";
        for (int lauf = 0; lauf < 2; ++lauf) {  // the second replaces the first without a question
            DialogRun run = run_dialog(keys(std::string(1, m.report_taste) + pfad + "\rE"), [] { ReportDialog(); });
            EXPECT_EQ(run.overruns, 0);
            EXPECT_EQ(run.keys_left, 0u);
            EXPECT_TRUE(gezeigt(run.output, std::string("(") + m.report_taste + ") : " + m.report_zeile));
            EXPECT_TRUE(gezeigt(run.output, m.report_titel));
            EXPECT_EQ(run.output.find("besteht schon und ist kein Report"), std::string::npos);
        }
        const std::vector<std::string> zeilen = lines_of(read_file(pfad), "\r\n");
        ASSERT_GE(zeilen.size(), 2u);
        const std::string lektion = m.ganze_lektion ? std::string(" ") + Lektion : std::string();
        EXPECT_EQ(zeilen[0], m.report_kopf + lektion + " der Datei deutsch.vok ");
        std::size_t gelistet = 0;
        for (std::size_t i = 2; i < zeilen.size(); ++i) gelistet += !zeilen[i].empty();
        EXPECT_EQ(gelistet, genommen);

        // The learning menu: the row's line, and its letter starts its run; Escape at the
        // first question ends it, once per entry shown.
        std::string tasten = std::string(1, m.lern_taste);
        DialogRun lern = run_dialog(keys(tasten + "\033\033E"), [] { LearnDialog(); });
        EXPECT_TRUE(gezeigt(lern.output, std::string("(") + m.lern_taste + ") : " + m.lern_zeile));
        EXPECT_TRUE(gezeigt(lern.output, m.lern_titel));
    }
}

TEST(ReportDialog, OffersTheDatabaseSelectionWhenNoFileIsSet) {
    reset_program_state();
    const std::string pfad = make_scratch_dir("report-nofile") + "/r.txt";
    // The first Escape leaves the database selection without a choice, F writes its report, and
    // the last Escape leaves the menu as E does.
    DialogRun run = run_dialog(keys("\033F" + pfad + "\r\033"), [] { ReportDialog(); });
    std::vector<Screen> bilder = pages(run.output);
    // Database selection, menu, file name, report header, menu again.
    ASSERT_EQ(bilder.size(), 5u);
    EXPECT_TRUE(bilder[0].contains("DATENBANK  AUSWAHL")) << bilder[0].dump();
    EXPECT_EQ(read_file(pfad), "Immer\tFalsche W\224rter der Datei  \r\n\r\n");
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
}

}  // namespace
