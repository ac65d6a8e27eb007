// The database dialogs: choosing, creating and merging files, data entry, search and
// update, resetting the statistics, the display of one entry and the memory notice.
#include "dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "console.h"
#include "eingabe.h"
#include "felder.h"
#include "sichern.h"
#include "util.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vok_save.h"
#include "vok_lock.h"

int16_t Aufruf = 0;
DUMMY Input;

namespace {

constexpr std::size_t SPRACHE_CAP = 40;  // language names typed for a new database

// After a new entry (B) or a change (C) joined the entry with the same word: the meanings that
// did not fit are said in the form, with a key, so none is dropped without a word.
void ausgelassene_melden() {
    const VokMergeReport& r = vok_db_last_merge();
    if (r.left_out == 0) return;
    console_discard_typeahead();
    // Below the form's question (row 21 in B, 18 in C) and above the last row, where a line
    // end would scroll the form's header off the screen; the text (up to the 59 characters a
    // form takes) on a row of its own, so that it never runs past the 80th column.
    con_at(22, 9, "Nicht aufgenommen (zu lang) :");
    con_at(23, 12, "");
    con_printf("%s", r.left_out_text);
    con_at(24, 9, "Meldung mit Tastendruck best\204tigen ");
    ReadKey();
}

// After J: how many meanings did not fit, in one notice.
void ausgelassene_gezaehlt(long n) {
    if (n == 0) return;
    console_discard_typeahead();
    Titel(" H I N W E I S ");
    if (n == 1)
        con_puts("\n\t1 Bedeutung wurde nicht aufgenommen :\n");
    else
        con_printf("\n\t%ld Bedeutungen wurden nicht aufgenommen :\n", n);
    con_printf("\tBei Eintr\204gen mit demselben Wort war eine l\204nger als %zu Zeichen\n", VOK_MEANING_MAX);
    con_printf("\toder die Liste der Bedeutungen w\204re l\204nger als %zu geworden.\n", VOK_MEANINGS_MAX);
    Bestaetigen();
}

}  // namespace

bool LeseHinweis(const char* name, bool dazugeladen) {
    const VokReadStats st = vok_file_last_read_stats();
    const bool verloren = st.lines_skipped > 0 || st.fields_cut > 0;
    if (!verloren && !st.no_header) return false;
    console_discard_typeahead();
    Titel(" H I N W E I S ");
    const std::string gezeigt = con_name_to_cp437(name);
    con_printf("\n\tDie Datei %s\n", gezeigt.c_str());
    if (!verloren) {
        // Nothing is lost: the names in the header above go into the header line at the save.
        con_puts("\that keine Kopfzeile : ihre erste Zeile ist ein Eintrag.\n\n");
        if (dazugeladen) {
            con_puts("\tDie Sprachnamen bleiben, wie sie oben stehen.\n");
        } else {
            con_puts("\tDie Sprachnamen bleiben, wie sie oben stehen ;\n");
            con_puts("\tdas n\204chste Sichern schreibt sie als Kopfzeile in die Datei.\n");
        }
        Bestaetigen();
        return true;
    }
    // What the reader left out is gone from the file at the next save: say so before.
    con_puts("\tkonnte nicht vollst\204ndig gelesen werden :\n\n");
    con_printf("\t   \232bersprungene Zeilen : %ld\n", st.lines_skipped);
    con_printf("\t   Gek\201rzte Felder      : %ld\n", st.fields_cut);
    if (st.no_header) con_puts("\t   Keine Kopfzeile      : Sprachnamen wie oben\n");
    // A file merged in is never written: what was left out is only missing from the list.
    con_puts(dazugeladen ? "\n\tSie wurden nicht dazugeladen.\n"
                         : "\n\tBeim n\204chsten Sichern fehlen sie in der Datei.\n");
    con_puts("\tWelche Zeilen es sind, zeigt :\n\n");
    con_printf("\t   vokabel-tool check %s\n", gezeigt.c_str());
    Bestaetigen();
    return true;
}

void TeillisteVerwerfen(DUMMY* vorher, const Kopfwerte& alt_kopf) {
    DeleteAb(vorher);
    Teilliste = false;
    kopfwerte_zurueck(alt_kopf);
    console_discard_typeahead();
    Titel("Einlesen/Erstellen ");
    con_printf("\n\tDie Datei %s\n", con_name_to_cp437(Aktuelles_File).c_str());
    con_puts("\tkonnte aus Speichermangel nur zum Teil gelesen werden.\n");
    con_puts("\tSie wird nicht geladen, damit sie nicht \201berschrieben wird.\n");
    Aktuelles_File[0] = 0;
    vok_unlock();  // not worked on: another start on it need not hear of this program
    Bestaetigen();
}

