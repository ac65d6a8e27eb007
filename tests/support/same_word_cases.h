// Pairs of words with their articles and word classes, and whether the program takes them
// for the same word: one table for the store, typing, changing, merging a file, import and
// check. The words are code page 437; "" is a field left empty.
#pragma once

struct SameWordCase {
    const char *wort1, *artikel1, *art1;  // in the list first
    const char *wort2, *artikel2, *art2;  // typed, changed to, merged or imported after it
    bool same;
};

inline const SameWordCase kSameWordCases[] = {
    {"Band", "der", "", "Band", "das", "", false},
    {"Tag", "der", "S", "Tag", "das", "S", false},
    {"essen", "", "V", "Essen", "das", "S", false},
    {"See", "der", "S", "See", "die", "S", false},
    {"Haus", "das", "S", "Haus", "das", "V", false},
    {"Haus", "das", "S", "haus", "das", "S", true},
    {"Haus", "das", "", "Haus", "", "", true},  // a meaning typed for a word without its article
    {"Haus", "", "", "Haus", "das", "", true},
    {"Haus", "das", "S", "Haus", "-", "-", true},
    {"Haus", "das", "S", "Haus", "das", "", true},
    {"Bank", "die", "S", "Bank", "die", "S", true},
    {"Haus", "Das", "S", "Haus", "das", "S", true},  // the letter case of an article does not count
    {"H\224lle", "die", "S", "H\201lle", "die", "S", false},
};
