// The whole program in-process: arbitrary key streams drive the main menu and every dialog
// on a small loaded list.
//
// Every two input bytes (k, v) make one key: k % 16 picks its kind (letters, menu letters,
// Return, Escape, Backspace, F-keys, digits and signs, control keys, any byte, any 16-bit
// code) and v picks the key of that kind. A first pair 0x0F 0x00 starts without a file; a
// last odd byte makes the store run out of memory at that allocation. The program runs in
// a scratch folder that is emptied for every input; no key that would type "/" reaches it,
// so every file name it is given stays in that folder. (Give libFuzzer absolute paths all
// the same: a crash leaves the process in the scratch folder.)
//
// Before every key the program reads, the list is checked: links both ways, Data_Last_Entry,
// Root, every text terminated within its field; no more than one entry lost per key except
// where another file was loaded; the order kept where the list was in order; and after each
// save that did not report a failure (H, E, Escape and Return, the safety copy, choosing
// another file) the file holds exactly the list.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "checks.h"
#include "console.h"
#include "eingabe.h"
#include "report.h"
#include "test_seams.h"
#include "test_state.h"
#include "util.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vokabel.h"

namespace {

const char kFile[] = "test.vok";

const char kVokabeln[] =
    "Deutsch Englisch tasten.fkt\r\n"
    "Abend|der|evening|the|Zeit|Sub.| 2 1 1 \r\n"
    "Apfel|der|apple|the|Essen|Sub.| 0 0 -1 \r\n"
    "Bank|die|bank,bench|the|Stadt|Sub.| 5 3 -1 \r\n"
    "gehen|-|go,walk|-|Verben|Verb| 1 1 1 \r\n"
    "Haus|das|house|the|Stadt|Sub.| 3 0 -1 \r\n"
    "schnell|-|fast,quick|-|-|Adv.| 0 0 -1 \r\n"
    "T\201r|die|door|the|Haus|Sub.| 4 4 1 \r\n"
    "Zug|der|train|the|Reise|Sub.| 1 0 -1 \r\n";
const char kZweite[] =
    "Deutsch Englisch tasten.fkt\r\n"
    "Bank|die|shore|the|Natur|Sub.| 0 0 -1 \r\n"
    "Baum|der|tree|the|Natur|Sub.| 0 0 -1 \r\n"
    "Haus|das|home|the|Stadt|Sub.| 0 0 -1 \r\n";
const char kTasten[] = "132 148 129 142 153 154 225 0 0 0\r\n0 0 0 0 0 0 0 0 0 0\r\n";

uint16_t key_from(uint8_t k, uint8_t v) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const char menu[] = "ABCDEFGHIJQSU";
    static const char signs[] = " 0123456789,.-*?#@|_";
    static const uint16_t special[] = {KEY_CTRL_RETURN, KEY_CTRL_BACKSPACE, KEY_CTRL_H, KEY_TAB,
                                       make_key(72, 0), make_key(80, 0), make_key(45, 0), make_key(94, 0)};
    switch (k % 16) {
    case 0: case 1: case 2: case 3: return key_for_char(uint8_t(letters[v % 52]));
    case 4: case 5: {
        const char c = menu[v % 13];
        return key_for_char(uint8_t(v & 0x80 ? c + 32 : c));
    }
    case 6: case 7: return KEY_RETURN;
    case 8: return KEY_ESC;
    case 9: return KEY_BACKSPACE;
    case 10: return key_f(1 + v % 10);
    case 11: return key_shift_f(1 + v % 10);
    case 12: return key_for_char(uint8_t(signs[v % 20]));
    case 13: return special[v % 8];
    case 14: return key_for_char(v ? v : ' ');
    default: return make_key(uint8_t(k), v);
    }
}

// What the line editor would store for a key, 0 for nothing.
uint8_t typed_char(uint16_t key) {
    const int16_t cell = CheckFktTaste(key);
    return cell >= 1 ? uint8_t(fkt[cell] & 0xFF) : key_char(key);
}

void empty_folder() {
    DIR* d = opendir(".");
    if (!d) fuzz_fail("opendir of the scratch folder");
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    for (const std::string& n : names) std::remove(n.c_str());
}

bool terminated(const char* text, std::size_t cap) { return std::memchr(text, 0, cap) != nullptr; }

bool any_shiftable_word() {
    for (const DUMMY* p = Root.Next; p; p = p->Next)
        if (p->Sprache1[0] == ' ' || p->Sprache1[0] == '\t') return true;
    return false;
}

