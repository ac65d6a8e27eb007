// The quiz, the learning menu and the six selections that the reports share.
#pragma once

#include <cstdint>

#include "state.h"

// Asks one entry: -1 to go on with the next entry, 1 to stop the mode.
int16_t HandleLearn(DUMMY* entry);

// The quiz's verdict on an answer to the asked side (wort, artikel) of an entry: 1 right,
// -1 wrong. An article beginning with "-" means none, and antwort_artikel is not looked at;
// otherwise the article counts only when the answer is exactly the whole stored word, and any
// one of the ","-separated alternatives is right whatever article was typed. Trims the
// answers and, as the comparisons do, the stored word and article in place.
int16_t BewerteAntwort(char* wort, char* artikel, char* antwort, char* antwort_artikel);
// Records one judged answer as the quiz does: from the counters of vorher (the entry as it was
// before the answer), one more asked, one more wrong when it was wrong, and the last-wrong
// flag; written into the entry through UpdateDatensatz, which counts one change.
void BucheAntwort(DUMMY* entry, const DUMMY& vorher, bool richtig);
void LearnDialog();
void SetRichtung();
void LearnLastFalse();
void LearnNotYet();
void LearnSchwierig();
void LearnFalse();
void LearnImmer();
void LearnLektion();

// The six selections, each with its lesson test; learning modes and reports use the same ones.
// They take the entry non-const because matching the lesson trims its Thema in place.
using Auswahl = bool (*)(DUMMY* P);

// The lesson filter of the first five selections: passes everything while no lesson is set.
bool in_lektion(DUMMY* P);
bool AuswahlLastFalse(DUMMY* P);  // wrong last time
bool AuswahlNotYet(DUMMY* P);     // never asked
bool AuswahlSchwierig(DUMMY* P);  // more than a third of the answers wrong
bool AuswahlFalse(DUMMY* P);      // ever answered wrongly
bool AuswahlImmer(DUMMY* P);      // never answered right, never asked included
bool AuswahlLektion(DUMMY* P);    // topic matches the lesson, whatever the lesson holds

// The first entry from P on (P itself included) that the selection takes; null at the end.
DUMMY* NextAuswahl(DUMMY* P, Auswahl auswahl);
