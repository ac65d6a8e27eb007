// Rows of text fields as spreadsheets and flashcard programs exchange them: comma-separated
// with the quoting of RFC 4180; tab-separated, where a quote is an ordinary character (a tab
// or a line end cannot occur in a vocabulary field); and tab-separated with the quoting of
// RFC 4180, which Anki's text import takes. Spreadsheets in a German locale separate by ";"
// instead of ",", quoting as RFC 4180 says.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The columns of a vocabulary file's rows, in their order: export writes them under these
// names, and import knows them by these names.
extern const char* const TOOL_COLUMNS[9];

enum class TableFormat { Tsv, Csv, QuotedTsv, SemicolonCsv };

char table_separator(TableFormat f);

// Appends one field. In the quoting formats it is quoted when it holds the separator, a
// double quote or a line break, or when must_quote says so (a field that would otherwise be
// taken for something else); in Tsv it goes as it is.
void table_put_field(std::string& out, const std::string& field, TableFormat f, bool must_quote = false);

// Whether table_put_field quotes a field of n bytes (without must_quote). The characters it
// looks for are ASCII, so the answer is the same for a code page 437 text and its UTF-8 form.
bool table_needs_quotes(const char* field, std::size_t n, TableFormat f);
// The same for a NUL-terminated text, in one pass that also gives its length.
std::size_t table_scan_text(const char* text, TableFormat f, bool* needs_quotes);

struct TableRow {
    long row = 0;  // 1 for the first row of the text, as a spreadsheet counts
    std::vector<std::string> fields;
};

// Splits a whole text into rows. Rows end at LF, CR LF or a lone CR. In the quoting formats a
// quoted field may hold any of them, the separator and doubled quotes, and a quote inside an
// unquoted field is an ordinary character; in Tsv every quote is. False when the text breaks
// the quoting (a quoted field that never ends, text after a closing quote); *error then says
// what and where.
bool table_read(const std::string& text, TableFormat f, std::vector<TableRow>& rows, std::string* error);

// One row of it, for a reader that takes the rows one at a time: the row that starts at
// text[i] (i < n) into r (its strings reused), i moved behind its end, row counted on.
bool table_read_row(const char* text, std::size_t n, std::size_t& i, long& row, TableFormat f, TableRow& r,
                    std::string* error);
