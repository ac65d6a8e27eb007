// Names for the cases of a parameterised test. ctest takes the test names as they are,
// without the values (which print as byte dumps with pointers in them), so a case is named
// here, short and the same at every run.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// A text as a part of a test name: letters and digits as they are, a blank as "_", the
// punctuation and control bytes of the tables as words ("Bank, Ufer" gives
// "BankComma_Ufer"), the letters of code page 437 that the tables use by their names
// ("Stra\341e" gives "Strasze", "Caf\202" "Cafeacute"), any other byte as "x" and two hex
// digits; the empty text as "empty". "_" joins the parts of a row; should two rows come
// out the same, GoogleTest refuses the second name, so no case hides behind another.
inline std::string case_label(const std::string& s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        const char* word = nullptr;
        switch (c) {
            case ' ': word = "_"; break;
            case '\t': word = "Tab"; break;
            case '\n': word = "Lf"; break;
            case '\r': word = "Cr"; break;
            case ',': word = "Comma"; break;
            case '.': word = "Dot"; break;
            case '|': word = "Bar"; break;
            case '*': word = "Star"; break;
            case '?': word = "Query"; break;
            case '#': word = "Hash"; break;
            case '@': word = "At"; break;
            case '-': word = "Dash"; break;
            case '_': word = "Under"; break;
            case ':': word = "Colon"; break;
            case ';': word = "Semicolon"; break;
            case '!': word = "Bang"; break;
            case '"': word = "Quote"; break;
            case '\'': word = "Apostrophe"; break;
            case '(': word = "Open"; break;
            case ')': word = "Close"; break;
            case '/': word = "Slash"; break;
            case '+': word = "Plus"; break;
            case 0x81: word = "uuml"; break;  // code page 437
            case 0x84: word = "auml"; break;
            case 0x94: word = "ouml"; break;
            case 0x8E: word = "Auml"; break;
            case 0x99: word = "Ouml"; break;
            case 0x9A: word = "Uuml"; break;
            case 0xE1: word = "sz"; break;
            case 0x80: word = "Ccedil"; break;
            case 0x87: word = "ccedil"; break;
            case 0x82: word = "eacute"; break;
            case 0x90: word = "Eacute"; break;
            case 0xA0: word = "aacute"; break;
            case 0xA1: word = "iacute"; break;
            case 0xA3: word = "uacute"; break;
            case 0x8D: word = "igrave"; break;
            case 0xA4: word = "ntilde"; break;
            case 0xFF: word = "Nbsp"; break;
            case 0x00: word = "Nul"; break;
            case '`': word = "Backtick"; break;
            case '[': word = "Bracket"; break;
            case '{': word = "Brace"; break;
            default: break;
        }
        if (word) {
            out += word;
        } else if (std::isalnum(c)) {
            out += char(c);
        } else {
            out += 'x';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out.empty() ? std::string("empty") : out;
}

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
// in its table (see case_label()).
struct PrintedCase {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return testing::PrintToString(info.param);
    }
};
