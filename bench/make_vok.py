#!/usr/bin/env python3
"""Vocabulary files from Debian's German-English dictionary (package trans-de-en).

  make_vok.py convert [DICT] OUT    one record per dictionary line, in dictionary order
  make_vok.py subset FILE N OUT     N records of FILE, evenly spaced, header kept
  make_vok.py copies FILE N OUT     N copies of every record, words of copy k suffixed
                                    " " and two letters (k > 0), so all stay distinct
  make_vok.py shuffle FILE OUT      the records of FILE in a random (seeded) order
  make_vok.py tsv [DICT] LINES SUBS the dictionary as TSV for vokabel-tool import: one row
                                    per line (its first sub-entry), and one per sub-entry

Records are written as the program writes them: code page 437, CR LF, six "|"-separated
texts cut to the record's capacities and three numbers. The converted file is neither in
the program's order nor free of equal words; vok_bench prepare puts it in order.
"""
import re
import sys

DICT = "/usr/share/trans/de-en"

ARTIKEL = {"m": "der", "f": "die", "n": "das", "pl": "die"}
WORTART = {
    "m": "Sub.", "f": "Sub.", "n": "Sub.", "pl": "Sub.", "m,f": "Sub.", "m,n": "Sub.",
    "n,m": "Sub.", "f,n": "Sub.", "v": "Verb", "vt": "Verb", "vi": "Verb", "vr": "Verb",
    "adj": "Eig.", "adv": "Adv.", "conj": "Kon.", "prp": "Pr\u00e4.", "interj": "Idi.",
}
# Characters that code page 437 lacks, written as their nearest ASCII form.
ERSATZ = str.maketrans({
    "\u2019": "'", "\u2018": "'", "\u201a": "'", "\u201c": '"', "\u201d": '"', "\u201e": '"',
    "\u2013": "-", "\u2014": "-", "\u2026": "...", "\u00a0": " ", "|": "/",
})
KLAMMERN = re.compile(r"\{[^{}]*\}|\[[^\[\]]*\]|\([^()]*\)|<[^<>]*>")


def cp437(text):
    return text.translate(ERSATZ).encode("cp437", errors="replace")


def rein(text):
    """The text without its marks, notes and alternative spellings."""
    while True:
        neu = KLAMMERN.sub(" ", text)
        if neu == text:
            break
        text = neu
    return b" ".join(cp437(text).split())


def kappen(data, n):
    return data[:n]


def bedeutungen(teile, n=59):
    """Meanings joined by "," as long as they fit into n bytes; a first one too long is cut."""
    out = b""
    for t in teile:
        if not t:
            continue
        neu = t if not out else out + b"," + t
        if len(neu) > n:
            break
        out = neu
    if not out:
        out = kappen(next((t for t in teile if t), b"-"), n)
    return out


def datensatz(zeile):
    if zeile.startswith("#") or " :: " not in zeile:
        return None
    de, en = zeile.rstrip("\n").split(" :: ", 1)
    de = de.split(" | ")[0]
    en = en.split(" | ")[0]
    erster = de.split(";")[0]
    marken = re.findall(r"\{([^}]*)\}", erster)
    marke = marken[0].split(";")[0].strip() if marken else ""
    wort = kappen(rein(erster), 59)
    if not wort:
        return None
    themen = re.findall(r"\[([^\]]*)\]", de)
    thema = kappen(cp437(themen[0].strip()).replace(b" ", b""), 9) if themen else b"-"
    s2 = bedeutungen([rein(t) for t in en.split(";")])
    a1 = cp437(ARTIKEL.get(marke, "-"))
    art = cp437(WORTART.get(marke, "-"))
    return b"|".join([wort, a1, s2, b"-", thema or b"-", art]) + b"| 0 0 -1 \r\n"


