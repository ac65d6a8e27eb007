// Shared pieces of the database-dialog tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console.h"
#include "screen.h"
#include "util.h"
#include "vok_db.h"
#include "test_state.h"
#include "test_text.h"
#include "vokabel.h"

namespace dialog_test {

inline DUMMY* find_entry(const char* w1) {
    for (DUMMY* p = Root.Next; p; p = p->Next)
        if (std::string(p->Sprache1) == w1) return p;
    return nullptr;
}

inline void clear_fields() { s1[0] = s2[0] = a1[0] = a2[0] = thema[0] = art[0] = 0; }


// One form: six fields typed in turn, each ended with Return.
inline std::vector<uint16_t> form(const std::string& w1 = "", const std::string& art1 = "",
                                  const std::string& w2 = "", const std::string& art2 = "",
                                  const std::string& th = "", const std::string& ar = "") {
    return keys(w1 + "\r" + art1 + "\r" + w2 + "\r" + art2 + "\r" + th + "\r" + ar + "\r");
}

// Every screen the dialog drew, each one starting at a clear-screen, rendered on its own.
inline std::vector<Screen> pages(const std::string& output) {
    const std::string clear = "\033[H\033[2J";  // the console homes the cursor with each clear
    std::vector<std::size_t> at;
    for (std::size_t p = 0; (p = output.find(clear, p)) != std::string::npos; p += clear.size()) at.push_back(p);
    if (at.empty()) at.push_back(0);
    std::vector<Screen> out;
    for (std::size_t i = 0; i < at.size(); ++i) {
        out.emplace_back();
        out.back().feed(output.substr(at[i], i + 1 < at.size() ? at[i + 1] - at[i] : std::string::npos));
    }
    return out;
}

inline std::size_t count(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t p = 0; (p = hay.find(needle, p)) != std::string::npos; p += needle.size()) ++n;
    return n;
}


}  // namespace dialog_test
