// The buffered writer: the bytes printf would write, and the first failure kept.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "test_files.h"
#include "vok_writer.h"

namespace {

// One file in a scratch folder.
struct Scratch {
    ScratchDir dir{"vokwriter"};
    std::string path = dir / "out";
    Scratch() { write_file(path, ""); }
    std::string bytes() const { return read_file(path); }
};

TEST(VokWriter, SameBytesAsPrintf) {
    Scratch f;
    const int fd = ::open(f.path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    VokWriter w(fd);
    std::string want;
    char buf[512];
    std::mt19937 rng(3);
    const long numbers[] = {0, 1, -1, 9, 10, -10, 32767, -32768, LONG_MAX, LONG_MIN, 123456789};
    for (long v : numbers) {
        vok_put_number(w, v);
        std::snprintf(buf, sizeof buf, "%ld", v);
        want += buf;
        vok_put(w, ' ');
        want += ' ';
    }
    for (int i = 0; i < 300000; ++i) {  // several buffers full
        const std::string text(rng() % 60, char('a' + rng() % 26));
        const std::size_t width = rng() % 40;
        vok_put_padded(w, text.c_str(), width);
        std::snprintf(buf, sizeof buf, "%-*s", int(width), text.c_str());
        want += buf;
        const int16_t v = int16_t(rng());
        vok_put_number(w, v);
        want += std::to_string(v);
        vok_put(w, "|\r\n");
        want += "|\r\n";
    }
    const std::string big(700000, 'B');  // larger than the buffer
    vok_put(w, big.data(), big.size());
    want += big;
    EXPECT_EQ(vok_writer_close(w), 0);
    EXPECT_EQ(f.bytes(), want);
}

TEST(VokWriter, FullDiskIsKeptAndNothingMoreIsTried) {
    const int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    VokWriter w(fd);
    vok_put(w, "short");
    EXPECT_EQ(w.err, 0);  // still in the buffer
    EXPECT_EQ(vok_writer_flush(w), ENOSPC);
    vok_put(w, std::string(1 << 20, 'x').c_str());
    EXPECT_EQ(w.err, ENOSPC);
    EXPECT_EQ(vok_writer_close(w), ENOSPC);
}

TEST(VokWriter, FailingCloseCounts) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    VokWriter w(fds[1]);
    vok_put(w, "x");
    ::close(fds[1]);  // closed behind the writer's back: its write and close fail
    EXPECT_EQ(vok_writer_close(w), EBADF);
    ::close(fds[0]);
}

// Writing behind (the system told to start writing each few MiB out) changes no byte, in a
// file and through a pipe, which cannot be written behind.
TEST(VokWriter, WritingBehindKeepsEveryByte) {
    std::string want;
    std::mt19937 rng(5);
    for (int i = 0; want.size() < (21u << 20); ++i) want += std::to_string(rng()) + "|Wort " + std::to_string(i) + "\r\n";

    Scratch f;
    const int fd = ::open(f.path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    VokWriter w(fd);
    w.write_behind = true;
    for (std::size_t at = 0; at < want.size(); at += 1000) vok_put(w, want.data() + at, std::min<std::size_t>(1000, want.size() - at));
    EXPECT_EQ(vok_writer_close(w), 0);
    EXPECT_EQ(w.written, want.size());
    EXPECT_GT(w.started, 0u);  // it was written behind along the way
    EXPECT_TRUE(f.bytes() == want);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string got;
    std::thread reader([&] {
        char buf[65536];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, std::size_t(n));
    });
    VokWriter p(fds[1]);
    p.write_behind = true;
    vok_put(p, want.data(), want.size());
    EXPECT_EQ(vok_writer_close(p), 0);
    reader.join();
    ::close(fds[0]);
    EXPECT_TRUE(got == want);
}

}  // namespace
