// The database dialogs.
#pragma once

#include <cstdint>

#include "felder.h"
#include "state.h"
#include "titel.h"

extern int16_t Aufruf;
extern DUMMY Input;

int16_t SelectDb();
int16_t load_into();
// The merge of J without its dialog: filename's entries into the list, with J's notices.
int16_t Dazuladen(const char* filename);
int16_t Maske();
int16_t DatenEingabe();
int16_t SuchDb();
int16_t UpdateDb(DUMMY* P);
int16_t ResetDb();
void PrintDatensatz(const DUMMY* P);
int16_t MemoryInfo();
// Lets the file reader show its title and, when memory runs out, MemoryInfo: the program
// calls it once at its start (a program without a screen leaves the reader silent).
void LeseAnzeigeEinrichten();
// Lesson selection ("F" in the main menu, "G" in the learning and report menus).
void SetLektion();
// After a load: when the reader skipped lines or cut texts of the file name, a notice with the
// counts and the check command; when the file had no header line, a notice that the language
// names stay as they are. Waits for a key. True when it was shown. dazugeladen: the file was
// merged in (J), so what was left out is missing from the list, not from that file.
bool LeseHinweis(const char* name, bool dazugeladen = false);
// After a read of Aktuelles_File that ran out of memory (Teilliste): the entries after vorher
// go (the whole list for nullptr), the header values are alt_kopf again, no file is current
// and none held, and a notice says why, waiting for a key. The partial list is never saved.
void TeillisteVerwerfen(DUMMY* vorher, const Kopfwerte& alt_kopf);
