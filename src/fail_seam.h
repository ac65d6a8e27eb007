// A test seam that makes one step of a kind fail: the n-th from now on (0 = the next one).
#pragma once

struct FailSeam {
    long left = -1;  // steps before the one that fails; -1: none fails

    void fail_after(long n) { left = n < 0 ? -1 : n; }
    // Whether this step may go on (false once, then the seam is off).
    bool allows() { return left < 0 || left-- != 0; }
    bool off() const { return left < 0; }
};
