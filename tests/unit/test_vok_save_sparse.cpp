// The copies a save makes of the file as it was (NAME.orig, the backup) keep the holes of a
// sparse file: a file of a few KiB on disk never turns into gigabytes of zeros.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "test_files.h"
#include "test_state.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vok_save.h"
#include "vokabel.h"

namespace {

constexpr off_t kMiB = off_t(1) << 20;

off_t on_disk(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return off_t(st.st_blocks) * 512;
}

off_t size_of(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_size;
}

// A vocabulary file with data at its start, a hole of 48 MiB, another line, and a hole at
// its end: the reader skips the lines of zeros, so the first save keeps the file in .orig.
void sparse_file(const std::string& path) {
    write_file(path, "Deutsch Englisch tasten.fkt\r\nHaus|das|house|the|L1|Sub.| 3 1 -1 \r\n");
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string mitte = "\r\nZug|der|train|the|L1|Sub.| 0 0 -1 \r\n";
    ASSERT_EQ(::pwrite(fd, mitte.data(), mitte.size(), 48 * kMiB), ssize_t(mitte.size()));
    ASSERT_EQ(::ftruncate(fd, 96 * kMiB), 0);
    ::close(fd);
}

// The backup, where this save makes it, holds the file as read; where a backup is there
// already, the .orig does. Either copy keeps the holes.
TEST(VokSaveSparse, TheOrigAndTheBackupOfASparseFileKeepItsHoles) {
    for (const bool backup_there : {false, true}) {
        SCOPED_TRACE(backup_there ? "a backup there already: the .orig" : "the backup of this save");
        const ScratchDir d("voksave-sparse");
        ::setenv("XDG_STATE_HOME", (d.path + "/state").c_str(), 1);
        const std::string name = d / "engl.vok";
        sparse_file(name);
        const off_t vorher = on_disk(name);
        if (vorher > 4 * kMiB) GTEST_SKIP() << "this file system keeps no holes";
        const std::string wie_gelesen = read_file(name);
        if (backup_there) write_file(d / "engl_vok", "older");

        reset_program_state();
        ASSERT_GE(ReadVokFile(name.c_str(), VokReadInto::new_list), 0);
        ASSERT_GT(vok_file_last_read_stats().lines_skipped, 0);
        VokSaveInfo info;
        ASSERT_EQ(vok_save(name.c_str(), false, &info), VOK_SAVE_OK) << info.why;
        ASSERT_EQ(info.orig, backup_there ? name + ".orig" : "");

        const std::string kopie = backup_there ? name + ".orig" : d / "engl_vok";
        EXPECT_EQ(size_of(kopie), 96 * kMiB);
        EXPECT_LE(on_disk(kopie), vorher + 64 * 1024);
        EXPECT_TRUE(read_file(kopie) == wie_gelesen) << "the same bytes, holes read as zeros";
        EXPECT_LT(size_of(name), 1024) << "the file itself holds the list";
    }
}

}  // namespace
