// The order index behind AddDatensatz: the same list as the plain walk from the first entry
// under every sequence of operations, and few comparisons on a long ordered list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "test_seams.h"
#include "test_state.h"
#include "util.h"
#include "vok_batch.h"
#include "vok_db.h"
#include "vok_index.h"
#include "vokabel.h"

namespace {

// The article and word class that go with a meaning tag, spread over given and not given
// (empty, "-"), agreeing in either letter case or not, so that the same word with another
// article or class is a word of its own now and then.
struct Angaben {
    std::string artikel, klasse;
};
Angaben angaben(const std::string& tag) {
    if (tag.empty()) return {};
    unsigned h = 0;
    for (char c : tag) h = h * 31 + (unsigned char)c;
    static const char* const kArtikel[] = {"", "-", "der", "das", "Der", "", "-", ""};
    static const char* const kKlasse[] = {"", "Sub.", "Verb", "", "-", "Sub."};
    return {kArtikel[h % 8], kKlasse[(h / 8) % 6]};
}
// As AddDatensatz stores them: "-" for none ("Sub." and "Verb" are spelled out already).
Angaben stored(Angaben a) {
    if (a.artikel.empty()) a.artikel = "-";
    if (a.klasse.empty()) a.klasse = "-";
    return a;
}

struct RefEntry {
    std::string word;
    std::string meanings;
    Angaben an = {};
};

// The list as the walk of every entry from the start makes it.
struct Reference {
    std::vector<RefEntry> list;

    void merge(RefEntry& e, const std::string& tag) {
        if (e.meanings.size() + 1 + tag.size() <= 79) e.meanings += "," + tag;
    }
    // The same word, told by a key: the weight of each character, or for one of weight 0
    // its byte kept apart; the blanks at either end left out.
    static std::vector<int> key(const std::string& w) {
        std::vector<int> k;
        const std::size_t b = w.find_first_not_of(" \t");
        if (b == std::string::npos) return k;
        const std::size_t e = w.find_last_not_of(" \t");
        for (std::size_t i = b; i <= e; ++i) {
            const int weight = sonder((unsigned char)w[i]);
            k.push_back(weight ? weight : 1000 + (unsigned char)w[i]);
        }
        return k;
    }
    static std::string folded(const std::string& t) {
        const std::size_t b = t.find_first_not_of(" \t");
        if (b == std::string::npos) return "";
        std::string f = t.substr(b, t.find_last_not_of(" \t") - b + 1);
        if (f == "-") return "";
        for (char& c : f) c = char(std::tolower((unsigned char)c));
        return f;
    }
    static bool agree(const std::string& a, const std::string& b) {
        return folded(a).empty() || folded(b).empty() || folded(a) == folded(b);
    }
    static bool same_angaben(const Angaben& a, const Angaben& b) {
        return folded(a.artikel) == folded(b.artikel) && folded(a.klasse) == folded(b.klasse);
    }
    // Where the walk puts a word: the entry it merges into (list.size() when none), and
    // where it goes otherwise (behind the run of equal words with `behind_run`).
    struct Place {
        std::size_t same, at;
    };
    Place place(const std::string& word, const Angaben& an, bool behind_run) const {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const int16_t c = vergleiche(word.c_str(), list[i].word.c_str());
            if (c == 1) continue;
            // Stopped: merged into the entry of the equal run with the same word, article
            // and class, else into the first with the same word, or inserted here.
            std::size_t first = list.size();
            std::size_t j = i;
            for (; c == 0 && j < list.size() && vergleiche(word.c_str(), list[j].word.c_str()) == 0; ++j)
                if (key(word) == key(list[j].word) && agree(an.artikel, list[j].an.artikel) &&
                    agree(an.klasse, list[j].an.klasse)) {
                    if (same_angaben(an, list[j].an)) return {j, i};
                    if (first == list.size()) first = j;
                }
            return {first, behind_run ? j : i};
        }
        return {list.size(), list.size()};
    }
    void add(const std::string& word, const std::string& tag, bool behind_run = false) {
        const Angaben an = stored(angaben(tag));
        const Place p = place(word, an, behind_run);
        if (p.same < list.size()) return merge(list[p.same], tag);
        list.insert(list.begin() + long(p.at), RefEntry{word, tag, an});
    }
};

std::string trimmed(const std::string& text) {
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    trim(buf.data());
    return buf.data();
}

DUMMY* nth(std::size_t n) {
    DUMMY* e = Root.Next;
    while (e && n-- > 0) e = e->Next;
    return e;
}

void put_fields(const std::string& word, const std::string& tag) {
    str_copy(s1, sizeof s1, word.c_str());
    str_copy(s2, sizeof s2, tag.c_str());
    a2[0] = thema[0] = 0;
    const Angaben an = angaben(tag);
    str_copy(a1, sizeof a1, an.artikel.c_str());
    str_copy(art, sizeof art, an.klasse.c_str());
}

::testing::AssertionResult same_list(const Reference& ref) {
    std::size_t i = 0;
    const DUMMY* prev = &Root;
    for (const DUMMY* e = Root.Next; e; prev = e, e = e->Next, ++i) {
        if (e->Last != prev) return ::testing::AssertionFailure() << "broken Last at " << i;
        if (i >= ref.list.size()) return ::testing::AssertionFailure() << "list longer than " << i;
        const RefEntry& r = ref.list[i];
        if (r.word != e->Sprache1 || r.meanings != e->Sprache2 || r.an.artikel != e->Artikel1 || r.an.klasse != e->Art)
            return ::testing::AssertionFailure()
                   << "entry " << i << ": [" << e->Sprache1 << "|" << e->Artikel1 << "|" << e->Sprache2 << "|" << e->Art
                   << "] expected [" << r.word << "|" << r.an.artikel << "|" << r.meanings << "|" << r.an.klasse << "]";
    }
    if (i != ref.list.size()) return ::testing::AssertionFailure() << "list shorter: " << i;
    if (Data_Last_Entry != (prev == &Root ? nullptr : prev))
        return ::testing::AssertionFailure() << "Data_Last_Entry wrong";
    return ::testing::AssertionSuccess();
}

