// The save as the user meets it: questions, failure screens, another name, the notices of
// another running program and of a recovery copy.
#include "sichern.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "console.h"
#include "eingabe.h"
#include "state.h"
#include "titel.h"
#include "util.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vok_save.h"
#include "vok_lock.h"
#include "vok_recovery.h"

namespace {

constexpr int16_t SICHERUNG_AB = 40;  // changes that trigger the safety copy
int16_t sicherung_verfehlt = -1;     // the count at a safety copy that was not written

// Text rows of the notices begin at column 9 (a tab) and end before the last column, which
// would wrap on some terminals.
constexpr std::size_t ZEILE_BIS = 79;
constexpr std::size_t EINZUG = 8;
constexpr std::size_t ZEILEN_HOECHSTENS = 4;

// text in rows of at most breite bytes, each cut after the last separator that leaves the row
// at least half full (a blank as separator is dropped), else at breite. A text too long for
// ZEILEN_HOECHSTENS rows loses its beginning, for which "..." stands: the end of a path names
// the file.
std::vector<std::string> in_zeilen(const std::string& text, std::size_t breite, char trenner) {
    std::vector<std::string> zeilen;
    std::size_t pos = 0;
    while (text.size() - pos > breite) {
        std::size_t laenge = breite;
        std::size_t weiter = breite;
        const std::size_t t = text.rfind(trenner, pos + breite - (trenner == ' ' ? 0 : 1));
        if (t != std::string::npos && t >= pos + breite / 2) {
            laenge = trenner == ' ' ? t - pos : t + 1 - pos;
            weiter = t + 1 - pos;
        }
        zeilen.push_back(text.substr(pos, laenge));
        pos += weiter;
    }
    zeilen.push_back(text.substr(pos));
    if (zeilen.size() <= ZEILEN_HOECHSTENS) return zeilen;
    // Cut at breite only, and where even that needs too many rows, without the beginning.
    const std::size_t platz = ZEILEN_HOECHSTENS * breite;
    const std::string rest = text.size() <= platz ? text : "..." + text.substr(text.size() - (platz - 3));
    zeilen.clear();
    for (std::size_t i = 0; i < rest.size(); i += breite) zeilen.push_back(rest.substr(i, breite));
    return zeilen;
}

// "vorne" and a path on one row where they fit; else the path on rows of its own below.
// The path is the file system's name, shown as code page 437.
void zeige_pfad(const char* vorne, const std::string& name) {
    const std::string v = vorne;
    const std::string pfad = con_name_to_cp437(name.c_str());
    if (EINZUG + v.size() + pfad.size() <= ZEILE_BIS) {
        con_printf("\t%s%s\n", vorne, pfad.c_str());
        return;
    }
    if (!v.empty()) con_printf("\t%s\n", v.substr(0, v.find_last_not_of(' ') + 1).c_str());
    for (const std::string& z : in_zeilen(pfad, ZEILE_BIS - EINZUG, '/')) con_printf("\t%s\n", z.c_str());
}

// "vorne" and a text that goes on, below its own start, on further rows.
void zeige_text(const char* vorne, const std::string& text) {
    const std::string v = vorne;
    bool erste = true;
    for (const std::string& z : in_zeilen(text, ZEILE_BIS - EINZUG - v.size(), ' ')) {
        con_printf("\t%s%s\n", erste ? vorne : std::string(v.size(), ' ').c_str(), z.c_str());
        erste = false;
    }
}

void zeige_fehler(const char* name, const std::string& why) {
    console_discard_typeahead();
    con_puts("\033[2J");
    con_puts("\n\n\n\tDie Daten konnten nicht gesichert werden !\n");
    con_printf("\tDatei : %s\n", con_name_to_cp437(name).c_str());
    if (!why.empty()) con_printf("\tGrund : %s\n", why.c_str());
    Bestaetigen();
}

// Only Return writes over the other program's file.
bool trotzdem_schreiben(const char* name, const std::string& why) {
    console_discard_typeahead();
    con_puts("\033[2J");
    con_printf("\n\n\n\tDie Datei %s\n", con_name_to_cp437(name).c_str());
    con_printf("\t%s.\n", why.c_str());
    con_puts("\tBeim Sichern gehen die Daten in der Datei verloren.\n\n");
    con_puts("\t(RET)  Trotzdem sichern \n");
    con_puts("\t()     Nicht sichern \n");
    return ReadConfirm();
}

// Another name to save under; false for Escape.
bool anderer_name(char* name, std::size_t cap) {
    console_discard_typeahead();
    Titel(" Sichern unter anderem Namen ");
    con_puts("\n");
    con_puts("\n");
    con_puts("Eingabe des Namens, \n");
    con_puts("unter dem gesichert \n");
    con_puts("werden soll (ESC: nicht sichern) \n\n");
    return EingabeName(name, cap) == 1;
}

void zeige_hinweis(const char* name, const VokSaveInfo& info) {
    if (info.note.empty() && info.orig.empty()) return;
    console_discard_typeahead();
    con_puts("\033[2J");
    con_printf("\n\n\n\tDie Daten sind in %s gesichert.\n", con_name_to_cp437(name).c_str());
    if (!info.orig.empty()) zeige_pfad("Die Datei wie gelesen steht in ", info.orig);
    if (!info.note.empty()) zeige_text("Hinweis : ", info.note);
    Bestaetigen();
}

// Why a list that holds only part of its file is not saved into it.
void zeige_teilliste(const char* name) {
    con_puts("\033[2J");
    con_printf("\n\n\n\tDie Datei %s\n", con_name_to_cp437(name).c_str());
    con_puts("\tkonnte aus Speichermangel nur zum Teil gelesen werden.\n");
    con_puts("\tDie Daten werden nicht in sie gesichert, damit sie nicht\n");
    con_puts("\t\201berschrieben wird ; nur unter einem anderen Namen.\n");
    Bestaetigen();
}

}  // namespace

