// vokabel-tool learn in a small terminal: the keys Ctrl+C and Ctrl+D as a learner types them
// (in German).
#include <gtest/gtest.h>

#include <termios.h>

#include <map>
#include <string>

#include "pty_program.h"
#include "tool_run.h"

namespace {

const std::vector<Eintrag> DATEN = {
    {"Apfel", "der", "apple", "the", "L1", "s", 0, 0, -1},
    {"Baum", "der", "tree", "the", "L1", "s", 0, 0, -1},
};

std::string fixture(const std::string& name) {
    const std::string dir = make_scratch_dir("learn-tty-" + name);
    write_vok(dir + "/daten.vok", DATEN);
    return dir;
}

TEST(LearnTerminal, CtrlDEndsEarlyAndSavesInATinyWindow) {
    const std::string dir = fixture("eof");
    PtyProgram p({VOKABEL_TOOL_BIN, "learn", "daten.vok"}, dir, german(), 8, 30);
    ASSERT_TRUE(p.wait_for("Deutsch Wort:")) << p.report();
    p.send("Apfel\r");
    ASSERT_TRUE(p.wait_for("Deutsch Artikel:")) << p.report();
    p.send("der\r");
    ASSERT_TRUE(p.wait_for("2/2, 0 falsch")) << p.report();
    p.send("\x04");
    ASSERT_TRUE(p.wait_for("Gesichert: daten.vok")) << p.report();
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    // The answer is not repeated in a terminal, which shows it already.
    EXPECT_EQ(p.output().find("Apfel\r\nApfel"), std::string::npos) << p.report();
    const std::vector<std::string> z = lines_of(read_file(dir + "/daten.vok"), "\r\n");
    ASSERT_EQ(z.size(), 3u);
    EXPECT_EQ(z[1], "Apfel|der|apple|the|L1|Sub.| 1 0 -1 ");
}

TEST(LearnTerminal, CtrlCWritesTheRecoveryCopy) {
    const std::string dir = fixture("int");
    const std::string vorher = read_file(dir + "/daten.vok");
    PtyProgram p({VOKABEL_TOOL_BIN, "learn", "daten.vok"}, dir, german(), 25, 80);
    ASSERT_TRUE(p.wait_for("Deutsch Wort:")) << p.report();
    p.send("Apfel\r");
    ASSERT_TRUE(p.wait_for("Deutsch Artikel:")) << p.report();
    p.send("die\r");
    ASSERT_TRUE(p.wait_for("2/2, 1 falsch")) << p.report();
    p.send("\x03");
    ASSERT_TRUE(p.wait_for("daten.vok.save")) << p.report();
    EXPECT_EQ(p.wait_exit(), 1) << p.report();
    EXPECT_EQ(read_file(dir + "/daten.vok"), vorher);
    const std::vector<std::string> z = lines_of(read_file(dir + "/daten.vok.save"), "\r\n");
    ASSERT_EQ(z.size(), 3u);
    EXPECT_EQ(z[1], "Apfel|der|apple|the|L1|Sub.| 1 1 1 ");
}

TEST(LearnTerminal, AFileTheProgramHoldsIsRefused) {
    const std::string dir = fixture("held");
    const std::string vorher = read_file(dir + "/daten.vok");
    PtyProgram vokabel({VOKABEL_BIN, "daten.vok"}, dir);
    ASSERT_TRUE(vokabel.wait_for("Wahl :")) << vokabel.report();
    const ToolRun r = tool(dir, {"learn", "daten.vok"}, "Apfel\nder\n", german());
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("laufenden vokabel"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Prozess " + std::to_string(vokabel.pid())), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Wort:"), std::string::npos) << r.out;
    vokabel.send("\x1b");
    EXPECT_EQ(vokabel.wait_exit(), 0) << vokabel.report();
    EXPECT_EQ(read_file(dir + "/daten.vok"), vorher);
    // Once the program has ended, the file is free.
    EXPECT_EQ(tool(dir, {"learn", "daten.vok", "--dry-run"}, "Apfel\nder\n").status, 0);
}

// Four entries of one class and lesson, so that a choice can be drawn.
const std::vector<Eintrag> VIER = {
    {"Apfel", "der", "apple", "the", "L1", "s", 0, 0, -1},
    {"Baum", "der", "tree", "the", "L1", "s", 0, 0, -1},
    {"Haus", "das", "house", "the", "L1", "s", 0, 0, -1},
    {"Katze", "die", "cat", "the", "L1", "s", 0, 0, -1},
};

std::string vier(const std::string& name) {
    const std::string dir = make_scratch_dir("learn-tty-" + name);
    write_vok(dir + "/daten.vok", VIER);
    return dir;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t a = text.find(what); a != std::string::npos; a = text.find(what, a + 1)) ++n;
    return n;
}

// The terminal's line editing and echo, as the tool found them.
void expect_modes_restored(const PtyProgram& p) {
    const tcflag_t line = ICANON | ECHO;
    EXPECT_EQ(p.modes().c_lflag & line, p.modes_at_start().c_lflag & line) << p.report();
}

