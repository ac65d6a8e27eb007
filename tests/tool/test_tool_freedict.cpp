// vokabel-tool import --format freedict: dictionaries of the dict server format, from small
// fixtures of every kind of entry and from the installed German-French dictionary.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "case_name.h"
#include "tool_freedict.h"
#include "tool_run.h"

namespace {

// Checks the import of dict server dictionaries at three levels: whole runs of the tool on small
// written dictionaries, single entry texts given to freedict_read_entry, and file names given to
// freedict_languages; a last test imports the installed dictionary where there is one.
// write_freedict joins the entries into one compressed text and writes an index whose lines point
// into it by offset and length. Those numbers are in base 64, made here with the highest digit
// first: 64 becomes "BA", and 0 becomes "A", not an empty string, because the loop runs at least
// once.
std::string base64(std::size_t v) {
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    do {
        out.insert(out.begin(), DIGITS[v % 64]);
        v /= 64;
    } while (v);
    return out;
}

// Writes NAME.index and NAME.dict.dz: each entry under its keys, in the order given, and the
// extra index lines as they stand.
struct Key {
    // The word the index lists the entry under. It does not reach the output: "strasse" leads to
    // an entry whose own first line gives the headword with its sharp s.
    std::string key;
    int entry;  // into the entries
};
// Offsets are collected in a first pass over the entries, so keys may come in another order and
// several may name one entry; each Key.entry must be a valid index into entries. It returns void
// because the ASSERT macros need that, and a failed one leaves only this helper, not the calling
// test.
void write_freedict(const std::string& name, const std::vector<std::string>& entries, const std::vector<Key>& keys,
                    const std::string& extra_index_lines = "") {
    std::string dict;
    std::vector<std::pair<std::size_t, std::size_t>> at;
    for (const std::string& e : entries) {
        // Taken before the text is appended, so the size so far is the entry's offset. A single
        // perro entry of 30 bytes starts at 0 and gets the index line "perro", "A", "e".
        at.emplace_back(dict.size(), e.size());
        dict += e;
    }
    std::string index;
    for (const Key& k : keys)
        index += k.key + "\t" + base64(at[std::size_t(k.entry)].first) + "\t" + base64(at[std::size_t(k.entry)].second) + "\n";
    write_file(name + ".index", index + extra_index_lines);
    gzFile f = gzopen((name + ".dict.dz").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // gzwrite returns the number of uncompressed bytes it took, 0 on an error, so the count is
    // compared with the size of the plain text.
    ASSERT_EQ(gzwrite(f, dict.data(), unsigned(dict.size())), int(dict.size()));
    gzclose(f);
}

// The entries of both kinds: numbered senses with German definitions, sub-senses whose number
// stands at the end of a line or alone, a sense that is a number alone; one sense without
// numbers (with a sub-sense number after it); the layout with examples and cross-references;
// characters code page 437 lacks; more translations than an entry holds.
const std::vector<std::string> ENTRIES = {
    "00-database-info\nDieses W\xC3\xB6rterbuch\n",                       // 0
    "Hund /h\xCA\x8Ant/ <n, masc>\n"                                     // 1
    "1. chien\nHaustier, dessen Vorfahre der Wolf ist\n"
    "2. canaille, chien\ngerissener Mitmensch\n",
    "gehen /\xC9\xA1""e\xCB\x90n/ /\xCB\x88\xC9\xA1""e\xCB\x90\xC9\x99n/ <v>\n"  // 2
    "1. aller, marcher 2.\nsich schreitend fortbewegen\n 3.\nfunktionieren, machbar sein\n"
    "2. partir, aller\neinen Ort verlassen\n"
    "3. marcher 2.\nfunktionsf\xC3\xA4hig sein\n 3.\nviel gekauft werden\n",
    "Band /bant/ <n, neut>\n"                                            // 3
    "1. liette 2.\ndasjenige, was verbindet\n 3.\ndasjenige, was festbindet\n"
    "2.\nohne \xC3\x9C""bersetzung\n"
    "3. ruban (Stoff), m\xC3\xA8tre ruban\nder unter [2] beschriebene Streifen\n",
    "Stra\xC3\x9F""e /\xCB\x88\xCA\x83t\xCA\x81""a\xCB\x90s\xC9\x99/ <n, fem>\n"  // 4
    "rue, route\nein landgebundenes Verkehrsbauwerk\n",
    "essen /\xCB\x88\xC9\x9Bsn\xCC\xA9/ <v>\n"                           // 5
    "manger 2.\nfeste Nahrung oral einnehmen\n 3.\netwas als Nahrung dem K\xC3\xB6rper zuf\xC3\xBChren\n",
    "Herz /h\xC9\x9B\xCA\x81ts/ <n, neut>\n"                             // 6
    "1. c\xC5\x93ur\nHohlmuskel\n2. centre, c\xC5\x93ur de cible\nMitte\n",
    "\xC5\x92uvre /\xC5\x93vr/ <n, neut>\n\xC5\x93uvre\nGesamtwerk\n",   // 7
    "Sonntagsfahrerin /z\xCB\x88\xC9\x94ntaksf/ <fem, n, sg>\n"         // 8
    " [pej.] sunday driver <n>\n   Synonym: {Sonntagsfahrer}\n\n see: {Sonntagsfahrer}, {Sonntagsfahrerinnen}\n\n",
    "Leute /\xCB\x88l\xC9\x94\xC9\xAAt\xC9\x99/ <pl>\n"                  // 9
    "people, folks\n      \"viele Leute\"  - many people\n",
    "nirgends <adv>\n      \"nirgends zu finden\"  - nowhere to be found\n",  // 10
    "Ding /d\xC9\xAA\xC5\x8B/ <n, neut>\n"                                // 11
    "aaaaaaaaaaaaaaaaaaaa, bbbbbbbbbbbbbbbbbbbb, cccccccccccccccccccc, eeeeeeeeeeeeeeeeeeee, dd\n",
    "schnell /\xCA\x83n\xC9\x9Bl/ <adj>\nrapide, vite\nmit hoher Geschwindigkeit\n",  // 12
    "Abakus /\xCB\x88\xC9\x91""bak\xCB\x8C\xCA\x8As/\n1. abaco\n2. pallottoliere\n",  // 13
};

// "hunde" is a second key to the entry of "hund": the output must still hold Hund once, and the
// tool's message counts no merge for it. The database info under the first key is neither imported
// nor counted as left out.
const std::vector<Key> KEYS = {
    {"00databaseinfo", 0}, {"hund", 1},      {"gehen", 2},  {"band", 3},   {"strasse", 4}, {"essen", 5},
    {"herz", 6},           {"oeuvre", 7},    {"sonntagsfahrerin", 8},      {"leute", 9},   {"nirgends", 10},
    {"ding", 11},          {"schnell", 12},  {"abakus", 13}, {"hunde", 1}};

// What the fixture gives, in dictionary order.
const char EXPECTED[] =
    "Deutsch Franz\224sisch \r\n"
    "Abakus|-|abaco,pallottoliere|-|-|-| 0 0 -1 \r\n"
    "Band|das|liette,ruban,m\212tre ruban|-|-|Sub.| 0 0 -1 \r\n"
    "Ding|das|aaaaaaaaaaaaaaaaaaaa,bbbbbbbbbbbbbbbbbbbb,cccccccccccccccccccc|-|-|Sub.| 0 0 -1 \r\n"
    "essen|-|manger|-|-|Verb| 0 0 -1 \r\n"
    "gehen|-|aller,marcher,partir|-|-|Verb| 0 0 -1 \r\n"
    "Herz|das|centre|-|-|Sub.| 0 0 -1 \r\n"
    "Hund|der|chien,canaille|-|-|Sub.| 0 0 -1 \r\n"
    "Leute|die|people,folks|-|-|Sub.| 0 0 -1 \r\n"
    "schnell|-|rapide,vite|-|-|Eig.| 0 0 -1 \r\n"
    "Sonntagsfahrerin|die|sunday driver|-|-|Sub.| 0 0 -1 \r\n"
    "Stra\341e|die|rue,route|-|-|Sub.| 0 0 -1 \r\n";

TEST(ToolFreedict, FixtureImportsByteForByte) {
    const std::string dir = make_scratch_dir("tool-freedict");
    // The extra lines are added as they stand, behind the good ones. "////" is a well-formed
    // number, 64 * 64 * 64 * 64 - 1 = 16777215, and fails only because the text is far shorter;
    // "B!" fails at its second character.
    write_freedict(dir + "/freedict-deu-fra", ENTRIES, KEYS,
                   "kaputt\tZZ\n"            // no length
                   "weit\tA\t////\n"         // past the end
                   "schief\tA\tB!\n");       // no base 64
    const ToolRun r = tool(dir, {"import", "--format", "freedict", "freedict-deu-fra.index", "-o", "de-fr.vok"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Cut: Herz (a translation with an oe ligature), Ding (the last two do not fit); left out:
    // Oeuvre (its headword), nirgends (no translation), three index lines.
    EXPECT_EQ(r.err, "freedict-deu-fra.index: 11 entries made, 0 merged, 2 cut, 5 left out\n");
    // The output is in code page 437, so \224 is an o-umlaut and \212 an e-grave. Ding keeps three
    // translations, 20 + 1 + 20 + 1 + 20 = 62 characters; a fourth would make 83, and "dd" goes
    // with it although 65 would be shorter. Gehen names aller and marcher in two senses each, and
    // each appears once.
    EXPECT_EQ(read_file(dir + "/de-fr.vok"), EXPECTED);
}

TEST(ToolFreedict, LanguagesComeFromTheNameOrTheOption) {
    const std::string dir = make_scratch_dir("tool-freedict-names");
    // The same entry goes under two names, of which only this one tells the languages; differences
    // between the results below come from the name and the options alone.
    write_freedict(dir + "/freedict-spa-deu", {"perro /\xCB\x88pero/ <n, masc>\nHund\n"}, {{"perro", 0}});
    write_freedict(dir + "/spanisch", {"perro /\xCB\x88pero/ <n, masc>\nHund\n"}, {{"perro", 0}});
    // The headwords are not German: a gender gives no German article.
    ToolRun r = tool(dir, {"import", "--format", "freedict", "freedict-spa-deu.index", "-o", "a.vok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/a.vok"), "Spanisch Deutsch \r\nperro|-|Hund|-|-|Sub.| 0 0 -1 \r\n");
    // Languages given as an option win over those in the file name, and go into the heading as
    // they were typed.
    r = tool(dir, {"import", "--format", "freedict", "freedict-spa-deu.index", "--languages", "Es", "De", "-o", "b.vok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/b.vok"), "Es De \r\nperro|-|Hund|-|-|Sub.| 0 0 -1 \r\n");
    // A name that does not say the languages needs them named.
    r = tool(dir, {"import", "--format", "freedict", "spanisch.index", "-o", "c.vok"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--languages"), std::string::npos) << r.err;
    r = tool(dir, {"import", "--format", "freedict", "spanisch.index", "--languages", "Spanisch", "Deutsch", "-o",
                   "c.vok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/c.vok"), "Spanisch Deutsch \r\nperro|-|Hund|-|-|Sub.| 0 0 -1 \r\n");
    // The article hangs on the first language being called "Deutsch", not on the word: the same
    // masculine perro that had "-" above now gets "der".
    r = tool(dir, {"import", "--format", "freedict", "spanisch.index", "--languages", "Deutsch", "X", "-o", "d.vok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/d.vok"), "Deutsch X \r\nperro|der|Hund|-|-|Sub.| 0 0 -1 \r\n");
}

TEST(ToolFreedict, AMissingOrDamagedDictIsAnError) {
    const std::string dir = make_scratch_dir("tool-freedict-missing");
    // With the index alone there, the error has to name the file that belongs to it, found by
    // putting .dict.dz in place of .index.
    write_file(dir + "/freedict-deu-fra.index", "hund\tA\tB\n");
    ToolRun r = tool(dir, {"import", "--format", "freedict", "freedict-deu-fra.index", "-o", "a.vok"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("freedict-deu-fra.dict.dz"), std::string::npos) << r.err;
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The 12 bytes are four that look like the start of a gzip file, the seven letters of
    // "garbage" and the closing zero.
    write_file(dir + "/freedict-deu-fra.dict.dz", std::string("\x1f\x8b\x08\x00garbage", 12));
    r = tool(dir, {"import", "--format", "freedict", "freedict-deu-fra.index", "-o", "a.vok"});
    EXPECT_EQ(r.status, 2) << r.err;
    // A FIFO is no file to read: no waiting for a writer.
    ASSERT_EQ(unlink((dir + "/freedict-deu-fra.dict.dz").c_str()), 0);
    // mkfifo fails on a name that exists, hence the unlink before it. Opening a FIFO to read waits
    // for a writer, so a tool that just opened it would hang here.
    ASSERT_EQ(mkfifo((dir + "/freedict-deu-fra.dict.dz").c_str(), 0644), 0);
    r = tool(dir, {"import", "--format", "freedict", "freedict-deu-fra.index", "-o", "a.vok"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    struct stat st;
    // None of the three failed runs may have left an output file, not even an empty one.
    EXPECT_NE(stat((dir + "/a.vok").c_str(), &st), 0);
}

// One entry text and what must be read from it. Where wort is nullptr the translations are not
// compared, so their value in such a case has no effect.
struct EntryCase {
    const char* name;
    const char* text;
    const char* wort;  // nullptr: left out
    const char* bedeutungen;
};

class FreedictEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(FreedictEntry, ReadsItsTranslations) {
    const EntryCase& c = GetParam();
    DingEintrag e;
    const bool read = freedict_read_entry(c.text, true, 79, e);
    // This has to come before the comparisons: it stops the test when an entry is read against
    // expectation, so that wort is not nullptr further down.
    ASSERT_EQ(read, c.wort != nullptr);
    if (!read) return;
    EXPECT_EQ(e.wort, c.wort);
    EXPECT_EQ(e.bedeutungen, c.bedeutungen);
}

// Several cases turn on which sense number is due. In NumbersOutOfTurnAreDefinitions 2 is due
// after "1. nombre", so "3. faux" counts as a definition and "2. chiffre" as the next sense. In
// NumberAloneAfterBlankIsNoSense the "2." at the end of a line and the " 3." after a blank number
// sub-senses, so "2. endroit" is still the second sense.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreedictEntry,
    ::testing::Values(
        EntryCase{"OneSense", "Tisch /t\xC9\xAA\xCA\x83/ <n, masc>\ntable\nM\xC3\xB6""bel\n", "Tisch", "table"},
        // A translation that is a number stays one where no sense number is due.
        EntryCase{"NumberAsTranslation", "elfte <adj>\n11.\n", "elfte", "11."},
        EntryCase{"TrailingNumberOfNoSense", "achte <adj>\n8. Stufe\n", "achte", "8. Stufe"},
        EntryCase{"SenseOneWithoutTranslation", "erste <adj>\n1.\nPremier\n", nullptr, ""},
        EntryCase{"NumbersOutOfTurnAreDefinitions", "Zahl <n, fem>\n1. nombre\n3. faux\n2. chiffre\n", "Zahl",
                  "nombre,chiffre"},
        EntryCase{"NumberAloneAfterBlankIsNoSense", "Ort <n, masc>\n1. lieu 2.\nStelle\n 3.\nGegend\n2. endroit\n",
                  "Ort", "lieu,endroit"},
        EntryCase{"BracketsAndPronunciationsDropped",
                  "Gesetz <n, neut>\n [jur.] law <n> [Br.], statute (formal),  /\xCB\x88lo\xCB\x90/ \n", "Gesetz",
                  "law,statute"},
        EntryCase{"RepeatedTranslationOnce", "Weg <n, masc>\n1. chemin\n2. voie, chemin\n", "Weg", "chemin,voie"},
        EntryCase{"OnlyAReference", "Esse <n, fem>\n   Synonym: {Schornstein}\n", nullptr, ""},
        EntryCase{"HeadwordWithoutMarks", "Rad\nroue\n", "Rad", "roue"},
        EntryCase{"NoLineAfterTheHeadword", "Rad <n, neut>", nullptr, ""},
        EntryCase{"EmptyText", "", nullptr, ""}),
    NameOfCase());

// A file name and the two languages it stands for, in code page 437; with l1 as nullptr the name
// must be refused, and l2 is not looked at.
struct LanguageCase {
    const char* name;
    const char* file;
    const char* l1;  // nullptr: no languages
    const char* l2;
};

class FreedictLanguages : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(FreedictLanguages, ComeFromTheFileName) {
    const LanguageCase& c = GetParam();
    std::string code, l1, l2;
    const bool named = freedict_languages(c.file, code, l1, l2);
    ASSERT_EQ(named, c.l1 != nullptr);
    if (!named) return;
    EXPECT_EQ(l1, c.l1);
    EXPECT_EQ(l2, c.l2);
}

// Only the part after the last slash counts, so a fitting folder name does not help. It needs the
// prefix freedict- and two known codes of three letters: "xxx" has the right form and is refused,
// as is "deut".
INSTANTIATE_TEST_SUITE_P(
    Cases, FreedictLanguages,
    ::testing::Values(LanguageCase{"German", "/usr/share/dictd/freedict-deu-fra.index", "Deutsch", "Franz\224sisch"},
                      LanguageCase{"OtherWay", "freedict-nld-deu.index", "Niederl\204ndisch", "Deutsch"},
                      LanguageCase{"Turkish", "dir/freedict-deu-tur.index", "Deutsch", "T\201rkisch"},
                      LanguageCase{"UnknownCode", "freedict-deu-xxx.index", nullptr, nullptr},
                      LanguageCase{"OtherName", "deu-fra.index", nullptr, nullptr},
                      LanguageCase{"LongerCode", "freedict-deut-fra.index", nullptr, nullptr},
                      LanguageCase{"NameInAFolderOnly", "freedict-deu-fra/woerter.index", nullptr, nullptr}),
    NameOfCase());

TEST(ToolFreedict, InstalledGermanFrenchDictionary) {
    const std::string dict = "/usr/share/dictd/freedict-deu-fra.index";
    struct stat st;
    if (stat(dict.c_str(), &st) != 0)
        GTEST_SKIP() << dict << " is not installed (apt-get install dict-freedict-deu-fra); the whole-file import is "
                                "not tried";
    const std::string dir = make_scratch_dir("tool-freedict-real");
    const ToolRun r = tool(dir, {"import", "--format", "freedict", dict, "-o", "de-fr.vok"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch m;
    // The match keeps iterators into r.err and not copies, so it must search the string that lives
    // on, not a temporary one.
    ASSERT_TRUE(std::regex_search(r.err, m, std::regex(": (\\d+) entries made, (\\d+) merged, (\\d+) cut, (\\d+) left out\n$")))
        << r.err;
    // Bounds and not exact counts, because the installed dictionary may be of another edition than
    // the one at hand elsewhere.
    EXPECT_GT(std::stol(m[1]), 40000);
    EXPECT_LT(std::stol(m[4]), 1000);
    const std::string vok = read_file(dir + "/de-fr.vok");
    // rfind with position 0 looks at the start only, so a result of 0 means that the file begins
    // with this heading.
    EXPECT_EQ(vok.rfind("Deutsch Franz\224sisch \r\n", 0), 0u);
    // The line ends on both sides make each text match a whole line, so an extra translation or a
    // second headword in front would fail.
    for (const char* line : {"\r\nHund|der|chien,canaille|-|-|Sub.| 0 0 -1 \r\n",
                             "\r\nStra\341e|die|rue,route,d\202troit,suite|-|-|Sub.| 0 0 -1 \r\n"})
        EXPECT_NE(vok.find(line), std::string::npos) << printable(line);
    EXPECT_EQ(vok.find("Wortbildungselement"), std::string::npos) << "a German definition was taken";
    // 0xCB is the first UTF-8 byte of the stress mark, with which many pronunciations open after
    // their slash.
    EXPECT_EQ(vok.find("/\xCB"), std::string::npos) << "a pronunciation was taken";
}

}  // namespace
