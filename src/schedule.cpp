#include "schedule.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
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

std::size_t address_hash(const DUMMY* e) {
    const uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(e)) * 0x9E3779B97F4A7C15ull;
    return std::size_t(h >> 20);
}

std::string_view key_of(const Schedule& s, std::size_t i) {
    return std::string_view(s.key_text.data() + s.key_at[i], s.key_at[i + 1] - s.key_at[i]);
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

namespace {

long find_hashed(const Schedule& s, std::string_view key, uint64_t h) {
    const std::size_t mask = s.slots.size() - 1;
    for (std::size_t at = h & mask; s.slots[at].entry_plus_1 != 0; at = (at + 1) & mask) {
        const Schedule::Slot& slot = s.slots[at];
        if (slot.tag == uint32_t(h >> 32) && slot.key_size == key.size() &&
            same_key(s.key_text.data() + slot.key_from, key.data(), key.size()))
            return long(slot.entry_plus_1) - 1;
    }
    return -1;
}

}  // namespace

long schedule_find(const Schedule& s, std::string_view key) {
    if (s.slots.empty()) return -1;
    return find_hashed(s, key, key_hash(key));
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
    int32_t day_and_rating;  // day * 8 + verdict: eight bytes an answer
    Answer(uint32_t c, long day, Rating r) : card(c), day_and_rating(int32_t(day * 8 + int(r))) {}
    Rating rating() const { return Rating(day_and_rating & 7); }
    long day() const { return (day_and_rating - (day_and_rating & 7)) / 8; }
};

struct Part {
    std::size_t from = 0, to = 0;  // the lines that begin there, in the log
    int error = 0;
    unsigned block_shift = 0;  // a card's block: card >> block_shift
    std::vector<std::vector<Answer>> answers;  // by the block of cards a thread replays
    long lines = 0, bad = 0, unknown = 0;
    long due_answers = 0, due_recalled = 0;
};

void parse(const Schedule& s, const ReviewLogFile& log, Part& p, std::size_t blocks) {
    p.answers.resize(blocks);
    for (auto& b : p.answers) b.reserve((p.to - p.from) / 48 / blocks);
    thread_local std::string buffer;  // one for all the pieces a thread reads
    ReviewLogPiece piece(log, p.from, p.to, buffer);
    // A batch of lines at a time: their keys' slots, then the keys in the slots, are asked
    // of the memory for all of them before the first is compared, so that the waits overlap.
    constexpr std::size_t BATCH = 64;
    ReviewRecord batch[BATCH];
    uint64_t hash[BATCH];
    const std::size_t mask = s.slots.size() - 1;
    std::string_view lines;
    while (piece.next(&lines)) {
        for (std::size_t pos = 0; pos < lines.size();) {
            const std::size_t n = review_log_next(lines, &pos, &p.bad, batch, BATCH);
            p.lines += long(n);
            for (std::size_t i = 0; i < n; ++i) {
                hash[i] = key_hash(batch[i].key);
                __builtin_prefetch(&s.slots[hash[i] & mask]);
            }
            for (std::size_t i = 0; i < n; ++i)
                __builtin_prefetch(s.key_text.data() + s.slots[hash[i] & mask].key_from);
            for (std::size_t i = 0; i < n; ++i) {
                const ReviewRecord& r = batch[i];
                const long e = find_hashed(s, r.key, hash[i]);
                if (e < 0) {
                    ++p.unknown;
                } else if (!r.repeat) {  // repeats within a run fall on the day of their first answer
                    const uint32_t card = uint32_t(2 * e + (r.asked - 1));
                    p.answers[card >> p.block_shift].emplace_back(card, r.day, r.rating);
                }
            }
        }
    }
    p.error = piece.error;
    if (buffer.capacity() > (std::size_t(1) << 20)) std::string().swap(buffer);  // grown for a very long line
}

// The cards of one block, from every part's answers in the log's order. The answers to cards
// answered before go to FSRS in batches (fsrs_remember_all) of different cards: a card that
// is already waiting in the batch sends the batch off first, so each card's answers stay in
// their order.
void replay_block(Schedule& s, std::vector<Part>& parts, std::size_t block, uint32_t first, uint32_t last,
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
            const long day = a.day();
            const Rating rating = a.rating();
            CardSchedule& c = s.cards[a.card];
            if (c.fsrs.is_new()) {
                replay(mine, c, day, rating);
                continue;
            }
            if (waiting[a.card - first]) send();
            if (day <= c.fsrs.last_day) continue;  // only the first answer of a day counts
            if (in_window(mine, day)) count_retention(mine, c, with_interval(mine, c).due_day(), day, rating);
            c.before = c.fsrs;
            c.rating = rating;
            waiting[a.card - first] = 1;
            states[n] = &c.fsrs;
            days[n] = day;
            ratings[n] = rating;
            cards[n] = a.card;
            if (++n == FSRS_BATCH) send();
        }
    send();
    // The block's answers are done with: given back here, by the threads side by side.
    for (Part& p : parts) std::vector<Answer>().swap(p.answers[block]);
    // The interval of each card's last answer, from the state before it (the state after it
    // is the one fsrs_review gives, but for the interval), a batch of cards at a time.
    const FsrsState* before[FSRS_BATCH];
    long intervals[FSRS_BATCH];
    for (uint32_t from = first; from < last;) {
        n = 0;
        for (; from < last && n < FSRS_BATCH; ++from) {
            const CardSchedule& c = s.cards[from];
            if (c.fsrs.is_new()) continue;
            before[n] = &c.before;
            days[n] = c.fsrs.last_day;
            ratings[n] = c.rating;
            cards[n++] = from;
        }
        fsrs_intervals_all(before, days, ratings, intervals, n, s.weights);
        for (std::size_t i = 0; i < n; ++i) s.cards[cards[i]].fsrs.interval = intervals[i];
    }
    n = 0;
    sums.due_answers = mine.due_answers;
    sums.due_recalled = mine.due_recalled;
}

