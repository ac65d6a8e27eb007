// Every screen that comes only when something went wrong or needs a decision drops the keys
// typed ahead, before it is drawn: the scripted console records where (it keeps the keys, as
// a pipe does), so each case checks that the first key such a screen takes is one typed
// after it appeared. The terminal and the pipe themselves: e2e/test_typeahead.cpp.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "dialog.h"
#include "dialog_helpers.h"
#include "holding_child.h"
#include "learn.h"
#include "in_folder.h"
#include "pty_program.h"
#include "sichern.h"
#include "test_seams.h"
#include "test_state.h"
#include "util.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vok_save.h"
#include "vokabel.h"
#include "vok_lock.h"

using namespace dialog_test;

namespace {

// Each list file in these cases begins with this line. It is joined to the entries at run time,
// inside the lambdas, so one file's text can be varied by a single entry.
const std::string KOPF = "Deutsch Englisch tasten.fkt\r\n";
const std::string HAUS = "Haus|das|house|the|L1|Sub.| 0 0 -1 \r\n";
// The last line has two bars where HAUS has six, so the file loads only in part and brings up the
// notice that it was not read completely.
const std::string DAMAGED = KOPF + HAUS + "kaputt|ohne|Striche\r\n";
// It counts 31 characters, two over the limit, so the meaning is left out while the word Haus
// itself is still found.
const std::string LONG = "a building where people live in";  // more than 29 characters

std::vector<uint16_t> line(const std::string& text) { return keys(text + "\r"); }

// Keys, and the text (UTF-8) of the screen whose first key they begin with; "" for keys
// that answer no such screen.
struct Step {
    // May hold more than the one key the screen takes. Only the position of the first is checked,
    // but the length counts, because it moves the expected position of the steps that follow.
    std::vector<uint16_t> keys;
    // Has to be text that the run's output shows nowhere before this screen, since the test looks
    // for its first appearance. A phrase shared with an earlier screen would fail the check.
    std::string screen;
};

// One way to reach such a screen. The test calls setup first and steps second with the same
// folder, and runs the dialog only after both. The function that setup returns therefore outlives
// setup's own variables and must not refer to them.
struct PointCase {
    const char* name;
    // Sets up the folder and the state; returns what the dialog runs.
    std::function<std::function<void()>(const std::string& dir)> setup;
    std::function<std::vector<Step>(const std::string& dir)> steps;
};

// GoogleTest finds this by the argument's type and prints the name for a failed case, not the raw
// bytes of the struct.
void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

std::function<void()> the_menu() {
    return [] { Hauptmenue(); };
}

// The counter is cleared after the entry is added, so the run starts with no unsaved change
// whatever the adding did to it. A case that needs one sets the counter afterwards.
void with_haus() {
    reset_program_state();
    std::strcpy(Aktuelles_File, "unbenutzt.vok");
    add_entry(Fields("Haus", "house").a1("das").a2("the").thema("L1").art("s"));
    Anzahl_Changes = 0;
}

// Kept outside the cases because the child made in a setup has to hold its lock until the dialog
// has run. The test then resets it, which does nothing for cases that made no child.
std::unique_ptr<HoldingChild> holder;

const PointCase CASES[] = {
    {"MemoryNotice",
     [](const std::string&) {
         with_haus();
         // Armed only after with_haus, so Haus is already in the list and the failure meets the
         // typed word.
         vok_db_fail_allocation_after(0);
         return std::function<void()>([] { DatenEingabe(); });
     },
     [](const std::string&) {
         return std::vector<Step>{{form("Neu", "", "new") + keys("\r"), ""}, {keys("x"), "kein freier Speicher"}};
     }},
    // The reader's memory notice, then the selection's own: the file is not taken.
    {"PartlyReadFileInA",
     [](const std::string& dir) {
         reset_program_state();
         write_file(dir + "/b.vok", KOPF + HAUS + "Zug|der|train|the|L1|Sub.| 0 0 -1 \r\n");
         // The failure has to fall within the reading of this file. With a count too large for its
         // two entries the file would be read whole and neither notice would appear.
         vok_db_fail_allocation_after(2);
         return std::function<void()>([] { SelectDb(); });
     },
     [](const std::string& dir) {
         return std::vector<Step>{{line(dir + "/b.vok"), ""},
                                  {keys("x"), "kein freier Speicher"},
                                  {keys("y"), "nur zum Teil gelesen"}};
     }},
    {"LoadNotice",
     [](const std::string& dir) {
         reset_program_state();
         write_file(dir + "/k.vok", DAMAGED);
         return std::function<void()>([] { SelectDb(); });
     },
     [](const std::string& dir) {
         return std::vector<Step>{{line(dir + "/k.vok"), ""}, {keys("x"), "konnte nicht vollst"}};
     }},
    {"LockNotice",
     [](const std::string& dir) {
         reset_program_state();
         const std::string file = dir + "/l.vok";
         write_file(file, KOPF + HAUS);
         // The lock is taken in a process of its own, as the notice speaks of another running
         // program. The name is captured by value, since the local string ends with setup.
         holder = std::make_unique<HoldingChild>([file] { return vok_lock(file.c_str()) == VOK_LOCK_TAKEN; });
         return std::function<void()>([] { SelectDb(); });
     },
     [](const std::string& dir) {
         return std::vector<Step>{{line(dir + "/l.vok"), ""}, {keys("\033"), "anderen laufenden vokabel"}};
     }},
    {"RecoveryNotice",
     [](const std::string& dir) {
         reset_program_state();
         const std::string file = dir + "/r.vok";
         write_file(file, KOPF + HAUS);
         // Leaves the access time alone and sets the modification time back by 86400 seconds, one
         // day, so the copy written next is clearly newer than the list.
         const timespec yesterday[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 86400, 0}};
         ::utimensat(AT_FDCWD, file.c_str(), yesterday, 0);
         write_file(file + ".save", KOPF + "Kopie|die|copy|the|L1|Sub.| 0 0 -1 \r\n");
         return std::function<void()>([] { SelectDb(); });
     },
     [](const std::string& dir) {
         return std::vector<Step>{{line(dir + "/r.vok"), ""}, {keys("x"), "Wiederherstellungskopie mit anderem Inhalt"}};
     }},
    // Each of several recovery copies, offered one after another.
    {"EachRecoveryCopy",
     [](const std::string& dir) {
         reset_program_state();
         const std::string file = dir + "/m.vok";
         write_file(file, KOPF + HAUS);
         write_file(file + ".save", KOPF + "Kopie|die|copy|the|L1|Sub.| 0 0 -1 \r\n");
         write_file(file + ".save.1", KOPF + "Zweite|die|second|the|L1|Sub.| 0 0 -1 \r\n");
         return std::function<void()>([] { SelectDb(); });
     },
     [](const std::string& dir) {
         // The number in the text tells the two screens apart. Each must have its own drop, so the
         // key that answers the first copy cannot also answer the second.
         return std::vector<Step>{{line(dir + "/m.vok"), ""}, {keys("x"), "die 1. :"}, {keys("x"), "die 2. :"}};
     }},
    // A lock name that is no regular file: the notice that it is not used.
    {"LockFileNotUsed",
     [](const std::string& dir) {
         reset_program_state();
         // The list itself is sound, so the notice about the lock name is the only one the script
         // has to answer.
         write_file(dir + "/s.vok", KOPF + HAUS);
         ::mkfifo((dir + "/.s.vok.lock").c_str(), 0644);
         return std::function<void()>([] { SelectDb(); });
     },
     [](const std::string& dir) {
         return std::vector<Step>{{line(dir + "/s.vok"), ""}, {keys("x"), "Die Sperrdatei"}};
     }},
    {"FailedSaveAndOtherName",
     [](const std::string& dir) {
         with_haus();
         // The folder "nirgends" is not created, so the save fails and the program goes on to ask
         // for another name.
         std::strcpy(Aktuelles_File, (dir + "/nirgends/f.vok").c_str());
         Anzahl_Changes = 1;
         return the_menu();
     },
     [](const std::string&) {
         // The keys begin at positions 0, 1, 2 and 3. Drops are expected before 1 and 2 only; the
         // last two keys leave the menu and must not be preceded by one.
         return std::vector<Step>{{keys("H"), ""},
                                  {keys("x"), "konnten nicht gesichert werden"},
                                  {keys("\033"), "Sichern unter anderem Namen"},
                                  {keys("\033x"), ""}};
     }},
    {"ChangedOnDisk",
     [](const std::string& dir) {
         reset_program_state();
         const std::string file = dir + "/c.vok";
         write_file(file, KOPF + HAUS);
         // Read before the file is rewritten below, so that the program knows the earlier content.
         // In the other order the second entry would count as read and no warning would come. This
         // run's own drops are not counted, as its result is not kept.
         run_dialog({}, [&] { ReadVokFile(file.c_str(), VokReadInto::new_list); });
         std::strcpy(Aktuelles_File, file.c_str());
         Anzahl_Changes = 1;
         write_file(file, KOPF + HAUS + "Zweit|-|second|-|-|-| 0 0 -1 \r\n");  // another program saved
         return std::function<void()>([] { Sichern(); });
     },
     [](const std::string&) {
         // Sichern is called without the menu, so the warning takes the very first key and its
         // drop is expected at position 0.
         return std::vector<Step>{{keys("x"), "Beim Sichern gehen die Daten"},
                                  {keys("\033"), "Sichern unter anderem Namen"}};
     }},
    // The notice after a save that kept the file as read.
    {"NoticeAfterASave",
     [](const std::string& dir) {
         reset_program_state();
         write_file(dir + "/o.vok", DAMAGED);
         write_file(dir + "/o.vo_", "older");  // so the save's own backup cannot keep it
         return the_menu();
     },
     [](const std::string& dir) {
         // Loading and saving go through the menu in one run. The H between the two notices
         // belongs to the menu, so a drop before it would make three where two are expected.
         return std::vector<Step>{{keys("A") + line(dir + "/o.vok"), ""},
                                  {keys(" "), "konnte nicht vollst"},
                                  {keys("H"), ""},
                                  {keys(" "), "Die Datei wie gelesen steht in"},
                                  {keys("\033"), ""}};
     }},
    {"DroppedMeaningInB",
     [](const std::string&) {
         with_haus();
         return std::function<void()>([] { DatenEingabe(); });
     },
     [](const std::string&) {
         return std::vector<Step>{{form("Haus", "", LONG) + keys("\r"), ""},
                                  {keys("x"), "Nicht aufgenommen (zu lang)"},
                                  {keys("\033"), ""}};
     }},
    {"DroppedMeaningInC",
     [](const std::string&) {
         with_haus();
         add_entry(Fields("Zebra", "zebra").a1("das").a2("the").thema("L1").art("s"));
         return std::function<void()>([] { SuchDb(); });
     },
     [](const std::string&) {
         // Zebra is looked up and changed to Haus, which is already in the list. The two entries
         // are joined, and the meaning that is too long is reported.
         return std::vector<Step>{{form("Zebra") + keys("\r") + keys("u") + form("Haus", "", LONG) + keys("\r"), ""},
                                  {keys("x"), "Nicht aufgenommen (zu lang)"},
                                  {keys("\033"), ""}};
     }},
    {"DroppedMeaningsInJ",
     [](const std::string& dir) {
         with_haus();
         // The article is "-", so this Haus counts as the same word as "das Haus" in the list and
         // its meaning is to be joined to that entry.
         write_file(dir + "/j.vok", KOPF + "Haus|-|" + LONG + "|-|-|-| 0 0 -1 \r\n");
         return std::function<void()>([] { load_into(); });
     },
     [](const std::string& dir) {
         return std::vector<Step>{{line(dir + "/j.vok"), ""}, {keys("x"), "Bedeutung wurde nicht aufgenommen"}};
     }},
    // A folder in the review log's place: the learning run ends with its notice.
    {"ReviewLogNotice",
     [](const std::string& dir) {
         reset_program_state();
         str_copy(Aktuelles_File, sizeof Aktuelles_File, (dir + "/d.vok").c_str());
         add_entry(Fields("Haus", "house").a1("das").a2("the").thema("L1").art("s"));
         // A folder with the log's name keeps the log from being opened as a file, while the
         // questions can still be answered.
         mkdir((dir + "/d.vok.log").c_str(), 0755);
         return std::function<void()>([] { LearnModus(*lernmodus("never-asked")); });
     },
     [](const std::string&) {
         return std::vector<Step>{{keys("Haus\rdas\r\r") + keys("x"), ""}, {keys("y"), "Lernprotokoll"}};
     }},
};