// Words from few letters, so that equal words (by weight) and blanks at the front are common.
std::string random_word(std::mt19937& rng) {
    static const char kChars[] = {'a', 'A', 'b', 'B', 'c', 'd', 'e', 'f', 'g', 'h', ' ',
                                  ' ', '\t', '-', '\204', '1', '\202'};
    std::uniform_int_distribution<int> len(0, 6);
    std::uniform_int_distribution<int> pick(0, int(sizeof kChars) - 1);
    std::string w;
    for (int n = len(rng); n > 0; --n) w += kChars[pick(rng)];
    return w;
}

// Deletes entries that sort after their successor until the list is in order again, the
// reference alike, so that the index is used (and checked) for long stretches.
void repair_order(Reference& ref) {
    for (std::size_t i = 0; i + 1 < ref.list.size();) {
        if (vergleiche(ref.list[i].word.c_str(), ref.list[i + 1].word.c_str()) == 1) {
            DeleteDatensatz(nth(i + 1));
            ref.list.erase(ref.list.begin() + long(i) + 1);
            i = i > 0 ? i - 1 : 0;
        } else {
            ++i;
        }
    }
}

enum Op { kAdd, kDelete, kChange, kTrim, kSearch, kEdit, kAppend, kRepair, kBurst, kBulkChange, kNumbered };

// A numbered word of a stem ("Wort1" ... "WortN": equal by weight, not the same word), now
// and then with a blank behind (the same word as without).
std::string numbered_word(const std::string& stem, std::mt19937& rng) {
    return stem + std::to_string(rng() % 150) + (rng() % 8 == 0 ? " " : "");
}

void run_random_operations(unsigned seed, int operations, bool start_unsorted) {
    reset_program_state();
    std::mt19937 rng(seed);
    Reference ref;
    int tag_no = 0;
    auto tag = [&] { return "m" + std::to_string(tag_no++); };

    // A loaded file: in order, or not (a file this system did not write).
    for (int i = 0; i < 200; ++i) {
        std::string w = random_word(rng);
        if (!start_unsorted) {
            // Kept in order: only words that may stand at the end.
            if (!ref.list.empty() && vergleiche(ref.list.back().word.c_str(), w.c_str()) == 1)
                continue;
        }
        const std::string t = tag();
        put_fields(w, t);
        ASSERT_EQ(FirstAdd(), 1);
        ref.list.push_back(RefEntry{w, t, angaben(t)});
    }
    ASSERT_TRUE(same_list(ref));

    // Weights of the operations; from an ordered file the order is mended now and then.
    const std::vector<double> weights = start_unsorted
                                            ? std::vector<double>{60, 10, 10, 8, 6, 3, 3, 0, 1, 1, 1}
                                            : std::vector<double>{75, 6, 6, 3, 3, 1, 2, 3, 2, 1, 1};
    std::discrete_distribution<int> op(weights.begin(), weights.end());
    for (int n = 0; n < operations; ++n) {
        const int o = op(rng);
        const std::size_t size = ref.list.size();
        std::uniform_int_distribution<std::size_t> any(0, size ? size - 1 : 0);
        if (o == kAdd || size == 0) {  // typed in or merged from a file
            std::string w = random_word(rng);
            const std::string t = tag();
            put_fields(w, t);
            ASSERT_EQ(AddDatensatz(), 1);
            ref.add(w.empty() ? "-" : w, t);
        } else if (o == kDelete) {
            const std::size_t i = any(rng);
            DeleteDatensatz(nth(i));
            ref.list.erase(ref.list.begin() + long(i));
        } else if (o == kChange) {
            const std::size_t i = any(rng);
            std::string w = random_word(rng);
            const std::string t = tag();
            put_fields(w, t);
            ASSERT_EQ(ChangeDatensatz(nth(i)), 1);
            ref.list.erase(ref.list.begin() + long(i));
            ref.add(w.empty() ? "-" : w, t);
        } else if (o == kTrim) {  // the quiz compares with gleich: trims the stored word
            const std::size_t i = any(rng);
            char answer[8] = " x ";
            gleich(nth(i)->Sprache1, answer);
            ref.list[i].word = trimmed(ref.list[i].word);
        } else if (o == kSearch) {  // a search by word from some entry on
            const std::size_t from = any(rng);
            put_fields("*", "");
            DUMMY* found = FindDatensatz(nth(from));
            std::size_t i = from + 1;
            for (; i < ref.list.size(); ++i) {
                ref.list[i].word = trimmed(ref.list[i].word);
                if (!ref.list[i].word.empty()) break;  // "*" takes one character
            }
            ASSERT_EQ(found, i < ref.list.size() ? nth(i) : nullptr);
        } else if (o == kEdit) {  // a word changed in place by other means, announced
            const std::size_t i = any(rng);
            DUMMY* e = nth(i);
            if (e->Sprache1[0]) {
                e->Sprache1[0] = "aZ "[n % 3];
                vok_index_drop();  // the index is rebuilt at the next AddDatensatz
                ref.list[i].word[0] = "aZ "[n % 3];
            }
        } else if (o == kRepair) {
            repair_order(ref);
        } else if (o == kBurst) {  // many words into one stretch of the list, as a merge does
            const std::string prefix = "c" + random_word(rng);
            for (int k = 0; k < 150; ++k) {
                const std::string w = prefix + random_word(rng);
                const std::string t = tag();
                put_fields(w, t);
                ASSERT_EQ(AddDatensatz(), 1);
                ref.add(w, t);
            }
        } else if (o == kBulkChange) {  // many changes in a row, as in the search dialog, and deletions
            const std::string prefix = random_word(rng);
            for (int k = 0; k < 60 && !ref.list.empty(); ++k) {
                std::uniform_int_distribution<std::size_t> which(0, ref.list.size() - 1);
                const std::size_t i = which(rng);
                if (k % 5 == 4) {
                    DeleteDatensatz(nth(i));
                    ref.list.erase(ref.list.begin() + long(i));
                } else {
                    // The same word again, a neighbour of it, a word of one stretch, or a
                    // numbered one.
                    const std::string w = k % 4 == 0   ? ref.list[i].word
                                          : k % 4 == 1 ? ref.list[i].word + "e"
                                          : k % 4 == 2 ? prefix + random_word(rng)
                                                       : numbered_word("n" + prefix, rng);
                    const std::string t = tag();
                    put_fields(w, t);
                    ASSERT_EQ(ChangeDatensatz(nth(i)), 1);
                    ref.list.erase(ref.list.begin() + long(i));
                    ref.add(w.empty() ? "-" : w, t);
                }
                ASSERT_TRUE(same_list(ref)) << "seed " << seed << " operation " << n << " change " << k;
            }
        } else if (o == kNumbered) {
            // A long run of numbered words, typed in or imported (behind the run), each looked
            // up first as the import does; then changes and deletions inside the run.
            const std::string stem = (n % 3 == 0 ? "z" : n % 2 ? "n" : "c") + random_word(rng);
            const bool behind = rng() % 2 == 0;
            if (stem[0] == 'z')  // the same word many times, loaded behind the list (where it sorts)
                for (int k = 0; k < 12; ++k) {
                    const std::string t = tag();
                    put_fields(stem + "7", t);
                    ASSERT_EQ(FirstAdd(), 1);
                    ref.list.push_back(RefEntry{stem + "7", t, angaben(t)});
                }
            vok_db_set_placement(behind ? VokPlacement::kBehindTheRun : VokPlacement::kWhereTheWalkStops);
            for (int k = 0; k < 90; ++k) {
                const std::string w = numbered_word(stem, rng);
                const std::string t = tag();
                put_fields(w, t);
                const Reference::Place p = ref.place(w, stored(angaben(t)), behind);
                ASSERT_EQ(vok_db_find_same(), p.same < ref.list.size() ? nth(p.same) : nullptr)
                    << "seed " << seed << " operation " << n << " word " << k;
                ASSERT_EQ(AddDatensatz(), 1);
                ref.add(w, t, behind);
            }
            vok_db_set_placement(VokPlacement::kWhereTheWalkStops);
            ASSERT_TRUE(same_list(ref)) << "seed " << seed << " operation " << n << " numbered words";
            for (int k = 0; k < 30; ++k) {
                std::vector<std::size_t> in_run;
                for (std::size_t i = 0; i < ref.list.size(); ++i)
                    if (vergleiche(ref.list[i].word.c_str(), stem.c_str()) == 0) in_run.push_back(i);
                if (in_run.empty()) break;
                // Its first or last entry, or any.
                const std::size_t i = k % 3 == 0   ? in_run.front()
                                      : k % 3 == 1 ? in_run.back()
                                                   : in_run[rng() % in_run.size()];
                if (k % 4 == 3) {
                    DeleteDatensatz(nth(i));
                    ref.list.erase(ref.list.begin() + long(i));
                } else {
                    const std::string w = k % 2 ? numbered_word(stem, rng) : random_word(rng);
                    const std::string t = tag();
                    put_fields(w, t);
                    ASSERT_EQ(ChangeDatensatz(nth(i)), 1);
                    ref.list.erase(ref.list.begin() + long(i));
                    ref.add(w.empty() ? "-" : w, t);
                }
                ASSERT_TRUE(same_list(ref)) << "seed " << seed << " operation " << n << " change " << k;
            }
        } else {  // loaded behind the list as it is
            std::string w = random_word(rng);
            const std::string t = tag();
            put_fields(w, t);
            ASSERT_EQ(FirstAdd(), 1);
            ref.list.push_back(RefEntry{w, t, angaben(t)});
        }
        ASSERT_TRUE(same_list(ref)) << "seed " << seed << " operation " << n << " kind " << o;
    }
}

