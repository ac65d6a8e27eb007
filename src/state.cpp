// The shared state: one definition of each global that state.h declares.
#include "state.h"

DUMMY Root;
DUMMY* Data_Last_Entry = nullptr;
char s1[WORT_CAP];
char s2[S2_CAP];
char a1[KURZ_CAP];
char a2[KURZ_CAP];
char thema[THEMA_FELD_CAP];
char art[KURZ_CAP];
int16_t anzahl_test = 0;
int16_t anzahl_fehler = 0;
int16_t last_fehler_flag = 0;
int16_t Anzahl_Changes = 0;
char Aktuelles_File[FILE_CAP];
char Lektion[WORT_CAP] = "-";
int16_t Richtung = 0;
char Sprache1[WORT_CAP];
char Sprache2[WORT_CAP];
char tastatur_datei[TASTATUR_CAP];
int16_t fkt[21];
bool Teilliste = false;
