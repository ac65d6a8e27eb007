// The application shell: the main menu, the start with a file, the program entry.
#pragma once

#include "state.h"

// The main menu loop; returns the exit status.
int Hauptmenue();
// The start with a file named on the command line: the notice of another running vokabel on
// it, its lock, the read with its notices, the key table it names, a newer recovery copy.
// When memory runs out in the read, the program starts without the file (no list, no name).
// False when the user chose to end the program at the notice of another running vokabel.
bool StartMitDatei(const char* name);
// Program entry: start rules, menu, exit rules.
int vokabel_main(int argc, char** argv);