TEST(VokDbIndex, SameListAsPlainWalkFromOrderedFile) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        run_random_operations(seed, 1500, false);
        if (HasFatalFailure()) return;
    }
}

TEST(VokDbIndex, SameListAsPlainWalkFromUnorderedFile) {
    for (unsigned seed = 101; seed <= 108; ++seed) {
        run_random_operations(seed, 1500, true);
        if (HasFatalFailure()) return;
    }
}

// Words in the order of vergleiche: letters only, counted in base 26.
std::string ordered_word(int n) {
    std::string w = "aaaa";
    for (int i = 3; i >= 0; --i, n /= 26) w[std::size_t(i)] = char('a' + n % 26);
    return w;
}

TEST(VokDbIndex, OrderedListNeedsFewComparisons) {
    reset_program_state();
    constexpr int kCount = 20000;
    for (int i = 0; i < kCount; i += 2) {
        put_fields(ordered_word(i), "m");
        ASSERT_EQ(FirstAdd(), 1);
    }
    long worst = 0;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, kCount - 1);
    for (int n = 0; n < 2000; ++n) {
        put_fields(ordered_word(pick(rng)), "n");
        ASSERT_EQ(AddDatensatz(), 1);
        if (n > 0) worst = std::max(worst, vok_db_last_place_comparisons());
    }
    put_fields("zzzz", "z");  // after every entry
    ASSERT_EQ(AddDatensatz(), 1);
    worst = std::max(worst, vok_db_last_place_comparisons());
    EXPECT_LT(worst, 100);
    EXPECT_STREQ(Data_Last_Entry->Sprache1, "zzzz");

    // Deleting, changing and trimming keep the searches short once the index is rebuilt.
    DeleteDatensatz(nth(500));
    put_fields(ordered_word(9), "c");
    ASSERT_EQ(ChangeDatensatz(nth(1000)), 1);
    char answer[4] = "x";
    gleich(nth(3)->Sprache1, answer);
    put_fields(ordered_word(kCount - 3), "o");
    ASSERT_EQ(AddDatensatz(), 1);
    EXPECT_LT(vok_db_last_place_comparisons(), 100);
}

