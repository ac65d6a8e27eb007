#include "console_charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstring>
#include <vector>

#include "cp437.h"
#include "test_seams.h"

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
    charset_for(cs, codeset);
}

void charset_for(TerminalCharset& cs, std::string codeset) {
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
    cs.codeset = codeset;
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

// File names. The file system's names are bytes in the locale's character set; the program's
// text is code page 437. The set is chosen from the locale once, on first use, independent of
// whether the terminal was taken over (the companion tool never takes it).

namespace {

struct NameCharset {
    TerminalCharset cs;
    bool chosen = false;
};

NameCharset& name_charset() {
    static NameCharset nc;
    if (!nc.chosen) {
        charset_choose(nc.cs);
        nc.chosen = true;
    }
    return nc;
}

void append_text_char(std::string& out, uint32_t cp) {
    const int b = cp437::from_unicode(cp);
    out += b < 0 ? '?' : static_cast<char>(b);
}

// A name in a table set as code page 437 text: iconv decodes it (multi-byte sets too); a byte
// that begins no character becomes "?" and decoding goes on behind it.
std::string table_name_to_text(const std::string& codeset, const char* name) {
    std::string out;
    std::string in = name;
    iconv_t cd = iconv_open("UTF-32LE", codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (char c : in) out += (c >= 0x20 && c < 0x7F) ? c : '?';
        return out;
    }
    // One byte never gives more than a few characters, even in sets that decompose.
    std::vector<uint32_t> buf(4 * in.size() + 4);
    char* ip = in.data();
    std::size_t left = in.size();
    while (left > 0) {
        char* op = reinterpret_cast<char*>(buf.data());
        std::size_t room = buf.size() * sizeof buf[0];
        const std::size_t r = iconv(cd, &ip, &left, &op, &room);
        const std::size_t n = static_cast<std::size_t>(op - reinterpret_cast<char*>(buf.data())) / sizeof buf[0];
        for (std::size_t i = 0; i < n; ++i) append_text_char(out, buf[i]);
        if (r != static_cast<std::size_t>(-1) || left == 0) break;
        out += '?';
        ++ip;
        --left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string charset_name_to_fs(const TerminalCharset& cs, const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        const uint8_t b = static_cast<uint8_t>(*p);
        switch (cs.kind) {
        case Charset::Cp437:
            out += static_cast<char>(b);
            break;
        case Charset::Utf8:
            // The glyph the screen showed, also for the PC symbols of the control bytes.
            utf8_append(out, cp437::to_unicode(b));
            break;
        case Charset::Table:
            out += cs.out[b].empty() || cs.out[b].size() > CON_NAME_BYTES ? std::string("?") : cs.out[b];
            break;
        }
    }
    return out;
}

std::string charset_name_to_text(const TerminalCharset& cs, const char* name) {
    switch (cs.kind) {
    case Charset::Cp437:
        return name;
    case Charset::Table:
        return table_name_to_text(cs.codeset, name);
    case Charset::Utf8:
        break;
    }
    std::string out;
    Utf8Decoder d;
    for (const char* p = name; *p; ++p) {
        bool again = false;
        do {
            uint32_t cp = 0;
            const int r = d.feed(static_cast<uint8_t>(*p), &cp, &again);
            if (r == 1) append_text_char(out, cp);
            if (r == -1) out += '?';
        } while (again);
    }
    if (d.need > 0) out += '?';  // a character cut off at the end
    return out;
}

std::string con_name_from_cp437(const char* typed) { return charset_name_to_fs(name_charset().cs, typed); }

std::string con_name_to_cp437(const char* name) { return charset_name_to_text(name_charset().cs, name); }

std::size_t con_name_char_len(const std::string& name, std::size_t pos) {
    if (pos >= name.size()) return 0;
    const TerminalCharset& cs = name_charset().cs;
    if (cs.kind == Charset::Cp437) return 1;
    if (cs.kind == Charset::Utf8) {
        Utf8Decoder d;
        for (std::size_t i = pos; i < name.size(); ++i) {
            const int r = d.feed(static_cast<uint8_t>(name[i]), nullptr, nullptr);
            if (r == 1) return i + 1 - pos;
            if (r == -1) return 1;
        }
        return 1;
    }
    // A table set: the shortest run of bytes that iconv takes as one whole character.
    iconv_t cd = iconv_open("UTF-32LE", cs.codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return 1;
    std::size_t len = 1;
    for (std::size_t n = 1; n <= CON_NAME_BYTES && pos + n <= name.size(); ++n) {
        std::string one = name.substr(pos, n);
        char* ip = one.data();
        std::size_t left = n;
        uint32_t cp[4];
        char* op = reinterpret_cast<char*>(cp);
        std::size_t room = sizeof cp;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &left, &op, &room) != static_cast<std::size_t>(-1) && left == 0) {
            len = n;
            break;
        }
    }
    iconv_close(cd);
    return len;
}

void console_set_name_charset(const char* codeset) {
    NameCharset& nc = name_charset();
    if (codeset)
        charset_for(nc.cs, codeset);
    else
        charset_choose(nc.cs);
}