std::string log_grades(const std::string& dir) {
    std::string out;
    for (const std::string& l : lines_of(read_file(dir + "/daten.vok.log"), "\r\n")) {
        const std::size_t tab = l.find('\t');
        out += l.substr(tab + 1) + "\n";
    }
    return out;
}

const char GRADE[] = "1 nochmal, 2 schwer, 3 gut, 4 leicht:";  // as the screen shows it

}  // namespace

TEST(LearnTerminalKeys, ACardTurnsOnSpaceOrReturnAndIsGradedWithOneKey) {
    const std::string dir = vier("cards");
    PtyProgram p({VOKABEL_TOOL_BIN, "learn", "daten.vok", "--cards"}, dir, german());
    ASSERT_TRUE(p.wait_for("(Return oder Leertaste: Karte umdrehen)")) << p.report();
    // Keys other than Return and Space leave the card as it is.
    p.send("7");
    p.send(" ");
    ASSERT_TRUE(p.wait_for("der Apfel   (Sub., L1)")) << p.report();
    ASSERT_TRUE(p.wait_for(GRADE)) << p.report();
    p.send("3");  // no Return
    ASSERT_TRUE(p.wait_for("2/4, 0 falsch")) << p.report();
    EXPECT_NE(p.output().find(std::string(GRADE) + " 3\r\n"), std::string::npos) << p.report();
    const std::size_t umgedreht = p.mark();
    p.send("\r");
    ASSERT_TRUE(p.wait_for_after(umgedreht, "der Baum   (Sub., L1)")) << p.report();
    ASSERT_TRUE(p.wait_for_after(umgedreht, GRADE)) << p.report();
    // A digit outside 1-4, a letter, an arrow key (three bytes, one key) and Return: each
    // asks again, once.
    const std::size_t vorher = count(p.output(), GRADE);
    p.send("5");
    p.send("x");
    p.send("\x1b[A");
    p.send("\r");
    for (int i = 0; i < 50 && count(p.output(), GRADE) < vorher + 4; ++i) p.pump(100);
    p.pump(200);
    EXPECT_EQ(count(p.output(), GRADE), vorher + 4) << p.report();
    EXPECT_EQ(p.output().find("3/4"), std::string::npos) << p.report();
    p.send("1");
    ASSERT_TRUE(p.wait_for("3/4, 1 falsch")) << p.report();
    p.send("\x04");
    ASSERT_TRUE(p.wait_for("Gesichert: daten.vok")) << p.report();
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    expect_modes_restored(p);
    EXPECT_EQ(log_grades(dir),
              "2>1\tApfel\tder\tSub.\tgood\tfirst\n"
              "2>1\tBaum\tder\tSub.\tagain\tfirst\n");
    const std::string datei = read_file(dir + "/daten.vok");
    EXPECT_NE(datei.find("Apfel|der|apple|the|L1|Sub.| 1 0 -1 "), std::string::npos) << datei;
    EXPECT_NE(datei.find("Baum|der|tree|the|L1|Sub.| 1 1 1 "), std::string::npos) << datei;
}

TEST(LearnTerminalKeys, AChoiceIsOneDigitWithoutReturn) {
    const std::string dir = vier("choice");
    PtyProgram p({VOKABEL_TOOL_BIN, "learn", "daten.vok", "--choice", "--seed", "3"}, dir, german());
    ASSERT_TRUE(p.wait_for("4) ")) << p.report();
    ASSERT_TRUE(p.wait_for("1-4:")) << p.report();
    // The question and the four answers as shown; which of them is right.
    const std::map<std::string, std::string> deutsch = {
        {"the apple", "der Apfel"}, {"the tree", "der Baum"}, {"the house", "das Haus"}, {"the cat", "die Katze"}};
    const std::vector<std::string> z = lines_of(p.output(), "\r\n");
    std::vector<std::string> antworten;
    std::string frage;
    for (std::size_t i = 0; i < z.size(); ++i)
        if (z[i].rfind("  1) ", 0) == 0) {
            ASSERT_GT(i, 0u);
            frage = z[i - 1].substr(2);
            for (std::size_t k = i; k < i + 4 && k < z.size(); ++k) antworten.push_back(z[k].substr(5));
            break;
        }
    ASSERT_EQ(antworten.size(), 4u) << p.report();
    ASSERT_EQ(deutsch.count(frage), 1u) << frage;
    const std::string richtig = deutsch.at(frage);
    // A key outside 1-4 asks again.
    p.send("0");
    for (int i = 0; i < 50 && count(p.output(), "1-4:") < 2; ++i) p.pump(100);
    EXPECT_EQ(count(p.output(), "1-4:"), 2u) << p.report();
    p.send("2");
    const bool getroffen = antworten[1] == richtig;
    ASSERT_TRUE(p.wait_for(getroffen ? "richtig:      " + richtig
                                     : "falsch:       " + antworten[1] + "   (L\u00f6sung: " + richtig + ")"))
        << p.report();
    ASSERT_TRUE(p.wait_for("2/4")) << p.report();
    p.send("\x04");
    ASSERT_TRUE(p.wait_for("Gesichert: daten.vok")) << p.report();
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    expect_modes_restored(p);
    const std::string wort = richtig.substr(richtig.find(' ') + 1), artikel = richtig.substr(0, richtig.find(' '));
    EXPECT_EQ(log_grades(dir),
              "2>1\t" + wort + "\t" + artikel + "\tSub.\t" + (getroffen ? "good" : "again") + "\tfirst\n");
}

