// import: a vocabulary file from UTF-8 rows or a dictionary in the "German :: English" line
// format, built through the store as if each entry had been typed into the entry form.
//
// The steps: reading the rows (read_rows, or ding lines), mapping the columns (map_columns),
// filling the working fields (fill_row, fill_ding), adding through the store and reporting
// what was lost (add_and_report, which takes the store's own account of a merge).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>

#include "tool.h"
#include "tool_common.h"
#include "tool_text.h"
#include "tool_ding.h"
#include "tool_freedict.h"
#include "tool_import.h"
#include "tool_table.h"
#include "util.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vok_save.h"
#include "state.h"
#include "vok_lock.h"
#include "vok_recovery.h"

namespace {

const char HELP[] = N_(
    "Usage: vokabel-tool import IN [--format tsv|csv|ding|freedict] [--separator ,|;] [--swap]\n"
    "                           [--languages L1 L2] [--keys TABLE] -o OUT [--force] [--lossy]\n"
    "\n"
    "Builds the vocabulary file OUT from the UTF-8 rows of IN (\"-\" reads standard input).\n"
    "Each row is added as if typed into the entry form: the entries come in dictionary\n"
    "order, empty fields become \"-\", a word class letter becomes its class (S Sub., V Verb,\n"
    "...), and a word the program counts as one already present adds its meanings to it.\n"
    "\n"
    "  --format tsv|csv    the separator; by default csv for a name ending in .csv, else tsv\n"
    "  --separator ,|;     csv separated by \",\" or \";\" (without it: \";\" when the first row\n"
    "                      holds \";\" and no \",\", as spreadsheets in a German locale write)\n"
    "  --format ding       a dictionary of \"German :: English\" lines, such as\n"
    "                      /usr/share/trans/de-en: each German synonym becomes an entry\n"
    "  --format freedict   a dictionary of the dict server format, such as\n"
    "                      /usr/share/dictd/freedict-deu-fra.index (the .dict.dz beside it):\n"
    "                      each headword becomes an entry with its translations\n"
    "  --swap              with ding: English is language 1\n"
    "  --languages L1 L2   the two language names of the file's header (needed for tsv and\n"
    "                      csv; with ding Deutsch Englisch, or Englisch Deutsch with --swap;\n"
    "                      with freedict those the file name gives: deu-spa Deutsch Spanisch)\n"
    "  --keys TABLE        the function-key table file named in the header\n"
    "  -o OUT              the file to write; an existing OUT is not replaced ...\n"
    "  --force             ... unless this is given (the old file becomes the backup, as\n"
    "                      when the program saves, if no backup exists yet)\n"
    "  --lossy             write even when text is lost (tsv and csv)\n"
    "\n"
    "A first row of column names (those of export: word1 article1 meanings article2 topic\n"
    "class asked wrong last_wrong, in any order, any subset) says what the columns hold\n"
    "and is no entry. A UTF-8 byte order mark at the start is skipped.\n"
    "Without it, rows of one or two fields are word1 and meanings, longer rows follow the\n"
    "order of export. Quotes are text in tsv; csv reads the quotes of RFC 4180.\n"
    "\n"
    "Every character code page 437 lacks, every field longer than an entry holds and\n"
    "every meaning that does not fit a merged entry is reported with its row and column;\n"
    "then nothing is written unless --lossy is given. A dictionary is written whatever\n"
    "does not fit; one line at the end counts the entries made, merged, cut and left out.\n"
    "OUT is locked while the import runs, so that a vokabel started on it is told; when\n"
    "OUT changed meanwhile, nothing is written over it. With --force, a recovery copy of\n"
    "OUT that differs from it stops the import: 'vokabel OUT' offers it first.\n"
    "Exit status 0 when OUT was written, 1 when text would be lost or OUT changed\n"
    "meanwhile, 2 on errors.\n");

enum Spalte { WORD1, ARTICLE1, MEANINGS, ARTICLE2, TOPIC, CLASS, ASKED, WRONG, LAST_WRONG, SPALTEN };

// What the rows report; a loss keeps the file from being written without --lossy. A quiet
// account (a whole dictionary) only counts.
struct Meldungen {
    std::string in;
    bool quiet = false;   // no report per row
    bool silent = false;  // no message at all
    long losses = 0;
    std::string* held = nullptr;  // where the reports go instead of standard error, while rows wait

