// The screen frame every dialog draws in.
#include "titel.h"

#include "console.h"
#include "state.h"

// Clears the screen, then draws the header from the shared fkt, Sprache1, Sprache2 and Lektion as
// they stand at the call.
void Titel(const char* text) {
    con_puts("\033[2J");
    con_puts("     ----------------------------------------------------------------------\n");
    con_puts("        F1 F2 F3 F4 F5 F6 F7 F8 F9 F0 S1 S2 S3 S4 S5 S6 S7 S8 S9 S0 \n");
    con_puts("        ");
    // One character and two blanks make three columns, the width of a label such as "F1 "; fkt[0]
    // is not shown.
    for (int cell = 1; cell <= 20; ++cell) {
        char ch = static_cast<char>(fkt[cell] & 0xFF);  // a byte 0 is written as it is
        con_data(&ch, 1);
        con_puts("  ");
    }
    con_puts("\n     -----------------------------------------------------------------------\n\n");
    // Octal 224 is byte 148, the o-umlaut of code page 437.
    con_printf("\n       VOKABEL TRAINER / W\224RTERBUCH       %s \n", text);
    con_printf("       1. Sprache : %s     2. Sprache : %s    Lekt. : %s \n\n\n", Sprache1, Sprache2,
               Lektion);
}

void Bestaetigen() {
    con_puts("\n\tMeldung mit Tastendruck best\204tigen \n");
    // The key is dropped, so Escape only acknowledges too.
    ReadKey();
}