int16_t Sichern() {
    char name[FILE_CAP];
    str_copy(name, sizeof name, Aktuelles_File);
    for (;;) {
        if (Teilliste && std::strcmp(name, Aktuelles_File) == 0) {
            zeige_teilliste(name);
            if (!anderer_name(name, sizeof name)) return -1;
            continue;
        }
        VokSaveInfo info;
        int16_t r = vok_save(name, false, &info);
        bool zeigen = true;
        if (r == VOK_SAVE_CHANGED) {
            zeigen = false;
            if (trotzdem_schreiben(name, info.why)) {
                info = VokSaveInfo();
                r = vok_save(name, true, &info);
                zeigen = true;
            }
        }
        if (r == VOK_SAVE_STOPPED) {
            console_poll();  // acts on the stop signal: the recovery copy, the end
            return -1;
        }
        if (r == VOK_SAVE_OK) {
            if (std::strcmp(name, Aktuelles_File) != 0) {
                str_copy(Aktuelles_File, sizeof Aktuelles_File, name);
                DateiSperren(Aktuelles_File);
                Teilliste = false;  // the list is all of the file it went into
            }
            sicherung_verfehlt = -1;
            zeige_hinweis(name, info);
            return 1;
        }
        if (zeigen) zeige_fehler(name, info.why);
        if (!anderer_name(name, sizeof name)) return -1;
    }
}

void Sicherheitskopie() {
    if (Anzahl_Changes < SICHERUNG_AB) return;
    // After a copy that was not written, the next try waits for another 40 changes.
    if (sicherung_verfehlt >= 0 && Anzahl_Changes >= sicherung_verfehlt &&
        Anzahl_Changes < sicherung_verfehlt + SICHERUNG_AB)
        return;
    con_puts(" \n\n S I C H E R H E I T S K O P I E \n");
    if (Sichern() == 1) {
        Anzahl_Changes = 0;
    } else {
        // Unwritten changes stay counted, so leaving still saves or asks.
        sicherung_verfehlt = Anzahl_Changes;
    }
}

bool AnderesProgrammPruefen(const char* name, bool bei_start) {
    const long pid = vok_lock_holder(name);
    if (pid <= 0) return true;
    console_discard_typeahead();
    con_puts("\033[2J");
    con_printf("\n\n\n\tDie Datei %s\n", con_name_to_cp437(name).c_str());
    con_printf("\twird von einem anderen laufenden %s bearbeitet (Prozess %ld).\n", vok_lock_program(pid), pid);
    con_puts("\tWer sp\204ter sichert, \201berschreibt die Eintr\204ge des anderen.\n\n");
    con_puts(bei_start ? "\t(ESC)  Programm beenden \n" : "\t(ESC)  Datei nicht laden \n");
    con_puts("\t()     Trotzdem laden \n");
    return key_char(ReadKey()) != 27;
}

// Kept also beside another holder, so that a third program is still told of one of us. A lock
// file that is not used is told once per lock file.
void DateiSperren(const char* name) {
    static std::string gesagt;
    std::string why;
    vok_lock(name, nullptr, true, &why);
    if (why.empty()) return;
    const std::string lock = vok_lock_name(name);
    if (lock == gesagt) return;
    gesagt = lock;
    console_discard_typeahead();
    con_puts("\033[2J");
    con_puts("\n\n\n");
    zeige_pfad("Die Sperrdatei ", lock);
    zeige_text("", why + ": sie wird nicht benutzt. Ein anderes laufendes vokabel auf dieser Datei "
                       "wird nicht gemeldet; vor jedem Sichern wird aber gepr\201ft, ob die Datei "
                       "inzwischen ge\204ndert wurde.");
    Bestaetigen();
}

