// A report that is not written whole says so, with the reason, and waits for a key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialog_helpers.h"
#include "report.h"
#include "test_state.h"
#include "vok_db.h"
#include "vokabel.h"

namespace {

using dialog_test::count;
using dialog_test::pages;

void liste(int n) {
    reset_program_state();
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
    std::strcpy(Aktuelles_File, "deutsch.vok");
    for (int i = 0; i < n; ++i) {
        const std::string w = "Wort" + std::to_string(100000 + i);
        set_working_fields(Fields(w.c_str(), "word").a1("der").a2("the").thema("L1").art("Sub."));
        ASSERT_EQ(FirstAdd(), 1);
    }
}

TEST(ReportWriteError, FullDiskIsShownWithItsReasonUntilAKey) {
    // A few entries (written only when the report is closed) and many (written on the way).
    for (int n : {0, 3, 20000}) {
        liste(n);
        DialogRun run = run_dialog(keys("B/dev/full\r") + keys("x") + keys("E"), [] { ReportDialog(); });
        EXPECT_EQ(run.overruns, 0) << n;
        EXPECT_EQ(run.keys_left, 0u) << n;
        EXPECT_EQ(Report_Datei, nullptr);
        const std::vector<Screen> p = pages(run.output);
        const Screen* fehler = nullptr;
        for (const Screen& s : p)
            if (s.contains("Der Report konnte nicht geschrieben werden !")) fehler = &s;
        ASSERT_NE(fehler, nullptr) << n << run.output.substr(0, 2000);
        EXPECT_TRUE(fehler->contains("Datei : /dev/full")) << fehler->dump();
        EXPECT_TRUE(fehler->contains("Grund : Datentr\204ger voll")) << fehler->dump();
        EXPECT_TRUE(fehler->contains("Meldung mit Tastendruck best\204tigen")) << fehler->dump();
        // The menu comes back after the key: the start, after the failure, and nothing else.
        EXPECT_EQ(count(run.output, "R E P O R T D I A L O G"), 2u);
    }
}

TEST(ReportWriteError, AReportWrittenWholeAsksForNoKey) {
    liste(3);
    DialogRun run = run_dialog(keys("B/dev/null\rE"), [] { ReportDialog(); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(run.output.find("Der Report konnte nicht geschrieben werden"), std::string::npos);
}

}  // namespace
