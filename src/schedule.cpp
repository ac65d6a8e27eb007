#include "schedule.h"

#include <cstring>

namespace {

// A plain multiplicative hash, eight bytes at a time: the keys are short, and the replay
// looks one up for every line of the log.
uint64_t key_hash(std::string_view k) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ k.size();
    std::size_t i = 0;
    for (; i + 8 <= k.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, k.data() + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t w = 0;
    std::memcpy(&w, k.data() + i, k.size() - i);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

void index_keys(Schedule& s) {
    std::size_t size = 16;
    while (size < 2 * s.keys.size()) size *= 2;
    s.slots.assign(size, 0);
    for (std::size_t i = 0; i < s.keys.size(); ++i) {
        std::size_t at = key_hash(s.keys[i]) & (size - 1);
        while (s.slots[at] != 0) {
            if (s.keys[s.slots[at] - 1] == s.keys[i]) break;  // the same word twice: the first keeps it
            at = (at + 1) & (size - 1);
        }
        if (s.slots[at] == 0) s.slots[at] = uint32_t(i + 1);
    }
}

bool in_window(const Schedule& s, long day) { return day <= s.today && day > s.today - SCHEDULE_RETENTION_DAYS; }

void count_retention(Schedule& s, CardSchedule& c, long due_before, long day, Rating rating) {
    if (day < due_before || !in_window(s, day)) return;
    const bool recalled = rating != Rating::Again;
    ++s.due_answers;
    ++c.due_answers;
    s.due_recalled += recalled;
    c.due_recalled += recalled;
}

// The interval of the last answer, from the state before it.
FsrsState with_interval(const CardSchedule& c) { return fsrs_review(c.before, c.fsrs.last_day, c.rating); }

// The replay's step: the interval is left out unless the retention needs the due day.
void replay(Schedule& s, CardSchedule& c, long day, Rating rating) {
    if (!c.fsrs.is_new()) {
        if (day <= c.fsrs.last_day) return;  // only the first answer of a day counts
        if (in_window(s, day)) count_retention(s, c, with_interval(c).due_day(), day, rating);
    }
    c.before = c.fsrs;
    c.rating = rating;
    c.fsrs = fsrs_remember(c.fsrs, day, rating);
    if (c.first_day < 0) c.first_day = day;
}

}  // namespace

long schedule_find(const Schedule& s, std::string_view key) {
    const std::size_t mask = s.slots.size() - 1;
    for (std::size_t at = key_hash(key) & mask; s.slots[at] != 0; at = (at + 1) & mask) {
        const std::string& k = s.keys[s.slots[at] - 1];
        if (k.size() == key.size() && std::memcmp(k.data(), key.data(), key.size()) == 0) return long(s.slots[at] - 1);
    }
    return -1;
}

void schedule_answer(Schedule& s, std::size_t n, int asked, long day, Rating rating, bool repeat) {
    // Repeats within a run fall on the day of their first answer; they never count.
    if (repeat) return;
    CardSchedule& c = s.cards[2 * n + std::size_t(asked - 1)];
    if (!c.fsrs.is_new()) {
        if (day <= c.fsrs.last_day) return;
        count_retention(s, c, c.fsrs.due_day(), day, rating);
    }
    c.before = c.fsrs;
    c.rating = rating;
    c.fsrs = fsrs_review(c.fsrs, day, rating);
    if (c.first_day < 0) c.first_day = day;
}

bool schedule_build(Schedule& s, const std::string& log_path, long today, std::string* why) {
    s = Schedule{};
    s.today = today;
    for (DUMMY* e = Root.Next; e; e = e->Next) s.entries.push_back(e);
    s.cards.assign(2 * s.entries.size(), CardSchedule{});
    s.keys.reserve(s.entries.size());
    s.number.reserve(s.entries.size());
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
        DUMMY* e = s.entries[i];
        s.keys.push_back(review_log_key(e->Sprache1, e->Artikel1, e->Art));
        s.number.emplace(e, i);
    }
    index_keys(s);

    ReviewLogRead log;
    if (!review_log_read(log_path, &log, why)) return false;
    review_log_each(log.data, &s.bad_lines, [&s](const ReviewRecord& r) {
        ++s.lines;
        const long n = schedule_find(s, r.key);
        if (n < 0) {
            ++s.unknown_lines;
            return;
        }
        if (!r.repeat) replay(s, s.cards[2 * std::size_t(n) + std::size_t(r.asked - 1)], r.day, r.rating);
    });
    for (CardSchedule& c : s.cards)
        if (!c.fsrs.is_new()) c.fsrs = with_interval(c);
    return true;
}

CardSchedule* schedule_card(Schedule& s, const DUMMY* entry, int asked) {
    const auto it = s.number.find(entry);
    return it == s.number.end() ? nullptr : &s.cards[2 * it->second + std::size_t(asked - 1)];
}
