// The FSRS weights fitted to one learner's answers: kept in a small text file beside the
// review log, named after the vocabulary file as the log is (FILE.weights beside FILE.log).
// The file only saves work: deleting it brings back the published defaults until the next
// fit, and a missing or damaged one never fails a run. Its lines, CR LF:
//
//   vokabel FSRS weights
//   lines 12345                        the log's lines when the fit was made
//   reviews 6789                       the reviews the fit used
//   loss 0.6123 0.4821                 the log loss of the defaults and of these weights
//   weights 0.212 1.2931 ... 0.1542    the 21 weights, each within its bounds
#pragma once

#include <string>

#include "fsrs.h"
#include "fsrs_fit.h"
#include "schedule.h"

// The weights file that belongs to a vocabulary file.
std::string learner_weights_name(const char* vok_file);

struct LearnerWeights {
    FsrsWeights weights;  // the defaults when there is no fit
    bool fitted = false;  // read from a whole file, or just fitted
    long lines = 0;       // the log's lines at the fit
    std::size_t reviews = 0;
    double loss_before = 0, loss_after = 0;
};

// The weights in path; the defaults (fitted false) when it is missing or damaged in any way.
LearnerWeights learner_weights_read(const std::string& path);
// Writes them safely (a temporary file beside path, synced, renamed over it); false with why.
bool learner_weights_write(const std::string& path, const LearnerWeights& lw, std::string* why);

// The counted answers of the entries of s in the log at log_path, each entry and direction a
// card: the answers the schedule counts (the first of a day, no repeats), in the log's order.
// False with why when the log exists and cannot be read.
bool learner_histories(const Schedule& s, const std::string& log_path, FsrsHistories* out, std::string* why);

// Fits the weights to the answers of s's entries in the log at log_path, from the defaults.
// False with why when the log cannot be read; out->fitted is false when there was too little
// to fit (fewer than FSRS_FIT_MIN_REVIEWS reviews).
bool learner_fit(const Schedule& s, const std::string& log_path, LearnerWeights* out, std::string* why);

// learn fits anew by itself once the log has grown by this many lines since the last fit
// (or since it was begun, without a fit).
constexpr long LEARNER_REFIT_LINES = 1000;
bool learner_refit_due(const LearnerWeights& lw, long log_lines);

// What learn does before it asks: the schedule of the loaded list from the vocabulary file's
// log with the learner's weights; when a refit is due, the weights fitted anew, written
// (when write) and the schedule built again with them. *refit tells whether that happened
// (and with what); a weights file that cannot be written is said in *write_why and the
// fitted weights are used all the same. False with why as schedule_build.
struct LearnerRefit {
    bool done = false;
    LearnerWeights fit;
    std::string write_why;  // empty unless the weights could not be written
};
bool learner_schedule(Schedule& s, const char* vok_file, long today, std::string* why, LearnerRefit* refit,
                      bool write = true);
