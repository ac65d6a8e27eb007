/*
 * Keeps one learner's fitted FSRS weights in a small text file and decides when to fit them anew.
 * learner_schedule drives the rest: it reads the weights, builds the schedule with them, and
 * compares the log's line count with the one stored at the last fit. When a refit is due, the log
 * is split into one answer history per card, the fit runs over these, and the schedule is built a
 * second time with the result. The reader accepts only the exact layout that the writer produces,
 * so the two must change together.
 */
#include "learner_weights.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

const char* const HEAD = "vokabel FSRS weights";

// A double as the shortest text that reads back as the same number, whatever the locale.
std::string number_text(double v) {
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // r.ec needs no check.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// "key v1 v2 ...": the values after key; false for another key or a value that is no number.
bool values_of(const std::string& line, const char* key, std::vector<double>* out) {
    out->clear();
    const std::size_t k = std::strlen(key);
    if (line.compare(0, k, key) != 0 || line.size() <= k || line[k] != ' ') return false;
    const char* p = line.data() + k;
    const char* end = line.data() + line.size();
    while (p < end) {
        // Exactly one blank stands before each number. from_chars skips no blanks, so a doubled or
        // trailing one makes the line invalid.
        if (*p != ' ') return false;
        ++p;
        double v = 0;
        const auto r = std::from_chars(p, end, v);
        if (r.ec != std::errc() || !std::isfinite(v)) return false;
        out->push_back(v);
        p = r.ptr;
    }
    return !out->empty();
}

// Up to 1e15 a double holds every whole number exactly, so the later casts to long and size_t lose
// nothing.
bool whole_count(double v) { return v >= 0 && v <= 1e15 && v == std::floor(v); }

}  // namespace

std::string learner_weights_name(const char* vok_file) { return std::string(vok_file) + ".weights"; }

LearnerWeights learner_weights_read(const std::string& path) {
    const LearnerWeights none;
    std::ifstream in(path, std::ios::binary);
    if (!in) return none;
    std::vector<std::string> lines;
    std::string line;
    // Tries for a sixth line, so that a file with extra lines fails the count below.
    while (lines.size() < 6 && std::getline(in, line)) {
        if (line.empty() || line.back() != '\r') return none;
        line.pop_back();
        lines.push_back(line);
    }
    if (lines.size() != 5 || in.peek() != std::char_traits<char>::eof() || lines[0] != HEAD) return none;
    std::vector<double> n, r, loss, w;
    if (!values_of(lines[1], "lines", &n) || n.size() != 1 || !whole_count(n[0])) return none;
    if (!values_of(lines[2], "reviews", &r) || r.size() != 1 || !whole_count(r[0])) return none;
    if (!values_of(lines[3], "loss", &loss) || loss.size() != 2) return none;
    if (!values_of(lines[4], "weights", &w) || w.size() != std::size_t(FSRS_WEIGHT_COUNT)) return none;
    double ws[FSRS_WEIGHT_COUNT];
    for (int i = 0; i < FSRS_WEIGHT_COUNT; ++i) {
        if (!(w[std::size_t(i)] >= FSRS_WEIGHT_MIN[i] && w[std::size_t(i)] <= FSRS_WEIGHT_MAX[i])) return none;
        ws[i] = w[std::size_t(i)];
    }
    // Filled only after all checks have passed: a damaged file never yields a mix of its own
    // weights and the defaults.
    LearnerWeights out;
    out.weights = FsrsWeights(ws);
    out.fitted = true;
    out.lines = long(n[0]);
    out.reviews = std::size_t(r[0]);
    out.loss_before = loss[0];
    out.loss_after = loss[1];
    return out;
}