constexpr std::size_t BYTES_PER_THREAD = 1 << 20;
constexpr int MAX_THREADS = 6;
constexpr std::size_t PIECES_PER_THREAD = 4;

// Open addressing at most half full.
std::size_t table_size(std::size_t entries) {
    std::size_t size = 16;
    while (size < 2 * entries) size *= 2;
    return size;
}

void index_keys(Schedule& s) {
    s.key_at.reserve(s.entries.size() + 1);
    s.key_text.reserve(24 * s.entries.size());
    for (const DUMMY* e : s.entries) {
        s.key_at.push_back(uint32_t(s.key_text.size()));
        review_log_key_append(s.key_text, e->Sprache1, e->Artikel1, e->Art);
    }
    s.key_at.push_back(uint32_t(s.key_text.size()));
    const std::size_t size = table_size(s.entries.size());
    s.slots.assign(size, Schedule::Slot{});
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
        const std::string_view key = key_of(s, i);
        const uint64_t h = key_hash(key);
        if (schedule_find(s, key) >= 0) continue;  // the same word twice: the first keeps it
        std::size_t at = h & (size - 1);
        while (s.slots[at].entry_plus_1 != 0) at = (at + 1) & (size - 1);
        s.slots[at] = {uint32_t(i + 1), uint32_t(h >> 32), s.key_at[i], uint32_t(key.size())};
    }
}

// The cards, all new.
void make_cards(Schedule& s) { s.cards.assign(2 * s.entries.size(), CardSchedule{}); }

// The entries' numbers by their addresses.
void number_entries(Schedule& s) {
    s.number.assign(table_size(s.entries.size()), {nullptr, 0});
    const std::size_t mask = s.number.size() - 1;
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
        std::size_t at = address_hash(s.entries[i]) & mask;
        while (s.number[at].first) at = (at + 1) & mask;
        s.number[at] = {s.entries[i], uint32_t(i)};
    }
}

// The threads of a replay wait here for each other between its steps. They wait awake,
// looking again and again for a while before they yield: the waits are short, and a thread
// that yields on a busy machine can lose its processor for longer than a whole step takes.
class Barrier {
  public:
    explicit Barrier(int count) : count_(count) {}
    void wait() {
        const unsigned round = round_.load(std::memory_order_acquire);
        if (waiting_.fetch_add(1, std::memory_order_acq_rel) + 1 == count_) {
            waiting_.store(0, std::memory_order_relaxed);
            round_.fetch_add(1, std::memory_order_release);
            return;
        }
        for (long looks = 0; round_.load(std::memory_order_acquire) == round; ++looks) {
            if (looks < LOOKS_BEFORE_YIELDING) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            } else {
                std::this_thread::yield();
            }
        }
    }

  private:
    static constexpr long LOOKS_BEFORE_YIELDING = 1 << 15;  // a millisecond or two
    const int count_;
    std::atomic<int> waiting_{0};
    std::atomic<unsigned> round_{0};
};

}  // namespace