namespace {

std::string zeit_und_groesse(std::time_t when, long long size) {
    char zeit[32] = "";
    if (const std::tm* t = std::localtime(&when)) std::strftime(zeit, sizeof zeit, "%d.%m.%Y %H:%M:%S", t);
    return std::string("vom ") + zeit + ", " + std::to_string(size) + " Bytes";
}

}  // namespace

bool NachDemLaden(const char* name, int16_t (*dazuladen)(const char* file)) {
    const std::vector<VokRecoveryCopy> kopien = vok_find_recoveries(name);
    if (kopien.empty()) return false;
    // The check of the next save stays with the file as read, whatever is read into the list.
    const VokSaveState stand = vok_save_state();
    bool genommen = false;
    for (std::size_t i = 0; i < kopien.size(); ++i) {
        const VokRecoveryCopy& k = kopien[i];
        // The first copy taken replaces the list; every further one, and a copy of a partial
        // list always, is merged in as J merges a file.
        const bool dazu = genommen || k.teilliste;
        struct stat fst;
        const bool datei_da = ::stat(name[0] ? name : "unbenannt.vok", &fst) == 0;
        std::string neu = vok_recovery_decline_name(k.path);
        neu = neu.substr(neu.rfind('/') == std::string::npos ? 0 : neu.rfind('/') + 1);
        console_discard_typeahead();
        con_puts("\033[2J");
        con_puts("\n\n\n");
        zeige_pfad("Zur Datei ", name[0] ? name : "(ohne Namen)");
        if (kopien.size() > 1)
            con_printf("\tgibt es %zu Wiederherstellungskopien mit anderem Inhalt; die %zu. :\n", kopien.size(), i + 1);
        else
            con_puts("\tgibt es eine Wiederherstellungskopie mit anderem Inhalt :\n");
        zeige_pfad("", k.path);
        if (k.teilliste) con_puts("\t(von einer Liste, die nur einen Teil der Datei hielt)\n");
        con_printf("\tKopie : %s\n", zeit_und_groesse(k.mtime, k.size).c_str());
        if (datei_da) con_printf("\tDatei : %s\n\n", zeit_und_groesse(fst.st_mtim.tv_sec, fst.st_size).c_str());
        else con_puts("\tDatei : nicht vorhanden\n\n");
        if (dazu) con_puts("\t(RET)  Kopie dazuladen (wie J: zu den Daten der Liste) \n");
        else con_puts("\t(RET)  Kopie laden (statt der Daten der Datei) \n");
        con_puts("\t()     Kopie nicht laden; sie wird umbenannt in\n");
        zeige_pfad("       ", neu);
        if (!ReadConfirm()) {
            std::string why;
            if (vok_recovery_decline(k.path, &why).empty()) {
                console_discard_typeahead();
                con_puts("\033[2J\n\n\n");
                zeige_pfad("Die Kopie ", k.path);
                con_printf("\tkonnte nicht umbenannt werden (%s).\n", why.c_str());
                Bestaetigen();
            }
            continue;
        }
        if (dazu) {
            dazuladen(k.path.c_str());
            // Taken in, so that the next save writes it into the file.
            if (Anzahl_Changes <= 0) Anzahl_Changes = 1;
        } else {
            DeleteAb(nullptr);
            const long n = ReadVokFile(k.path.c_str(), VokReadInto::new_list);
            // Counted as changes, so that the next save writes the list into the file.
            Anzahl_Changes = int16_t(n < 1 ? 1 : n > INT16_MAX ? INT16_MAX : n);
        }
        vok_save_state_restore(stand);  // the next save goes into the file, not the copy
        vok_recovery_taken(name, k.path);
        genommen = true;
    }
    return genommen;
}

int RetteDaten() {
    if (Anzahl_Changes <= 0) return 0;
    std::string written, why;
    if (!vok_write_recovery(Aktuelles_File, &written, &why)) {
        con_error("vokabel: keine Wiederherstellungskopie geschrieben (%s): die ungesicherten Daten sind verloren\n",
                  why.c_str());
        return 1;
    }
    con_error("vokabel: ungesicherte Daten stehen in %s\n", con_name_to_cp437(written.c_str()).c_str());
    return 0;
}
