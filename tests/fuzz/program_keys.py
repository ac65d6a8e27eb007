#!/usr/bin/env python3
"""Writes the seed corpus and the dictionary of fuzz_program, whose input is pairs of bytes
that fuzz_program.cpp (key_from) turns into keys. Run it after changing that mapping."""
import os

LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
MENU = "ABCDEFGHIJQSU"
SIGNS = " 0123456789,.-*?#@|_"
RET, ESC, BS = b"\x06\x00", b"\x08\x00", b"\x09\x00"


def menu(c):
    i = MENU.index(c.upper())
    return bytes([4, i | (0x80 if c.islower() else 0)])


def text(s):
    out = b""
    for c in s.encode("cp437"):
        ch = chr(c)
        if ch in LETTERS:
            out += bytes([0, LETTERS.index(ch)])
        elif ch in SIGNS:
            out += bytes([12, SIGNS.index(ch)])
        else:
            out += bytes([14, c])
    return out


def line(s):
    return text(s) + RET


def fkey(n):
    return bytes([10, n - 1])


def form(*fields):
    """The six fields of the entry form."""
    fields = list(fields) + [""] * (6 - len(fields))
    return b"".join(line(f) for f in fields)


SEEDS = {
    "enter_two": menu("B") + form("Fenster", "das", "window", "the", "Haus", "S") + RET
    + form("haus", "", "home, house") + RET + ESC + menu("E"),
    "enter_umlaut": menu("B") + text("M") + fkey(1) + line("dchen") + form("", "girl") + RET + ESC + menu("H") + menu("Q") + RET,
    "search_next": menu("C") + form("*a*") + RET + RET + RET + RET + ESC + ESC + menu("E"),
    "search_delete": menu("C") + form("B*") + RET + text("D") + RET + ESC + ESC + menu("E"),
    "search_update": menu("C") + form("Haus") + RET + text("U") + form(" Heim", "", "home", "", "Wohnen", "v") + RET
    + ESC + ESC + menu("H") + menu("E"),
    "learn_all": menu("D") + text("I") + text("A") + text("F") + line("evening") + RET + line("x") + RET
    + ESC + text("E") + menu("E"),
    "learn_lesson": menu("D") + text("G") + line("Stadt") + text("H") + line("Bank") + line("die") + RET + ESC + text("E") + menu("E"),
    "lesson_reset": menu("F") + line("Sta*") + menu("G") + form("", "", "", "", "Stadt") + ESC + menu("E"),
    "report": menu("I") + text("A") + line("bericht.txt") + text("F") + line("test.vok") + text("E") + menu("E"),
    "merge": menu("J") + line("zweit.vok") + menu("H") + menu("E"),
    "select_other": menu("A") + line("zweit.vok") + menu("B") + form("Blatt", "das", "leaf") + RET + ESC + menu("A")
    + line("neu.vok") + line("Deutsch") + line("Spanisch") + RET + menu("E"),
    "select_new_keys": menu("A") + line("neu2.vok") + line("D") + line("F") + text("x") + line("tasten.fkt") + ESC + ESC,
    "no_file_enter": b"\x0f\x00" + menu("B") + line("neu.vok") + line("Deutsch") + line("Englisch") + RET
    + form("Hund", "der", "dog") + RET + ESC + menu("E"),
    "no_file_search": b"\x0f\x00" + menu("C") + line("test.vok") + form("*") + RET + RET + ESC + menu("E"),
    "quit_save": menu("B") + form("Zebra", "das", "zebra") + RET + ESC + ESC + RET,
}

DICT = {
    "file_test": line("test.vok"),
    "file_zweit": line("zweit.vok"),
    "file_neu": line("neu.vok"),
    "file_keys": line("tasten.fkt"),
    "star": line("*"),
    "confirm": RET + RET,
    "form_empty": RET * 6,
    "form_full": form("Wort", "der", "word", "the", "L1", "S"),
    "escape_twice": ESC + ESC,
    "backspace": BS,
    "f1": fkey(1),
    "menu_B": menu("B"),
    "menu_C": menu("C"),
    "menu_D": menu("D"),
    "menu_E": menu("E"),
    "menu_H": menu("H"),
    "menu_J": menu("J"),
    "word_haus": text("Haus"),
    "word_bank": text("Bank"),
}

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "corpus", "fuzz_program")
os.makedirs(corpus, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(corpus, name), "wb") as f:
        f.write(data)
with open(os.path.join(here, "fuzz_program.dict"), "w") as f:
    f.write("# Key sequences in fuzz_program's two-byte encoding (written by program_keys.py).\n")
    for name, data in DICT.items():
        f.write('%s="%s"\n' % (name, "".join("\\x%02x" % b for b in data)))
