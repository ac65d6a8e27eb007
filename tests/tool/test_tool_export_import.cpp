// vokabel-tool export and import: round trips, the Anki form, quoting, code page 437 losses,
// merging through the store, and an existing output file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tool_import.h"
#include "tool_run.h"
#include "vok_save.h"
#include "vok_lock.h"

namespace {

// Entries that put every rule of the two formats to work: quotes, commas, semicolons, a
// "#" at the start, blanks at both ends, umlauts, a box-drawing byte, a word class of the
// user's own, the extremes of the statistics.
const std::vector<Eintrag> KNIFFLIG = {
    {"Haus", "das", "house,home", "the", "L1", "s", 3, 1, -1},
    {"Stra\341e", "die", "street", "the", "L1", "S", 0, 0, -1},
    {"\"Hallo\"", "", "hello, hi", "", "", "Idiom", 2, 2, 1},
    {"#1", "-", "number one", "-", "L2", "Zahl", 1, 0, -1},
    {"a, b", "", "x;y \"q\"", "", "L 2", "", 32767, -5, 0},
    {"\216rger", "der", " with blanks ", "", "L2", "", 0, 0, -1},
    {"Caf\202", "das", "caf\202", "the", "Essen", "s", 5, 0, -1},
    {"box\263bar", "", "bar", "", "", "X", 0, 0, -1},
};

TEST(ToolRoundTrip, ExportThenImportGivesTheSameFileByteForByte) {
    const std::string dir = make_scratch_dir("tool-roundtrip");
    write_vok(dir + "/orig.vok", KNIFFLIG);
    const std::string example = example_file("deutsch-englisch.vok");
    // The tool runs inside the scratch directory and gets plain file names, so the example has to
    // be copied there first.
    write_file(dir + "/example.vok", read_file(example));
    for (const std::string name : {"orig.vok", "example.vok"}) {
        for (const std::string format : {"tsv", "csv"}) {
            SCOPED_TRACE(name + " as " + format);
            // The rows carry the entries but neither the language names nor the key file, so the
            // import below has to be given all three again to rebuild the same header.
            const ToolRun ex = tool(dir, {"export", name, "--format", format});
            ASSERT_EQ(ex.status, 0) << ex.err;
            EXPECT_EQ(ex.err, "");
            const std::string rows = "rows-" + name + "." + format;
            write_file(dir + "/" + rows, ex.out);
            const std::string back = "back-" + format + "-" + name;
            // No --format is given, so the import has to find out by itself whether the rows are
            // tsv or csv.
            const ToolRun im = tool(dir, {"import", rows, "--languages", "Deutsch", "Englisch", "--keys",
                                          "tasten.fkt", "-o", back});
            ASSERT_EQ(im.status, 0) << im.err;
            // Comparing bytes covers the order of the entries, the statistics and the spelling of
            // empty fields along with the texts.
            EXPECT_EQ(read_file(dir + "/" + back), read_file(dir + "/" + name));
        }
    }
    // Through a pipe: "-" reads standard input.
    const ToolRun ex = tool(dir, {"export", "orig.vok"});
    // The export without --format writes tsv, and its output goes straight into the import's
    // standard input, with no file name to show the format.
    const ToolRun im = tool(dir, {"import", "-", "--languages", "Deutsch", "Englisch", "--keys", "tasten.fkt", "-o",
                                  "piped.vok"},
                            ex.out);
    ASSERT_EQ(im.status, 0) << im.err;
    EXPECT_EQ(read_file(dir + "/piped.vok"), read_file(dir + "/orig.vok"));
}

// Words that sort as one but are different words (umlauts, digits, articles, classes) keep
// their order through export and import, whatever order typing gave them.
TEST(ToolRoundTrip, WordsThatSortAsOneKeepTheirOrder) {
    const std::string dir = make_scratch_dir("tool-roundtrip-equal");
    write_vok(dir + "/orig.vok", {
                                     {"H\224lle", "die", "hell", "the", "L1", "s", 0, 0, -1},
                                     {"H\201lle", "die", "cover", "the", "L1", "s", 0, 0, -1},
                                     {"H\204lle", "", "x", "", "", "", 0, 0, -1},
                                     {"K\204se", "der", "cheese", "the", "", "s", 1, 1, 1},
                                     {"K\204se2", "", "cheese 2", "", "", "", 0, 0, -1},
                                     {"Band", "das", "ribbon", "the", "", "s", 0, 0, -1},
                                     {"Band", "der", "volume", "the", "", "s", 0, 0, -1},
                                     {"Band", "die", "band", "the", "", "s", 0, 0, -1},
                                     {"essen", "", "to eat", "", "", "v", 0, 0, -1},
                                     {"Essen", "das", "food", "the", "", "s", 0, 0, -1},
                                 });
    const std::string orig = read_file(dir + "/orig.vok");
    // The typing put the later ones in front: the order is not that of the list above.
    ASSERT_LT(orig.find("H\201lle"), orig.find("H\224lle"));
    for (const std::string format : {"tsv", "csv"}) {
        SCOPED_TRACE(format);
        const ToolRun ex = tool(dir, {"export", "orig.vok", "--format", format});
        ASSERT_EQ(ex.status, 0) << ex.err;
        write_file(dir + "/rows." + format, ex.out);
        const ToolRun im = tool(dir, {"import", "rows." + format, "--languages", "Deutsch", "Englisch", "--keys",
                                      "tasten.fkt", "-o", "back-" + format + ".vok"});
        ASSERT_EQ(im.status, 0) << im.err;
        EXPECT_EQ(read_file(dir + "/back-" + format + ".vok"), orig);
    }
}

// Every byte a field can hold comes back: the export writes each as its PC glyph (byte 8 as
// U+25D8), and the import takes each glyph back to its byte. Not storable: NUL, the line
// feed (the store makes it a blank) and "|" (the store makes it the line-drawing bar).
TEST(ToolRoundTrip, EveryStorableByteComesBack) {
    const std::string dir = make_scratch_dir("tool-roundtrip-bytes");
    std::vector<std::string> texte;  // kept alive for the entries' pointers
    // The entries keep bare pointers into these strings. If the vector had to grow, it would move
    // the strings and leave those pointers dangling, so room for all of them is taken first: 253
    // bytes with 4 texts each make 1012, below the 1024 reserved. A fifth text per byte would need
    // a larger number here.
    texte.reserve(4 * 256);
    std::vector<Eintrag> eintraege;
    int bytes = 0;
    for (int b = 1; b < 256; ++b) {
        // Of the 255 values from 1 on, these two are left out, which gives the 253 checked below.
        if (b == '\n' || b == '|') continue;
        ++bytes;
        // The word is W, two letters that encode the byte, the byte itself and x. For 65 the
        // letters are e (65 / 16 = 4) and b (65 % 16 = 1), so the word is "WebAx". The x at the
        // end keeps a blank from standing last.
        const std::string c(1, char(b));
        // Two letters make every word a word of its own in the dictionary order.
        texte.push_back(std::string("W") + char('a' + b / 16) + char('a' + b % 16) + c + "x");
        // This text serves twice. The whole of it, such as "AmA", is the meanings field, and the
        // pointer moved on by 2 gives its last byte alone as the article. A lone blank is not used
        // as an article; that entry gets "-".
        texte.push_back(c + "m" + c);
        texte.push_back("T" + c);
        texte.push_back("X" + c);
        // Index of the first of the four texts just added.
        const std::size_t k = texte.size() - 4;
        eintraege.push_back({texte[k].c_str(), c == " " ? "-" : texte[k + 1].c_str() + 2, texte[k + 1].c_str(), "-",
                             texte[k + 2].c_str(), texte[k + 3].c_str(), 1, 0, -1});
    }
    ASSERT_EQ(bytes, 253);
    write_vok(dir + "/bytes.vok", eintraege);
    const std::string orig = read_file(dir + "/bytes.vok");
    // The header and 253 entries. A smaller number would mean that words had been merged, a larger
    // one that some byte had broken a line in two.
    ASSERT_EQ(lines_of(orig, "\r\n").size(), 254u);
    for (const std::string format : {"tsv", "csv"}) {
        SCOPED_TRACE(format);
        const ToolRun ex = tool(dir, {"export", "bytes.vok", "--format", format});
        ASSERT_EQ(ex.status, 0) << ex.err;
        const std::string rows = "bytes." + format;
        write_file(dir + "/" + rows, ex.out);
        const std::string back = "back-" + format + ".vok";
        const ToolRun im =
            tool(dir, {"import", rows, "--languages", "Deutsch", "Englisch", "--keys", "tasten.fkt", "-o", back});
        ASSERT_EQ(im.status, 0) << im.err;
        // Standard error must be empty: coming back unchanged is not enough, the import may not
        // report even a note about any of these bytes.
        EXPECT_EQ(im.err, "");
        EXPECT_EQ(read_file(dir + "/" + back), orig);
    }
}

TEST(ToolExport, RowsAreUtf8WithHeaderAndQuotesWhereNeeded) {
    const std::string dir = make_scratch_dir("tool-export-rows");
    // The entries are given in the wrong order on purpose of the check below: the rows come out in
    // dictionary order, with the umlaut word first. An empty field and a "-" both come out as "-",
    // and the class code p as its written form.
    write_vok(dir + "/f.vok", {{"a, b", "", "x \"q\"", "", "L 2", "", 32767, -5, 0},
                               {"\232ber", "", "over", "", "-", "p", 1, 1, 1}});
    const ToolRun tsv = tool(dir, {"export", "f.vok"});
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    EXPECT_EQ(tsv.out,
              "word1\tarticle1\tmeanings\tarticle2\ttopic\tclass\tasked\twrong\tlast_wrong\n"
              "\xC3\x9C" "ber\t-\tover\t-\t-\tPr\xC3\xA4.\t1\t1\t1\n"
              "a, b\t-\tx \"q\"\t-\tL 2\t-\t32767\t-5\t0\n");
    // The csv form ends its rows with CR LF and puts quotes around a field that holds a comma or a
    // quote, doubling the quotes inside: x "q" becomes "x ""q""". The tsv form above leaves both
    // characters as they are.
    const ToolRun csv = tool(dir, {"export", "f.vok", "--format=csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out,
              "word1,article1,meanings,article2,topic,class,asked,wrong,last_wrong\r\n"
              "\xC3\x9C" "ber,-,over,-,-,Pr\xC3\xA4.,1,1,1\r\n"
              "\"a, b\",-,\"x \"\"q\"\"\",-,L 2,-,32767,-5,0\r\n");
}

// Lines the reader cannot take are not in the rows; the export says so and still writes
// the rest.
TEST(ToolExport, SaysWhatTheReaderSkippedOrCut) {
    const std::string dir = make_scratch_dir("tool-export-skipped");
    // The line of three fields is skipped whole, while the word of 70 letters is too long for its
    // field and is cut but kept. That makes the 1 and 1 in the message.
    write_file(dir + "/kaputt.vok", "D E tasten.fkt\r\nHaus|das|house|the|L1|s| 0 0 -1 \r\nnur|drei|Felder\r\n" +
                                        std::string(70, 'w') + "|-|x|-|-|-| 0 0 -1 \r\n");
    const ToolRun r = tool(dir, {"export", "kaputt.vok"});
    // Skipped lines and cut texts do not change the status; only standard error tells a caller
    // that the rows are incomplete.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Haus"), std::string::npos);
    EXPECT_NE(r.err.find("kaputt.vok: 1 lines skipped, 1 texts cut by the reader; 'vokabel-tool check kaputt.vok'"),
              std::string::npos)
        << r.err;
}

TEST(ToolExport, AnkiHeadersAndTagsOfTheSelections) {
    const std::string dir = make_scratch_dir("tool-anki");
    write_vok(dir + "/f.vok", {
                                  {"Apfel", "der", "apple", "the", "Essen", "s", 0, 0, -1},
                                  {"Haus", "das", "house,home", "the", "L 1", "s", 4, 2, 1},
                                  {"gehen", "-", "go", "-", "", "v", 3, 3, 1},
                                  {"lesen", "", "read", "", "L2", "", 6, 1, -1},
                                  {"#tag", "", "say \"hi\"", "", "L2", "Xy", 3, 1, -1},
                                  {"\232ber", "", "over", "", "L2", "p", 1, 0, -1},
                              });
    const ToolRun r = tool(dir, {"export", "f.vok", "--format", "anki"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "#separator:tab\n"
              "#html:false\n"  // no #columns: the fields in their order, whatever Anki's language
              "#tags column:3\n"
              "\xC3\x9C" "ber\tover\tlesson::L2 class::Pr\xC3\xA4.\n"
              "\"#tag\"\t\"say \"\"hi\"\"\"\tlesson::L2 class::Xy ever-wrong\n"
              "der Apfel\tthe apple\tlesson::Essen class::Sub. never-asked never-right\n"
              "gehen\tgo\tclass::Verb last-wrong difficult ever-wrong never-right\n"
              "das Haus\tthe house,home\tlesson::L_1 class::Sub. last-wrong difficult ever-wrong\n"
              "lesen\tread\tlesson::L2 ever-wrong\n");
}

TEST(ToolImport, CsvWithQuotesCommasAndLineBreaksInFields) {
    const std::string dir = make_scratch_dir("tool-import-csv");
    // The file starts with a UTF-8 byte order mark, which must not become part of the first column
    // name, or word1 would not be recognised. The row of empty fields gives no entry.
    write_file(dir + "/in.csv",
               "\xEF\xBB\xBF" "word1,meanings,topic\r\n"
               "\"Haus, gro\xC3\x9F\",\"house \"\"big\"\",home\",L1\r\n"
               "\"zwei\r\nZeilen\",two lines,L1\r\n"
               "Baum,\"tree\nwood\",\r\n"
               ",,\r\n"
               "\"\"\"quoted\"\" word\",\"a,b\",\"L2\"\r\n");
    const ToolRun r = tool(dir, {"import", "in.csv", "--languages", "Deutsch", "Englisch", "-o", "out.vok"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A line break inside a field becomes one blank, whether it was CR LF or LF alone. Columns the
    // file does not have are filled in: "-" for the texts and 0 0 -1 for the statistics.
    EXPECT_EQ(read_file(dir + "/out.vok"),
              "Deutsch Englisch \r\n"
              "\"quoted\" word|-|a,b|-|L2|-| 0 0 -1 \r\n"
              "Baum|-|tree wood|-|-|-| 0 0 -1 \r\n"
              "Haus, gro\341|-|house \"big\",home|-|L1|-| 0 0 -1 \r\n"
              "zwei Zeilen|-|two lines|-|L1|-| 0 0 -1 \r\n");
    // The two line breaks are reported, where they stand.
    EXPECT_NE(r.err.find("in.csv: row 3, column 1 (word1): note: a line break"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("in.csv: row 4, column 2 (meanings): note: a line break"), std::string::npos) << r.err;

    // The quote before house never closes, so the field runs on to the end of the file and takes
    // the Baum row with it. The import refuses the file as a whole with status 2.
    write_file(dir + "/open.csv", "word1,meanings\r\nHaus,\"house\r\nBaum,tree\r\n");
    const ToolRun broken = tool(dir, {"import", "open.csv", "--languages", "D", "E", "-o", "open.vok"});
    EXPECT_EQ(broken.status, 2);
    EXPECT_NE(broken.err.find("row 2, column 2: the quoted field never ends"), std::string::npos) << broken.err;
    EXPECT_EQ(read_file(dir + "/open.vok"), "");
}

// In tsv a quote is text, on the way in and on the way out.
// What spreadsheets write: a byte order mark, and in a German locale ";" between the fields
// (told by the first row, or by --separator); a first row of column names is never an entry.
// A file is read in blocks, a pipe whole: the same rows give the same file and the same
// reports, also where rows, quoted line breaks, doubled quotes and CR LF fall across the
// ends of blocks, and where one field is longer than a block.
TEST(ToolImport, RowsOfAFileReadInBlocksGiveWhatAPipeGives) {
    const std::string dir = make_scratch_dir("tool-import-blocks");
    uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    const char* pieces[] = {"Haus", "\xC3\xBC" "ber", "a,b", "say \"\"hi\"\"", "zwei\r\nZeilen", "x\ny", "Wort"};
    std::string csv = "\xEF\xBB\xBFword1,meanings,topic\r\n";
    std::string tsv;
    // Words of their own, written in letters (numbers would make one long run of words that
    // sort as one), every tenth row a word of an earlier row again (a merge, with its note).
    auto letters = [](int n) {
        std::string w;
        for (int k = 0; k < 4; ++k, n /= 26) w += char('a' + n % 26);
        return w;
    };
    for (int row = 0; tsv.size() < (5u << 19); ++row) {
        std::string w1 = pieces[next() % 7] + letters(row % 10 == 9 ? int(next() % (row + 1)) : row), m;
        for (int k = int(next() % 4); k >= 0; --k) m += std::string(k ? "," : "") + pieces[next() % 7];
        const bool quote = m.find_first_of(",\"\r\n") != std::string::npos;
        csv += w1.find_first_of(",\"\r\n") != std::string::npos ? "\"" + w1 + "\"" : w1;
        csv += "," + (quote ? "\"" + m + "\"" : m) + ",L" + std::to_string(row % 7) + (row % 3 ? "\r\n" : "\n");
        std::string t = m;
        for (char& c : t)
            if (c == '\r' || c == '\n') c = ' ';
        tsv += (w1.find_first_of("\r\n") == std::string::npos ? w1 : "w") + "\t" + t + "\n";
        if (row == 20000) csv += "Lang,\"" + std::string(3u << 19, 'x') + "\",L1\r\n";
    }
    for (const auto& [name, text] : {std::pair<std::string, std::string>{"rows.csv", csv}, {"rows.tsv", tsv}}) {
        SCOPED_TRACE(name);
        write_file(dir + "/" + name, text);
        const std::vector<std::string> langs = {"--languages", "Deutsch", "Englisch", "--lossy", "-o"};
        std::vector<std::string> a = {"import", name}, b = {"import", "-", "--format", name.substr(5)};
        for (auto* v : {&a, &b}) v->insert(v->end(), langs.begin(), langs.end());
        a.push_back(name + ".file.vok");
        b.push_back(name + ".pipe.vok");
        const ToolRun from_file = tool(dir, a);
        const ToolRun from_pipe = tool(dir, b, text);
        ASSERT_EQ(from_file.status, from_pipe.status) << from_file.err.substr(0, 500);
        ASSERT_LE(from_file.status, 1) << from_file.err.substr(0, 500);
        // The reports name the input: the file, or "-".
        std::string reports;
        const std::string named = name + ": ";
        for (std::size_t at = 0; at < from_file.err.size();) {
            const std::size_t hit = from_file.err.find(named, at);
            reports.append(from_file.err, at, (hit == std::string::npos ? from_file.err.size() : hit) - at);
            if (hit == std::string::npos) break;
            reports += "-: ";
            at = hit + named.size();
        }
        EXPECT_GT(reports.size(), 1000u);
        EXPECT_TRUE(reports == from_pipe.err) << "the reports differ";
        EXPECT_EQ(read_file(dir + "/" + name + ".file.vok"), read_file(dir + "/" + name + ".pipe.vok"));
        EXPECT_GT(text.size(), 2u << 20) << "rows over more than two blocks";
    }
    // A quote that never ends, two blocks on: refused from the file as from the pipe, before
    // any row is reported.
    write_file(dir + "/broken.csv", csv + "\"open,field\r\n");
    const ToolRun broken = tool(dir, {"import", "broken.csv", "--languages", "D", "E", "-o", "broken.vok"});
    EXPECT_EQ(broken.status, 2);
    EXPECT_NE(broken.err.find("the quoted field never ends"), std::string::npos) << broken.err.substr(0, 300);
    EXPECT_EQ(broken.err.find("row 2,"), std::string::npos) << "no row reported before the error";
    EXPECT_EQ(access((dir + "/broken.vok").c_str(), F_OK), -1);
}

TEST(ToolImport, SpreadsheetCsvWithByteOrderMarkAndSemicolons) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> options;
        std::string file;  // the records
    } cases[] = {
        {"a byte order mark and a header row", "\xEF\xBB\xBFword1,meanings\r\nHaus,house\r\n", {},
         "Haus|-|house|-|-|-| 0 0 -1 \r\n"},
        {"\";\" told by the header row", "\xEF\xBB\xBFword1;article1;meanings\r\nHaus;das;house, home\r\nBaum;der;tree\r\n",
         {}, "Baum|der|tree|-|-|-| 0 0 -1 \r\nHaus|das|house, home|-|-|-| 0 0 -1 \r\n"},
        {"\";\" told by the first entry", "Haus;house\r\n\"Baum; Holz\";tree\r\n", {},
         "Baum; Holz|-|tree|-|-|-| 0 0 -1 \r\nHaus|-|house|-|-|-| 0 0 -1 \r\n"},
        {"\",\" in the first row: commas", "Haus,house;home\r\n", {}, "Haus|-|house;home|-|-|-| 0 0 -1 \r\n"},
        {"--separator ';' over a comma in the first row", "Haus;house, home\r\n", {"--separator", ";"},
         "Haus|-|house, home|-|-|-| 0 0 -1 \r\n"},
        {"--separator ',' over a first row of semicolons", "Haus;Maus,house\r\n", {"--separator", ","},
         "Haus;Maus|-|house|-|-|-| 0 0 -1 \r\n"},
        {"a header row whose first column is unnamed", ",word1,meanings\r\n,Haus,house\r\n", {},
         "Haus|-|house|-|-|-| 0 0 -1 \r\n"},
    };
    const std::string dir = make_scratch_dir("tool-import-spreadsheet");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir + "/in.csv", c.text);
        std::vector<std::string> args = {"import", "in.csv", "--languages", "Deutsch", "Englisch", "-o", "out.vok",
                                         "--force"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun r = tool(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(dir + "/out.vok"), "Deutsch Englisch \r\n" + c.file);
    }
    // Through standard input, named "-": --separator makes it csv.
    const ToolRun r = tool(dir, {"import", "-", "--separator", ";", "--languages", "D", "E", "-o", "pipe.vok"},
                           "\xEF\xBB\xBFHaus;house\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/pipe.vok"), "D E \r\nHaus|-|house|-|-|-| 0 0 -1 \r\n");
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"import", "in.csv", "--separator", "|", "--languages", "D", "E", "-o", "x.vok"},
             {"import", "in.csv", "--format", "tsv", "--separator", ";", "--languages", "D", "E", "-o", "x.vok"}}) {
        const ToolRun b = tool(dir, bad);
        EXPECT_EQ(b.status, 2) << b.err;
        EXPECT_EQ(b.err.rfind("vokabel-tool: import: ", 0), 0u) << b.err;
    }
}

