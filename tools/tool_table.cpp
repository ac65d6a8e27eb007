#include "tool_table.h"

#include "tool_text.h"

char table_separator(TableFormat f) {
    return f == TableFormat::Csv ? ',' : f == TableFormat::SemicolonCsv ? ';' : '\t';
}

namespace {
bool quoting(TableFormat f) { return f != TableFormat::Tsv; }
}  // namespace

void table_put_field(std::string& out, const std::string& field, TableFormat f, bool must_quote) {
    const char sep = table_separator(f);
    if (!quoting(f)) {
        out += field;
        return;
    }
    bool quote = must_quote;
    for (char c : field)
        if (c == sep || c == '"' || c == '\r' || c == '\n') quote = true;
    if (!quote) {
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

bool table_read(const std::string& text, TableFormat f, std::vector<TableRow>& rows, std::string* error) {
    const char sep = table_separator(f);
    const std::size_t n = text.size();
    std::size_t i = 0;
    long row = 0;
    while (i < n) {
        TableRow r;
        r.row = ++row;
        for (;;) {  // one field per turn
            std::string field;
            if (quoting(f) && i < n && text[i] == '"') {
                const long start_row = row;
                ++i;
                for (;;) {
                    if (i >= n) {
                        if (error)
                            *error = tool_format(_("row %ld, column %zu: the quoted field never ends"), start_row,
                                                 r.fields.size() + 1);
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
                        *error = tool_format(_("row %ld, column %zu: text after the closing quote of a field"), row,
                                             r.fields.size() + 1);
                    return false;
                }
            } else {
                while (i < n && text[i] != sep && text[i] != '\r' && text[i] != '\n') field += text[i++];
            }
            r.fields.push_back(std::move(field));
            if (i < n && text[i] == sep) {
                ++i;
                continue;
            }
            break;
        }
        // The row's end: CR LF, LF, a lone CR, or the end of the text.
        if (i < n && text[i] == '\r') ++i;
        if (i < n && text[i] == '\n') ++i;
        rows.push_back(std::move(r));
    }
    return true;
}
