// The application shell: the main menu, the start with a file, the program entry.
#include "vokabel.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "console.h"
#include "dialog.h"
#include "eingabe.h"
#include "felder.h"
#include "learn.h"
#include "report.h"
#include "sichern.h"
#include "titel.h"
#include "util.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vok_save.h"
#include "vok_lock.h"

namespace {

void zeige_menue() {
    Titel(" H A U P T M E N \232  ");
    con_puts("      Es stehen folgende Optionen zur Auswahl \n\n");
    con_puts("               (A)   Auswahl der Sprache \n");
    con_puts("               (B)   Eingabe von Datens\204tzen \n");
    con_puts("               (C)   Suchen/\216ndern von Datens\204tzen \n");
    con_puts("               (D)   Lernprogramme   \n");
    con_puts("               (F)   Lektion setzen \n");
    con_puts("               (G)   Lernkontrolle zur\201cksetzen \n");
    con_puts("               (H)   Daten sichern \n");
    con_puts("               (I)   Report generieren \n");
    con_puts("               (J)   Daten dazuladen \n");
    con_puts("               (E)   Ende Daten speichern \n");
    con_puts("               (ESC) Exit ohne Daten speichern \n\n");
    con_puts("                    Wahl : ");
}

}  // namespace

int Hauptmenue() {
    int16_t ende = -1;
    while (ende == -1) {
        zeige_menue();
        signed char wahl = static_cast<signed char>(key_char(ReadKey()));
        con_puts("\n\n");
        switch (wahl) {
        case 'A': case 'a': SelectDb(); break;
        case 'B': case 'b': DatenEingabe(); break;
        case 'C': case 'c': SuchDb(); break;
        case 'D': case 'd': LearnDialog(); break;
        case 'E': case 'e':
            // A failed save keeps the program running, so the data can still go elsewhere.
            if (Anzahl_Changes <= 0 || Sichern() == 1) ende = 1;
            break;
        case 'F': case 'f': SetLektion(); break;
        case 'G': case 'g': ResetDb(); break;
        case 'H': case 'h': Sichern(); break;
        case 'I': case 'i': ReportDialog(); break;
        case 'J': case 'j': load_into(); break;
        case 27: case 'Q': case 'q':
            if (Anzahl_Changes > 0) {
                con_puts("\033[2J");
                con_puts("\n\n\n\tSollen die Daten gesichert werden \n");
                con_puts("\t(RET)  Daten sichern \n");
                con_puts("\t()     Ende ohne sichern\n");
                if (ReadConfirm() && Sichern() != 1) break;
            }
            return 0;
        default: break;
        }
    }
    return 0;
}

bool StartMitDatei(const char* name) {
    // Escape at the notice of another running vokabel on the file: nothing is loaded.
    if (!AnderesProgrammPruefen(name, true)) return false;
    DateiSperren(name);
    // A header that names no table gets the system table, as a start without a file;
    // tastatur_datei stays as read, so a save writes the header unchanged.
    // So does a file that does not exist yet (or cannot be read): its header names none.
    const auto tabelle_laden = [&] {
        read_tasten_bei(tastatur_datei[0] == 0 ? "tasten.fkt" : tastatur_datei, name);
    };
    const Kopfwerte start_kopf = kopfwerte_sichern();
    long gelesen = ReadVokFile(name, VokReadInto::new_list);
    str_copy(Aktuelles_File, sizeof Aktuelles_File, name);
    if (Teilliste) {
        // Memory ran out: the program starts without the file, as if none had been named,
        // so that the partial list can never be saved over it.
        read_tasten("tasten.fkt");
        TeillisteVerwerfen(nullptr, start_kopf);
        return true;
    }
    // The table before the notice, whose header shows it.
    tabelle_laden();
    if (gelesen != -1) LeseHinweis(name);
    if (NachDemLaden(name, Dazuladen)) {
        // The recovery copy's list and header: its table, as if it had been read alone.
        std::memset(fkt, 0, sizeof fkt);
        tabelle_laden();
    }
    return true;
}

int vokabel_main(int argc, char** argv) {
    LeseAnzeigeEinrichten();
    // Only these two words are options; every other single argument is a file name.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs("Usage: vokabel [FILE]\n"
                   "       vokabel --help | --version\n"
                   "\n"
                   "Vocabulary trainer and dictionary for a terminal of 80 x 25 characters.\n"
                   "FILE is the vocabulary file to load at start; without it, choose one with (A)\n"
                   "in the main menu. A file named --help or --version is given as ./--help.\n"
                   "\n"
                   "See vokabel(1); vokabel-tool(1) exports, imports, checks and counts the\n"
                   "entries of a vocabulary file.\n",
                   stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vokabel %s\n", VOKABEL_VERSION);
        return 0;
    }
    if (argc == 2 && std::strlen(argv[1]) >= sizeof Aktuelles_File) {
        // A cut name would later save into another file.
        std::fprintf(stderr, "vokabel: Dateiname zu lang: %.60s...\n", argv[1]);
        return 1;
    }
    console_set_hangup_handler(RetteDaten);
    console_open();
    if (argc == 2) {
        if (!StartMitDatei(argv[1])) {
            console_close();
            return 0;
        }
    } else {
        read_tasten("tasten.fkt");
    }
    int status = Hauptmenue();
    vok_unlock();
    console_close();
    return status;
}
