// export: the entries as UTF-8 rows for spreadsheets, or as an Anki text import.
#include <cstdio>
#include <cstring>

#include "learn.h"
#include "tool.h"
#include "tool_text.h"
#include "tool_table.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vokabel.h"

const char* const TOOL_COLUMNS[9] = {"word1", "article1", "meanings", "article2", "topic",
                                     "class", "asked",    "wrong",    "last_wrong"};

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
    "                 (lesson::TOPIC, class::CLASS and the learning selections last-wrong,\n"
    "                 never-asked, difficult, ever-wrong, never-right)\n"
    "\n"
    "In csv and anki a field holding the separator, a double quote or a line break is\n"
    "quoted; in tsv a quote is an ordinary character and nothing is quoted.\n");

// An article and its word as a card shows them; "-" is no article.
std::string with_article(const char* artikel, const char* wort) {
    std::string s;
    if (artikel[0] && std::strcmp(artikel, "-") != 0) s = std::string(artikel) + " ";
    return s + wort;
}

// Anki tags end at white space.
std::string tag(const char* prefix, const char* text) {
    std::string t = cp437_to_utf8(std::string(prefix) + text);
    for (char& c : t)
        if (c == ' ') c = '_';
    return t;
}

std::string anki_tags(DUMMY* e) {
    std::vector<std::string> tags;
    if (e->Thema[0] && std::strcmp(e->Thema, "-") != 0) tags.push_back(tag("lesson::", e->Thema));
    if (e->Art[0] && std::strcmp(e->Art, "-") != 0) tags.push_back(tag("class::", e->Art));
    // With no lesson set, the selections look at the statistics alone.
    // The whole lesson is the lesson:: tag already.
    for (const Lernmodus& m : LERNMODI)
        if (!m.ganze_lektion && m.auswahl(e)) tags.push_back(m.name);
    std::string out;
    for (const std::string& t : tags) out += (out.empty() ? "" : " ") + t;
    return out;
}

void end_row(std::string& out, TableFormat f) { out += f == TableFormat::Csv ? "\r\n" : "\n"; }

}  // namespace

int tool_export(const std::vector<std::string>& args) {
    ToolArgs a;
    int status = TOOL_OK;
    if (!tool_open("export", args, {{"--format", 1}}, HELP, 1, 1, N_("name one vocabulary file"), a, &status))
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

    std::string out;
    if (anki) {
        // No column names: Anki maps named columns to the note's fields by name, and the
        // fields' names depend on its language ("Vorderseite", "Rueckseite" in German); unnamed
        // columns go to the fields in their order, in any language.
        out += "#separator:tab\n#html:false\n#tags column:3\n";
    } else {
        for (int i = 0; i < 9; ++i) {
            if (i) out += table_separator(f);
            out += TOOL_COLUMNS[i];
        }
        end_row(out, f);
    }
    for (DUMMY* e = Root.Next; e; e = e->Next) {
        if (anki) {
            // Anki takes a line whose first character is "#" for a comment: such a field
            // goes in quotes.
            const std::string front = cp437_to_utf8(with_article(e->Artikel1, e->Sprache1));
            table_put_field(out, front, f, front[0] == '#');
            out += '\t';
            table_put_field(out, cp437_to_utf8(with_article(e->Artikel2, e->Sprache2)), f);
            out += '\t';
            table_put_field(out, anki_tags(e), f);
            out += '\n';
        } else {
            const char* texts[6] = {e->Sprache1, e->Artikel1, e->Sprache2, e->Artikel2, e->Thema, e->Art};
            for (int i = 0; i < 6; ++i) {
                table_put_field(out, cp437_to_utf8(texts[i]), f);
                out += table_separator(f);
            }
            char zahlen[40];
            std::snprintf(zahlen, sizeof zahlen, "%d%c%d%c%d", e->Anzahl_Test, table_separator(f),
                          e->Anzahl_Fehler, table_separator(f), e->Last_Fehler_Flag);
            out += zahlen;
            end_row(out, f);
        }
        if (out.size() > 64 * 1024) {
            if (!tool_write_stdout(out)) return TOOL_ERROR;
            out.clear();
        }
    }
    return tool_write_stdout(out) ? TOOL_OK : TOOL_ERROR;
}
