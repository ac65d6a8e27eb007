// The store's memory: words with exactly their length, reuse of released space by size,
// every block dropped when the list is emptied, and (under AddressSanitizer) a use of
// released space caught as with the heap.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "test_seams.h"
#include "test_state.h"
#include "util.h"
#include "vok_arena.h"
#include "vok_db.h"
#include "vokabel.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAsan = true;
#else
constexpr bool kAsan = false;
#endif
#else
constexpr bool kAsan = false;
#endif

TEST(VokArena, WordsTakeTheirLengthAndReleasedSpaceIsReused) {
    reset_program_state();
    ASSERT_EQ(vok_arena_bytes(), 0u);
    char* a = vok_arena_text("Haus");
    char* b = vok_arena_text("Baum", 3);
    EXPECT_STREQ(a, "Haus");
    EXPECT_STREQ(b, "Bau");
    if (!kAsan) {
        EXPECT_EQ(b - a, 5) << "the word and its terminator, nothing more";
    }
    vok_arena_release_text(a);
    char* c = vok_arena_text("Zelt");  // the same size: a's space
    EXPECT_EQ(c, a);
    char* d = vok_arena_text("Zelte");  // another size: new space
    EXPECT_NE(d, a);
    vok_arena_release_text(c);
    vok_arena_release_text(b);
    vok_arena_release_text(d);
    DUMMY* r = vok_arena_record();
    vok_arena_release_record(r);
    EXPECT_EQ(vok_arena_record(), r);
    vok_arena_release_record(r);
    vok_arena_clear();
    EXPECT_EQ(vok_arena_bytes(), 0u);
}

// A text copied in one wide piece (enough bytes readable behind it) is still exactly its
// length: the piece's rest never reaches a neighbour, neither in reused space nor at a block's
// end, where the plain copy takes over.
TEST(VokArena, WideCopiesKeepNeighboursWhole) {
    reset_program_state();
    std::mt19937 rng(11);
    std::string source(3 * VOK_ARENA_WIDE, 0);
    for (char& c : source) c = char('a' + rng() % 26);
    std::vector<std::pair<char*, std::string>> kept;
    auto add = [&](bool word) {
        const std::size_t n = rng() % (VOK_ARENA_WIDE + 5);
        const std::size_t at = rng() % (source.size() - VOK_ARENA_WIDE - 5);
        const std::size_t readable = source.size() - at;
        char* p = word ? vok_arena_word(source.data() + at, n, readable) : vok_arena_text(source.data() + at, n, readable);
        ASSERT_NE(p, nullptr);
        kept.push_back({p, source.substr(at, n)});
    };
    // Past the first blocks' ends, then churn: release every third text, add again (reused
    // space of the same size among neighbours that must stay whole).
    while (vok_arena_bytes() < 3 * 2 * 1024 * 1024 + 1) {
        add(true);
        add(false);
    }
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = std::size_t(round); i < kept.size(); i += 3) {
            vok_arena_release_text(kept[i].first);
            kept[i].first = nullptr;
        }
        std::vector<std::pair<char*, std::string>> left;
        for (auto& k : kept)
            if (k.first) left.push_back(k);
        kept.swap(left);
        for (int i = 0; i < 20000; ++i) add(i % 2 == 0);
    }
    std::size_t bad = 0;
    for (const auto& k : kept) bad += k.first != k.second;
    EXPECT_EQ(bad, 0u) << "of " << kept.size() << " texts";
    vok_arena_clear();
}

// The VmFlags of the mapping that holds p ("" when /proc/self/smaps does not say).
std::string vm_flags_at(const void* p) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    while (std::getline(smaps, line)) {
        unsigned long from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
            inside = from <= at && at < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return "";
}

