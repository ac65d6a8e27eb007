// vokabel-tool speaks the language of the locale: German texts from its catalog under a
// German locale, the English ones it is written in under C; the data, the option names and
// the numbers stay as they are in both.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "learn_pipe.h"
#include "tool_run.h"

namespace {

// Runs the same commands under an English and a German locale and compares everything they print
// with the texts kept here. The table of cases goes through run, which picks the way to drive the
// tool; single tests then cover how the environment chooses the language, what must not be
// translated, and where an installed tool finds its catalog. The expected tables and the learn
// dialogue are worked out from these three entries, so a change to an entry or its counts changes
// those texts in both languages. Each test writes the entries into a scratch folder of its own.
const std::vector<Eintrag> DATEN = {
    {"Apfel", "der", "apple", "the", "L1", "s", 0, 0, -1},
    {"Haus", "das", "house", "the", "L1", "s", 3, 1, 1},
    {"Stra\341e", "die", "street", "the", "Reise", "s", 2, 2, 1},
};

std::string fixture(const std::string& name) {
    const std::string dir = make_scratch_dir("language-" + name);
    write_vok(dir + "/daten.vok", DATEN);
    return dir;
}

// One command line, run once in each language. Arguments, input and exit status are shared by both
// runs; only the texts may differ.
struct Fall {
    // Also names the scratch folder and the test, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out_en, out_de;  // standard output, whole
    std::string err_en, err_de;  // standard error, whole
};

// The three numbers of an entry are times asked, times wrong and the last-wrong flag. Haus (3, 1,
// 1) is last wrong and ever wrong; the Reise entry (2, 2, 1) is also difficult and never right;
// Apfel (0, 0, -1) is never asked and so never right. In the chart L1 is half "!" for Haus and
// half "." for Apfel, and Reise, with one entry against two, is half as long.
const std::string STATS_EN =
    "Lesson  Entries  Last wrong  Never asked  Difficult  Ever wrong  Never right\n"
    "L1            2           1            1          0           1            1\n"
    "Reise         1           1            0          1           1            1\n"
    "----------------------------------------------------------------------------\n"
    "total         3           2            1          1           2            2\n"
    "\n"
    "L1      !!!!!!!!!!!!!!!!!!!!!!!!!.........................     2\n"
    "Reise   !!!!!!!!!!!!!!!!!!!!!!!!!                              1\n"
    "        # right last time   ! wrong last time   . never asked\n";
// The headings are wider, and the numbers stay right under them; "\xC3\xA4" is the UTF-8 a-umlaut.
const std::string STATS_DE =
    "Lektion  Eintr\xC3\xA4ge  Zuletzt falsch  Neu  Schwierig  Schon falsch  Nie richtig\n"
    "L1              2               1    1          0             1            1\n"
    "Reise           1               1    0          1             1            1\n"
    "----------------------------------------------------------------------------\n"
    "gesamt          3               2    1          1             2            2\n"
    "\n"
    "L1       !!!!!!!!!!!!!!!!!!!!!!!!!.........................     2\n"
    "Reise    !!!!!!!!!!!!!!!!!!!!!!!!!                              1\n"
    "         # zuletzt richtig   ! zuletzt falsch   . nie gefragt\n";

// Haus is asked (wrong last time) and answered right, then Strasse wrongly; Apfel is left.
const std::string LEARN_EN =
    "3 entries, Deutsch is asked.\n\"!\" takes back the last verdict, Ctrl+D ends.\n"
    "\n1/3, 0 wrong\n  the house\nDeutsch word: Haus\nDeutsch article: das\n"
    "  right:        das Haus   (answer: das Haus)\n"
    "\n2/3, 0 wrong\n  the street\nDeutsch word: Strase\nDeutsch article: die\n"
    "  nearly right: die Strase   (right: die Stra\xC3\x9F" "e), counts as wrong\n"
    "\n3/3, 1 wrong\n  the apple\nDeutsch word: \n"
    "Ended early: 1 not asked, 1 not repeated.\n"
    "Result: 2 asked, 1 right at once, 1 wrong, 1 nearly right\n"
    "  Lesson  asked  right at once  wrong  nearly right\n"
    "  L1          1              1      0             0\n"
    "  Reise       1              0      1             1\n"
    "Due tomorrow: 0, in the next 7 days: 2\n"
    "Dry run: nothing saved.\n";
// Some literals are split after a \x escape because the escape takes in every hex digit that
// follows: "\xBC" and "ck" in one piece would be read as \xBCc. The input ends at the third
// question, which leaves Apfel not asked and the wrongly answered street not repeated.
const std::string LEARN_DE =
    "3 Eintr\xC3\xA4ge, gefragt wird Deutsch.\n\"!\" nimmt das letzte Urteil zur\xC3\xBC" "ck, Strg+D beendet.\n"
    "\n1/3, 0 falsch\n  the house\nDeutsch Wort: Haus\nDeutsch Artikel: das\n"
    "  richtig:      das Haus   (L\xC3\xB6sung: das Haus)\n"
    "\n2/3, 0 falsch\n  the street\nDeutsch Wort: Strase\nDeutsch Artikel: die\n"
    "  fast richtig: die Strase   (richtig: die Stra\xC3\x9F" "e), z\xC3\xA4hlt als falsch\n"
    "\n3/3, 1 falsch\n  the apple\nDeutsch Wort: \n"
    "Vorzeitig beendet: 1 nicht gefragt, 1 nicht wiederholt.\n"
    "Ergebnis: 2 gefragt, 1 sofort richtig, 1 falsch, 1 fast richtig\n"
    "  Lektion  gefragt  sofort richtig  falsch  fast richtig\n"
    "  L1             1               1       0             0\n"
    "  Reise          1               0       1             1\n"
    "Morgen f\xC3\xA4llig: 0, in den n\xC3\xA4" "chsten 7 Tagen: 2\n"
    "Probelauf: nichts gespeichert.\n";

// The cases also fix which stream a text goes to. What check finds in a file is its result, on
// standard output with status 1; a wrong call goes to standard error with status 2 and leaves
// standard output empty. A lesson pattern without a match is no failure: status 0, an empty table,
// and a remark on standard error. Lookup prints only data, so its two texts are equal.
const Fall FAELLE[] = {
    {"stats", {"stats", "daten.vok"}, "", 0, STATS_EN, STATS_DE, "", ""},
    {"stats_no_lesson", {"stats", "daten.vok", "--lesson", "X*"}, "", 0,
     "Lesson  Entries  Last wrong  Never asked  Difficult  Ever wrong  Never right\n"
     "----------------------------------------------------------------------------\n"
     "total         0           0            0          0           0            0\n",
     "Lektion  Eintr\xC3\xA4ge  Zuletzt falsch  Neu  Schwierig  Schon falsch  Nie richtig\n"
     "----------------------------------------------------------------------------\n"
     "gesamt          0               0    0          0             0            0\n",
     "vokabel-tool: stats: no entry's topic matches 'X*'\n",
     "vokabel-tool: stats: kein Thema eines Eintrags passt auf 'X*'\n"},
    {"check", {"check", "kaputt.vok"}, "", 1, "kaputt.vok:2: no entry, since it has fewer than six '|': 'kaputt' is skipped\n"
     "kaputt.vok:3: the last-wrong flag is 7, neither 1 (wrong) nor -1 (right or new): it counts as not wrong\n",
     "kaputt.vok:2: kein Eintrag, da weniger als sechs '|': 'kaputt' wird \xC3\xBC" "bersprungen\n"
     "kaputt.vok:3: die Marke \"zuletzt falsch\" ist 7, weder 1 (falsch) noch -1 (richtig oder neu): sie z\xC3\xA4hlt "
     "als nicht falsch\n", "", ""},
    {"check_usage", {"check"}, "", 2, "", "",
     "vokabel-tool: check: name one vocabulary file (see 'vokabel-tool check --help')\n",
     "vokabel-tool: check: eine Vokabeldatei angeben (siehe 'vokabel-tool check --help')\n"},
    {"lookup", {"lookup", "daten.vok", "Stra*", "--limit", "1"}, "", 0,
     "Stra\xC3\x9F" "e\tdie\tstreet\tSub.\tReise\n", "Stra\xC3\x9F" "e\tdie\tstreet\tSub.\tReise\n", "", ""},
    {"lookup_option", {"lookup", "daten.vok", "x", "--in", "3"}, "", 2, "", "",
     "vokabel-tool: lookup: --in takes 1 or 2, not '3'\n", "vokabel-tool: lookup: --in nimmt 1 oder 2, nicht '3'\n"},
    {"lookup_unknown_option", {"lookup", "daten.vok", "x", "--wo"}, "", 2, "", "",
     "vokabel-tool: lookup: unknown option --wo (see 'vokabel-tool lookup --help')\n",
     "vokabel-tool: lookup: unbekannte Option --wo (siehe 'vokabel-tool lookup --help')\n"},
    {"learn", {"learn", "daten.vok", "--today", "20", "--dry-run"}, "Haus\ndas\nStrase\ndie\n", 0, LEARN_EN, LEARN_DE,
     "", ""},
    {"learn_option", {"learn", "daten.vok", "--ask", "3"}, "", 2, "", "", "vokabel-tool: learn: --ask takes 1 or 2\n",
     "vokabel-tool: learn: --ask nimmt 1 oder 2\n"},
};

// GoogleTest finds this through the namespace of Fall and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const Fall& f, std::ostream* os) { *os << f.name; }

class Language : public testing::TestWithParam<Fall> {};

// learn_run takes the arguments without the word "learn", so the first one is cut off for it; args
// must therefore never be empty.
ToolRun run(const Fall& f, const std::string& dir, const std::vector<std::string>& env) {
    // learn through a pipe, as a script drives it; the others with a file on standard input.
    if (f.args[0] == "learn")
        return learn_run(dir, std::vector<std::string>(f.args.begin() + 1, f.args.end()), f.input, env);
    return tool(dir, f.args, f.input, env);
}

TEST_P(Language, GermanUnderAGermanLocaleEnglishUnderC) {
    const Fall& f = GetParam();
    // Both runs share this one folder, so no case may change the files: learn is called with
    // --dry-run for that reason, or the German run would start from other counts than the English
    // one.
    const std::string dir = fixture(f.name);
    // The second line has no "|" at all, and the third has 7 where the last-wrong flag stands;
    // these are the two findings the check case expects.
    write_file(dir + "/kaputt.vok", "Deutsch Englisch tasten.fkt\r\nkaputt\r\nHaus|das|house|the|L1|Sub.| 3 1 7 \r\n");
    const ToolRun en = run(f, dir, english());
    EXPECT_EQ(en.status, f.status) << en.out << en.err;
    EXPECT_EQ(en.out, f.out_en);
    EXPECT_EQ(en.err, f.err_en);
    const ToolRun de = run(f, dir, german());
    EXPECT_EQ(de.status, f.status) << de.out << de.err;
    EXPECT_EQ(de.out, f.out_de);
    EXPECT_EQ(de.err, f.err_de);
}

// The prefix makes this suite Tool/Language, apart from the plain Language tests below.
INSTANTIATE_TEST_SUITE_P(Tool, Language, testing::ValuesIn(FAELLE), [](const testing::TestParamInfo<Fall>& i) {
    return std::string(i.param.name);
});

// The locale's usual ways: LANGUAGE before LC_ALL, LC_MESSAGES and LANG, and LANG alone; a
// locale that is "C" stays English whatever LANGUAGE says, as gettext has it.
TEST(Language, ChosenAsTheLocaleSays) {
    const std::string dir = fixture("choice");
    // An empty value counts as not set and hides whatever the test's own environment holds. Where
    // LC_ALL has a value, LC_MESSAGES and LANG can be left out, since LC_ALL goes before both.
    const struct {
        std::vector<std::string> env;
        bool german;
    } cases[] = {
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=de_DE.UTF-8", "LANGUAGE="}, true},
        {{"LC_ALL=", "LC_MESSAGES=de_DE.UTF-8", "LANG=C.UTF-8", "LANGUAGE="}, true},
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=C.UTF-8", "LANGUAGE=de"}, true},
        {{"LC_ALL=de_DE.UTF-8", "LANGUAGE=en"}, false},
        {{"LC_ALL=C", "LANGUAGE=de"}, false},
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=", "LANGUAGE="}, false},
    };
    german();  // fails the test when the German locale is missing
    for (const auto& c : cases) {
        // Joins the settings of the case for the failure message, as the loop would not tell
        // otherwise which one failed.
        std::string what;
        for (const std::string& e : c.env) what += e + " ";
        const ToolRun r = tool(dir, {"stats", "daten.vok"}, "", c.env);
        EXPECT_EQ(r.status, 0) << what << r.err;
        EXPECT_EQ(r.out, c.german ? STATS_DE : STATS_EN) << what;
    }
}

// What goes into files and pipes for programs does not change with the language.
TEST(Language, ExportAndOptionNamesAreTheSameInEveryLanguage) {
    const std::string dir = fixture("export");
    // The English output is the measure here: the German run must match it byte for byte in each
    // format, headings included.
    for (const char* format : {"tsv", "csv", "anki"}) {
        const ToolRun en = tool(dir, {"export", "daten.vok", "--format", format}, "", english());
        const ToolRun de = tool(dir, {"export", "daten.vok", "--format", format}, "", german());
        EXPECT_EQ(en.status, 0) << en.err;
        EXPECT_EQ(de.out, en.out) << format;
    }
    // Six characters are the first column name and its tab; under a German locale the name must
    // still be the English one.
    EXPECT_EQ(tool(dir, {"export", "daten.vok"}, "", german()).out.substr(0, 6), "word1\t");
    // The help is German, the options in it are the same words.
    const ToolRun h = tool(dir, {"learn", "--help"}, "", german());
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out.rfind("Aufruf: vokabel-tool learn DATEI [OPTIONEN]\n", 0), 0u) << h.out;
    // Only the option itself stays the same: the placeholder behind it is translated, as MUSTER
    // shows.
    for (const char* option : {"--today N", "--last-wrong", "--lesson MUSTER", "--ask 1|2", "--dry-run"})
        EXPECT_NE(h.out.find(option), std::string::npos) << option;
    const ToolRun u = tool(dir, {"--help"}, "", german());
    EXPECT_EQ(u.out.rfind("Aufruf: vokabel-tool BEFEHL [OPTIONEN] ...\n", 0), 0u) << u.out;
}

