/*
 * Connects the tool to its gettext catalog and lays out text for the terminal. tool_text_init has
 * to run before the first lookup that should come out translated; it asks tool_catalog_dir for the
 * folder, which is chosen by where the running program lies. The layout functions measure in
 * characters through utf8_columns, not in bytes, and tool_fill_list builds its wrapped list before
 * tool_format puts it into the text.
 */
#include "tool_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "vok_path.h"

namespace {

constexpr const char* kDomain = "vokabel-tool";

// A path that stat cannot reach makes this false, so tool_catalog_dir goes on to the installed
// folders when the build folder is gone.
bool same_folder(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && vok_same_file(sa, sb);
}

bool is_folder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder of the running program, empty when the system does not say.
std::string program_folder() {
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    // readlink cuts a long path without saying so and adds no NUL; a full buffer may hold a cut
    // path and counts as unknown.
    if (n <= 0 || std::size_t(n) >= buf.size()) return "";
    const std::string path(buf.data(), std::size_t(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

}  // namespace

std::string tool_catalog_dir() {
    const std::string here = program_folder();
    // The tool where it was built reads the catalogs built beside it, never installed ones.
    if (!here.empty() && same_folder(here, VOKABEL_TOOL_BUILD_DIR)) return VOKABEL_TOOL_BUILD_LOCALEDIR;
    // Installed: the catalogs lie where the install put them relative to the program, so a
    // tree installed under another prefix (cmake --install --prefix) finds its own.
    if (!here.empty()) {
        const std::string beside = here + "/" VOKABEL_TOOL_LOCALEDIR_FROM_BINDIR;
        if (is_folder(beside)) return beside;
    }
    return VOKABEL_TOOL_LOCALEDIR;
}

void tool_text_init() {
    std::setlocale(LC_MESSAGES, "");
    bindtextdomain(kDomain, tool_catalog_dir().c_str());
    // LC_CTYPE stays "C", so without this gettext would convert the messages to that locale's
    // character set and lose the umlauts.
    bind_textdomain_codeset(kDomain, "UTF-8");
    textdomain(kDomain);
    // The system's own messages (strerror) in the same language come as UTF-8 too.
    bind_textdomain_codeset("libc", "UTF-8");
}

std::string tool_format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    // The measuring pass uses up ap, so the writing pass needs its own copy.
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        // One byte more for the NUL vsnprintf writes, cut off again below: "abc" takes 4, then 3.
        out.resize(std::size_t(n) + 1);
        std::vsnprintf(&out[0], out.size(), fmt, again);
        out.resize(std::size_t(n));
    }
    va_end(again);
    return out;
}

std::size_t utf8_columns(const std::string& text) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted, so "ä" with its two
    // bytes gives 1.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::string pad_left(const std::string& text, std::size_t width) {
    const std::size_t w = utf8_columns(text);
    // The sizes are unsigned: without the test a text wider than width would ask for a huge number
    // of blanks.
    return std::string(width > w ? width - w : 0, ' ') + text;
}

std::string pad_right(const std::string& text, std::size_t width) {
    const std::size_t w = utf8_columns(text);
    return text + std::string(width > w ? width - w : 0, ' ');
}

std::string tool_fill_list(const char* fmt, const std::vector<std::string>& items) {
    const std::string text = fmt;
    // The search steps over two characters at a time, so the "%s" within "%%s" is not mistaken for
    // the place to fill.
    std::size_t at = 0;  // of the "%s"
    while ((at = text.find('%', at)) != std::string::npos && text.compare(at, 2, "%s") != 0) at += 2;
    if (at == std::string::npos) return tool_format("%s", text.c_str());
    const std::size_t zeile = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    const std::size_t einzug = text.find_first_not_of(' ', zeile) - zeile;
    const std::size_t ende = std::min(text.find('\n', at), text.size());
    const std::size_t danach = utf8_columns(text.substr(at + 2, ende - at - 2));
    std::size_t spalte = utf8_columns(text.substr(zeile, at - zeile));
    std::string liste;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string stueck = items[i] + (i + 1 < items.size() ? "," : "");
        // The last item must also leave room for what follows the "%s" on its line, such as a ";".
        const std::size_t breit = utf8_columns(stueck) + (i + 1 < items.size() ? 0 : danach);
        // The 1 is the blank before the item: at column 70 an item of 8 still fits (79), one of 9
        // moves down.
        if (i > 0 && spalte + 1 + breit > TOOL_LINE) {
            liste += "\n" + std::string(einzug, ' ');
            spalte = einzug;
        } else if (i > 0) {
            liste += ' ';
            ++spalte;
        }
        liste += stueck;
        spalte += utf8_columns(stueck);
    }
    return tool_format(fmt, liste.c_str());
}
