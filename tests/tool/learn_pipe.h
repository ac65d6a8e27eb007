// Runs vokabel-tool learn with pipes on standard input and output, so a test can answer,
// wait for a question and send a signal in between. It speaks German unless env says
// otherwise (english()).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tool_run.h"

struct LearnPipe {
    pid_t pid = -1;
    int in = -1;   // the tool's standard input
    int out = -1;  // its standard output
    std::string output;
    std::string err_path;

    // command: the subcommand (any other one that reads standard input, such as import -).
    // env: the locale; by default learn speaks German, any other subcommand English.
    LearnPipe(const std::string& dir, std::vector<std::string> args, const char* command = "learn",
              std::vector<std::string> env = {}) {
        if (env.empty()) env = std::string(command) == "learn" ? german() : english();
        args.insert(args.begin(), command);
        args.insert(args.begin(), VOKABEL_TOOL_BIN);
        static int serial = 0;
        err_path = dir + "/.learn" + std::to_string(++serial) + ".err";
        int pin[2], pout[2];
        if (pipe(pin) != 0 || pipe(pout) != 0) return;
        pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            set_env(env);
            dup2(pin[0], 0);
            dup2(pout[1], 1);
            dup2(err, 2);
            close(pin[0]);
            close(pin[1]);
            close(pout[0]);
            close(pout[1]);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(pin[0]);
        close(pout[1]);
        in = pin[1];
        out = pout[0];
    }
    ~LearnPipe() {
        if (in >= 0) close(in);
        if (out >= 0) close(out);
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    void type(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(in, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += std::size_t(n);
        }
    }
    void close_input() {
        if (in >= 0) close(in);
        in = -1;
    }
    // Reads output until it holds `what` for the count-th time (or the output ends, or ten
    // seconds pass without it: a stuck tool fails the test instead of hanging it).
    bool wait_for(const std::string& what, int count = 1) {
        for (;;) {
            int seen = 0;
            for (std::size_t p = output.find(what); p != std::string::npos; p = output.find(what, p + 1)) ++seen;
            if (seen >= count) return true;
            struct pollfd pfd {out, POLLIN, 0};
            if (poll(&pfd, 1, 10000) <= 0) return false;
            char buf[4096];
            const ssize_t n = read(out, buf, sizeof buf);
            if (n <= 0) return false;
            output.append(buf, std::size_t(n));
        }
    }
    // Reads the rest of the output and the exit status.
    int finish() {
        close_input();
        wait_for("\x01never");
        int st = 0;
        if (waitpid(pid, &st, 0) != pid) return -1;
        pid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    std::string err() const { return read_file(err_path); }
};

// A whole run: the answers, then the end of input.
inline ToolRun learn_run(const std::string& dir, const std::vector<std::string>& args, const std::string& input,
                         const std::vector<std::string>& env = german()) {
    LearnPipe p(dir, args, "learn", env);
    p.type(input);
    ToolRun r;
    r.status = p.finish();
    r.out = p.output;
    r.err = p.err();
    return r;
}
