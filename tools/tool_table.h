// Rows of text fields as spreadsheets and flashcard programs exchange them: one dialect for
// tab- and comma-separated text, with the quoting of RFC 4180.
#pragma once

#include <string>
#include <vector>

enum class TableFormat { Tsv, Csv };

char table_separator(TableFormat f);

// Appends one field, quoted when it holds the separator, a double quote or a line break.
// must_quote forces the quotes (a field that would otherwise be taken for something else).
void table_put_field(std::string& out, const std::string& field, TableFormat f, bool must_quote = false);

struct TableRow {
    long row = 0;  // 1 for the first row of the text, as a spreadsheet counts
    std::vector<std::string> fields;
};

// Splits a whole text into rows. Rows end at LF, CR LF or a lone CR; a quoted field may hold
// any of them, the separator and doubled quotes. A quote inside an unquoted field is an
// ordinary character. False when the text breaks the quoting (a quoted field that never
// ends, text after a closing quote); *error then says what and where.
bool table_read(const std::string& text, TableFormat f, std::vector<TableRow>& rows, std::string* error);
