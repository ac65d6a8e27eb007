#include "tool_freedict.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <set>
#include <utility>

#include "tool_common.h"
#include "tool_ding.h"
#include "tool_text.h"
#include "vok_file.h"

namespace {

bool opens(char c) { return c == '{' || c == '[' || c == '(' || c == '<'; }
bool closes(char c) { return c == '}' || c == ']' || c == ')' || c == '>'; }

bool digit(char c) { return c >= '0' && c <= '9'; }

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos <= text.size();) {
        std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) lf = text.size();
        std::string l = text.substr(pos, lf - pos);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(std::move(l));
        pos = lf + 1;
    }
    return lines;
}

// Length of the sense number "N." that line begins with, where N is expected and a blank or
// the line's end follows; 0 when it does not begin so.
std::size_t sense_number(const std::string& line, int expected) {
    const std::string n = std::to_string(expected) + ".";
    if (line.compare(0, n.size(), n) != 0) return 0;
    if (line.size() > n.size() && line[n.size()] != ' ') return 0;
    return n.size();
}

// The number "N." that opens the next sub-sense at the end of a line of translations, with
// the blank before it; alone: the whole text may be that number.
std::string without_trailing_number(std::string t, bool alone) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (t.empty() || t.back() != '.') return t;
    std::size_t b = t.size() - 1;
    while (b > 0 && digit(t[b - 1])) --b;
    if (b == t.size() - 1) return t;  // no digit before the dot
    if (b == 0) return alone ? "" : t;
    if (t[b - 1] != ' ') return t;
    t.erase(b - 1);
    return t;
}

// An example ("Essen und Trinken" - food and drink) or a line that names what it holds
// ("Synonyms: {Mahl}", "see: {Esse}", "Note: ..."): no translations.
bool example_or_reference(const std::string& line) {
    const std::size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line[b] == '"') return true;
    const std::size_t e = line.find(' ', b);
    return line[(e == std::string::npos ? line.size() : e) - 1] == ':';
}

// A line of translations: separated by "," outside brackets, the notes in brackets dropped.
void translations(const std::string& line, std::vector<std::string>& out) {
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        const char c = i < line.size() ? line[i] : ',';
        if (opens(c)) ++depth;
        else if (closes(c) && depth > 0) --depth;
        else if (c == ',' && depth == 0) {
            const std::string t = ding_term(line.substr(start, i - start));
            const bool pronunciation = t.size() > 1 && t.front() == '/' && t.back() == '/';
            if (!t.empty() && !pronunciation) out.push_back(t);
            start = i + 1;
        }
    }
}

// The marks in "<...>" of the headword line, split at ",".
std::vector<std::string> marks(const std::string& line) {
    std::vector<std::string> out;
    for (std::size_t open = line.find('<'); open != std::string::npos; open = line.find('<', open + 1)) {
        const std::size_t close = line.find('>', open);
        if (close == std::string::npos) break;
        const std::string inner = line.substr(open + 1, close - open - 1);
        for (std::size_t a = 0; a <= inner.size();) {
            std::size_t e = inner.find(',', a);
            if (e == std::string::npos) e = inner.size();
            const std::string m = ding_term(inner.substr(a, e - a));
            if (!m.empty()) out.push_back(m);
            a = e + 1;
        }
    }
    return out;
}

// The Ding mark of a FreeDict gender, for the article the Ding reader gives it.
const char* gender_mark(const std::string& m) {
    if (m == "masc") return "m";
    if (m == "fem") return "f";
    if (m == "neut") return "n";
    if (m == "pl") return "pl";
    return "";
}

// The Ding mark of a FreeDict part of speech (or gender), for the class letter the Ding
// reader gives it.
const char* class_mark(const std::string& m) {
    static const std::pair<const char*, const char*> SAME[] = {
        {"n", "n"},       {"pn", "n"},       {"v", "v"},           {"adj", "adj"},
        {"adv", "adv"},   {"Adverb", "adv"}, {"conj", "conj"},     {"prep", "prp"},
        {"int", "interj"}, {"preposition", "prp"}, {"interjection", "interj"}};
    for (const auto& s : SAME)
        if (m == s.first) return s.second;
    return gender_mark(m);
}

// Joins the translations as meanings in their order, at most cap characters: a translation
// that does not fit ends the list, so that no later, shorter one takes its place.
std::string joined(const std::vector<std::string>& meanings, std::size_t cap, bool* cut) {
    std::string out;
    for (const std::string& m : meanings) {
        if (out.empty()) {
            out = m.substr(0, cap);
            // Cut where a blank stands, it ends without it: the program trims stored
            // meanings when it compares them, and the next save would differ.
            out.erase(out.find_last_not_of(' ') + 1);
            *cut = *cut || m.size() > cap;
        } else if (out.size() + 1 + m.size() <= cap) {
            out += "," + m;
        } else {
            *cut = true;
            break;
        }
    }
    return out;
}

