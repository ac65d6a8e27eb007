// What the subcommands share.
#include "tool_common.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "cp437.h"
#include "tool_text.h"
#include "vok_file.h"

// Carries a subcommand from its command line to its output. tool_open runs tool_parse_args into a
// ToolArgs and settles help and word counts. tool_load then reads a vocabulary file, the two UTF-8
// loops convert text for messages or for storage, and tool_write_stdout emits the result. Failures
// are reported through tool_error, which adds the prefix and the newline itself, and come back as
// false, so the caller decides how to end.
void tool_error(const char* fmt, ...) {
    std::fputs("vokabel-tool: ", stderr);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

bool tool_load(const std::string& name, int16_t (*step)()) {
    // Without a step the records build a new list; with one, the reader hands them over instead.
    const VokReadInto into = step ? VokReadInto::step : VokReadInto::new_list;
    // Has to come before the read, since the reader draws while it works.
    console_discard_output(true);
    if (ReadVokFile(name.c_str(), into, step) >= 0) return true;
    // The reader does not say why; find out for the message.
    struct stat st;
    if (::stat(name.c_str(), &st) != 0)
        tool_error("%s: %s", tool_shown(name).c_str(), std::strerror(errno));
    else if (!S_ISREG(st.st_mode))
        tool_error(_("%s: not a regular file"), tool_shown(name).c_str());
    else if (FILE* f = std::fopen(name.c_str(), "rb")) {
        // The name is a regular file that opens, so memory is the cause left to report.
        std::fclose(f);
        tool_error(_("%s: out of memory while reading"), tool_shown(name).c_str());
    } else {
        tool_error("%s: %s", tool_shown(name).c_str(), std::strerror(errno));
    }
    return false;
}

std::string tool_shown(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    Utf8Decoder dec;
    std::size_t start = 0;  // of the character being decoded
    for (std::size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = 0;
        bool again = false;
        // Zero means the sequence needs more bytes, a negative result means bad input, and
        // otherwise cp holds a finished character.
        const int st = dec.feed(static_cast<uint8_t>(text[i]), &cp, &again);
        if (st == 0) continue;
        if (st < 0) {
            out += '?';
            // The byte that broke a sequence may begin the next character, so the loop's ++i must
            // land on it again. If that byte is at index 1, i drops to 0 and start becomes 1.
            if (again) --i;
            start = i + 1;
            continue;
        }
        // Tested on the decoded character, so the bytes of longer sequences are not mistaken for
        // controls. Harmless characters are copied below as their original bytes, from start to i.
        if (cp < 0x20 || cp == 0x7F)
            utf8_append(out, cp437::to_unicode(static_cast<uint8_t>(cp)));
        else if (cp >= 0x80 && cp < 0xA0)
            out += '?';
        else
            out.append(text, start, i + 1 - start);
        start = i + 1;
    }
    // Bytes still awaited here mean the text stopped inside a character.
    if (dec.need > 0) out += '?';
    return out;
}

std::string cp437_to_utf8(const std::string& text) { return cp437::to_utf8(text); }

namespace {

// ASCII forms of the typographic characters dictionaries use and code page 437 lacks.
const char* look_alike(uint32_t cp) {
    switch (cp) {
        case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0x00B4: return "'";
        case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: return "\"";
        case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212: return "-";
        case 0x2026: return "...";
        case 0x00A0: case 0x2009: case 0x202F: return " ";
        default: return nullptr;
    }
}

}  // namespace

// Decodes one character at a time; nr numbers characters, not bytes, so that the entries in lost
// point at what a reader would count.
Cp437Text utf8_to_cp437(const std::string& in, bool look_alikes) {
    Cp437Text r;
    r.text.reserve(in.size());
    Utf8Decoder dec;
    long nr = 0;
    uint32_t prev = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        uint32_t cp = 0;
        bool again = false;
        const int st = dec.feed(static_cast<uint8_t>(in[i]), &cp, &again);
        if (st == 0) continue;
        if (st < 0) {
            r.lost.push_back({++nr, tool_format(_("byte 0x%02X is not UTF-8"), static_cast<uint8_t>(in[i]))});
            r.text += '?';
            if (again) --i;
            // A line feed after a bad byte is then a break of its own, even if a carriage return
            // came before that byte.
            prev = 0;
            continue;
        }
        // The CR has already given the blank and the count. In "a\r\nb" the LF takes no number: a
        // is 1, the break 2, b 3, and breaks ends at 1.
        if (cp == '\n' && prev == '\r') {  // CR LF is one line break
            prev = 0;
            continue;
        }
        prev = cp;
        ++nr;
        // Must precede the code page lookup, so that breaks and tabs end as blanks.
        if (cp == '\n' || cp == '\r' || cp == '\t') {
            r.text += ' ';
            ++r.breaks;
            continue;
        }
        // One character may give several bytes, as the ellipsis gives three, while nr still
        // advances by one.
        if (look_alikes)
            if (const char* a = look_alike(cp)) {
                r.text += a;
                continue;
            }
        const int b = cp437::from_unicode(cp);
        if (b < 0) {
            std::string ch;
            utf8_append(ch, cp);
            r.lost.push_back({nr, tool_format(_("'%s' (U+%04X) has no code page 437 form"), tool_shown(ch).c_str(),
                                              unsigned(cp))});
            r.text += '?';
            continue;
        }
        r.text += static_cast<char>(b);
    }
    if (dec.need > 0) {
        r.lost.push_back({++nr, _("the text ends inside a UTF-8 sequence")});
        r.text += '?';
    }
    return r;
}

