// What the subcommands of vokabel-tool share: exit statuses, messages, the command line's
// options, the file read through the program's reader, text between code page 437 and
// UTF-8, standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Exit statuses.
constexpr int TOOL_OK = 0;
constexpr int TOOL_FOUND = 1;  // check found something; import refused to lose text
constexpr int TOOL_ERROR = 2;  // wrong usage; a file that cannot be read or written

// "vokabel-tool: " and the message on standard error.
void tool_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Reads a vocabulary file through the program's reader, into the list or (with a step) handing
// each record to step. The screen the reader draws is dropped, so standard output carries only
// data. False, with a message, when the file cannot be read.
bool tool_load(const std::string& name, int16_t (*step)() = nullptr);

// A name, a pattern or a word from the command line or from a file, for a message: UTF-8
// as it stands, but a control character (C0, DEL) becomes the glyph the PC screen shows for
// its byte and a C1 control or a byte that is no UTF-8 becomes "?", so that nothing in it
// drives the terminal. Every message passes such text through this.
std::string tool_shown(const std::string& text);

// Code page 437 text as UTF-8; every byte becomes the glyph the PC screen shows for it.
std::string cp437_to_utf8(const std::string& text);

// UTF-8 text as code page 437, the inverse of cp437_to_utf8: the PC glyphs of the control
// bytes come back as those bytes, so whatever export writes is read back. A line break (LF,
// CR LF or CR) or a tab becomes a blank and counts in breaks. A character code page 437
// lacks, a byte that is not UTF-8 and a text that ends inside a character each become "?"
// and are listed in lost (char_nr counts the characters of the text from 1). With
// look_alikes, typographic quotes, dashes and the ellipsis become their ASCII forms first.
struct Cp437Lost {
    long char_nr;
    std::string what;  // "'\xC5\x8B' (U+014B) has no code page 437 form", "byte 0xFF is not UTF-8"
};
struct Cp437Text {
    std::string text;
    long breaks = 0;
    std::vector<Cp437Lost> lost;
};
Cp437Text utf8_to_cp437(const std::string& utf8, bool look_alikes = false);

// Lessons in the order a reader expects: "L2" before "L10", numbers by their value
// (leading zeros do not count, but "L01" and "L1" stay apart).
bool tool_lektion_vor(const std::string& a, const std::string& b);

// The bars of stats: at most TOOL_BAR characters; n of total as a part of len characters,
// rounded.
constexpr long TOOL_BAR = 50;
long tool_share(long n, long total, long len);

// Writes data to standard output; false (with a message) when that failed.
bool tool_write_stdout(const std::string& data);
bool tool_write_stdout(const char* data, std::size_t n);

// The options of a subcommand: "--name value", "--name=value", "-o value", flags without
// a value, and "--" before positional words that begin with "-".
struct ToolOption {
    const char* name;  // "--format", "-o"
    int values;        // 0 for a flag
};
struct ToolArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::vector<std::string>> options;  // the last occurrence counts
    bool help = false;
    bool has(const char* name) const { return options.count(name) > 0; }
    const std::string& value(const char* name, std::size_t i = 0) const { return options.at(name).at(i); }
};
// False, with a message naming the subcommand, for an unknown option or a missing value.
bool tool_parse_args(const char* command, const std::vector<std::string>& args,
                     const std::vector<ToolOption>& known, ToolArgs& out);

// The start every subcommand shares: parses args, prints help (translated) for --help, and wants from
// min_words to max_words positional words (usage says what they are, for the message).
// False when the subcommand is done already; *status is then its exit status.
bool tool_open(const char* command, const std::vector<std::string>& args, const std::vector<ToolOption>& known,
               const std::string& help, std::size_t min_words, std::size_t max_words, const char* usage, ToolArgs& out,
               int* status);
