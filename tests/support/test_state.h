// Puts the program's global state back to its start values.
#pragma once

void reset_program_state();

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

struct DUMMY;
struct Arbeitsfelder;

// One entry's working fields, each named after the field it fills:
//     Fields("Haus", "house").a1("das").a2("the").thema("L1").art("S").stats(3, 1, 1)
// What is not named stays empty (the store completes it with "-"); the statistics are a new
// entry's, 0 0 -1.
struct Fields {
    std::string w1, art1, w2, art2, topic, klasse;
    int16_t test = 0, fehler = 0, flag = -1;

    explicit Fields(std::string wort1 = "", std::string wort2 = "") : w1(std::move(wort1)), w2(std::move(wort2)) {}
    Fields& a1(std::string v) { art1 = std::move(v); return *this; }
    Fields& a2(std::string v) { art2 = std::move(v); return *this; }
    Fields& thema(std::string v) { topic = std::move(v); return *this; }
    Fields& art(std::string v) { klasse = std::move(v); return *this; }
    Fields& stats(int16_t tests, int16_t fehler_zahl, int16_t fehler_flag) {
        test = tests;
        fehler = fehler_zahl;
        flag = fehler_flag;
        return *this;
    }
};

// Fills the working fields as a dialog or the file reader would before calling the store
// (texts cut to their fields' capacity).
void set_working_fields(const Fields& f);
// Fills them and adds the entry in its order, as data entry does (AddDatensatz): the entry
// made or merged into, null when the store refused it.
DUMMY* add_entry(const Fields& f);
// Fills them and appends the entry behind the last, as the file reader does (FirstAdd): the
// new entry, null when the store refused it.
DUMMY* append_entry(const Fields& f);

// The language-1 words of the list in list order, joined by "|": "Apfel|Haus".
std::string words();
// The number of entries in the list.
std::size_t entry_count();

// Whether two saved sets of working fields hold the same texts.
bool operator==(const Arbeitsfelder& a, const Arbeitsfelder& b);
