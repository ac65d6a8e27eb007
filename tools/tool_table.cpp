#include "tool_table.h"

#include <cstring>

#include "tool_text.h"

const char* const TOOL_COLUMNS[9] = {"word1", "article1", "meanings", "article2", "topic",
                                     "class", "asked",    "wrong",    "last_wrong"};

char table_separator(TableFormat f) {
    return f == TableFormat::Csv ? ',' : f == TableFormat::SemicolonCsv ? ';' : '\t';
}

namespace {
bool quoting(TableFormat f) { return f != TableFormat::Tsv; }
}  // namespace

namespace {
// What makes a field quoted: the separator, a double quote, a line break.
const char* quote_triggers(TableFormat f) {
    return f == TableFormat::Csv ? ",\"\r\n" : f == TableFormat::SemicolonCsv ? ";\"\r\n" : "\t\"\r\n";
}
}  // namespace

bool table_needs_quotes(const char* field, std::size_t n, TableFormat f) {
    if (!quoting(f)) return false;
    const char* triggers = quote_triggers(f);
    for (std::size_t i = 0; i < n; ++i)
        if (field[i] && std::strchr(triggers, field[i])) return true;
    return false;
}

std::size_t table_scan_text(const char* text, TableFormat f, bool* needs_quotes) {
    *needs_quotes = false;
    if (!quoting(f)) return std::strlen(text);
    const std::size_t plain = std::strcspn(text, quote_triggers(f));
    if (!text[plain]) return plain;
    *needs_quotes = true;
    return plain + std::strlen(text + plain);
}

void table_put_field(std::string& out, const std::string& field, TableFormat f, bool must_quote) {
    if (!quoting(f)) {
        out += field;
        return;
    }
    if (!must_quote && !table_needs_quotes(field.data(), field.size(), f)) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

bool table_read_row(const char* text, std::size_t n, std::size_t& i, long& row, TableFormat f, TableRow& r,
                    std::string* error) {
    const char sep = table_separator(f);
    r.row = ++row;
    std::size_t k = 0;  // the fields filled so far; r.fields keeps its strings' memory between rows
    for (;;) {  // one field per turn
        if (k == r.fields.size()) r.fields.emplace_back();
        std::string& field = r.fields[k];
        field.clear();
        if (quoting(f) && i < n && text[i] == '"') {
            const long start_row = row;
            ++i;
            for (;;) {
                if (i >= n) {
                    if (error)
                        *error = tool_format(_("row %ld, column %zu: the quoted field never ends"), start_row, k + 1);
                    return false;
                }
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            if (i < n && text[i] != sep && text[i] != '\r' && text[i] != '\n') {
                if (error)
                    *error = tool_format(_("row %ld, column %zu: text after the closing quote of a field"), row, k + 1);
                return false;
            }
        } else {
            const std::size_t start = i;
            while (i < n && text[i] != sep && text[i] != '\r' && text[i] != '\n') ++i;
            field.assign(text + start, i - start);
        }
        ++k;
        if (i < n && text[i] == sep) {
            ++i;
            continue;
        }
        break;
    }
    r.fields.resize(k);
    // The row's end: CR LF, LF, a lone CR, or the end of the text.
    if (i < n && text[i] == '\r') ++i;
    if (i < n && text[i] == '\n') ++i;
    return true;
}

bool table_read(const std::string& text, TableFormat f, std::vector<TableRow>& rows, std::string* error) {
    std::size_t i = 0;
    long row = 0;
    while (i < text.size()) {
        TableRow r;
        if (!table_read_row(text.data(), text.size(), i, row, f, r, error)) return false;
        rows.push_back(std::move(r));
    }
    return true;
}
