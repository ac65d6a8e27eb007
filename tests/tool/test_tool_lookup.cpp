// vokabel-tool lookup: the program's search patterns on words and meanings, its output, its
// exit status, and its agreement with the reader and with Match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "tool_common.h"
#include "tool_lookup_match.h"
#include "tool_run.h"

namespace {

const std::vector<Eintrag> WOERTER = {
    {"Haus", "das", "house,home", "the", "L1", "s", 0, 0, -1},
    {"Hausboot", "das", "houseboat", "the", "L1", "s", 0, 0, -1},
    {"Maus", "die", "mouse", "the", "Tiere", "s", 0, 0, -1},
    {"4aus", "", "four out", "", "", "", 0, 0, -1},
    {"A1", "", "motorway", "", "Verkehr", "", 0, 0, -1},
    {"Stra\341e", "die", "street, road", "the", "Stadt", "s", 0, 0, -1},
    {"Kinder", "die", "children,kids", "", "L2", "s", 0, 0, -1},
    {"gehen", "", "to go,to walk", "", "L2", "v", 0, 0, -1},
    {"Rathaus", "das", "town house,city hall", "the", "Stadt", "s", 0, 0, -1},
    {"Zwickm\201hle", "die", "dilemma,catch 22", "", "", "s", 0, 0, -1},
};

// Lines as lookup prints them: word, article, meanings, class, topic.
const std::string HAUS = "Haus\tdas\thouse,home\tSub.\tL1\n";
const std::string HAUSBOOT = "Hausboot\tdas\thouseboat\tSub.\tL1\n";
const std::string MAUS = "Maus\tdie\tmouse\tSub.\tTiere\n";
const std::string VIER = "4aus\t-\tfour out\t-\t-\n";
const std::string A1 = "A1\t-\tmotorway\t-\tVerkehr\n";
const std::string STRASSE = "Stra\xC3\x9F" "e\tdie\tstreet, road\tSub.\tStadt\n";
const std::string KINDER = "Kinder\tdie\tchildren,kids\tSub.\tL2\n";
const std::string GEHEN = "gehen\t-\tto go,to walk\tVerb\tL2\n";
const std::string ZWICKMUEHLE = "Zwickm\xC3\xBChle\tdie\tdilemma,catch 22\tSub.\t-\n";
const std::string RATHAUS = "Rathaus\tdas\ttown house,city hall\tSub.\tStadt\n";

struct Suche {
    std::vector<std::string> args;  // after "lookup FILE"
    std::string out;
    int status;
};

TEST(ToolLookup, BothLanguagesWithEachWildcard) {
    const std::string dir = make_scratch_dir("tool-lookup");
    write_vok(dir + "/f.vok", WOERTER);
    const std::vector<Suche> cases = {
        {{"haus"}, HAUS, 0},                              // letters in either case, the whole word
        {{"H?us"}, HAUS, 0},                              // ? one character
        {{"#aus"}, HAUS + MAUS, 0},                       // # a letter, not the digit of 4aus
        {{"A@"}, A1, 0},                                  // @ a digit
        {{"H*"}, HAUS + HAUSBOOT, 0},                     // * one character or more
        {{"*aus"}, VIER + HAUS + HAUSBOOT + MAUS + RATHAUS, 0},     // the run after * anywhere further on
        {{"*AUS"}, "", 1},                                // after * letter case counts
        {{"Stra\xC3\x9F" "e"}, STRASSE, 0},               // UTF-8 in, code page 437 inside
        {{"Ha", "Maus", "gehen"}, GEHEN + MAUS, 0},       // several patterns: any one fits
        {{"--in", "2", "home"}, HAUS, 0},                 // one meaning of several
        {{"--in", "2", "road"}, STRASSE, 0},              // a meaning after ", " counts trimmed
        {{"--in", "2", "HOUSE"}, HAUS, 0},
        {{"--in", "2", "to ?o"}, GEHEN, 0},
        {{"--in", "2", "#ids"}, KINDER, 0},
        {{"--in", "2", "catch @@"}, ZWICKMUEHLE, 0},      // @ a digit, in the second meaning
        {{"--in", "2", "catch @"}, "", 1},
        {{"Zwickm\xC3\xBC*"}, ZWICKMUEHLE, 0},
        {{"--in", "2", "*house*"}, RATHAUS, 0},       // "*" takes one character: not "house"
        {{"--in", "2", "*HOUSE*"}, "", 1},
        {{"--in", "2", "*boat"}, HAUSBOOT, 0},
        {{"--in", "2", "city hall"}, RATHAUS, 0},
        {{"--in", "2", "house,home"}, "", 1},             // the whole list is no meaning
        {{"--in", "1", "house"}, "", 1},
        {{"Baum"}, "", 1},
        {{"*", "--limit", "2"}, VIER + A1, 0},
        {{"*", "--limit", "0"}, "", 1},
    };
    for (const Suche& c : cases) {
        std::vector<std::string> args = {"lookup", "f.vok"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string name;
        for (const std::string& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        const ToolRun r = tool(dir, args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// Homographs: a pattern without wildcards gives first the entries whose word is written as
// it is, letter case included, then the others in the order of the file.
TEST(ToolLookup, TheWordAsWrittenComesFirst) {
    const std::string dir = make_scratch_dir("tool-lookup-homographs");
    write_file(dir + "/h.vok", "Deutsch Englisch \r\n"
                               "Essen|das|food|-|-|Sub.| 0 0 -1 \r\n"
                               "essen|-|to eat|-|-|Verb| 0 0 -1 \r\n"
                               "ESSEN|-|shout|-|-|-| 0 0 -1 \r\n"
                               "Gut|das|estate|-|-|Sub.| 0 0 -1 \r\n"
                               "gut|-|good|-|-|Eig.| 0 0 -1 \r\n"
                               "gut|-|well|-|-|Adv.| 0 0 -1 \r\n");
    const std::string essen_n = "Essen\tdas\tfood\tSub.\t-\n", essen_v = "essen\t-\tto eat\tVerb\t-\n";
    const std::string essen_x = "ESSEN\t-\tshout\t-\t-\n", gut_n = "Gut\tdas\testate\tSub.\t-\n";
    const std::string gut_a = "gut\t-\tgood\tEig.\t-\n", gut_b = "gut\t-\twell\tAdv.\t-\n";
    const std::vector<Suche> cases = {
        {{"essen"}, essen_v + essen_n + essen_x, 0},
        {{"Essen"}, essen_n + essen_v + essen_x, 0},
        {{"gut"}, gut_a + gut_b + gut_n, 0},
        {{"gut", "--limit", "1"}, gut_a, 0},
        {{"gut", "--limit", "3"}, gut_a + gut_b + gut_n, 0},
        {{"Gut", "--limit", "2"}, gut_n + gut_a, 0},
        {{"?ut"}, gut_n + gut_a + gut_b, 0},              // a wildcard: the order of the file
        {{"gut", "essen"}, essen_v + gut_a + gut_b + essen_n + essen_x + gut_n, 0},
        {{"--in", "2", "good"}, gut_a, 0},
    };
    for (const Suche& c : cases) {
        std::vector<std::string> args = {"lookup", "h.vok"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string name;
        for (const std::string& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        const ToolRun r = tool(dir, args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

// The lines the reader reads: a file without a header line begins with an entry, and a file
// without any LF ends its lines with CR.
TEST(ToolLookup, ReadsTheLinesAsTheReaderDoes) {
    const std::string dir = make_scratch_dir("tool-lookup-lines");
    const std::string haus = "Haus|das|house,home|the|L1|s| 0 0 -1 ";
    const std::string maus = "Maus|die|mouse|the|Tiere|s| 0 0 -1 ";
    write_file(dir + "/ohne_kopf.vok", haus + "\r\n" + maus + "\r\n");
    write_file(dir + "/cr.vok", "Deutsch Englisch tasten.fkt\r" + haus + "\r" + maus + "\r");
    for (const char* f : {"ohne_kopf.vok", "cr.vok"}) {
        SCOPED_TRACE(f);
        const ToolRun r = tool(dir, {"lookup", f, "#aus"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Haus\tdas\thouse,home\ts\tL1\nMaus\tdie\tmouse\ts\tTiere\n");
    }
}

TEST(ToolLookup, WrongUsageIsStatusTwo) {
    const std::string dir = make_scratch_dir("tool-lookup-usage");
    write_vok(dir + "/f.vok", WOERTER);
    for (const std::vector<std::string>& c : std::vector<std::vector<std::string>>{
             {"lookup", "f.vok"},
             {"lookup", "f.vok", "x", "--in", "3"},
             {"lookup", "f.vok", "x", "--limit", "-1"},
             {"lookup", "f.vok", "x", "--limit", "zwei"},
             {"lookup", "f.vok", "x", "--limit", "2x"},
             {"lookup", "f.vok", "x", "--limit", " 2"},
             {"lookup", "f.vok", "x", "--limit", "99999999999999999999"},
             {"lookup", "f.vok", "\xC5\x8B"},
             {"lookup", "missing.vok", "x"},
             {"lookup", ".", "x"}}) {
        const ToolRun r = tool(dir, c);
        EXPECT_EQ(r.status, 2) << c.back();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("vokabel-tool: lookup: ", 0), 0u) << r.err;
    }
}

// A file the program did not write: lookup finds exactly what the reader makes of it, cut
// words, skipped lines and dropped NUL bytes included.
TEST(ToolLookup, FindsWhatTheReaderReads) {
    const std::string dir = make_scratch_dir("tool-lookup-reader");
    const std::string lang(70, 'w');
    write_file(dir + "/f.vok", "Deutsch Englisch\n"
                               "Haus|das|house|the|L1|Sub.| 0 0 -1 \r\n"
                               "  Maus |die| mouse , rat |-|-|-| 1 1 1\n"
                               "keine Zeile|mit|zu|wenig|Strichen\n"
                               "\n" + lang + "|-|" + std::string(90, 'm') + "|-|" + std::string(12, 't') + "|Substantiv|\n"
                               "Tab\there|-|x|-|-|-|\n"
                               "N" + std::string(1, '\0') + "ull|-|nix|-|-|-| 0 0 -1\n"
                               "Ende|-|end|-|-|-|");
    const std::vector<std::vector<std::string>> patterns = {
        {"*"}, {"?"}, {"maus"}, {"*aus"}, {"w*"}, {"Tab here"}, {"Null"}, {"--in", "2", "rat"},
        {"--in", "2", "*m"}, {"--in", "2", "?*"}};
    for (const auto& p : patterns) {
        SCOPED_TRACE(p.back());
        const bool in2 = p.size() == 3;
        const ToolRun r = tool(dir, [&] {
            std::vector<std::string> a = {"lookup", "f.vok"};
            a.insert(a.end(), p.begin(), p.end());
            return a;
        }());
        // The same look-up over the entries the reader makes.
        reset_program_state();
        console_discard_output(true);
        const long gelesen = ReadVokFile((dir + "/f.vok").c_str(), VokReadInto::new_list);
        console_discard_output(false);
        ASSERT_EQ(gelesen, 6);
        std::string want;
        for (const DUMMY* e = Root.Next; e; e = e->Next) {
            bool fits = false;
            if (in2) {
                std::string rest = e->Sprache2;
                for (std::size_t start = 0; !fits && start <= rest.size();) {
                    std::size_t k = rest.find(',', start);
                    if (k == std::string::npos) k = rest.size();
                    std::string m = rest.substr(start, k - start);
                    fits = !m.empty() && Match(&m[0], p.back().c_str()) == 1;
                    start = k + 1;
                }
            } else {
                std::string w = e->Sprache1;
                fits = Match(&w[0], p.back().c_str()) == 1;
            }
            if (fits)
                want += cp437_to_utf8(e->Sprache1) + "\t" + e->Artikel1 + "\t" + e->Sprache2 + "\t" + e->Art +
                        "\t" + e->Thema + "\n";
        }
        EXPECT_EQ(r.out, want);
        EXPECT_EQ(r.status, want.empty() ? 1 : 0);
    }
}

// The quick test never refuses what Match accepts: every text and pattern over a small
// alphabet, blanks, tabs and wildcards included.
TEST(ToolLookup, QuickTestNeverRefusesAMatch) {
    const std::string texte = "aAb \t!";
    const std::string muster = "aAb *?#!";
    std::vector<std::string> all_texts = {""}, all_patterns = {""};
    for (std::size_t len = 1, from = 0; len <= 4; ++len) {
        const std::size_t to = all_texts.size();
        for (std::size_t i = from; i < to; ++i)
            for (char c : texte) all_texts.push_back(all_texts[i] + c);
        from = to;
    }
    for (std::size_t len = 1, from = 0; len <= 4; ++len) {
        const std::size_t to = all_patterns.size();
        for (std::size_t i = from; i < to; ++i)
            for (char c : muster) all_patterns.push_back(all_patterns[i] + c);
        from = to;
    }
    long matches = 0, refused = 0;
    for (const std::string& p : all_patterns) {
        const LookupPattern lp = lookup_pattern(p);
        for (const std::string& t : all_texts) {
            std::string copy = t;
            const bool match = Match(&copy[0], p.c_str()) == 1;
            const bool may = lookup_may_match(t.data(), t.size(), lp);
            ASSERT_TRUE(may || !match) << "text '" << t << "' pattern '" << p << "'";
            matches += match;
            refused += !may;
        }
    }
    // Both outcomes occur, so the table tests something.
    EXPECT_GT(matches, 1000);
    EXPECT_GT(refused, 100000);
}

}  // namespace
