// vokabel-tool learn through pipes on a small file: the selections and their order, the
// counters in the saved file, near misses, "!", the repeats, the summary, the ways a run ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "case_name.h"
#include "learn_pipe.h"
#include "tool_learn_auswahl.h"
#include "vok_save.h"
#include "vok_lock.h"

namespace {

// In list order (the umlaut sorts first). Asked with --ask 1 (the default) the English side
// is shown and the German one typed.
const std::vector<Eintrag> DATEN = {
    {"\232bung", "", "exercise", "", "L1", "s", 1, 1, 1},         // last wrong, difficult, never right
    {"Apfel", "der", "apple", "the", "L1", "s", 0, 0, -1},        // never asked
    {"Baum", "der", "tree", "the", "L1", "s", 3, 2, 1},           // last wrong, difficult
    {"Fenster", "das", "window", "the", "L2", "s", 3, 1, -1},     // ever wrong only
    {"Haus,Geb\204ude", "das", "house", "the", "L1", "s", 2, 0, -1},  // all right so far
    {"Katze", "die", "cat", "the", "L2", "s", 2, 2, -1},          // difficult, never right
    {"Stra\341e", "die", "street", "the", "L2", "s", 0, 0, -1},   // never asked
};

// The right answer lines (UTF-8) for each entry, by its shown English word.
const std::map<std::string, std::string> RICHTIG = {
    {"exercise", "\xC3\x9C" "bung\n"}, {"the apple", "Apfel\nder\n"}, {"the tree", "Baum\nder\n"},
    {"the window", "Fenster\ndas\n"},   {"the house", "Haus,Geb\xC3\xA4ude\ndas\n"},
    {"the cat", "Katze\ndie\n"},        {"the street", "Stra\xC3\x9F" "e\ndie\n"},
};

// Writes the seven entries of DATEN to a scratch directory and returns its path. The write also
// fills the store in this process, which the seed test relies on when it selects entries itself.
std::string fixture(const std::string& name) {
    const std::string dir = make_scratch_dir("learn-" + name);
    write_vok(dir + "/daten.vok", DATEN);
    return dir;
}

// The shown side of every question, in the order asked.
std::vector<std::string> fragen(const std::string& out) {
    // Finds a question by its heading line, "2/5, 1 falsch" or "Wiederholung 1/2, 2 falsch", and
    // takes the line below it. A question that comes again is listed again, so repeats show up in
    // the result.
    std::vector<std::string> v;
    static const std::regex kopf("^(Wiederholung )?[0-9]+/[0-9]+, [0-9]+ falsch$");
    const std::vector<std::string> z = lines_of(out, "\n");
    // Stops one line early because the shown side is read from the line after the heading; written
    // as i + 1 < size, the test also holds for empty output, where size - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < z.size(); ++i)
        if (std::regex_match(z[i], kopf) && z[i + 1].size() > 2) v.push_back(z[i + 1].substr(2));
    // The entries are without the two blanks that indent the shown side, so "  the apple" is
    // returned as "the apple".
    return v;
}

// Builds the input for a run in which nothing goes wrong. An entry with an article brings two
// lines, word and article; the exercise has none and brings one. A shown word that RICHTIG lacks
// throws from at().
std::string antworten(const std::vector<std::string>& shown) {
    std::string s;
    for (const std::string& w : shown) s += RICHTIG.at(w);
    return s;
}

// The file as it was, with new counters on the lines of the given words.
std::string mit_zahlen(const std::string& datei, const std::map<std::string, std::string>& neu) {
    std::string out;
    // Splitting at CR LF and putting the same line end back keeps lines without new counters as
    // they were, so a comparison with the result also catches unwanted changes to other entries.
    for (const std::string& l : lines_of(datei, "\r\n")) {
        std::string z = l;
        // The bar is part of the compared prefix, so a word matches the whole first field and not
        // merely the start of a longer word. The words are in code page 437, as in the file.
        // Cutting after the last bar replaces the counters alone: "Apfel|...| 0 0 -1 " with "1 0
        // -1" becomes "Apfel|...| 1 0 -1 ".
        for (const auto& [wort, zahlen] : neu)
            if (z.compare(0, wort.size() + 1, wort + "|") == 0) z = z.substr(0, z.rfind('|') + 1) + " " + zahlen + " ";
        out += z + "\r\n";
    }
    return out;
}

// One row of the selection table: the options after the file name and the questions they must lead
// to. The name goes into the scratch directory's name as well, so it has to be unique within the
// table.
struct Auswahlfall {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> erwartet;  // shown words in order
};

class Selection : public testing::TestWithParam<Auswahlfall> {};

// Runs the tool twice on one file. The shuffled dry run comes first and must leave the counters
// alone, because the second run needs the same selection and the original figures to start from.
TEST_P(Selection, AsksItsEntriesInListOrderAndCountsThem) {
    const Auswahlfall& f = GetParam();
    const std::string dir = fixture(std::string("sel-") + f.name);
    const std::string vorher = read_file(dir + "/daten.vok");
    std::vector<std::string> args = {"daten.vok"};
    args.insert(args.end(), f.args.begin(), f.args.end());
    // Shuffled with a seed (a dry run first): the same entries in the order the seed gives.
    std::vector<DUMMY> platz(f.erwartet.size());
    // The shuffle works on pointers, so blank entries are enough here: the position of a pointer
    // within platz tells which expected word it stands for. platz must not grow after this point,
    // or the pointers would dangle.
    std::vector<DUMMY*> zeiger;
    for (DUMMY& d : platz) zeiger.push_back(&d);
    // The tool is expected to reach the same order from the same seed and the same number of
    // entries; the contents of the entries play no part in this calculation.
    lern_mischen(zeiger, 42);
    std::vector<std::string> gemischt;
    // The distance from the start of platz is the original place in the list. If three pointers
    // came out as places 2, 0, 1, the "today3" case would expect the cat, the exercise, the tree.
    for (DUMMY* d : zeiger) gemischt.push_back(f.erwartet[std::size_t(d - platz.data())]);
    // A copy, since the real run below needs the options without shuffle and dry run.
    std::vector<std::string> args_m = args;
    args_m.insert(args_m.end(), {"--shuffle", "--seed", "42", "--dry-run"});
    const ToolRun m = learn_run(dir, args_m, antworten(gemischt));
    ASSERT_EQ(m.status, 0) << m.out << m.err;
    // The answers were typed in the shuffled order too, so a different order would also turn right
    // answers into wrong ones and add repeats to the list.
    EXPECT_EQ(fragen(m.out), gemischt) << m.out;
    EXPECT_EQ(read_file(dir + "/daten.vok"), vorher);

    // The run that saves. With right answers throughout there are no repeats, so the questions
    // must equal the expected list exactly.
    const ToolRun r = learn_run(dir, args, antworten(f.erwartet));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(fragen(r.out), f.erwartet) << r.out;

    // Every answer was right: one more asked, the wrong ones as they were, the flag -1.
    std::map<std::string, std::string> neu;
    // Maps the shown English word to the entry's first field in the file and its counters after
    // one right answer. The tree goes from 3 2 1 to 4 2 -1: asked rises by one, wrong stays, the
    // last-wrong flag is cleared.
    const std::map<std::string, std::pair<std::string, std::string>> vorher_zahlen = {
        {"exercise", {"\232bung", "2 1 -1"}}, {"the apple", {"Apfel", "1 0 -1"}}, {"the tree", {"Baum", "4 2 -1"}},
        {"the window", {"Fenster", "4 1 -1"}}, {"the house", {"Haus,Geb\204ude", "3 0 -1"}},
        {"the cat", {"Katze", "3 2 -1"}},       {"the street", {"Stra\341e", "1 0 -1"}}};
    // Only the selected entries get new counters; the others must come back from the save
    // unchanged.
    for (const std::string& w : f.erwartet) neu[vorher_zahlen.at(w).first] = vorher_zahlen.at(w).second;
    EXPECT_EQ(read_file(dir + "/daten.vok"), mit_zahlen(vorher, neu));
    // The backup rule: the file as it was read under the backup name.
    EXPECT_EQ(read_file(dir + "/date_.vok"), vorher);
}

const Auswahlfall AUSWAHL[] = {
    {"today", {"--today", "20"}, {"exercise", "the tree", "the cat", "the apple", "the street"}},
    // Without a log every entry is new, and new ones come in list order.
    {"schedule", {}, {"exercise", "the apple", "the tree", "the window", "the house", "the cat", "the street"}},
    {"scheduleNew2", {"--new", "2"}, {"exercise", "the apple"}},
    {"today3", {"--today", "3"}, {"exercise", "the tree", "the cat"}},
    {"todayL2", {"--today", "9", "--lesson", "L2"}, {"the cat", "the street"}},
    {"lastwrong", {"--last-wrong"}, {"exercise", "the tree"}},
    {"neverasked", {"--never-asked"}, {"the apple", "the street"}},
    {"difficult", {"--difficult"}, {"exercise", "the tree", "the cat"}},
    {"everwrong", {"--ever-wrong"}, {"exercise", "the tree", "the window", "the cat"}},
    {"neverright", {"--never-right"}, {"exercise", "the apple", "the cat", "the street"}},
    {"lesson", {"--lesson", "L2"}, {"the window", "the cat", "the street"}},
    {"lessonwild", {"--lesson", "l*"}, {"exercise", "the apple", "the tree", "the window", "the house", "the cat",
                                       "the street"}},
    {"lastwrongL1", {"--last-wrong", "--lesson", "L1"}, {"exercise", "the tree"}},
    {"neveraskedL2", {"--never-asked", "--lesson", "L2"}, {"the street"}},
};

INSTANTIATE_TEST_SUITE_P(Learn, Selection, testing::ValuesIn(AUSWAHL),
                         NameOfCase());

// The number in the line of lesson (UTF-8) under the column heading kopf of a stats table;
// -1 when there is none. The numbers stand right aligned under their headings.
long stats_zahl(const std::string& out, const std::string& kopf, const std::string& lesson) {
    const std::vector<std::string> z = lines_of(out, "\n");
    if (z.empty()) return -1;
    const std::size_t at = (z[0] + "  ").find("  " + kopf + "  ");
    if (at == std::string::npos) return -1;
    const std::size_t ende = at + 2 + kopf.size();
    for (const std::string& zeile : z) {
        if (zeile.compare(0, lesson.size() + 1, lesson + " ") != 0 || zeile.size() < ende) continue;
        const std::size_t anfang = zeile.rfind(' ', ende - 1) + 1;
        return std::stol(zeile.substr(anfang, ende - anfang));
    }
    return -1;
}

// Every row of the mode table is a selection of learn: its option (the whole lesson: --lesson
// alone) asks exactly the entries the row's predicate takes, in list order; the usage of the
// tool and the help of learn, stats and export name the option with the row's text; stats
// counts the entries it takes in the row's column, and export tags them with the row's name.
TEST(Learn, EveryRowOfTheModeTableIsAnOptionThatAsksWhatItsPredicateTakes) {
    const std::map<std::string, std::string> shown_of = {
        {"\232bung", "exercise"}, {"Apfel", "the apple"}, {"Baum", "the tree"},   {"Fenster", "the window"},
        {"Haus,Geb\204ude", "the house"}, {"Katze", "the cat"}, {"Stra\341e", "the street"}};
    const ToolRun hilfe = tool(".", {"learn", "--help"}, "", english());
    const ToolRun aufruf = tool(".", {"--help"}, "", english());
    const ToolRun stats_hilfe = tool(".", {"stats", "--help"}, "", english());
    const ToolRun export_hilfe = tool(".", {"export", "--help"}, "", english());
    // The lists of options may be broken into lines anywhere between two options.
    const auto genannt = [](std::string text, const std::string& wort) {
        std::replace(text.begin(), text.end(), '\n', ' ');
        for (std::size_t at = text.find(wort); at != std::string::npos; at = text.find(wort, at + 1))
            if ((at == 0 || text[at - 1] == ' ' || text[at - 1] == '(') &&
                std::string(" ,;)").find(text[at + wort.size()]) != std::string::npos)
                return true;
        return false;
    };
    for (const Lernmodus& m : LERNMODI) {
        SCOPED_TRACE(m.name);
        const std::string dir = fixture(std::string("row-") + m.name);
        // write_vok left the store holding the entries.
        std::strcpy(Lektion, m.ganze_lektion ? "L2" : "-");
        std::vector<std::string> erwartet;
        for (DUMMY* e : lern_auswahl(m)) erwartet.push_back(shown_of.at(e->Sprache1));
        ASSERT_FALSE(erwartet.empty());
        const std::vector<std::string> auswahl =
            m.ganze_lektion ? std::vector<std::string>{"--lesson", "L2"} : std::vector<std::string>{std::string("--") + m.name};
        std::vector<std::string> args = {"daten.vok"};
        args.insert(args.end(), auswahl.begin(), auswahl.end());
        args.push_back("--dry-run");
        const ToolRun r = learn_run(dir, args, antworten(erwartet));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(fragen(r.out), erwartet) << r.out;
        EXPECT_NE(hilfe.out.find(auswahl[0]), std::string::npos) << hilfe.out;
        // stats: the whole lesson is the count of entries of its lesson, every other row has
        // a column of its own.
        const ToolRun st = tool(dir, m.ganze_lektion ? std::vector<std::string>{"stats", "daten.vok", "--lesson", "L2"}
                                                     : std::vector<std::string>{"stats", "daten.vok"});
        ASSERT_EQ(st.status, 0) << st.err;
        EXPECT_EQ(stats_zahl(st.out, m.ganze_lektion ? "Entries" : m.tool_spalte, "total"), long(erwartet.size()))
            << st.out;
        if (!m.ganze_lektion) {
            const std::string option = std::string("--") + m.name;
            EXPECT_NE(hilfe.out.find("\n  " + option + " "), std::string::npos) << hilfe.out;
            EXPECT_NE(hilfe.out.find(std::string(" ") + m.tool_text + "\n"), std::string::npos) << hilfe.out;
            EXPECT_TRUE(genannt(aufruf.out, option)) << aufruf.out;
            EXPECT_TRUE(genannt(stats_hilfe.out, option)) << stats_hilfe.out;
            EXPECT_TRUE(genannt(export_hilfe.out, m.name)) << export_hilfe.out;
            const ToolRun x = tool(dir, {"export", "daten.vok", "--format", "anki"});
            ASSERT_EQ(x.status, 0) << x.err;
            std::size_t markiert = 0;
            for (std::string zeile : lines_of(x.out, "\n")) {
                std::replace(zeile.begin(), zeile.end(), '\t', ' ');
                markiert += (" " + zeile + " ").find(std::string(" ") + m.name + " ") != std::string::npos;
            }
            EXPECT_EQ(markiert, erwartet.size()) << x.out;
        }
    }
}

TEST(Learn, ShuffleWithASeedGivesTheSameOrderAsTheSeedSays) {
    const std::string dir = fixture("seed");
    // The order the seed gives, worked out in-process from the same selection.
    // write_vok left the store holding the entries.
    std::strcpy(Lektion, "-");
    std::vector<DUMMY*> liste = lern_auswahl(*lernmodus("never-right"));
    std::map<std::string, std::string> shown_of = {{"\232bung", "exercise"}, {"Apfel", "the apple"},
                                                   {"Katze", "the cat"},     {"Stra\341e", "the street"}};
    std::vector<std::vector<std::string>> orders;
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::vector<DUMMY*> l = liste;
        lern_mischen(l, seed);
        std::vector<std::string> erwartet;
        for (DUMMY* e : l) erwartet.push_back(shown_of.at(e->Sprache1));
        const ToolRun r = learn_run(dir, {"daten.vok", "--never-right", "--shuffle", "--seed", std::to_string(seed),
                                          "--dry-run"},
                                    antworten(erwartet));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(fragen(r.out), erwartet) << "seed " << seed << "\n" << r.out;
        orders.push_back(erwartet);
    }
    // The seeds give different orders of the same entries.
    EXPECT_TRUE(orders[0] != orders[1] || orders[1] != orders[2]);
    for (auto& o : orders) std::sort(o.begin(), o.end());
    EXPECT_EQ(orders[0], orders[1]);
    EXPECT_EQ(orders[1], orders[2]);
}

