// A year of learning with a simulated learner (learner_sim.h), scheduled three ways: the
// program's FSRS schedule through the code `vokabel-tool learn` runs (the review log written
// and replayed every day), a five-box Leitner schedule, and the program's "difficult"
// selection asked every day. Each day brings up to 20 new words until all are met; the same
// learner and the same seed for the answers in every run.
//
//   simulate [FOLDER]     the review log goes into FOLDER (default: a new one under /tmp)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console.h"
#include "learn.h"
#include "learner_sim.h"
#include "review_log.h"
#include "schedule.h"
#include "test_seams.h"
#include "tool_learn_auswahl.h"
#include "util.h"
#include "vok_db.h"
#include "vokabel.h"

namespace {

constexpr int WORDS = 1000;
constexpr long NEW_A_DAY = 20;
constexpr long DAYS = 365;
constexpr uint64_t SEED = 20270102;

ConsoleScript sink;  // what the store would show, thrown away

struct Run {
    std::vector<SimWord> words = sim_learner(WORDS, SEED);
    long answers = 0;
    // Each word's answers from its own draws, so that every schedule meets the same learner
    // answer for answer; one stream shared by all words would hand a word other draws
    // under each schedule.
    bool answer(std::size_t word, long day) {
        ++answers;
        SimWord& w = words[word];
        return sim_answer(w, day, sim_draw(w));
    }
    // The mean chance of recall over all words on the day after the last one.
    double recalled() const {
        double sum = 0;
        for (const SimWord& w : words) sum += sim_recall(w, DAYS);
        return sum / WORDS;
    }
};

// The words as entries of the store, in its order: entry i is word i.
std::vector<DUMMY*> fresh_store() {
    while (Root.Next) DeleteDatensatz(Root.Next);
    std::strcpy(Lektion, "-");
    for (int i = 0; i < WORDS; ++i) {
        std::snprintf(s1, sizeof s1, "Wort%04d", i);
        std::snprintf(s2, sizeof s2, "word%04d", i);
        std::strcpy(a1, "-");
        std::strcpy(a2, "-");
        std::strcpy(thema, "L1");
        std::strcpy(art, "s");
        anzahl_test = anzahl_fehler = 0;
        last_fehler_flag = -1;
        AddDatensatz();
    }
    std::vector<DUMMY*> list;
    for (DUMMY* e = Root.Next; e; e = e->Next) list.push_back(e);
    return list;
}

long first_day() {
    long d = 0;
    review_day_parse("2027-01-01", &d);
    return d;
}

Run run_fsrs(const std::string& folder) {
    Run r;
    std::vector<DUMMY*> list = fresh_store();
    const std::string log = folder + "/sim.vok.log";
    std::remove(log.c_str());
    std::unordered_map<const DUMMY*, std::size_t> word_of;
    for (std::size_t i = 0; i < list.size(); ++i) word_of[list[i]] = i;
    const long start = first_day();
    for (long day = 0; day < DAYS; ++day) {
        // A run of learn: the log replayed, the due entries, then new ones; every answer logged.
        Schedule plan;
        std::string why;
        if (!schedule_build(plan, log, start + day, &why)) {
            std::fprintf(stderr, "simulate: %s: %s\n", log.c_str(), why.c_str());
            std::exit(1);
        }
        ReviewLogWriter w;
        w.path = log;
        const std::string stamp = review_day_text(start + day) + "T12:00:00+00:00";
        for (DUMMY* e : lern_plan(plan, 1, NEW_A_DAY)) {
            const bool right = r.answer(word_of.at(e), day);
            const ReviewAnswer a{1, e->Sprache1, e->Artikel1, e->Art, right ? Rating::Good : Rating::Again, false};
            if (!review_log_append(w, review_log_line(stamp, a))) {
                std::fprintf(stderr, "simulate: %s: %s\n", log.c_str(), w.why.c_str());
                std::exit(1);
            }
        }
        review_log_close(w);
    }
    return r;
}

Run run_leitner() {
    Run r;
    std::vector<LeitnerCard> cards(WORDS);
    for (long day = 0; day < DAYS; ++day) {
        long new_ones = 0;
        std::vector<std::size_t> today;
        for (std::size_t i = 0; i < cards.size(); ++i)
            if (cards[i].due(day)) today.push_back(i);
        for (std::size_t i = 0; i < cards.size() && new_ones < NEW_A_DAY; ++i)
            if (cards[i].box == 0) {
                today.push_back(i);
                ++new_ones;
            }
        for (std::size_t i : today) leitner_answer(cards[i], day, r.answer(i, day));
    }
    return r;
}

// The program's own selections, judged and counted by the quiz's bookkeeping.
Run run_difficult() {
    Run r;
    std::vector<DUMMY*> list = fresh_store();
    for (long day = 0; day < DAYS; ++day) {
        std::vector<std::size_t> today;
        long new_ones = 0;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (AuswahlSchwierig(list[i])) today.push_back(i);
        for (std::size_t i = 0; i < list.size() && new_ones < NEW_A_DAY; ++i)
            if (AuswahlNotYet(list[i])) {
                today.push_back(i);
                ++new_ones;
            }
        for (std::size_t i : today) {
            const DUMMY before = *list[i];
            BucheAntwort(list[i], before, r.answer(i, day));
        }
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    console_use_script(&sink);
    std::string folder;
    if (argc > 1) {
        folder = argv[1];
    } else {
        char tmpl[] = "/tmp/vokabel-simulate-XXXXXX";
        if (!mkdtemp(tmpl)) return 1;
        folder = tmpl;
    }
    const struct {
        const char* name;
        std::function<Run()> run;
    } schedulers[] = {{"FSRS (learn)", [&folder] { return run_fsrs(folder); }},
                      {"Leitner, 5 boxes", run_leitner},
                      {"difficult, daily", run_difficult}};
    double per_word[3] = {};
    double recalled[3] = {};
    std::printf("%-18s %10s %22s %26s\n", "scheduler", "answers", "recalled on day 365", "answers per word recalled");
    for (int k = 0; k < 3; ++k) {
        const Run r = schedulers[k].run();
        recalled[k] = r.recalled();
        per_word[k] = double(r.answers) / (recalled[k] * WORDS);
        std::printf("%-18s %10ld %21.1f %% %26.2f\n", schedulers[k].name, r.answers, 100 * recalled[k], per_word[k]);
    }
    std::printf("\nFSRS against Leitner, answers per word recalled: %.2f (goal: at most 0.70)\n", per_word[0] / per_word[1]);
    std::printf("FSRS, words recalled on day 365: %.1f %% (goal: at least 85 %%)\n", 100 * recalled[0]);
    return 0;
}