    // pos: the field's place in the row (-1: the whole row); kind: what it holds (-1: none).
    void say(bool loss, long row, int pos, int kind, const std::string& text) {
        if (loss) ++losses;
        if (quiet) return;
        // The column names are those of the files, in every language.
        const std::string shown = tool_shown(in);
        const std::string where =
            pos < 0    ? tool_format(_("%s: row %ld"), shown.c_str(), row)
            : kind < 0 ? tool_format(_("%s: row %ld, column %d"), shown.c_str(), row, pos + 1)
                       : tool_format(_("%s: row %ld, column %d (%s)"), shown.c_str(), row, pos + 1, TOOL_COLUMNS[kind]);
        const std::string line = loss ? tool_format("%s: %s\n", where.c_str(), text.c_str())
                                      : tool_format(_("%s: note: %s\n"), where.c_str(), text.c_str());
        if (held)
            *held += line;
        else
            std::fputs(line.c_str(), stderr);
    }
};

std::string quoted(const std::string& cp437) { return "'" + cp437_to_utf8(cp437) + "'"; }

// ---------------------------------------------------------------------------------------
// Reading.

bool read_input(const std::string& name, std::string& text) {
    FILE* f = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (!f) {
        tool_error("import: %s: %s", tool_shown(name).c_str(), std::strerror(errno));
        return false;
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    const bool bad = std::ferror(f);
    const int err = errno;
    if (f != stdin) std::fclose(f);
    if (bad) {
        tool_error("import: %s: %s", tool_shown(name).c_str(), std::strerror(err));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Mapping the columns.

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

struct Spalten {
    int stelle[SPALTEN];         // where each kind of data stands in a row, or -1
    std::size_t erste = 0;       // the first row of data
    std::vector<bool> gelesen;   // the places in a row that are read; the rest is lost
};

// A first row of column names, else the width of the rows (widest: the most fields in a
// row), says what the columns hold. first: null for no rows.
bool map_columns(const TableRow* first, std::size_t widest, const std::string& in, Spalten& sp, bool quiet) {
    for (int& s : sp.stelle) s = -1;
    // A first row whose first named column is one of ours names the columns: never an entry.
    const std::string* erster_name = nullptr;
    if (first)
        for (const std::string& f : first->fields)
            if (!f.empty()) {
                erster_name = &f;
                break;
            }
    if (erster_name && column_by_name(*erster_name) >= 0) {
        for (std::size_t i = 0; i < first->fields.size(); ++i) {
            const std::string& name = first->fields[i];
            if (name.empty()) continue;
            const int c = column_by_name(name);
            if (c < 0 || sp.stelle[c] >= 0) {
                if (!quiet)
                    tool_error(c < 0 ? _("import: %s: row 1, column %zu: unknown column name '%s'")
                                     : _("import: %s: row 1, column %zu: repeated column name '%s'"),
                               tool_shown(in).c_str(), i + 1, tool_shown(name).c_str());
                return false;
            }
            sp.stelle[c] = int(i);
        }
        sp.erste = 1;
        if (sp.stelle[WORD1] < 0) {
            if (!quiet) tool_error(_("import: %s: row 1 names no column %s"), tool_shown(in).c_str(), TOOL_COLUMNS[WORD1]);
            return false;
        }
    } else {
        if (widest <= 2) {
            sp.stelle[WORD1] = 0;
            sp.stelle[MEANINGS] = 1;
        } else {
            for (int i = 0; i < SPALTEN; ++i) sp.stelle[i] = i;
        }
    }
    for (int s : sp.stelle)
        if (s >= 0) {
            if (sp.gelesen.size() <= std::size_t(s)) sp.gelesen.resize(std::size_t(s) + 1);
            sp.gelesen[std::size_t(s)] = true;
        }
    return true;
}

// ---------------------------------------------------------------------------------------
// Filling the working fields.

static_assert(int(WORD1) == VOK_WORT1 && int(ARTICLE1) == VOK_ARTIKEL1 && int(MEANINGS) == VOK_BEDEUTUNGEN &&
                  int(ARTICLE2) == VOK_ARTIKEL2 && int(TOPIC) == VOK_THEMA && int(CLASS) == VOK_ART,
              "the text columns stand in the order of an entry's texts");

struct Textfeld {
    char* ziel;
    std::size_t cap;     // of the working field
    std::size_t behalt;  // what an entry keeps
};
Textfeld textfeld(int c) {
    char* const ziel[VOK_FELDER] = {s1, a1, s2, a2, thema, art};
    const std::size_t cap[VOK_FELDER] = {sizeof s1, sizeof a1, sizeof s2, sizeof a2, sizeof thema, sizeof art};
    return {ziel[c], cap[c], VOK_FELD_MAX[c]};
}

// Puts one text (code page 437) into working field c, cut to what an entry keeps; true when
// it fits whole. A word class whose first character the store spells out ("s" becomes
// "Sub."; a NUL byte ends the text first) is no text that gets cut.
bool put_text(int c, const std::string& t) {
    const Textfeld fd = textfeld(c);
    std::size_t behalt = fd.behalt;
    if (c == CLASS && !t.empty() && t[0] != 0 && vok_word_class(t[0])) behalt = t.size();
    std::string kept = t.substr(0, behalt);
    // A cut text ends where it was cut: a blank left there would be trimmed off the stored
    // word at its next comparison, and the next save would differ from what the import wrote.
    if (t.size() > behalt) kept.erase(kept.find_last_not_of(' ') + 1);
    str_copy(fd.ziel, fd.cap, kept.c_str());
    return t.size() <= behalt;
}

// Blanks around a number are allowed; the empty text is no number.
bool parse_int16(const std::string& text, int16_t* v) {
    std::size_t b = text.find_first_not_of(' ');
    std::size_t e = text.find_last_not_of(' ');
    if (b == std::string::npos) return false;
    long long n = 0;
    if (zahl_aus_text(text.substr(b, e - b + 1).c_str(), INT16_MIN, INT16_MAX, &n) != ZahlText::Ok) return false;
    *v = static_cast<int16_t>(n);
    return true;
}

// A field of UTF-8 text as code page 437, with every loss reported.
std::string field_cp437(const std::string& in, long row, int pos, int kind, Meldungen& m) {
    const Cp437Text t = utf8_to_cp437(in);
    for (const Cp437Lost& l : t.lost)
        m.say(true, row, pos, kind, tool_format(_("character %ld: %s; written as '?'"), l.char_nr, l.what.c_str()));
    if (t.breaks) m.say(false, row, pos, kind, _("a line break or tab became a blank"));
    if (t.text.find('|') != std::string::npos)
        m.say(false, row, pos, kind,
              tool_format(_("'|' separates the fields of a vocabulary file; it is stored as %s"), quoted("\263").c_str()));
    return t.text;
}

// One row into the working fields; false for a row whose fields are all empty.
bool fill_row(const TableRow& r, const Spalten& sp, Meldungen& m) {
    bool leer = true;
    for (const std::string& f : r.fields) leer = leer && f.empty();
    if (leer) return false;
    for (std::size_t i = 0; i < r.fields.size(); ++i)
        if ((i >= sp.gelesen.size() || !sp.gelesen[i]) && !r.fields[i].empty()) {
            m.say(true, r.row, int(i), -1, _("this column is not imported"));
            break;
        }
    for (int c = WORD1; c <= CLASS; ++c) {
        const int at = sp.stelle[c];
        const bool da = at >= 0 && std::size_t(at) < r.fields.size();
        const std::string t = da ? field_cp437(r.fields[std::size_t(at)], r.row, at, c, m) : "";
        if (!put_text(c, t))
            m.say(true, r.row, at, c,
                  tool_format(_("%s has %zu characters, an entry holds %zu: %s is kept"), quoted(t).c_str(), t.size(),
                              std::strlen(textfeld(c).ziel), quoted(textfeld(c).ziel).c_str()));
    }
    int16_t* zahlen[3] = {&anzahl_test, &anzahl_fehler, &last_fehler_flag};
    const int16_t neu[3] = {0, 0, -1};  // a new entry's statistics
    for (int k = 0; k < 3; ++k) {
        const int at = sp.stelle[ASKED + k];
        const std::string t = at >= 0 && std::size_t(at) < r.fields.size() ? r.fields[std::size_t(at)] : "";
        *zahlen[k] = neu[k];
        if (t.find_first_not_of(' ') == std::string::npos) continue;
        if (!parse_int16(t, zahlen[k]))
            m.say(true, r.row, at, ASKED + k,
                  tool_format(_("'%s' is no number from -32768 to 32767; %d is taken"), tool_shown(t).c_str(), neu[k]));
    }
    if (!s1[0]) m.say(false, r.row, sp.stelle[WORD1], WORD1, _("no word 1: it is stored as '-'"));
    return true;
}

// One dictionary entry into the working fields; false when some of it was cut.
bool fill_ding(const DingEintrag& e) {
    bool ganz = !e.gekuerzt;
    const std::string* texte[6] = {&e.wort, &e.artikel, &e.bedeutungen, &e.artikel2, &e.thema, &e.klasse};
    for (int c = WORD1; c <= CLASS; ++c) ganz = put_text(c, *texte[c]) && ganz;
    anzahl_test = 0;
    anzahl_fehler = 0;
    last_fehler_flag = -1;
    return ganz;
}

// ---------------------------------------------------------------------------------------
// Adding through the store and reporting what it left out.

// The row that made each entry (for the notes of later merges), 4 bytes an entry: an
// entry's address, in steps of 64 bytes within its 2 MiB region, is its place among the rows
// of that region (the regions numbered as they come). A record takes at least 64 bytes, so
// no two live ones share a place, and the store's records fill few regions, densely.
struct ZeileVon {
    static constexpr int kRegionBits = 21, kStepBits = 6;
    static constexpr std::size_t kPlaces = std::size_t(1) << (kRegionBits - kStepBits);
    static_assert(sizeof(DUMMY) >= (std::size_t(1) << kStepBits));
    struct Frei {
        void operator()(std::uint32_t* p) const { std::free(p); }
    };
    std::unordered_map<std::uintptr_t, std::size_t> region;      // a region's number
    std::vector<std::unique_ptr<std::uint32_t, Frei>> rows;      // each region's rows; 0: none
    std::uintptr_t last_region = ~std::uintptr_t(0);
    std::uint32_t* last_rows = nullptr;

    std::uint32_t* place(const DUMMY* e, bool make) {
        const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(e);
        if (a >> kRegionBits != last_region) {
            auto it = region.find(a >> kRegionBits);
            if (it == region.end()) {
                if (!make) return nullptr;
                std::uint32_t* p = static_cast<std::uint32_t*>(std::calloc(kPlaces, sizeof(std::uint32_t)));
                if (!p) throw std::bad_alloc();
                rows.emplace_back(p);
                it = region.emplace(a >> kRegionBits, rows.size() - 1).first;
            }
            last_region = a >> kRegionBits;
            last_rows = rows[it->second].get();
        }
        return last_rows + ((a >> kStepBits) & (kPlaces - 1));
    }
    void put(const DUMMY* e, long r) { *place(e, true) = r > 0 && r < long(UINT32_MAX) ? std::uint32_t(r) : 0; }
    // 0 when the entry is not known (or its row was too large to keep).
    long find(const DUMMY* e) {
        const std::uint32_t* p = place(e, false);
        return p ? long(*p) : 0;
    }
};

struct Zaehler {
    long gemacht = 0, vereint = 0, gekuerzt = 0, ausgelassen = 0;
    ZeileVon zeile_von;  // the row that made each entry
};

// What became of the working fields of a row (wort: its word as filled in), as the store
// reports it: counted; a merge and the meanings it left out are reported.
void report_added(long row, const std::string& wort, const VokMergeReport& rep, const int* stelle, Meldungen& m,
                  Zaehler& z, bool* cut) {
    if (!rep.merged) {
        ++z.gemacht;
        if (!m.quiet) z.zeile_von.put(rep.entry, row);
        return;
    }
    ++z.vereint;
    if (!m.quiet) {
        const long made = z.zeile_von.find(rep.entry);
        m.say(false, row, stelle[WORD1], WORD1,
              made <= 0
                  ? tool_format(_("%s is the same word as %s: its new meanings join that entry, the rest of the row "
                                  "is dropped"),
                                quoted(wort).c_str(), quoted(rep.entry->Sprache1).c_str())
                  : tool_format(_("%s is the same word as %s (row %ld): its new meanings join that entry, the rest "
                                  "of the row is dropped"),
                                quoted(wort).c_str(), quoted(rep.entry->Sprache1).c_str(), made));
    }
    if (rep.left_out > 0) {
        *cut = true;
        std::string rest = rep.left_out_text;
        for (std::size_t start = 0; start <= rest.size();) {
            std::size_t komma = rest.find(',', start);
            if (komma == std::string::npos) komma = rest.size();
            m.say(true, row, stelle[MEANINGS], MEANINGS,
                  tool_format(_("meaning %s does not fit: an entry's meanings hold %d characters, %d each"),
                              quoted(rest.substr(start, komma - start)).c_str(), int(VOK_MEANINGS_MAX),
                              int(VOK_MEANING_MAX)));
            start = komma + 1;
        }
    }
}

// False when memory ran out. Adds the working fields and reports what became of them.
bool add_and_report(long row, const int* stelle, Meldungen& m, Zaehler& z, bool* cut) {
    const std::string wort = s1;
    if (AddDatensatz() == -1) {
        if (!m.silent) tool_error(_("import: out of memory at row %ld"), row);
        return false;
    }
    report_added(row, wort, vok_db_last_merge(), stelle, m, z, cut);
    return true;
}

// A FreeDict dictionary: its entries in the order of its index, each as a Ding entry, and
// the closing line of counts that a Ding dictionary gets.
int import_freedict(const std::string& index_text, Meldungen& m, Zaehler& z) {
    m.quiet = true;
    const int stelle[SPALTEN] = {WORD1, ARTICLE1, MEANINGS, ARTICLE2, TOPIC, CLASS, ASKED, WRONG, LAST_WRONG};
    std::string code1, l1, l2, fehler;
    // Articles are German: the name says whose the headwords are, else the header does.
    const bool german = freedict_languages(m.in, code1, l1, l2) ? code1 == "deu" : !std::strcmp(Sprache1, "Deutsch");
    FreedictBuch buch;
    if (!freedict_read(m.in, index_text, german, VOK_FELD_MAX[VOK_BEDEUTUNGEN], buch, &fehler)) {
        if (!m.silent) tool_error("import: %s", tool_shown(fehler).c_str());
        return TOOL_ERROR;
    }
    z.ausgelassen += buch.ausgelassen;
    for (const DingEintrag& e : buch.eintraege) {
        bool cut = !fill_ding(e);
        if (!add_and_report(0, stelle, m, z, &cut)) return TOOL_ERROR;
        z.gekuerzt += cut;
    }
    if (!m.silent)
        std::fprintf(stderr, _("%s: %ld entries made, %ld merged, %ld cut, %ld left out\n"), tool_shown(m.in).c_str(),
                     z.gemacht, z.vereint, z.gekuerzt, z.ausgelassen);
    m.losses = 0;  // a dictionary does not fit whole; the counts say how much is lost
    return TOOL_OK;
}

// The rows are read one at a time, from a text in memory or from a regular file in blocks
// (fd >= 0), so that only the entries stay.
struct RowText {
    const char* data;
    std::size_t size;
    int fd;  // -1: data and size hold the rows
};

struct RowReader {
    RowReader(const RowText& t, TableFormat f) : t_(t), f_(f) {
        if (t_.fd >= 0) {
            buf_.resize(std::size_t(256) << 10);
            if (!fill()) return;
        } else {
            eof_ = true;
        }
        // A spreadsheet's byte order mark.
        if (left() >= 3 && std::memcmp(text(), "\xEF\xBB\xBF", 3) == 0) pos_ += 3;
    }
    // false at the end or on broken quoting or a read error (error() then says what).
    bool next(TableRow& r) {
        for (;;) {
            if (failed_ || (left() == 0 && eof_)) return false;
            std::size_t i = 0;
            long row = row_;
            const bool ok = table_read_row(text(), left(), i, row, f_, r, &error_);
            // A row that reaches the end of a block may go on in the next one.
            if (!eof_ && i >= left()) {
                if (!fill()) return false;
                continue;
            }
            if (!ok) {
                failed_ = true;
                return false;
            }
            row_ = row;
            pos_ += i;
            return true;
        }
    }
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    // The text up to the first line end, as far as it was read.
    std::string first_line() {
        for (;;) {
            const char* t = text();
            std::size_t n = 0;
            while (n < left() && t[n] != '\r' && t[n] != '\n') ++n;
            if (n < left() || eof_ || failed_) return std::string(t, n);
            if (!fill()) return std::string(t, n);
        }
    }

    // How many bytes of the rows were taken so far.
    std::size_t taken() const { return t_.fd >= 0 ? std::size_t(off_) - (len_ - pos_) : pos_; }

    const char* text() const { return t_.fd >= 0 ? buf_.data() + pos_ : t_.data + pos_; }
    std::size_t left() const { return (t_.fd >= 0 ? len_ : t_.size) - pos_; }
    // Moves what is left to the front and reads on behind it; a full buffer grows.
    bool fill() {
        std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
        len_ -= pos_;
        pos_ = 0;
        if (len_ == buf_.size()) buf_.resize(buf_.size() * 2);
        for (;;) {
            const ssize_t k = ::pread(t_.fd, buf_.data() + len_, buf_.size() - len_, off_);
            if (k < 0 && errno == EINTR) continue;
            if (k < 0) {
                error_ = std::strerror(errno);
                failed_ = true;
                return false;
            }
            if (k == 0) eof_ = true;
            len_ += std::size_t(k);
            off_ += k;
            return true;
        }
    }
    RowText t_;
    TableFormat f_;
    std::vector<char> buf_;
    std::size_t pos_ = 0, len_ = 0;
    off_t off_ = 0;
    long row_ = 0;
    bool eof_ = false, failed_ = false;
    std::string error_;
};

// The rows are gathered in the store and added in the order of their words, many at a time
// (a walk along the list for each batch, where adding them one by one would keep an index of
// the whole list); their reports wait and are written in the order of the rows, as adding
// each row at once writes them. A batch holds at least kErsterStapel rows, and half as many
// as the list has entries, so that few walks cover the list; it ends early when its reports
// take more than kBerichteJeEintrag bytes an entry of the list (and kBerichteMin), so that
// they take little memory beside the list and the walks they cause little time.
constexpr std::size_t kErsterStapel = 16384;
constexpr std::size_t kBerichteMin = std::size_t(1) << 20;
constexpr std::size_t kBerichteJeEintrag = 16;
std::size_t stapel_fuer_tests = 0;  // rows in a batch, where a test asks (0: as above)

// The rows and reports of the records gathered, kept where they change only: as a rule
// record k+1 comes from the row after record k's, and most rows report nothing.
struct Stapel {
    Stapel(const int* s, Meldungen* mm, Zaehler* zz) : stelle(s), m(mm), z(zz) {}
    const int* stelle;
    Meldungen* m;
    Zaehler* z;
    std::size_t gesammelt = 0;  // records gathered
    // (k, r): record k comes from row r, and the records after it from the rows after r, one
    // each, up to the next pair.
    std::vector<std::pair<std::size_t, long>> zeilen;
    // (k, e): the reports of the rows up to record k's end at e in `berichte` (those of the
    // records after it too, up to the next pair).
    std::vector<std::pair<std::size_t, std::size_t>> enden;
    std::unordered_map<std::size_t, std::string> wort;  // the word as filled in, where the store made another
    std::string berichte;                                // the reports of the rows, as they came
    std::vector<std::pair<std::size_t, std::string>> nachher;  // the reports of adding a record, by its number
    std::size_t aus = SIZE_MAX;  // the first record whose meanings found no memory
    long gekuerzt = 0;

    void push(long row) {
        const std::size_t k = gesammelt++;
        if (zeilen.empty() || zeilen.back().second + long(k - zeilen.back().first) != row) zeilen.emplace_back(k, row);
        if (berichte.size() != (enden.empty() ? 0 : enden.back().second)) enden.emplace_back(k, berichte.size());
    }
    long zeile(std::size_t k) const {
        const auto it = std::upper_bound(zeilen.begin(), zeilen.end(), k,
                                         [](std::size_t x, const std::pair<std::size_t, long>& p) { return x < p.first; });
        return std::prev(it)->second + long(k - std::prev(it)->first);
    }

    static void added(std::size_t k, const DUMMY* rec, const VokMergeReport& rep, bool ran_out, void* ctx) {
        Stapel& st = *static_cast<Stapel*>(ctx);
        if (ran_out) {
            st.aus = std::min(st.aus, k);
            return;
        }
        const auto w = st.wort.find(k);
        std::string text;
        std::string* before = st.m->held;
        st.m->held = &text;
        bool cut = false;
        report_added(st.zeile(k), w != st.wort.end() ? w->second : std::string(rec->Sprache1), rep, st.stelle, *st.m,
                     *st.z, &cut);
        st.m->held = before;
        st.gekuerzt += cut;
        if (!text.empty()) st.nachher.emplace_back(k, std::move(text));
    }

    // Adds the gathered records and writes the reports, each record's after those of its
    // row; false when memory ran out (the reports up to that record's row are written).
    bool add() {
        vok_db_add_gathered(added, this);
        std::stable_sort(nachher.begin(), nachher.end(),
                         [](const std::pair<std::size_t, std::string>& a, const std::pair<std::size_t, std::string>& b) {
                             return a.first < b.first;
                         });
        std::size_t von = 0, e = 0;
        auto write_to = [&](std::size_t k) {  // the reports of the rows up to record k's
            for (; e < enden.size() && enden[e].first <= k; ++e) {
                std::fwrite(berichte.data() + von, 1, enden[e].second - von, stderr);
                von = enden[e].second;
            }
        };
        for (const auto& n : nachher) {
            if (n.first >= aus) break;
            write_to(n.first);
            std::fwrite(n.second.data(), 1, n.second.size(), stderr);
        }
        const bool ok = aus == SIZE_MAX;
        if (ok)
            std::fwrite(berichte.data() + von, 1, berichte.size() - von, stderr);
        else
            write_to(aus);
        z->gekuerzt += gekuerzt;
        if (!ok && !m->silent) tool_error(_("import: out of memory at row %ld"), zeile(aus));
        gesammelt = 0;
        zeilen.clear();
        enden.clear();
        wort.clear();
        berichte.clear();
        nachher.clear();
        gekuerzt = 0;
        return ok;
    }
};

int import_rows(const std::string& in, const RowText& text, TableFormat format, Meldungen& m, Zaehler& z) {
    // A first pass checks the quoting, so that a broken file is refused before any row is
    // reported, and finds the widest row.
    std::size_t breit = 0;
    std::size_t bytes = 0;
    {
        RowReader pass(text, format);
        TableRow w;
        while (pass.next(w)) breit = std::max(breit, w.fields.size());
        if (pass.failed()) {
            if (!m.quiet) tool_error("import: %s: %s", tool_shown(in).c_str(), pass.error().c_str());
            return TOOL_ERROR;
        }
        bytes = pass.taken();
    }
    RowReader rows(text, format);
    TableRow r;
    const bool any = rows.next(r);
    Spalten sp;
    if (!map_columns(any ? &r : nullptr, breit, in, sp, m.quiet)) return TOOL_ERROR;
    // The store plans its memory for the rows, as for a file read.
    vok_db_expect_read(bytes);
    struct Gelesen {
        ~Gelesen() { vok_db_expect_read(0); }
    } gelesen;
    Stapel st(sp.stelle, &m, &z);
    m.held = &st.berichte;
    struct Frei {
        Meldungen& m;
        ~Frei() { m.held = nullptr; }
    } frei{m};
    bool more = any;
    if (more && sp.erste == 1) more = rows.next(r);
    for (; more; more = rows.next(r)) {
        vok_db_read_progress(rows.taken());
        if (!fill_row(r, sp, m)) continue;
        const std::string wort = s1;
        const long k = vok_db_gather();
        if (k < 0) {
            if (!st.add()) return TOOL_ERROR;
            if (!m.silent) tool_error(_("import: out of memory at row %ld"), r.row);
            return TOOL_ERROR;
        }
        st.push(r.row);
        if (wort != s1) st.wort.emplace(std::size_t(k), wort);
        const std::size_t voll =
            stapel_fuer_tests ? stapel_fuer_tests : std::max(kErsterStapel, std::size_t(z.gemacht) / 2);
        if (st.gesammelt >= voll ||
            st.berichte.size() >= std::max(kBerichteMin, kBerichteJeEintrag * std::size_t(z.gemacht)))
            if (!st.add()) return TOOL_ERROR;
    }
    return st.add() ? TOOL_OK : TOOL_ERROR;
}

// The meanings of the working fields that join `into` (the entry they merge into), in
// their order up to the first that does not fit: the dictionary's order is the order of
// importance, so a later short meaning never takes the place of one before it. s2 is left
// with the meanings that join; the count of those left off.
long cut_to_fit(const DUMMY* into) {
    std::string list = into->Sprache2;
    std::string neu;
    long verworfen = 0;
    const std::string alle = s2;
    for (std::size_t start = 0; start <= alle.size();) {
        std::size_t komma = alle.find(',', start);
        if (komma == std::string::npos) komma = alle.size();
        std::string feld = alle.substr(start, komma - start);
        start = komma + 1;
        char f[S2_CAP];
        str_copy(f, sizeof f, feld.c_str());
        const bool schon_da = is_in(list.c_str(), f, ',') == 1;  // trims f
        if (schon_da || !f[0]) continue;
        if (verworfen > 0 || std::strlen(f) > VOK_MEANING_MAX || list.size() + 1 + std::strlen(f) > VOK_MEANINGS_MAX) {
            ++verworfen;
            continue;
        }
        list += std::string(",") + f;
        neu += (neu.empty() ? "" : ",") + std::string(f);
    }
    str_copy(s2, sizeof s2, neu.c_str());
    return verworfen;
}

// The dictionary as entries, in the order they go into the store: first each word's own
// lines (where it is the first word), then the lines where it stands further on, then the
// entries that carry no mark at all (so that they never make an entry without article and
// class that marked homographs would both join). Such an entry takes the marks of its
// word's first own line that has them, else the marks its word has wherever else it is
// marked, where those are all the same; where they differ, it is left out, as it could
// belong to either. A plural of a word that also has a marked singular entry is left out:
// it does not give its meanings to the singular.
struct DingPosten {
    DingEintrag e;
    long zeile;
    int rang;  // 0, 1, 2 as above; -1 left out
};

bool markiert(const DingEintrag& e) { return !e.artikel.empty() || !e.klasse.empty(); }

// The marks that the unmarked entries of a word take.
struct Marken {
    std::string artikel, klasse;
    bool gesehen = false;   // marks were found
    bool strittig = false;  // different ones
    void nimm(const DingEintrag& e) {
        if (gesehen && (artikel != e.artikel || klasse != e.klasse)) strittig = true;
        if (gesehen) return;
        artikel = e.artikel;
        klasse = e.klasse;
        gesehen = true;
    }
};

// Gives each entry its rank, and an unmarked one its marks.
void rank_entries(std::vector<DingPosten>& posten) {
    std::unordered_map<std::string, Marken> eigene;  // of the first own line with marks
    std::unordered_map<std::string, bool> plural_mit_einzahl;  // the words of plurals: with a singular?
    for (const DingPosten& p : posten) {
        if (p.e.eigene_zeile && markiert(p.e)) eigene[p.e.wort].nimm(p.e);
        if (p.e.plural) plural_mit_einzahl.emplace(p.e.wort, false);
    }
    std::unordered_map<std::string, Marken> sonst;  // words unmarked somewhere, without their own
    for (const DingPosten& p : posten) {
        if (!p.e.plural && markiert(p.e) && !plural_mit_einzahl.empty()) {
            const auto it = plural_mit_einzahl.find(p.e.wort);
            if (it != plural_mit_einzahl.end()) it->second = true;
        }
        if (!markiert(p.e) && !eigene.count(p.e.wort)) sonst.emplace(p.e.wort, Marken{});
    }
    auto weggelassen = [&](const DingEintrag& e) { return e.plural && plural_mit_einzahl[e.wort]; };
    if (!sonst.empty())
        for (const DingPosten& p : posten)
            if (markiert(p.e) && !weggelassen(p.e)) {
                const auto it = sonst.find(p.e.wort);
                if (it != sonst.end()) it->second.nimm(p.e);
            }
    for (DingPosten& p : posten) {
        DingEintrag& e = p.e;
        if (weggelassen(e)) {
            p.rang = -1;
            continue;
        }
        if (!markiert(e)) {
            const auto eigen = eigene.find(e.wort);
            const Marken* m = eigen != eigene.end() ? &eigen->second : &sonst[e.wort];
            if (m->strittig && eigen == eigene.end()) {
                p.rang = -1;
                continue;
            }
            e.artikel = m->artikel;
            e.klasse = m->klasse;
        }
        p.rang = e.eigene_zeile ? 0 : markiert(e) ? 1 : 2;
    }
}

int import_ding(const std::string& text, bool swap, Meldungen& m, Zaehler& z) {
    m.quiet = true;  // a whole dictionary is only counted
    const int stelle[SPALTEN] = {WORD1, ARTICLE1, MEANINGS, ARTICLE2, TOPIC, CLASS, ASKED, WRONG, LAST_WRONG};
    std::vector<DingPosten> posten;
    DingZeile zeile;
    long nr = 0;
    long verworfen = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) lf = text.size();
        ding_read_line(text.substr(pos, lf - pos), swap, VOK_FELD_MAX[VOK_BEDEUTUNGEN], zeile);
        pos = lf + 1;
        ++nr;
        z.ausgelassen += zeile.ausgelassen;
        for (DingEintrag& e : zeile.eintraege) posten.push_back({std::move(e), nr, 0});
    }
    rank_entries(posten);
    std::vector<const DingPosten*> reihe[3];
    for (const DingPosten& p : posten) {
        if (p.rang >= 0) {
            reihe[p.rang].push_back(&p);
        } else {
            ++z.ausgelassen;
            verworfen += 1 + std::count(p.e.bedeutungen.begin(), p.e.bedeutungen.end(), ',');
        }
    }
    for (const std::vector<const DingPosten*>& r : reihe)
        for (const DingPosten* pp : r) {
            const DingPosten& p = *pp;
            bool cut = !fill_ding(p.e);
            verworfen += p.e.verworfen;
            if (const DUMMY* into = vok_db_find_same()) {
                const long left = cut_to_fit(into);
                verworfen += left;
                cut = cut || left > 0;
                if (!s2[0]) {  // nothing new to join
                    ++z.vereint;
                    z.gekuerzt += cut;
                    continue;
                }
            }
            if (!add_and_report(p.zeile, stelle, m, z, &cut)) return TOOL_ERROR;
            z.gekuerzt += cut;
        }
    if (!m.silent)
        std::fprintf(stderr, _("%s: %ld entries made, %ld merged, %ld cut, %ld left out, %ld meanings dropped\n"),
                     tool_shown(m.in).c_str(), z.gemacht, z.vereint, z.gekuerzt, z.ausgelassen, verworfen);
    m.losses = 0;  // a dictionary does not fit whole; the counts say how much is lost
    return TOOL_OK;
}

// What a spreadsheet in a German locale writes: ";" between the fields. Told by the first
// row: ";" in it and no ",".
TableFormat csv_separated_by(const RowText& text) {
    const std::string erste = RowReader(text, TableFormat::Csv).first_line();
    return erste.find(';') != std::string::npos && erste.find(',') == std::string::npos ? TableFormat::SemicolonCsv
                                                                                          : TableFormat::Csv;
}

}  // namespace

namespace {

bool is_rows(ImportFormat format) {
    return format == ImportFormat::Tsv || format == ImportFormat::Csv || format == ImportFormat::CommaCsv ||
           format == ImportFormat::SemicolonCsv;
}

// text: the whole dictionary; zeilen: the rows (row formats only).
ImportResult import_any(const std::string& name, const std::string* text, RowText zeilen, ImportFormat format,
                        bool quiet) {
    Meldungen m;
    m.in = name;
    m.quiet = quiet;
    m.silent = quiet;
    Zaehler z;
    // Rows that are not the same word but sort as one keep their order: an export imported
    // again gives the same file.
    vok_db_set_placement(VokPlacement::kBehindTheRun);
    ImportResult r;
    switch (format) {
        case ImportFormat::Tsv: r.status = import_rows(name, zeilen, TableFormat::Tsv, m, z); break;
        case ImportFormat::Csv: r.status = import_rows(name, zeilen, csv_separated_by(zeilen), m, z); break;
        case ImportFormat::CommaCsv: r.status = import_rows(name, zeilen, TableFormat::Csv, m, z); break;
        case ImportFormat::SemicolonCsv: r.status = import_rows(name, zeilen, TableFormat::SemicolonCsv, m, z); break;
        case ImportFormat::Ding: r.status = import_ding(*text, false, m, z); break;
        case ImportFormat::DingSwap: r.status = import_ding(*text, true, m, z); break;
        case ImportFormat::Freedict: r.status = import_freedict(*text, m, z); break;
    }
    vok_db_set_placement(VokPlacement::kWhereTheWalkStops);
    if (r.status == TOOL_OK && m.losses > 0) r.status = TOOL_FOUND;
    r.made = z.gemacht;
    r.merged = z.vereint;
    r.cut = z.gekuerzt;
    r.left_out = z.ausgelassen;
    r.losses = m.losses;
    return r;
}

}  // namespace

void import_rows_per_batch(std::size_t n) { stapel_fuer_tests = n; }

ImportResult import_text(const std::string& name, const std::string& text, ImportFormat format, bool quiet) {
    return import_any(name, &text, RowText{text.data(), text.size(), -1}, format, quiet);
}

namespace {

// ---------------------------------------------------------------------------------------
// The header and the output file.

// A name for the header: code page 437, one word, within its capacity.
bool header_word(const char* what, const std::string& utf8, char* dst, std::size_t cap) {
    const Cp437Text t = utf8_to_cp437(utf8);
    std::string fehler;
    if (!t.lost.empty()) fehler = _("holds a character code page 437 lacks");
    else if (t.text.empty()) fehler = _("is empty");
    else if (t.text.find(' ') != std::string::npos) fehler = _("a blank would split the header when it is read back");
    else if (t.text.size() >= cap) fehler = tool_format(_("is longer than %zu characters"), cap - 1);
    if (!fehler.empty()) {
        tool_error(_("import: %s '%s': %s"), _(what), tool_shown(utf8).c_str(), fehler.c_str());
        return false;
    }
    str_copy(dst, cap, t.text.c_str());
    return true;
}

bool ends_with_csv(const std::string& name) {
    if (name.size() < 4) return false;
    return normalize(name.substr(name.size() - 4)) == ".csv";
}

}  // namespace

int tool_import(const std::vector<std::string>& args) {
    ToolArgs a;
    int status = TOOL_OK;
    const std::vector<ToolOption> known = {{"--format", 1}, {"--languages", 2}, {"--keys", 1},
                                           {"-o", 1},       {"--force", 0},     {"--lossy", 0},
                                           {"--swap", 0},   {"--separator", 1}};
    if (!tool_open("import", args, known, _(HELP), 1, 1, N_("name one input file"), a, &status)) return status;
    const std::string in = a.positional[0];
    std::string format = ends_with_csv(in) ? "csv" : "tsv";
    if (a.has("--format")) format = a.value("--format");
    if (format != "tsv" && format != "csv" && format != "ding" && format != "freedict") {
        tool_error(_("import: unknown format '%s' (tsv, csv, ding or freedict)"), tool_shown(format).c_str());
        return TOOL_ERROR;
    }
    const bool ding = format == "ding", freedict = format == "freedict";
    std::string separator;
    if (a.has("--separator")) {
        separator = a.value("--separator");
        if (separator != "," && separator != ";") {
            tool_error(_("import: --separator takes ',' or ';', not '%s'"), tool_shown(separator).c_str());
            return TOOL_ERROR;
        }
        if (a.has("--format") && format != "csv") {
            tool_error(_("import: --separator is for csv"));
            return TOOL_ERROR;
        }
        format = "csv";
    }
    const bool swap = a.has("--swap");
    std::string code1, l1 = swap ? "Englisch" : "Deutsch", l2 = swap ? "Deutsch" : "Englisch";
    const bool named = freedict && freedict_languages(in, code1, l1, l2);
    if (named) l1 = cp437_to_utf8(l1), l2 = cp437_to_utf8(l2);
    if (!a.has("-o") || (!ding && !named && !a.has("--languages")) || (swap && !ding)) {
        tool_error(_("import: needs -o OUT, and --languages L1 L2 for tsv, csv and a freedict file not named"
                     " freedict-AAA-BBB.index; --swap is for ding (see 'vokabel-tool import --help')"));
        return TOOL_ERROR;
    }
    const std::string out = a.value("-o");
    if (a.has("--languages")) l1 = a.value("--languages", 0), l2 = a.value("--languages", 1);
    if (!header_word(N_("language 1"), l1, Sprache1, sizeof Sprache1) ||
        !header_word(N_("language 2"), l2, Sprache2, sizeof Sprache2))
        return TOOL_ERROR;
    tastatur_datei[0] = 0;
    if (a.has("--keys") && !header_word(N_("key table"), a.value("--keys"), tastatur_datei, sizeof tastatur_datei))
        return TOOL_ERROR;
    struct stat st;
    if (::stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        tool_error(_("import: %s is a directory"), tool_shown(out).c_str());
        return TOOL_ERROR;
    }
    if (::lstat(out.c_str(), &st) == 0 && !a.has("--force")) {
        tool_error(_("import: %s exists; --force replaces it"), tool_shown(out).c_str());
        return TOOL_ERROR;
    }
    // A running vokabel on that file keeps its own list and would save it over this one; one
    // started while the import runs is told of it, and whoever writes later is checked.
    long halter = 0;
    std::string lock_why;
    if (vok_lock(out.c_str(), &halter, false, &lock_why) == VOK_LOCK_HELD) {
        tool_error(_("import: %s is open in a running vokabel (process %ld); end it there first"),
                   tool_shown(out).c_str(), halter);
        return TOOL_ERROR;
    }
    struct Entsperren {
        ~Entsperren() { vok_unlock(); }
    } entsperren;
    if (!lock_why.empty())
        tool_error(_("import: lock file %s not used: %s; the file is checked before it is written"),
                   tool_shown(vok_lock_name(out.c_str())).c_str(), cp437_to_utf8(lock_why).c_str());
    // The file as it is now is the one --force replaces, and nothing written meanwhile.
    vok_save_loaded(out.c_str());
    if (a.has("--force"))
        if (const std::vector<VokRecoveryCopy> kopien = vok_find_recoveries(out.c_str()); !kopien.empty()) {
            tool_error(_("import: %s has a recovery copy that differs from it, %s; take it in first with "
                         "'vokabel %s'"),
                       tool_shown(out).c_str(), tool_shown(kopien.front().path).c_str(), tool_shown(out).c_str());
            return TOOL_ERROR;
        }

    const ImportFormat f = freedict           ? ImportFormat::Freedict
                           : ding             ? (swap ? ImportFormat::DingSwap : ImportFormat::Ding)
                           : separator == "," ? ImportFormat::CommaCsv
                           : separator == ";" ? ImportFormat::SemicolonCsv
                           : format == "csv"  ? ImportFormat::Csv
                                              : ImportFormat::Tsv;
    // Rows from a regular file are read in blocks, twice (the first pass checks them); a
    // dictionary, or rows from a pipe, are read whole.
    std::string text;
    ImportResult r;
    const int fd = is_rows(f) && in != "-" ? ::open(in.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    struct stat in_st;
    if (fd >= 0 && ::fstat(fd, &in_st) == 0 && S_ISREG(in_st.st_mode)) {
        r = import_any(in, nullptr, RowText{nullptr, 0, fd}, f, false);
        ::close(fd);
    } else {
        if (fd >= 0) ::close(fd);
        if (!read_input(in, text)) return TOOL_ERROR;
        r = import_text(in, text, f, false);
    }
    if (r.status == TOOL_ERROR) return r.status;
    if (r.status == TOOL_FOUND && !a.has("--lossy")) {
        tool_error(ngettext("import: %s not written: text would be lost (%ld report above); --lossy writes it anyway",
                            "import: %s not written: text would be lost (%ld reports above); --lossy writes it anyway",
                            r.losses),
                   tool_shown(out).c_str(), r.losses);
        return TOOL_FOUND;
    }
    VokSaveInfo info;
    switch (vok_save(out.c_str(), false, &info)) {
    case VOK_SAVE_OK:
        return TOOL_OK;
    case VOK_SAVE_CHANGED:
        tool_error(_("import: %s not written: it changed while the import ran (-o writes elsewhere)"),
                   tool_shown(out).c_str());
        return TOOL_FOUND;
    default:
        // The system's own words where there are some, as in the tool's other messages.
        tool_error(_("import: %s not written: %s"), tool_shown(out).c_str(),
                   info.err ? std::strerror(info.err) : cp437_to_utf8(info.why).c_str());
        return TOOL_ERROR;
    }
}
