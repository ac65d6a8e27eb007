// The quiz of one entry, the learning menu, the quiz direction and the six selection modes.
#include "learn.h"

#include <cstdio>
#include <cstring>

#include "console.h"
#include "dialog.h"
#include "eingabe.h"
#include "review_log.h"
#include "util.h"
#include "vok_db.h"

namespace {

// The counts are 16-bit: an entry asked 32767 times stays there instead of turning negative,
// which would make it look new and drop it out of every selection but "never asked".
int16_t plus_eins(int16_t n) { return n < INT16_MAX ? int16_t(n + 1) : n; }

// Reads the continue question's key: only Return goes on.
int16_t weiter_fragen() {
    con_at(20, 20, " ");
    con_puts(" (RET)  Weitermachen   () Abbrechen \n");
    uint16_t key = ReadKey();
    con_puts("\n\n");
    return key_confirms(key) ? -1 : 1;
}

// The review log of the current mode run: every judged answer goes there as it is given.
ReviewLogWriter lauf_log;

void protokolliere(const DUMMY* entry, bool richtig) {
    if (Aktuelles_File[0] == 0) return;  // nothing loaded, nothing to keep beside
    const std::string name = review_log_name(Aktuelles_File);
    if (lauf_log.path != name) {
        review_log_close(lauf_log);
        lauf_log = ReviewLogWriter{};
        lauf_log.path = name;
    }
    const ReviewAnswer a{Richtung == 1 ? 2 : 1, entry->Sprache1, entry->Artikel1, entry->Art,
                         richtig ? Rating::Good : Rating::Again, false};
    review_log_append(lauf_log, review_log_line(review_log_stamp_now(), a));
}

// The end of a run: the log is synced, and a log that could not be written is said once.
// The quiz itself went on without it.
void protokoll_beenden() {
    if (lauf_log.path.empty()) return;
    review_log_close(lauf_log);
    const bool gescheitert = lauf_log.failed;
    lauf_log = ReviewLogWriter{};
    if (gescheitert) {
        console_discard_typeahead();
        con_puts("\n Das Lernprotokoll lie\341 sich nicht schreiben  (Taste) \n");
        ReadKey();
    }
}

const char ENDE_KURZ[] = "\n \nKeine Datensaetze mehr vorhanden  (Taste) \n";
const char ENDE_TAB[] = "\n \n\t  Keine Datensaetze mehr vorhanden  (Taste) \n";

// One run of a mode: every qualifying entry once, in list order, never going back.
void lerne(const char* titel, Auswahl auswahl, const char* ende_text) {
    DUMMY* P = Root.Next;
    int16_t Ende = -1;
    while (Ende == -1) {
        Titel(titel);
        P = NextAuswahl(P, auswahl);
        if (!P) {
            con_puts(ende_text);
            ReadKey();
            break;
        }
        Ende = HandleLearn(P);
        P = P->Next;
    }
    protokoll_beenden();
}

}  // namespace

bool in_lektion(DUMMY* P) { return Lektion[0] == '-' || Match(P->Thema, Lektion) == 1; }

bool AuswahlLastFalse(DUMMY* P) { return P->Last_Fehler_Flag == 1 && in_lektion(P); }
bool AuswahlNotYet(DUMMY* P) { return P->Anzahl_Test == 0 && in_lektion(P); }
// "Fehlergrad >30": the quotient is truncated, so 1 wrong of 3 does not count, 1 of 2 does.
bool AuswahlSchwierig(DUMMY* P) { return P->Anzahl_Fehler > P->Anzahl_Test / 3 && in_lektion(P); }
bool AuswahlFalse(DUMMY* P) { return P->Anzahl_Fehler > 0 && in_lektion(P); }
bool AuswahlImmer(DUMMY* P) { return P->Anzahl_Test == P->Anzahl_Fehler && in_lektion(P); }
// A lesson "-" is matched too: it finds the entries typed in while no lesson was set.
bool AuswahlLektion(DUMMY* P) { return Match(P->Thema, Lektion) == 1; }

DUMMY* NextAuswahl(DUMMY* P, Auswahl auswahl) {
    while (P && !auswahl(P)) P = P->Next;
    return P;
}

