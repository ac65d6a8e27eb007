// Near misses: answers that are wrong by the quiz's rules but only by a slip.
#include "tool_learn_fast.h"

#include <cstring>
#include <vector>

#include "util.h"
#include "vok_db.h"

namespace {

// Lower case, the code page 437 letters with a capital included.
char klein(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') return char(u + 32);
    switch (u) {
    case 142: return char(132);  // Ä
    case 153: return char(148);  // Ö
    case 154: return char(129);  // Ü
    case 144: return char(130);  // É
    case 128: return char(135);  // Ç
    case 143: return char(134);  // Å
    case 146: return char(145);  // Æ
    case 165: return char(164);  // Ñ
    default: return c;
    }
}

std::string klein(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = klein(c);
    return out;
}

// Lower case with the umlauts and the sharp s written out, as on a keyboard without them.
std::string ausgeschrieben(const std::string& s) {
    std::string out;
    for (char c : klein(s)) {
        switch (static_cast<unsigned char>(c)) {
        case 132: out += "ae"; break;
        case 148: out += "oe"; break;
        case 129: out += "ue"; break;
        case 225: out += "ss"; break;
        default: out += c;
        }
    }
    return out;
}

bool buchstabe(char c) { return c != ' ' && c != '\t' && c != ','; }

// Length of the word of r around position pos: the run of letters pos stands in.
std::size_t wortlaenge(const std::string& r, std::size_t pos) {
    if (pos >= r.size() || !buchstabe(r[pos])) return 0;
    std::size_t a = pos, e = pos;
    while (a > 0 && buchstabe(r[a - 1])) --a;
    while (e + 1 < r.size() && buchstabe(r[e + 1])) ++e;
    return e - a + 1;
}

constexpr std::size_t LANGES_WORT = 5;

// One letter of r wrong, missing, extra or swapped with its neighbour in t, inside a word of
// r of five letters or more.
bool ein_buchstabe(const std::string& t, const std::string& r) {
    const std::size_t lt = t.size(), lr = r.size();
    const std::size_t kurz = lt < lr ? lt : lr;
    std::size_t p = 0;
    while (p < kurz && t[p] == r[p]) ++p;
    std::size_t s = 0;
    while (s < kurz - p && t[lt - 1 - s] == r[lr - 1 - s]) ++s;
    if (lt == lr) {
        if (p + s == lr - 1)  // one letter wrong
            return buchstabe(r[p]) && buchstabe(t[p]) && wortlaenge(r, p) >= LANGES_WORT;
        if (p + s == lr - 2 && t[p] == r[p + 1] && t[p + 1] == r[p])  // two neighbours swapped
            return buchstabe(r[p]) && buchstabe(r[p + 1]) && wortlaenge(r, p) >= LANGES_WORT;
        return false;
    }
    if (lt + 1 == lr && p + s >= lr - 1)  // r[p] missing
        return buchstabe(r[p]) && wortlaenge(r, p) >= LANGES_WORT;
    if (lt == lr + 1 && p + s >= lr) {  // t[p] extra, between r[p - 1] and r[p]
        if (!buchstabe(t[p])) return false;
        const std::size_t vor = p > 0 ? wortlaenge(r, p - 1) : 0;
        const std::size_t nach = wortlaenge(r, p);
        return (vor > nach ? vor : nach) >= LANGES_WORT;
    }
    return false;
}

}  // namespace

std::string getrimmt(const std::string& text) {
    std::vector<char> t(text.begin(), text.end());
    t.push_back(0);
    trim(t.data());
    return t.data();
}

FastProbe fast_probe(const char* text) {
    FastProbe p{0, 0, 0, 0};
    // What trim leaves: one final line feed off, then the blanks and tabs at both ends.
    const char* a = text;
    const char* e = a + std::strlen(a);
    if (e > a && e[-1] == '\n') --e;
    while (a < e && (*a == ' ' || *a == '\t')) ++a;
    while (e > a && (e[-1] == ' ' || e[-1] == '\t')) --e;
    for (const char* c = a; c < e; ++c) {
        ++p.zeichen;
        // As ausgeschrieben writes them out, after klein.
        switch (static_cast<unsigned char>(*c)) {
        case 132: case 142: case 148: case 153: case 129: case 154: case 225: p.ausgeschrieben += 2; break;
        default: ++p.ausgeschrieben;
        }
    }
    if (a < e) {
        // The first and the last letter of what ausgeschrieben makes of the character.
        auto rand = [](char c, bool vorn) {
            switch (static_cast<unsigned char>(klein(c))) {
            case 132: return vorn ? 'a' : 'e';
            case 148: return vorn ? 'o' : 'e';
            case 129: return vorn ? 'u' : 'e';
            case 225: return 's';
            default: return klein(c);
            }
        };
        p.erstes = rand(*a, true);
        p.letztes = rand(e[-1], false);
    }
    return p;
}

bool fast_nah_moeglich(const FastProbe& a, const FastProbe& b) {
    const std::size_t d = a.zeichen > b.zeichen ? a.zeichen - b.zeichen : b.zeichen - a.zeichen;
    if (d > 1 && a.ausgeschrieben != b.ausgeschrieben) return false;
    return a.erstes == b.erstes || a.letztes == b.letztes;
}

bool fast_gleich(const std::string& antwort_roh, const std::string& richtig_roh) {
    const std::string antwort = getrimmt(antwort_roh), richtig = getrimmt(richtig_roh);
    if (antwort == richtig || antwort.empty() || richtig.empty()) return false;
    if (ausgeschrieben(antwort) == ausgeschrieben(richtig)) return true;
    return ein_buchstabe(klein(antwort), klein(richtig));
}

std::string lern_fast_richtig(const char* wort, const char* artikel, const std::string& antwort_roh,
                              const std::string& antwort_artikel_roh) {
    const std::string ganz = getrimmt(wort);
    std::vector<std::string> felder;
    for (std::size_t a = 0; a <= ganz.size();) {
        std::size_t e = ganz.find(',', a);
        if (e == std::string::npos) e = ganz.size();
        felder.push_back(getrimmt(ganz.substr(a, e - a)));
        a = e + 1;
    }
    const std::string antwort = getrimmt(antwort_roh);
    if (artikel[0] == '-') {
        // Only the alternatives are right answers here, the whole list is none.
        for (const std::string& f : felder)
            if (fast_gleich(antwort, f)) return f;
        return "";
    }
    const std::string soll_artikel = getrimmt(artikel), antwort_artikel = getrimmt(antwort_artikel_roh);
    const bool artikel_passt = antwort_artikel == soll_artikel || fast_gleich(antwort_artikel, soll_artikel);
    if (antwort == ganz) return artikel_passt ? vok_mit_artikel(soll_artikel, ganz) : "";
    if (fast_gleich(antwort, ganz) && artikel_passt) return vok_mit_artikel(soll_artikel, ganz);
    // One of several alternatives is right whatever article was typed.
    if (felder.size() > 1)
        for (const std::string& f : felder)
            if (fast_gleich(antwort, f)) return f;
    return "";
}
