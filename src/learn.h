// The quiz, the learning menu and the six selections that the reports share.
#pragma once

#include <cstddef>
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

// The selection modes, one row each: the learning menu, the report menu (with the report's
// heading, by which an earlier report is known) and vokabel-tool (learn's options, export's
// selections) all read this table.
struct Lernmodus {
    Auswahl auswahl;
    const char* name;          // vokabel-tool: learn's option "--NAME", export's selection
    // vokabel-tool, in English for its catalog (null for the whole lesson, which is learn's
    // --lesson and the lesson column of stats): what the selection takes, in learn's help,
    // and the column of stats that counts it.
    const char* tool_text;
    const char* tool_spalte;
    char lern_taste;           // the learning menu: its letter, its line after "(X) : ",
    const char* lern_zeile;    // the screen title of the run, and whether the closing
    const char* lern_titel;    // notice is indented by a tab
    bool ende_mit_tab;
    char report_taste;         // the report menu: its letter, its line, the screen title
    const char* report_zeile;
    const char* report_titel;
    const char* report_kopf;   // the report's first line up to " der Datei NAME "
    // The whole lesson: the lesson is asked for first while none is set, the menus show the
    // row after the line that sets the lesson, and the heading names the lesson.
    bool ganze_lektion;
};
// Marks a text of the table for vokabel-tool's catalog; the tool looks it up where it shows it.
#ifndef N_
#define N_(text) text
#endif
// A new mode is one more row (and its texts).
inline constexpr Lernmodus LERNMODI[] = {
    {AuswahlLastFalse, "last-wrong", N_("answered wrong last time"), N_("Last wrong"),
     'A', "Abfrage der zuletzt falschen W\224rter    ", "LERNPROGRAMM  Zuletz falsche W\224rter", false,
     'A', "Ausgabe der zuletzt falschen W\224rter    ", "REPORT Zuletz falsche W\224rter",
     "\tZuletzt nicht gewu\236te W\224rter", false},
    {AuswahlNotYet, "never-asked", N_("never asked"), N_("Never asked"),
     'B', "Abfrage noch nicht bearbeiteter W\224rter ", "LERNPROGRAMM  Neue W\224rter", false,
     'B', "Ausgabe noch nicht bearbeiteter W\224rter ", "Report Neue W\224rter",
     "\tNoch nicht bearbeitete W\224rter", false},
    {AuswahlSchwierig, "difficult", N_("more than a third of the answers wrong"), N_("Difficult"),
     'C', "Abfrage von schwierigen W\224rtern (Fehlergrad >30 ) ", "LERNPROGRAMM  Schwierige W\224rter", false,
     'C', "Ausgabe der schwierigen W\224rtern (Fehlergrad >30 ) ", "Report  Schwierige W\224rter",
     "\tSchwierige W\224rter", false},
    {AuswahlFalse, "ever-wrong", N_("ever answered wrong"), N_("Ever wrong"),
     'D', "Abfragen von allen Falschen ", "LERNPROGRAMM  Falsche W\224rter", true,
     'D', "Ausgabe von allen Falschen ", "REPORT Falsche W\224rter",
     "\tFalsche W\224rter", false},
    {AuswahlImmer, "never-right", N_("never answered right (never asked ones included)"), N_("Never right"),
     'F', "Abfragen von noch nie richtigen ", "LERNPROGRAMM  Falsche W\224rter", true,
     'F', "Ausgabe von noch nie Richtigen ", "REPORT Falsche W\224rter",
     "Immer\tFalsche W\224rter", false},
    {AuswahlLektion, "lesson", nullptr, nullptr,
     'H', "Komplette Bearbeitung einer Lektion ", "Lektion Lernen", false,
     'I', "Ausgabe einer kompletten Lektion ", "REPORT Lektion ",
     "\tAusgabe aller W\224rter der Lektion", true},
};
// The row of that name; null when there is none.
const Lernmodus* lernmodus(const char* name);
// The row whose letter in a menu (&Lernmodus::lern_taste or report_taste) is taste, in
// either case; null when there is none.
const Lernmodus* modus_zur_taste(char taste, char Lernmodus::*menue);
// One run of a mode in the learning program.
void LearnModus(const Lernmodus& modus);
