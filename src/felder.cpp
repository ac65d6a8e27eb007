#include "felder.h"

#include <cstring>

namespace {

// Whole arrays, bytes after the terminator included, so a restore is exact.
template <std::size_t N>
void kopiere(char (&ziel)[N], const char (&quelle)[N]) {
    std::memcpy(ziel, quelle, N);
}

}  // namespace

Arbeitsfelder arbeitsfelder_sichern() {
    Arbeitsfelder f;
    kopiere(f.s1, s1);
    kopiere(f.a1, a1);
    kopiere(f.s2, s2);
    kopiere(f.a2, a2);
    kopiere(f.thema, thema);
    kopiere(f.art, art);
    return f;
}

void arbeitsfelder_zurueck(const Arbeitsfelder& f) {
    kopiere(s1, f.s1);
    kopiere(a1, f.a1);
    kopiere(s2, f.s2);
    kopiere(a2, f.a2);
    kopiere(thema, f.thema);
    kopiere(art, f.art);
}

Kopfwerte kopfwerte_sichern() {
    Kopfwerte k;
    kopiere(k.sprache1, Sprache1);
    kopiere(k.sprache2, Sprache2);
    kopiere(k.tastatur, tastatur_datei);
    return k;
}

void kopfwerte_zurueck(const Kopfwerte& k) {
    kopiere(Sprache1, k.sprache1);
    kopiere(Sprache2, k.sprache2);
    kopiere(tastatur_datei, k.tastatur);
}