TEST(VokDbIndex, UnorderedListNeedsFewComparisonsToo) {
    reset_program_state();
    for (int i = 0; i < 3000; ++i) {
        put_fields(ordered_word(i), "m");
        ASSERT_EQ(FirstAdd(), 1);
    }
    put_fields("aaaa", "x");  // out of order behind the last entry
    ASSERT_EQ(FirstAdd(), 1);
    put_fields("zzzz", "z");
    ASSERT_EQ(AddDatensatz(), 1);
    EXPECT_LT(vok_db_last_place_comparisons(), 100);
    EXPECT_STREQ(Data_Last_Entry->Sprache1, "zzzz");
    put_fields("aaab", "y");  // the walk stops at the second entry
    ASSERT_EQ(AddDatensatz(), 1);
    EXPECT_LT(vok_db_last_place_comparisons(), 100);
    EXPECT_STREQ(Root.Next->Next->Sprache1, "aaab");

    // A shuffled list, as a file that this program did not write: every place search short.
    reset_program_state();
    std::vector<int> order(20000);
    for (int i = 0; i < int(order.size()); ++i) order[std::size_t(i)] = 2 * i;
    std::mt19937 rng(11);
    std::shuffle(order.begin(), order.end(), rng);
    for (int n : order) {
        put_fields(ordered_word(n), "m");
        ASSERT_EQ(FirstAdd(), 1);
    }
    long worst = 0;
    std::uniform_int_distribution<int> pick(0, 40000);
    for (int n = 0; n < 2000; ++n) {
        put_fields(ordered_word(pick(rng)), "n");
        ASSERT_EQ(AddDatensatz(), 1);
        if (n > 0) worst = std::max(worst, vok_db_last_place_comparisons());
    }
    EXPECT_LT(worst, 100);
}

// Many words into one stretch of a long list, in order and shuffled: the index grows and
// splits where the words go, every place search stays short, and each new entry stands
// where the walk puts it (everything in front of it sorts before it, the next entry not).
TEST(VokDbIndex, ManyWordsIntoOneStretchOfALongList) {
    for (bool shuffled : {false, true}) {
        reset_program_state();
        std::vector<int> order(60000);
        for (int i = 0; i < int(order.size()); ++i) order[std::size_t(i)] = 4 * i;
        std::mt19937 rng(17);
        if (shuffled) std::shuffle(order.begin(), order.end(), rng);
        for (int n : order) {
            put_fields(ordered_word(n), "m");
            ASSERT_EQ(FirstAdd(), 1);
        }
        long worst = 0;
        for (int k = 0; k < 40000; ++k) {
            const std::string w = ordered_word(120000 + int(rng() % 4000)) + "x" + std::to_string(k);
            put_fields(w, "n");
            ASSERT_EQ(AddDatensatz(), 1);
            worst = std::max(worst, vok_db_last_place_comparisons());
            if (k % 500 != 0) continue;
            const DUMMY* n = vok_db_last_merge().entry;
            ASSERT_NE(n, nullptr);
            for (const DUMMY* e = Root.Next; e != n; e = e->Next)
                ASSERT_EQ(vergleiche(w.c_str(), e->Sprache1), 1) << e->Sprache1 << " before " << w;
            if (n->Next) {
                ASSERT_NE(vergleiche(w.c_str(), n->Next->Sprache1), 1);
            }
        }
        EXPECT_LT(worst, 120) << (shuffled ? "shuffled" : "in order");
    }
}

// Small lists out of order, each word added to each of them: the index's place is the walk's.
TEST(VokDbIndex, SmallListsOutOfOrderTakeTheWalksPlace) {
    const std::vector<std::vector<std::string>> lists = {
        {"b", "a"},
        {"c", "a", "b"},
        {"z", "y", "x", "w", "v", "u", "t", "s", "r", "q", "p", "o", "n", "m", "l", "k", "j", "i", "h", "g"},
        {"m", "a", "z", "b", "y", "c", "x", "d", "w", "e", "v", "f", "u", "g", "t", "h", "s", "i", "r", "j",
         "q", "k", "p", "l", "o", "n"},
        {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t",
         "u", "v", "w", "x", "y", "z", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"},
        {"H\224lle", "Zebra", "H\201lle", "h\224lle", "Alpha", "Haus", "Haus 2", "haus", "Zebra", "Hund",
         "Hase", "Hose", "Hut", "H\201tte", "Hals", "Hallo", "Hammer", "Hand", "Hanf", "Harz", "Hass", "Haut"},
    };
    std::vector<std::string> probes = {"a", "aa", "b", "bb", "m", "n", "zz", "", "H\224lle", "H\201lle",
                                       "Haus", "haus 2", "HUT", "Zebra", "Zz", "Ha", "Hb"};
    for (char c = 'a'; c <= 'z'; ++c) probes.push_back(std::string(1, c) + "x");
    for (const std::vector<std::string>& words : lists) {
        for (const std::string& probe : probes) {
            reset_program_state();
            Reference ref;
            for (const std::string& w : words) {
                put_fields(w, "m");
                ASSERT_EQ(FirstAdd(), 1);
                ref.list.push_back(RefEntry{w, "m", angaben("m")});
            }
            // Twice: the first builds the index, the second uses it as it was kept up.
            for (const char* tag : {"p", "q"}) {
                put_fields(probe, tag);
                ASSERT_EQ(AddDatensatz(), 1);
                ref.add(probe.empty() ? "-" : probe, tag);
                ASSERT_TRUE(same_list(ref)) << "probe '" << probe << "' in a list of " << words.size();
            }
        }
    }
}

}  // namespace

namespace {

// Words that agree in their first ten to fourteen characters (by weight or byte) and differ
// after: the index's word keys cover a word's front only, and must hand the rest to
// vergleiche with the walk's result.
TEST(VokDbIndex, LongCommonFrontsGiveTheWalksPlace) {
    const char* fronts[] = {"Verkehrsmitte", "verkehrsMITTE", "Verkehrsmit", "Verkehrsmittel", "Verkehr\204mitt",
                            "Verkehrsmi1te", "Verkehrsmitt ", "Verkehrsmitt"};
    for (unsigned seed = 1; seed <= 4; ++seed) {
        reset_program_state();
        std::mt19937 rng(seed);
        Reference ref;
        int tag_no = 0;
        std::uniform_int_distribution<int> front(0, int(sizeof fronts / sizeof *fronts) - 1);
        for (int i = 0; i < 120; ++i) {  // a file out of order
            const std::string w = fronts[front(rng)] + random_word(rng);
            const std::string t = "m" + std::to_string(tag_no++);
            put_fields(w, t);
            ASSERT_EQ(FirstAdd(), 1);
            ref.list.push_back(RefEntry{w, t, angaben(t)});
        }
        for (int i = 0; i < 1200; ++i) {
            const std::string w = fronts[front(rng)] + random_word(rng);
            const std::string t = "m" + std::to_string(tag_no++);
            put_fields(w, t);
            ASSERT_EQ(AddDatensatz(), 1);
            ref.add(w, t);
            ASSERT_TRUE(same_list(ref)) << "seed " << seed << " word " << i << " '" << w << "'";
        }
    }
}

}  // namespace

