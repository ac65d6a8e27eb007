// export: the entries as UTF-8 rows for spreadsheets, or as an Anki text import.
#include <cstdio>
#include <cstring>
#include <string>

#include "cp437.h"

#include "learn.h"
#include "tool.h"
#include "tool_common.h"
#include "tool_text.h"
#include "tool_table.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vok_writer.h"
#include "state.h"

namespace {

const char HELP[] = N_(
    "Usage: vokabel-tool export FILE [--format tsv|csv|anki]\n"
    "\n"
    "Writes the entries of the vocabulary file FILE to standard output as UTF-8, one row\n"
    "per entry in the order of the file, after a header row:\n"
    "  word1 article1 meanings article2 topic class asked wrong last_wrong\n"
    "\n"
    "  --format tsv   tab-separated (the default)\n"
    "  --format csv   comma-separated, quoted as RFC 4180 says, rows end with CR LF\n"
    "  --format anki  Anki's text import, three columns that Anki gives to the fields of a\n"
    "                 note in their order (its Basic type: front, back) and to the tags:\n"
    "                 article and word 1, article and meanings, and the tags\n"
    "                 (lesson::TOPIC, class::CLASS and the names of learn's selections:\n"
    "                 %s)\n"
    "\n"
    "In csv and anki a field holding the separator, a double quote or a line break is\n"
    "quoted; in tsv a quote is an ordinary character and nothing is quoted.\n");

// Anki tags end at white space.
std::string tag(const char* prefix, const char* text) {
    std::string t = cp437_to_utf8(std::string(prefix) + text);
    for (char& c : t)
        if (c == ' ') c = '_';
    return t;
}

// The tags of the selections: the names of the rows of the mode table but the whole lesson,
// which is the lesson:: tag already.
std::vector<std::string> selektionen() {
    std::vector<std::string> out;
    for (const Lernmodus& m : LERNMODI)
        if (!m.ganze_lektion) out.push_back(m.name);
    return out;
}

std::string anki_tags(DUMMY* e) {
    std::vector<std::string> tags;
    if (e->Thema[0] && std::strcmp(e->Thema, "-") != 0) tags.push_back(tag("lesson::", e->Thema));
    if (e->Art[0] && std::strcmp(e->Art, "-") != 0) tags.push_back(tag("class::", e->Art));
    // With no lesson set, the selections look at the statistics alone.
    for (const Lernmodus& m : LERNMODI)
        if (!m.ganze_lektion && m.auswahl(e)) tags.push_back(m.name);
    std::string out;
    for (const std::string& t : tags) out += (out.empty() ? "" : " ") + t;
    return out;
}

// The rows go through the program's buffered writer to standard output; the texts are
// converted from code page 437 straight into its buffer.
struct RowBuffer {
    VokWriter w{1};

    bool failed() const { return w.err != 0; }
    bool finish() {
        if (vok_writer_flush(w) == 0) return true;
        tool_error(_("standard output: %s"), std::strerror(w.err));
        return false;
    }
    void append(const std::string& s) { vok_put(w, s.data(), s.size()); }
    // A code page 437 text as a UTF-8 field, quoted as table_put_field quotes.
    void field(const char* text, TableFormat f) {
        bool quote = false;
        const std::size_t n = table_scan_text(text, f, &quote);
        // Each byte gives at most 3 bytes, a quote 2, and the quotes around it.
        const std::size_t most = cp437::UTF8_MAX_GROWTH * n + cp437::UTF8_SLACK + 2;
        if (w.len + most > w.cap) vok_writer_flush(w);
        if (w.err) return;
        if (most > w.cap) {  // longer than the whole buffer
            std::string t;
            table_put_field(t, cp437::to_utf8(std::string(text, n)), f);
            append(t);
            return;
        }
        char* const start = w.data + w.len;
        char* p = start;
        if (!quote) {
            p = cp437::put_utf8(p, text, n);
        } else {
            *p++ = '"';
            for (const char* s = text; s < text + n;) {
                const char* q = static_cast<const char*>(std::memchr(s, '"', static_cast<std::size_t>(text + n - s)));
                const char* stop = q ? q + 1 : text + n;
                p = cp437::put_utf8(p, s, static_cast<std::size_t>(stop - s));
                if (q) *p++ = '"';
                s = stop;
            }
            *p++ = '"';
        }
        w.len += static_cast<std::size_t>(p - start);
    }
    // Most counters are single digits, the flag mostly -1.
    void number(int v) {
        if (v >= 0 && v < 10)
            vok_put(w, static_cast<char>('0' + v));
        else if (v == -1)
            vok_put(w, "-1", 2);
        else
            vok_put_number(w, v);
    }
    void end_row(TableFormat f) {
        if (f == TableFormat::Csv) vok_put(w, '\r');
        vok_put(w, '\n');
    }
};

}  // namespace

