// Releasing the list when memory has run out asks for none: the whole list goes at once, and
// a part of it tries once to keep the released space for reuse, not once per entry (which,
// with every allocation failing slowly, froze the notice after a partial read for seconds).
//
// This file replaces the global operator new of the unit tests with one that counts its calls
// and fails all of them on demand (each test runs in a process of its own).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "test_seams.h"
#include "test_state.h"
#include "vok_arena.h"
#include "vok_db.h"
#include "vokabel.h"

namespace {
long new_calls = 0;
bool new_fails = false;
}  // namespace

void* operator new(std::size_t n) {
    ++new_calls;
    if (new_fails) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

void list_of(int n) {
    reset_program_state();
    for (int i = 0; i < n; ++i)
        ASSERT_NE(append_entry(Fields("Wort" + std::to_string(100000 + i), "meaning")), nullptr);
}

TEST(ReleaseWithoutMemory, TheWholeListGoesAtOnce) {
    list_of(3000);
    new_calls = 0;
    new_fails = true;
    DeleteAb(nullptr);
    new_fails = false;
    EXPECT_EQ(new_calls, 0);
    EXPECT_EQ(Root.Next, nullptr);
    EXPECT_EQ(Data_Last_Entry, nullptr);
    EXPECT_EQ(vok_arena_bytes(), 0u) << "every block went";
    ASSERT_NE(append_entry(Fields("Neu", "new")), nullptr);
    EXPECT_EQ(words(), "Neu");
}

TEST(ReleaseWithoutMemory, APartTriesOnceToKeepItsSpace) {
    list_of(3000);
    DUMMY* first = Root.Next;
    new_calls = 0;
    new_fails = true;
    DeleteAb(first);
    new_fails = false;
    EXPECT_LE(new_calls, 1);
    EXPECT_EQ(words(), "Wort100000");
    EXPECT_EQ(Data_Last_Entry, first);
    // Memory back: the list grows again, and emptying it lets reuse start afresh.
    for (int i = 0; i < 10; ++i) ASSERT_NE(append_entry(Fields("Mehr" + std::to_string(i), "more")), nullptr);
    EXPECT_EQ(entry_count(), 11u);
    DeleteAb(first);
    EXPECT_EQ(words(), "Wort100000");
    new_calls = 0;
    DeleteAb(nullptr);
    EXPECT_EQ(new_calls, 0);
}

}  // namespace