bool ends_with(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// What the checks between two keys remember of the key before.
struct Watch {
    ConsoleScript* script = nullptr;
    std::size_t entries = 0;
    int order = 2;
    bool shiftable = false;  // an entry's word began with a blank: trimming may move it
    bool menu_read = false;  // the last key went to the main menu
    bool quit_asked = false; // the last key answered whether to save before leaving
    uint16_t last_key = 0;
    // The list as the file would hold it, where, and whether it had unsaved changes.
    std::string image;
    std::string file;
    int16_t changes = 0;
};
Watch watch;

void check_saved(const char* when) {
    const std::string image = fuzz_read_file(Aktuelles_File);
    FUZZ_CHECK(image == fuzz_file_image(), std::string(when) + ": the file does not hold the list; it holds " +
                                               printable(image) + "\nthe list is " + printable(fuzz_file_image()));
}

void between_keys() {
    ConsoleScript& s = *watch.script;
    // The screen since the last key, in UTF-8; the menu letters and titles are ASCII.
    const std::string seg = s.output;
    s.output.clear();
    const std::string at = "before key " + std::to_string(s.next) + " (last key " + std::to_string(watch.last_key) + ")";

    // Never a "/" into a name: a function key's character can change with the table loaded.
    if (s.next < s.keys.size() && typed_char(s.keys[s.next]) == '/') s.keys[s.next] = key_for_char('-');

    const std::size_t n = fuzz_check_list(at.c_str());
    FUZZ_CHECK(fkt[0] == 0, at + ": cell 0 of the key table");
    FUZZ_CHECK(Anzahl_Changes >= 0, at + ": Anzahl_Changes " + std::to_string(Anzahl_Changes));
    FUZZ_CHECK(terminated(Aktuelles_File, sizeof Aktuelles_File) && terminated(Sprache1, sizeof Sprache1) &&
                   terminated(Sprache2, sizeof Sprache2) && terminated(tastatur_datei, sizeof tastatur_datei),
               at + ": a global text is not terminated");

    const bool loaded = has(seg, "Einlesen/Erstellen");  // the selection emptied the list
    FUZZ_CHECK(loaded || n + 1 >= watch.entries,
               at + ": " + std::to_string(watch.entries) + " entries became " + std::to_string(n));
    const int order = fuzz_list_order();
    // A new entry may weigh the same as its neighbour without being the same word (both
    // stay): an ascending list may gain equal neighbours, but never fall out of order.
    FUZZ_CHECK(loaded || watch.shiftable || order >= std::min(watch.order, 1),
               at + ": the list fell out of order (" + std::to_string(watch.order) + " -> " + std::to_string(order) + ")");

    // A save that worked leaves the file holding the list.
    const uint8_t c = key_char(watch.last_key);
    if (watch.menu_read && (c == 'H' || c == 'h') && !has(seg, "nicht gesichert")) check_saved("after H");
    if (has(seg, "S I C H E R H E I T S K O P I E") && Anzahl_Changes == 0) check_saved("after the safety copy");
    // Choosing another file saves the changes of the one before, unless it says otherwise.
    if (loaded && watch.changes > 0 && !watch.file.empty() && !has(seg, "nicht gesichert")) {
        const std::string image = fuzz_read_file(watch.file);
        FUZZ_CHECK(image == watch.image, at + ": choosing another file did not save " + watch.file + "; it holds " +
                                             printable(image) + "\nthe list was " + printable(watch.image));
    }

    watch.entries = n;
    watch.order = order;
    watch.shiftable = any_shiftable_word();
    watch.menu_read = ends_with(seg, "Wahl : ");
    watch.quit_asked = has(seg, "Sollen die Daten gesichert werden");
    watch.last_key = s.next < s.keys.size() ? s.keys[s.next] : KEY_ESC;
    watch.image = fuzz_file_image();
    watch.file = Aktuelles_File;
    watch.changes = Anzahl_Changes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Only while the program runs: libFuzzer reads and writes its corpus by relative names.
    static const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home < 0 || chdir(fuzz_scratch_dir().c_str()) != 0) fuzz_fail("chdir into the scratch folder");
    empty_folder();
    fuzz_write_file(kFile, kVokabeln, sizeof kVokabeln - 1);
    fuzz_write_file("zweit.vok", kZweite, sizeof kZweite - 1);
    fuzz_write_file("tasten.fkt", kTasten, sizeof kTasten - 1);

    static ConsoleScript script;
    script = ConsoleScript{};
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        uint16_t key = key_from(data[i], data[i + 1]);
        if (key == 0) key = make_key(3, 0);  // the console never delivers a key 0
        script.keys.push_back(key);
    }
    console_use_script(&script);

    reset_program_state();
    // A first key Shift+Tab (which the menu ignores) starts as without a file on the command
    // line: nothing loaded, no file chosen.
    if (size >= 2 && data[0] == 0x0F && data[1] == 0) {
        read_tasten("tasten.fkt");
    } else {
        if (ReadVokFile(kFile, VokReadInto::new_list) != 8) fuzz_fail("the fixture did not load");
        str_copy(Aktuelles_File, sizeof Aktuelles_File, kFile);
        read_tasten(tastatur_datei);
        FUZZ_CHECK(fuzz_list_order() == 2, "the fixture is in order");
    }

    // An odd last byte: the store runs out of memory at that allocation from now on.
    if (size % 2 == 1) vok_db_fail_allocation_after(data[size - 1]);

    watch = Watch{};
    watch.script = &script;
    watch.entries = fuzz_check_list("at the start");
    script.before_key = between_keys;
    script.output.clear();

    Hauptmenue();

    const std::string seg = script.output;
    script.output.clear();
    fuzz_check_list("after the main menu returned");
    FUZZ_CHECK(Lektion[0] != 0 && terminated(Lektion, sizeof Lektion), "Lektion is never empty");
    FUZZ_CHECK(Report_Datei == nullptr, "a report file was left open");
    // Left through "E" with changes: the file was saved, or the menu would still be running.
    const uint8_t c = key_char(watch.last_key);
    if (watch.menu_read && (c == 'E' || c == 'e') && Anzahl_Changes > 0) check_saved("after E");
    // Left through Escape and Return: saved likewise.
    if (watch.quit_asked && c == 13) check_saved("after Escape and Return");

    script.before_key = nullptr;
    reset_program_state();
    if (fchdir(home) != 0) fuzz_fail("chdir back");
    return 0;
}
