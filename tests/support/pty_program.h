// Runs the real program in a pseudo-terminal of 80x25 and renders its screen with libvterm.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <string>
#include <vector>

#include "screen.h"
#include "test_files.h"  // scratch folders and files, used with the program

class PtyProgram {
public:
    // args[0] is the program; env entries ("NAME=value") are added to a minimal environment
    // with TERM=xterm-256color and LANG=C.UTF-8.
    PtyProgram(const std::vector<std::string>& args, const std::string& cwd,
               const std::vector<std::string>& env = {}, int rows = 25, int cols = 80);
    ~PtyProgram();
    void send(const std::string& bytes);
    // Closes our side of the terminal, as a terminal window that is closed does.
    void close_terminal();
    // Changes the window size; the kernel tells the program with SIGWINCH.
    void resize(int rows, int cols);
    // Reads output until the screen shows text (UTF-8), or the time runs out. A text that is
    // on the screen already passes at once: after a key that draws the same screen again,
    // use wait_for_after.
    bool wait_for(const std::string& utf8, int timeout_ms = 5000);
    // A point in the output: everything that arrived so far is before it.
    std::size_t mark();
    // Like wait_for, but the text must also have been written after the mark: the screen
    // was drawn again since then.
    bool wait_for_after(std::size_t mark, const std::string& utf8, int timeout_ms = 5000);
    // Waits for the program to end; its exit status, or -1 when it did not end in time
    // (it is killed then), or 128 + the signal that ended it.
    int wait_exit(int timeout_ms = 5000);
    const Screen& screen() const { return screen_; }
    const std::string& output() const { return output_; }
    // The terminal's modes as the program left them (read from the slave side).
    termios modes() const;
    termios modes_at_start() const { return start_modes_; }
    // Everything a failing test should print.
    std::string report() const;
    pid_t pid() const { return pid_; }

    // Bytes the program has read so far (its rchar); -1 when it cannot be told.
    long long bytes_read() const;
    // Reads what output arrives within timeout_ms.
    void pump(int timeout_ms);

private:
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    bool exited_ = false;
    Screen screen_;
    std::string output_;
    termios start_modes_{};
    termios last_modes_{};
};
