// learn --cards and --choice through a pipe: the grades and what they count and log, the four
// answers offered and their draw, the fallback to typing.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "learn_pipe.h"
#include "tool_learn_wahl.h"

namespace {

// Returns the log without the first column of each line, which holds the time and differs from run
// to run. A line without a tab is kept whole, because npos + 1 is 0.
std::string log_ohne_zeit(const std::string& dir) {
    std::string out;
    for (const std::string& l : lines_of(read_file(dir + "/daten.vok.log"), "\r\n")) out += l.substr(l.find('\t') + 1) + "\n";
    return out;
}

// The numbered answers of each question, in order; the shown word of each in *gezeigt.
std::vector<std::vector<std::string>> angebote(const std::string& out, std::vector<std::string>* gezeigt = nullptr) {
    std::vector<std::vector<std::string>> v;
    const std::vector<std::string> z = lines_of(out, "\n");
    for (std::size_t i = 0; i < z.size(); ++i) {
        const std::string& l = z[i];
        // An answer line is two blanks, a digit from 1 to 4, ") " and at least one more character,
        // as in "  1) der Apfel".
        if (l.size() > 5 && l.compare(0, 2, "  ") == 0 && l[2] >= '1' && l[2] <= '4' && l.compare(3, 2, ") ") == 0) {
            // The digit 1 opens a new question, and the lines after it are added to that one. So
            // the answers of a question have to come in the order 1 to 4.
            if (l[2] == '1') {
                v.emplace_back();
                // The shown word is on the line above answer 1, after a two-blank indent.
                if (gezeigt && i > 0) gezeigt->push_back(z[i - 1].substr(2));
            }
            v.back().push_back(l.substr(5));
        }
    }
    return v;
}

}  // namespace