int base64_digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (digit(c)) return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// A number of the index; false for an empty one, a foreign character or one too large.
bool base64_number(const std::string& s, std::uint64_t* v) {
    if (s.empty() || s.size() > 10) return false;
    *v = 0;
    for (char c : s) {
        const int d = base64_digit(c);
        if (d < 0) return false;
        *v = *v * 64 + std::uint64_t(d);
    }
    return true;
}

// The first `need` bytes of the gzip file (all of it when it is shorter): no more, so that a
// stream that unpacks to more than the index names cannot take the memory. Only a regular
// file is opened, so a FIFO cannot make the import wait.
bool read_gzip(const std::string& name, std::uint64_t need, std::string& out, std::string* error) {
    bool not_regular = false;
    const int fd = vok_file_open(name.c_str(), &not_regular);
    if (fd < 0) {
        *error = name + ": " + (not_regular ? _("not a regular file") : std::strerror(errno));
        return false;
    }
    gzFile f = gzdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        *error = name + ": " + _("out of memory");
        return false;
    }
    char buf[1 << 16];
    int n = 0;
    while (out.size() < need) {
        n = gzread(f, buf, unsigned(std::min<std::uint64_t>(sizeof buf, need - out.size())));
        if (n <= 0) break;
        out.append(buf, std::size_t(n));
    }
    // A stream cut short is no error for gzread, only for gzerror.
    int zerr = Z_OK;
    const char* msg = gzerror(f, &zerr);
    const std::string why = zerr == Z_ERRNO ? std::strerror(errno) : msg ? msg : "";
    gzclose(f);
    if (n < 0 || (zerr != Z_OK && zerr != Z_BUF_ERROR) || (zerr == Z_BUF_ERROR && out.size() < need)) {
        *error = name + ": " + (why.empty() ? std::string(_("cannot be read")) : why);
        return false;
    }
    return true;
}

}  // namespace

bool freedict_read_entry(const std::string& text, bool german, std::size_t meanings_cap, DingEintrag& out) {
    const std::vector<std::string> lines = split_lines(text);
    const std::string& head = lines[0];
    std::size_t end = head.find(" /");
    if (end == std::string::npos) end = head.find(" <");
    const Cp437Text wort = utf8_to_cp437(ding_term(head.substr(0, end)), true);
    if (wort.text.empty() || !wort.lost.empty() || wort.breaks) return false;

    std::vector<std::string> found;
    std::size_t i = 1;
    while (i < lines.size() && lines[i].empty()) ++i;
    if (i < lines.size() && sense_number(lines[i], 1)) {
        int next = 1;
        for (; i < lines.size(); ++i) {
            const std::size_t n = sense_number(lines[i], next);
            if (!n) continue;  // a definition, an example, a sub-sense
            ++next;
            translations(without_trailing_number(lines[i].substr(n), true), found);
        }
    } else if (i < lines.size() && !example_or_reference(lines[i])) {
        translations(without_trailing_number(lines[i], false), found);
    }

    bool cut = false;
    std::vector<std::string> meanings;
    std::set<std::string> seen;
    for (const std::string& t : found) {
        const Cp437Text m = utf8_to_cp437(t, true);
        if (!m.lost.empty()) {
            cut = true;
            continue;
        }
        if (seen.insert(m.text).second) meanings.push_back(m.text);
    }
    if (meanings.empty()) return false;

    out = DingEintrag{};
    out.wort = wort.text;
    out.bedeutungen = joined(meanings, meanings_cap, &cut);
    out.gekuerzt = cut;
    // A plural gives its article only where no gender stands; a gender alone says noun.
    const char* artikel = "";
    bool plural = false;
    for (const std::string& m : marks(head)) {
        if (m == "pl") plural = true;
        else if (!*artikel) artikel = ding_artikel(gender_mark(m));
        if (out.klasse.empty()) out.klasse = ding_klasse(class_mark(m));
    }
    if (german) out.artikel = *artikel ? artikel : plural ? ding_artikel("pl") : "";
    return true;
}

