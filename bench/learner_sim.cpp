/*
 * Lets each word's recall decay exponentially and moves Leitner cards between boxes. One seed
 * fixes every word's half-life, growth and draw stream; sim_answer then updates the memory from a
 * number its caller supplies, such as sim_draw's.
 */
#include "learner_sim.h"

#include <algorithm>
#include <cmath>

SimWord sim_word(double z, double z_growth) {
    SimWord w;
    w.half_life = SIM_FIRST_HALF_LIFE * std::exp(0.5 * z);
    w.growth = 2.5 * std::exp(0.2 * z_growth);
    return w;
}

double sim_recall(const SimWord& w, long day) {
    if (!w.met()) return 0;
    return std::exp2(-double(day - w.last_day) / w.half_life);
}

bool sim_answer(SimWord& w, long day, double u) {
    if (!w.met()) {
        w.last_day = day;
        return false;
    }
    const bool recalled = u < sim_recall(w, day);
    // With growth 2.5, a half-life of 1.5 days becomes 3.75 if recalled, else 0.75; a second miss
    // gives 0.5, not 0.375.
    w.half_life = recalled ? w.half_life * w.growth : std::max(SIM_SHORTEST_HALF_LIFE, w.half_life / 2);
    w.last_day = day;
    return recalled;
}

std::vector<SimWord> sim_learner(int words, uint64_t seed) {
    // Box-Muller over a fixed generator: the same learner on every platform.
    std::mt19937_64 rng(seed);
    // The added half keeps the result above 0, so the logarithm below stays finite.
    const auto uniform = [&rng]() { return (double(rng() >> 11) + 0.5) / 9007199254740992.0; };
    const auto normal = [&uniform]() {
        return std::sqrt(-2 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
    };
    std::vector<SimWord> out;
    for (int i = 0; i < words; ++i) {
        // Drawn in its own statement because C++ leaves argument evaluation order open.
        const double z = normal();
        out.push_back(sim_word(z, normal()));
        out.back().draws = rng();
    }
    return out;
}

double sim_draw(SimWord& w) {
    // splitmix64: small, and the same on every platform.
    uint64_t z = (w.draws += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return double((z ^ (z >> 31)) >> 11) / 9007199254740992.0;
}

// Needs box >= 1, as box 0 would shift by -1; due() tests that first.
long LeitnerCard::leitner_interval(int box) { return 1L << (box - 1); }

void leitner_answer(LeitnerCard& c, long day, bool right) {
    c.box = right ? std::min(5, c.box + 1) : 1;
    c.last_day = day;
}