namespace {

// Words that agree in their first 20 to 30 characters and differ after (or only by
// characters of weight 0): the keys the index keeps cover a front of fixed length, in two
// halves, and where both halves tie the words decide.
std::string long_front_word(std::mt19937& rng) {
    static const char* fronts[] = {"Nichtantreten des Gegner", "Nichtantreten des Gegners",
                                   "nichtantreten des gegners ", "Nichtantreten des Gegn\204rs",
                                   "Arbeits\201bersetzungsbuero", "Arbeitsubersetzungsbuero",
                                   "Arbeits\201bersetzungsb\201ro"};
    std::uniform_int_distribution<int> front(0, int(sizeof fronts / sizeof *fronts) - 1);
    return fronts[front(rng)] + random_word(rng);
}

// A list of `count` entries in a random order, as a file this program did not write, loaded
// into the reference as well.
void load_shuffled(Reference& ref, std::mt19937& rng, int count, int& tag_no) {
    for (int i = 0; i < count; ++i) {
        const std::string w = rng() % 3 == 0 ? long_front_word(rng) : ordered_word(int(rng() % 200000)) + random_word(rng);
        const std::string t = "m" + std::to_string(tag_no++);
        put_fields(w, t);
        ASSERT_EQ(FirstAdd(), 1);
        ref.list.push_back(RefEntry{w.empty() ? "-" : w, t, angaben(t)});
    }
}

// A long shuffled list merged into, as a file merged into itself and with new words: the
// index grows many levels deep, splits at every level, and the list stays the walk's.
TEST(VokDbIndex, ShuffledListMergedIntoKeepsTheWalksOrder) {
    reset_program_state();
    std::mt19937 rng(23);
    Reference ref;
    int tag_no = 0;
    load_shuffled(ref, rng, 6000, tag_no);
    if (HasFatalFailure()) return;
    // The list's own words again (some merge, most go in as new entries), then new ones.
    std::vector<std::string> words;
    for (const RefEntry& e : ref.list) words.push_back(e.word);
    for (int i = 0; i < 14000; ++i)
        words.push_back(i % 2 ? long_front_word(rng) : ordered_word(int(rng() % 200000)) + random_word(rng));
    long worst = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string t = "n" + std::to_string(i);
        put_fields(words[i], t);
        ASSERT_EQ(AddDatensatz(), 1);
        ref.add(words[i].empty() ? "-" : words[i], t);
        worst = std::max(worst, vok_db_last_place_comparisons());
        if (i % 1000 == 999) {
            ASSERT_TRUE(same_list(ref)) << "after " << i + 1 << " words";
        }
    }
    ASSERT_TRUE(same_list(ref));
    EXPECT_LT(worst, 120);
}

// Memory running out inside the index, at every allocation of a build and of the insertions
// that follow: the index is dropped, the walk does without, and the list is the walk's.
TEST(VokDbIndex, IndexOutOfMemoryLeavesTheWalksList) {
    for (long fail : {0L, 1L, 2L, 5L, 13L, 40L, 120L}) {
        reset_program_state();
        std::mt19937 rng(unsigned(31 + fail));
        Reference ref;
        int tag_no = 0;
        load_shuffled(ref, rng, 2000, tag_no);
        if (HasFatalFailure()) return;
        vok_index_fail_allocation_after(fail);
        for (int i = 0; i < 5000; ++i) {
            const std::string w = i % 3 == 0 ? long_front_word(rng) : ordered_word(int(rng() % 200000));
            const std::string t = "n" + std::to_string(i);
            put_fields(w, t);
            ASSERT_EQ(AddDatensatz(), 1);
            ref.add(w, t);
            if (i == 2500) {  // and once more in a fresh build
                DeleteDatensatz(nth(7));
                ref.list.erase(ref.list.begin() + 7);
                vok_index_fail_allocation_after(fail / 2);
            }
        }
        vok_index_fail_allocation_after(-1);
        ASSERT_TRUE(same_list(ref)) << "failing allocation " << fail;
        // Memory back: the index is built again and keeps the walk's order.
        for (int i = 0; i < 300; ++i) {
            const std::string w = long_front_word(rng);
            const std::string t = "o" + std::to_string(i);
            put_fields(w, t);
            ASSERT_EQ(AddDatensatz(), 1);
            ref.add(w, t);
        }
        ASSERT_TRUE(same_list(ref)) << "failing allocation " << fail << ", then memory back";
        EXPECT_LT(vok_db_last_place_comparisons(), 100);
    }
}

}  // namespace

