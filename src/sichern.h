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
// every save still guards. A lock file that is not used (no regular file, another user's in a
// sticky folder) is told in a notice, once for each lock file.
void DateiSperren(const char* name);

// After name was loaded into an empty list (or chosen as a new file): every recovery copy
// whose content differs from the file is offered, one after another, with its time and size
// beside the file's (a copy equal to the file is removed unasked). Return takes it: the first
// one taken replaces the list (counted as changes), each further one, and a copy of a partial
// list always, is merged in through dazuladen (the merge of J); any other key declines it,
// and it is renamed so that it is never offered again. True when a copy was taken in.
bool NachDemLaden(const char* name, int16_t (*dazuladen)(const char* file));

// The hangup handler: unsaved changes go to a recovery copy. The exit status: 0 when the work
// is safe or there was nothing to save, 1 when no copy could be written anywhere.
int RetteDaten();
