// The dictionaries of the dict server format that FreeDict publishes (freedict-deu-fra.index
// with freedict-deu-fra.dict.dz beside it), read into entries of one language-1 word each.
//
// The .index holds one line per look-up key: a folded key, the offset and the length of the
// entry in the uncompressed .dict.dz, both in base 64 (A-Z a-z 0-9 + /). An entry is text:
//   Band /bant/ <n, masc>          headword, pronunciations, part of speech and gender
//   1. reliure                     sense 1: its translations
//   gebundenes Buch                a definition, left out
//   2. tome, volume 2.             sense 2; " 2." at the end opens a sub-sense
//    3.                            a sub-sense: a number alone, no translation
// An entry without numbers has its translations on the line after the headword. Lines that
// begin with a blank (examples, cross-references, notes) are never translations. What the
// reader does with each bad input:
//   - an index line without two base 64 numbers, or one past the end of the .dict.dz: left
//     out and counted
//   - the 00-database entries (the dictionary's own description): not entries
//   - several keys of one entry: the entry is read once
//   - a headword with a character code page 437 lacks: the entry is left out and counted
//   - a translation with such a character: that translation is left out, the entry counts as
//     cut; an entry without any translation left is left out and counted
//   - more translations than `meanings_cap` characters hold: the last ones are left off, and
//     the entry counts as cut (a first translation alone too long is cut)
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tool_ding.h"

struct FreedictBuch {
    std::vector<DingEintrag> eintraege;  // in the order of the index
    long ausgelassen = 0;                // entries and index lines left out
};

// One entry's text (UTF-8) into out; false (and nothing in out) when it is left out.
// german: the headwords are German, so a gender gives the article der, die or das.
bool freedict_read_entry(const std::string& text, bool german, std::size_t meanings_cap, DingEintrag& out);

// Reads the dictionary whose index text is index_text and whose .dict.dz stands beside
// index_name. False, with a message in *error, when the .dict.dz cannot be read.
bool freedict_read(const std::string& index_name, const std::string& index_text, bool german,
                   std::size_t meanings_cap, FreedictBuch& out, std::string* error);

// The two languages of a dictionary named after FreeDict's rule (freedict-deu-fra.index gives
// "deu" and "fra"), as the German names a vocabulary file's header carries ("Deutsch",
// "Franz\224sisch"); false when the name does not follow the rule or a code is unknown.
bool freedict_languages(const std::string& index_name, std::string& code1, std::string& l1, std::string& l2);
