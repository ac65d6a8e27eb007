#include "test_state.h"

#include <cstring>

#include "dialog.h"
#include "util.h"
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

void set_working_fields(const char* w1, const char* art1, const char* w2, const char* art2,
                        const char* topic, const char* klasse, int16_t test, int16_t fehler,
                        int16_t flag) {
    str_copy(s1, sizeof s1, w1);
    str_copy(a1, sizeof a1, art1);
    str_copy(s2, sizeof s2, w2);
    str_copy(a2, sizeof a2, art2);
    str_copy(thema, sizeof thema, topic);
    str_copy(art, sizeof art, klasse);
    anzahl_test = test;
    anzahl_fehler = fehler;
    last_fehler_flag = flag;
}

std::string words() {
    std::string out;
    for (const DUMMY* e = Root.Next; e; e = e->Next) {
        if (e != Root.Next) out += "|";
        out += e->Sprache1;
    }
    return out;
}

std::size_t entry_count() {
    std::size_t n = 0;
    for (const DUMMY* e = Root.Next; e; e = e->Next) ++n;
    return n;
}
