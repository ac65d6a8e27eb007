// Which entries a run of learn asks, and in which order.
#include <algorithm>
#include <utility>

#include "tool_learn_auswahl.h"

#include "learn.h"
#include "schedule.h"

namespace {

void alle(Auswahl auswahl, std::vector<DUMMY*>& out) {
    for (DUMMY* P = NextAuswahl(Root.Next, auswahl); P; P = NextAuswahl(P->Next, auswahl)) out.push_back(P);
}

}  // namespace

std::string lern_option(const Lernmodus& zeile) { return std::string("--") + zeile.name; }

std::vector<std::string> lern_auswahl_optionen() {
    std::vector<std::string> out;
    for (const Lernmodus& m : LERNMODI)
        if (!m.ganze_lektion) out.push_back(lern_option(m));
    return out;
}

std::vector<DUMMY*> lern_auswahl(const Lernmodus& zeile) {
    std::vector<DUMMY*> out;
    alle(zeile.auswahl, out);
    return out;
}

std::vector<DUMMY*> lern_heute(long heute) {
    std::vector<DUMMY*> out;
    // The daily portion: what went wrong last time first, then what is hard, then what is new.
    // An entry that qualifies for several groups is taken in the first.
    std::vector<DUMMY*> gruppe[3];
    alle(AuswahlLastFalse, gruppe[0]);
    for (DUMMY* P = Root.Next; P; P = P->Next) {
        if (AuswahlLastFalse(P)) continue;
        if (AuswahlSchwierig(P))
            gruppe[1].push_back(P);
        else if (AuswahlNotYet(P))
            gruppe[2].push_back(P);
    }
    for (const auto& g : gruppe)
        for (DUMMY* P : g)
            if (long(out.size()) < heute) out.push_back(P);
    return out;
}

std::vector<DUMMY*> lern_plan(Schedule& plan, int frage, long neu_am_tag) {
    struct Faellig {
        DUMMY* e;
        double recall;
    };
    std::vector<Faellig> faellig;
    std::vector<DUMMY*> neu;
    long heute_begonnen = 0;  // over all lessons: the limit is the learner's day
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        DUMMY* e = plan.entries[i];
        const CardSchedule& c = plan.cards[2 * i + std::size_t(frage - 1)];
        if (c.first_day == plan.today) ++heute_begonnen;
        if (!in_lektion(e)) continue;
        if (c.fsrs.is_new())
            neu.push_back(e);
        else if (c.fsrs.due_day() <= plan.today)
            faellig.push_back({e, fsrs_recall_on(c.fsrs, plan.today, plan.weights)});
    }
    std::stable_sort(faellig.begin(), faellig.end(), [](const Faellig& a, const Faellig& b) { return a.recall < b.recall; });
    std::vector<DUMMY*> out;
    for (const Faellig& f : faellig) out.push_back(f.e);
    const long frei = std::max(0L, neu_am_tag - heute_begonnen);
    for (std::size_t i = 0; i < neu.size() && long(i) < frei; ++i) out.push_back(neu[i]);
    return out;
}

void lern_mischen(std::vector<DUMMY*>& liste, uint32_t seed) {
    // splitmix64 and a plain Fisher-Yates: the standard library's shuffle and distributions
    // differ between implementations, and a seed must give the same run everywhere.
    uint64_t x = seed;
    auto next = [&x]() {
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    for (std::size_t i = liste.size(); i > 1; --i) {
        const std::size_t j = std::size_t(next() % i);
        std::swap(liste[i - 1], liste[j]);
    }
}
