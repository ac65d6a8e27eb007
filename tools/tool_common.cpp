#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "cp437.h"
#include "tool.h"
#include "vok_file.h"

void tool_error(const char* fmt, ...) {
    std::fputs("vokabel-tool: ", stderr);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

bool tool_load(const std::string& name, int16_t (*step)()) {
    console_discard_output(true);
    if (ReadVokFile(name.c_str(), step) >= 0) return true;
    // The reader does not say why; find out for the message.
    struct stat st;
    if (::stat(name.c_str(), &st) != 0)
        tool_error("%s: %s", name.c_str(), std::strerror(errno));
    else if (!S_ISREG(st.st_mode))
        tool_error("%s: not a regular file", name.c_str());
    else if (FILE* f = std::fopen(name.c_str(), "rb")) {
        std::fclose(f);
        tool_error("%s: out of memory while reading", name.c_str());
    } else {
        tool_error("%s: %s", name.c_str(), std::strerror(errno));
    }
    return false;
}

std::string cp437_to_utf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (unsigned char c : text) utf8_append(out, cp437::to_unicode(c));
    return out;
}

bool tool_write_stdout(const std::string& data) {
    if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() || std::fflush(stdout) != 0) {
        tool_error("standard output: %s", std::strerror(errno));
        return false;
    }
    return true;
}

bool tool_parse_args(const char* command, const std::vector<std::string>& args,
                     const std::vector<ToolOption>& known, ToolArgs& out) {
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options_end || a.size() < 2 || a[0] != '-') {
            out.positional.push_back(a);
            continue;
        }
        if (a == "--") {
            options_end = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            out.help = true;
            continue;
        }
        std::string name = a;
        std::string inline_value;
        bool has_inline = false;
        const std::size_t eq = a.find('=');
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            inline_value = a.substr(eq + 1);
            has_inline = true;
        }
        const ToolOption* opt = nullptr;
        for (const ToolOption& k : known)
            if (name == k.name) opt = &k;
        if (!opt) {
            tool_error("%s: unknown option %s (see 'vokabel-tool %s --help')", command, a.c_str(), command);
            return false;
        }
        std::vector<std::string> values;
        if (has_inline) {
            if (opt->values != 1) {
                tool_error("%s: %s takes %s", command, name.c_str(),
                           opt->values == 0 ? "no value" : "its values as separate words");
                return false;
            }
            values.push_back(inline_value);
        } else {
            for (int v = 0; v < opt->values; ++v) {
                if (i + 1 >= args.size()) {
                    tool_error("%s: %s needs %d value%s", command, name.c_str(), opt->values,
                               opt->values == 1 ? "" : "s");
                    return false;
                }
                values.push_back(args[++i]);
            }
        }
        out.options[name] = values;
    }
    return true;
}
