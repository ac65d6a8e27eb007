// Keys typed ahead and a screen that only comes when something went wrong or needs a
// decision: in a terminal the keys typed before it appeared are dropped, so a key meant for
// the screen before (or for the next entry) never answers it; through a pipe they are kept,
// since a script typed them for that screen. Each case brings the program to the screen
// with `lead`, and `ahead` comes in the same write, before the screen is drawn.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "case_name.h"
#include "holding_child.h"
#include "pty_program.h"
#include "vok_save.h"
#include "vok_lock.h"

namespace {

const std::string HEADER = "Deutsch Englisch\r\n";
const std::string HAUS = "Haus|das|house|the|L1|Sub.| 0 0 -1 \r\n";
const std::string LONG_MEANING = "a building where people live in";  // more than 29 characters

// A newer recovery copy of dir/a.vok that holds "Kopie".
void write_newer_copy(const std::string& dir) {
    write_file(dir + "/a.vok.save", HEADER + "Kopie|die|copy|the|L1|Sub.| 0 0 -1 \r\n");
    struct stat st;
    ASSERT_EQ(::stat((dir + "/a.vok").c_str(), &st), 0);
    const std::string touch = "touch -d @" + std::to_string(st.st_mtim.tv_sec + 100) + " '" + dir + "/a.vok.save'";
    ASSERT_EQ(std::system(touch.c_str()), 0);
}

struct Step {
    std::string keys;
    std::string then;  // what the screen shows once they are taken (UTF-8)
};

struct TypeaheadCase {
    const char* name;
    std::vector<std::string> args;  // after the program
    Step lead;             // up to the key that brings up the screen
    std::string trigger;   // that key (and what goes with it)
    std::string ahead;     // typed before the screen appeared
    std::string screen;    // a text of that screen (UTF-8)
    std::vector<Step> answers;  // terminal: given once the screen is seen, back to the menu
    std::string leave;     // terminal: from the main menu to the end
    bool pipe;             // a pipe can bring up the screen
    // The outcome in dir and the output: whether `ahead` answered the screen (the pipe) or
    // the answers given in the terminal did.
    std::function<void(const std::string& dir, const std::string& out, bool ahead_answered)> check;
};

void PrintTo(const TypeaheadCase& c, std::ostream* os) { *os << c.name; }

const std::string MENU = "Wahl :";
const std::string FORM_DONE = "( RET ) Werte Ok";

const TypeaheadCase CASES[] = {
    // At the load notice, a key would have dismissed it and "E" left the program.
    {"LoadNotice", {}, {"A", "Sprach Datei"}, "a.vok\r", "xE", "konnte nicht vollständig gelesen werden",
     {{"\r", MENU}}, "E", true,
     [](const std::string&, const std::string&, bool) {}},
    // "x" would load the file that another running vokabel works on.
    {"LockNotice", {}, {"A", "Sprach Datei"}, "b.vok\r", "xE", "wird von einem anderen laufenden vokabel bearbeitet",
     {{"\033", MENU}}, "E", true,
     [](const std::string&, const std::string& out, bool ahead) {
         EXPECT_EQ(out.find("1. Sprache : Deutsch") != std::string::npos, ahead) << out;
     }},
    // Return would take the recovery copy's list instead of the file's, E save it.
    {"RecoveryNotice", {}, {"A", "Sprach Datei"}, "a.vok\r", "\rE", "gibt es eine Wiederherstellungskopie mit anderem Inhalt",
     {{"x", MENU}}, "E", true,
     [](const std::string& dir, const std::string&, bool ahead) {
         EXPECT_EQ(read_file(dir + "/a.vok").find("Kopie|") != std::string::npos, ahead) << read_file(dir + "/a.vok");
     }},
    // "\r" would pass the failed save's screen, Return after "neu.vok" take it as the other
    // name. In the terminal the name comes before the other name's screen: dropped too.
    {"FailedSaveAndOtherName", {"nirgends/a.vok"}, {"BHaus\r\rhouse\r\r\r\r\r\033", MENU}, "H", "\rneu.vok\rE",
     "Die Daten konnten nicht gesichert werden",
     {{"\rneu.vok\r", "Sichern unter anderem Namen"}, {"\033", MENU}}, "Qx", true,
     [](const std::string& dir, const std::string&, bool ahead) {
         EXPECT_EQ(read_file(dir + "/neu.vok").find("Haus|") != std::string::npos, ahead);
     }},
    // The next entry typed on at once: its first key would dismiss the notice.
    {"DroppedMeaning", {"c.vok"}, {"BHaus\r\r" + LONG_MEANING + "\r\r\r\r", FORM_DONE}, "\r",
     "xBaum\r\rtree\r\r\r\r\r\033E", "Nicht aufgenommen (zu lang) :", {{"\r\033", MENU}}, "E", true,
     [](const std::string& dir, const std::string&, bool ahead) {
         const std::string file = read_file(dir + "/c.vok");
         EXPECT_EQ(file.find("Baum|-|tree|") != std::string::npos, ahead) << file;
     }},
    // Return would write over what the other program saved. (A pipe cannot change the file
    // between the load and the save.)
    {"ChangedOnDisk", {"c.vok"}, {"G\r\r\r\r\r\r\033", MENU}, "H", "\rE",
     "Beim Sichern gehen die Daten in der Datei verloren",
     {{"x", "Sichern unter anderem Namen"}, {"\033", MENU}}, "Qx", false,
     [](const std::string& dir, const std::string&, bool) {
         EXPECT_NE(read_file(dir + "/c.vok").find("Zweit|"), std::string::npos);
     }},
};

class Typeahead : public testing::TestWithParam<TypeaheadCase> {
protected:
    std::string dir;
    std::unique_ptr<HoldingChild> holder;

