// The command line of vokabel-tool: the subcommand, --help and --version.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "tool.h"
#include "tool_common.h"
#include "tool_learn.h"
#include "tool_learn_auswahl.h"
#include "tool_text.h"
#include "state.h"

namespace {

const char* const USAGE = N_(
    "Usage: vokabel-tool COMMAND [OPTIONS] ...\n"
    "       vokabel-tool --help | --version\n"
    "\n"
    "Works on the vocabulary files of vokabel without opening its screens.\n"
    "\n"
    "Commands:\n"
    "  export FILE [--format tsv|csv|anki]\n"
    "      the entries as UTF-8 rows on standard output\n"
    "  import IN [--format tsv|csv|ding|freedict] [--languages L1 L2] [--keys TABLE] -o OUT\n"
    "      a vocabulary file from such rows, from a \"German :: English\" dictionary\n"
    "      (--swap: English first) or from a FreeDict .index, built as if typed in\n"
    "  check FILE\n"
    "      every line the program would cut, skip or misread, entries out of order,\n"
    "      words it takes for the same word; exit status 1 when something was found\n"
    "  stats FILE [--lesson PATTERN] [--schedule]\n"
    "      per lesson: the entries, and how many each selection of learn takes;\n"
    "      with --schedule what is due today and on the next 30 days\n"
    "  lookup FILE PATTERN... [--in 1|2] [--limit N]\n"
    "      the entries whose word (or a meaning) fits a search pattern, as UTF-8 lines;\n"
    "      near spellings when none does\n"
    "  learn FILE [--new N | --today N | SELECTION] [--lesson PATTERN] [--ask 1|2]\n"
    "      a quiz line by line, judged and counted as in the program, then saved;\n"
    "      by default what the review log FILE.log makes due, then new entries;\n"
    "      SELECTION: %s;\n"
    "      --cards (flip cards), --choice (multiple choice), --speak (the word spoken)\n"
    "  fit FILE [--dry-run]\n"
    "      the schedule's weights fitted to the answers in FILE.log (FILE.weights)\n"
    "  say FILE PATTERN [--wav OUT.wav]\n"
    "      the matching entries spoken through espeak-ng\n"
    "\n"
    "'vokabel-tool COMMAND --help' describes one command; see also vokabel-tool(1).\n");

// The usage in the user's language, with learn's selections from the mode table.
std::string usage() { return tool_fill_list(_(USAGE), lern_auswahl_optionen()); }

}  // namespace

int tool_main(int argc, char** argv) {
    tool_text_init();
    if (argc < 2) {
        std::fputs(usage().c_str(), stderr);
        return TOOL_ERROR;
    }
    const char* cmd = argv[1];
    if (!std::strcmp(cmd, "--help") || !std::strcmp(cmd, "-h") || !std::strcmp(cmd, "help")) {
        std::fputs(usage().c_str(), stdout);
        return TOOL_OK;
    }
    if (!std::strcmp(cmd, "--version")) {
        std::printf("vokabel-tool %s\n", VOKABEL_VERSION);
        return TOOL_OK;
    }
    // Over a file-size limit a write fails with its reason (EFBIG) instead of killing the
    // tool half-way, as in the program: a save gives up and removes its temporary file.
    std::signal(SIGXFSZ, SIG_IGN);
    // Standard output carries data only: whatever the library would show on the screen goes.
    console_discard_output(true);
    // No lesson is set: an empty topic becomes "-", and the selections look at all entries.
    std::strcpy(Lektion, "-");
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (!std::strcmp(cmd, "export")) return tool_export(args);
    if (!std::strcmp(cmd, "import")) return tool_import(args);
    if (!std::strcmp(cmd, "check")) return tool_check(args);
    if (!std::strcmp(cmd, "stats")) return tool_stats(args);
    if (!std::strcmp(cmd, "lookup")) return tool_lookup(args);
    if (!std::strcmp(cmd, "learn")) return tool_learn(args);
    if (!std::strcmp(cmd, "say")) return tool_say(args);
    if (!std::strcmp(cmd, "fit")) return tool_fit(args);
    tool_error(_("unknown command '%s' (see 'vokabel-tool --help')"), tool_shown(cmd).c_str());
    return TOOL_ERROR;
}
