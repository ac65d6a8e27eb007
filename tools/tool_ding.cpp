#include "tool_ding.h"

#include <algorithm>
#include <cstring>

#include "tool_common.h"

namespace {

bool opens(char c) { return c == '{' || c == '[' || c == '(' || c == '<'; }
bool closes(char c) { return c == '}' || c == ']' || c == ')' || c == '>'; }

// Splits at sep where no bracket is open.
std::vector<std::string> split_outside(const std::string& s, const char* sep) {
    std::vector<std::string> parts;
    const std::size_t n = std::strlen(sep);
    int depth = 0;
    std::size_t start = 0;
    // Depth is one counter for the four kinds of bracket, so any closing one ends any opening one.
    // A closing bracket with none open is ordinary text.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (opens(s[i])) ++depth;
        else if (closes(s[i]) && depth > 0) --depth;
        else if (depth == 0 && s.compare(i, n, sep) == 0) {
            parts.push_back(s.substr(start, i - start));
            i += n - 1;
            start = i + 1;
        }
    }
    // The rest is added even when empty, so the result has at least one part; ding_read_line
    // relies on this when it takes links[0].
    parts.push_back(s.substr(start));
    return parts;
}

std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The contents of the brackets of one kind at the outer level of s, in order.
std::vector<std::string> inside(const std::string& s, char open, char close) {
    std::vector<std::string> out;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (opens(s[i])) {
            // Only a bracket opened at depth 0 sets the start, so "[a (b)]" gives "a (b)" for "[",
            // while a tag inside a round bracket is not found.
            if (depth == 0 && s[i] == open) start = i + 1;
            ++depth;
        } else if (closes(s[i]) && depth > 0) {
            --depth;
            if (depth == 0 && s[i] == close) out.push_back(s.substr(start, i - start));
        }
    }
    return out;
}

}  // namespace

std::string ding_term(const std::string& s) {
    std::string out;
    int depth = 0;
    bool blank = false;
    for (char c : s) {
        if (opens(c)) {
            ++depth;
            blank = true;
        } else if (closes(c) && depth > 0) {
            --depth;
            blank = true;
        } else if (depth == 0) {
            if (c == ' ' || c == '\t' || c == '\r') {
                blank = true;
            } else {
                if (blank && !out.empty()) out += ' ';
                blank = false;
                out += c;
            }
        }
    }
    return out;
}

namespace {

// The marks of one synonym: each {...} split at ";" and ",".
std::vector<std::string> marks(const std::string& syn) {
    std::vector<std::string> out;
    for (const std::string& m : inside(syn, '{', '}')) {
        std::string cur;
        // The added ";" flushes the last mark, so "m,f" yields both "m" and "f"; blank pieces are
        // dropped.
        for (char c : m + ";") {
            if (c == ';' || c == ',') {
                if (!trimmed(cur).empty()) out.push_back(trimmed(cur));
                cur.clear();
            } else {
                cur += c;
            }
        }
    }
    return out;
}

struct Synonym {
    std::string wort;  // code page 437, without its abbreviations
    std::vector<std::string> abkuerzungen;  // "/UKW/" gives "UKW"
    bool verlust = false;
    bool plural = false;  // marked {pl} and with no gender
    std::string artikel, klasse, thema;
};

// An abbreviation mark: a word of its own between two slashes ("/Str./").
bool abbreviation(const std::string& w) { return w.size() >= 3 && w.front() == '/' && w.back() == '/'; }

// The term without its abbreviation marks, which go to *abk.
std::string without_abbreviations(const std::string& t, std::vector<std::string>* abk) {
    std::string out;
    for (std::size_t b = 0; b < t.size();) {
        std::size_t e = t.find(' ', b);
        if (e == std::string::npos) e = t.size();
        const std::string w = t.substr(b, e - b);
        if (abbreviation(w)) {
            abk->push_back(w.substr(1, w.size() - 2));
        } else {
            if (!out.empty()) out += ' ';
            out += w;
        }
        b = e + 1;
    }
    return out;
}

Synonym synonym(const std::string& text) {
    Synonym s;
    std::vector<std::string> abk;
    const Cp437Text t = utf8_to_cp437(without_abbreviations(ding_term(text), &abk), true);
    s.wort = t.text;
    s.verlust = !t.lost.empty();
    for (const std::string& a : abk) {
        const Cp437Text ta = utf8_to_cp437(a, true);
        if (ta.lost.empty() && !ta.text.empty()) s.abkuerzungen.push_back(ta.text);
    }
    bool gender = false;
    for (const std::string& m : marks(text)) {
        if (s.artikel.empty()) s.artikel = ding_artikel(m);
        if (s.klasse.empty()) s.klasse = ding_klasse(m);
        gender = gender || m == "m" || m == "f" || m == "n";
        s.plural = s.plural || m == "pl";
    }
    s.plural = s.plural && !gender;
    for (const std::string& tag : inside(text, '[', ']'))
        if (s.thema.empty() && ding_subject_tag(trimmed(tag))) s.thema = utf8_to_cp437(trimmed(tag), true).text;
    return s;
}

// A gender or part-of-speech mark stands for the synonyms before it in its sub-entry that
// have none of their own ("etw. auffressen; etw. verschlingen {vt}"): each takes the marks of
// the next synonym that has some.
std::vector<Synonym> synonyms(const std::string& sub_entry) {
    std::vector<Synonym> out;
    for (const std::string& part : split_outside(sub_entry, ";")) out.push_back(synonym(part));
    const Synonym* next = nullptr;
    for (std::size_t i = out.size(); i-- > 0;) {
        Synonym& s = out[i];
        if (!s.artikel.empty() || !s.klasse.empty()) {
            next = &s;
        } else if (next) {
            s.artikel = next->artikel;
            s.klasse = next->klasse;
            s.plural = next->plural;
        }
    }
    return out;
}

// Looks through all of a before b, so a topic on the first side wins over one on the second.
std::string first_topic(const std::vector<Synonym>& a, const std::vector<Synonym>& b) {
    for (const auto* side : {&a, &b})
        for (const Synonym& s : *side)
            if (!s.thema.empty()) return s.thema;
    return "";
}

}  // namespace

