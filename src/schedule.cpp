#include "schedule.h"

namespace {

void count_retention(Schedule& s, CardSchedule& c, long day, Rating rating) {
    if (c.fsrs.is_new() || day < c.fsrs.due_day()) return;
    if (day > s.today || day <= s.today - SCHEDULE_RETENTION_DAYS) return;
    const bool recalled = rating != Rating::Again;
    ++s.due_answers;
    ++c.due_answers;
    s.due_recalled += recalled;
    c.due_recalled += recalled;
}

}  // namespace

void schedule_answer(Schedule& s, std::size_t n, int asked, long day, Rating rating, bool repeat) {
    // Repeats within a run fall on the day of their first answer; they never count.
    if (repeat) return;
    CardSchedule& c = s.cards[2 * n + std::size_t(asked - 1)];
    if (!c.fsrs.is_new() && day <= c.fsrs.last_day) return;
    count_retention(s, c, day, rating);
    c.fsrs = fsrs_review(c.fsrs, day, rating);
    if (c.first_day < 0) c.first_day = day;
}

bool schedule_build(Schedule& s, const std::string& log_path, long today, std::string* why) {
    s = Schedule{};
    s.today = today;
    for (DUMMY* e = Root.Next; e; e = e->Next) s.entries.push_back(e);
    s.cards.assign(2 * s.entries.size(), CardSchedule{});
    s.keys.reserve(s.entries.size());
    s.index.reserve(s.entries.size());
    s.number.reserve(s.entries.size());
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
        DUMMY* e = s.entries[i];
        s.keys.push_back(review_log_key(e->Sprache1, e->Artikel1, e->Art));
        s.number.emplace(e, i);
    }
    // After the vector is complete, so that the views stay valid.
    for (std::size_t i = 0; i < s.keys.size(); ++i) s.index.emplace(s.keys[i], i);

    ReviewLogRead log;
    if (!review_log_read(log_path, &log, why)) return false;
    review_log_each(log.data, &s.bad_lines, [&s](const ReviewRecord& r) {
        ++s.lines;
        const auto it = s.index.find(r.key);
        if (it == s.index.end()) {
            ++s.unknown_lines;
            return;
        }
        schedule_answer(s, it->second, r.asked, r.day, r.rating, r.repeat);
    });
    return true;
}

CardSchedule* schedule_card(Schedule& s, const DUMMY* entry, int asked) {
    const auto it = s.number.find(entry);
    return it == s.number.end() ? nullptr : &s.cards[2 * it->second + std::size_t(asked - 1)];
}
