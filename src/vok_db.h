// The store: the entry list in language-1 order.
//
// Bringing many entries in (a merged file, an import): fill the working fields and call
// AddDatensatz for each; vok_db_last_merge then tells whether the entry joined one with the
// same word, which one, and which meanings were left out. Finding the place costs one search
// down the order index (vok_index.h), on a list in order or not, so a whole dictionary goes
// in in n log n; a long run of words that sort as one but are not the same word (numbered
// words), once walked, is kept by their same-word keys, so that the word is found in it at
// once. vok_db_find_word looks a word up the same way. A whole file merged in goes through
// vok_db_merge_add (below).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "state.h"

int16_t FirstAdd();
// FirstAdd for the file reader, straight from the texts of a line, without the working
// fields: each text is cut to what the record holds and free of "|" and line feeds already,
// and may be read up to readable_end. The new entry, or null when memory ran out. The
// reader sets the working fields from the last one.
struct VokRecordTexts {
    const char* text[6];  // Sprache1, Artikel1, Sprache2, Artikel2, Thema, Art
    std::size_t len[6];
    int16_t anzahl_test, anzahl_fehler, last_fehler_flag;
    const char* readable_end;  // the texts may be read up to here, past their ends too
};
//
// The plain load puts the records of a part of the file into a chain of their own, which is
// linked behind the list when the part is read (the parts of a large file are read side by
// side, each in its own thread, and linked in the file's order). own: the calling thread
// takes the chain's memory from memory of its own (false when that cannot be had, nor while
// a test seam makes allocations fail: the part is then read into the store's memory by the
// thread that links it); else from the store's. vok_db_chain_add makes the record at the
// chain's end (null when memory ran out); vok_db_chain_done, in the thread that filled it,
// ends its use of the chain's memory. vok_db_chain_link links the chain behind the list (false
// when memory ran out for taking over its memory: the chain is dropped then), and
// vok_db_chain_drop gives it up with its records.
struct VokArenaPart;
struct VokChain {
    DUMMY* first = nullptr;
    DUMMY* last = nullptr;
    std::size_t n = 0;
    VokArenaPart* memory = nullptr;  // its own, or null: the store's
};
bool vok_db_chain_begin(VokChain& c, bool own);
DUMMY* vok_db_chain_add(VokChain& c, const VokRecordTexts& r);
void vok_db_chain_done(VokChain& c);
bool vok_db_chain_link(VokChain& c);
void vok_db_chain_drop(VokChain& c);
// The reader is about to bring in a file of this many bytes (the store plans its memory, and
// a merge starts judging afresh whether its records merge; 0 when the read is over), and
// has read this many of them so far. A thread that reads part of a plain load plans the
// memory it takes in the same way: the bytes it is about to read (vok_db_part_expect), its
// progress, and, when it takes on more, how much more is coming from where it is now.
void vok_db_expect_read(std::size_t file_bytes);
void vok_db_read_progress(std::size_t bytes_read);
void vok_db_part_expect(std::size_t part_bytes);
void vok_db_read_coming(std::size_t more_bytes);
// -1 when memory ran out: for the new entry, or for the meaning list of the entry with the
// same word that it joins (that entry then stays as it was).
int16_t AddDatensatz();
// AddDatensatz for the records of a whole file merged in: ReadVokFile(name, VokReadInto::merge),
// then vok_db_merge_end(). Each call makes its record at once (the working fields are left
// as AddDatensatz leaves them; -1 when memory ran out). Where the records mostly merge into
// entries with their words and come in the order of their words, each is added at once;
// elsewhere they are gathered and added in the order of their words when the merge ends (or,
// where they merge, a part at a time), so that they go one after the other into the same
// few places of the list instead of each to a place of its own. vok_db_merge_end
// adds what is gathered; the list and the merge report are then what AddDatensatz for each
// would have made. The other calls of the store (the plain load excepted) add it first as
// well. A record that cannot be made as memory ran out stops the read, as before: the
// records read up to then go in, as they would have one by one (a batch that cannot grow
// goes in at once, and the read goes on); the meaning lists of the records that merge are
// made when they are added, after the records.
int16_t vok_db_merge_add();
// vok_db_merge_add for the reader, straight from the texts of a line (as vok_db_append_texts
// takes them), without the working fields: the record is what vok_db_merge_add makes of the
// working fields these texts would fill. The record made, valid until the next call or
// vok_db_merge_end (one that merged into an entry is kept until then), so that the reader
// can set the working fields from the last one; null when memory ran out (the reader then
// fills the working fields from the texts and calls assign_data, as AddDatensatz leaves them).
const DUMMY* vok_db_merge_texts(const VokRecordTexts& r);
void vok_db_merge_end();
// For many records whose every outcome is wanted (an import of rows): vok_db_gather makes
// the record AddDatensatz would make of the working fields (leaving them as AddDatensatz
// does) and gathers it, whatever the records before did; its number among the gathered ones
// (from 0), or -1 when memory ran out (it is not gathered). vok_db_add_gathered then adds
// them as vok_db_merge_end does, in the order of their words, and tells each as it is added:
// its number, the record itself (valid during the call only), the merge report AddDatensatz
// would have left for it, and whether its meanings could not join the entry with its word
// as memory ran out. The list is then what AddDatensatz for each, as they came, makes.
struct VokMergeReport;
using VokAddedFn = void (*)(std::size_t number, const DUMMY* record, const VokMergeReport& report, bool ran_out,
                            void* ctx);