bool freedict_read(const std::string& index_name, const std::string& index_text, bool german,
                   std::size_t meanings_cap, FreedictBuch& out, std::string* error) {
    out = FreedictBuch{};
    std::string base = index_name;
    const std::string ext = ".index";
    if (base.size() >= ext.size() && base.compare(base.size() - ext.size(), ext.size(), ext) == 0)
        base.erase(base.size() - ext.size());
    // The index first: it says how much of the .dict.dz is needed.
    struct Platz {
        std::uint64_t off, len;
    };
    std::vector<Platz> plaetze;
    std::uint64_t need = 0;
    for (std::size_t pos = 0; pos < index_text.size();) {
        std::size_t lf = index_text.find('\n', pos);
        if (lf == std::string::npos) lf = index_text.size();
        std::string line = index_text.substr(pos, lf - pos);
        pos = lf + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::size_t t2 = line.rfind('\t');
        const std::size_t t1 = t2 == std::string::npos || t2 == 0 ? std::string::npos : line.rfind('\t', t2 - 1);
        std::uint64_t off = 0, len = 0;
        if (t1 == std::string::npos || !base64_number(line.substr(t1 + 1, t2 - t1 - 1), &off) ||
            !base64_number(line.substr(t2 + 1), &len)) {
            ++out.ausgelassen;
            continue;
        }
        const std::string key = line.substr(0, t1);
        if (key.compare(0, 10, "00database") == 0 || key.compare(0, 11, "00-database") == 0) continue;
        plaetze.push_back({off, len});
        need = std::max(need, off + len);
    }
    std::string dict;
    try {
        if (!read_gzip(base + ".dict.dz", need, dict, error)) return false;
        std::set<std::pair<std::uint64_t, std::uint64_t>> read;
        for (const Platz& p : plaetze) {
            if (p.off > dict.size() || p.len > dict.size() - p.off) {  // past the end
                ++out.ausgelassen;
                continue;
            }
            if (!read.insert({p.off, p.len}).second) continue;
            DingEintrag e;
            if (freedict_read_entry(dict.substr(std::size_t(p.off), std::size_t(p.len)), german, meanings_cap, e))
                out.eintraege.push_back(std::move(e));
            else
                ++out.ausgelassen;
        }
    } catch (const std::bad_alloc&) {
        *error = base + ".dict.dz: " + _("out of memory");
        return false;
    }
    return true;
}

bool freedict_languages(const std::string& index_name, std::string& code1, std::string& l1, std::string& l2) {
    static const std::pair<const char*, const char*> NAMES[] = {
        {"afr", "Afrikaans"},   {"ara", "Arabisch"},     {"bre", "Bretonisch"},    {"bul", "Bulgarisch"},
        {"cat", "Katalanisch"}, {"ces", "Tschechisch"},  {"cym", "Walisisch"},     {"dan", "D\204nisch"},
        {"deu", "Deutsch"},     {"ell", "Griechisch"},   {"eng", "Englisch"},      {"epo", "Esperanto"},
        {"est", "Estnisch"},    {"eus", "Baskisch"},     {"fin", "Finnisch"},      {"fra", "Franz\224sisch"},
        {"gla", "G\204lisch"},  {"gle", "Irisch"},       {"hin", "Hindi"},         {"hrv", "Kroatisch"},
        {"hun", "Ungarisch"},   {"ind", "Indonesisch"},  {"isl", "Isl\204ndisch"}, {"ita", "Italienisch"},
        {"jpn", "Japanisch"},   {"kha", "Khasi"},        {"kur", "Kurdisch"},      {"lat", "Latein"},
        {"lit", "Litauisch"},   {"nld", "Niederl\204ndisch"}, {"nor", "Norwegisch"}, {"pol", "Polnisch"},
        {"por", "Portugiesisch"}, {"ron", "Rum\204nisch"}, {"rus", "Russisch"},    {"san", "Sanskrit"},
        {"slk", "Slowakisch"},  {"slv", "Slowenisch"},   {"spa", "Spanisch"},      {"srp", "Serbisch"},
        {"swe", "Schwedisch"},  {"tur", "T\201rkisch"},  {"ukr", "Ukrainisch"},    {"zho", "Chinesisch"}};
    std::string name = index_name.substr(index_name.rfind('/') == std::string::npos ? 0 : index_name.rfind('/') + 1);
    const std::string pre = "freedict-";
    if (name.compare(0, pre.size(), pre) != 0 || name.size() < pre.size() + 7 || name[pre.size() + 3] != '-')
        return false;
    const std::string a = name.substr(pre.size(), 3), b = name.substr(pre.size() + 4, 3);
    if (name.size() > pre.size() + 7 && name[pre.size() + 7] != '.') return false;
    const char* na = nullptr;
    const char* nb = nullptr;
    for (const auto& n : NAMES) {
        if (a == n.first) na = n.second;
        if (b == n.first) nb = n.second;
    }
    if (!na || !nb) return false;
    code1 = a;
    l1 = na;
    l2 = nb;
    return true;
}