// A large file coming asks for huge pages from the first block of each kind on; a small one
// (and the next list after an emptied one) leaves the first blocks to small pages.
TEST(VokArena, ALargeFileTakesHugePagesFromTheFirstBlock) {
    reset_program_state();
    auto first_blocks = [] {
        const char* word = vok_arena_word("Haus", 4);
        const char* text = vok_arena_text("house", 5);
        const DUMMY* record = vok_arena_record();
        return std::vector<std::string>{vm_flags_at(word), vm_flags_at(text), vm_flags_at(record)};
    };
    vok_db_expect_read(64 * 1024);
    const std::vector<std::string> small = first_blocks();
    if (small[0].empty()) GTEST_SKIP() << "/proc/self/smaps shows no VmFlags";
    for (const std::string& f : small) EXPECT_EQ(f.find(" hg"), std::string::npos) << f;
    vok_arena_clear();
    vok_db_expect_read(64 * 1024 * 1024);
    const std::vector<std::string> large = first_blocks();
    const bool marked = large[0].find(" hg") != std::string::npos;
    if (!marked) {
        vok_arena_clear();
        GTEST_SKIP() << "the system marks no huge-page ranges";
    }
    for (const std::string& f : large) EXPECT_NE(f.find(" hg"), std::string::npos) << f;
    vok_arena_clear();
    const std::vector<std::string> again = first_blocks();
    for (const std::string& f : again) EXPECT_EQ(f.find(" hg"), std::string::npos) << f;
    vok_arena_clear();
}

// During a large read a block takes a huge page only when the rest of the file will fill it
// at least by half, as far as the part read so far tells; once the read is over, blocks take
// them from the second of a kind on again.
TEST(VokArena, ABlockTheRestOfAFileWillNotFillTakesSmallPages) {
    reset_program_state();
    constexpr std::size_t kMiB = 1024 * 1024;
    constexpr std::size_t kPerBlock = 2 * kMiB / sizeof(DUMMY);
    auto records = [](std::size_t n) {
        const DUMMY* last = nullptr;
        for (std::size_t i = 0; i < n; ++i) last = vok_arena_record();
        return last;
    };
    auto huge = [](const void* p) { return vm_flags_at(p).find(" hg") != std::string::npos; };
    vok_db_expect_read(64 * kMiB);
    const DUMMY* first = records(1);
    if (vm_flags_at(first).empty()) GTEST_SKIP() << "/proc/self/smaps shows no VmFlags";
    if (!huge(first)) {
        vok_arena_clear();
        GTEST_SKIP() << "the system marks no huge-page ranges";
    }
    // A quarter read and one block of records made: three more are coming.
    vok_db_read_progress(16 * kMiB);
    EXPECT_TRUE(huge(records(kPerBlock))) << "second block";
    // Nearly all read: the next block would stay almost empty.
    vok_db_read_progress(63 * kMiB);
    EXPECT_FALSE(huge(records(kPerBlock))) << "third block";
    // Words and other texts are judged by what they took themselves.
    vok_db_expect_read(64 * kMiB);
    vok_db_read_progress(60 * kMiB);
    const std::string word(100, 'w');
    const char* w = nullptr;
    for (std::size_t taken = 0; taken <= 2 * kMiB; taken += word.size() + 1) w = vok_arena_word(word.c_str(), word.size());
    EXPECT_FALSE(huge(w)) << "a second block of words at the end of the file";
    // The read is over: the old rule again.
    vok_db_expect_read(0);
    EXPECT_TRUE(huge(records(kPerBlock))) << "a block after the read";
    vok_arena_clear();
}

// Language-1 words lie side by side, whatever other texts come between them.
TEST(VokArena, WordsLieApartFromTheOtherTexts) {
    reset_program_state();
    char* a = vok_arena_word("Haus", 4);
    char* m = vok_arena_text("house,home");
    char* b = vok_arena_word("Baum", 4);
    EXPECT_STREQ(a, "Haus");
    EXPECT_STREQ(m, "house,home");
    EXPECT_STREQ(b, "Baum");
    if (!kAsan) {
        EXPECT_EQ(b - a, 5) << "the next word right behind the first";
    }
    vok_arena_release_text(a);
    EXPECT_EQ(vok_arena_text("Zelt"), a);  // released space serves any text of its size
    vok_arena_clear();
    EXPECT_EQ(vok_arena_bytes(), 0u);
}