// With --ask 2 the sides are swapped, but the counters are the same ones. "road" is wrong for the
// street, so it is asked a second time and is saved as 1 1 1, while the apple gets 1 0 -1.
TEST(Learn, AskTwoTypesTheSecondLanguage) {
    const std::string dir = fixture("ask2");
    const std::string vorher = read_file(dir + "/daten.vok");
    // Shown: the German side; typed: the English word and its article.
    const ToolRun r = learn_run(dir, {"daten.vok", "--ask", "2", "--never-asked"}, "apple\nthe\nroad\nthe\nstreet\nthe\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The literal is split before the "e" because a hex escape takes in as many hex digits as
    // follow; \x9Fe would be read as one escape. The same holds before the "b" of \x9C.
    EXPECT_EQ(fragen(r.out), (std::vector<std::string>{"der Apfel", "die Stra\xC3\x9F" "e", "die Stra\xC3\x9F" "e"}));
    EXPECT_NE(r.out.find("Englisch Wort: "), std::string::npos);
    EXPECT_NE(r.out.find("Englisch Artikel: "), std::string::npos);
    EXPECT_EQ(read_file(dir + "/daten.vok"), mit_zahlen(vorher, {{"Apfel", "1 0 -1"}, {"Stra\341e", "1 1 1"}}));
}

TEST(Learn, AFileWithoutItsFirstLineCallsTheLanguagesByNumber) {
    const std::string dir = make_scratch_dir("learn-headerless");
    write_file(dir + "/daten.vok", "Apfel|der|apple|the|L1|Sub.| 0 0 -1 \r\n");
    for (const char* frage : {"1", "2"}) {
        const ToolRun r = learn_run(dir, {"daten.vok", "--ask", frage, "--dry-run"}, "x\nx\n");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string name = std::string("Sprache ") + frage;
        EXPECT_NE(r.out.find("gefragt wird " + name + "."), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(name + " Wort: "), std::string::npos) << r.out;
    }
}

TEST(Learn, VerdictsShowTheTypedAnswerBesideTheRightOne) {
    const std::string dir = fixture("verdict");
    // Three answers for two entries: the apple right, the street with "ss" as a near miss, and the
    // street again in the repeats. The near miss is shown beside the proper form and still counts
    // as wrong.
    const ToolRun r = learn_run(dir, {"daten.vok", "--never-asked", "--dry-run"},
                                "Apfel\nder\nStrasse\ndie\nStra\xC3\x9F" "e\ndie\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  richtig:      der Apfel   (L\xC3\xB6sung: der Apfel)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  fast richtig: die Strasse   (richtig: die Stra\xC3\x9F" "e), z\xC3\xA4hlt als falsch\n"),
              std::string::npos)
        << r.out;
    // A fresh run on the same unchanged file, for the third kind of verdict. Its input ends after
    // the first answer, which is enough to print the line looked for.
    const ToolRun f = learn_run(dir, {"daten.vok", "--never-asked", "--dry-run"}, "Birne\nder\n");
    EXPECT_NE(f.out.find("  falsch:       der Birne   (L\xC3\xB6sung: der Apfel)\n"), std::string::npos) << f.out;
}

