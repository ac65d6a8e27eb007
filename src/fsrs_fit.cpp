// The fit works FSRS's formulas (fsrs_formulas.h) out with numbers that carry their
// derivatives by all 21 weights (forward mode), without the schedule's roundings: a rounding
// would make the loss a staircase in the weights.
#include "fsrs_fit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "fsrs_formulas.h"

// Turns review histories into a weight set in two stages: a one-dimensional search per first
// verdict places w[0] to w[3], then gradient steps move all weights from there. The same card_loss
// template runs on doubles to measure a weight set and on Dual to get its gradient along with the
// loss. fsrs_fit changes a working copy of the weights and remembers the best set measured over
// the whole history, so a stage that makes things worse costs nothing. The code counts on every
// card holding at least one answer, which FsrsHistories::add sees to.
const double FSRS_WEIGHT_MIN[FSRS_WEIGHT_COUNT] = {0.001, 0.001, 0.001, 0.001, 1,     0.001, 0.001,
                                                   0.001, 0,     0,     0.001, 0.001, 0.001, 0.001,
                                                   0,     0,     1,     0,     0,     0.01,  0.1};
const double FSRS_WEIGHT_MAX[FSRS_WEIGHT_COUNT] = {100, 100, 100, 100, 10,   4,   4, 0.75, 4.5, 0.8, 3.5,
                                                   5,   0.25, 0.9, 4,  1,    6,   2,   2,   0.8,  0.8};

void FsrsHistories::add(const Answer* a, std::size_t n) {
    // An empty card would break reviews(), which subtracts one answer per card, and card_loss,
    // which reads a[0] unasked.
    if (n == 0) return;
    answers.insert(answers.end(), a, a + n);
    // The end of this card is also the start of the next: cards of 3 and 2 answers give first =
    // {0, 3, 5}.
    first.push_back(answers.size());
}