int16_t MemoryInfo() {
    console_discard_typeahead();
    Titel("DAS WARS DANN ");
    con_puts("\tOh jeh kein freier Speicher mehr \n");
    con_puts("\tAbhilfe :\n\tSchaffen kleinerer Dateien \n");
    con_puts("\teventuelle RAM Disk entfernen \n");
    Bestaetigen();
    return 1;
}

void LeseAnzeigeEinrichten() {
    vok_file_set_screen({Titel, [] { MemoryInfo(); }});
}

void PrintDatensatz(const DUMMY* P) {
    con_at(12, 8, " ");
    con_printf("Oberbegriff : %s", P->Thema);
    con_at(12, 40, " ");
    con_printf("Wortgruppe  : %s", P->Art);
    con_at(13, 8, " ");
    for (std::size_t i = 0, n = std::strlen(P->Art) + 46; i < n; ++i) con_putch('=');
    con_at(15, 8, "1. Sprache : ");
    con_printf("%s", Sprache1);
    con_at(15, 30, " ");
    con_printf("%s %s ", P->Artikel1, P->Sprache1);
    con_at(17, 8, "2. Sprache : ");
    con_printf("%s", Sprache2);
    con_at(17, 30, " ");
    con_printf("%s %s\n\n", P->Artikel2, P->Sprache2);
}

int16_t SelectDb() {
    char filename[FILE_CAP];
    char ls1[SPRACHE_CAP];
    char ls2[SPRACHE_CAP];
    // What tastatur_datei holds: a longer name would be cut and load another file.
    char tastfile[TASTATUR_CAP];

    Titel(" DATENBANK  AUSWAHL ");
    con_puts("\n");
    con_puts("\n");
    con_puts("Eingabe der zu \n");
    con_puts("bearbeitenden  \n");
    con_puts("Sprach Datei \n\n");
    if (EingabeName(filename, sizeof filename, true) == -1) return -1;

    // Escape at the notice of another running vokabel: the old data stay as they are.
    if (!AnderesProgrammPruefen(filename, false)) return -1;
    if (Aufruf == 17 || Aktuelles_File[0] != 0) {
        // Emptying the list without a save would lose the data for good.
        if (Anzahl_Changes > 0 && Aktuelles_File[0] != 0 && Sichern() != 1) return -1;
        // Without a file name there is nowhere to save: unsaved entries stay in the list
        // and go into the chosen file, as on a first selection.
        if (Anzahl_Changes <= 0 || Aktuelles_File[0] != 0) {
            DeleteAb(nullptr);
            Anzahl_Changes = 0;
        }
    }
    Aufruf = 17;

    str_copy(Aktuelles_File, sizeof Aktuelles_File, filename);
    DateiSperren(Aktuelles_File);
    Titel("Einlesen/Erstellen ");
    con_puts("\n");

    DUMMY* vorher = Data_Last_Entry;
    const Kopfwerte alt_kopf = kopfwerte_sichern();

    long gelesen = ReadVokFile(Aktuelles_File, VokReadInto::new_list);
    // A partial list must never be saved over the complete file.
    if (Teilliste) {
        TeillisteVerwerfen(vorher, alt_kopf);
        return -1;
    }
    // A file that turned out to hold no entry goes on to the creation: on its own screen.
    if (gelesen != -1 && LeseHinweis(Aktuelles_File) && gelesen == 0) Titel("Einlesen/Erstellen ");
    if (NachDemLaden(Aktuelles_File, Dazuladen)) return 1;
    if (gelesen > 0) return 1;

    con_puts("\n                Erstellen einer neuen Datenbank \n\n");
    con_puts("\n       Eingabe des Namens der 1. Sprache : ");
    if (EingabeSprachname(ls1, sizeof ls1) == -1) return -1;
    con_puts("\n       Eingabe des Namens der 2. Sprache : ");
    if (EingabeSprachname(ls2, sizeof ls2) == -1) return -1;

    con_puts("\n\n");
    con_puts("\t  Soll eine bestimmete Funktionstastenbelegung geladen werden ? \n");
    con_puts("\t  (RET)  Verwendung der Systembelegung \n");
    con_puts("\t  ()     Verwendung einer anderen \n");
    if (!ReadConfirm()) {
        con_puts("\tEingabe des Datei, in der die Tastenbelegung gespeichert ist : ");
        if (EingabeWort(tastfile, sizeof tastfile) == -1) return -1;
        str_copy(tastatur_datei, sizeof tastatur_datei, tastfile);
        read_tasten_bei(tastatur_datei, Aktuelles_File);
    }
    str_copy(Sprache1, sizeof Sprache1, ls1);
    str_copy(Sprache2, sizeof Sprache2, ls2);
    return 1;
}