// Has no set-up of its own, so each case must begin by resetting the program state, directly or
// through with_haus.
class TypeaheadPoint : public testing::TestWithParam<PointCase> {};

// Joins the keys of the steps into one script, runs the dialog once, and then compares the
// recorded drops with the position at which each step begins.
TEST_P(TypeaheadPoint, TheScreenDropsTheKeysTypedBeforeIt) {
    const PointCase& c = GetParam();
    ScratchDir dir("typeahead-point");
    ::setenv("XDG_STATE_HOME", (dir.path + "/state").c_str(), 1);
    const std::function<void()> fn = c.setup(dir.path);
    const std::vector<Step> steps = c.steps(dir.path);
    std::vector<uint16_t> script;
    for (const Step& s : steps) script = script + s.keys;
    DialogRun run = run_dialog(script, fn);
    // Both are undone right after the run, so that neither a failing allocation nor a held lock
    // reaches the next case.
    vok_db_fail_allocation_after(-1);
    holder.reset();
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    // Position in the joined script of the current step's first key, to be compared with the
    // position of the next key at each drop.
    std::size_t at = 0;
    std::size_t screens = 0;
    for (const Step& s : steps) {
        if (!s.screen.empty()) {
            ++screens;
            // Dropped right before the screen's first key, and before the screen was drawn.
            bool found = false;
            for (const ConsoleScript::Discard& d : run.discards) {
                if (d.next != at) continue;
                found = true;
                // Equal results mean the text does not occur before the drop. They are also equal
                // when the text is missing altogether, which is why the next check is needed.
                EXPECT_EQ(run.output.find(s.screen), run.output.find(s.screen, d.output)) << s.screen;
                EXPECT_NE(run.output.find(s.screen, d.output), std::string::npos) << s.screen << "\n" << run.output;
            }
            // Without this a screen with no drop at its position would pass, because the loop
            // would have skipped every record.
            EXPECT_TRUE(found) << "no keys dropped before: " << s.screen;
        }
        // Moves on for steps without a screen too, as their keys also take up places in the
        // script.
        at += s.keys.size();
    }
    // And nowhere else: the dialogs' own questions take what was typed.
    EXPECT_EQ(run.discards.size(), screens);
}

INSTANTIATE_TEST_SUITE_P(Screens, TypeaheadPoint, testing::ValuesIn(CASES), NameOfCase());

}  // namespace
