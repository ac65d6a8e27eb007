// The records that keep the working fields and the header values while a step borrows them.
#include <gtest/gtest.h>

#include <cstring>

#include "felder.h"
#include "test_state.h"
#include "vokabel.h"

namespace {

TEST(Arbeitsfelder, SaveAndRestoreGiveBackEveryField) {
    reset_program_state();
    set_working_fields(Fields("Haus", "house,home").a1("das").a2("the").thema("L1").art("S").stats(3, 1, 1));
    const Arbeitsfelder muster = arbeitsfelder_sichern();
    set_working_fields(Fields("x", "z").a1("y").a2("u").thema("v").art("w").stats(9, 9, -1));
    EXPECT_FALSE(muster == arbeitsfelder_sichern());
    arbeitsfelder_zurueck(muster);
    EXPECT_STREQ(s1, "Haus");
    EXPECT_STREQ(a1, "das");
    EXPECT_STREQ(s2, "house,home");
    EXPECT_STREQ(a2, "the");
    EXPECT_STREQ(thema, "L1");
    EXPECT_STREQ(art, "S");
    EXPECT_TRUE(muster == arbeitsfelder_sichern());
    EXPECT_EQ(anzahl_test, 9) << "the statistics are no part of the record";
}

TEST(Arbeitsfelder, FieldsFilledToTheirCapacityComeBackWhole) {
    reset_program_state();
    std::memset(s2, 'b', sizeof s2 - 1);
    s2[sizeof s2 - 1] = 0;
    std::memset(thema, 't', sizeof thema - 1);
    thema[sizeof thema - 1] = 0;
    const Arbeitsfelder voll = arbeitsfelder_sichern();
    s2[0] = thema[0] = 0;
    arbeitsfelder_zurueck(voll);
    EXPECT_EQ(std::strlen(s2), sizeof s2 - 1);
    EXPECT_EQ(std::strlen(thema), sizeof thema - 1);
}

TEST(Kopfwerte, SaveAndRestoreGiveBackTheHeaderValues) {
    reset_program_state();
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
    std::strcpy(tastatur_datei, "eigen.fkt");
    const Kopfwerte alt = kopfwerte_sichern();
    std::strcpy(Sprache1, "Spanisch");
    Sprache2[0] = 0;
    std::strcpy(tastatur_datei, "andere.fkt");
    kopfwerte_zurueck(alt);
    EXPECT_STREQ(Sprache1, "Deutsch");
    EXPECT_STREQ(Sprache2, "Englisch");
    EXPECT_STREQ(tastatur_datei, "eigen.fkt");
}

}  // namespace
