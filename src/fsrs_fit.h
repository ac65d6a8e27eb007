// Fitting FSRS's weights to a learner's own answers: the weights under which the schedule's
// predicted chance of recall best matches what was recalled, by the log loss (binary cross
// entropy) over every counted answer that follows an earlier one. First the first
// stabilities, one per first verdict, each from the answers that followed it; then gradient
// descent (Adam, in batches of cards, the rate falling along a cosine) over all weights, each
// kept within its bounds. Pure functions, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fsrs.h"

// The counted answers of many cards, card by card: card c's are answers[first[c]] up to
// answers[first[c + 1]], on days that rise strictly (one counted answer a day).
struct FsrsHistories {
    struct Answer {
        long day;
        Rating rating;
    };
    std::vector<Answer> answers;
    std::vector<std::size_t> first{0};
    std::size_t cards() const { return first.size() - 1; }
    // Appends a card's answers; a card without any is left out.
    void add(const Answer* a, std::size_t n);
    // The answers the loss counts: every answer but a card's first.
    std::size_t reviews() const { return answers.size() - cards(); }
};

// Fewer reviews than this and the weights are not fitted: the defaults stay.
constexpr std::size_t FSRS_FIT_MIN_REVIEWS = 400;

// Each weight's bounds, as FSRS sets them.
extern const double FSRS_WEIGHT_MIN[FSRS_WEIGHT_COUNT];
extern const double FSRS_WEIGHT_MAX[FSRS_WEIGHT_COUNT];

// The mean log loss of the weights over h's reviews (0 without any).
double fsrs_log_loss(const FsrsHistories& h, const FsrsWeights& weights);

struct FsrsFit {
    FsrsWeights weights;  // the start when there was too little to fit, or nothing better
    bool fitted = false;  // weights came from the answers
    std::size_t reviews = 0;
    double loss_before = 0, loss_after = 0;  // of the start and of weights
};

// The fitted weights from start (the defaults unless told). The same answers always give the
// same weights.
FsrsFit fsrs_fit(const FsrsHistories& h, const FsrsWeights& start = fsrs_default_weights());