TEST(VokArena, EmptyingTheListDropsEveryBlock) {
    reset_program_state();
    for (int i = 0; i < 50000; ++i) {
        const std::string w = "w" + std::to_string(i);
        set_working_fields(Fields(w.c_str(), "m").a1("-").a2("-").thema("-").art("-"));
        ASSERT_EQ(FirstAdd(), 1);
    }
    EXPECT_GT(vok_arena_bytes(), 50000 * sizeof(DUMMY));
    while (Root.Next && Root.Next->Next) DeleteDatensatz(Root.Next);
    EXPECT_GT(vok_arena_bytes(), 0u);  // one entry left: the blocks stay
    DeleteDatensatz(Root.Next);
    EXPECT_EQ(vok_arena_bytes(), 0u);
    EXPECT_EQ(Data_Last_Entry, nullptr);
    set_working_fields(Fields("neu", "m").a1("-").a2("-").thema("-").art("-"));  // and the store starts afresh
    ASSERT_EQ(AddDatensatz(), 1);
    EXPECT_STREQ(Root.Next->Sprache1, "neu");
}

// Adding, merging, changing and deleting in turn: the memory does not grow without bound,
// since released words and records are used again.
TEST(VokArena, ChurnReusesSpace) {
    reset_program_state();
    std::mt19937 rng(5);
    auto word = [&] { return "w" + std::to_string(rng() % 300); };
    for (int i = 0; i < 300; ++i) {
        set_working_fields(Fields(word().c_str(), ("m" + std::to_string(rng() % 5)).c_str()).a1("-").a2("-")
                .thema("-").art("-"));
        ASSERT_EQ(AddDatensatz(), 1);
    }
    std::size_t after_start = 0;
    for (int round = 0; round < 20000; ++round) {
        if (round == 2000) after_start = vok_arena_bytes();
        DUMMY* e = Root.Next;
        for (unsigned k = rng() % 50; k > 0 && e->Next; --k) e = e->Next;
        switch (rng() % 3) {
        case 0:
            DeleteDatensatz(e);
            break;
        case 1:
            set_working_fields(Fields(word().c_str(), "x").a1("-").a2("-").thema("-").art("-"));
            ASSERT_EQ(ChangeDatensatz(e), 1);
            break;
        default:
            break;
        }
        set_working_fields(Fields(word().c_str(), ("m" + std::to_string(rng() % 9)).c_str()).a1("-").a2("-")
                .thema("-").art("-"));
        ASSERT_EQ(AddDatensatz(), 1);
        if (!Root.Next) {
            set_working_fields(Fields("a", "a").a1("-").a2("-").thema("-").art("-"));
            ASSERT_EQ(AddDatensatz(), 1);
        }
    }
    // Every entry's words are whole and the list is in order.
    for (const DUMMY* e = Root.Next; e && e->Next; e = e->Next) {
        EXPECT_EQ(e->Sprache1[0], 'w');
        EXPECT_NE(vergleiche(e->Sprache1, e->Next->Sprache1), 1);
    }
    EXPECT_LE(vok_arena_bytes(), after_start + (1u << 20) + 8192 * sizeof(DUMMY));
}

TEST(VokArena, UseOfReleasedSpaceIsCaughtUnderTheSanitizer) {
    if (!kAsan) GTEST_SKIP() << "only under AddressSanitizer";
    reset_program_state();
    set_working_fields(Fields("Haus", "house").a1("-").a2("-").thema("-").art("-"));
    ASSERT_EQ(AddDatensatz(), 1);
    set_working_fields(Fields("Baum", "tree").a1("-").a2("-").thema("-").art("-"));
    ASSERT_EQ(AddDatensatz(), 1);
    char* word = Root.Next->Sprache1;  // "Baum"
    DUMMY* entry = Root.Next;
    DeleteDatensatz(entry);
    EXPECT_DEATH({ volatile char c = word[0]; (void)c; }, "use-after-poison");
    EXPECT_DEATH({ volatile int16_t n = entry->Anzahl_Test; (void)n; }, "use-after-poison");
}

}  // namespace