TEST(LearnTerminalKeys, CtrlCAtAGradeGivesTheTerminalBackAndKeepsTheWork) {
    const std::string dir = vier("int");
    const std::string vorher = read_file(dir + "/daten.vok");
    PtyProgram p({VOKABEL_TOOL_BIN, "learn", "daten.vok", "--cards"}, dir, german());
    ASSERT_TRUE(p.wait_for("Karte umdrehen")) << p.report();
    p.send(" ");
    ASSERT_TRUE(p.wait_for(GRADE)) << p.report();
    p.send("1");
    ASSERT_TRUE(p.wait_for("2/4, 1 falsch")) << p.report();
    p.send("\x03");
    ASSERT_TRUE(p.wait_for("daten.vok.save")) << p.report();
    EXPECT_EQ(p.wait_exit(), 1) << p.report();
    expect_modes_restored(p);
    EXPECT_EQ(read_file(dir + "/daten.vok"), vorher);
    EXPECT_NE(read_file(dir + "/daten.vok.save").find("Apfel|der|apple|the|L1|Sub.| 1 1 1 "), std::string::npos);
}

namespace {

// Which prompt comes next after mark: "Wort:" (typed) or "1-4:" (a choice); empty at the end.
std::string next_prompt(PtyProgram& p, std::size_t mark) {
    for (int i = 0; i < 50; ++i) {
        const std::string neu = p.output().substr(mark);
        if (neu.find("Deutsch Wort: ") != std::string::npos) return "Wort";
        if (neu.find("1-4: ") != std::string::npos) return "Wahl";
        if (neu.find("Ergebnis:") != std::string::npos) return "";
        p.pump(100);
    }
    return "";
}

}  // namespace

TEST(LearnTerminalKeys, AChoiceThatCannotBeDrawnIsTypedWithTheTerminalsLineEditing) {
    // Every other entry of "Bank,Ufer,Zug" but one is a right answer to it too, so it has
    // too few answers to offer and is typed; the others are choices.
    const std::string dir = make_scratch_dir("learn-tty-mixed");
    write_vok(dir + "/daten.vok", {{"Bank,Ufer,Zug", "die", "bank", "the", "L1", "s", 0, 0, -1},
                                   {"Bank", "die", "bench", "the", "L1", "s", 0, 0, -1},
                                   {"Ufer", "das", "shore", "the", "L1", "s", 0, 0, -1},
                                   {"Zug", "der", "train", "the", "L1", "s", 0, 0, -1},
                                   {"Auto", "das", "car", "the", "L1", "s", 0, 0, -1}});
    PtyProgram p({VOKABEL_TOOL_BIN, "learn", "daten.vok", "--choice", "--dry-run"}, dir, german());
    int getippt = 0, gewaehlt = 0;
    std::size_t mark = 0;
    // The five first questions; wrong choices would come again after them.
    for (int frage = 0; frage < 5; ++frage) {
        const std::string was = next_prompt(p, mark);
        ASSERT_FALSE(was.empty()) << p.report();
        if (was == "Wort") {
            ++getippt;
            EXPECT_NE(p.output().find("  the bank\r\nDeutsch Wort: "), std::string::npos) << p.report();
            EXPECT_EQ(p.modes().c_lflag & (ICANON | ECHO), p.modes_at_start().c_lflag & (ICANON | ECHO));
            mark = p.output().size();
            p.send("Bx\x7f" "ank\r");  // the terminal's own erase works here
            ASSERT_TRUE(p.wait_for_after(mark, "Deutsch Artikel:")) << p.report();
            mark = p.output().size();
            p.send("die\r");
        } else {
            ++gewaehlt;
            EXPECT_EQ(p.modes().c_lflag & (ICANON | ECHO), 0u);
            mark = p.output().size();
            p.send("1");
            // The digit shown as typed, then the verdict, without a Return.
            for (int i = 0; i < 50 && p.output().find("  ", mark) == std::string::npos; ++i) p.pump(100);
            EXPECT_EQ(p.output().compare(mark, 5, "1\r\n  "), 0) << p.report();
        }
    }
    p.send("\x04");
    ASSERT_TRUE(p.wait_for("nichts gespeichert")) << p.report();
    EXPECT_EQ(p.wait_exit(), 0) << p.report();
    EXPECT_EQ(getippt, 1) << p.report();
    EXPECT_EQ(gewaehlt, 4) << p.report();
    EXPECT_NE(p.output().find("richtig:      die Bank   (L\u00f6sung: die Bank,Ufer,Zug)"), std::string::npos);
    expect_modes_restored(p);
}