bool learner_weights_write(const std::string& path, const LearnerWeights& lw, std::string* why) {
    std::string text = std::string(HEAD) + "\r\n";
    text += "lines " + std::to_string(lw.lines) + "\r\n";
    text += "reviews " + std::to_string(lw.reviews) + "\r\n";
    text += "loss " + number_text(lw.loss_before) + " " + number_text(lw.loss_after) + "\r\n";
    text += "weights";
    for (double v : lw.weights.w) text += " " + number_text(v);
    text += "\r\n";

    // In the same folder, so the rename stays within one file system; the process id keeps two
    // running programs from sharing a temporary file.
    const std::string tmp = path + ".tmp" + std::to_string(long(::getpid()));
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    int err = 0;
    std::size_t done = 0;
    while (!err && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A short write goes on from done; a write of nothing counts as EIO, else the loop might
        // never end.
        if (n <= 0) err = n < 0 ? errno : EIO;
        else done += std::size_t(n);
    }
    // Synced before the rename, so that the name never stands for contents that have not reached
    // the disk. The first error is the one kept.
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmp.c_str());
        *why = std::strerror(err);
        return false;
    }
    return true;
}

bool learner_histories(const Schedule& s, const std::string& log_path, FsrsHistories* out, std::string* why) {
    *out = FsrsHistories{};
    ReviewLogRead log;
    if (!review_log_read(log_path, &log, why)) return false;
    // Each card's answers as the schedule counts them: fsrs_remember passes over what does
    // not count, and the states here only tell which answers those are.
    std::vector<std::vector<FsrsHistories::Answer>> cards(s.cards.size());
    std::vector<FsrsState> state(s.cards.size());
    long bad = 0;
    review_log_each(log.data, &bad, [&](const ReviewRecord& r) {
        if (r.repeat) return;
        const long n = schedule_find(s, r.key);
        if (n < 0) return;
        // Two cards per entry, side by side: entry 3 has card 6 for asked 1 and card 7 for asked
        // 2.
        const std::size_t c = 2 * std::size_t(n) + std::size_t(r.asked - 1);
        const FsrsState next = fsrs_remember(state[c], r.day, r.rating);
        // An unchanged review count means fsrs_remember passed over the answer, so it stays out of
        // the history too.
        if (next.reviews == state[c].reviews) return;
        state[c] = next;
        cards[c].push_back({r.day, r.rating});
    });
    // The log mixes the cards, so the histories are handed over only once it is read to the end.
    for (const auto& c : cards) out->add(c.data(), c.size());
    return true;
}

// s must already be built from this log: its cards size the histories, and its line count is
// stored as the mark for the next refit.
bool learner_fit(const Schedule& s, const std::string& log_path, LearnerWeights* out, std::string* why) {
    FsrsHistories h;
    if (!learner_histories(s, log_path, &h, why)) return false;
    const FsrsFit fit = fsrs_fit(h);
    *out = LearnerWeights{};
    out->weights = fit.weights;
    out->fitted = fit.fitted;
    out->lines = s.lines;
    out->reviews = fit.reviews;
    out->loss_before = fit.loss_before;
    out->loss_after = fit.loss_after;
    return true;
}

// Without a fit lines is 0, so the first is due at 1000 lines; after a fit at 2300 the next is due
// at 3300.
bool learner_refit_due(const LearnerWeights& lw, long log_lines) { return log_lines >= lw.lines + LEARNER_REFIT_LINES; }

bool learner_schedule(Schedule& s, const char* vok_file, long today, std::string* why, LearnerRefit* refit, bool write) {
    *refit = LearnerRefit{};
    const std::string log_path = review_log_name(vok_file), weights_path = learner_weights_name(vok_file);
    const LearnerWeights lw = learner_weights_read(weights_path);
    if (!schedule_build(s, log_path, today, why, 0, lw.weights)) return false;
    if (!learner_refit_due(lw, s.lines)) return true;
    LearnerWeights fit;
    std::string fit_why;
    // A failed or too small fit is no error: the schedule built above stands, and with no new line
    // count stored the next call tries again.
    if (!learner_fit(s, log_path, &fit, &fit_why) || !fit.fitted) return true;
    refit->done = true;
    refit->fit = fit;
    // With write false the file keeps its old line count, so a later call finds the refit due
    // again.
    if (write) learner_weights_write(weights_path, fit, &refit->write_why);
    return schedule_build(s, log_path, today, why, 0, fit.weights);
}