int16_t HandleLearn(DUMMY* entry) {
    // The answer fields are the quiz's own: it must not touch the working fields. Each holds
    // as much as the asked side of an entry can store.
    char wort1[WORT_CAP] = "";
    char wort2[S2_CAP] = "";
    char artikel1[KURZ_CAP] = "";
    char artikel2[KURZ_CAP] = "";

    const bool frage_sprache2 = Richtung == 1;
    const char* zeig_artikel = frage_sprache2 ? entry->Artikel1 : entry->Artikel2;
    const char* zeig_wort = frage_sprache2 ? entry->Sprache1 : entry->Sprache2;
    char* wort = frage_sprache2 ? entry->Sprache2 : entry->Sprache1;
    char* artikel = frage_sprache2 ? entry->Artikel2 : entry->Artikel1;
    const char* sprache = frage_sprache2 ? ::Sprache2 : ::Sprache1;
    char* antwort = frage_sprache2 ? wort2 : wort1;
    const std::size_t antwort_cap = frage_sprache2 ? sizeof wort2 : sizeof wort1;
    char* antwort_artikel = frage_sprache2 ? artikel2 : artikel1;
    const std::size_t artikel_cap = frage_sprache2 ? sizeof artikel2 : sizeof artikel1;

    con_printf("\t\t%s %s \n", zeig_artikel, zeig_wort);

    con_printf("\n        %s Wort        : ", sprache);
    if (Eingabe(antwort, antwort_cap) == -1) return 1;
    if (artikel[0] != '-') {
        con_printf("\n        %s Artikel     : ", sprache);
        if (Eingabe(antwort_artikel, artikel_cap) == -1) return 1;
    }
    const int16_t Status = BewerteAntwort(wort, artikel, antwort, antwort_artikel);

    const DUMMY S = *entry;
    if (Status == 1) {
        con_puts("\n\n\t!!!!!!\tAntwort war richtig !!!!!!!!!! \n\n");
    } else {
        con_puts("\033[2J");
        con_at(10, 20, "*******  Antwort war falsch ****** ");
        PrintDatensatz(entry);
    }
    BucheAntwort(entry, S, Status == 1);
    protokolliere(entry, Status == 1);
    return weiter_fragen();
}

int16_t BewerteAntwort(char* wort, char* artikel, char* antwort, char* antwort_artikel) {
    if (artikel[0] == '-') return is_in(wort, antwort, ',');
    if (gleich(wort, antwort) == -1) return is_in(wort, antwort, ',');
    return gleich(artikel, antwort_artikel);
}

void BucheAntwort(DUMMY* entry, const DUMMY& vorher, bool richtig) {
    anzahl_test = plus_eins(vorher.Anzahl_Test);
    anzahl_fehler = richtig ? vorher.Anzahl_Fehler : plus_eins(vorher.Anzahl_Fehler);
    last_fehler_flag = richtig ? -1 : 1;
    UpdateDatensatz(entry);
}

void SetRichtung() {
    for (;;) {
        Titel("Auswahl der Abfragerichtung");
        con_printf("   (A) Abfrage %s -> %s  \n", Sprache1, Sprache2);
        con_printf("   (B) Abfrage %s -> %s  \n", Sprache2, Sprache1);
        con_puts("   (E) Ende \n\n");
        con_puts("         Eingabe :");
        const char Antwort = char(key_char(ReadKey()));
        con_puts("\n\n");
        switch (Antwort) {
        case 'A': case 'a': Richtung = 1; return;
        case 'B': case 'b': Richtung = 2; return;
        case 'E': case 'e': case 27: Richtung = 0; return;
        default: break;
        }
    }
}

const Lernmodus* lernmodus(const char* name) {
    for (const Lernmodus& m : LERNMODI)
        if (std::strcmp(m.name, name) == 0) return &m;
    return nullptr;
}

const Lernmodus* modus_zur_taste(char taste, char Lernmodus::*menue) {
    const char gross = taste >= 'a' && taste <= 'z' ? char(taste - 'a' + 'A') : taste;
    for (const Lernmodus& m : LERNMODI)
        if (m.*menue == gross) return &m;
    return nullptr;
}

void LearnModus(const Lernmodus& modus) {
    if (modus.ganze_lektion && Lektion[0] == '-') SetLektion();
    lerne(modus.lern_titel, modus.auswahl, modus.ende_mit_tab ? ENDE_TAB : ENDE_KURZ);
}

void LearnDialog() {
    if (Aktuelles_File[0] == 0) SelectDb();
    int16_t Ende = -1;
    while (Ende == -1) {
        Titel("L E R N D I A L O G ");
        con_puts("\t\tEs stehen folgende Lernprogramme zur Auswahl \n\n");
        for (const Lernmodus& m : LERNMODI)
            if (!m.ganze_lektion) con_printf("   \t\t(%c) : %s\n", m.lern_taste, m.lern_zeile);
        con_puts("   \t\t(G) : Setzen der Lektion \n");
        for (const Lernmodus& m : LERNMODI)
            if (m.ganze_lektion) con_printf("   \t\t(%c) : %s\n", m.lern_taste, m.lern_zeile);
        con_puts("   \t\t(I) : Setzen der Abfrage Richtung \n");
        con_puts("   \t\t(E) : Ende \t\n\n ");
        con_puts("         Eingabe ");
        const char Antwort = char(key_char(ReadKey()));
        con_puts("\n\n");
        if (const Lernmodus* m = modus_zur_taste(Antwort, &Lernmodus::lern_taste)) {
            LearnModus(*m);
            continue;
        }
        switch (Antwort) {
        case 'G': case 'g': SetLektion(); break;
        case 'I': case 'i': SetRichtung(); break;
        case 'E': case 'e': case 27: Ende = 1; break;
        default: break;
        }
    }
}