namespace {

struct ListEntry {
    std::string word, meanings, thema, artikel, art;
    bool operator==(const ListEntry& o) const {
        return word == o.word && meanings == o.meanings && thema == o.thema && artikel == o.artikel && art == o.art;
    }
};

std::vector<ListEntry> the_list() {
    std::vector<ListEntry> out;
    for (const DUMMY* e = Root.Next; e; e = e->Next) out.push_back(ListEntry{e->Sprache1, e->Sprache2, e->Thema, e->Artikel1, e->Art});
    return out;
}

// What happens between two records of a merge, besides the record itself.
enum class Between { kNothing, kIndexDropped, kIndexOutOfMemory, kRecordOutOfMemory, kBatchFull };
// And at the end of the merge (before vok_db_merge_end): nothing, or the index dropped and
// its next build running out of memory.
enum class AtEnd { kNothing, kIndexOutOfMemory };
// The list merged into: loaded in a random order, or in order (as the program saves it),
// and then merged with its own words in a random order (each merges) among the others.
enum class Load { kShuffled, kInOrder };

// The records of a merge (the list's own words, words merging into ones the same merge
// added, words tying with others in their keys), added one by one with AddDatensatz, or
// with vok_db_merge_add and vok_db_merge_end: the same list, working fields and report.
// With `repeats`, a long stretch in the middle repeats words the merge added before (each of
// them merges), as a file in order merged with itself does.
void merge_both_ways(unsigned seed, int loaded, int merged, Between between, bool repeats = false,
                     AtEnd at_end = AtEnd::kNothing, Load load = Load::kShuffled) {
    std::vector<ListEntry> lists[2];
    std::string fields[2];
    std::string reports[2];
    for (int way = 0; way < 2; ++way) {
        reset_program_state();
        std::mt19937 rng(seed);
        Reference unused;
        int tag_no = 0;
        if (load == Load::kShuffled) {
            load_shuffled(unused, rng, loaded, tag_no);
        } else {
            std::vector<std::string> own;
            for (int i = 0; i < loaded; ++i)
                own.push_back(rng() % 3 == 0 ? long_front_word(rng)
                                             : ordered_word(int(rng() % 200000)) + random_word(rng));
            std::stable_sort(own.begin(), own.end(), [](const std::string& a, const std::string& b) {
                return vergleiche(a.c_str(), b.c_str()) == -1;
            });
            for (const std::string& w : own) {
                put_fields(w, "m" + std::to_string(tag_no++));
                ASSERT_EQ(FirstAdd(), 1);
                unused.list.push_back(RefEntry{w.empty() ? "-" : w, "", {}});
            }
        }
        if (::testing::Test::HasFatalFailure()) return;
        std::vector<std::string> words;
        for (const RefEntry& e : unused.list) words.push_back(e.word);
        std::shuffle(words.begin(), words.end(), rng);
        const std::size_t own_words = load == Load::kInOrder ? words.size() * 9 / 10 : std::size_t(merged / 2);
        words.resize(std::min(words.size(), own_words));
        while (int(words.size()) < merged) {
            const int pick = int(rng() % 4);
            words.push_back(pick == 0                       ? long_front_word(rng)
                            : pick == 1 && !words.empty()   ? words[rng() % words.size()]
                            : pick == 2                     ? "Wort" + std::to_string(rng() % 400)  // numbered
                                                            : random_word(rng));
        }
        if (load == Load::kInOrder) std::shuffle(words.begin(), words.end(), rng);
        if (repeats)
            for (std::size_t i = words.size() / 3; i < 2 * words.size() / 3; ++i) words[i] = words[rng() % 200];
        std::mt19937 events(seed * 7);
        for (std::size_t i = 0; i < words.size(); ++i) {
            put_fields(words[i], "n" + std::to_string(i));
            str_copy(thema, sizeof thema, ("t" + std::to_string(i % 5)).c_str());
            const bool event = events() % 97 == 0;
            if (event && between == Between::kIndexDropped && Root.Next) vok_index_drop();
            if (event && between == Between::kIndexOutOfMemory) vok_index_fail_allocation_after(long(events() % 4));
            if (event && between == Between::kBatchFull) vok_batch_fail_growth_after(0);
            const bool fail = event && between == Between::kRecordOutOfMemory;
            if (fail) vok_db_fail_allocation_after(0);
            const int16_t r = way == 0 ? AddDatensatz() : vok_db_merge_add();
            ASSERT_EQ(r, fail ? -1 : 1) << "record " << i;
        }
        if (at_end == AtEnd::kIndexOutOfMemory && Root.Next) {
            vok_index_drop();
            vok_index_fail_allocation_after(0);
        }
        if (way == 1) vok_db_merge_end();
        vok_index_fail_allocation_after(-1);
        vok_batch_fail_growth_after(-1);
        lists[way] = the_list();
        fields[way] = std::string(s1) + "|" + s2 + "|" + thema + "|" + art;
        const VokMergeReport& m = vok_db_last_merge();
        reports[way] = std::string(m.merged ? "merged " : "new ") + (m.entry ? m.entry->Sprache1 : "-");
    }
    ASSERT_EQ(lists[0].size(), lists[1].size()) << "seed " << seed;
    for (std::size_t i = 0; i < lists[0].size(); ++i)
        ASSERT_TRUE(lists[0][i] == lists[1][i]) << "seed " << seed << " entry " << i << ": " << lists[0][i].word
                                                << " against " << lists[1][i].word;
    EXPECT_EQ(fields[0], fields[1]);
    EXPECT_EQ(reports[0], reports[1]);
}

// Long runs of words that vergleiche calls equal, most of them not the same word (they differ
// in digits, umlauts and blanks inside), some the same (case, blanks at the ends), merged
// into a list that holds such a run already: the list AddDatensatz makes.
TEST(VokDbIndex, MergeOfLongRunsOfEqualWordsGivesAddDatensatzsList) {
    std::vector<ListEntry> lists[2];
    for (int way = 0; way < 2; ++way) {
        reset_program_state();
        std::mt19937 rng(42);
        auto word = [&] {
            static const char* fronts[] = {"w", "W", " w", "w ", "x", "w"};
            std::string w = fronts[rng() % 6];
            for (int d = int(rng() % 3); d >= 0; --d) w += char('0' + rng() % 4);
            if (rng() % 4 == 0) w += " ";
            return w;
        };
        for (int i = 0; i < 60; ++i) {
            put_fields(word(), "alt" + std::to_string(i));
            ASSERT_EQ(AddDatensatz(), 1);
        }
        for (int i = 0; i < 6000; ++i) {
            put_fields(word(), "n" + std::to_string(i % 40));
            ASSERT_EQ(way == 0 ? AddDatensatz() : vok_db_merge_add(), 1) << i;
        }
        if (way == 1) vok_db_merge_end();
        lists[way] = the_list();
    }
    ASSERT_EQ(lists[0].size(), lists[1].size());
    for (std::size_t i = 0; i < lists[0].size(); ++i)
        ASSERT_TRUE(lists[0][i] == lists[1][i]) << "entry " << i << ": " << lists[0][i].word << " against "
                                                << lists[1][i].word;
}

// A loaded run of words that sort as one in which the same word stands without an article
// and then with one (a file this program did not write): a record with that article goes
// into the second, one without into the first; long enough for the keyed runs of a merge.
TEST(VokDbIndex, MergeIntoLoadedRunsWithArticlesGivesAddDatensatzsList) {
    std::vector<ListEntry> lists[2];
    for (int way = 0; way < 2; ++way) {
        reset_program_state();
        for (int i = 0; i < 80; ++i) {
            const std::string w = "k" + std::to_string(i);
            set_working_fields(Fields(w, "alt").a1("-").a2("-").thema("-").art("-"));
            ASSERT_EQ(FirstAdd(), 1);
            set_working_fields(Fields(w, "alt").a1(i % 2 ? "das" : "der").a2("-").thema("-").art("Sub."));
            ASSERT_EQ(FirstAdd(), 1);
        }
        std::mt19937 rng(5);
        static const char* const kArtikel[] = {"das", "der", "-", "die", "Das"};
        static const char* const kKlasse[] = {"Sub.", "-", "Verb"};
        vok_db_batch_past_index_from(64);
        for (int i = 0; i < 6000; ++i) {
            // Mostly new words, so that the merge gathers them; a third into the loaded ones.
            const unsigned n = rng() % 3 == 0 ? rng() % 80 : 100 + rng() % 20000;
            const std::string w = (rng() % 2 ? "k" : "K") + std::to_string(n);
            set_working_fields(Fields(w, "n" + std::to_string(i % 50))
                                   .a1(kArtikel[rng() % 5])
                                   .a2("-")
                                   .thema("-")
                                   .art(kKlasse[rng() % 3]));
            ASSERT_EQ(way == 0 ? AddDatensatz() : vok_db_merge_add(), 1) << i;
        }
        if (way == 1) vok_db_merge_end();
        vok_db_batch_past_index_from(0);
        lists[way] = the_list();
    }
    ASSERT_EQ(lists[0].size(), lists[1].size());
    for (std::size_t i = 0; i < lists[0].size(); ++i)
        ASSERT_TRUE(lists[0][i] == lists[1][i]) << "entry " << i << ": " << lists[0][i].word << "|"
                                                << lists[0][i].artikel << "=" << lists[0][i].meanings << " against "
                                                << lists[1][i].word << "|" << lists[1][i].artikel << "="
                                                << lists[1][i].meanings;
}

// What adding one record did, as the merge report and its entry tell it.
std::string outcome(const DUMMY* record, const VokMergeReport& m) {
    if (!m.entry) return "none";
    return std::string(record->Sprache1) + (m.merged ? " merged into " : " new ") + m.entry->Sprache1 + "|" +
           m.entry->Artikel1 + "|" + m.entry->Art + "=" + m.entry->Sprache2 + " left " + std::to_string(m.left_out) +
           ":" + m.left_out_text;
}

// Records gathered and added in batches of every size (vok_db_gather, vok_db_add_gathered),
// into a list loaded out of order, with the index built before some batches and not before
// others, in both placements: the list that AddDatensatz for each makes, and for each record
// the report that AddDatensatz leaves. The words make long runs that sort as one (digits,
// umlauts, blanks), the same words in other letter cases and with articles and classes, and
// meanings that do not fit the entries they join.
TEST(VokDbIndex, GatheredRecordsGiveAddDatensatzsListAndReports) {
    for (VokPlacement placement : {VokPlacement::kWhereTheWalkStops, VokPlacement::kBehindTheRun})
        for (unsigned seed : {1u, 2u, 3u}) {
            std::vector<ListEntry> lists[2];
            std::vector<std::string> told[2];
            for (int way = 0; way < 2; ++way) {
                reset_program_state();
                std::mt19937 rng(seed);
                Reference unused;
                int tag_no = 0;
                load_shuffled(unused, rng, 300, tag_no);
                if (::testing::Test::HasFatalFailure()) return;
                vok_db_set_placement(placement);
                std::mt19937 batches(seed * 11);
                std::size_t in_batch = 0, batch_size = 1;
                struct Told {
                    std::vector<std::string>* out;
                    std::size_t first;  // the number of the batch's first record among all
                } t{&told[1], 0};
                auto each = [](std::size_t k, const DUMMY* record, const VokMergeReport& m, bool ran_out, void* ctx) {
                    Told& tt = *static_cast<Told*>(ctx);
                    if (tt.out->size() <= tt.first + k) tt.out->resize(tt.first + k + 1);
                    (*tt.out)[tt.first + k] = ran_out ? "ran out" : outcome(record, m);
                };
                static const char* const kFronts[] = {"w", "W", " w", "w ", "x", "W", "Nichtantreten des Gegners"};
                static const char* const kArtikel[] = {"", "der", "das", "-"};
                static const char* const kKlasse[] = {"", "S", "V"};
                const int count = 5000;
                for (int i = 0; i < count; ++i) {
                    std::string w = rng() % 5 == 0 ? random_word(rng) : kFronts[rng() % 7];
                    for (int d = int(rng() % 3); d > 0; --d) w += char('0' + rng() % 4);
                    if (rng() % 6 == 0) w += " ";
                    std::string m = "m" + std::to_string(rng() % 30);
                    if (rng() % 4 == 0) m += ",lange Bedeutung Nummer " + std::to_string(rng() % 1000);
                    if (rng() % 8 == 0) m += ",eine Bedeutung, die zu lang ist, um aufgenommen zu werden";
                    // Before some batches the index is built (a look-up, which would add what is gathered).
                    if (way == 1 && in_batch == 0 && batches() % 3 == 0) vok_db_find_word(vok_word_of(Root.Next));
                    set_working_fields(Fields(w, m).a1(kArtikel[rng() % 4]).a2("-").thema("-").art(kKlasse[rng() % 3]));
                    if (way == 0) {
                        ASSERT_EQ(AddDatensatz(), 1) << i;
                        told[0].push_back(outcome(vok_db_last_merge().entry ? vok_db_last_merge().entry : &Root,
                                                  vok_db_last_merge()));
                        // The record's own word: the stored one of a new entry, s1 as stored
                        // for one that merged.
                        if (vok_db_last_merge().merged) {
                            DUMMY own{};
                            own.Sprache1 = s1;
                            told[0].back() = outcome(&own, vok_db_last_merge());
                        }
                        continue;
                    }
                    ASSERT_EQ(vok_db_gather(), long(in_batch)) << i;
                    if (++in_batch == batch_size || i == count - 1) {
                        vok_db_add_gathered(each, &t);
                        t.first += in_batch;
                        in_batch = 0;
                        batch_size = std::size_t(1) << (batches() % 12);
                    }
                }
                vok_db_set_placement(VokPlacement::kWhereTheWalkStops);
                lists[way] = the_list();
            }
            ASSERT_EQ(told[0].size(), told[1].size()) << "seed " << seed;
            for (std::size_t i = 0; i < told[0].size(); ++i)
                ASSERT_EQ(told[0][i], told[1][i]) << "seed " << seed << " record " << i;
            ASSERT_EQ(lists[0].size(), lists[1].size()) << "seed " << seed;
            for (std::size_t i = 0; i < lists[0].size(); ++i)
                ASSERT_TRUE(lists[0][i] == lists[1][i]) << "seed " << seed << " entry " << i << ": " << lists[0][i].word
                                                        << " against " << lists[1][i].word;
        }
}

TEST(VokDbIndex, MergeAheadGivesAddDatensatzsList) {
    const struct {
        unsigned seed;
        int loaded, merged;
        Between between;
    } cases[] = {
        {1, 0, 50, Between::kNothing},      // into an empty list
        {2, 3, 40, Between::kNothing},      // fewer records than are looked ahead
        {3, 4000, 9000, Between::kNothing},
        {4, 4000, 9000, Between::kIndexDropped},
        {5, 4000, 9000, Between::kIndexOutOfMemory},
        {6, 2000, 5000, Between::kRecordOutOfMemory},
        {9, 2000, 70000, Between::kBatchFull},  // also once the batch is large
    };
    for (const auto& c : cases) {
        merge_both_ways(c.seed, c.loaded, c.merged, c.between);
        if (HasFatalFailure()) return;
    }
    merge_both_ways(7, 1000, 9000, Between::kNothing, true);
    merge_both_ways(8, 1000, 9000, Between::kIndexDropped, true);
    merge_both_ways(10, 4000, 9000, Between::kNothing, false, AtEnd::kIndexOutOfMemory);
    merge_both_ways(11, 100, 9000, Between::kNothing, true, AtEnd::kIndexOutOfMemory);
    // A list in order merged with its own words in another order: they are gathered although
    // they merge, and added a part at a time (past the index, from 64 records on).
    vok_db_batch_past_index_from(64);
    for (const Between between : {Between::kNothing, Between::kIndexDropped, Between::kRecordOutOfMemory,
                                  Between::kBatchFull}) {
        merge_both_ways(12, 6000, 7000, between, false, AtEnd::kNothing, Load::kInOrder);
        if (HasFatalFailure()) break;
    }
    vok_db_batch_past_index_from(0);
    if (HasFatalFailure()) return;
    merge_both_ways(13, 6000, 7000, Between::kNothing, false, AtEnd::kIndexOutOfMemory, Load::kInOrder);
}

}  // namespace

