// A year of learning with a simulated learner (learner_sim.h), scheduled four ways: the
// program's FSRS schedule through the code `vokabel-tool learn` runs (the review log written
// and replayed every day), once with the published default weights and once with the
// weights fitted to the learner's own log as learn fits them by itself; a five-box Leitner
// schedule; and the program's "difficult" selection asked every day. Each day brings up to 20 new words until all are met; the same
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
#include "learner_weights.h"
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
    long answers = 0, right = 0;
    long fits = 0;  // FSRS with fitting: the fits, the last one's log loss and the defaults'
    double fitted_loss = 0, default_loss = 0;
    // Each word's answers from its own draws, so that every schedule meets the same learner
    // answer for answer; one stream shared by all words would hand a word other draws
    // under each schedule.
    bool answer(std::size_t word, long day) {
        ++answers;
        SimWord& w = words[word];
        const bool ok = sim_answer(w, day, sim_draw(w));
        right += ok;
        return ok;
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

// fitting: learn's own way to the schedule (learner_schedule: the weights file read, and
// fitted anew when the log has grown enough); else the defaults throughout.
Run run_fsrs(const std::string& folder, bool fitting) {
    Run r;
    std::vector<DUMMY*> list = fresh_store();
    const std::string vok = folder + "/sim.vok", log = review_log_name(vok.c_str());
    std::remove(log.c_str());
    std::remove(learner_weights_name(vok.c_str()).c_str());
    std::unordered_map<const DUMMY*, std::size_t> word_of;
    for (std::size_t i = 0; i < list.size(); ++i) word_of[list[i]] = i;
    const long start = first_day();
    for (long day = 0; day < DAYS; ++day) {
        // A run of learn: the log replayed, the due entries, then new ones; every answer logged.
        Schedule plan;
        std::string why;
        LearnerRefit refit;
        if (fitting ? !learner_schedule(plan, vok.c_str(), start + day, &why, &refit)
                    : !schedule_build(plan, log, start + day, &why)) {
            std::fprintf(stderr, "simulate: %s: %s\n", log.c_str(), why.c_str());
            std::exit(1);
        }
        if (!refit.write_why.empty()) {
            std::fprintf(stderr, "simulate: %s\n", refit.write_why.c_str());
            std::exit(1);
        }
        if (refit.done) {
            ++r.fits;
            r.fitted_loss = refit.fit.loss_after;
            r.default_loss = refit.fit.loss_before;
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
    } schedulers[] = {{"FSRS, defaults", [&folder] { return run_fsrs(folder, false); }},
                      {"FSRS, fitted", [&folder] { return run_fsrs(folder, true); }},
                      {"Leitner, 5 boxes", run_leitner},
                      {"difficult, daily", run_difficult}};
    constexpr int N = 4, LEITNER = 2;
    double per_word[N] = {};
    double recalled[N] = {};
    Run fitted;
    std::printf("%-18s %10s %10s %22s %26s\n", "scheduler", "answers", "right", "recalled on day 365",
                "answers per word recalled");
    for (int k = 0; k < N; ++k) {
        const Run r = schedulers[k].run();
        if (k == 1) fitted = r;
        recalled[k] = r.recalled();
        per_word[k] = double(r.answers) / (recalled[k] * WORDS);
        std::printf("%-18s %10ld %9.1f %% %21.1f %% %26.2f\n", schedulers[k].name, r.answers,
                    100.0 * double(r.right) / double(r.answers), 100 * recalled[k], per_word[k]);
    }
    std::printf("\nFSRS with fitting: %ld fits, the last one's log loss %.4f (the defaults' %.4f)\n", fitted.fits,
                fitted.fitted_loss, fitted.default_loss);
    for (int k = 0; k < 2; ++k) {
        std::printf("%s against Leitner, answers per word recalled: %.2f (goal: at most 0.70)\n", schedulers[k].name,
                    per_word[k] / per_word[LEITNER]);
        std::printf("%s, words recalled on day 365: %.1f %% (goal: at least 85 %%)\n", schedulers[k].name,
                    100 * recalled[k]);
    }

    return 0;
}