// Gives each of the four grades once. Starting counters differ between the entries, so the file
// shows what a grade changes and what it leaves alone. Each card takes one line to turn it and one
// for the grade; a refused grade such as "5" costs a line without turning anything.
TEST(LearnCards, EachGradeCountsAndLogsAsGiven) {
    const std::string dir = make_scratch_dir("cards");
    write_vok(dir + "/daten.vok", {{"Apfel", "der", "apple", "the", "L1", "s", 2, 1, 1},
                                   {"Baum", "der", "tree", "the", "L1", "s", 0, 0, -1},
                                   {"Haus", "das", "house", "the", "L2", "s", 3, 0, -1},
                                   {"Katze", "die", "cat", "the", "L2", "s", 1, 1, 1}});
    // A turn, then a grade; "5" and "x" ask for the grade again. Apfel again, so it comes
    // back at the end, graded good there.
    const ToolRun r = learn_run(dir, {"daten.vok", "--cards", "--lesson", "L*"},
                                "\n5\n1\n \n2\n\nx\n3\n\n4\n\n3\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Through a pipe the turn prompt names Return only, while in a terminal it names the space bar
    // as well.
    EXPECT_NE(r.out.find("  the apple\n  (Return: Karte umdrehen) \n  der Apfel   (Sub., L1)\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\nWiederholung 1/1, 1 falsch\n  the apple\n"), std::string::npos) << r.out;
    // The lines come in the order of the answers, so the repeat of Apfel is last. It is marked
    // "repeat", not "first".
    EXPECT_EQ(log_ohne_zeit(dir),
              "2>1\tApfel\tder\tSub.\tagain\tfirst\n"
              "2>1\tBaum\tder\tSub.\thard\tfirst\n"
              "2>1\tHaus\tdas\tSub.\tgood\tfirst\n"
              "2>1\tKatze\tdie\tSub.\teasy\tfirst\n"
              "2>1\tApfel\tder\tSub.\tgood\trepeat\n");
    const std::string datei = read_file(dir + "/daten.vok");
    // Apfel goes from 2 1 1 to 3 2 1: one more question and one more wrong answer. The good grade
    // in the repeat round changes none of the three numbers.
    EXPECT_NE(datei.find("Apfel|der|apple|the|L1|Sub.| 3 2 1 "), std::string::npos) << datei;
    // Hard counts as right: Baum gets a question but no wrong answer.
    EXPECT_NE(datei.find("Baum|der|tree|the|L1|Sub.| 1 0 -1 "), std::string::npos) << datei;
    EXPECT_NE(datei.find("Haus|das|house|the|L2|Sub.| 4 0 -1 "), std::string::npos) << datei;
    // Katze goes from 1 1 1 to 2 1 -1: a right first answer sets the last number back to -1, while
    // the count of wrong answers stays.
    EXPECT_NE(datei.find("Katze|die|cat|the|L2|Sub.| 2 1 -1 "), std::string::npos) << datei;
    // Hard, good and easy make up the three right ones. The repeat of Apfel is not a fifth
    // question.
    EXPECT_NE(r.out.find("Ergebnis: 4 gefragt, 3 sofort richtig, 1 falsch, 0 fast richtig"), std::string::npos);
}

namespace {

// Nouns of two lessons, verbs, and words that are right answers of others.
const std::vector<Eintrag> WAHL = {
    {"Apfel", "der", "apple", "the", "Essen", "s", 0, 0, -1},
    {"Bank,Ufer", "die", "bank", "the", "Stadt", "s", 0, 0, -1},
    {"Birne", "die", "pear", "the", "Essen", "s", 0, 0, -1},
    {"Brot", "das", "bread", "the", "Essen", "s", 0, 0, -1},
    {"Milch", "die", "milk", "the", "Essen", "s", 0, 0, -1},
    {"Ufer", "das", "shore", "the", "Stadt", "s", 0, 0, -1},
    {"Bank", "die", "bench", "the", "Stadt", "s", 0, 0, -1},
    {"Zug", "der", "train", "the", "Stadt", "s", 0, 0, -1},
    {"essen", "-", "eat", "-", "Verben", "v", 0, 0, -1},
    {"gehen", "-", "go", "-", "Verben", "v", 0, 0, -1},
};

}  // namespace

// Plays a whole run by choosing 1 every time, then checks all questions from the output. --dry-run
// leaves the file as it is, so the later runs with the same or another seed start from the same
// entries.
TEST(LearnChoice, OffersFourAnswersNoneOfThemAlsoRight) {
    const std::string dir = make_scratch_dir("choice");
    write_vok(dir + "/daten.vok", WAHL);
    // Ten answers, one per entry. The input is passed three times over because wrongly answered
    // entries come back and need further lines.
    const std::string antworten = "1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n";
    const std::vector<std::string> args = {"daten.vok", "--choice", "--never-asked", "--seed", "7", "--dry-run"};
    const ToolRun r = learn_run(dir, args, antworten + antworten + antworten);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> gezeigt;
    const auto fragen = angebote(r.out, &gezeigt);
    // Ten first questions at least; the repeats of wrong ones add to that.
    ASSERT_GE(fragen.size(), 10u) << r.out;
    // Makes sure that index k means the same question in both lists.
    ASSERT_EQ(gezeigt.size(), fragen.size());
    // "die Bank,Ufer" is right for the shore and the bench as well, and they for it.
    const std::map<std::string, std::set<std::string>> auch_richtig = {
        {"the bank", {"das Ufer", "die Bank"}}, {"the shore", {"die Bank,Ufer"}}, {"the bench", {"die Bank,Ufer"}}};
    for (std::size_t k = 0; k < fragen.size(); ++k) {
        const auto& a = fragen[k];
        ASSERT_EQ(a.size(), 4u) << r.out;
        EXPECT_EQ(std::set<std::string>(a.begin(), a.end()).size(), 4u) << "four different answers";
        // Only the three questions in the map have other right answers; for the rest, four
        // different answers are enough.
        if (const auto it = auch_richtig.find(gezeigt[k]); it != auch_richtig.end()) {
            for (const std::string& t : a) EXPECT_EQ(it->second.count(t), 0u) << gezeigt[k] << ": " << t;
        }
    }
    EXPECT_EQ(std::set<std::string>(gezeigt.begin(), gezeigt.end()).size(), 10u) << "every entry asked";
    // The same seed, the same run; the offers do not depend on the answers given.
    const ToolRun again = learn_run(dir, args, antworten + antworten + antworten);
    EXPECT_EQ(angebote(again.out), fragen);
    std::vector<std::string> other = args;
    // Element 4 of the arguments is the value after "--seed".
    other[4] = "8";
    EXPECT_NE(angebote(learn_run(dir, other, antworten + antworten + antworten).out), fragen);
}

// Answers the first question rightly and the second wrongly. It talks to the tool step by step,
// because the number to type is known only once the offered answers have been read.
TEST(LearnChoice, ARightChoiceIsGoodAWrongOneAgainAndShowsTheRightOne) {
    const std::string dir = make_scratch_dir("choice-verdict");
    write_vok(dir + "/daten.vok", WAHL);
    // Only the verbs (two of a class: the others come from any class).
    LearnPipe p(dir, {"daten.vok", "--choice", "--lesson", "Verben", "--seed", "3"});
    ASSERT_TRUE(p.wait_for("1-4: ")) << p.output;
    const auto erste = angebote(p.output);
    ASSERT_EQ(erste.size(), 1u);
    const std::string loesung1 = erste[0][0] == "essen" || erste[0][1] == "essen" || erste[0][2] == "essen" ||
                                         erste[0][3] == "essen"
                                     ? "essen"
                                     : "gehen";
    // The number to type, counted from 1; 0 means that the expected word was not among the four.
    int an = 0;
    for (int i = 0; i < 4; ++i)
        if (erste[0][std::size_t(i)] == loesung1) an = i + 1;
    ASSERT_GT(an, 0) << p.output;
    p.type(std::to_string(an) + "\n");
    ASSERT_TRUE(p.wait_for("richtig:      " + loesung1)) << p.output;
    ASSERT_TRUE(p.wait_for("2/2")) << p.output;
    // Waits for the second prompt in the whole output, so that back() below is the second question
    // with all its answers.
    ASSERT_TRUE(p.wait_for("1-4: ", 2)) << p.output;
    const auto zweite = angebote(p.output).back();
    // At most two of the four answers are verbs, so a number with another word is always found.
    // The loop keeps the last one.
    int falsch = 0;
    for (int i = 0; i < 4; ++i)
        if (zweite[std::size_t(i)] != "essen" && zweite[std::size_t(i)] != "gehen") falsch = i + 1;
    p.type(std::to_string(falsch) + "\n");
    ASSERT_TRUE(p.wait_for("(L\xC3\xB6sung: ")) << p.output;
    // The wrongly answered entry would come back, so the end of input finishes the run here; the
    // exit status must still be 0.
    p.close_input();
    EXPECT_EQ(p.finish(), 0);
    const std::string log = log_ohne_zeit(dir);
    EXPECT_NE(log.find("\tgood\tfirst\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\tagain\tfirst\n"), std::string::npos) << log;
}

// "!" takes back a typed answer only: the opening line offers it where answers are typed,
// and not for cards (graded by the learner) or a choice (made by number).
TEST(LearnWays, TheOpeningLineOffersTheExclamationMarkOnlyWhereAnswersAreTyped) {
    const std::string dir = make_scratch_dir("ways-opening");
    write_vok(dir + "/daten.vok", {{"Apfel", "der", "apple", "the", "Essen", "s", 0, 0, -1},
                                   {"Birne", "die", "pear", "the", "Essen", "s", 0, 0, -1},
                                   {"Brot", "das", "bread", "the", "Essen", "s", 0, 0, -1},
                                   {"Milch", "die", "milk", "the", "Essen", "s", 0, 0, -1}});
    // The literal is split after \xBC because the c of "ck" is a hex digit and would be taken into
    // the escape.
    const std::string bang = "\"!\" nimmt das letzte Urteil zur\xC3\xBC" "ck, Strg+D beendet.\n";
    const struct {
        std::vector<std::string> args;
        bool offered;
    } cases[] = {
        {{"daten.vok", "--dry-run"}, true},
        {{"daten.vok", "--dry-run", "--cards"}, false},
        {{"daten.vok", "--dry-run", "--choice", "--seed", "1"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        // With empty input the run ends at the first question, so the output is little more than
        // the opening.
        const ToolRun r = learn_run(dir, c.args, "");
        ASSERT_EQ(r.status, 0) << r.err;
        // Takes everything up to the first blank line, with the newline of the last text line. If
        // there is no blank line, npos + 1 is 0 and the empty string fails the comparison.
        const std::string opening = r.out.substr(0, r.out.find("\n\n") + 1);
        EXPECT_EQ(opening, "4 Eintr\xC3\xA4ge, gefragt wird Deutsch.\n" + (c.offered ? bang : "Strg+D beendet.\n"));
    }
    // Too few entries for a choice: the answers are typed, and "!" is offered.
    write_vok(dir + "/klein.vok", {{"Apfel", "der", "apple", "the", "Essen", "s", 0, 0, -1}});
    // A single entry cannot fill four answers, so --choice falls back to typing and the opening
    // has to follow what is really done, not the option.
    const ToolRun k = learn_run(dir, {"klein.vok", "--dry-run", "--choice"}, "");
    EXPECT_NE(k.out.find(bang), std::string::npos) << k.out;
}

// Three entries are one too few for a choice. The tool says so on the error output, goes on with
// typed answers and still ends with status 0.
TEST(LearnChoice, ASmallFileIsAskedTyped) {
    const std::string dir = make_scratch_dir("choice-small");
    write_vok(dir + "/daten.vok", {{"Apfel", "der", "apple", "the", "Essen", "s", 0, 0, -1},
                                   {"Birne", "die", "pear", "the", "Essen", "s", 0, 0, -1},
                                   {"Brot", "das", "bread", "the", "Essen", "s", 0, 0, -1}});
    const ToolRun r = learn_run(dir, {"daten.vok", "--choice", "--dry-run"}, "Apfel\nder\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("weniger als vier Eintr\xC3\xA4ge"), std::string::npos) << r.err;
    // Through a pipe the typed answers are repeated in the output, which is why they stand after
    // the prompts here.
    EXPECT_NE(r.out.find("Deutsch Wort: Apfel\nDeutsch Artikel: der\n  richtig:"), std::string::npos) << r.out;
    EXPECT_TRUE(angebote(r.out).empty());
}

// Calls lern_wahl directly for many seeds instead of running the tool. It relies on write_vok
// leaving the entries in the global list that starts at Root.
TEST(LearnChoice, DrawsFromTheSameClassAndLessonWhereThereAreEnough) {
    write_vok(make_scratch_dir("choice-draw") + "/daten.vok", WAHL);
    std::strcpy(Lektion, "-");
    std::map<std::string, DUMMY*> nach_wort;
    // The words in WAHL are all different, so no entry replaces another in the map. "Bank,Ufer" is
    // one key, beside "Bank" and "Ufer".
    for (DUMMY* e = Root.Next; e; e = e->Next) nach_wort[e->Sprache1] = e;
    std::set<std::string> gesehen;
    for (uint64_t seed = 0; seed < 200; ++seed) {
        uint64_t z = seed;
        std::vector<std::string> a;
        int richtig = 0;
        // Apfel: three other nouns of its lesson (Birne, Brot, Milch), always those.
        ASSERT_TRUE(lern_wahl(nach_wort.at("Apfel"), 1, z, a, &richtig));
        ASSERT_EQ(a.size(), 4u);
        // richtig is the number a learner would type, from 1 to 4, so the index is one less.
        EXPECT_EQ(a[std::size_t(richtig - 1)], "der Apfel");
        EXPECT_EQ(std::set<std::string>(a.begin(), a.end()),
                  (std::set<std::string>{"der Apfel", "die Birne", "das Brot", "die Milch"}));
        // Collects the places where the right answer stood; over all seeds each of the four has to
        // turn up.
        gesehen.insert(std::to_string(richtig));
        // Bank,Ufer: its lesson has Zug alone that is not also right, so other nouns.
        ASSERT_TRUE(lern_wahl(nach_wort.at("Bank,Ufer"), 1, z, a, &richtig));
        // Zug, Apfel, Birne, Brot and Milch remain as wrong nouns. Three of them are enough, so a
        // verb here would mean that the class was given up too early.
        for (const std::string& t : a) {
            EXPECT_TRUE(t != "das Ufer" && t != "die Bank") << t;
            EXPECT_TRUE(t != "essen" && t != "gehen") << "enough nouns: " << t;
        }
        // A verb: only one other verb, so any class.
        ASSERT_TRUE(lern_wahl(nach_wort.at("gehen"), 1, z, a, &richtig));
        EXPECT_EQ(a[std::size_t(richtig - 1)], "gehen");
    }
    EXPECT_EQ(gesehen.size(), 4u) << "the right answer stands at every place";
}