// In tsv a quote is text, on the way in and on the way out.
TEST(ToolImport, TsvTakesQuotesAsText) {
    const std::string dir = make_scratch_dir("tool-import-tsv-quotes");
    // There is no header row here, so the first row is already data. The second row opens a quote
    // before hello and never closes it, which the csv reader refuses; here it is a character like
    // any other.
    const std::string rows = "Zug\t\"train on line\" indication\n"
                             "\"Hallo\"\t\"hello\n"
                             "Zoll\t5\" \"\"inch\"\"\n";
    const ToolRun r = tool(dir, {"import", "-", "--languages", "D", "E", "-o", "q.vok"}, rows);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/q.vok"),
              "D E \r\n"
              "\"Hallo\"|-|\"hello|-|-|-| 0 0 -1 \r\n"
              "Zoll|-|5\" \"\"inch\"\"|-|-|-| 0 0 -1 \r\n"
              "Zug|-|\"train on line\" indication|-|-|-| 0 0 -1 \r\n");
    const ToolRun ex = tool(dir, {"export", "q.vok"});
    ASSERT_EQ(ex.status, 0) << ex.err;
    // The quotes come out neither doubled nor wrapped, so the first two columns are the rows that
    // went in, now in dictionary order.
    EXPECT_EQ(ex.out,
              "word1\tarticle1\tmeanings\tarticle2\ttopic\tclass\tasked\twrong\tlast_wrong\n"
              "\"Hallo\"\t-\t\"hello\t-\t-\t-\t0\t0\t-1\n"
              "Zoll\t-\t5\" \"\"inch\"\"\t-\t-\t-\t0\t0\t-1\n"
              "Zug\t-\t\"train on line\" indication\t-\t-\t-\t0\t0\t-1\n");
}

