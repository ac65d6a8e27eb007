// The start with recovery copies beside the file: each copy that differs from the file is
// offered in turn, with its time and size beside the file's; the first taken replaces the
// list, each further one (and a copy of a partial list always) is merged in as J merges; a
// declined copy is renamed and never offered again; a stale one goes unasked. Also the save's
// failure when the disk has no room for a rewrite in place, and the notice of a lock file
// that is not used.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dialog.h"
#include "dialog_helpers.h"
#include "sichern.h"
#include "test_files.h"
#include "test_seams.h"
#include "vok_file.h"
#include "vok_save.h"
#include "vok_lock.h"

using namespace dialog_test;

namespace {

const std::string HEAD = "Deutsch Englisch tasten.fkt\r\n";
const std::string AUTO = "Auto|das|car|the|L1|Sub.| 0 0 -1 \r\n";
const std::string OLD = HEAD + AUTO;

struct Scratch : ScratchDir {
    Scratch() : ScratchDir("vokoffer") {
        ::setenv("XDG_STATE_HOME", (path + "/state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", "", 1);
    }
};

void put_copy(const std::string& path, const std::string& bytes, std::time_t when) {
    write_file(path, bytes);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    const timespec t[2] = {{0, UTIME_OMIT}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

// The start's steps on file: read it, then the offer of its copies.
bool start_with(const std::string& file) {
    ReadVokFile(file.c_str(), VokReadInto::new_list);
    std::strcpy(Aktuelles_File, file.c_str());
    return NachDemLaden(file.c_str(), Dazuladen);
}

TEST(RecoveryOffer, AStaleADeclinedAndTwoNewerCopiesAtTheStart) {
    Scratch s;
    reset_program_state();
    const std::string file = s / "engl.vok";
    write_file(file, OLD);
    const std::time_t now = std::time(nullptr);
    put_copy(file + ".save", OLD, now + 3600);                                            // stale
    put_copy(file + ".save.1", OLD + "Bus|der|bus|the|L1|Sub.| 0 0 -1 \r\n", now - 300);  // declined
    put_copy(file + ".save.2", HEAD + "Zug|der|train|the|L1|Sub.| 0 0 -1 \r\n", now - 200);
    const std::string newest = HEAD + AUTO + "Bahn|die|rail|the|L1|Sub.| 0 0 -1 \r\n";
    put_copy(file + ".save.3", newest, now - 100);

    bool taken = false;
    DialogRun run = run_dialog(keys("\r") + keys("\r") + keys("x"), [&] { taken = start_with(file); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_TRUE(taken);
    // Newest first: it replaces the list; the next is merged in; the last is declined.
    EXPECT_EQ(words(), "Auto|Bahn|Zug");
    EXPECT_GT(Anzahl_Changes, 0);
    const std::vector<Screen> shown = pages(run.output);
    std::vector<const Screen*> offers;
    for (const Screen& p : shown)
        if (p.contains("Wiederherstellungskopien mit anderem Inhalt")) offers.push_back(&p);
    ASSERT_EQ(offers.size(), 3u) << run.output;
    EXPECT_TRUE(offers[0]->contains("die 1. :")) << offers[0]->dump();
    EXPECT_TRUE(offers[0]->contains("engl.vok.save.3")) << offers[0]->dump();
    EXPECT_TRUE(offers[0]->contains("Kopie laden (statt der Daten der Datei)")) << offers[0]->dump();
    EXPECT_TRUE(offers[0]->contains(std::to_string(newest.size()) + " Bytes")) << "the copy's size";
    EXPECT_TRUE(offers[0]->contains("Datei : vom ")) << offers[0]->dump();
    EXPECT_TRUE(offers[0]->contains(std::to_string(OLD.size()) + " Bytes")) << "the file's size";
    EXPECT_TRUE(offers[1]->contains("engl.vok.save.2")) << offers[1]->dump();
    EXPECT_TRUE(offers[1]->contains("Kopie dazuladen (wie J")) << offers[1]->dump();
    EXPECT_TRUE(offers[2]->contains("engl.vok.save.1")) << offers[2]->dump();
    EXPECT_TRUE(offers[2]->contains("engl.vok.save.1.abgelehnt")) << "the notice names the new name";
    for (const Screen* p : offers) EXPECT_FALSE(p->contains("engl.vok.save ")) << "the stale one is not offered";

    EXPECT_EQ(read_file(file), OLD) << "nothing written by itself";
    EXPECT_EQ(names_in(s.path).count("engl.vok.save"), 0u) << "stale: removed unasked";
    EXPECT_EQ(names_in(s.path).count("engl.vok.save.1"), 0u);
    EXPECT_NE(read_file(file + ".save.1.abgelehnt").find("Bus|"), std::string::npos) << "declined: kept to be read";

    // The save goes into the file (read before the copies), and removes the copies taken in.
    run = run_dialog(keys("H\033x"), [] { Hauptmenue(); });
    EXPECT_FALSE(run.screen.contains("ge\204ndert")) << run.screen.dump();
    const std::string saved = read_file(file);
    EXPECT_NE(saved.find("Bahn|"), std::string::npos);
    EXPECT_NE(saved.find("Zug|"), std::string::npos);
    EXPECT_EQ(saved.find("Bus|"), std::string::npos);
    EXPECT_EQ(names_in(s.path).count("engl.vok.save.2"), 0u);
    EXPECT_EQ(names_in(s.path).count("engl.vok.save.3"), 0u);
    EXPECT_EQ(names_in(s.path).count("engl.vok.save.1.abgelehnt"), 1u);

    // Nothing is offered at the next start: the declined copy never again.
    reset_program_state();
    run = run_dialog({}, [&] { taken = start_with(file); });
    EXPECT_FALSE(taken);
    EXPECT_EQ(run.overruns, 0);
}

// A copy of a list that held only part of its file is merged into the file's list, never put
// in its place, even as the first copy taken.
TEST(RecoveryOffer, ACopyOfAPartialListIsMergedIn) {
    Scratch s;
    reset_program_state();
    const std::string file = s / "engl.vok";
    write_file(file, OLD);
    put_copy(file + ".teilliste.save", HEAD + "Zug|der|train|the|L1|Sub.| 0 0 -1 \r\n", std::time(nullptr));
    bool taken = false;
    DialogRun run = run_dialog(keys("\r"), [&] { taken = start_with(file); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_TRUE(taken);
    EXPECT_TRUE(run.output.find("nur einen Teil der Datei") != std::string::npos);
    EXPECT_TRUE(run.output.find("Kopie dazuladen") != std::string::npos);
    EXPECT_EQ(words(), "Auto|Zug") << "the file's entries stay";
    EXPECT_GT(Anzahl_Changes, 0);
}

// No room on a disk without fallocate for the longer content of a file with a second link:
// the failure with its reason and another name, the file as it was.
TEST(SaveWithoutRoom, FailsWithItsReasonAndOffersAnotherName) {
    Scratch s;
    reset_program_state();
    const std::string file = s / "engl.vok";
    write_file(file, OLD);
    ASSERT_EQ(::link(file.c_str(), (s / "zweit.vok").c_str()), 0);
    run_dialog({}, [&] { ReadVokFile(file.c_str(), VokReadInto::new_list); });
    std::strcpy(Aktuelles_File, file.c_str());
    add_entry(Fields("Zug", "train").a1("der").a2("the").thema("L1").art("s"));
    vok_save_test_no_fallocate(true);
    vok_save_test_room_past_end(5);
    const std::string other = s / "anders.vok";
    DialogRun run = run_dialog(keys("x") + keys(other + "\r"), [] { EXPECT_EQ(Sichern(), 1); });
    vok_save_test_no_fallocate(false);
    vok_save_test_room_past_end(-1);
    EXPECT_EQ(run.overruns, 0);
    EXPECT_TRUE(run.output.find("Datentr") != std::string::npos);
    EXPECT_EQ(count(run.output, "Die Daten konnten nicht gesichert werden"), 1u);
    EXPECT_EQ(count(run.output, "Sichern unter anderem Namen"), 1u);
    EXPECT_EQ(read_file(file), OLD);
    EXPECT_EQ(read_file(s / "zweit.vok"), OLD);
    EXPECT_NE(read_file(other).find("Zug|"), std::string::npos);
    EXPECT_STREQ(Aktuelles_File, other.c_str());
}

// A lock name that is no regular file is told once in a notice; the file is taken all the same.
TEST(LockFileNotice, IsShownOnceForEachLockFile) {
    Scratch s;
    reset_program_state();
    const std::string file = s / "engl.vok";
    write_file(file, OLD);
    ASSERT_EQ(::mkfifo((s / ".engl.vok.lock").c_str(), 0644), 0);
    DialogRun run = run_dialog(keys(" "), [&] {
        DateiSperren(file.c_str());
        DateiSperren(file.c_str());
    });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(count(run.output, "Die Sperrdatei"), 1u);
    EXPECT_TRUE(run.output.find("keine gew") != std::string::npos);
    EXPECT_TRUE(run.screen.contains("Sichern wird aber gepr\201ft")) << run.screen.dump();
    vok_unlock();
}

}  // namespace