int16_t load_into() {
    char filename[FILE_CAP];
    Titel(" Laden von Daten ");
    con_puts("\n");
    con_puts("\n");
    con_puts("Eingabe der zu \n");
    con_puts("hinzuzuladenden\n");
    con_puts("Sprach Datei \n\n");
    if (EingabeName(filename, sizeof filename, true) == -1) return -1;
    return Dazuladen(filename);
}

int16_t Dazuladen(const char* filename) {
    vok_db_merge_left_out();  // what B and C left out was said there
    const long read = ReadVokFile(filename, VokReadInto::merge);
    vok_db_merge_end();
    if (read != -1 && vok_db_merge_ran_out()) MemoryInfo();  // said already when the read stopped
    LeseHinweis(filename, true);
    ausgelassene_gezaehlt(vok_db_merge_left_out());
    return 1;
}

int16_t Maske() {
    con_at(11, 12, Sprache1);
    con_at(11, 26, " Wort           :  ");
    if (Eingabe(s1, sizeof s1) == -1) return -1;
    con_at(12, 26, " Artikel        :  ");
    if (Eingabe(a1, sizeof a1) == -1) return -1;
    con_at(14, 12, Sprache2);
    con_at(14, 26, " Wort           :  ");
    if (Eingabe(s2, FORM_S2_CAP) == -1) return -1;
    con_at(15, 26, " Artikel        :  ");
    if (Eingabe(a2, sizeof a2) == -1) return -1;
    con_at(17, 12, "Oberbegriff (Lektion/Thema)   :  ");
    if (Eingabe(thema, sizeof thema) == -1) return -1;
    con_at(18, 12, "Wortgruppe  (S,V,E,P,A,I,X)   :  ");
    if (Eingabe(art, sizeof art) == -1) return -1;
    return 1;
}

int16_t DatenEingabe() {
    anzahl_test = 0;
    anzahl_fehler = 0;
    last_fehler_flag = -1;
    if (Aktuelles_File[0] == 0) SelectDb();
    for (;;) {
        Titel("D A T E N E I N G A B E ");
        if (Maske() == -1) return 1;
        con_puts("\n\n\n              ( RET ) Werte Ok      ( )  Cancel   \n\n");
        if (!ReadConfirm()) continue;
        if (AddDatensatz() == -1) {
            MemoryInfo();
            return -1;
        }
        ausgelassene_melden();
        CountChange();
        Sicherheitskopie();
    }
}

int16_t UpdateDb(DUMMY* P) {
    struct Feld {
        int row;
        const char* sprache;  // language name before the row's first label, or nullptr
        const char* label;
        const char* wert;
        char* ziel;
        std::size_t cap;
    };
    const Feld felder[] = {
        {11, Sprache1, "Wort       : ", P->Sprache1, s1, sizeof s1},
        {12, nullptr, "Artikel    : ", P->Artikel1, a1, sizeof a1},
        {13, Sprache2, "Wort       : ", P->Sprache2, s2, FORM_S2_CAP},
        {14, nullptr, "Artikel    : ", P->Artikel2, a2, sizeof a2},
        {15, nullptr, "Oberbegriff: ", P->Thema, thema, sizeof thema},
        {16, nullptr, "Wortgruppe: ", P->Art, art, sizeof art},
    };
    Titel(" UPDATE von Records ");
    for (const Feld& f : felder) {
        if (f.sprache) con_at(f.row, 2, f.sprache);
        con_at(f.row, 12, f.label);
        con_printf("<%s>", f.wert);
        con_at(f.row, 50, ": ");
        if (Eingabe(f.ziel, f.cap) == -1) return -1;
    }
    con_puts("\n\n              (RETURN)  Werte ok     ( ) Cancel ");
    if (!ReadConfirm()) return -1;

    if (s1[0] == 0) str_copy(s1, sizeof s1, P->Sprache1);
    if (s2[0] == 0) str_copy(s2, sizeof s2, P->Sprache2);
    if (a1[0] == 0) str_copy(a1, sizeof a1, P->Artikel1);
    if (a2[0] == 0) str_copy(a2, sizeof a2, P->Artikel2);
    if (thema[0] == 0) str_copy(thema, sizeof thema, P->Thema);
    if (art[0] == 0) str_copy(art, sizeof art, P->Art);
    // The changed entry keeps its own statistics, not what the globals last held.
    anzahl_test = P->Anzahl_Test;
    anzahl_fehler = P->Anzahl_Fehler;
    last_fehler_flag = P->Last_Fehler_Flag;
    if (ChangeDatensatz(P) == -1) {
        MemoryInfo();  // the store kept the old entry
        return -1;
    }
    ausgelassene_melden();
    return 1;
}

