// Small helpers for tests of code page 437 texts.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The helpers write into their text: hand them a private, writable copy.
inline std::vector<char> buf(const std::string& s) { return std::vector<char>(s.c_str(), s.c_str() + s.size() + 1); }

// The bytes in double quotes, every byte outside printable ASCII (and the quote and the
// backslash) as an octal escape: "Stra\341e\015". The one way tests and fuzz targets show
// bytes in a message.
inline std::string printable(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '"' && c != '\\') {
            out += char(c);
        } else {
            char tmp[8];
            std::snprintf(tmp, sizeof tmp, "\\%03o", c);
            out += tmp;
        }
    }
    return out + "\"";
}

// The lines of a text split at each `end` ("\r\n" for the program's files, "\n" for the
// tool's output), without it; a last line without an end counts too. A line end of another
// kind stays inside its line, so a test sees it.
inline std::vector<std::string> lines_of(const std::string& text, const std::string& end) {
    std::vector<std::string> out;
    for (std::size_t p = 0; p < text.size();) {
        std::size_t e = text.find(end, p);
        if (e == std::string::npos) e = text.size();
        out.push_back(text.substr(p, e - p));
        p = e + end.size();
    }
    return out;
}
