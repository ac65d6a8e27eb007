// vokabel-tool at its edges: names with control bytes in its messages, a file-size limit, a
// sparse file of zeros.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tool_run.h"

namespace {

// A name that would set the terminal's title, ring its bell and clear its screen.
const std::string BOESE = "a\033]0;TITEL\007\033[2J.vok";
const std::string KOPF = "Deutsch Englisch tasten.fkt\r\n";

// Bytes that drive a terminal: every control byte but the line end and the tab, and the C1 controls in
// UTF-8 (U+0080..U+009F).
std::string steuerzeichen_in(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return "byte " + std::to_string(c) + " at " + std::to_string(i);
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return "a C1 control at " + std::to_string(i);
    }
    return "";
}

struct Fall {
    const char* name;
    std::vector<std::string> args;
    std::string input;  // on standard input
};

TEST(ToolNames, ControlBytesOfANameReachNoMessageOfAnySubcommand) {
    const std::string dir = make_scratch_dir("tool-esc-names");
    const std::string kaputt = KOPF + "Haus|das|house|the|L1|Sub.| 3 1 -1 \r\nkaputt\r\n";
    write_file(dir + "/" + BOESE, kaputt);
    const std::string fehlt = "fehlt" + BOESE;
    write_file(dir + "/" + BOESE + ".tsv", "Haus\thouse\nZug\ttrain\tx\tx\tx\tx\t70000\n");
    write_file(dir + "/gut.tsv", "Haus\thouse\n");
    // A FreeDict dictionary without its .dict.dz, and one with it (gzip reads plain text too).
    write_file(dir + "/" + BOESE + ".index", "haus\tA\tW\n");
    write_file(dir + "/" + BOESE + "-ok.index", "haus\tA\tW\n");
    write_file(dir + "/" + BOESE + "-ok.dict.dz", "Haus <n, neut>\nmaison\n");
    write_file(dir + "/spalten.tsv", "word1\t" + BOESE + "\nHaus\thouse\n");
    // A lock name that is no regular file is not used, and the message names it.
    const std::string gesperrt = "b" + BOESE;
    ASSERT_EQ(::mkfifo((dir + "/." + gesperrt + ".lock").c_str(), 0644), 0);
    const std::vector<Fall> faelle = {
        {"check of a damaged file", {"check", BOESE}, ""},
        {"check of a missing file", {"check", fehlt}, ""},
        {"export of a damaged file", {"export", BOESE}, ""},
        {"export of a missing file", {"export", fehlt}, ""},
        {"export in an unknown format", {"export", BOESE, "--format", BOESE}, ""},
        {"stats of a missing file", {"stats", fehlt}, ""},
        {"stats with a lesson no topic matches", {"stats", BOESE, "--lesson", "x]0;T"}, ""},
        {"stats with a lesson of control bytes", {"stats", BOESE, "--lesson", "\033]0;T\007"}, ""},
        {"lookup in a missing file", {"lookup", fehlt, "Haus"}, ""},
        {"lookup with a pattern of control bytes", {"lookup", BOESE, "\033]0;T\007"}, ""},
        {"lookup with a wrong --in", {"lookup", BOESE, "Haus", "--in", BOESE}, ""},
        {"lookup with a wrong --limit", {"lookup", BOESE, "Haus", "--limit", BOESE}, ""},
        {"import of a missing file", {"import", fehlt, "--languages", "D", "E", "-o", "neu.vok"}, ""},
        {"import of rows that lose text", {"import", BOESE + ".tsv", "--languages", "D", "E", "-o", "neu.vok"}, ""},
        {"import of an unknown column", {"import", "spalten.tsv", "--languages", "D", "E", "-o", "neu.vok"}, ""},
        {"import over an existing file", {"import", "gut.tsv", "--languages", "D", "E", "-o", BOESE}, ""},
        {"import with a language of control bytes", {"import", "gut.tsv", "--languages", BOESE, "E", "-o", "n.vok"}, ""},
        {"import with a lock file that is not used", {"import", "gut.tsv", "--languages", "D", "E", "-o", gesperrt}, ""},
        {"import in an unknown format", {"import", "gut.tsv", "--format", BOESE, "-o", "n.vok"}, ""},
        {"import of a dictionary", {"import", BOESE + ".tsv", "--format", "ding", "-o", "ding.vok"}, ""},
        {"import of a FreeDict dictionary without its .dict.dz",
         {"import", BOESE + ".index", "--format", "freedict", "--languages", "D", "E", "-o", "fd.vok"}, ""},
        {"import of a FreeDict dictionary",
         {"import", BOESE + "-ok.index", "--format", "freedict", "--languages", "D", "E", "-o", "fd.vok"}, ""},
        {"learn of a missing file", {"learn", fehlt}, ""},
        {"learn of a damaged file", {"learn", BOESE, "--dry-run"}, ""},
        {"an unknown subcommand", {BOESE}, ""},
        {"an unknown option", {"check", BOESE, "--" + BOESE}, ""},
        {"an option with a value it does not take", {"check", BOESE, "--" + BOESE + "=1"}, ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const ToolRun r = tool(dir, f.args, f.input);
        EXPECT_EQ(steuerzeichen_in(r.out), "") << printable(r.out);
        EXPECT_EQ(steuerzeichen_in(r.err), "") << printable(r.err);
        // The name is there, its control bytes shown as glyphs (or "?").
        EXPECT_NE((r.out + r.err).find("]0;T"), std::string::npos) << printable(r.out + r.err);
    }
}

TEST(ToolNames, ControlBytesAreShownAsTheProgramShowsThem) {
    const std::string dir = make_scratch_dir("tool-esc-glyphs");
    const ToolRun r = tool(dir, {"check", "\033[2J\007\x7F\xC2\x9B\xFF-\xC3\xBC\xC3-\xE2\x82"});
    EXPECT_EQ(r.status, 2);
    // ESC, BEL and DEL as their PC glyphs, a C1 control, a stray byte, a character broken
    // off and one cut at the end as "?", UTF-8 kept.
    EXPECT_EQ(r.err, "vokabel-tool: \xE2\x86\x90[2J\xE2\x80\xA2\xE2\x8C\x82??" "-\xC3\xBC?-?: No such file or directory\n");
}

// Over a file-size limit the import fails with the system's reason and leaves no temporary
// file, instead of being killed half-way by SIGXFSZ.
TEST(ToolImport, OverAFileSizeLimitFailsWithItsReason) {
    const std::string dir = make_scratch_dir("tool-ulimit");
    std::string rows;
    for (int i = 0; i < 4000; ++i) rows += "Wort" + std::to_string(100000 + i) + "\tword number " + std::to_string(i) + "\n";
    write_file(dir + "/viele.tsv", rows);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        struct rlimit lim = {64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &lim);
        const ToolRun r = tool(dir, {"import", "viele.tsv", "--languages", "D", "E", "-o", "neu.vok"});
        write_file(dir + "/status", std::to_string(r.status) + "\n" + r.err);
        _exit(0);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    const std::string bericht = read_file(dir + "/status");
    EXPECT_EQ(bericht, "2\nvokabel-tool: import: neu.vok not written: File too large\n");
    for (const std::string& n : names_in(dir)) EXPECT_EQ(n.rfind(".vokabel-", 0), std::string::npos) << n;
    EXPECT_NE(::access((dir + "/neu.vok").c_str(), F_OK), 0);
    // Without the limit the same import is written.
    const ToolRun r = tool(dir, {"import", "viele.tsv", "--languages", "D", "E", "-o", "neu.vok"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(read_file(dir + "/neu.vok").size(), 64u * 1024);
}

// A sparse file of zeros is one endless line: check holds no more of it than the reader does.
TEST(ToolCheck, ASparseFileOfZerosIsCheckedInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address space limit";
#endif
#endif
    const std::string dir = make_scratch_dir("tool-sparse");
    const std::string name = dir + "/nullen.vok";
    write_file(name, "");
    ASSERT_EQ(::truncate(name.c_str(), off_t(256) << 20), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Far less than the file: reading it whole into memory fails.
        struct rlimit lim = {off_t(96) << 20, off_t(96) << 20};
        setrlimit(RLIMIT_AS, &lim);
        const ToolRun r = tool(dir, {"check", "nullen.vok"});
        write_file(dir + "/status", std::to_string(r.status) + "\n" + r.out + r.err);
        _exit(0);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_EQ(read_file(dir + "/status"),
              "1\nnullen.vok:1: the line is longer than 65536 bytes: the rest is dropped\n"
              "nullen.vok:1: NUL bytes in the line are dropped\n"
              "nullen.vok:1: the header names no first language\n");
}

}  // namespace