int16_t SuchDb() {
    if (Aktuelles_File[0] == 0) SelectDb();
    int16_t Ende = -1;
    int16_t Interaktiv = 1;
    int16_t Suche = -1;
    DUMMY* pVok = nullptr;
    while (Ende == -1) {
        if (Interaktiv == 1) {
            Input.Next = Root.Next;
            Titel("SEARCH / UPDATE von Daten");
            if (Maske() != 1) return 1;
            con_puts("\n\n                ( RET ) Suchen         ( ) Cancel      \n");
            uint16_t key = ReadKey();
            con_puts("\n\n");
            Suche = key_confirms(key) ? 1 : -1;
        }
        if (Suche != 1) continue;

        pVok = FindDatensatz(&Input);
        if (!pVok) {
            con_puts("\n \tKeine weiteren Daten gefunden \n");
            con_puts("\n\n        ( RET ) Neue Suche          (ESC) Abbruch     \n\n");
        } else {
            Titel("Anzeige des gefunden Datensatz ");
            PrintDatensatz(pVok);
            con_puts("\n\n    ( RET ) Next    (ESC) Abbruch    (S) Neue Suche  (D) Delete   (U) Update \n\n");
        }

        uint8_t wahl = key_char(ReadKey());
        switch (wahl) {
        case 27:
            Ende = 1;
            break;
        case 13:
            if (pVok) {
                Input.Next = pVok->Next;
                Interaktiv = -1;
                Suche = 1;
            } else {
                Input.Next = Root.Next;
                Interaktiv = 1;
            }
            break;
        case 'S': case 's':
            Interaktiv = 1;
            Input.Next = Root.Next;
            break;
        case 'D': case 'd':
        case 'U': case 'u': {
            if (!pVok) break;
            DUMMY* save_ptr = pVok;
            Input.Next = save_ptr->Next;
            // The look-ahead decides before the entry goes whether browsing goes on.
            pVok = FindDatensatz(&Input);
            if (pVok) {
                Interaktiv = -1;
                Suche = 1;
            } else {
                Interaktiv = 1;
            }
            if (wahl == 'D' || wahl == 'd') {
                DeleteDatensatz(save_ptr);
                // Counted here, not in the store: emptying the list for another file is no change.
                CountChange();
            } else {
                // The update screen types into the working fields: keep the pattern.
                const Arbeitsfelder muster = arbeitsfelder_sichern();
                UpdateDb(save_ptr);
                arbeitsfelder_zurueck(muster);
            }
            break;
        }
        default:
            break;
        }
    }
    return 1;
}

int16_t ResetDb() {
    int16_t Interaktiv = 1;
    anzahl_test = 0;
    anzahl_fehler = 0;
    last_fehler_flag = -1;
    for (;;) {
        if (Interaktiv == 1) {
            Input.Next = Root.Next;
            Titel("Zur\201cksetzen der Lernkontrollen");
            if (Maske() != 1) return 1;
        }
        DUMMY* pVok = FindDatensatz(&Input);
        if (!pVok) {
            Input.Next = Root.Next;
            Interaktiv = 1;
        } else {
            UpdateDatensatz(pVok);
            Input.Next = pVok->Next;
            Interaktiv = -1;
        }
    }
}

void SetLektion() {
    Titel("LERNEN  Auswahl der Lektion");
    con_puts("\n     Setzen einer Lektion bewirkt folgendes :\n");
    con_puts("\n     Bei der Eingabe von Datens\204tzen wird dieser Name \201bernommen");
    con_puts("\n     Falls kein aktueller Name eingegeben wird .");
    con_puts("\n\n     Falls eine Lektion gesetzt beziehen sich die Lernprogramme\n");
    con_puts("     sowie der Reportgenerator auf diese Lektion \n");
    con_puts("\n\n   Auswahl der Lektion :");
    // No longer than a topic: a longer lesson would be cut in the entries typed under it,
    // and learning it would then find none of them.
    Eingabe(Lektion, THEMA_CAP);
    mask_separators(Lektion);  // as the topics it is compared with, which take it when empty
    if (Lektion[0] == 0) std::strcpy(Lektion, "-");
}