// True for whatever stat reaches, a folder as well as a file; an error of any kind counts as not
// there.
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// An installed tool reads the catalog installed with it, not the one of the build tree.
TEST(Language, TheInstalledToolReadsTheInstalledCatalog) {
    const std::string dir = fixture("install");
    const std::string prefix = dir + "/prefix";
    // Installs the finished build into a prefix inside the scratch folder, so nothing outside it
    // is touched.
    const ToolRun i = run_in(dir, {VOKABEL_CMAKE, "--install", VOKABEL_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(i.status, 0) << i.out << i.err;
    // The layout gettext looks in: the language, LC_MESSAGES, then the name of the text domain
    // with .mo.
    const std::string catalog = prefix + "/share/locale/de/LC_MESSAGES/vokabel-tool.mo";
    // Stops here if the catalog was not installed, since the runs below depend on it being there
    // first and gone later.
    ASSERT_TRUE(exists(catalog)) << i.out;
    // Called by its full path, because tool() would start the one in the build tree.
    const std::vector<std::string> stats = {prefix + "/bin/vokabel-tool", "stats", "daten.vok"};
    std::vector<std::string> env = german();
    EXPECT_EQ(run_in(dir, stats, "", env).out, STATS_DE);
    // With the catalog gone gettext falls back to the texts in the program, so English under a
    // German locale proves that the installed file was the one in use. Had the tool looked in the
    // build tree, it would still answer in German.
    ASSERT_EQ(unlink(catalog.c_str()), 0);
    EXPECT_EQ(run_in(dir, stats, "", env).out, STATS_EN) << "the build tree's catalog is not the installed tool's";
    // The tool in the build tree still finds its own.
    EXPECT_EQ(tool(dir, {"stats", "daten.vok"}, "", env).out, STATS_DE);
}

}  // namespace