TEST(Learn, TypedControlCharactersNeverReachTheTerminal) {
    const std::string dir = fixture("control");
    // The typed word carries an escape sequence and a bell. The tool echoes the typed answer in
    // its verdict, and this echo is where the raw bytes could come through.
    const ToolRun r = learn_run(dir, {"daten.vok", "--never-asked", "--dry-run"}, "A\x1B[2J\x07pfel\nder\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
    // Shows that the answer was judged and a verdict printed, so the two checks above are not met
    // by output that lacks the echo.
    EXPECT_NE(r.out.find("  falsch:"), std::string::npos) << r.out;
}

TEST(Learn, OddAnswers) {
    const std::string dir = fixture("odd");
    // A character code page 437 lacks; an empty answer; a last line without its line end.
    const ToolRun r = learn_run(dir, {"daten.vok", "--never-asked", "--dry-run"},
                                "Apfel\xE2\x82\xAC\nder\n\n\nApfel\nder\nStra\xC3\x9F" "e\ndie");
    ASSERT_EQ(r.status, 0) << r.err;
    // Both first answers are wrong, so both entries come again. The last question is answered by
    // "die" at the very end of the input, which must count as a complete line.
    EXPECT_EQ(fragen(r.out), (std::vector<std::string>{"the apple", "the street", "the apple", "the street"})) << r.out;
    // The euro sign becomes a question mark in the echo. One extra character would be a slip if it
    // were a letter, but this one makes the answer plainly wrong.
    EXPECT_NE(r.out.find("  falsch:       der Apfel?   (L\xC3\xB6sung: der Apfel)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  falsch:       (nichts)   (L\xC3\xB6sung: die Stra\xC3\x9F" "e)\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  richtig:      die Stra\xC3\x9F" "e   (L\xC3\xB6sung: die Stra\xC3\x9F" "e)\n"),
              std::string::npos)
        << r.out;
    // The right answers in the repeats leave the figures alone: both entries stay wrong, with none
    // right at once.
    EXPECT_NE(r.out.find("Ergebnis: 2 gefragt, 0 sofort richtig, 2 falsch, 0 fast richtig\n"), std::string::npos);
}

// The same two slips are typed in both passes; only --tolerant decides whether they count as right
// or wrong.
TEST(Learn, NearMissCountsWrongUnlessTolerant) {
    for (const bool tolerant : {false, true}) {
        // A directory for each pass, because the first one saves its counters and the apple and
        // the street would then no longer be never asked.
        const std::string dir = fixture(tolerant ? "near-tol" : "near");
        const std::string vorher = read_file(dir + "/daten.vok");
        std::vector<std::string> args = {"daten.vok", "--never-asked"};
        if (tolerant) args.push_back("--tolerant");
        // A case slip on the apple, "ss" for the sharp s; then the street once more if wrong.
        const std::string ein = "apfel\nder\nStrasse\ndie\n" + std::string(tolerant ? "" : "Apfel\nder\nStra\xC3\x9F" "e\ndie\n");
        const ToolRun r = learn_run(dir, args, ein);
        ASSERT_EQ(r.status, 0) << r.err;
        // Two questions if the slips are accepted, four if both entries have to be repeated.
        EXPECT_EQ(fragen(r.out).size(), tolerant ? 2u : 4u) << r.out;
        const char* zahlen = tolerant ? "1 0 -1" : "1 1 1";
        EXPECT_EQ(read_file(dir + "/daten.vok"), mit_zahlen(vorher, {{"Apfel", zahlen}, {"Stra\341e", zahlen}}));
        // Near misses are counted beside right and wrong, not as a third share: the two slips
        // appear under "fast richtig" in both passes and also under either "sofort richtig" or
        // "falsch".
        EXPECT_NE(r.out.find(tolerant ? "Ergebnis: 2 gefragt, 2 sofort richtig, 0 falsch, 2 fast richtig"
                                      : "Ergebnis: 2 gefragt, 0 sofort richtig, 2 falsch, 2 fast richtig"),
                  std::string::npos)
            << r.out;
    }
}

TEST(Learn, ExclamationMarkTakesBackTheLastVerdict) {
    const std::string dir = fixture("bang");
    const std::string vorher = read_file(dir + "/daten.vok");
    // "!" first: nothing to take back, the question comes again. "Ubung" is a near miss and
    // counts wrong; "!" at the next question makes it right: no repeat, counted right.
    const ToolRun r = learn_run(dir, {"daten.vok", "--last-wrong"}, "!\nUbung\n!\nBaum\nder\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Each "!" uses up a showing of the current question without answering it, so both the
    // exercise and the tree appear twice although neither is repeated for a wrong answer.
    EXPECT_EQ(fragen(r.out), (std::vector<std::string>{"exercise", "exercise", "the tree", "the tree"})) << r.out;
    EXPECT_NE(r.out.find("Nichts zur\xC3\xBC" "ckzunehmen."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Zur\xC3\xBC" "ckgenommen: \xC3\x9C" "bung z\xC3\xA4hlt als richtig."), std::string::npos) << r.out;
    // The exercise goes from 1 1 1 to 2 1 -1, the same as after a right answer; the wrong count
    // that the near miss would have added is gone.
    EXPECT_EQ(read_file(dir + "/daten.vok"), mit_zahlen(vorher, {{"\232bung", "2 1 -1"}, {"Baum", "4 2 -1"}}));
    // The taken back verdict moves from wrong to right, but the near miss stays in its own column.
    EXPECT_NE(r.out.find("Ergebnis: 2 gefragt, 2 sofort richtig, 0 falsch, 1 fast richtig"), std::string::npos)
        << r.out;
}

TEST(Learn, ExclamationMarkAfterAWrongRepeatEndsTheRepeats) {
    const std::string dir = fixture("bang-repeat");
    const std::string vorher = read_file(dir + "/daten.vok");
    // "x" gets the exercise wrong, the tree is right, and "y" is wrong again in the first repeat.
    // The "!" is typed when the exercise is shown for the fourth question and takes back the
    // verdict on "y".
    const ToolRun r = learn_run(dir, {"daten.vok", "--last-wrong"}, "x\nBaum\nder\ny\n!\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fragen(r.out), (std::vector<std::string>{"exercise", "the tree", "exercise", "exercise"})) << r.out;
    // Only the first answer counts: the exercise stays wrong.
    EXPECT_EQ(read_file(dir + "/daten.vok"), mit_zahlen(vorher, {{"\232bung", "2 2 1"}, {"Baum", "4 2 -1"}}));
    EXPECT_NE(r.out.find("Ergebnis: 2 gefragt, 1 sofort richtig, 1 falsch, 0 fast richtig"), std::string::npos);
}

TEST(Learn, WrongAnswersComeAgainUntilRightAndCountOnce) {
    const std::string dir = fixture("repeat");
    const std::string vorher = read_file(dir + "/daten.vok");
    // Apfel and Katze wrong; in the repeats Apfel wrong again, Katze right, Apfel right.
    const ToolRun r = learn_run(dir, {"daten.vok", "--never-right", "--lesson", "L*"},
                                "\xC3\x9C" "bung\nBirne\nder\nKater\ndie\nStra\xC3\x9F" "e\ndie\n"
                                "Hund\nder\nKatze\ndie\nApfel\nder\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // A wrong repeat goes to the back of the queue: the first repeats are apple and cat, and the
    // apple comes once more after the cat.
    EXPECT_EQ(fragen(r.out), (std::vector<std::string>{"exercise", "the apple", "the cat", "the street", "the apple",
                                                       "the cat", "the apple"}))
        << r.out;
    EXPECT_NE(r.out.find("\nWiederholung 1/2, 2 falsch\n  the apple\n"), std::string::npos) << r.out;
    // The total has grown from 2 to 3 by the apple's second failure, while "2 falsch" stays, since
    // it counts first answers.
    EXPECT_NE(r.out.find("\nWiederholung 3/3, 2 falsch\n  the apple\n"), std::string::npos) << r.out;
    // The apple was wrong twice but is saved as 1 1 1: asked once, wrong once.
    EXPECT_EQ(read_file(dir + "/daten.vok"),
              mit_zahlen(vorher, {{"\232bung", "2 1 -1"}, {"Apfel", "1 1 1"}, {"Katze", "3 3 1"}, {"Stra\341e", "1 0 -1"}}));
}

TEST(Learn, SummaryGivesTheFiguresByLesson) {
    const std::string dir = fixture("summary");
    // exercise right, tree wrong, cat and street near misses, apple right; repeats right.
    const ToolRun r = learn_run(dir, {"daten.vok", "--today", "20"},
                                "\xC3\x9C" "bung\nBaun\nder\nkatze\ndie\nApfel\nder\nStrase\ndie\n"
                                "Baum\nder\nKatze\ndie\nStra\xC3\x9F" "e\ndie\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string erwartet =
        "Ergebnis: 5 gefragt, 2 sofort richtig, 3 falsch, 2 fast richtig\n"
        "  Lektion  gefragt  sofort richtig  falsch  fast richtig\n"
        "  L1             3               2       1             0\n"
        "  L2             2               0       2             2\n"
        // Wrong is due tomorrow, a near miss in two days, right in three.
        "Morgen f\xC3\xA4llig: 1, in den n\xC3\xA4" "chsten 7 Tagen: 5\n"
        "Gesichert: daten.vok\n";
    EXPECT_NE(r.out.find("\n\n" + erwartet), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - erwartet.size()), erwartet);
}

TEST(Learn, SummaryListsTheLessonsInReadingOrder) {
    const std::string dir = make_scratch_dir("learn-lessons");
    // The lessons stand here in the order L10, L2, B. Plain character order would give B, L10, L2,
    // so the expected B, L2, L10 can come only from comparing the numbers as numbers.
    write_vok(dir + "/daten.vok", {{"Apfel", "", "apple", "", "L10", "s", 0, 0, -1},
                                   {"Baum", "", "tree", "", "L2", "s", 0, 0, -1},
                                   {"Zug", "", "train", "", "B", "s", 0, 0, -1}});
    const ToolRun r = learn_run(dir, {"daten.vok", "--dry-run"}, "Apfel\nBaum\nZug\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::size_t b = r.out.find("\n  B "), l2 = r.out.find("\n  L2 "), l10 = r.out.find("\n  L10 ");
    // L10 alone needs its own check. A missing B or L2 gives npos, the largest value, and fails
    // one of the comparisons below, but a missing L10 would let the last one pass.
    ASSERT_NE(l10, std::string::npos) << r.out;
    EXPECT_LT(b, l2) << r.out;
    EXPECT_LT(l2, l10) << r.out;
}

TEST(Learn, EndOfInputEndsEarlyWithTheSummaryAndSaves) {
    const std::string dir = fixture("eof");
    const std::string vorher = read_file(dir + "/daten.vok");
    const ToolRun r = learn_run(dir, {"daten.vok", "--today", "20"}, "\xC3\x9C" "bung\nBaum\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Vorzeitig beendet: 4 nicht gefragt, 0 nicht wiederholt.\n"
                         "Ergebnis: 1 gefragt, 1 sofort richtig, 0 falsch, 0 fast richtig\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(read_file(dir + "/daten.vok"), mit_zahlen(vorher, {{"\232bung", "2 1 -1"}}));

    // Ended in the repeats: the first answers are saved.
    const std::string dir2 = fixture("eof-repeat");
    const ToolRun w = learn_run(dir2, {"daten.vok", "--last-wrong"}, "x\nBaum\nder\n");
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_NE(w.out.find("Vorzeitig beendet: 0 nicht gefragt, 1 nicht wiederholt.\n"), std::string::npos) << w.out;
    EXPECT_EQ(read_file(dir2 + "/daten.vok"), mit_zahlen(vorher, {{"\232bung", "2 2 1"}, {"Baum", "4 2 -1"}}));
}

TEST(Learn, DryRunSavesNothing) {
    const std::string dir = fixture("dry");
    const std::string vorher = read_file(dir + "/daten.vok");
    // The exercise is wrong with "x" and the tree with "y" and "z", so there would be changed
    // counters to save; the file staying the same is not just a lack of changes.
    const ToolRun r = learn_run(dir, {"daten.vok", "--dry-run"}, "x\ny\nz\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Probelauf: nichts gespeichert."), std::string::npos);
    EXPECT_EQ(read_file(dir + "/daten.vok"), vorher);
    struct stat st;
    // stat() fails when the file does not exist, so neither a backup nor a recovery copy may have
    // been left behind.
    EXPECT_NE(stat((dir + "/date_.vok").c_str(), &st), 0);
    EXPECT_NE(stat((dir + "/daten.vok.save").c_str(), &st), 0);
}

// What learn writes on its own fits an 80-column terminal in every way of asking: a longer
// line wraps in the middle of a word. (The file's words are short here; a long meaning list
// may still need more.)
TEST(Learn, ItsOwnLinesFitEightyColumns) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
        {{"daten.vok", "--dry-run", "--today", "20"}, "x\n!\nApfel\n+\n\n"},
        {{"daten.vok", "--dry-run", "--today", "20", "--cards"}, "\n1\n\n2\n\n3\n\n4\n"},
        {{"daten.vok", "--dry-run", "--today", "20", "--choice", "--seed", "3"}, "1\n2\n3\n4\n"},
    };
    for (const auto& [args, input] : runs) {
        SCOPED_TRACE(args.back());
        const ToolRun r = learn_run(fixture("breite"), args, input);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& l : lines_of(r.out + r.err, "\n")) {
            std::size_t spalten = 0;
            for (unsigned char c : l) spalten += (c & 0xC0) != 0x80;  // one per UTF-8 character
            EXPECT_LE(spalten, 80u) << l;
        }
    }
}

struct Signalfall {
    const char* name;
    int sig;
};

class SignalEnd : public testing::TestWithParam<Signalfall> {};

// A signal ends the run with status 1 and the file untouched; the answers given so far go to a
// copy beside it, and the error output names that copy.
TEST_P(SignalEnd, WritesTheRecoveryCopyAndLeavesTheFile) {
    const std::string dir = fixture(std::string("sig-") + GetParam().name);
    const std::string vorher = read_file(dir + "/daten.vok");
    LearnPipe p(dir, {"daten.vok"});
    p.type("x\n");
    // Waiting for the second prompt makes sure the first answer has been judged before the signal
    // is sent. Without it the signal could arrive while "x" was still unread, and the copy would
    // lack it.
    ASSERT_TRUE(p.wait_for("Wort: ", 2)) << p.output;
    kill(p.pid, GetParam().sig);
    const int status = p.finish();
    EXPECT_EQ(status, 1) << p.output << p.err();
    EXPECT_EQ(read_file(dir + "/daten.vok"), vorher);
    // The single wrong answer takes the exercise from 1 1 1 to 2 2 1; the other entries are in the
    // copy unchanged.
    EXPECT_EQ(read_file(dir + "/daten.vok.save"), mit_zahlen(vorher, {{"\232bung", "2 2 1"}}));
    EXPECT_NE(p.err().find("daten.vok.save"), std::string::npos) << p.err();
}

const Signalfall SIGNALE[] = {{"INT", SIGINT}, {"HUP", SIGHUP}, {"TERM", SIGTERM}, {"IO", SIGIO}};
INSTANTIATE_TEST_SUITE_P(Learn, SignalEnd, testing::ValuesIn(SIGNALE),
                         NameOfCase());

TEST(Learn, AFileChangedOnDiskIsNotOverwritten) {
    const std::string dir = fixture("changed");
    const std::string vorher = read_file(dir + "/daten.vok");
    LearnPipe p(dir, {"daten.vok", "--last-wrong"});
    p.type("\xC3\x9C" "bung\n");
    // The second prompt shows that the tool has loaded the file and taken the first answer, so the
    // write below falls between its reading and its saving.
    ASSERT_TRUE(p.wait_for("Wort: ", 2)) << p.output;
    // Another program saves the file meanwhile.
    const std::string andere = vorher + "Zug|der|train|the|L3|Sub.| 0 0 -1 \r\n";
    write_file(dir + "/daten.vok", andere);
    const int status = p.finish();
    EXPECT_EQ(status, 1) << p.output << p.err();
    // The other program's text, with its added entry, must survive byte for byte.
    EXPECT_EQ(read_file(dir + "/daten.vok"), andere);
    // The recovery copy is built from what the tool had read, so it has the new counters but not
    // the entry added meanwhile.
    EXPECT_EQ(read_file(dir + "/daten.vok.save"), mit_zahlen(vorher, {{"\232bung", "2 1 -1"}}));
    EXPECT_NE(p.err().find("ge\xC3\xA4ndert"), std::string::npos) << p.err();
}

TEST(Learn, AFileARunningProgramHoldsIsRefused) {
    const std::string dir = fixture("locked");
    const std::string vorher = read_file(dir + "/daten.vok");
    // This test process stands for the running program.
    ASSERT_EQ(vok_lock((dir + "/daten.vok").c_str()), VOK_LOCK_TAKEN);
    // A dry run is refused as well, although it would write nothing.
    for (const bool probe : {false, true}) {
        std::vector<std::string> args = {"daten.vok"};
        if (probe) args.push_back("--dry-run");
        const ToolRun r = learn_run(dir, args, "\xC3\x9C" "bung\n");
        EXPECT_EQ(r.status, 2) << r.out;
        // The message names the process holding the lock, here the test itself, and no question
        // may be asked before the refusal.
        EXPECT_NE(r.err.find("Prozess " + std::to_string(getpid())), std::string::npos) << r.err;
        EXPECT_EQ(fragen(r.out).size(), 0u);
    }
    // The lock belongs to this whole test process, so it is given back before other tests run in
    // it.
    vok_unlock();
    EXPECT_EQ(read_file(dir + "/daten.vok"), vorher);
}

TEST(Learn, ARunHoldsTheLockUntilItEnds) {
    const std::string dir = fixture("holds");
    LearnPipe p(dir, {"daten.vok"});
    // By the first prompt the tool has the lock; asking for the holder earlier could find none
    // yet.
    ASSERT_TRUE(p.wait_for("Wort: ")) << p.output;
    EXPECT_EQ(vok_lock_holder((dir + "/daten.vok").c_str()), long(p.pid));
    // A second run on the same file meanwhile is refused.
    const ToolRun zweiter = learn_run(dir, {"daten.vok"}, "");
    EXPECT_EQ(zweiter.status, 2);
    EXPECT_NE(zweiter.err.find("Prozess " + std::to_string(p.pid)), std::string::npos) << zweiter.err;
    const pid_t pid = p.pid;
    EXPECT_EQ(p.finish(), 0) << p.err();
    // A holder of 0 means that nobody has the lock, so the finished run has given it up.
    EXPECT_EQ(vok_lock_holder((dir + "/daten.vok").c_str()), 0L) << pid;
}

TEST(Learn, LinesTheReaderSkipsAreKeptBesideTheSavedFile) {
    const std::string dir = make_scratch_dir("learn-skipped");
    const std::string datei = "Deutsch Englisch tasten.fkt\r\nApfel|der|apple|the|L1|Sub.| 0 0 -1 \r\n"
                              "kaputte Zeile\r\n";
    write_file(dir + "/daten.vok", datei);
    const ToolRun r = learn_run(dir, {"daten.vok"}, "Apfel\nder\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("1 Zeile \xC3\xBC" "bersprungen, 0 Texte"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("vokabel-tool check daten.vok"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir + "/daten.vok"), "Deutsch Englisch tasten.fkt\r\nApfel|der|apple|the|L1|Sub.| 1 0 -1 \r\n");
    // The backup of this first save holds the file as read: no second copy beside it.
    EXPECT_EQ(read_file(dir + "/date_.vok"), datei);
    EXPECT_EQ(names_in(dir).count("daten.vok.orig"), 0u);

    // With a backup there already, the file as read goes to NAME.orig. (The daily portion:
    // the schedule would not ask Apfel again the same day.)
    write_file(dir + "/daten.vok", datei);
    const ToolRun again = learn_run(dir, {"daten.vok", "--today", "20"}, "Apfel\nder\n");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(read_file(dir + "/date_.vok"), datei);
    EXPECT_EQ(read_file(dir + "/daten.vok.orig"), datei);
}

TEST(Learn, UsageErrors) {
    const std::string dir = fixture("usage");
    const std::vector<std::vector<std::string>> faelle = {
        {},
        {"daten.vok", "--last-wrong", "--difficult"},
        {"daten.vok", "--today", "0"},
        {"daten.vok", "--today", "x"},
        {"daten.vok", "--today", "12x"},
        {"daten.vok", "--new", "99999999999999999999"},
        {"daten.vok", "--seed", "4294967296"},
        {"daten.vok", "--ask", "3"},
        {"daten.vok", "--seed", "-1"},
        {"daten.vok", "--lesson", "Lektion 10"},
        {"daten.vok", "--bogus"},
        {"fehlt.vok"},
    };
    for (const auto& args : faelle) {
        const ToolRun r = learn_run(dir, args, "");
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_FALSE(r.err.empty());
    }
    const ToolRun h = learn_run(dir, {"--help"}, "");
    EXPECT_EQ(h.status, 0);
    EXPECT_NE(h.out.find("--tolerant"), std::string::npos);
}

TEST(Learn, NothingSelectedSavesNothing) {
    const std::string dir = fixture("none");
    const std::string vorher = read_file(dir + "/daten.vok");
    // No entry has lesson L9. An empty selection is a normal end with status 0, not a usage error.
    const ToolRun r = learn_run(dir, {"daten.vok", "--lesson", "L9"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Keine passenden Eintr\xC3\xA4ge."), std::string::npos);
    // Nor does a run that ends before the first answer.
    const ToolRun leer = learn_run(dir, {"daten.vok"}, "");
    EXPECT_EQ(leer.status, 0);
    EXPECT_NE(leer.out.find("Ergebnis: 0 gefragt"), std::string::npos) << leer.out;
    EXPECT_EQ(read_file(dir + "/daten.vok"), vorher);
    struct stat st;
    // A missing backup shows that no save took place at all; equal file contents alone would not
    // rule out a rewrite with the same text.
    EXPECT_NE(stat((dir + "/date_.vok").c_str(), &st), 0);
}

}  // namespace
