#include "schedule.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// A plain multiplicative hash, eight bytes at a time: the keys are short, and the replay
// looks one up for every line of the log.
uint64_t key_hash(std::string_view k) {
    const std::size_t n = k.size();
    const char* p = k.data();
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    uint64_t w = 0;
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i) w |= uint64_t(uint8_t(p[i])) << (8 * i);
    } else {
        std::size_t i = 0;
        for (; i + 8 < n; i += 8) {
            std::memcpy(&w, p + i, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        std::memcpy(&w, p + n - 8, 8);  // the last eight, overlapping the ones before
    }
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

// a == b for keys of the same length n, without a call: a replay compares one for every line.
bool same_key(const char* a, const char* b, std::size_t n) {
    if (n < 8) return std::memcmp(a, b, n) == 0;
    uint64_t x, y, diff = 0;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        diff |= x ^ y;
    }
    std::memcpy(&x, a + n - 8, 8);  // the last eight, overlapping
    std::memcpy(&y, b + n - 8, 8);
    return (diff | (x ^ y)) == 0;
}

std::string_view key_of(const Schedule& s, std::size_t i) {
    return std::string_view(s.key_text.data() + s.key_at[i], s.key_at[i + 1] - s.key_at[i]);
}

void index_keys(Schedule& s) {
    std::size_t size = 16;
    while (size < 2 * s.entries.size()) size *= 2;
    s.slots.assign(size, Schedule::Slot{});
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
        const std::string_view key = key_of(s, i);
        const uint64_t h = key_hash(key);
        if (schedule_find(s, key) >= 0) continue;  // the same word twice: the first keeps it
        std::size_t at = h & (size - 1);
        while (s.slots[at].entry_plus_1 != 0) at = (at + 1) & (size - 1);
        s.slots[at] = {uint32_t(i + 1), uint32_t(h >> 32)};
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
FsrsState with_interval(const Schedule& s, const CardSchedule& c) {
    return fsrs_review(c.before, c.fsrs.last_day, c.rating, s.weights);
}

// The replay's step: the interval is left out unless the retention needs the due day.
void replay(Schedule& s, CardSchedule& c, long day, Rating rating) {
    if (!c.fsrs.is_new()) {
        if (day <= c.fsrs.last_day) return;  // only the first answer of a day counts
        if (in_window(s, day)) count_retention(s, c, with_interval(s, c).due_day(), day, rating);
    }
    c.before = c.fsrs;
    c.rating = rating;
    c.fsrs = fsrs_remember(c.fsrs, day, rating, s.weights);
    if (c.first_day < 0) c.first_day = day;
}

}  // namespace

long schedule_find(const Schedule& s, std::string_view key) {
    if (s.slots.empty()) return -1;
    const uint64_t h = key_hash(key);
    const std::size_t mask = s.slots.size() - 1;
    for (std::size_t at = h & mask; s.slots[at].entry_plus_1 != 0; at = (at + 1) & mask) {
        if (s.slots[at].tag != uint32_t(h >> 32)) continue;
        const std::size_t i = s.slots[at].entry_plus_1 - 1;
        const std::size_t from = s.key_at[i];
        if (s.key_at[i + 1] - from == key.size() && same_key(s.key_text.data() + from, key.data(), key.size()))
            return long(i);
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
    c.fsrs = fsrs_review(c.fsrs, day, rating, s.weights);
    if (c.first_day < 0) c.first_day = day;
}

namespace {

// One counted answer of the log, as the parse hands it to the replay.
struct Answer {
    uint32_t card;
    int32_t day;
    Rating rating;
};

struct Part {
    std::string_view text;
    uint32_t cards_per_block = 0;
    std::vector<std::vector<Answer>> answers;  // by the block of cards a thread replays
    long lines = 0, bad = 0, unknown = 0;
    long due_answers = 0, due_recalled = 0;
};

void parse(const Schedule& s, Part& p, std::size_t blocks) {
    p.answers.resize(blocks);
    for (auto& b : p.answers) b.reserve(p.text.size() / 48 / blocks);
    review_log_each(p.text, &p.bad, [&s, &p](const ReviewRecord& r) {
        ++p.lines;
        const long n = schedule_find(s, r.key);
        if (n < 0) {
            ++p.unknown;
        } else if (!r.repeat) {  // repeats within a run fall on the day of their first answer
            const uint32_t card = uint32_t(2 * n + (r.asked - 1));
            p.answers[card / p.cards_per_block].push_back({card, int32_t(r.day), r.rating});
        }
    });
}

// The cards of one block, from every part's answers in the log's order. The answers to cards
// answered before go to FSRS in batches (fsrs_remember_all) of different cards: a card that
// is already waiting in the batch sends the batch off first, so each card's answers stay in
// their order.
void replay_block(Schedule& s, const std::vector<Part>& parts, std::size_t block, uint32_t first, uint32_t last,
                  Part& sums) {
    Schedule mine;  // the retention totals of these cards
    mine.today = s.today;
    mine.weights = s.weights;
    std::vector<uint8_t> waiting(last - first);
    FsrsState* states[FSRS_BATCH];
    long days[FSRS_BATCH];
    Rating ratings[FSRS_BATCH];
    uint32_t cards[FSRS_BATCH];
    std::size_t n = 0;
    const auto send = [&] {
        fsrs_remember_all(states, days, ratings, n, s.weights);
        for (std::size_t i = 0; i < n; ++i) waiting[cards[i] - first] = 0;
        n = 0;
    };
    for (const Part& p : parts)
        for (const Answer& a : p.answers[block]) {
            CardSchedule& c = s.cards[a.card];
            if (c.fsrs.is_new()) {
                replay(mine, c, a.day, a.rating);
                continue;
            }
            if (waiting[a.card - first]) send();
            if (a.day <= c.fsrs.last_day) continue;  // only the first answer of a day counts
            if (in_window(mine, a.day)) count_retention(mine, c, with_interval(mine, c).due_day(), a.day, a.rating);
            c.before = c.fsrs;
            c.rating = a.rating;
            waiting[a.card - first] = 1;
            states[n] = &c.fsrs;
            days[n] = a.day;
            ratings[n] = a.rating;
            cards[n] = a.card;
            if (++n == FSRS_BATCH) send();
        }
    send();
    for (uint32_t c = first; c < last; ++c)
        if (!s.cards[c].fsrs.is_new()) s.cards[c].fsrs = with_interval(s, s.cards[c]);
    sums.due_answers = mine.due_answers;
    sums.due_recalled = mine.due_recalled;
}

constexpr std::size_t BYTES_PER_THREAD = 1 << 20;
constexpr int MAX_THREADS = 6;

}  // namespace

bool schedule_build(Schedule& s, const std::string& log_path, long today, std::string* why, int threads,
                    const FsrsWeights& weights) {
    s = Schedule{};
    s.today = today;
    s.weights = weights;
    for (DUMMY* e = Root.Next; e; e = e->Next) s.entries.push_back(e);
    s.cards.assign(2 * s.entries.size(), CardSchedule{});
    s.number.reserve(s.entries.size());
    s.key_at.reserve(s.entries.size() + 1);
    s.key_text.reserve(24 * s.entries.size());
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
        DUMMY* e = s.entries[i];
        s.key_at.push_back(uint32_t(s.key_text.size()));
        review_log_key_append(s.key_text, e->Sprache1, e->Artikel1, e->Art);
        s.number.emplace(e, i);
    }
    s.key_at.push_back(uint32_t(s.key_text.size()));
    index_keys(s);

    // Several threads each take in the pages of their own part of the log.
    ReviewLogRead log;
    if (!review_log_read(log_path, &log, why, threads == 1)) return false;
    const std::string_view data = log.data;
    if (threads <= 0) {
        const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
        threads = int(std::min<std::size_t>({std::size_t(MAX_THREADS), hw, data.size() / BYTES_PER_THREAD + 1}));
    }

    // The parts end at line ends, so every line is whole in one of them.
    std::vector<Part> parts{std::size_t(threads)};
    std::size_t from = 0;
    for (int t = 0; t < threads; ++t) {
        std::size_t to = t + 1 == threads ? data.size() : std::max(from, data.size() * std::size_t(t + 1) / std::size_t(threads));
        if (to < data.size()) {
            const std::size_t lf = data.find('\n', to);
            to = lf == std::string_view::npos ? data.size() : lf + 1;
        }
        parts[std::size_t(t)].text = data.substr(from, to - from);
        from = to;
    }
    const auto each_thread = [threads](const std::function<void(int)>& work) {
        std::vector<std::thread> pool;
        for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
        work(0);
        for (std::thread& th : pool) th.join();
    };
    // Each thread replays a block of cards of its own (blocks, so that no two threads write
    // to the same cache line but at the edges); the parse sorts the answers by block.
    const uint32_t cards = uint32_t(s.cards.size());
    const uint32_t per_block = std::max<uint32_t>(1, (cards + uint32_t(threads) - 1) / uint32_t(threads));
    for (Part& p : parts) p.cards_per_block = per_block;
    each_thread([&](int t) {
        if (threads > 1) review_log_prefault(parts[std::size_t(t)].text);
        parse(s, parts[std::size_t(t)], std::size_t(threads));
    });
    std::vector<Part> sums{std::size_t(threads)};
    each_thread([&](int t) {
        const uint32_t first = std::min(cards, per_block * uint32_t(t));
        replay_block(s, parts, std::size_t(t), first, std::min(cards, first + per_block), sums[std::size_t(t)]);
    });
    for (int t = 0; t < threads; ++t) {
        s.lines += parts[std::size_t(t)].lines;
        s.bad_lines += parts[std::size_t(t)].bad;
        s.unknown_lines += parts[std::size_t(t)].unknown;
        s.due_answers += sums[std::size_t(t)].due_answers;
        s.due_recalled += sums[std::size_t(t)].due_recalled;
    }
    return true;
}

CardSchedule* schedule_card(Schedule& s, const DUMMY* entry, int asked) {
    const auto it = s.number.find(entry);
    return it == s.number.end() ? nullptr : &s.cards[2 * it->second + std::size_t(asked - 1)];
}