TEST(ToolImport, PlainWordListAndMergingOfEqualWords) {
    const std::string dir = make_scratch_dir("tool-import-merge");
    // The three spellings of Haus differ only in case and count as one word; the first one read
    // gives the entry its spelling. The meanings of the later rows are split at commas and added
    // if they are new: from "house, building" only building is left, without its blank.
    const ToolRun r = tool(dir, {"import", "-", "--languages", "Deutsch", "Englisch", "-o", "out.vok"},
                           "Haus\thouse\nhaus\thome\nHAUS\thouse, building\nBaum\ttree\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/out.vok"),
              "Deutsch Englisch \r\n"
              "Baum|-|tree|-|-|-| 0 0 -1 \r\n"
              "Haus|-|house,home,building|-|-|-| 0 0 -1 \r\n");
    // Without a header the rows count from 1. Both notes name row 1, where the entry was made, and
    // not the row merged last. Merging loses nothing, so it stays a note and the status is 0.
    EXPECT_NE(r.err.find("row 2, column 1 (word1): note: 'haus' is the same word as 'Haus' (row 1)"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("row 3, column 1 (word1): note: 'HAUS' is the same word as 'Haus' (row 1)"), std::string::npos)
        << r.err;
}

// Each row goes into a file of its own; `loss` says whether the import must refuse it.
struct Verlust {
    const char* name;
    std::string rows;  // after the header row word1 meanings topic class asked
    bool loss;
    // An empty text is found in any output, so "" here means that no message is asked for.
    const char* report;  // expected on standard error
};

