#include "test_seams.h"
#include "test_state.h"

#include <cstring>

#include "console.h"
#include "dialog.h"
#include "felder.h"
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
    Teilliste = false;
    Aktuelles_File[0] = 0;
    std::strcpy(Lektion, "-");
    Richtung = 0;
    Sprache1[0] = Sprache2[0] = tastatur_datei[0] = 0;
    std::memset(fkt, 0, sizeof fkt);
    Aufruf = 0;
    Input = DUMMY{};
    vok_db_fail_allocation_after(-1);
    // A test that read a file with the screen output off must not leave the next one a
    // console whose every key is Escape.
    console_discard_output(false);
    LeseAnzeigeEinrichten();  // as the program at its start
}

void set_working_fields(const Fields& f) {
    str_copy(s1, sizeof s1, f.w1.c_str());
    str_copy(a1, sizeof a1, f.art1.c_str());
    str_copy(s2, sizeof s2, f.w2.c_str());
    str_copy(a2, sizeof a2, f.art2.c_str());
    str_copy(thema, sizeof thema, f.topic.c_str());
    str_copy(art, sizeof art, f.klasse.c_str());
    anzahl_test = f.test;
    anzahl_fehler = f.fehler;
    last_fehler_flag = f.flag;
}

DUMMY* add_entry(const Fields& f) {
    set_working_fields(f);
    if (AddDatensatz() != 1) return nullptr;
    return vok_db_last_merge().entry;
}

DUMMY* append_entry(const Fields& f) {
    set_working_fields(f);
    if (FirstAdd() != 1) return nullptr;
    return Data_Last_Entry;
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

bool operator==(const Arbeitsfelder& a, const Arbeitsfelder& b) {
    return std::strcmp(a.s1, b.s1) == 0 && std::strcmp(a.a1, b.a1) == 0 && std::strcmp(a.s2, b.s2) == 0 &&
           std::strcmp(a.a2, b.a2) == 0 && std::strcmp(a.thema, b.thema) == 0 && std::strcmp(a.art, b.art) == 0;
}
