// The vocabulary record and the state every module shares (defined in state.cpp): the entry
// list, the working fields and the program's current file, lesson and languages.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

// Capacities in bytes, terminator included.
constexpr std::size_t ARTIKEL_CAP = 4;   // record: up to 3 characters
constexpr std::size_t THEMA_CAP = 10;    // record: up to 9 characters
constexpr std::size_t ART_CAP = 5;       // record: up to 4 characters
constexpr std::size_t WORT_CAP = 60;     // s1, language names, Lektion
constexpr std::size_t S2_CAP = 80;       // s2 takes merged meaning lists of up to 79 characters
constexpr std::size_t FORM_S2_CAP = 60;  // what the entry form lets the user type into s2
constexpr std::size_t KURZ_CAP = 10;     // a1, a2, art
constexpr std::size_t THEMA_FELD_CAP = 20;
constexpr std::size_t TASTATUR_CAP = 64;
constexpr std::size_t FILE_CAP = PATH_MAX;  // file names hold a whole path

// The six texts of an entry, in the order of its line in the file.
enum VokFeld { VOK_WORT1, VOK_ARTIKEL1, VOK_BEDEUTUNGEN, VOK_ARTIKEL2, VOK_THEMA, VOK_ART, VOK_FELDER };
// What an entry keeps of each of its texts, in characters: a longer text is cut to this
// wherever one comes in (the reader, AddDatensatz, check, import). Word 1 is what the
// working field s1 holds; the meanings take a merged list whole.
constexpr std::size_t VOK_FELD_MAX[VOK_FELDER] = {WORT_CAP - 1, ARTIKEL_CAP - 1, S2_CAP - 1,
                                                 ARTIKEL_CAP - 1, THEMA_CAP - 1, ART_CAP - 1};

struct DUMMY {
    char* Sprache1;
    char* Sprache2;
    char Artikel1[ARTIKEL_CAP];
    char Artikel2[ARTIKEL_CAP];
    char Thema[THEMA_CAP];
    char Art[ART_CAP];
    int16_t Anzahl_Test;
    int16_t Anzahl_Fehler;
    int16_t Last_Fehler_Flag;
    DUMMY* Next;
    DUMMY* Last;
};

// The entry list: Root is only a head; Root.Next is the first entry.
extern DUMMY Root;
extern DUMMY* Data_Last_Entry;

// Working fields through which an entry travels between dialogs, reader and store.
extern char s1[WORT_CAP];
extern char s2[S2_CAP];
extern char a1[KURZ_CAP];
extern char a2[KURZ_CAP];
extern char thema[THEMA_FELD_CAP];
extern char art[KURZ_CAP];
extern int16_t anzahl_test;
extern int16_t anzahl_fehler;
extern int16_t last_fehler_flag;

// Program state.
extern int16_t Anzahl_Changes;
extern char Aktuelles_File[FILE_CAP];
extern char Lektion[WORT_CAP];
extern int16_t Richtung;
extern char Sprache1[WORT_CAP];
extern char Sprache2[WORT_CAP];
extern char tastatur_datei[TASTATUR_CAP];
extern int16_t fkt[21];
// True while the list in memory holds only part of its file (the read ran out of memory):
// such a list must never be saved over that file.
extern bool Teilliste;