TEST(ToolImport, EveryLossIsReportedAndStopsTheImportUnlessLossy) {
    // The 70 letters set up the merging case. Adding home with its comma makes 75 characters,
    // which fits; building would make 84, which does not, so the report names building alone.
    const std::string long_meanings(70, 'm');
    // Positions count characters and not bytes: the emoji after "cat " is character 5. Rows start
    // at 2, behind the header. The number 40000 is refused because a signed 16-bit value ends at
    // 32767. Substantiv is longer than the 4 characters of a class but stands for a class code, so
    // nothing is lost.
    const std::vector<Verlust> cases = {
        {"outside code page 437", "\xC5\x8B" "am\tx\t\t\t\n", true,
         "row 2, column 1 (word1): character 1: '\xC5\x8B' (U+014B) has no code page 437 form"},
        {"an emoji in the meanings", "Tier\tcat \xF0\x9F\x90\x88\t\t\t\n", true,
         "row 2, column 2 (meanings): character 5: '\xF0\x9F\x90\x88' (U+1F408) has no code page 437 form"},
        {"not UTF-8", "Haus\thous\xFF\t\t\t\n", true, "row 2, column 2 (meanings): character 5: byte 0xFF is not UTF-8"},
        {"topic over 9", "Haus\thouse\tLektion 10\t\t\n", true,
         "row 2, column 3 (topic): 'Lektion 10' has 10 characters, an entry holds 9: 'Lektion 1' is kept"},
        {"own word class over 4", "Haus\thouse\t\tXylophon\t\n", true,
         "row 2, column 4 (class): 'Xylophon' has 8 characters, an entry holds 4"},
        {"a class letter's word is no loss", "Haus\thouse\t\tSubstantiv\t\n", false, ""},
        {"not a number", "Haus\thouse\t\t\tzehn\n", true, "row 2, column 5 (asked): 'zehn' is no number"},
        {"beyond 16 bits", "Haus\thouse\t\t\t40000\n", true, "row 2, column 5 (asked): '40000' is no number"},
        {"a column too many", "Haus\thouse\t\t\t1\tmore\n", true, "row 2, column 6: this column is not imported"},
        {"a merged meaning that does not fit", "Haus\t" + long_meanings + "\t\t\t\nhaus\thome,building\t\t\t\n", true,
         "row 3, column 2 (meanings): meaning 'building' does not fit"},
        {"a bar is only a note", "Haus|Hof\thouse\t\t\t\n", false,
         "row 2, column 1 (word1): note: '|' separates the fields"},
    };
    const std::string dir = make_scratch_dir("tool-import-loss");
    int n = 0;
    for (const Verlust& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case its own pair of files, so no case meets the output of
        // another. The check of out1.vok at the end relies on this numbering.
        const std::string in = "in" + std::to_string(++n) + ".tsv";
        const std::string out = "out" + std::to_string(n) + ".vok";
        write_file(dir + "/" + in, "word1\tmeanings\ttopic\tclass\tasked\n" + c.rows);
        const ToolRun r = tool(dir, {"import", in, "--languages", "D", "E", "-o", out});
        EXPECT_NE(r.err.find(c.report), std::string::npos) << r.err;
        if (!c.loss) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(read_file(dir + "/" + out), "");
            continue;
        }
        // Status 1 means that the rows could be read but would lose something, as opposed to 2 for
        // a call or a file that cannot be used at all.
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("not written"), std::string::npos) << r.err;
        EXPECT_EQ(access((dir + "/" + out).c_str(), F_OK), -1) << "a refused import writes nothing";
        // The same output name works without --force only because the refused run left no file
        // there. The loss must be reported again, since --lossy permits it but does not silence
        // it.
        const ToolRun lossy = tool(dir, {"import", in, "--languages", "D", "E", "-o", out, "--lossy"});
        EXPECT_EQ(lossy.status, 0) << lossy.err;
        EXPECT_NE(lossy.err.find(c.report), std::string::npos) << lossy.err;
        // Only the header is compared, because each case leaves a different entry behind it.
        EXPECT_EQ(read_file(dir + "/" + out).rfind("D E \r\n", 0), 0u);
    }
    // A column without a name in the header row is not read either.
    write_file(dir + "/gap.csv", "word1,,meanings\nHaus,Hof,house\n");
    // The report points to row 2, where the text Hof would be lost, and not to the empty name in
    // the header.
    const ToolRun gap = tool(dir, {"import", "gap.csv", "--languages", "D", "E", "-o", "gap.vok"});
    EXPECT_EQ(gap.status, 1);
    EXPECT_NE(gap.err.find("gap.csv: row 2, column 2: this column is not imported"), std::string::npos) << gap.err;

    // What --lossy writes for a character code page 437 lacks.
    EXPECT_EQ(read_file(dir + "/out1.vok"), "D E \r\n?am|-|x|-|-|-| 0 0 -1 \r\n");
}

