// The batch of a merge: its sort gives the order of vergleiche, records that it calls equal
// in the order they came, and a batch that cannot grow stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "test_seams.h"
#include "util.h"
#include "vok_batch.h"
#include "vokabel.h"

namespace {

// Records that only the batch sees: their words, in the order they came.
struct Records {
    std::vector<std::string> words;
    std::vector<DUMMY> records;

    explicit Records(std::vector<std::string> w) : words(std::move(w)), records(words.size()) {
        for (std::size_t i = 0; i < words.size(); ++i) records[i].Sprache1 = words[i].data();
    }
    std::size_t index_of(const DUMMY* r) const { return std::size_t(r - records.data()); }
};

// Words whose order turns on each part of the sort: the first weights (the buckets), the
// rest of the first 24 characters, the next 24, what lies beyond those, characters of no
// weight (blanks, umlauts, digits) and words that vergleiche calls equal.
std::string some_word(std::mt19937& rng) {
    static const char* fronts[] = {"",
                                   "Nichtantreten des Gegners",     // 25 characters
                                   "Nichtantreten des Gegners ",    // the same weights
                                   "Nichtantreten des Gegn\204rs",  // an umlaut weighs 0
                                   "Arbeits\201bersetzungsb\201ro und Kanzlei des Hauses im Ort"};
    static const char kChars[] = {'a', 'A', 'b', 'z', ' ', '\t', '-', '1', '\204', '\202'};
    std::string w = fronts[rng() % (sizeof fronts / sizeof *fronts)];
    for (int n = int(rng() % 8); n > 0; --n) w += kChars[rng() % sizeof kChars];
    return w.substr(0, 59);
}

// The batch's order: each item's index among the records.
std::vector<std::size_t> sorted_by_batch(const Records& r) {
    vok_batch_sort();
    std::vector<std::size_t> got;
    for (std::size_t i = 0; i < vok_batch_size(); ++i) got.push_back(r.index_of(vok_batch_items()[i].record));
    return got;
}

std::vector<std::size_t> sorted_by_vergleiche(const Records& r) {
    std::vector<std::size_t> want(r.words.size());
    for (std::size_t i = 0; i < want.size(); ++i) want[i] = i;
    std::stable_sort(want.begin(), want.end(), [&](std::size_t x, std::size_t y) {
        return vergleiche(r.words[x].c_str(), r.words[y].c_str()) == -1;
    });
    return want;
}

class VokBatch : public ::testing::Test {
protected:
    void TearDown() override {
        vok_batch_clear();
        vok_batch_fail_growth_after(-1);
    }
};

TEST_F(VokBatch, SortsByVergleicheAndKeepsEqualWordsAsTheyCame) {
    // Below and above the size from which the batch goes into buckets first, and one batch
    // that must grow.
    for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(300), std::size_t(5000),
                          std::size_t(70000), std::size_t(200000)}) {
        std::mt19937 rng(unsigned(n) + 1);
        std::vector<std::string> words;
        for (std::size_t i = 0; i < n; ++i) words.push_back(some_word(rng));
        Records r(std::move(words));
        for (DUMMY& d : r.records) ASSERT_TRUE(vok_batch_push(&d, vok_index_key(d.Sprache1)));
        ASSERT_EQ(vok_batch_size(), n);
        EXPECT_EQ(sorted_by_batch(r), sorted_by_vergleiche(r)) << n << " records";
        // The keys stay those of the records' words.
        for (std::size_t i = 0; i < vok_batch_size(); ++i) {
            const VokBatchItem& x = vok_batch_items()[i];
            const VokIndexKey k = vok_index_key(x.record->Sprache1);
            ASSERT_TRUE(x.key.a == k.a && x.key.b == k.b) << x.record->Sprache1;
        }
        vok_batch_clear();
        EXPECT_EQ(vok_batch_size(), 0u);
    }
}

TEST_F(VokBatch, ABatchThatCannotGrowStaysAsItWas) {
    std::mt19937 rng(9);
    std::vector<std::string> words;
    for (int i = 0; i < 70000; ++i) words.push_back(some_word(rng));
    Records r(std::move(words));
    vok_batch_fail_growth_after(0);
    EXPECT_FALSE(vok_batch_push(&r.records[0], vok_index_key(r.records[0].Sprache1)));  // not even the first piece
    EXPECT_EQ(vok_batch_size(), 0u);
    std::size_t pushed = 0;
    vok_batch_fail_growth_after(1);  // the first piece comes, the second does not
    while (pushed < r.records.size() && vok_batch_push(&r.records[pushed], vok_index_key(r.records[pushed].Sprache1))) ++pushed;
    ASSERT_GT(pushed, 1000u);
    ASSERT_LT(pushed, r.records.size());
    EXPECT_EQ(vok_batch_size(), pushed);
    for (std::size_t i = 0; i < pushed; ++i) {
        ASSERT_EQ(vok_batch_items()[i].record, &r.records[i]);
        ASSERT_EQ(vok_batch_items()[i].order, i);
    }
    EXPECT_TRUE(vok_batch_push(&r.records[pushed], vok_index_key(r.records[pushed].Sprache1)));  // and later it grows
}

}  // namespace
