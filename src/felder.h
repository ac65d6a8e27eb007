// The working fields and the header values as values of their own: a dialog that lends the
// globals to another step (the update screen, a read that may be undone) keeps its own
// content in one of these records and puts it back afterwards.
#pragma once

#include "state.h"

// The six text working fields (the statistics are not part of a pattern).
struct Arbeitsfelder {
    char s1[WORT_CAP];
    char a1[KURZ_CAP];
    char s2[S2_CAP];
    char a2[KURZ_CAP];
    char thema[THEMA_FELD_CAP];
    char art[KURZ_CAP];
};
Arbeitsfelder arbeitsfelder_sichern();
void arbeitsfelder_zurueck(const Arbeitsfelder& f);

// What a vocabulary file's header line sets: the language names and the key-table name.
struct Kopfwerte {
    char sprache1[WORT_CAP];
    char sprache2[WORT_CAP];
    char tastatur[TASTATUR_CAP];
};
Kopfwerte kopfwerte_sichern();
void kopfwerte_zurueck(const Kopfwerte& k);