// A text cut where a blank stands ends there: the store trims its words when it compares
// them, and a blank kept at the cut would change the next save of the same list.
TEST(ToolImport, ACutTextKeepsNoBlankAtTheCut) {
    const std::string dir = make_scratch_dir("tool-import-cut");
    // The word field holds 59 characters, so the cut falls right behind the blank that follows the
    // 58 letters. The topic holds 9, and "Haus und " with its last blank is exactly 9, so "Haus
    // und" remains.
    const std::string wort = std::string(58, 'a') + " und mehr";
    write_file(dir + "/in.tsv", "word1\tmeanings\ttopic\n" + wort + "\thouse\tHaus und Hof\n");
    const ToolRun r = tool(dir, {"import", "in.tsv", "--languages", "D", "E", "-o", "out.vok", "--lossy"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/out.vok"),
              "D E \r\n" + std::string(58, 'a') + "|-|house|-|Haus und|-| 0 0 -1 \r\n");
}

TEST(ToolImport, AnExistingFileIsReplacedOnlyWithForceAndThenBackedUp) {
    const std::string dir = make_scratch_dir("tool-import-force");
    write_file(dir + "/liste.vok", "old\r\n");
    const std::vector<std::string> args = {"import", "-", "--languages", "D", "E", "-o", "liste.vok"};
    const ToolRun r = tool(dir, args, "Haus\thouse\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("liste.vok exists; --force replaces it"), std::string::npos) << r.err;
    // The refusal must come before anything is written, so the old content is still complete.
    EXPECT_EQ(read_file(dir + "/liste.vok"), "old\r\n");

    // Apart from the added option the call is the same, so only --force can make the difference.
    std::vector<std::string> force = args;
    force.push_back("--force");
    const ToolRun f = tool(dir, force, "Haus\thouse\n");
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(read_file(dir + "/liste.vok"), "D E \r\nHaus|-|house|-|-|-| 0 0 -1 \r\n");
    // The backup name is built from the plain file name, so the directory has to be put in front
    // of it. The backup holds the content from before the import.
    EXPECT_EQ(read_file(dir + "/" + vok_backup_name("liste.vok")), "old\r\n");

    // Names for the header must read back: no blank, no character code page 437 lacks.
    const ToolRun blank = tool(dir, {"import", "-", "--languages", "Alt Deutsch", "E", "-o", "n.vok"}, "a\tb\n");
    EXPECT_EQ(blank.status, 2);
    EXPECT_NE(blank.err.find("a blank would split the header"), std::string::npos) << blank.err;
    EXPECT_EQ(access((dir + "/n.vok").c_str(), F_OK), -1);
}

TEST(ToolImport, AFileARunningProgramHoldsIsNotReplaced) {
    const std::string dir = make_scratch_dir("tool-import-locked");
    write_file(dir + "/liste.vok", "old\r\n");
    // This test process stands for the running program.
    ASSERT_EQ(vok_lock((dir + "/liste.vok").c_str()), VOK_LOCK_TAKEN);
    const ToolRun r = tool(dir, {"import", "-", "--languages", "D", "E", "-o", "liste.vok", "--force"}, "a\tb\n");
    // The lock is released before the results are checked, so a failed check cannot leave it held
    // for the tests that follow in this process.
    vok_unlock();
    EXPECT_EQ(r.status, 2);
    // The message names the process that holds the lock, which is this one and not the tool
    // started from it.
    EXPECT_NE(r.err.find("liste.vok is open in a running vokabel (process " + std::to_string(getpid()) + ")"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(dir + "/liste.vok"), "old\r\n");
    // No backup either: the lock is tested before the old file is touched in any way, and --force
    // does not override it.
    EXPECT_EQ(access((dir + "/" + vok_backup_name("liste.vok")).c_str(), F_OK), -1);
    // Once the program has ended, --force replaces it.
    const ToolRun f = tool(dir, {"import", "-", "--languages", "D", "E", "-o", "liste.vok", "--force"}, "a\tb\n");
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(read_file(dir + "/liste.vok"), "D E \r\na|-|b|-|-|-| 0 0 -1 \r\n");
}

TEST(ToolUsage, HelpAndVersionOfBothProgramsEndWithStatusZero) {
    const std::string dir = make_scratch_dir("tool-usage");
    // These lists start with the program itself because run_in takes a complete command, unlike
    // tool, which gets only the arguments.
    const std::vector<std::vector<std::string>> calls = {
        {VOKABEL_BIN, "--help"},         {VOKABEL_BIN, "--version"},
        {VOKABEL_TOOL_BIN, "--help"},    {VOKABEL_TOOL_BIN, "--version"},
        {VOKABEL_TOOL_BIN, "export", "--help"}, {VOKABEL_TOOL_BIN, "import", "--help"},
        {VOKABEL_TOOL_BIN, "check", "--help"},  {VOKABEL_TOOL_BIN, "stats", "-h"},
        {VOKABEL_TOOL_BIN, "lookup", "--help"},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.back() + " " + c[0]);
        const ToolRun r = run_in(dir, c);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // The version is matched with a blank before it and a line end behind it, so a longer
        // number that merely contains it does not pass. The short -h goes the other way and must
        // print the usage text, like --help.
        if (c.back() == "--version")
            EXPECT_NE(r.out.find(" " VOKABEL_VERSION "\n"), std::string::npos) << r.out;
        else
            EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u) << r.out;
    }
    // Errors go to standard error with a status that is not 0.
    for (const std::vector<std::string>& c : std::vector<std::vector<std::string>>{
             {"frobnicate"}, {"export"}, {"export", "missing.vok"}, {"export", "x.vok", "--format", "xml"},
             {"stats", "x.vok", "--lesson"}, {"check", "--verbose", "x.vok"}}) {
        // Standard output must stay empty on an error, so a caller that sends the rows to a file
        // or a pipe never takes a message for data.
        const ToolRun r = tool(dir, c);
        EXPECT_EQ(r.status, 2) << c[0];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("vokabel-tool: ", 0), 0u) << r.err;
    }
}

}  // namespace

