// The real path of a name that need not exist, and the same-file test every module uses.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "test_files.h"
#include "vok_path.h"

namespace {

TEST(VokRealPath, EverySpellingOfTheFolderGivesOnePath) {
    const ScratchDir d("real-path");
    ASSERT_EQ(::mkdir((d / "sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink((d / "sub").c_str(), (d / "link").c_str()), 0);
    ASSERT_EQ(::symlink((d / "sub/neu.vok").c_str(), (d / "sub/zeiger.vok").c_str()), 0);
    std::string want;
    ASSERT_TRUE(vok_real_path(d / "sub/neu.vok", &want));
    EXPECT_EQ(vok_base_of(want), "neu.vok");
    EXPECT_EQ(want.find("/./"), std::string::npos);
    const struct {
        std::string name, real;  // real: the expected result, empty for none
    } faelle[] = {
        {d / "sub/neu.vok", want},               // a file that does not exist yet
        {d / "sub/./neu.vok", want},
        {d / "sub/../sub//neu.vok", want},
        {d / "link/neu.vok", want},              // the folder through a link
        {d / "fehlt/neu.vok", ""},               // a folder that does not exist
        {d / "sub/zeiger.vok", vok_dir_of(want) + "zeiger.vok"},  // the last link stays
    };
    for (const auto& f : faelle) {
        std::string real = "unchanged";
        EXPECT_EQ(vok_real_path(f.name, &real), !f.real.empty()) << f.name;
        if (!f.real.empty()) {
            EXPECT_EQ(real, f.real) << f.name;
        }
    }
    // A bare name is in the current folder.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    std::string bare;
    ASSERT_TRUE(vok_real_path("nirgends.vok", &bare));
    EXPECT_EQ(bare, std::string(cwd) + (cwd[1] ? "/" : "") + "nirgends.vok");
}

TEST(VokSameFile, HardLinksAndLinksAreOneFileACopyIsNot) {
    const ScratchDir d("same-file");
    write_file(d / "a.vok", "x");
    write_file(d / "kopie.vok", "x");
    ASSERT_EQ(::link((d / "a.vok").c_str(), (d / "b.vok").c_str()), 0);
    ASSERT_EQ(::symlink((d / "a.vok").c_str(), (d / "c.vok").c_str()), 0);
    struct stat a, b, c, k;
    ASSERT_EQ(::stat((d / "a.vok").c_str(), &a), 0);
    ASSERT_EQ(::stat((d / "b.vok").c_str(), &b), 0);
    ASSERT_EQ(::stat((d / "c.vok").c_str(), &c), 0);
    ASSERT_EQ(::stat((d / "kopie.vok").c_str(), &k), 0);
    EXPECT_TRUE(vok_same_file(a, b));
    EXPECT_TRUE(vok_same_file(a, c));
    EXPECT_FALSE(vok_same_file(a, k));
}

}  // namespace
