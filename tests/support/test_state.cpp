#include "test_state.h"

#include <cstring>

#include "dialog.h"
#include "vok_db.h"
#include "vokabel.h"

void reset_program_state() {
    while (Root.Next) DeleteDatensatz(Root.Next);
    Root = DUMMY{};
    Data_Last_Entry = nullptr;
    s1[0] = s2[0] = a1[0] = a2[0] = thema[0] = art[0] = 0;
    anzahl_test = anzahl_fehler = last_fehler_flag = 0;
    Anzahl_Changes = 0;
    Aktuelles_File[0] = 0;
    std::strcpy(Lektion, "-");
    Richtung = 0;
    Sprache1[0] = Sprache2[0] = tastatur_datei[0] = 0;
    std::memset(fkt, 0, sizeof fkt);
    Aufruf = 0;
    Input = DUMMY{};
    vok_db_fail_allocation_after(-1);
}