namespace {

// What import_text writes to standard error, and the list it makes.
std::pair<std::string, std::string> import_in_process(const std::string& rows) {
    reset_program_state();
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* caught = std::tmpfile();
    dup2(fileno(caught), 2);
    const ImportResult r = import_text("rows.tsv", rows, ImportFormat::Tsv, false);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string err;
    std::rewind(caught);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, caught)) > 0;) err.append(buf, n);
    std::fclose(caught);
    std::string list = "status " + std::to_string(r.status) + " made " + std::to_string(r.made) + " merged " +
                       std::to_string(r.merged) + " cut " + std::to_string(r.cut) + "\n";
    for (const DUMMY* e = Root.Next; e; e = e->Next)
        list += std::string(e->Sprache1) + "|" + e->Artikel1 + "|" + e->Sprache2 + "|" + e->Art + "\n";
    return {err, list};
}

}  // namespace

// Rows are added many at a time; their reports (characters lost, cut texts, merges with the
// row of the entry merged into, meanings that do not fit) come in the order of the rows all
// the same, and the list is the same, whether the rows go in one at a time, a few at a time
// or all at once.
TEST(ToolImport, RowsAddedInBatchesReportAsOneByOne) {
    uint32_t seed = 11;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    const char* words[] = {"Haus", "haus", "HAUS", "H\xC3\xA4us", "Baum", "baum1", "Baum2", "Baum 2", "a|b",
                           "", "\xE2\x82\xAC", "Bank", "bank"};
    const char* classes[] = {"", "S", "V"};
    std::string rows = "word1\tmeanings\tclass\n";
    for (int row = 0; row < 3000; ++row) {
        std::string w = next() % 3 ? words[next() % 13] : "w" + std::to_string(next() % 700);
        if (next() % 40 == 0) w += std::string(70, 'x');
        std::string m = "m" + std::to_string(next() % 40);
        if (next() % 3 == 0) m += ",eine Bedeutung von einiger L\xC3\xA4nge " + std::to_string(next() % 9);
        if (next() % 9 == 0) m += ",eine Bedeutung, die zu lang ist, um aufgenommen zu werden";
        rows += w + "\t" + m + "\t" + classes[next() % 3] + "\n";
        if (next() % 50 == 0) rows += "\t\t\n";
    }
    import_rows_per_batch(1);
    const auto one = import_in_process(rows);
    import_rows_per_batch(7);
    const auto few = import_in_process(rows);
    import_rows_per_batch(0);
    const auto all = import_in_process(rows);
    EXPECT_NE(one.first.find("is the same word as 'HAUS' (row "), std::string::npos) << one.first.substr(0, 2000);
    EXPECT_NE(one.first.find("does not fit: an entry's meanings hold"), std::string::npos);
    EXPECT_NE(one.first.find("written as '?'"), std::string::npos);
    EXPECT_TRUE(one.first == few.first) << "the reports differ, a few at a time";
    EXPECT_TRUE(one.first == all.first) << "the reports differ, all at once";
    EXPECT_EQ(one.second, few.second);
    EXPECT_EQ(one.second, all.second);
}