long vok_db_gather();
void vok_db_add_gathered(VokAddedFn each, void* ctx);
// After vok_db_merge_end: whether, since this was last asked, the meanings of a record that
// joined the entry with its word could not be added to it, as memory ran out (that entry
// stays as it was; the read goes on).
bool vok_db_merge_ran_out();
// After vok_db_merge_end: how many meanings the merge left out by the limits below (since
// the read began, or since this was last asked).
long vok_db_merge_left_out();
void assign_data();
// The word class that assign_data spells out for the first character of a word class
// (nothing typed: "-"; "s" or "S": "Sub.", and so on); null for any other character, whose
// text stays as it is.
const char* vok_word_class(char first);
// A text typed for a field of an entry, made fit for the file as the store makes every field:
// "|" becomes the code page 437 bar (179), a line feed a blank. In place.
void mask_separators(char* text);
void UpdateDatensatz(DUMMY* ptr);
// 1 when the changed entry was added again; -1 when memory ran out (the old entry then stays).
int16_t ChangeDatensatz(DUMMY* ptr);
void DeleteDatensatz(DUMMY* ptr);
// Deletes every entry after `after` (nullptr: the whole list).
void DeleteAb(DUMMY* after);
void AddMulti(DUMMY* pmem, DUMMY* pdata);
DUMMY* FindDatensatz(DUMMY* S);

// A language-1 word with its article and word class, as an entry holds them.
struct VokWord {
    const char* wort;
    const char* artikel;
    const char* art;
};
VokWord vok_word_of(const DUMMY* e);
// A word with its article before it, as cards, lists and voices give them: the article, a
// blank and the word; just the word when the article is empty or "-" (a text that begins
// with "-" counts as no article, as the quiz counts it).
std::string vok_mit_artikel(std::string_view artikel, std::string_view wort);

// Whether two words are the same word, so that AddDatensatz and ChangeDatensatz merge them:
// vergleiche calls them equal; they hold the same byte at every position where either has a
// character of weight 0 (umlauts, sharp s, digits, blanks, punctuation; the end of the text
// counts as such a position), blanks at either end not counting; and their articles agree
// where both are given (neither empty nor "-"), and so do their word classes (blanks at
// either end and the case of the letters A to Z do not count). So "Haus"/"haus",
// "Haus "/"Haus", "Caf\202"/"cafe", "Haus|das"/"Haus|-" and "Bank|die|Sub."/"Bank|die|Sub."
// are the same word; "H\224lle"/"H\201lle", "K\204se"/"K\204se2", "Haus"/"Haus 2",
// "Band|der"/"Band|das" and "essen|-|Verb"/"Essen|das|Sub." are not.
//
// Where a new entry goes: the walk from the first entry stops at the first entry that does
// not sort before it. Among that entry and the entries right behind it that vergleiche calls
// equal (the run), it merges into the one that is the same word with the same article and
// class (given or not), else into the first that is the same word. Without one it is linked
// where the walk stopped, or, with the placement kBehindTheRun, behind the run, so that
// entries brought in in the order of a list keep that order.
bool vok_same_word(const VokWord& a, const VokWord& b);
// What the rule compares of two words that vergleiche calls equal, besides articles and
// classes: such words can be the same word only when these keys are equal (for keyed
// look-ups of long runs of such words).
std::string vok_same_word_key(const char* word);

enum class VokPlacement { kWhereTheWalkStops, kBehindTheRun };
// For every AddDatensatz and ChangeDatensatz from now on (kWhereTheWalkStops at the start;
// the merge of a file adds its records one by one with kBehindTheRun).
void vok_db_set_placement(VokPlacement p);

// The entry that a new entry with this word, article and class (as AddDatensatz stores them:
// the word cut to 59 characters, "-" for none, the class spelled out) would merge into, found
// through the order index as AddDatensatz finds it; null when there is none.
DUMMY* vok_db_find_word(const VokWord& w);
// The entry AddDatensatz would merge the working fields into (null: they would make an entry
// of their own). Completes the working fields first, as AddDatensatz does (assign_data).
DUMMY* vok_db_find_same();

// Limits of a merged meaning list (the new meanings of an entry with the same word join it):
// a meaning longer than VOK_MEANING_MAX characters, or one that would make the list longer
// than VOK_MEANINGS_MAX (what an entry keeps of its meanings), is left out; the meanings
// after it are still tried.
constexpr std::size_t VOK_MEANING_MAX = 29;
constexpr std::size_t VOK_MEANINGS_MAX = VOK_FELD_MAX[VOK_BEDEUTUNGEN];

// What the last AddDatensatz, ChangeDatensatz or AddMulti did with the new meanings (after a
// merge: what AddDatensatz of its last record would have done).
struct VokMergeReport {
    DUMMY* entry;    // the entry made, or the one merged into; null when memory ran out
    bool merged;     // the new entry joined an entry with the same word
    int left_out;    // meanings left out by the limits above
    char left_out_text[S2_CAP];  // those meanings, trimmed, joined by ","
};
const VokMergeReport& vok_db_last_merge();

// Counts one unsaved change; stops at 32767 instead of wrapping.
void CountChange();

