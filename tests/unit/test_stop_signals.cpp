// The stop signals: every signal whose default action would end the program is caught, as a
// stop or as a crash, or the program cannot or need not catch it; the list holds nothing else;
// and none of them ends a rewrite in place half-way. What a signal's default does is found out
// here, in a child that receives it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "stop_signals.h"
#include "test_files.h"
#include "test_seams.h"
#include "test_state.h"
#include "vok_db.h"
#include "vok_save.h"
#include "vokabel.h"

namespace {

enum class Vorgabe { Endet, Anderes, Unbekannt };

// What the default action of sig does to a process: ends it, or not (ignored, stopped).
// Unbekannt for a number that is no signal here, or one the C library keeps for itself.
Vorgabe vorgabe_von(int sig) {
    struct sigaction alt {};
    if (sigaction(sig, nullptr, &alt) != 0) return Vorgabe::Unbekannt;
    const pid_t kind = fork();
    if (kind < 0) return Vorgabe::Unbekannt;
    if (kind == 0) {
        const rlimit kein_core = {0, 0};  // the crash signals would write one
        setrlimit(RLIMIT_CORE, &kein_core);
        std::signal(sig, SIG_DFL);
        sigset_t nur;
        sigemptyset(&nur);
        sigaddset(&nur, sig);
        sigprocmask(SIG_UNBLOCK, &nur, nullptr);
        raise(sig);
        _exit(0);  // ignored
    }
    int status = 0;
    while (waitpid(kind, &status, WUNTRACED) < 0) {
    }
    if (WIFSTOPPED(status)) {
        kill(kind, SIGKILL);
        while (waitpid(kind, &status, 0) < 0) {
        }
        return Vorgabe::Anderes;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == sig ? Vorgabe::Endet : Vorgabe::Anderes;
}

std::set<int> stop_signale() {
    std::set<int> s;
    for_each_stop_signal([&](int sig) { s.insert(sig); });
    return s;
}

std::string name_von(int sig) {
    const char* n = strsignal(sig);
    return std::to_string(sig) + " (" + (n ? n : "?") + ")";
}

TEST(StopSignals, EverySignalThatWouldEndTheProgramIsCaughtAsAStopOrACrash) {
    const std::set<int> stops = stop_signale();
    const std::set<int> crashes(std::begin(CRASH_SIGNALS), std::end(CRASH_SIGNALS));
    // Apart: SIGKILL cannot be caught; SIGPIPE and SIGXFSZ are ignored, so that a write
    // fails with its reason instead.
    const std::set<int> apart = {SIGKILL, SIGPIPE, SIGXFSZ};
    int endende = 0;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGSTOP) continue;  // stops, and cannot be caught either
        const Vorgabe v = vorgabe_von(sig);
        if (v == Vorgabe::Unbekannt) continue;
        const bool gefangen = stops.count(sig) || crashes.count(sig) || apart.count(sig);
        if (v == Vorgabe::Endet) {
            ++endende;
            EXPECT_TRUE(gefangen) << "signal " << name_von(sig) << " would end the program unasked";
        } else {
            EXPECT_FALSE(stops.count(sig) || crashes.count(sig))
                << "signal " << name_von(sig) << " does not end a program by default";
        }
    }
    // The standard signals that end a program, at the least.
    EXPECT_GE(endende, 20);
}

// A stop signal and a crash signal are two ways to end: no signal is both, and none is
// listed twice.
TEST(StopSignals, TheListsHoldEachSignalOnce) {
    std::multiset<int> alle;
    for_each_stop_signal([&](int sig) { alle.insert(sig); });
    for (int sig : CRASH_SIGNALS) alle.insert(sig);
    for (int sig : alle) EXPECT_EQ(alle.count(sig), 1u) << name_von(sig);
}

// The signal that the rewrite in place receives, after its first piece is written.
int mitten_drin = 0;
void sende_signal() {
    if (mitten_drin) raise(mitten_drin);
    mitten_drin = 0;
}

// A file with a second link is rewritten in place. Each stop signal arrives after the first
// piece of the new content is written, in a process that does not catch it (as the tool's
// import and save): the signal waits until the rewrite is whole, and only then ends the
// process. The file is the new content, never part old, part new.
TEST(StopSignals, NoneEndsARewriteInPlaceHalfWay) {
    ScratchDir d("stop-in-place");
    // The state and runtime folders of the save stay in the scratch folder.
    ::setenv("XDG_STATE_HOME", (d / "state").c_str(), 1);
    ::mkdir((d / "run").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (d / "run").c_str(), 1);
    const std::string name = d / "engl.vok", zweit = d / "zweit.vok";
    const std::string alt = "D E \r\nAlt|der|old|the|L1|Sub.| 0 0 -1 \r\n";
    reset_program_state();
    std::strcpy(Sprache1, "D");
    std::strcpy(Sprache2, "E");
    // Several pieces of new content.
    for (int i = 0; i < 4000; ++i) {
        set_working_fields(Fields(("Wort" + std::to_string(100000 + i)).c_str(), "meaning").thema("L1").art("Sub."));
        ASSERT_EQ(FirstAdd(), 1);
    }
    ASSERT_EQ(vok_save((d / "neu.vok").c_str(), false, nullptr), VOK_SAVE_OK);
    const std::string neu = read_file(d / "neu.vok");
    ASSERT_GT(neu.size(), 2u * 64 * 1024);
    int gesendet = 0;
    for_each_stop_signal([&](int sig) {
        SCOPED_TRACE(name_von(sig));
        for (const std::string& f : {name, zweit, name + ".save", d / "engl_vok"}) std::remove(f.c_str());
        write_file(name, alt);
        ASSERT_EQ(::link(name.c_str(), zweit.c_str()), 0);
        const pid_t kind = fork();
        ASSERT_GE(kind, 0);
        if (kind == 0) {
            std::signal(sig, SIG_DFL);
            vok_save_loaded(name.c_str());
            mitten_drin = sig;
            vok_save_test_after_chunk(sende_signal);
            VokSaveInfo info;
            const int16_t r = vok_save(name.c_str(), false, &info);
            _exit(r == VOK_SAVE_OK && info.in_place ? 0 : 1);  // only when the signal was lost
        }
        int status = 0;
        while (waitpid(kind, &status, 0) < 0) {
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        EXPECT_EQ(read_file(name), neu) << "the file is not the new content whole";
        EXPECT_EQ(read_file(zweit), neu);
        ++gesendet;
    });
    EXPECT_GT(gesendet, 13);
}

}  // namespace
