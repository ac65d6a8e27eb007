// The answers learn --choice offers.
#include <algorithm>

#include "tool_learn_fast.h"
#include "tool_learn_wahl.h"
#include "util.h"
#include "vok_db.h"

namespace {

// Advances x in place by a fixed step and returns a mixed copy of it, so the same starting x gives
// the same sequence of draws.
uint64_t naechste(uint64_t& x) {
    // splitmix64, as the shuffle: the same draw on every platform.
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

const char* wort_von(const DUMMY* e, int frage) { return frage == 2 ? e->Sprache2 : e->Sprache1; }
const char* artikel_von(const DUMMY* e, int frage) { return frage == 2 ? e->Artikel2 : e->Artikel1; }

std::string angezeigt(const DUMMY* e, int frage) {
    return vok_mit_artikel(getrimmt(artikel_von(e, frage)), getrimmt(wort_von(e, frage)));
}

// The ","-separated alternatives, each trimmed, and the whole text.
std::vector<std::string> formen(const char* wort) {
    // The whole text stays a form of its own beside its pieces: "Haus, Heim" gives "Haus, Heim",
    // "Haus" and "Heim".
    const std::string ganz = getrimmt(wort);
    std::vector<std::string> out{ganz};
    // With <=, a text that is empty or ends in a comma still yields a last, empty piece; a = e + 1
    // then passes the size and ends the loop.
    for (std::size_t a = 0; a <= ganz.size();) {
        std::size_t e = ganz.find(',', a);
        if (e == std::string::npos) e = ganz.size();
        out.push_back(getrimmt(ganz.substr(a, e - a)));
        a = e + 1;
    }
    return out;
}

// d would be a right answer to e too: a form of d is one of e's.
bool auch_richtig(const DUMMY* e, const DUMMY* d, int frage) {
    // Articles play no part here, and forms must be equal to the letter, case included.
    const std::vector<std::string> richtig = formen(wort_von(e, frage));
    for (const std::string& f : formen(wort_von(d, frage)))
        if (std::find(richtig.begin(), richtig.end(), f) != richtig.end()) return true;
    return false;
}

}  // namespace

bool lern_wahl_zu_wenige() {
    int n = 0;
    // Counting stops at four, so a long list is not walked to its end.
    for (const DUMMY* P = Root.Next; P && n < 4; P = P->Next) ++n;
    return n < 4;
}

bool lern_wahl(DUMMY* e, int frage, uint64_t& zufall, std::vector<std::string>& antworten, int* richtig) {
    const std::string loesung = angezeigt(e, frage);
    // Three rings, the closest first: same class and lesson, same class, any entry.
    for (int ring = 0; ring < 3; ++ring) {
        // Collected afresh for each ring; a wider ring takes in the closer entries again, without
        // preferring them.
        std::vector<std::string> kandidaten;
        for (const DUMMY* d = Root.Next; d; d = d->Next) {
            if (d == e) continue;
            if (ring < 2 && std::string(d->Art) != e->Art) continue;
            if (ring < 1 && std::string(d->Thema) != e->Thema) continue;
            if (auch_richtig(e, d, frage)) continue;
            const std::string t = angezeigt(d, frage);
            // Different entries can show the same text, which may be offered only once.
            if (t == loesung || std::find(kandidaten.begin(), kandidaten.end(), t) != kandidaten.end()) continue;
            kandidaten.push_back(t);
        }
        if (kandidaten.size() < 3) continue;
        antworten.clear();
        for (std::size_t i = 0; i < 3; ++i) {
            // A partial shuffle: of 10 candidates, i = 1 draws j from 1 to 9, so none is picked
            // twice. At least three candidates keep the divisor above zero.
            const std::size_t j = i + std::size_t(naechste(zufall) % (kandidaten.size() - i));
            std::swap(kandidaten[i], kandidaten[j]);
            antworten.push_back(kandidaten[i]);
        }
        // an is 0 to 3; 3 appends the solution after the three others.
        const std::size_t an = std::size_t(naechste(zufall) % 4);
        antworten.insert(antworten.begin() + long(an), loesung);
        *richtig = int(an) + 1;
        return true;
    }
    // Reached with antworten, *richtig and zufall untouched, even with four or more entries if too
    // many share forms or shown text.
    return false;
}