def convert(quelle, ziel):
    n = 0
    with open(quelle, encoding="utf-8", errors="replace") as ein, open(ziel, "wb") as aus:
        aus.write(b"Deutsch Englisch \r\n")
        for zeile in ein:
            d = datensatz(zeile)
            if d:
                aus.write(d)
                n += 1
    print(f"{ziel}: {n} records", file=sys.stderr)


def subset(quelle, anzahl, ziel):
    with open(quelle, "rb") as ein:
        zeilen = ein.read().split(b"\r\n")
    kopf, saetze = zeilen[0], [z for z in zeilen[1:] if z]
    schritt = max(1, len(saetze) // anzahl)
    wahl = saetze[::schritt][:anzahl]
    with open(ziel, "wb") as aus:
        aus.write(kopf + b"\r\n" + b"".join(z + b"\r\n" for z in wahl))
    print(f"{ziel}: {len(wahl)} records", file=sys.stderr)


def records(quelle):
    with open(quelle, "rb") as ein:
        zeilen = ein.read().split(b"\r\n")
    return zeilen[0], [z for z in zeilen[1:] if z]


def copies(quelle, anzahl, ziel):
    kopf, saetze = records(quelle)
    with open(ziel, "wb") as aus:
        aus.write(kopf + b"\r\n")
        for k in range(anzahl):
            suffix = b"" if k == 0 else b" " + bytes([97 + k // 26, 97 + k % 26])
            for z in saetze:
                wort, rest = z.split(b"|", 1)
                aus.write(wort[: 59 - len(suffix)] + suffix + b"|" + rest + b"\r\n")
    print(f"{ziel}: {anzahl * len(saetze)} records", file=sys.stderr)


def shuffle(quelle, ziel):
    import random
    kopf, saetze = records(quelle)
    random.Random(1).shuffle(saetze)
    with open(ziel, "wb") as aus:
        aus.write(kopf + b"\r\n" + b"".join(z + b"\r\n" for z in saetze))


def tsv_text(text):
    while True:
        neu = KLAMMERN.sub(" ", text)
        if neu == text:
            break
        text = neu
    # A quote stays text in TSV; tabs cannot be in a field.
    return " ".join(text.replace("\t", " ").split())


def tsv(quelle, zeilen_ziel, teile_ziel):
    n_zeilen = n_teile = 0
    with open(quelle, encoding="utf-8", errors="replace") as ein, \
            open(zeilen_ziel, "w", encoding="utf-8") as zeilen, \
            open(teile_ziel, "w", encoding="utf-8") as teile:
        for zeile in ein:
            if zeile.startswith("#") or " :: " not in zeile:
                continue
            de, en = zeile.rstrip("\n").split(" :: ", 1)
            paare = list(zip(de.split(" | "), en.split(" | ")))
            for i, (d, e) in enumerate(paare):
                wort = tsv_text(d.split(";")[0])
                bed = ",".join(t for t in (tsv_text(x) for x in e.split(";")) if t)
                if not wort:
                    continue
                if i == 0:
                    zeilen.write(f"{wort}\t{bed}\n")
                    n_zeilen += 1
                teile.write(f"{wort}\t{bed}\n")
                n_teile += 1
    print(f"{zeilen_ziel}: {n_zeilen} rows, {teile_ziel}: {n_teile} rows", file=sys.stderr)


def main(argv):
    if len(argv) == 5 and argv[1] == "copies":
        copies(argv[2], int(argv[3]), argv[4])
    elif len(argv) == 4 and argv[1] == "shuffle":
        shuffle(argv[2], argv[3])
    elif len(argv) >= 4 and argv[1] == "tsv":
        tsv(argv[2] if len(argv) > 4 else DICT, argv[-2], argv[-1])
    elif len(argv) >= 3 and argv[1] == "convert":
        convert(argv[2] if len(argv) > 3 else DICT, argv[-1])
    elif len(argv) == 5 and argv[1] == "subset":
        subset(argv[2], int(argv[3]), argv[4])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
