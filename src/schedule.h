// The schedule of a loaded vocabulary file: its review log replayed into a memory state for
// every entry and direction. Lines of entries that are no longer there (a changed or deleted
// word) are passed over.
#pragma once

#include <string>
#include <string_view>
#include <cstdint>
#include <utility>
#include <vector>

#include "fsrs.h"
#include "review_log.h"
#include "state.h"

struct CardSchedule {
    FsrsState fsrs;
    long first_day = -1;  // the day of the first counted answer; -1 while new
    // First answers to this card while it was due, in the retention window, and how many of
    // them were not "again".
    int due_answers = 0, due_recalled = 0;
    // The state before the last counted answer and that answer's verdict: its interval is
    // worked out from them when it is needed.
    FsrsState before;
    Rating rating = Rating::Good;
};

constexpr long SCHEDULE_RETENTION_DAYS = 30;

struct Schedule {
    long today = 0;
    FsrsWeights weights;  // the weights the cards were replayed with
    std::vector<DUMMY*> entries;          // the entry list in its order when built
    std::vector<CardSchedule> cards;      // two per entry: language 1 asked, language 2 asked
    // The entries' keys (review_log_key) one after the other in key_text, entry i's from
    // key_at[i] to key_at[i + 1]; slots index them by open addressing: the entry number + 1
    // (0 free), a part of the key's hash and where the key is, so that a probe rarely reads
    // a key and reads it straight away when it does.
    std::string key_text;
    std::vector<uint32_t> key_at;
    struct Slot {
        uint32_t entry_plus_1 = 0;
        uint32_t tag = 0;
        uint32_t key_from = 0, key_size = 0;
    };
    std::vector<Slot> slots;
    // Entry -> entry number by open addressing on the entry's address (schedule_number).
    std::vector<std::pair<const DUMMY*, uint32_t>> number;
    long lines = 0, bad_lines = 0, unknown_lines = 0;
    // The first answers to due cards in the last SCHEDULE_RETENTION_DAYS days (today
    // included), and how many of them were not "again": the true retention.
    long due_answers = 0, due_recalled = 0;
};

// The schedule of the entries in the list from Root.Next, from the log at log_path (a missing
// log: every entry new). False, with why, when the log exists and cannot be read; s then
// holds every entry as new.
// A long log is replayed by several threads (threads 0: as many as help, at most 6), each
// parsing a part of it and then replaying a part of the cards; the result is the same.
// The cards are replayed with weights, which s keeps for the answers that follow.
bool schedule_build(Schedule& s, const std::string& log_path, long today, std::string* why, int threads = 0,
                    const FsrsWeights& weights = fsrs_default_weights());

// The number of an entry in s.entries; -1 for an entry not in s.
long schedule_number(const Schedule& s, const DUMMY* entry);

// The card of an entry for the language asked (1 or 2); null for an entry not in s.
CardSchedule* schedule_card(Schedule& s, const DUMMY* entry, int asked);

// The entry number of a log line's key; -1 for none.
long schedule_find(const Schedule& s, std::string_view key);

// One answer, as if read from the log.
void schedule_answer(Schedule& s, std::size_t entry_number, int asked, long day, Rating rating, bool repeat);
