// A simulated learner whose memory is not the scheduler's own model, and a five-box Leitner
// schedule to compare with (bench/simulate.cpp; figures in README.md, "A simulated learner").
#pragma once

#include <cstdint>
#include <random>
#include <vector>

// One word in the learner's head: recall falls by half every half_life days after the last
// answer; a right answer multiplies the half-life by growth, a wrong one halves it.
struct SimWord {
    double half_life = 0;
    double growth = 0;
    long last_day = -1;  // -1: never met
    uint64_t draws = 0;  // the word's own stream of draws for its answers (sim_draw)
    bool met() const { return last_day >= 0; }
};

constexpr double SIM_FIRST_HALF_LIFE = 1.5;
constexpr double SIM_SHORTEST_HALF_LIFE = 0.5;

// A word from its two standard normal draws: half-life 1.5 e^(0.5 z) from its first answer,
// growth 2.5 e^(0.2 z').
SimWord sim_word(double z, double z_growth);

// The chance of recall on day; 0 for a word never met.
double sim_recall(const SimWord& w, long day);

// The learner answers on day: recalled when u (uniform in [0, 1)) falls below the chance.
// The first answer meets the word, which the learner cannot know yet: it is wrong, and the
// word starts with its first half-life.
bool sim_answer(SimWord& w, long day, double u);

// The learner: words with their draws from one seed.
std::vector<SimWord> sim_learner(int words, uint64_t seed);

// The next draw (uniform in [0, 1)) of the word's own stream: its n-th answer meets the same
// draw under every schedule, however the schedules order or space the answers.
double sim_draw(SimWord& w);

// Leitner: five boxes with intervals of 1, 2, 4, 8 and 16 days; a right answer moves a word
// a box up (the fifth stays), a wrong one back to the first.
struct LeitnerCard {
    int box = 0;  // 0: never asked; 1..5
    long last_day = 0;
    bool due(long day) const { return box > 0 && day >= last_day + leitner_interval(box); }
    static long leitner_interval(int box);
};
void leitner_answer(LeitnerCard& c, long day, bool right);
