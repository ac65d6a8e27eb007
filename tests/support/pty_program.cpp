#include "pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "test_text.h"

namespace {
int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

PtyProgram::PtyProgram(const std::vector<std::string>& args, const std::string& cwd,
                       const std::vector<std::string>& env, int rows, int cols)
    : screen_(rows, cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    tcgetattr(slave_, &start_modes_);
    pid_ = fork();
    if (pid_ == 0) {
        close(master_);
        login_tty(dup(slave_));
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        // The test's own settings come first: getenv takes the first of a name.
        std::vector<std::string> e = env;
        for (const char* d : {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"}) e.push_back(d);
        std::vector<char*> argv, envp;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (auto& x : e) envp.push_back(const_cast<char*>(x.c_str()));
        envp.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProgram::~PtyProgram() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

void PtyProgram::send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else
            pump(10);
    }
}

long long PtyProgram::bytes_read() const {
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

void PtyProgram::resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    screen_.resize(rows, cols);
    ioctl(master_, TIOCSWINSZ, &ws);
}

void PtyProgram::close_terminal() {
    if (master_ >= 0) close(master_);
    master_ = -1;
    // The program still holds the slave through its own descriptors; ours must go too, or
    // the terminal never hangs up.
    if (slave_ >= 0) {
        tcgetattr(slave_, &last_modes_);
        close(slave_);
    }
    slave_ = -1;
}

void PtyProgram::pump(int timeout_ms) {
    if (master_ < 0) {
        if (timeout_ms > 0) poll(nullptr, 0, timeout_ms);
        return;
    }
    pollfd pfd{master_, POLLIN, 0};
    if (poll(&pfd, 1, timeout_ms) <= 0) return;
    char buf[4096];
    for (;;) {
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        std::string chunk(buf, static_cast<std::size_t>(n));
        output_ += chunk;
        screen_.feed(chunk);
    }
}

bool PtyProgram::wait_for(const std::string& utf8, int timeout_ms) {
    int64_t end = now_ms() + timeout_ms;
    for (;;) {
        std::string all = screen_.dump();
        if (all.find(utf8) != std::string::npos) return true;
        if (now_ms() >= end) return false;
        pump(20);
    }
}

std::size_t PtyProgram::mark() {
    pump(0);
    return output_.size();
}

bool PtyProgram::wait_for_after(std::size_t mark, const std::string& utf8, int timeout_ms) {
    int64_t end = now_ms() + timeout_ms;
    for (;;) {
        if (output_.find(utf8, mark) != std::string::npos && screen_.dump().find(utf8) != std::string::npos)
            return true;
        if (now_ms() >= end) return false;
        pump(20);
    }
}

int PtyProgram::wait_exit(int timeout_ms) {
    if (exited_) return status_;
    int64_t end = now_ms() + timeout_ms;
    for (;;) {
        pump(10);
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            pump(0);
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            return status_;
        }
        if (now_ms() >= end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exited_ = true;
            status_ = -1;
            return -1;
        }
    }
}

termios PtyProgram::modes() const {
    termios t = last_modes_;
    if (slave_ >= 0) tcgetattr(slave_, &t);
    return t;
}

std::string PtyProgram::report() const {
    std::ostringstream o;
    o << "--- screen ---\n" << screen_.dump() << "--- output (escaped, last 3000 bytes) ---\n";
    std::string tail = output_.size() > 3000 ? output_.substr(output_.size() - 3000) : output_;
    // One line of the screen's output per line here, each shown byte for byte.
    for (std::size_t p = 0; p < tail.size();) {
        std::size_t e = tail.find('\n', p);
        e = e == std::string::npos ? tail.size() : e + 1;
        o << printable(tail.substr(p, e - p)) << "\n";
        p = e;
    }
    return o.str();
}
