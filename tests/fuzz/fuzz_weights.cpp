// Bytes as the weights file beside the review log.
//
// Whatever it holds, the reader gives the defaults or weights within their bounds; weights it
// takes write back to a file that reads the same; and the schedule under them keeps every
// memory state within its bounds.
#include <cmath>
#include <cstdint>
#include <string>

#include "checks.h"
#include "learner_weights.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string dir = fuzz_scratch_dir();
    const std::string path = dir + "/f.vok.weights";
    fuzz_write_file(path, data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const LearnerWeights lw = learner_weights_read(path);
    for (int i = 0; i < FSRS_WEIGHT_COUNT; ++i)
        FUZZ_CHECK(lw.weights.w[i] >= FSRS_WEIGHT_MIN[i] && lw.weights.w[i] <= FSRS_WEIGHT_MAX[i], printable(text));
    if (!lw.fitted) {
        for (int i = 0; i < FSRS_WEIGHT_COUNT; ++i) FUZZ_CHECK(lw.weights.w[i] == FSRS_DEFAULT_WEIGHTS[i], printable(text));
        return 0;
    }
    std::string why;
    FUZZ_CHECK(learner_weights_write(path, lw, &why), why);
    const LearnerWeights back = learner_weights_read(path);
    FUZZ_CHECK(back.fitted && back.lines == lw.lines && back.reviews == lw.reviews, printable(text));
    for (int i = 0; i < FSRS_WEIGHT_COUNT; ++i) FUZZ_CHECK(back.weights.w[i] == lw.weights.w[i], printable(text));

    // A card answered every verdict at spacings from a day to years.
    FsrsState st;
    long day = 0;
    for (int k = 0; k < 40; ++k) {
        day += 1 + (k * 37) % 400;
        st = fsrs_review(st, day, Rating(1 + (k * 7) % 4), lw.weights);
        FUZZ_CHECK(std::isfinite(st.stability) && st.stability >= 0.001 && st.stability <= 36500, printable(text));
        FUZZ_CHECK(st.difficulty >= 1 && st.difficulty <= 10, printable(text));
        // The longest interval, and the verdicts' intervals kept apart above it (hard, good
        // and easy each a day past the one before).
        FUZZ_CHECK(st.interval >= 1 && st.interval <= 36500 + 3, printable(text));
        const double r = fsrs_recall_on(st, day + st.interval, lw.weights);
        FUZZ_CHECK(r >= 0 && r <= 1, printable(text));
    }
    return 0;
}