namespace {

constexpr int N = FSRS_WEIGHT_COUNT;

// A number and its derivatives by the weights.
struct Dual {
    double v = 0;
    double d[N] = {};
    Dual() = default;
    // Implicit on purpose of use: the shared formulas assign plain numbers such as p.growth[3] =
    // 1, which here become constants with zero derivatives.
    Dual(double x) : v(x) {}  // a constant
};

Dual operator+(const Dual& a, const Dual& b) {
    Dual r(a.v + b.v);
    for (int i = 0; i < N; ++i) r.d[i] = a.d[i] + b.d[i];
    return r;
}
Dual operator-(const Dual& a, const Dual& b) {
    Dual r(a.v - b.v);
    for (int i = 0; i < N; ++i) r.d[i] = a.d[i] - b.d[i];
    return r;
}
Dual operator*(const Dual& a, const Dual& b) {
    Dual r(a.v * b.v);
    for (int i = 0; i < N; ++i) r.d[i] = a.d[i] * b.v + a.v * b.d[i];
    return r;
}
Dual operator/(const Dual& a, const Dual& b) {
    Dual r(a.v / b.v);
    // The quotient rule by way of the quotient itself: (a' - (a/b) b') / b equals (a' b - a b') /
    // b².
    for (int i = 0; i < N; ++i) r.d[i] = (a.d[i] - r.v * b.d[i]) / b.v;
    return r;
}
// The chain rule for a function of one Dual: v is the function's value and by its slope at a.v.
// For 6 / b at b = 2 that is v = 3 and by = -6 / 4 = -1.5.
Dual scaled(const Dual& a, double v, double by) {  // v with the derivatives of a times by
    Dual r(v);
    for (int i = 0; i < N; ++i) r.d[i] = a.d[i] * by;
    return r;
}
Dual operator-(const Dual& a) { return scaled(a, -a.v, -1); }
Dual operator+(const Dual& a, double b) { return scaled(a, a.v + b, 1); }
Dual operator+(double a, const Dual& b) { return scaled(b, a + b.v, 1); }
Dual operator-(const Dual& a, double b) { return scaled(a, a.v - b, 1); }
Dual operator-(double a, const Dual& b) { return scaled(b, a - b.v, -1); }
Dual operator*(const Dual& a, double b) { return scaled(a, a.v * b, b); }
Dual operator*(double a, const Dual& b) { return scaled(b, a * b.v, a); }
Dual operator/(const Dual& a, double b) { return scaled(a, a.v / b, 1 / b); }
Dual operator/(double a, const Dual& b) { return scaled(b, a / b.v, -a / (b.v * b.v)); }
Dual& operator+=(Dual& a, const Dual& b) { return a = a + b; }
// Comparisons look at the value alone, so clamp and min_of take the same branch as with doubles. A
// clamped result is a constant and passes no gradient on.
bool operator<(const Dual& a, const Dual& b) { return a.v < b.v; }
bool operator<(const Dual& a, double b) { return a.v < b; }
bool operator<(double a, const Dual& b) { return a < b.v; }

double value(double x) { return x; }
double value(const Dual& x) { return x.v; }

// The fit's arithmetic: the library's functions, no rounding.
struct Plain {
    static double exp(double x) { return std::exp(x); }
    static double log(double x) { return std::log(x); }
    static double pow(double x, double y) { return std::pow(x, y); }
    static double round8(double x) { return x; }
};

// The using lines keep the double versions visible, which the Dual overloads would otherwise hide;
// bce and card_loss use this arithmetic for both number types.
struct WithDerivatives : Plain {
    using Plain::exp;
    using Plain::log;
    using Plain::pow;
    using Plain::round8;
    static Dual exp(const Dual& x) {
        const double e = std::exp(x.v);
        return scaled(x, e, e);
    }
    static Dual log(const Dual& x) { return scaled(x, std::log(x.v), 1 / x.v); }
    static Dual pow(const Dual& x, const Dual& y) {  // x > 0
        const double lx = std::log(x.v), r = std::exp(y.v * lx);
        Dual out(r);
        // Both base and exponent may depend on the weights. For x = 4 and y = 0.5, r is 2 and the
        // slope by x is 2 * 0.5 / 4 = 0.25.
        for (int i = 0; i < N; ++i) out.d[i] = r * (y.d[i] * lx + y.v * x.d[i] / x.v);
        return out;
    }
    static Dual round8(const Dual& x) { return x; }
};

// The weights and what follows from them, in the fit's numbers.
template <class T>
struct Params {
    T w[N];
    T decay, factor, exp_w8, d0[5], growth[5];
};

template <class M>
Params<double> plain_params(const double* w) {
    Params<double> p;
    std::copy(w, w + N, p.w);
    fsrs_formulas::fsrs_derive<M>(p);
    return p;
}

Params<Dual> dual_params(const double* w) {
    Params<Dual> p;
    for (int i = 0; i < N; ++i) {
        p.w[i] = Dual(w[i]);
        // Each weight's derivative by itself is 1 and by the others 0. This has to be set before
        // fsrs_derive, or decay, factor and the first difficulties would carry no derivatives.
        p.w[i].d[i] = 1;
    }
    fsrs_formulas::fsrs_derive<WithDerivatives>(p);
    return p;
}

constexpr double R_MIN = 1e-9;  // a predicted recall is kept this far from 0 and 1

template <class T>
T bce(T r, bool recalled) {
    using M = WithDerivatives;
    // At 0 or 1 the logarithm could be infinite; the limit caps one answer's loss at about 20.7.
    // Within it, a predicted 0.9 costs 0.105 if recalled and 2.303 if not.
    const double v = value(r);
    if (v < R_MIN) r = T(R_MIN);
    if (v > 1 - R_MIN) r = T(1 - R_MIN);
    return recalled ? -M::log(r) : -M::log(1 - r);
}

// The summed log loss of one card's reviews.
template <class T>
T card_loss(const Params<T>& p, const FsrsHistories::Answer* a, std::size_t n) {
    namespace f = fsrs_formulas;
    using M = WithDerivatives;
    T loss(0);
    // The first answer only sets the state and adds no loss, so a card with a single answer yields
    // 0.
    int g = int(a[0].rating);
    T s = f::init_stability(p, g);
    T d = f::init_difficulty(p, g);
    for (std::size_t i = 1; i < n; ++i) {
        g = int(a[i].rating);
        const T r = f::retrievability<M>(p, s, double(a[i].day - a[i - 1].day));
        loss += bce(r, a[i].rating != Rating::Again);
        // The stability comes first because it needs the difficulty from before this answer; r
        // likewise was predicted from the old state.
        s = f::next_stability<M>(p, d, s, r, g);
        d = f::next_difficulty<M>(p, d, g);
    }
    return loss;
}

double mean_loss(const FsrsHistories& h, const double* w) {
    const Params<double> p = plain_params<Plain>(w);
    double sum = 0;
    for (std::size_t c = 0; c < h.cards(); ++c)
        sum += card_loss(p, h.answers.data() + h.first[c], h.first[c + 1] - h.first[c]);
    return h.reviews() ? sum / double(h.reviews()) : 0;
}

void clip(double* w) {
    // The bounds also protect the formulas: w[20] stays at 0.1 or more, and fsrs_derive divides by
    // its negative.
    for (int i = 0; i < N; ++i) w[i] = std::min(std::max(w[i], FSRS_WEIGHT_MIN[i]), FSRS_WEIGHT_MAX[i]);
}

// The first stability of each first verdict: the one that best predicts the second answers
// after it (a golden-section search on its logarithm), the curve's decay as in w. A verdict
// with fewer than MIN_SECOND second answers keeps its weight.
constexpr long MIN_SECOND = 20;

void first_stabilities(const FsrsHistories& h, double* w) {
    std::map<long, std::pair<long, long>> by_days[5];  // elapsed days -> answers, recalled
    long count[5] = {};
    for (std::size_t c = 0; c < h.cards(); ++c) {
        const std::size_t at = h.first[c];
        if (h.first[c + 1] - at < 2) continue;
        const int g = int(h.answers[at].rating);
        // Cards with the same first verdict and the same gap share one predicted recall, so the
        // search evaluates the curve once per gap, weighted by the counts, instead of once per
        // card.
        auto& cell = by_days[g][h.answers[at + 1].day - h.answers[at].day];
        ++cell.first;
        cell.second += h.answers[at + 1].rating != Rating::Again;
        ++count[g];
    }
    // Stays valid while the loop overwrites w[0] to w[3]: the curve uses only decay and factor,
    // which come from w[20], and gets the stability as an argument.
    const Params<double> p = plain_params<Plain>(w);
    for (int g = 1; g <= 4; ++g) {
        if (count[g] < MIN_SECOND) continue;
        const auto loss = [&](double log_s) {
            const double s = std::exp(log_s);
            double sum = 0;
            for (const auto& [days, cell] : by_days[g]) {
                const double r = fsrs_formulas::retrievability<Plain>(p, s, double(days));
                sum += double(cell.second) * bce(r, true) + double(cell.first - cell.second) * bce(r, false);
            }
            return sum;
        };
        const double golden = (std::sqrt(5.0) - 1) / 2;
        double lo = std::log(FSRS_WEIGHT_MIN[g - 1]), hi = std::log(FSRS_WEIGHT_MAX[g - 1]);
        double x1 = hi - golden * (hi - lo), x2 = lo + golden * (hi - lo);
        double f1 = loss(x1), f2 = loss(x2);
        // Each pass keeps 0.618 of the interval and reuses one of the two probes, so it costs one
        // loss call. After 80 passes the interval has shrunk by a factor of about 2e-17, to the
        // limits of a double.
        for (int k = 0; k < 80; ++k) {
            if (f1 < f2) {
                // The minimum is sought left of x2. The order matters: x2 must be saved to hi
                // before x1 replaces it.
                hi = x2, x2 = x1, f2 = f1;
                x1 = hi - golden * (hi - lo), f1 = loss(x1);
            } else {
                lo = x1, x1 = x2, f1 = f2;
                x2 = lo + golden * (hi - lo), f2 = loss(x2);
            }
        }
        w[g - 1] = std::exp((lo + hi) / 2);
    }
    clip(w);
}

// Adam over all weights, in batches of whole cards of about BATCH reviews, shuffled anew each
// epoch; the rate falls from RATE to 0 along a cosine. At least MIN_STEPS steps: small logs
// take more epochs.
constexpr std::size_t BATCH = 512;
constexpr int EPOCHS = 5;
constexpr long MIN_STEPS = 100;
constexpr double RATE = 4e-2, BETA1 = 0.9, BETA2 = 0.999, EPS = 1e-8;

}  // namespace