const char* ding_artikel(const std::string& m) {
    if (m == "m") return "der";
    if (m == "f" || m == "pl") return "die";
    if (m == "n") return "das";
    return "";
}

const char* ding_klasse(const std::string& m) {
    // A gender mark already says noun, so "{f}" gives both the article "die" and the class "s".
    if (m == "m" || m == "f" || m == "n" || m == "pl") return "s";
    if (m == "v" || m == "vt" || m == "vi" || m == "vr") return "v";
    if (m == "adj") return "e";
    if (m == "adv") return "a";
    if (m == "conj") return "k";
    if (m == "prp") return "p";
    if (m == "interj") return "i";
    return "";
}

bool ding_subject_tag(const std::string& tag) {
    // Usage, style and time; regions begin with a capital and are no subject either.
    static const char* const USAGE[] = {"ugs.",   "coll.", "geh.",  "fig.",   "formal",   "pej.",     "slang",
                                        "rare",   "humor.", "poet.", "dated", "veraltet", "selten",   "obs.",
                                        "alt",    "archaic", "veraltend", "prov.", "vulg.", "iron.", "euphem.",
                                        "tm",     "eAm.",  "eBr.",  "nachgestellt", "postpositive", "former",
                                        "altert\xC3\xBCmlich"};
    if (tag.empty() || tag.find(' ') != std::string::npos || tag[0] < 'a' || tag[0] > 'z') return false;
    for (const char* u : USAGE)
        if (tag == u) return false;
    return true;
}

void ding_read_line(const std::string& line, bool swap, std::size_t meanings_cap, DingZeile& out) {
    out.eintraege.clear();
    out.ausgelassen = 0;
    if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t\r") == std::string::npos) return;
    const std::size_t sep = line.find(" :: ");
    if (sep == std::string::npos) {
        out.ausgelassen = 1;
        return;
    }
    std::string de = line.substr(0, sep), en = line.substr(sep + 4);
    if (!en.empty() && en.back() == '\r') en.pop_back();
    std::vector<std::vector<Synonym>> links, rechts;
    for (const std::string& s : split_outside(de, " | ")) links.push_back(synonyms(s));
    for (const std::string& s : split_outside(en, " | ")) rechts.push_back(synonyms(s));
    if (swap) std::swap(links, rechts);
    const std::vector<Synonym> keine;
    const std::string zeilen_thema = first_topic(links[0], rechts.empty() ? keine : rechts[0]);
    // The German side knows article and class; with swap it is the meanings' side.
    for (std::size_t i = 0; i < links.size(); ++i) {
        const std::vector<Synonym>& l1 = links[i];
        const std::vector<Synonym>& l2 = i < rechts.size() ? rechts[i] : keine;
        // In their order, cut at the first that does not fit: a later short meaning never
        // takes the place of a longer one before it.
        std::string bedeutungen;
        bool gekuerzt = false;
        long verworfen = 0;
        std::vector<const std::string*> genommen;  // each meaning once
        for (const Synonym& b : l2) {
            if (b.wort.empty()) continue;
            if (std::any_of(genommen.begin(), genommen.end(), [&](const std::string* g) { return *g == b.wort; }))
                continue;
            genommen.push_back(&b.wort);
            gekuerzt = gekuerzt || b.verlust;
            if (verworfen > 0) {
                ++verworfen;
            } else if (bedeutungen.empty()) {
                bedeutungen = b.wort.substr(0, meanings_cap);
                gekuerzt = gekuerzt || b.wort.size() > meanings_cap;
                // Cut where a blank stands, it ends without it: the program trims stored
                // meanings when it compares them, and the next save would differ.
                bedeutungen.erase(bedeutungen.find_last_not_of(' ') + 1);
            } else if (bedeutungen.size() + 1 + b.wort.size() <= meanings_cap) {
                bedeutungen += "," + b.wort;
            } else {
                ++verworfen;
            }
        }
        gekuerzt = gekuerzt || verworfen > 0;
        std::string thema = first_topic(l1, l2);
        if (thema.empty()) thema = zeilen_thema;
        std::string artikel2, klasse2;
        for (const Synonym& b : l2) {
            if (artikel2.empty()) artikel2 = b.artikel;
            if (klasse2.empty()) klasse2 = b.klasse;
        }
        for (std::size_t k = 0; k < l1.size(); ++k) {
            const Synonym& s = l1[k];
            if (s.wort.empty() || bedeutungen.empty()) {
                ++out.ausgelassen;
                continue;
            }
            // The word, then each of its abbreviations as a word of its own.
            for (std::size_t a = 0; a <= s.abkuerzungen.size(); ++a) {
                DingEintrag e;
                e.wort = a == 0 ? s.wort : s.abkuerzungen[a - 1];
                e.bedeutungen = bedeutungen;
                e.gekuerzt = gekuerzt || s.verlust;
                e.verworfen = verworfen;
                e.thema = s.thema.empty() ? thema : s.thema;
                e.eigene_zeile = i == 0 && k == 0;
                e.plural = s.plural;
                if (swap) {
                    e.artikel2 = artikel2;
                    e.klasse = s.klasse.empty() ? klasse2 : s.klasse;
                } else {
                    e.artikel = s.artikel;
                    e.klasse = s.klasse;
                }
                out.eintraege.push_back(std::move(e));
            }
        }
    }
}
