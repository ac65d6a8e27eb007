// The save as the user meets it: a save with its question (the file changed on disk), its
// failure screen and another name; the notice of another running vokabel on a file; the
// notice of a newer recovery copy; the recovery copy when the program must stop.
#pragma once

#include <cstdint>

// Saves the list into Aktuelles_File. When the file changed on disk since it was read, asks
// first (only Return writes). When the save fails (or is not written over the changed file),
// shows why and asks for another name until one saves (it becomes Aktuelles_File) or the
// user presses Escape. 1 when saved, -1 when not. Anzahl_Changes stays as it is.
int16_t Sichern();

// The safety copy of data entry, after every change counted there: written when 40 changes
// are counted; one that failed or was not written is tried again after another 40 changes.
void Sicherheitskopie();

// Before name is taken (at start, through A): when another running vokabel holds it, a notice
// with that program's process id waits for a key. False for Escape: the file is not taken.
// bei_start chooses the text of the Escape line (the program ends, or the menu returns).
bool AnderesProgrammPruefen(const char* name, bool bei_start);
// Takes the lock of name (the lock of the file before goes); without a lock file the check at
// every save still guards.
void DateiSperren(const char* name);

// After name was loaded into an empty list (or chosen as a new file): the next save's check
// starts from the file as it is now; after a load that lost lines the next save keeps the file
// as read. A recovery copy newer than the file is offered: Return takes its list instead of the
// file's (counted as changes). True when the copy was taken in.
bool NachDemLaden(const char* name);

// The hangup handler: unsaved changes go to a recovery copy. The exit status: 0 when the work
// is safe or there was nothing to save, 1 when no copy could be written anywhere.
int RetteDaten();