double fsrs_log_loss(const FsrsHistories& h, const FsrsWeights& weights) { return mean_loss(h, weights.w); }

FsrsFit fsrs_fit(const FsrsHistories& h, const FsrsWeights& start) {
    FsrsFit out;
    out.weights = start;
    out.reviews = h.reviews();
    // Set before the early return, so that with too few reviews both losses are the start's.
    out.loss_before = out.loss_after = mean_loss(h, start.w);
    if (out.reviews < FSRS_FIT_MIN_REVIEWS) return out;
    out.fitted = true;

    double w[N];
    std::copy(start.w, start.w + N, w);
    clip(w);
    first_stabilities(h, w);
    double best[N];
    // The unclipped start is the fallback, matching best_loss, which was measured on it.
    std::copy(start.w, start.w + N, best);
    double best_loss = out.loss_before;
    const auto keep_if_better = [&] {
        const double l = mean_loss(h, w);
        if (l < best_loss) {
            best_loss = l;
            std::copy(w, w + N, best);
        }
    };
    keep_if_better();

    const long per_epoch = long(std::max<std::size_t>(1, (out.reviews + BATCH / 2) / BATCH));
    // Rounded up to reach MIN_STEPS: 400 reviews give 1 batch per epoch and 100 epochs, 5000 give
    // 10 batches and 10 epochs.
    const int epochs = int(std::max<long>(EPOCHS, (MIN_STEPS + per_epoch - 1) / per_epoch));
    const long steps = per_epoch * epochs;
    std::vector<std::size_t> order(h.cards());
    for (std::size_t c = 0; c < order.size(); ++c) order[c] = c;
    std::mt19937_64 rng(20270102);
    double m[N] = {}, v[N] = {};
    long step = 0;
    for (int epoch = 0; epoch < epochs; ++epoch) {
        // A Fisher-Yates shuffle by hand: the standard fixes mt19937_64's sequence, but not how
        // std::shuffle draws from it.
        for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[rng() % i]);  // the same everywhere
        const double per_batch = double(out.reviews) / double(per_epoch);
        std::size_t next = 0;
        while (next < order.size()) {
            // Derived anew for each batch, since the last step changed w.
            const Params<Dual> p = dual_params(w);
            Dual loss(0);
            std::size_t counted = 0;
            // Cards are never split, so a batch may run past per_batch by part of its last card.
            while (next < order.size() && double(counted) < per_batch) {
                const std::size_t c = order[next++];
                const std::size_t n = h.first[c + 1] - h.first[c];
                loss += card_loss(p, h.answers.data() + h.first[c], n);
                counted += n - 1;
            }
            // The cards left at the end may all have a single answer; dividing by 0 would then
            // spoil every weight.
            if (counted == 0) continue;
            const double rate = RATE * 0.5 * (1 + std::cos(M_PI * double(std::min(step, steps)) / double(steps)));
            // Counted after the rate, which thus starts at the full 0.04, but before the
            // corrections below, which would divide by 0 at step 0.
            ++step;
            for (int i = 0; i < N; ++i) {
                const double g = loss.d[i] / double(counted);
                m[i] = BETA1 * m[i] + (1 - BETA1) * g;
                v[i] = BETA2 * v[i] + (1 - BETA2) * g * g;
                // The corrections undo the averages' start at 0. At step 1, m is 0.1 g and mh is g
                // again, so a weight with a clear gradient moves by about the rate, whatever the
                // gradient's size.
                const double mh = m[i] / (1 - std::pow(BETA1, double(step)));
                const double vh = v[i] / (1 - std::pow(BETA2, double(step)));
                w[i] -= rate * mh / (std::sqrt(vh) + EPS);
            }
            clip(w);
        }
        // Once per epoch, as it walks the whole history; a batch's own loss would not be
        // comparable between weight sets.
        keep_if_better();
    }
    out.weights = FsrsWeights(best);
    out.loss_after = best_loss;
    return out;
}