namespace {

// Words coming in order, as a file in order merged into a list in order: most merge into the
// entry with the same word, some go in between, some tie with their neighbours in long
// fronts; the search starts from the leaf of the one before where it can, and the list is
// the walk's.
TEST(VokDbIndex, WordsInOrderGiveTheWalksList) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        reset_program_state();
        std::mt19937 rng(seed);
        Reference ref;
        std::vector<std::string> words;
        for (int i = 0; i < 3000; ++i) {
            words.push_back(ordered_word(4 * i) + (i % 7 == 0 ? "verkehrsmittelweg" + std::to_string(i % 3) : ""));
            if (i % 11 == 0) words.push_back(words.back() + "\204");  // the same by weight, not the same word
        }
        for (const std::string& w : words) {
            put_fields(w, "m");
            ASSERT_EQ(FirstAdd(), 1);
            ref.list.push_back(RefEntry{w, "m", angaben("m")});
        }
        std::vector<std::string> merged;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (rng() % 4 != 0) merged.push_back(words[i]);  // the same word
            if (rng() % 5 == 0) merged.push_back(words[i] + "b");  // in between
            if (rng() % 9 == 0) merged.push_back(words[i] + " ");   // the same word, a blank behind
        }
        for (std::size_t i = 0; i < merged.size(); ++i) {
            const std::string t = "n" + std::to_string(i);
            put_fields(merged[i], t);
            ASSERT_EQ(AddDatensatz(), 1);
            ref.add(merged[i], t);
            if (i % 500 == 0) {
                ASSERT_TRUE(same_list(ref)) << "seed " << seed << " after " << i;
            }
        }
        ASSERT_TRUE(same_list(ref)) << "seed " << seed;
    }
}

}  // namespace