// Adding half the divisor before dividing rounds to nearest: 1 of 3 at length 50 gives (100 + 3) /
// 6 = 17. A total of zero gives 0 instead of a division by zero.
long tool_share(long n, long total, long len) { return total ? (n * len * 2 + total) / (total * 2) : 0; }

bool tool_write_stdout(const std::string& data) { return tool_write_stdout(data.data(), data.size()); }

bool tool_write_stdout(const char* data, std::size_t n) {
    // Output is buffered, so a full disk may only show at the flush.
    if (std::fwrite(data, 1, n, stdout) != n || std::fflush(stdout) != 0) {
        tool_error(_("standard output: %s"), std::strerror(errno));
        return false;
    }
    return true;
}

bool tool_parse_args(const char* command, const std::vector<std::string>& args,
                     const std::vector<ToolOption>& known, ToolArgs& out) {
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" and an empty word are positional too, as is a second "--".
        if (options_end || a.size() < 2 || a[0] != '-') {
            out.positional.push_back(a);
            continue;
        }
        if (a == "--") {
            options_end = true;
            continue;
        }
        // Parsing goes on, so a wrong option after --help still fails.
        if (a == "--help" || a == "-h") {
            out.help = true;
            continue;
        }
        std::string name = a;
        std::string inline_value;
        bool has_inline = false;
        const std::size_t eq = a.find('=');
        // Only long options split, at the first "=": "--sep==" gives the value "=". "-o=x" is
        // looked up whole.
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            inline_value = a.substr(eq + 1);
            has_inline = true;
        }
        const ToolOption* opt = nullptr;
        for (const ToolOption& k : known)
            if (name == k.name) opt = &k;
        if (!opt) {
            tool_error(_("%s: unknown option %s (see 'vokabel-tool %s --help')"), command, tool_shown(a).c_str(),
                       command);
            return false;
        }
        std::vector<std::string> values;
        if (has_inline) {
            if (opt->values != 1) {
                tool_error(opt->values == 0 ? _("%s: %s takes no value") : _("%s: %s takes its values as separate words"),
                           command, tool_shown(name).c_str());
                return false;
            }
            values.push_back(inline_value);
        } else {
            // The following words are taken as they stand, even if they begin with "-".
            for (int v = 0; v < opt->values; ++v) {
                if (i + 1 >= args.size()) {
                    tool_error(ngettext("%s: %s needs %d value", "%s: %s needs %d values", opt->values), command,
                               name.c_str(), opt->values);
                    return false;
                }
                values.push_back(args[++i]);
            }
        }
        // The key is the spelling used, so "-o" and a long form are separate entries. A flag
        // stores an empty list, which is enough for has().
        out.options[name] = values;
    }
    return true;
}

bool tool_open(const char* command, const std::vector<std::string>& args, const std::vector<ToolOption>& known,
               const std::string& help, std::size_t min_words, std::size_t max_words, const char* usage, ToolArgs& out,
               int* status) {
    if (!tool_parse_args(command, args, known, out)) {
        *status = TOOL_ERROR;
        return false;
    }
    // Comes before the word count, so --help works without positional words.
    if (out.help) {
        std::fputs(help.c_str(), stdout);
        *status = std::fflush(stdout) == 0 ? TOOL_OK : TOOL_ERROR;
        return false;
    }
    if (out.positional.size() < min_words || out.positional.size() > max_words) {
        // usage is translated here, so callers pass the untranslated text.
        tool_error(_("%s: %s (see 'vokabel-tool %s --help')"), command, _(usage), command);
        *status = TOOL_ERROR;
        return false;
    }
    return true;
}

// Walks both names together, comparing digit runs as numbers and other characters as bytes. Equal
// names give false, as a sort needs.
bool tool_lektion_vor(const std::string& a, const std::string& b) {
    auto ist_ziffer = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (ist_ziffer(a[i]) && ist_ziffer(b[j])) {
            std::size_t ie = i, je = j;
            while (ie < a.size() && ist_ziffer(a[ie])) ++ie;
            while (je < b.size() && ist_ziffer(b[je])) ++je;
            while (i + 1 < ie && a[i] == '0') ++i;  // leading zeros do not count
            while (j + 1 < je && b[j] == '0') ++j;
            // With leading zeros gone, the longer run is the larger number: in "L2" and "L10" 1
            // digit is less than 2. Nothing is converted to an integer, so long runs cannot
            // overflow, and runs of equal length compare digit by digit.
            if (ie - i != je - j) return ie - i < je - j;
            if (const int c = a.compare(i, ie - i, b, j, je - j)) return c < 0;
            i = ie;
            j = je;
            continue;
        }
        // Unsigned, so that bytes from 0x80 up sort after ASCII whatever the sign of char.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // At least one name is used up, so the one with less left comes first: "L1" before "L1a".
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;  // "L01" and "L1" stay apart
}
