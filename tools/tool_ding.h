// The line format of the free German-English dictionary files ("German :: English"), read
// into entries of one language-1 word each.
//
// A line is "German :: English"; " | " separates the sub-entries that correspond on both
// sides; ";" separates synonyms; {m} {f} {n} {pl} give the gender, {adj} {vt} {adv} ... the
// part of speech; [...] holds subject and usage tags, (...) notes, <...> other spellings.
// Separators inside brackets do not count ("{prp; +Dat.}" is one mark). Lines that begin
// with "#" are comments. What the reader does with each bad input:
//   - no " :: ": the line is left out (one entry counted as left out)
//   - a side with fewer sub-entries than the other: the unmatched ones have no meanings
//   - a synonym that is empty without its marks and notes: left out
//   - a word without any meaning: left out
//   - unbalanced brackets: the rest of the synonym counts as inside them
//   - a character code page 437 lacks: "?" (after the ASCII forms of typographic quotes,
//     dashes and the ellipsis), and the entry counts as cut
//   - more meanings than `meanings_cap` characters hold: the list ends before the first
//     that does not fit, and the entry counts as cut (a first meaning alone too long is cut)
// An abbreviation mark ("Ultrakurzwelle /UKW/", "street /St/") is no part of a word or a
// meaning: on the language-1 side it becomes an entry of its own with the same meanings.
// A gender or part-of-speech mark stands for the synonyms before it in its sub-entry that
// have none of their own; a meaning that stands twice in a sub-entry is taken once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct DingEintrag {
    std::string wort;         // code page 437, without marks, notes and alternatives
    std::string artikel;      // "der", "die", "das", or empty
    std::string bedeutungen;  // the other side's synonyms of the same sub-entry, joined by ","
    std::string artikel2;     // with swap: the German article of the meanings
    std::string thema;        // the first subject tag, or empty
    std::string klasse;       // the store's class letter ("s", "v", "e", ...), or empty
    bool gekuerzt = false;    // characters or meanings were lost
    long verworfen = 0;       // meanings left off the list
    bool eigene_zeile = false;  // the first word of its line (the line is its own)
    bool plural = false;      // marked {pl} without a gender
};

struct DingZeile {
    std::vector<DingEintrag> eintraege;
    long ausgelassen = 0;  // synonyms left out
};

// The text outside every bracket ({} [] () <>), white space runs as one blank, none at either
// end: a word or a meaning without its marks and notes.
std::string ding_term(const std::string& s);
// Reads one line without its line end. swap: English is language 1.
void ding_read_line(const std::string& line, bool swap, std::size_t meanings_cap, DingZeile& out);

// The article a gender mark stands for ("m" gives "der"); empty for other marks.
const char* ding_artikel(const std::string& mark);
// The store's word-class letter a part-of-speech mark stands for ("vt" gives "v").
const char* ding_klasse(const std::string& mark);
// Whether a tag names a subject ("med.", "cook.") rather than a usage or a region
// ("ugs.", "Am.", "coll.").
bool ding_subject_tag(const std::string& tag);