    bool is(const char* name) const { return std::string(GetParam().name) == name; }
    void SetUp() override {
        dir = make_scratch_dir(std::string("e2e-typeahead-") + GetParam().name);
        write_file(dir + "/a.vok", HEADER + HAUS + (is("RecoveryNotice") ? "" : "kaputt|ohne|Striche\r\n"));
        write_file(dir + "/b.vok", HEADER + HAUS);
        write_file(dir + "/c.vok", HEADER + HAUS);
        if (is("RecoveryNotice")) write_newer_copy(dir);
        if (is("LockNotice")) {
            const std::string b = dir + "/b.vok";
            holder = std::make_unique<HoldingChild>([b] { return vok_lock(b.c_str()) == VOK_LOCK_TAKEN; });
            ASSERT_TRUE(holder->holds);
        }
    }
    std::vector<std::string> env() const { return {"XDG_STATE_HOME=" + dir + "/state"}; }
};

TEST_P(Typeahead, InATerminalTheKeysTypedBeforeTheScreenAreDropped) {
    const TypeaheadCase& c = GetParam();
    std::vector<std::string> args = {VOKABEL_BIN};
    args.insert(args.end(), c.args.begin(), c.args.end());
    PtyProgram p(args, dir, env());
    ASSERT_TRUE(p.wait_for(MENU)) << p.report();
    std::size_t m = p.mark();
    p.send(c.lead.keys);
    ASSERT_TRUE(p.wait_for_after(m, c.lead.then)) << p.report();
    // What another program saves meanwhile.
    if (is("ChangedOnDisk")) write_file(dir + "/c.vok", HEADER + HAUS + "Zweit|-|second|-|-|-| 0 0 -1 \r\n");
    m = p.mark();
    p.send(c.trigger + c.ahead);  // in one write: all there before the screen is drawn
    ASSERT_TRUE(p.wait_for_after(m, c.screen)) << p.report();
    for (const Step& a : c.answers) {
        m = p.mark();
        p.send(a.keys);
        ASSERT_TRUE(p.wait_for_after(m, a.then)) << p.report();
    }
    p.send(c.leave);
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    c.check(dir, p.output(), false);
}

class TypeaheadPipe : public Typeahead {};

TEST_P(TypeaheadPipe, ThroughAPipeTheKeysAreKept) {
    const TypeaheadCase& c = GetParam();
    // "F" and a lesson after the end: read only if the keys typed ahead were lost.
    write_file(dir + "/keys", c.lead.keys + c.trigger + c.ahead + "FMARKE\r");
    std::string cmd = "cd '" + dir + "' && cat keys | XDG_STATE_HOME=state timeout 20 '" VOKABEL_BIN "'";
    for (const std::string& a : c.args) cmd += " '" + a + "'";
    cmd += " >out.txt 2>&1";
    const int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    const std::string out = read_file(dir + "/out.txt");
    EXPECT_NE(out.find(c.screen), std::string::npos) << out;
    EXPECT_EQ(out.find("Auswahl der Lektion"), std::string::npos) << out;
    c.check(dir, out, true);
}

std::vector<TypeaheadCase> pipe_cases() {
    std::vector<TypeaheadCase> out;
    for (const TypeaheadCase& c : CASES)
        if (c.pipe) out.push_back(c);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Screens, Typeahead, testing::ValuesIn(CASES), NameOfCase());
INSTANTIATE_TEST_SUITE_P(Screens, TypeaheadPipe, testing::ValuesIn(pipe_cases()), NameOfCase());

}  // namespace
