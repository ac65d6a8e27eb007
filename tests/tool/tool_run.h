// Runs vokabel-tool (or any program) with its output caught, and writes vocabulary files
// through the program's own store for the tests to work on.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pty_program.h"
#include "test_state.h"
#include "test_text.h"
#include "util.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vokabel.h"
#include "vok_save.h"

struct ToolRun {
    int status = -1;  // exit status; 128 + signal when a signal ended it
    std::string out;
    std::string err;
};

// The tool speaks the locale's language. Tests of its German texts run it in the German
// locale (scripts/setup makes it), those of the English ones in C.UTF-8; a missing locale fails
// the test, as the tool would fall back to English unseen.
inline std::vector<std::string> in_locale(const char* name) {
    if (locale_t l = newlocale(LC_ALL_MASK, name, nullptr))
        freelocale(l);
    else
        ADD_FAILURE() << "the locale " << name << " is not installed: scripts/setup makes it";
    return {std::string("LC_ALL=") + name, "LANGUAGE="};
}
inline std::vector<std::string> german() { return in_locale("de_DE.UTF-8"); }
inline std::vector<std::string> english() { return in_locale("C.UTF-8"); }

// Sets "NAME=value" entries in the environment (of a child about to run the tool).
inline void set_env(const std::vector<std::string>& env) {
    for (const std::string& e : env) {
        const std::size_t eq = e.find('=');
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
}

// argv[0] is the program; runs in dir with `input` on standard input, with env added to the
// environment.
inline ToolRun run_in(const std::string& dir, const std::vector<std::string>& argv, const std::string& input = "",
                      const std::vector<std::string>& env = {}) {
    static int serial = 0;
    const std::string base = dir + "/.run" + std::to_string(++serial);
    write_file(base + ".in", input);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int in = open((base + ".in").c_str(), O_RDONLY);
        const int out = open((base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        set_env(env);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    ToolRun r;
    int st = 0;
    if (pid > 0 && waitpid(pid, &st, 0) == pid)
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = read_file(base + ".out");
    r.err = read_file(base + ".err");
    return r;
}

// The cache folder of the tool's runs (the look-up index keeps its files there): a scratch
// folder of its own unless a test names one, never the user's.
inline std::string& tool_cache() {
    static std::string dir;
    return dir;
}
inline void set_tool_cache(const std::string& dir) {
    tool_cache() = dir;
    setenv("XDG_CACHE_HOME", dir.c_str(), 1);
}

// The tool in English unless env says otherwise (german()), whatever the caller's locale.
inline ToolRun tool(const std::string& dir, std::vector<std::string> args, const std::string& input = "",
                    const std::vector<std::string>& env = english()) {
    if (tool_cache().empty()) set_tool_cache(make_scratch_dir("tool-cache"));
    args.insert(args.begin(), VOKABEL_TOOL_BIN);
    return run_in(dir, args, input, env);
}

// One entry as it is typed into the entry form (code page 437).
struct Eintrag {
    const char* wort;
    const char* artikel1;
    const char* bedeutung;
    const char* artikel2;
    const char* thema;
    const char* art;
    int16_t test, fehler, flag;
};

// Writes a vocabulary file as the program makes it: every entry through AddDatensatz, then
// WriteFile. Leaves the store holding the entries.
inline void write_vok(const std::string& path, const std::vector<Eintrag>& eintraege, const char* sprache1 = "Deutsch",
                      const char* sprache2 = "Englisch", const char* tasten = "tasten.fkt") {
    reset_program_state();
    str_copy(Sprache1, sizeof Sprache1, sprache1);
    str_copy(Sprache2, sizeof Sprache2, sprache2);
    str_copy(tastatur_datei, sizeof tastatur_datei, tasten);
    for (const Eintrag& e : eintraege) {
        set_working_fields(Fields(e.wort, e.bedeutung).a1(e.artikel1).a2(e.artikel2).thema(e.thema).art(e.art)
                .stats(e.test, e.fehler, e.flag));
        AddDatensatz();
    }
    WriteFile(path.c_str());
}

