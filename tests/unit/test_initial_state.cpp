// The global state as the program starts with it, before any test helper has touched it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "vokabel.h"

namespace {

// What differs from the start values, "" when nothing does.
std::string start_differences() {
    std::string bad;
    auto check = [&](bool ok, const char* what) {
        if (!ok) bad += std::string(what) + "; ";
    };
    check(Root.Next == nullptr && Root.Last == nullptr && Root.Sprache1 == nullptr && Root.Sprache2 == nullptr,
          "Root");
    check(Root.Anzahl_Test == 0 && Root.Anzahl_Fehler == 0 && Root.Last_Fehler_Flag == 0, "Root numbers");
    check(Data_Last_Entry == nullptr, "Data_Last_Entry");
    check(s1[0] == 0 && s2[0] == 0 && a1[0] == 0 && a2[0] == 0 && thema[0] == 0 && art[0] == 0,
          "working fields");
    check(anzahl_test == 0 && anzahl_fehler == 0 && last_fehler_flag == 0, "working numbers");
    check(Anzahl_Changes == 0, "Anzahl_Changes");
    check(!Teilliste, "Teilliste");
    check(Aktuelles_File[0] == 0, "Aktuelles_File");
    check(std::strcmp(Lektion, "-") == 0, "Lektion");
    check(Richtung == 0, "Richtung");
    check(Sprache1[0] == 0 && Sprache2[0] == 0, "language names");
    check(tastatur_datei[0] == 0, "tastatur_datei");
    for (int cell = 0; cell <= 20; ++cell)
        if (fkt[cell] != 0) check(false, "fkt");
    return bad;
}

// The check runs in a freshly started copy of this test program, so that no test that ran
// earlier in the same process can have changed the globals (threadsafe death tests re-execute).
TEST(InitialStateDeathTest, EverythingEmptyOrZeroButTheLesson) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string bad = start_differences();
            std::fputs(bad.c_str(), stderr);
            std::exit(bad.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
