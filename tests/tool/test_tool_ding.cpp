// vokabel-tool import --format ding: the dictionary line format, both directions, and the
// whole dictionary file when it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "console.h"
#include "tool_ding.h"
#include "tool_run.h"

namespace {

// Every mark and separator: genders {m} {f} {n} {pl}, parts of speech, subject and usage
// tags, notes, other spellings, " | ", ";" and separators inside brackets, a word that comes
// again, meanings over what an entry holds, characters code page 437 lacks and their
// look-alikes, comments, and lines that give nothing.
const char FIXTURE[] =
    "# Version :: devel 2023-01-30\n"
    "# A comment :: with a separator\n"
    "Haus {n} [arch.] | H\xC3\xA4user {pl} :: house | houses\n"
    "Bank {f}; Sitzbank {f} (zum Sitzen) | B\xC3\xA4nke {pl} :: bench; seat | benches\n"
    "gehen {vi} [ugs.] [sport] :: to go; to walk\n"
    "schnell {adj} <schnel> :: fast; quick [coll.]\n"
    "A {n}; As {n} [mus.] :: A; A flat\n"
    "mit {prp; +Dat.} :: with\n"
    "und {conj} :: and\n"
    "oft {adv} :: often\n"
    "hallo {interj} :: hello; hi\n"
    "Auto {n} (Kraftfahrzeug) [auto] :: car [Am.]; automobile\r\n"
    "Wohnhaus {n}; Haus {n} :: dwelling; residence; house\n"
    "H\xC3\xB6lle {f} :: hell\n"
    "H\xC3\xBClle {f}; haus {n} :: cover; case\n"
    "Zug {m} [transp.] :: train; \"train on line\" indication\n"
    "Stra\xC3\x9F" "e {f} :: street \xE2\x80\x93 road\xE2\x80\xA6\n"
    "Ka\xC5\x8B" "a {f} :: \xC5\x8B-word\n"
    "kein Trenner hier\n"
    "(nur eine Anmerkung) :: only a note\n"
    "Nichts {n} :: (only a note)\n"
    "sehr langes Wort {n} :: aaaaaaaaaaaaaaaaaaaa; bbbbbbbbbbbbbbbbbbbb; cccccccccccccccccccc; dddddddddddddddddddd\n";

TEST(ToolDing, FixtureImportsByteForByte) {
    const std::string dir = make_scratch_dir("tool-ding");
    write_file(dir + "/small.txt", FIXTURE);
    const ToolRun r = tool(dir, {"import", "--format", "ding", "small.txt", "-o", "de.vok"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Two different words that sort as one stay apart; the same word in another case joins.
    EXPECT_EQ(r.err, "small.txt: 21 entries made, 2 merged, 2 cut, 3 left out, 1 meanings dropped\n");
    EXPECT_EQ(read_file(dir + "/de.vok"),
              "Deutsch Englisch \r\n"
              "A|das|A,A flat|-|mus.|Sub.| 0 0 -1 \r\n"
              "As|das|A,A flat|-|mus.|Sub.| 0 0 -1 \r\n"
              "Auto|das|car,automobile|-|auto|Sub.| 0 0 -1 \r\n"
              "B\204nke|die|benches|-|-|Sub.| 0 0 -1 \r\n"
              "Bank|die|bench,seat|-|-|Sub.| 0 0 -1 \r\n"
              "gehen|-|to go,to walk|-|sport|Verb| 0 0 -1 \r\n"
              "H\224lle|die|hell|-|-|Sub.| 0 0 -1 \r\n"  // words that sort as one, as the lines have them
              "H\201lle|die|cover,case|-|-|Sub.| 0 0 -1 \r\n"
              "H\204user|die|houses|-|arch.|Sub.| 0 0 -1 \r\n"
              "hallo|-|hello,hi|-|-|Idi.| 0 0 -1 \r\n"
              "Haus|das|house,dwelling,residence,cover,case|-|arch.|Sub.| 0 0 -1 \r\n"
              "Ka?a|die|?-word|-|-|Sub.| 0 0 -1 \r\n"
              "mit|-|with|-|-|Pr\204.| 0 0 -1 \r\n"
              "oft|-|often|-|-|Adv.| 0 0 -1 \r\n"
              "schnell|-|fast,quick|-|-|Eig.| 0 0 -1 \r\n"
              "sehr langes Wort|das|aaaaaaaaaaaaaaaaaaaa,bbbbbbbbbbbbbbbbbbbb,cccccccccccccccccccc|-|-|Sub.| 0 0 -1 \r\n"
              "Sitzbank|die|bench,seat|-|-|Sub.| 0 0 -1 \r\n"
              "Stra\341e|die|street - road...|-|-|Sub.| 0 0 -1 \r\n"
              "und|-|and|-|-|Kon.| 0 0 -1 \r\n"
              "Wohnhaus|das|dwelling,residence,house|-|-|Sub.| 0 0 -1 \r\n"
              "Zug|der|train,\"train on line\" indication|-|transp.|Sub.| 0 0 -1 \r\n");
}

// Clean entries: abbreviation marks out of words and meanings (the abbreviation an entry of
// its own), a class mark after the last synonym for all of them, a plural that does not feed
// its singular and one that stands alone, an unmarked word that takes the marks of its own
// line, meanings from a word's own line before those of a line where it stands further on,
// and lists cut at the first meaning that does not fit, each dropped meaning counted.
TEST(ToolDing, CleanEntriesByteForByte) {
    const std::string a30(30, 'a'), b30(30, 'b'), c25(25, 'c');
    const std::string fixture =
        "# Version :: test\n"
        "Verzeichnis {n}; Liste {f} :: roster of a long name here; e\n"
        "Stra\xC3\x9F" "e {f} /Str./ (in der Stadt) | Stra\xC3\x9F" "en {pl} :: street /St/ | streets\n"
        "Ultrakurzwelle {f} /UKW/ [telco.] :: ultra-short wave /VHF/\n"
        "etw. auffressen; etw. verschlingen {vt} :: to devour sth.; to gobble up sth.\n"
        "Lehrer {m} | Lehrer {pl} :: teacher | teachers\n"
        "Leute {pl} [soc.] :: people; folks\n"
        "Doktorpr\xC3\xBC" "fung {f} | cum laude; gut (akademische Bewertung) :: doctoral examination | cum laude\n"
        "Gut {n} [econ.] :: good; estate\n"
        "gut {adj} :: good; fine\n"
        "F\xC3\xB6rderwagen {m}; Hund {m} [min.] :: mine car; mine hutch\n"
        "Hund {m} [zool.] :: dog; hound\n"
        "Liste {f} :: " + a30 + "; " + b30 + "; " + c25 + "; d\n";
    const std::string dir = make_scratch_dir("tool-ding-clean");
    write_file(dir + "/clean.txt", fixture);
    const ToolRun r = tool(dir, {"import", "--format", "ding", "clean.txt", "-o", "de.vok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "clean.txt: 17 entries made, 3 merged, 2 cut, 1 left out, 5 meanings dropped\n");
    EXPECT_EQ(read_file(dir + "/de.vok"),
              "Deutsch Englisch \r\n"
              "cum laude|-|cum laude|-|-|-| 0 0 -1 \r\n"
              "Doktorpr\201fung|die|doctoral examination|-|-|Sub.| 0 0 -1 \r\n"
              "etw. auffressen|-|to devour sth.,to gobble up sth.|-|-|Verb| 0 0 -1 \r\n"
              "etw. verschlingen|-|to devour sth.,to gobble up sth.|-|-|Verb| 0 0 -1 \r\n"
              "F\224rderwagen|der|mine car,mine hutch|-|min.|Sub.| 0 0 -1 \r\n"
              "Gut|das|good,estate|-|econ.|Sub.| 0 0 -1 \r\n"
              "gut|-|good,fine,cum laude|-|-|Eig.| 0 0 -1 \r\n"
              "Hund|der|dog,hound,mine car,mine hutch|-|zool.|Sub.| 0 0 -1 \r\n"
              "Lehrer|der|teacher|-|-|Sub.| 0 0 -1 \r\n"
              "Leute|die|people,folks|-|soc.|Sub.| 0 0 -1 \r\n"
              "Liste|die|" + a30 + "," + b30 + "|-|-|Sub.| 0 0 -1 \r\n"
              "Str.|die|street|-|-|Sub.| 0 0 -1 \r\n"
              "Stra\341e|die|street|-|-|Sub.| 0 0 -1 \r\n"
              "Stra\341en|die|streets|-|-|Sub.| 0 0 -1 \r\n"
              "UKW|die|ultra-short wave|-|telco.|Sub.| 0 0 -1 \r\n"
              "Ultrakurzwelle|die|ultra-short wave|-|telco.|Sub.| 0 0 -1 \r\n"
              "Verzeichnis|das|roster of a long name here,e|-|-|Sub.| 0 0 -1 \r\n");
    // The lines in another order give the same entries (words that sort as one may stand in
    // another order).
    std::vector<std::string> lines = lines_of(fixture, "\n");
    std::string reversed;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (!it->empty()) reversed += *it + "\n";
    write_file(dir + "/reversed.txt", reversed);
    const ToolRun rr = tool(dir, {"import", "--format", "ding", "reversed.txt", "-o", "rev.vok"});
    ASSERT_EQ(rr.status, 0) << rr.err;
    std::vector<std::string> got = lines_of(read_file(dir + "/rev.vok"), "\r\n");
    std::vector<std::string> want = lines_of(read_file(dir + "/de.vok"), "\r\n");
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST(ToolDing, SwapMakesEnglishTheFirstLanguage) {
    const std::string dir = make_scratch_dir("tool-ding-swap");
    write_file(dir + "/small.txt", FIXTURE);
    const ToolRun r = tool(dir, {"import", "small.txt", "--format=ding", "--swap", "--keys", "tasten.fkt", "-o",
                                 "en.vok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "small.txt: 31 entries made, 1 merged, 1 cut, 3 left out, 0 meanings dropped\n");
    const std::string out = read_file(dir + "/en.vok");
    EXPECT_EQ(out.rfind("Englisch Deutsch tasten.fkt\r\n", 0), 0u) << out;
    // The meanings carry the German article; the class comes from the German side.
    for (const char* line : {"house|-|Haus,Wohnhaus|das|arch.|Sub.| 0 0 -1 \r\n",
                             "benches|-|B\204nke|die|-|Sub.| 0 0 -1 \r\n",
                             "car|-|Auto|das|auto|Sub.| 0 0 -1 \r\n",
                             "to walk|-|gehen|-|sport|Verb| 0 0 -1 \r\n",
                             "with|-|mit|-|-|Pr\204.| 0 0 -1 \r\n",
                             "dddddddddddddddddddd|-|sehr langes Wort|das|-|Sub.| 0 0 -1 \r\n",
                             "\"train on line\" indication|-|Zug|der|transp.|Sub.| 0 0 -1 \r\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    EXPECT_EQ(lines_of(out, "\r\n").size(), 32u);
}

// Found by fuzz_import: the PC glyph of byte 10 comes back as that byte, which the store
// makes a blank, so the file keeps one line per entry; the glyph of byte 13 stays a CR.
TEST(ToolDing, GlyphsOfLineEndsStayInsideTheirLine) {
    const std::string dir = make_scratch_dir("tool-ding-glyphs");
    write_file(dir + "/g.txt", "Hau\xE2\x97\x99s {n} :: ho\xE2\x99\xAAuse\n");
    const ToolRun r = tool(dir, {"import", "--format", "ding", "g.txt", "-o", "g.vok"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Lines end in CR LF, so the lone CR inside "ho\ruse" does not end one, while a raw byte 10
    // would put a line feed into the middle of the entry.
    EXPECT_EQ(read_file(dir + "/g.vok"), "Deutsch Englisch \r\nHau s|das|ho\ruse|-|-|Sub.| 0 0 -1 \r\n");
}

TEST(ToolDing, OptionsThatDoNotFit) {
    const std::string dir = make_scratch_dir("tool-ding-usage");
    write_file(dir + "/small.txt", FIXTURE);
    for (const std::vector<std::string>& c : std::vector<std::vector<std::string>>{
             {"import", "small.txt", "--swap", "--languages", "D", "E", "-o", "x.vok"},
             {"import", "small.txt", "--format", "ding"},
             {"import", "small.txt", "--format", "dict", "-o", "x.vok"}}) {
        // The three calls have --swap together with --languages and no ding format, no output
        // file, and a format name that does not exist. Status 2 stands for a call that cannot be
        // carried out, unlike the 1 of an import refused because text would be lost.
        const ToolRun r = tool(dir, c);
        EXPECT_EQ(r.status, 2) << c[3];
        EXPECT_EQ(r.err.rfind("vokabel-tool: import: ", 0), 0u) << r.err;
        // The output file must not even be created, so a refused call leaves nothing behind that a
        // later import would have to replace.
        EXPECT_EQ(access((dir + "/x.vok").c_str(), F_OK), -1);
    }
}

struct DingFall {
    const char* name;
    std::string line;
    std::vector<std::string> entries;  // word|article|meanings|article2|topic|class
    long left_out;
};

// One string per entry lets a failed comparison show the whole entry. The " cut" at the end makes
// the flag part of the comparison, so an entry cut without need fails as well. The class is still
// the short code here, such as "s", which the saved file spells "Sub.".
std::string describe(const DingEintrag& e) {
    return e.wort + "|" + e.artikel + "|" + e.bedeutungen + "|" + e.artikel2 + "|" + e.thema + "|" + e.klasse +
           (e.gekuerzt ? " cut" : "");
}

TEST(ToolDing, LineReaderCases) {
    // A bracket that never closes swallows what follows it up to the end of the synonym, {m}
    // included, so that word has neither article nor class. With "a | b :: x" only a finds a
    // partner on the right, and b counts as 1 left out.
    const std::vector<DingFall> cases = {
        {"separators inside marks and notes do not split", "mit {prp; +Dat.} (a | b; c) :: with",
         {"mit||with|||p"}, 0},
        {"nested notes go whole", "Wort (eins (zwei) drei) {n} :: word", {"Wort|das|word|||s"}, 0},
        {"an unbalanced bracket hides the rest of its synonym", "Wort (offen; zu {m} :: word", {"Wort||word|||"}, 0},
        {"the first gender and class of several", "Partner {m,f} :: partner", {"Partner|der|partner|||s"}, 0},
        {"a region tag is no topic, the subject after it is", "Rad {n} [Schw.] [techn.] :: wheel",
         {"Rad|das|wheel||techn.|s"}, 0},
        {"a tag of many words is no topic", "Ding {n} [in der Technik] :: thing", {"Ding|das|thing|||s"}, 0},
        {"more sub-entries on the left: the rest has no meaning", "a | b :: x", {"a||x|||"}, 1},
        {"blank runs become one blank", "  viel   zu  tun   :: much  to do", {"viel zu tun||much to do|||"}, 0},
        {"a meaning cut where a blank stands ends without it", "Satz :: " + std::string(78, 'a') + " bb cc",
         {"Satz||" + std::string(78, 'a') + "||| cut"}, 0},
        {"a comment", "# x :: y", {}, 0},
        {"a blank line", "   ", {}, 0},
    };
    for (const DingFall& c : cases) {
        SCOPED_TRACE(c.name);
        DingZeile z;
        // The 79 is the most characters the meanings may take. In the Satz case 78 letters and the
        // blank fill it exactly; the blank at the cut is then dropped, which leaves 78 letters and
        // the cut flag.
        ding_read_line(c.line, false, 79, z);
        std::vector<std::string> got;
        for (const DingEintrag& e : z.eintraege) got.push_back(describe(e));
        EXPECT_EQ(got, c.entries);
        EXPECT_EQ(z.ausgelassen, c.left_out);
    }
}

// Debian's trans-de-en, when it is installed: the whole file comes in, in order, and reads
// back as many entries as were made.
TEST(ToolDing, WholeDebianDictionary) {
    const std::string dict = "/usr/share/trans/de-en";
    if (access(dict.c_str(), R_OK) != 0)
        GTEST_SKIP() << dict << " is not installed (apt-get install trans-de-en); the whole-file import is not tried";
    const std::string dir = make_scratch_dir("tool-ding-all");
    const ToolRun r = tool(dir, {"import", "--format", "ding", dict, "-o", "de-en.vok"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch m;
    const std::regex counts(dict +
                            ": ([0-9]+) entries made, ([0-9]+) merged, ([0-9]+) cut, ([0-9]+) left out, ([0-9]+) meanings dropped\n");
    ASSERT_TRUE(std::regex_match(r.err, m, counts)) << r.err;
    const long made = std::stol(m[1]);
    EXPECT_GT(made, 300000);
    EXPECT_GT(std::stol(m[2]), 0);

    reset_program_state();
    console_discard_output(true);
    const long gelesen = ReadVokFile((dir + "/de-en.vok").c_str(), VokReadInto::new_list);
    console_discard_output(false);
    ASSERT_EQ(gelesen, made);
    long n = 0;
    for (const DUMMY* e = Root.Next; e && e->Next; e = e->Next, ++n)
        ASSERT_NE(vergleiche(e->Sprache1, e->Next->Sprache1), 1) << e->Sprache1 << " before " << e->Next->Sprache1;
    EXPECT_EQ(n + 1, made);
    const std::string out = read_file(dir + "/de-en.vok");
    for (const char* line : {"\r\nAalsuppe|die|eel soup|-|cook.|Sub.| 0 0 -1 \r\n",
                             "\r\nAbholtermin|der|pick-up date|-|-|Sub.| 0 0 -1 \r\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
}

}  // namespace
