// The review log's reader and the schedule's replay on arbitrary bytes as the log.
//
// Every line that ends is taken or counted bad, the last one without its end is counted bad;
// the replay in one thread and in three agree; every state stays within its bounds.
#include <cmath>
#include <cstdint>
#include <string>

#include "checks.h"
#include "schedule.h"
#include "test_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool ready = false;
    static std::string log;
    if (!ready) {
        reset_program_state();
        append_entry(Fields("Haus", "house").a1("das").a2("the").thema("L1").art("Sub."));
        append_entry(Fields("gr\201n", "green").a1("-").a2("-").thema("L1").art("Adj."));
        append_entry(Fields("Bank,Ufer", "bank").a1("die").a2("-").thema("L2").art("Sub."));
        log = fuzz_scratch_dir() + "/f.vok.log";
        ready = true;
    }
    fuzz_write_file(log, data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    long ends = 0;
    for (char c : text) ends += c == '\n';
    const long torn = !text.empty() && text.back() != '\n';

    long today = 0;
    review_day_parse("2027-06-01", &today);
    Schedule one, three;
    std::string why;
    FUZZ_CHECK(schedule_build(one, log, today, &why, 1), why);
    FUZZ_CHECK(schedule_build(three, log, today, &why, 3), why);
    FUZZ_CHECK(one.lines + one.bad_lines == ends + torn, printable(text));
    FUZZ_CHECK(one.unknown_lines <= one.lines, "");
    FUZZ_CHECK(one.lines == three.lines && one.bad_lines == three.bad_lines, printable(text));
    FUZZ_CHECK(one.due_answers == three.due_answers && one.due_recalled == three.due_recalled, "");
    FUZZ_CHECK(one.due_recalled <= one.due_answers, "");
    for (std::size_t c = 0; c < one.cards.size(); ++c) {
        const FsrsState& a = one.cards[c].fsrs;
        const FsrsState& b = three.cards[c].fsrs;
        FUZZ_CHECK(a.reviews == b.reviews && a.stability == b.stability && a.difficulty == b.difficulty &&
                       a.due_day() == b.due_day(),
                   printable(text));
        if (a.is_new()) continue;
        FUZZ_CHECK(std::isfinite(a.stability) && a.stability >= 0.001 && a.stability <= 36500, "");
        FUZZ_CHECK(a.difficulty >= 1 && a.difficulty <= 10, "");
        FUZZ_CHECK(a.interval >= 1 && a.interval <= 36500, "");
        const double r = fsrs_recall_on(a, today);
        FUZZ_CHECK(r >= 0 && r <= 1, "");
    }
    return 0;
}
