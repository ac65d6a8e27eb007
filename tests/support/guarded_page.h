// Memory that ends in an unreadable page, for code that reads texts in whole blocks: a read
// past the readable page faults, so a test shows that it never happens.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

// Two pages, the second unreadable.
struct GuardedPage {
    long page = sysconf(_SC_PAGESIZE);
    void* m = mmap(nullptr, std::size_t(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    char* end = m == MAP_FAILED ? nullptr : static_cast<char*>(m) + page;  // first unreadable byte
    bool ready = m != MAP_FAILED && mprotect(end, std::size_t(page), PROT_NONE) == 0;
    GuardedPage() = default;
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;
    ~GuardedPage() {
        if (m != MAP_FAILED) munmap(m, std::size_t(2 * page));
    }
    // text with its terminator, ending gap bytes before the unreadable page; the gap is
    // filled with letters, so nothing behind the terminator looks like an end.
    char* place(const std::string& text, std::size_t gap = 0) {
        char* t = end - gap - (text.size() + 1);
        std::memset(t, 'Z', text.size() + 1 + gap);
        std::memcpy(t, text.c_str(), text.size() + 1);
        return t;
    }
};
