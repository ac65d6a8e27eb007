#include "console_charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstring>

#include "cp437.h"

void charset_emit(const TerminalCharset& cs, std::string& out, uint8_t ch) {
    switch (cs.kind) {
    case Charset::Cp437:
        out += static_cast<char>(ch == 0 ? ' ' : ch);
        break;
    case Charset::Utf8:
        utf8_append(out, cp437::to_unicode(ch));
        break;
    case Charset::Table:
        out += cs.out[ch];
        break;
    }
}

void charset_choose(TerminalCharset& cs) {
    std::setlocale(LC_CTYPE, "");
    std::string codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, "C");
    for (char& c : codeset) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // No locale at all (codeset ASCII) is taken as UTF-8, what terminals speak today.
    if (codeset == "UTF-8" || codeset == "UTF8" || codeset == "ANSI_X3.4-1968" || codeset.empty()) {
        cs.kind = Charset::Utf8;
        return;
    }
    if (codeset == "IBM437" || codeset == "CP437") {
        cs.kind = Charset::Cp437;
        return;
    }
    iconv_t to = iconv_open(codeset.c_str(), "UTF-8");
    iconv_t from = iconv_open("UTF-32LE", codeset.c_str());
    if (to == reinterpret_cast<iconv_t>(-1) || from == reinterpret_cast<iconv_t>(-1)) {
        if (to != reinterpret_cast<iconv_t>(-1)) iconv_close(to);
        if (from != reinterpret_cast<iconv_t>(-1)) iconv_close(from);
        cs.kind = Charset::Utf8;
        return;
    }
    cs.kind = Charset::Table;
    for (int b = 0; b < 256; ++b) {
        std::string utf8;
        utf8_append(utf8, cp437::to_unicode(static_cast<uint8_t>(b)));
        char inbuf[8], outbuf[16];
        std::memcpy(inbuf, utf8.data(), utf8.size());
        char* ip = inbuf;
        char* op = outbuf;
        std::size_t il = utf8.size(), ol = sizeof outbuf;
        iconv(to, nullptr, nullptr, nullptr, nullptr);
        if (iconv(to, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1))
            cs.out[b] = "?";
        else
            cs.out[b].assign(outbuf, static_cast<std::size_t>(op - outbuf));

        char byte = static_cast<char>(b);
        uint32_t cp = 0;
        ip = &byte;
        il = 1;
        op = reinterpret_cast<char*>(&cp);
        ol = sizeof cp;
        iconv(from, nullptr, nullptr, nullptr, nullptr);
        cs.in[b] = iconv(from, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) ? 0 : cp;
    }
    iconv_close(to);
    iconv_close(from);
}