bool schedule_build(Schedule& s, const std::string& log_path, long today, std::string* why, int threads,
                    const FsrsWeights& weights) {
    s = Schedule{};
    s.today = today;
    s.weights = weights;
    for (DUMMY* e = Root.Next; e; e = e->Next) s.entries.push_back(e);
    ReviewLogFile log;
    if (!review_log_open(log_path, &log, why)) {
        index_keys(s);
        make_cards(s);
        number_entries(s);
        return false;
    }
    if (threads <= 0) {
        const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
        threads = int(std::min<std::size_t>({std::size_t(MAX_THREADS), hw, log.size / BYTES_PER_THREAD + 1}));
    }

    // The log is cut into more parts than there are threads, and the cards into more blocks,
    // each thread taking the next part (then block) as it gets through one: a thread that the
    // system holds up for a while leaves its share to the others. Each part reads the lines
    // that begin in it. Each block of cards is replayed by one thread (blocks, so that no two
    // threads write to the same cache line but at the edges); the parse sorts the answers
    // by block. A block holds a power of two of cards, so that a card's block is a shift
    // away; there are at most as many blocks as parts, and at least half as many.
    const std::size_t pieces = threads == 1 ? 1 : std::size_t(threads) * PIECES_PER_THREAD;
    const uint32_t cards = uint32_t(2 * s.entries.size());
    unsigned shift = 0;
    while ((std::size_t(1) << shift) * pieces < cards) ++shift;
    const uint32_t per_block = uint32_t(1) << shift;
    const std::size_t blocks = std::max<std::size_t>(1, (std::size_t(cards) + per_block - 1) >> shift);
    std::vector<Part> parts{pieces}, sums{blocks};
    for (std::size_t t = 0; t < pieces; ++t) {
        parts[t].from = log.size * t / pieces;
        parts[t].to = log.size * (t + 1) / pieces;
        parts[t].block_shift = shift;
    }
    // The steps, each begun when every thread is through the one before: the keys and their
    // index beside the cards and the entries' numbers, the parse, the replay.
    Barrier barrier(threads);
    std::atomic<std::size_t> next_part{0}, next_block{0};
    std::atomic<int> error{0};
    // The first step's three tasks go to whichever threads are there first (the system can
    // be slow to start a thread): the longest first.
    void (*const prepare[])(Schedule&) = {make_cards, index_keys, number_entries};
    std::atomic<std::size_t> next_task{0};
    const auto work = [&] {
        for (std::size_t k; (k = next_task.fetch_add(1, std::memory_order_relaxed)) < std::size(prepare);) prepare[k](s);
        barrier.wait();
        for (std::size_t i; (i = next_part.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
            parse(s, log, parts[i], blocks);
            if (parts[i].error) error.store(parts[i].error, std::memory_order_relaxed);
        }
        barrier.wait();
        if (error.load(std::memory_order_relaxed)) return;
        for (std::size_t b; (b = next_block.fetch_add(1, std::memory_order_relaxed)) < blocks;) {
            const uint32_t first = std::min(cards, per_block * uint32_t(b));
            replay_block(s, parts, b, first, std::min(cards, first + per_block), sums[b]);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& th : pool) th.join();
    if (error) {
        *why = std::strerror(error);
        return false;
    }
    for (const Part& p : parts) {
        s.lines += p.lines;
        s.bad_lines += p.bad;
        s.unknown_lines += p.unknown;
    }
    for (const Part& b : sums) {
        s.due_answers += b.due_answers;
        s.due_recalled += b.due_recalled;
    }
    return true;
}

long schedule_number(const Schedule& s, const DUMMY* entry) {
    if (s.number.empty()) return -1;
    const std::size_t mask = s.number.size() - 1;
    for (std::size_t at = address_hash(entry) & mask; s.number[at].first; at = (at + 1) & mask)
        if (s.number[at].first == entry) return long(s.number[at].second);
    return -1;
}

CardSchedule* schedule_card(Schedule& s, const DUMMY* entry, int asked) {
    const long n = schedule_number(s, entry);
    return n < 0 ? nullptr : &s.cards[2 * std::size_t(n) + std::size_t(asked - 1)];
}
