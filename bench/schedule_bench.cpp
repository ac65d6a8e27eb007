// The replay of a review log into the schedule (see README.md, "Schedule").
//
//   schedule_bench make ENTRIES ANSWERS FILE.vok   writes FILE.vok with ENTRIES words and
//                                                  beside it FILE.vok.log with ANSWERS lines
//   schedule_bench replay FILE.vok [THREADS]       loads FILE.vok, then the best of 7 replays
//                                                  of its log (THREADS threads; default: as
//                                                  the program chooses); prints milliseconds
//   schedule_bench once FILE.vok [THREADS]         loads FILE.vok and replays its log once,
//                                                  for timing as a whole process
// bench/replay_ratio.py times it against `wc -l` over the same log.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "console.h"
#include "review_log.h"
#include "schedule.h"
#include "test_seams.h"
#include "util.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vokabel.h"
#include "vok_save.h"

namespace {

ConsoleScript sink;  // the reader's screen output, thrown away

int make(long entries, long answers, const std::string& file) {
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
    std::strcpy(tastatur_datei, "tasten.fkt");
    std::strcpy(Lektion, "-");
    for (long i = 0; i < entries; ++i) {
        std::snprintf(s1, sizeof s1, "Wort%06ld", i);
        std::snprintf(s2, sizeof s2, "word%06ld", i);
        std::strcpy(a1, i % 3 ? "der" : "-");
        std::strcpy(a2, "-");
        std::snprintf(thema, sizeof thema, "L%ld", i / 100);
        std::strcpy(art, "s");
        anzahl_test = anzahl_fehler = 0;
        last_fehler_flag = -1;
        AddDatensatz();
    }
    if (WriteFile(file.c_str()) < 0) return 1;
    std::vector<DUMMY*> list;
    for (DUMMY* e = Root.Next; e; e = e->Next) list.push_back(e);

    // Three years of answers, in time order, a few hundred a day; each day's words drawn at
    // random, a word now and then asked again the same day.
    std::mt19937_64 rng(7);
    FILE* log = std::fopen(review_log_name(file.c_str()).c_str(), "wb");
    if (!log) return 1;
    const long days = 3 * 365;
    long start = 0;
    review_day_parse("2024-01-01", &start);
    for (long n = 0; n < answers; ++n) {
        const long day = start + n * days / answers;
        const long second = 8 * 3600 + (n * 37) % (12 * 3600);
        const std::string date = review_day_text(day);
        char stamp[40];
        std::snprintf(stamp, sizeof stamp, "%sT%02ld:%02ld:%02ld+01:00", date.c_str(), second / 3600, second / 60 % 60,
                      second % 60);
        const DUMMY* e = list[rng() % list.size()];
        const ReviewAnswer a{int(rng() % 2) + 1, e->Sprache1, e->Artikel1, e->Art, Rating(rng() % 4 + 1),
                             rng() % 10 == 0};
        std::fputs(review_log_line(stamp, a).c_str(), log);
    }
    return std::fclose(log) == 0 ? 0 : 1;
}

int replay(const std::string& file, int threads, int runs) {
    if (ReadVokFile(file.c_str(), VokReadInto::new_list) < 0) return 1;
    long today = 0;
    review_day_parse("2027-01-01", &today);
    double best = 1e9;
    Schedule s;
    for (int run = 0; run < runs; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        std::string why;
        if (!schedule_build(s, review_log_name(file.c_str()), today, &why, threads)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (ms < best) best = ms;
    }
    long due = 0;
    for (const CardSchedule& c : s.cards) due += !c.fsrs.is_new() && c.fsrs.due_day() <= today;
    std::fprintf(stderr, "%ld lines, %ld bad, %ld unknown, %ld cards due\n", s.lines, s.bad_lines, s.unknown_lines, due);
    std::printf("%.2f\n", best);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    console_use_script(&sink);
    if (argc == 5 && !std::strcmp(argv[1], "make")) return make(std::atol(argv[2]), std::atol(argv[3]), argv[4]);
    const bool once = argc > 1 && !std::strcmp(argv[1], "once");
    if ((argc == 3 || argc == 4) && (once || !std::strcmp(argv[1], "replay")))
        return replay(argv[2], argc == 4 ? std::atoi(argv[3]) : 0, once ? 1 : 7);
    std::fprintf(stderr, "usage: schedule_bench make ENTRIES ANSWERS FILE.vok | replay|once FILE.vok [THREADS]\n");
    return 2;
}
