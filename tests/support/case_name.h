// Names for the cases of a parameterised test. ctest takes the test names as they are,
// without the values (which print as byte dumps with pointers in them), so a case is named
// here, short and the same at every run.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// The case's member `name`, with every byte but a letter or digit as "_".
struct NameOfCase {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        std::string n;
        for (const char* c = info.param.name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return n;
    }
};

// The case as its PrintTo prints it, which must give letters, digits and "_" only, unique
// in its table (see label() in test_text.h).
struct PrintedCase {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return testing::PrintToString(info.param);
    }
};