int tool_export(const std::vector<std::string>& args) {
    ToolArgs a;
    int status = TOOL_OK;
    if (!tool_open("export", args, {{"--format", 1}}, tool_fill_list(_(HELP), selektionen()), 1, 1,
                   N_("name one vocabulary file"), a, &status))
        return status;
    const std::string format = a.has("--format") ? a.value("--format") : "tsv";
    if (format != "tsv" && format != "csv" && format != "anki") {
        tool_error(_("export: unknown format '%s' (tsv, csv or anki)"), tool_shown(format).c_str());
        return TOOL_ERROR;
    }
    const bool anki = format == "anki";
    const TableFormat f = format == "csv" ? TableFormat::Csv : anki ? TableFormat::QuotedTsv : TableFormat::Tsv;

    if (!tool_load(a.positional[0])) return TOOL_ERROR;
    // The rows hold only what the reader took; say so, or a round trip drops lines unnoticed.
    const VokReadStats gelesen = vok_file_last_read_stats();
    if (gelesen.lines_skipped || gelesen.fields_cut)
        tool_error(_("export: %s: %ld lines skipped, %ld texts cut by the reader; 'vokabel-tool check %s' lists them"),
                   tool_shown(a.positional[0]).c_str(), gelesen.lines_skipped, gelesen.fields_cut,
                   tool_shown(a.positional[0]).c_str());

    RowBuffer out;
    if (anki) {
        // No column names: Anki maps named columns to the note's fields by name, and the
        // fields' names depend on its language ("Vorderseite", "Rueckseite" in German); unnamed
        // columns go to the fields in their order, in any language.
        vok_put(out.w, "#separator:tab\n#html:false\n#tags column:3\n");
    } else {
        for (int i = 0; i < 9; ++i) {
            if (i) vok_put(out.w, table_separator(f));
            vok_put(out.w, TOOL_COLUMNS[i]);
        }
        out.end_row(f);
    }
    const char sep = table_separator(f);
    for (DUMMY* e = Root.Next; e && !out.failed(); e = e->Next) {
        if (anki) {
            // Anki takes a line whose first character is "#" for a comment: such a field
            // goes in quotes.
            std::string row;
            const std::string front = cp437_to_utf8(vok_mit_artikel(e->Artikel1, e->Sprache1));
            table_put_field(row, front, f, front[0] == '#');
            row += '\t';
            table_put_field(row, cp437_to_utf8(vok_mit_artikel(e->Artikel2, e->Sprache2)), f);
            row += '\t';
            table_put_field(row, anki_tags(e), f);
            row += '\n';
            out.append(row);
        } else {
            const char* texts[6] = {e->Sprache1, e->Artikel1, e->Sprache2, e->Artikel2, e->Thema, e->Art};
            for (const char* t : texts) {
                out.field(t, f);
                vok_put(out.w, sep);
            }
            out.number(e->Anzahl_Test);
            vok_put(out.w, sep);
            out.number(e->Anzahl_Fehler);
            vok_put(out.w, sep);
            out.number(e->Last_Fehler_Flag);
            out.end_row(f);
        }
    }
    return out.finish() ? TOOL_OK : TOOL_ERROR;
}
