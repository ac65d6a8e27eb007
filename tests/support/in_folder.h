// Runs a test's steps in another current folder and goes back when it ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

struct InFolder {
    explicit InFolder(const std::string& dir) : old(getcwd(nullptr, 0)) { EXPECT_EQ(::chdir(dir.c_str()), 0) << dir; }
    ~InFolder() {
        EXPECT_EQ(::chdir(old), 0);
        std::free(old);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    char* old;
};
