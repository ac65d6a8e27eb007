// import: a vocabulary file from UTF-8 rows, built through the store as if each row had been
// typed into the entry form.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "cp437.h"
#include "tool.h"
#include "tool_table.h"
#include "util.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vokabel.h"

namespace {

const char HELP[] =
    "Usage: vokabel-tool import IN [--format tsv|csv] --languages L1 L2 [--keys TABLE]\n"
    "                           -o OUT [--force] [--lossy]\n"
    "\n"
    "Builds the vocabulary file OUT from the UTF-8 rows of IN (\"-\" reads standard input).\n"
    "Each row is added as if typed into the entry form: the entries come in dictionary\n"
    "order, empty fields become \"-\", a word class letter becomes its class (S Sub., V Verb,\n"
    "...), and a word the program counts as one already present adds its meanings to it.\n"
    "\n"
    "  --format tsv|csv    the separator; by default csv for a name ending in .csv, else tsv\n"
    "  --languages L1 L2   the two language names of the file's header\n"
    "  --keys TABLE        the function-key table file named in the header\n"
    "  -o OUT              the file to write; an existing OUT is not replaced ...\n"
    "  --force             ... unless this is given (the old file becomes the backup, as\n"
    "                      when the program saves, if no backup exists yet)\n"
    "  --lossy             write even when text is lost\n"
    "\n"
    "A first row of column names (those of export: word1 article1 meanings article2 topic\n"
    "class asked wrong last_wrong, in any order, any subset) says what the columns hold.\n"
    "Without it, rows of one or two fields are word1 and meanings, longer rows follow the\n"
    "order of export.\n"
    "\n"
    "Every character code page 437 lacks, every field longer than an entry holds and\n"
    "every meaning that does not fit a merged entry is reported with its row and column;\n"
    "then nothing is written unless --lossy is given. Exit status 0 when OUT was written,\n"
    "1 when text would be lost, 2 on errors.\n";

enum Spalte { WORD1, ARTICLE1, MEANINGS, ARTICLE2, TOPIC, CLASS, ASKED, WRONG, LAST_WRONG, SPALTEN };

// What one row reports; a loss keeps the file from being written without --lossy.
struct Meldungen {
    std::string in;
    long losses = 0;

