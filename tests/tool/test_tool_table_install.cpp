// The row reader of import and writer of export, in-process; the install target.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tool_run.h"
#include "tool_table.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows read_rows(const std::string& text, TableFormat f) {
    std::vector<TableRow> rows;
    std::string error;
    EXPECT_TRUE(table_read(text, f, rows, &error)) << error;
    Rows out;
    for (const TableRow& r : rows) out.push_back(r.fields);
    return out;
}

TEST(ToolTable, ReadsQuotesSeparatorsAndLineEnds) {
    const struct {
        const char* name;
        std::string text;
        TableFormat f;
        Rows rows;
    } cases[] = {
        {"CR LF, LF and a lone CR end rows", "a,b\r\nc,d\ne,f\rg", TableFormat::Csv, {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g"}}},
        {"no row after the last line end", "a\n", TableFormat::Csv, {{"a"}}},
        {"empty fields", ",a,,\n", TableFormat::Csv, {{"", "a", "", ""}}},
        {"an empty line is a row of one empty field", "a\n\nb\n", TableFormat::Csv, {{"a"}, {""}, {"b"}}},
        {"quoted separator, quote and line breaks", "\"a,b\",\"say \"\"hi\"\"\",\"x\r\ny\nz\"\n", TableFormat::Csv,
         {{"a,b", "say \"hi\"", "x\r\ny\nz"}}},
        {"a quote inside an unquoted field is text", "5\" disk,x\n", TableFormat::Csv, {{"5\" disk", "x"}}},
        {"an empty quoted field", "\"\",a\n", TableFormat::Csv, {{"", "a"}}},
        {"tabs separate in tsv, commas do not", "a,b\tc\n", TableFormat::Tsv, {{"a,b", "c"}}},
        {"quotes in quoted tsv", "\"a\tb\"\tc\n", TableFormat::QuotedTsv, {{"a\tb", "c"}}},
        {"quotes are text in tsv", "\"a\tb\"\tc\n", TableFormat::Tsv, {{"\"a", "b\"", "c"}}},
        {"a stray quote in tsv", "Zug\t\"train on line\" indication\t\"\n", TableFormat::Tsv,
         {{"Zug", "\"train on line\" indication", "\""}}},
    };
    for (const auto& c : cases) EXPECT_EQ(read_rows(c.text, c.f), c.rows) << c.name;
}

TEST(ToolTable, BrokenQuotingIsRefusedWithItsPlace) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"a,b\nc,\"open\nd\n", "row 2, column 2: the quoted field never ends"},
        {"a,\"b\"c\n", "row 1, column 2: text after the closing quote of a field"},
    };
    for (const auto& c : cases) {
        std::vector<TableRow> rows;
        std::string error;
        EXPECT_FALSE(table_read(c.text, TableFormat::Csv, rows, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(ToolTable, WrittenFieldsReadBackTheSame) {
    const std::vector<std::string> all = {"plain", "a,b", "say \"hi\"", "", " blanks ", "tab\there", "#x"};
    for (TableFormat f : {TableFormat::Csv, TableFormat::QuotedTsv, TableFormat::Tsv}) {
        std::vector<std::string> fields = all;
        if (f == TableFormat::Tsv) fields.erase(fields.begin() + 5);  // a tab cannot stand in a tsv field
        std::string text;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) text += table_separator(f);
            table_put_field(text, fields[i], f, fields[i][0] == '#');
        }
        text += "\n";
        EXPECT_EQ(read_rows(text, f), Rows{fields}) << text;
    }
    std::string quoted;
    table_put_field(quoted, "a,b", TableFormat::Tsv);
    EXPECT_EQ(quoted, "a,b") << "a comma needs no quotes between tabs";
    std::string plain;
    table_put_field(plain, "say \"hi\"", TableFormat::Tsv, true);
    EXPECT_EQ(plain, "say \"hi\"") << "tsv quotes nothing";
}

// The one-pass scan of a text gives its length and the same answer as the quoting rule.
TEST(ToolTable, ScanOfATextAgreesWithTheQuotingRule) {
    const std::vector<std::string> texts = {"", "plain", "a,b", "a;b", "tab\there", "say \"hi\"", "cr\rlf",
                                            "lf\n", ",", "\"", "end,", "\x81" "ber \x84"};
    for (TableFormat f : {TableFormat::Csv, TableFormat::SemicolonCsv, TableFormat::QuotedTsv, TableFormat::Tsv})
        for (const std::string& t : texts) {
            bool quote = true;
            EXPECT_EQ(table_scan_text(t.c_str(), f, &quote), t.size()) << t;
            EXPECT_EQ(quote, table_needs_quotes(t.data(), t.size(), f)) << t << " in format " << int(f);
            std::string put;
            table_put_field(put, t, f);
            EXPECT_EQ(quote, put != t) << t;
        }
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST(ToolInstall, InstallsProgramsManualPagesAndExamples) {
    const std::string dir = make_scratch_dir("tool-install");
    const std::string prefix = dir + "/prefix";
    const ToolRun r = run_in(dir, {VOKABEL_CMAKE, "--install", VOKABEL_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* f : {"bin/vokabel", "bin/vokabel-tool", "share/man/man1/vokabel.1", "share/man/man1/vokabel-tool.1",
                          "share/doc/vokabel/examples/deutsch-englisch.vok", "share/doc/vokabel/examples/tasten.fkt"})
        EXPECT_TRUE(exists(prefix + "/" + f)) << f << "\n" << r.out;
    EXPECT_EQ(read_file(prefix + "/share/doc/vokabel/examples/deutsch-englisch.vok"),
              read_file(example_file("deutsch-englisch.vok")));
    // The installed programs run.
    const ToolRun v = run_in(dir, {prefix + "/bin/vokabel", "--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "vokabel " VOKABEL_VERSION "\n");
    const ToolRun t = run_in(dir, {prefix + "/bin/vokabel-tool", "check",
                                   prefix + "/share/doc/vokabel/examples/deutsch-englisch.vok"});
    EXPECT_EQ(t.status, 0) << t.out << t.err;

    // The manual pages render without warnings where groff is at hand.
    if (!exists("/usr/bin/groff")) return;
    for (const char* page : {"vokabel.1", "vokabel-tool.1"}) {
        EXPECT_NE(read_file(prefix + "/share/man/man1/" + page).find("\"vokabel " VOKABEL_VERSION "\""), std::string::npos)
            << page;
        const ToolRun g = run_in(dir, {"/usr/bin/groff", "-man", "-ww", "-z", prefix + "/share/man/man1/" + page});
        EXPECT_EQ(g.status, 0) << page;
        EXPECT_EQ(g.err, "") << page;
    }
}

}  // namespace