namespace {

// Words coming in falling order, each in front of the one before and behind the entries of
// a long first stretch: inside the same leaf, far right in its parent, again and again while
// it splits, and its parents with it; where a search starts from the leaf of the one before,
// the way down to it must still be the tree's.
TEST(VokDbIndex, WordsInFallingOrderKeepTheTreeWhole) {
    reset_program_state();
    constexpr int kFirst = 5400;  // two levels of nodes above the leaves, the last leaf far right in its parent
    for (int i = 0; i < kFirst; ++i) {
        put_fields("a" + ordered_word(i), "m");
        ASSERT_EQ(FirstAdd(), 1);
    }
    for (int i = 0; i < 100; ++i) {
        put_fields("c" + ordered_word(i), "m");
        ASSERT_EQ(FirstAdd(), 1);
    }
    constexpr int kWords = 40000;
    for (int n = kWords - 1; n >= 0; --n) {
        put_fields("b" + ordered_word(n), "n");
        ASSERT_EQ(AddDatensatz(), 1);
    }
    // Each went in front of the one before it: the new words in order behind the first stretch.
    const DUMMY* e = Root.Next;
    for (int i = 0; i < kFirst; ++i, e = e->Next) ASSERT_EQ("a" + ordered_word(i), e->Sprache1);
    for (int n = 0; n < kWords; ++n, e = e->Next) {
        ASSERT_NE(e, nullptr);
        ASSERT_EQ("b" + ordered_word(n), e->Sprache1) << "entry " << n;
    }
    for (int i = 0; i < 100; ++i, e = e->Next) {
        ASSERT_NE(e, nullptr);
        ASSERT_EQ("c" + ordered_word(i), e->Sprache1);
    }
    EXPECT_EQ(e, nullptr);
    // And the tree still finds every place: each word once more merges into its entry.
    for (int n = 0; n < kWords; n += 7) {
        put_fields("b" + ordered_word(n), "o");
        ASSERT_EQ(AddDatensatz(), 1);
        ASSERT_TRUE(vok_db_last_merge().merged) << ordered_word(n);
    }
}

}  // namespace