    // pos: the field's place in the row (-1: the whole row); kind: what it holds (-1: none).
    void say(bool loss, long row, int pos, int kind, const std::string& text) {
        std::string where = in + ": row " + std::to_string(row);
        if (pos >= 0) where += ", column " + std::to_string(pos + 1);
        if (pos >= 0 && kind >= 0) where += std::string(" (") + TOOL_COLUMNS[kind] + ")";
        std::fprintf(stderr, "%s: %s%s\n", where.c_str(), loss ? "" : "note: ", text.c_str());
        if (loss) ++losses;
    }
};

std::string quoted(const std::string& cp437) { return "'" + cp437_to_utf8(cp437) + "'"; }

std::string hex(uint32_t v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

// A field of UTF-8 text as code page 437. A character that code page 437 lacks becomes "?"
// and is a loss; a line break or a tab becomes a blank, as the store would make of it.
std::string to_cp437(const std::string& in, long row, int pos, int kind, Meldungen& m) {
    std::string out;
    Utf8Decoder dec;
    long zeichen = 0;  // characters so far, for the report
    bool blank_note = false;
    uint32_t prev = 0;
    auto lose = [&](const std::string& what) {
        m.say(true, row, pos, kind, "character " + std::to_string(zeichen) + ": " + what + "; written as '?'");
        out += '?';
    };
    for (std::size_t i = 0; i < in.size(); ++i) {
        uint32_t cp = 0;
        bool again = false;
        const int r = dec.feed(static_cast<uint8_t>(in[i]), &cp, &again);
        if (r == 0) continue;
        ++zeichen;
        if (r < 0) {
            lose("byte 0x" + hex(static_cast<uint8_t>(in[i]), 2) + " is not UTF-8");
            if (again) --i;
            prev = 0;
            continue;
        }
        if (cp == '\n' || cp == '\r' || cp == '\t') {
            if (!(cp == '\n' && prev == '\r')) out += ' ';  // CR LF is one line break
            else --zeichen;
            if (!blank_note) m.say(false, row, pos, kind, "a line break or tab became a blank");
            blank_note = true;
        } else {
            const int b = cp437::from_unicode(cp);
            // The PC glyphs of the control bytes are no text: the bytes would move the cursor.
            if (b < 0x20 || b == 0x7F) {
                std::string ch;
                utf8_append(ch, cp);
                lose("'" + ch + "' (U+" + hex(cp, 4) + ") has no code page 437 form");
            } else {
                out += static_cast<char>(b);
                if (b == '|')
                    m.say(false, row, pos, kind,
                          "'|' separates the fields of a vocabulary file; it is stored as " + quoted("\263"));
            }
        }
        prev = cp;
    }
    if (dec.need > 0) {
        ++zeichen;
        lose("the text ends inside a UTF-8 sequence");
    }
    return out;
}

// Blanks around a number are allowed; the empty text is no number.
bool parse_int16(const std::string& text, int16_t* v) {
    std::size_t b = text.find_first_not_of(' ');
    std::size_t e = text.find_last_not_of(' ');
    if (b == std::string::npos) return false;
    const std::string t = text.substr(b, e - b + 1);
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(t.c_str(), &end, 10);
    if (errno || *end || end == t.c_str() || n < INT16_MIN || n > INT16_MAX) return false;
    *v = static_cast<int16_t>(n);
    return true;
}

std::string normalize(const std::string& name) {
    std::string n;
    for (char c : name) {
        if (c == ' ' || c == '_' || c == '-') continue;
        n += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    }
    return n;
}

int column_by_name(const std::string& name) {
    for (int i = 0; i < SPALTEN; ++i)
        if (normalize(name) == normalize(TOOL_COLUMNS[i])) return i;
    return -1;
}

// True when the store replaces a word class beginning with c by a text of its own ("s"
// becomes "Sub."): such a class is no text that gets cut. Asks the store itself.
bool klassen_buchstabe(char c) {
    s1[0] = s2[0] = a1[0] = a2[0] = thema[0] = 0;
    art[0] = c;
    art[1] = 0;
    assign_data();
    return std::strlen(art) > 1;
}

// The order of the store: the weights of vergleiche, whose trailing zeros do not count.
std::string wort_schluessel(const char* wort) {
    std::string k;
    for (const char* p = wort; *p; ++p) k += static_cast<char>(sonder(static_cast<unsigned char>(*p)));
    while (!k.empty() && k.back() == 0) k.pop_back();
    return k;
}

// A name for the header: code page 437, one word, within its capacity.
bool header_word(const char* what, const std::string& utf8, char* dst, std::size_t cap) {
    std::string t;
    Utf8Decoder dec;
    for (unsigned char c : utf8) {
        uint32_t cp = 0;
        const int r = dec.feed(c, &cp, nullptr);
        if (r == 0) continue;
        const int b = r < 0 ? -1 : cp437::from_unicode(cp);
        if (b < 0x21 || b == 0x7F) {
            tool_error("import: %s '%s': %s", what, utf8.c_str(),
                       b == ' ' ? "a blank would split the header when it is read back"
                                : "holds a character code page 437 lacks");
            return false;
        }
        t += static_cast<char>(b);
    }
    if (dec.need > 0 || t.empty()) {
        tool_error("import: %s '%s' is %s", what, utf8.c_str(), t.empty() ? "empty" : "not UTF-8");
        return false;
    }
    if (t.size() >= cap) {
        tool_error("import: %s '%s' is longer than %zu characters", what, utf8.c_str(), cap - 1);
        return false;
    }
    str_copy(dst, cap, t.c_str());
    return true;
}

bool read_input(const std::string& name, std::string& text) {
    FILE* f = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (!f) {
        tool_error("import: %s: %s", name.c_str(), std::strerror(errno));
        return false;
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    const bool bad = std::ferror(f);
    const int err = errno;
    if (f != stdin) std::fclose(f);
    if (bad) {
        tool_error("import: %s: %s", name.c_str(), std::strerror(err));
        return false;
    }
    return true;
}

bool ends_with_csv(const std::string& name) {
    if (name.size() < 4) return false;
    return normalize(name.substr(name.size() - 4)) == ".csv";
}

struct Textfeld {
    char* ziel;
    std::size_t cap;     // of the working field
    std::size_t behalt;  // what an entry keeps
};

}  // namespace

int tool_import(const std::vector<std::string>& args) {
    ToolArgs a;
    const std::vector<ToolOption> known = {{"--format", 1}, {"--languages", 2}, {"--keys", 1},
                                           {"-o", 1},       {"--force", 0},     {"--lossy", 0}};
    if (!tool_parse_args("import", args, known, a)) return TOOL_ERROR;
    if (a.help) {
        std::fputs(HELP, stdout);
        return TOOL_OK;
    }
    if (a.positional.size() != 1 || !a.has("--languages") || !a.has("-o")) {
        tool_error("import: needs IN, --languages L1 L2 and -o OUT (see 'vokabel-tool import --help')");
        return TOOL_ERROR;
    }
    const std::string in = a.positional[0];
    const std::string out = a.value("-o");
    TableFormat format = ends_with_csv(in) ? TableFormat::Csv : TableFormat::Tsv;
    if (a.has("--format")) {
        const std::string f = a.value("--format");
        if (f != "tsv" && f != "csv") {
            tool_error("import: unknown format '%s' (tsv or csv)", f.c_str());
            return TOOL_ERROR;
        }
        format = f == "csv" ? TableFormat::Csv : TableFormat::Tsv;
    }
    if (!header_word("language 1", a.value("--languages", 0), Sprache1, sizeof Sprache1) ||
        !header_word("language 2", a.value("--languages", 1), Sprache2, sizeof Sprache2))
        return TOOL_ERROR;
    tastatur_datei[0] = 0;
    if (a.has("--keys") && !header_word("key table", a.value("--keys"), tastatur_datei, sizeof tastatur_datei))
        return TOOL_ERROR;
    struct stat st;
    if (::stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        tool_error("import: %s is a directory", out.c_str());
        return TOOL_ERROR;
    }
    if (::lstat(out.c_str(), &st) == 0 && !a.has("--force")) {
        tool_error("import: %s exists; --force replaces it", out.c_str());
        return TOOL_ERROR;
    }

    std::string text;
    if (!read_input(in, text)) return TOOL_ERROR;
    std::vector<TableRow> rows;
    std::string fehler;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // a spreadsheet's byte order mark
    if (!table_read(text, format, rows, &fehler)) {
        tool_error("import: %s: %s", in.c_str(), fehler.c_str());
        return TOOL_ERROR;
    }

    Meldungen m;
    m.in = in;
    // Where each kind of data stands in a row.
    int stelle[SPALTEN];
    for (int& s : stelle) s = -1;
    std::size_t erste = 0;
    std::vector<bool> gelesen;  // the places in a row that are read; the rest is lost
    if (!rows.empty() && !rows[0].fields.empty()) {
        if (column_by_name(rows[0].fields[0]) >= 0) {
            for (std::size_t i = 0; i < rows[0].fields.size(); ++i) {
                const std::string& name = rows[0].fields[i];
                if (name.empty()) continue;
                const int c = column_by_name(name);
                if (c < 0 || stelle[c] >= 0) {
                    tool_error("import: %s: row 1, column %zu: %s column name '%s'", in.c_str(), i + 1,
                               c < 0 ? "unknown" : "repeated", name.c_str());
                    return TOOL_ERROR;
                }
                stelle[c] = int(i);
            }
            erste = 1;
            if (stelle[WORD1] < 0) {
                tool_error("import: %s: row 1 names no column %s", in.c_str(), TOOL_COLUMNS[WORD1]);
                return TOOL_ERROR;
            }
        }
    }
    if (erste == 0) {
        std::size_t breit = 0;
        for (const TableRow& r : rows) breit = std::max(breit, r.fields.size());
        if (breit <= 2) {
            stelle[WORD1] = 0;
            stelle[MEANINGS] = 1;
        } else {
            for (int i = 0; i < SPALTEN; ++i) stelle[i] = i;
        }
    }
    for (int s : stelle)
        if (s >= 0) {
            if (gelesen.size() <= std::size_t(s)) gelesen.resize(std::size_t(s) + 1);
            gelesen[std::size_t(s)] = true;
        }

    std::strcpy(Lektion, "-");  // an empty topic becomes "-", as with no lesson set
    bool buchstabe[256];
    for (int c = 0; c < 256; ++c) buchstabe[c] = c != 0 && klassen_buchstabe(static_cast<char>(c));

    const Textfeld felder[6] = {{s1, sizeof s1, WORT_CAP - 1},  {a1, sizeof a1, ARTIKEL_CAP - 1},
                                {s2, sizeof s2, S2_CAP - 1},    {a2, sizeof a2, ARTIKEL_CAP - 1},
                                {thema, sizeof thema, THEMA_CAP - 1}, {art, sizeof art, ART_CAP - 1}};
    std::map<std::string, std::pair<long, std::string>> woerter;  // order key -> row, word
    for (std::size_t ri = erste; ri < rows.size(); ++ri) {
        const TableRow& r = rows[ri];
        bool leer = true;
        for (const std::string& f : r.fields) leer = leer && f.empty();
        if (leer) continue;
        for (std::size_t i = 0; i < r.fields.size(); ++i)
            if ((i >= gelesen.size() || !gelesen[i]) && !r.fields[i].empty()) {
                m.say(true, r.row, int(i), -1, "this column is not imported");
                break;
            }
        for (int c = 0; c < 6; ++c) {
            const Textfeld& fd = felder[c];
            const int at = stelle[c];
            const std::string t = at >= 0 && std::size_t(at) < r.fields.size() ? to_cp437(r.fields[at], r.row, at, c, m) : "";
            std::size_t behalt = fd.behalt;
            if (c == CLASS && !t.empty() && buchstabe[static_cast<unsigned char>(t[0])]) behalt = t.size();
            if (t.size() > behalt)
                m.say(true, r.row, at, c,
                      quoted(t) + " has " + std::to_string(t.size()) + " characters, an entry holds " +
                          std::to_string(behalt) + ": " + quoted(t.substr(0, behalt)) + " is kept");
            str_copy(fd.ziel, fd.cap, t.substr(0, behalt).c_str());
        }
        int16_t* zahlen[3] = {&anzahl_test, &anzahl_fehler, &last_fehler_flag};
        const int16_t neu[3] = {0, 0, -1};  // a new entry's statistics
        for (int k = 0; k < 3; ++k) {
            const int at = stelle[ASKED + k];
            const std::string t = at >= 0 && std::size_t(at) < r.fields.size() ? r.fields[at] : "";
            *zahlen[k] = neu[k];
            if (t.find_first_not_of(' ') == std::string::npos) continue;
            if (!parse_int16(t, zahlen[k]))
                m.say(true, r.row, at, ASKED + k,
                      "'" + t + "' is no number from -32768 to 32767; " + std::to_string(neu[k]) + " is taken");
        }
        if (!s1[0]) m.say(false, r.row, stelle[WORD1], WORD1, "no word 1: it is stored as '-'");

        if (AddDatensatz() == -1) {
            tool_error("import: out of memory at row %ld", r.row);
            return TOOL_ERROR;
        }
        // AddDatensatz left the working fields as stored.
        const std::string key = wort_schluessel(s1);
        auto found = woerter.find(key);
        if (found == woerter.end()) {
            woerter.emplace(key, std::make_pair(r.row, std::string(s1)));
            continue;
        }
        m.say(false, r.row, stelle[WORD1], WORD1,
              quoted(s1) + " is the same word as " + quoted(found->second.second) + " (row " +
                  std::to_string(found->second.first) +
                  "): its new meanings join that entry, the rest of the row is dropped");
        DUMMY* ziel = Root.Next;
        while (ziel && vergleiche(s1, ziel->Sprache1) != 0) ziel = ziel->Next;
        const char* p = s2;
        for (;;) {
            char bedeutung[S2_CAP];
            const int16_t rr = extr_feld(p, bedeutung, sizeof bedeutung, ',');
            if (rr == -1) break;
            const std::size_t schritt = feld_laenge(p, ',') + 1;
            trim(bedeutung);
            if (ziel && bedeutung[0] && is_in(ziel->Sprache2, bedeutung, ',') != 1)
                m.say(true, r.row, stelle[MEANINGS], MEANINGS,
                      "meaning " + quoted(bedeutung) +
                          " does not fit: an entry's meanings hold 79 characters, 29 each");
            if (rr == 0) break;
            p += schritt;
        }
    }

    if (m.losses > 0 && !a.has("--lossy")) {
        tool_error("import: %s not written: text would be lost (%ld report%s above); --lossy writes it anyway",
                   out.c_str(), m.losses, m.losses == 1 ? "" : "s");
        return TOOL_FOUND;
    }
    std::string why;
    if (WriteFile(out.c_str(), &why) != 1) {
        tool_error("import: %s not written: %s", out.c_str(), cp437_to_utf8(why).c_str());
        return TOOL_ERROR;
    }
    return TOOL_OK;
}
