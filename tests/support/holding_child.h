// Another process that takes something (a lock) and holds it until it is killed, so a test
// meets "another running program" without starting one.
#pragma once

#include <sys/types.h>

#include <functional>

struct HoldingChild {
    // Forks; the child runs take() and then waits for its end. holds says whether take()
    // returned true there.
    explicit HoldingChild(const std::function<bool()>& take);
    ~HoldingChild() { kill_now(); }
    // Kills and reaps the child (once).
    void kill_now();
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    pid_t pid = -1;
    bool holds = false;
};
