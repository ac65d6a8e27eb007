// vokabel-tool lookup through its index and through the scan: near spellings, the same
// results either way on sorted and unsorted files, and an index that follows the file.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tool_common.h"
#include "tool_learn_fast.h"
#include "tool_lookup_index.h"
#include "tool_run.h"
#include "util.h"

namespace {

// Runs lookup on file in dir with the index (a cache folder of the test's own) or with the
// scan (a cache "folder" that is a file, so no index can be made).
struct Zwei {
    std::string dir;
    std::string cache;
    std::string kein_cache;
    explicit Zwei(const std::string& name) : dir(make_scratch_dir(name)) {
        cache = dir + "/cache";
        kein_cache = dir + "/no-cache";
        write_file(kein_cache, "a file, not a folder\n");
    }
    ToolRun run(bool index, const std::string& file, const std::vector<std::string>& args) {
        set_tool_cache(index ? cache : kein_cache);
        std::vector<std::string> a = {"lookup", file};
        a.insert(a.end(), args.begin(), args.end());
        return tool(dir, a);
    }
    std::string index_of(const std::string& file) {
        char real[PATH_MAX];
        if (!realpath((dir + "/" + file).c_str(), real)) return "";
        set_tool_cache(cache);
        return lookup_index_path(real);
    }
};

ino_t inode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string args_text(const std::vector<std::string>& args) {
    std::string t;
    for (const std::string& a : args) t += "'" + a + "' ";
    return t;
}

const std::vector<Eintrag> NAHE = {
    {"Stra\341e", "die", "street,road", "", "", "s", 0, 0, -1},
    {"M\204dchen", "das", "girl", "", "", "s", 0, 0, -1},
    {"Schmetterling", "der", "butterfly", "", "", "s", 0, 0, -1},
    {"essen", "", "to eat,to dine", "", "", "v", 0, 0, -1},
    {"Haus", "das", "house", "", "", "s", 0, 0, -1},
    {"\232bung", "die", "exercise", "", "", "s", 0, 0, -1},
    {"Strauss", "der", "ostrich", "", "", "s", 0, 0, -1},
    {"Trasse", "die", "route", "", "", "s", 0, 0, -1},
};

const char NEAR[] = "No entry fits; entries of near spelling:\n";
const std::string STRASSE = "Stra\xC3\x9F" "e\tdie\tstreet,road\tSub.\t-\n";
const std::string MAEDCHEN = "M\xC3\xA4" "dchen\tdas\tgirl\tSub.\t-\n";
const std::string FALTER = "Schmetterling\tder\tbutterfly\tSub.\t-\n";
const std::string ESSEN = "essen\t-\tto eat,to dine\tVerb\t-\n";
const std::string HAUS = "Haus\tdas\thouse\tSub.\t-\n";
const std::string UEBUNG = "\xC3\x9C" "bung\tdie\texercise\tSub.\t-\n";
const std::string STRAUSS = "Strauss\tder\tostrich\tSub.\t-\n";
const std::string TRASSE = "Trasse\tdie\troute\tSub.\t-\n";

TEST(ToolLookupNear, NearSpellingsWhenNothingFits) {
    Zwei z("lookup-near");
    write_vok(z.dir + "/f.vok", NAHE);
    struct Fall {
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    const std::vector<Fall> faelle = {
        {{"Strasse"}, NEAR + STRASSE + TRASSE, 1},    // ss for the sharp s; one letter extra
        {{"Strausse"}, NEAR + STRAUSS, 1},
        {{"Maedchen"}, NEAR + MAEDCHEN, 1},           // ae for the umlaut
        {{"MAEDCHEN"}, NEAR + MAEDCHEN, 1},
        {{"Schmetterlnig"}, NEAR + FALTER, 1},        // two letters swapped
        {{"Schmeterling"}, NEAR + FALTER, 1},         // one letter missing
        {{"\xC3\xBC" "bung"}, NEAR + UEBUNG, 1},      // letter case of an umlaut
        {{"Hause"}, "", 1},                           // a word of four letters takes no slip
        {{"Stra*"}, STRASSE + STRAUSS, 0},            // something fits: no near spellings
        {{"Strasse", "Haus"}, HAUS, 0},
        {{"Stras?e"}, "", 1},                         // a pattern with wildcards has no spelling
        {{"Strasse", "--limit", "1"}, NEAR + STRASSE, 1},
        {{"--in", "2", "eat"}, NEAR + ESSEN, 1},      // "to " in front
        {{"--in", "2", "EAT"}, NEAR + ESSEN, 1},
        {{"--in", "2", "butterfyl"}, NEAR + FALTER, 1},
        {{"--in", "2", "street"}, STRASSE, 0},
        {{"--in", "2", "ostrch"}, NEAR + STRAUSS, 1},
        {{"--in", "2", "walk"}, "", 1},
    };
    for (bool index : {true, false})
        for (const Fall& f : faelle) {
            SCOPED_TRACE(args_text(f.args) + (index ? "index" : "scan"));
            const ToolRun r = z.run(index, "f.vok", f.args);
            EXPECT_EQ(r.status, f.status) << r.err;
            EXPECT_EQ(r.out, f.out);
            EXPECT_EQ(r.err, "");
        }
    struct stat st;
    EXPECT_EQ(stat(z.index_of("f.vok").c_str(), &st), 0) << "the index was not made";
}

// Random words over letters of both cases, umlauts, digits, blanks and the characters that
// Match takes as letters of another case ("!" for "A", "@" for " ").
std::string zufallswort(std::mt19937& rng) {
    static const char ABC[] = "aAbBeEnNsS\204\216\224\231\201\232\3411 !@`-";
    std::uniform_int_distribution<int> len(1, 9), ch(0, int(sizeof ABC) - 2);
    std::string w;
    for (int n = len(rng); n > 0; --n) w += ABC[ch(rng)];
    return w;
}

// Patterns made from the words: whole, prefixes with "*", "?", "#" and "@", runs after "*",
// and patterns that fit nothing; as UTF-8, as the command line gives them.
std::vector<std::vector<std::string>> zufallsmuster(std::mt19937& rng, const std::vector<std::string>& woerter) {
    std::vector<std::vector<std::string>> out = {{"*"}, {"?*"}, {"#*"}, {"@*"}, {"*b*"}, {"*qqxq*"}, {"qqxq"},
                                                 {"\204*"}, {"--limit", "3", "*"}, {"--limit", "2", "b*"}};
    std::uniform_int_distribution<std::size_t> pick(0, woerter.size() - 1);
    for (int i = 0; i < 60; ++i) {
        std::string w = woerter[pick(rng)];
        const std::size_t first = w.find_first_not_of(' ');
        const std::size_t last = w.find_last_not_of(' ');
        if (first == std::string::npos) continue;
        w = w.substr(first, last - first + 1);
        if (w.find_first_of("?#@*") != std::string::npos) continue;
        std::uniform_int_distribution<std::size_t> cut(1, w.size());
        const std::size_t k = cut(rng);
        std::string p;
        switch (i % 6) {
            case 0: p = w; break;
            case 1: p = w.substr(0, k) + "*"; break;
            case 2: p = w; p[k - 1] = '?'; break;
            case 3: p = "*" + w.substr(k - 1); break;
            case 4: p = w.substr(0, k) + "#"; break;
            case 5:
                for (char& c : w) c = (c >= 'a' && c <= 'z') ? char(c - 32) : (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
                p = w;
                break;
        }
        out.push_back({cp437_to_utf8(p)});
    }
    return out;
}

// A file as a user may keep it: lines in any order, blanks around words, lines that are no
// records, an equal word twice, CR LF and LF.
std::string zufallsdatei(std::mt19937& rng, std::vector<std::string>& woerter, bool sortiert) {
    for (int i = 0; i < 400; ++i) woerter.push_back(zufallswort(rng));
    if (sortiert) {
        std::sort(woerter.begin(), woerter.end(), [](const std::string& a, const std::string& b) {
            return vergleiche(a.c_str(), b.c_str()) < 0;
        });
    }
    std::string f = "Deutsch Englisch tasten.fkt\r\n";
    std::uniform_int_distribution<int> art(0, 9);
    for (std::size_t i = 0; i < woerter.size(); ++i) {
        const int a = art(rng);
        if (a == 0) f += "no record|here\r\n";
        const std::string w = a == 1 ? "  " + woerter[i] + " " : woerter[i];
        f += w + "|das|m" + std::to_string(i) + "|-|-|Sub.| 0 0 -1 " + (a == 2 ? "\n" : "\r\n");
        if (a == 3) f += woerter[i] + "|die|twice" + std::to_string(i) + "|-|-|-|\r\n";
    }
    return f;
}

void index_and_scan_agree(bool sortiert) {
    Zwei z(sortiert ? "lookup-index-sorted" : "lookup-index-unsorted");
    std::mt19937 rng(sortiert ? 7 : 11);
    std::vector<std::string> woerter;
    write_file(z.dir + "/f.vok", zufallsdatei(rng, woerter, sortiert));
    const auto muster = zufallsmuster(rng, woerter);
    long gefunden = 0, leer = 0;
    for (const auto& m : muster) {
        SCOPED_TRACE(printable(args_text(m)));
        const ToolRun scan = z.run(false, "f.vok", m);
        const ToolRun index = z.run(true, "f.vok", m);
        EXPECT_EQ(index.status, scan.status);
        EXPECT_EQ(index.out, scan.out);
        EXPECT_EQ(index.err, scan.err);
        gefunden += scan.status == 0;
        leer += scan.status == 1;
    }
    // Both kinds of answer occur, so the comparison tells something.
    EXPECT_GT(gefunden, 30);
    EXPECT_GT(leer, 1);
    struct stat st;
    EXPECT_EQ(stat(z.index_of("f.vok").c_str(), &st), 0) << "the index was not made";
}

TEST(ToolLookupIndex, IndexAndScanAgreeOnASortedFile) { index_and_scan_agree(true); }
TEST(ToolLookupIndex, IndexAndScanAgreeOnAnUnsortedFile) { index_and_scan_agree(false); }

// A file larger than the blocks the index is made of, with a line longer than the reader
// keeps, lines without CR and one without a line end at the end of the file.
TEST(ToolLookupIndex, IndexAndScanAgreeOnALargeFile) {
    Zwei z("lookup-index-large");
    std::string f = "Deutsch Englisch\r\n";
    for (int i = 0; i < 150000; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "Wort%06d|das|m%d|-|-|-| 0 0 -1 %s", i, i % 7, i % 3 ? "\r\n" : "\n");
        f += line;
        if (i == 120000) f += "Lang|-|long|-|-|-| 0 0 -1 " + std::string(100000, 'x') + "\r\n";
    }
    f += "Ende|-|end|-|-|-|";
    write_file(z.dir + "/f.vok", f);
    for (const std::vector<std::string>& m : std::vector<std::vector<std::string>>{
             {"Wort00000?"}, {"wort149999"}, {"Wort120001"}, {"Lang"}, {"Ende"}, {"*99999*"}, {"*9999"},
             {"Wort1200*"}, {"Wort000100", "Ende", "Lang"}, {"--limit", "5", "*5"}, {"Wortt000001"}}) {
        SCOPED_TRACE(args_text(m));
        const ToolRun scan = z.run(false, "f.vok", m);
        const ToolRun index = z.run(true, "f.vok", m);
        EXPECT_EQ(index.status, scan.status);
        EXPECT_EQ(index.out, scan.out);
        EXPECT_FALSE(scan.out.empty());
    }
}

// Files as the reader reads them: without a header line, with CR alone as the line end, with
// a lone CR inside a line of a file of LF lines.
TEST(ToolLookupIndex, IndexAndScanAgreeOnEveryLineEnd) {
    Zwei z("lookup-index-line-ends");
    const std::string haus = "Haus|das|house,home|the|L1|s| 0 0 -1 ";
    const std::string maus = "Maus|die|mouse|the|Tiere|s| 0 0 -1 ";
    write_file(z.dir + "/ohne_kopf.vok", haus + "\r\n" + maus + "\r\n");
    write_file(z.dir + "/cr.vok", "Deutsch Englisch tasten.fkt\r" + haus + "\r" + maus + "\r");
    write_file(z.dir + "/gemischt.vok", "Deutsch Englisch\n" + haus + "\rMaus|x|y|-|-|-|\n" + maus + "\n");
    for (const char* f : {"ohne_kopf.vok", "cr.vok", "gemischt.vok"})
        for (const std::vector<std::string>& m :
             std::vector<std::vector<std::string>>{{"#aus"}, {"Haus"}, {"Maus"}, {"M*"}, {"*aus*"}, {"Hause"}}) {
            SCOPED_TRACE(std::string(f) + " " + args_text(m));
            const ToolRun scan = z.run(false, f, m);
            const ToolRun index = z.run(true, f, m);
            EXPECT_EQ(index.status, scan.status);
            EXPECT_EQ(index.out, scan.out);
        }
    EXPECT_EQ(z.run(true, "ohne_kopf.vok", {"Haus"}).out, "Haus\tdas\thouse,home\ts\tL1\n");
    EXPECT_EQ(z.run(true, "cr.vok", {"Maus"}).out, "Maus\tdie\tmouse\ts\tTiere\n");
    // The index of each is used as it is, not dropped as damaged.
    for (const char* f : {"ohne_kopf.vok", "cr.vok", "gemischt.vok"}) {
        EXPECT_EQ(z.run(true, f, {"Maus"}).status, 0);
        EXPECT_NE(inode_of(z.index_of(f)), 0u) << f;
    }
}


TEST(ToolLookupIndex, FollowsTheFileWhenItChanges) {
    Zwei z("lookup-index-changed");
    const std::string f = z.dir + "/f.vok";
    write_file(f, "Deutsch Englisch\r\nHaus|das|house|-|-|-|\r\nHund|der|dog|-|-|-|\r\n");
    const std::vector<std::string> haus = {"H*"};
    EXPECT_EQ(z.run(true, "f.vok", haus).out, "Haus\tdas\thouse\t-\t-\nHund\tder\tdog\t-\t-\n");
    const std::string idx = z.index_of("f.vok");
    const ino_t erst = inode_of(idx);
    ASSERT_NE(erst, 0u);
    // Unchanged: the index is used as it is.
    EXPECT_EQ(z.run(true, "f.vok", haus).status, 0);
    EXPECT_EQ(inode_of(idx), erst);

    // Another size.
    write_file(f, "Deutsch Englisch\r\nHand|die|hand|-|-|-|\r\nHaus|das|house|-|-|-|\r\nHund|der|dog|-|-|-|\r\n");
    EXPECT_EQ(z.run(true, "f.vok", haus).out,
              "Hand\tdie\thand\t-\t-\nHaus\tdas\thouse\t-\t-\nHund\tder\tdog\t-\t-\n");
    EXPECT_NE(inode_of(idx), erst);

    // The same size, another time of change.
    write_file(f, "Deutsch Englisch\r\nHank|die|hand|-|-|-|\r\nHaus|das|house|-|-|-|\r\nHund|der|dog|-|-|-|\r\n");
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
    EXPECT_EQ(z.run(true, "f.vok", {"Hank"}).out, "Hank\tdie\thand\t-\t-\n");
    EXPECT_EQ(z.run(true, "f.vok", {"Hand"}).status, 1);

    // Another file under the name (a save renames a new file into place).
    write_file(z.dir + "/neu.vok", "Deutsch Englisch\r\nHemd|das|shirt|-|-|-|\r\nHank|die|hand|-|-|-|\r\n");
    ASSERT_EQ(utimensat(AT_FDCWD, (z.dir + "/neu.vok").c_str(), times, 0), 0);
    ASSERT_EQ(rename((z.dir + "/neu.vok").c_str(), f.c_str()), 0);
    for (bool index : {true, false}) EXPECT_EQ(z.run(index, "f.vok", haus).out, "Hemd\tdas\tshirt\t-\t-\nHank\tdie\thand\t-\t-\n");

    // A damaged index is made again.
    write_file(idx, "VOKIDX1\ngarbage");
    EXPECT_EQ(z.run(true, "f.vok", {"Hemd"}).out, "Hemd\tdas\tshirt\t-\t-\n");
    EXPECT_GT(read_file(idx).size(), 100u);

    // Records that point past the end of the file: the scan answers, and the index is made
    // again at the next look-up.
    std::string kaputt = read_file(idx);
    ASSERT_GT(kaputt.size(), 64u + 2 * 16);
    for (std::size_t i = 64; i < 64 + 2 * 16; ++i) kaputt[i] = '\xFF';
    write_file(idx, kaputt);
    ASSERT_EQ(chmod(idx.c_str(), 0600), 0);
    for (const std::vector<std::string>& m : {haus, std::vector<std::string>{"*e*"}, std::vector<std::string>{"Hemt"}})
        EXPECT_EQ(z.run(true, "f.vok", m).out, z.run(false, "f.vok", m).out) << args_text(m);
    EXPECT_EQ(z.run(true, "f.vok", {"Hemd"}).out, "Hemd\tdas\tshirt\t-\t-\n");
    EXPECT_NE(read_file(idx), kaputt);

    // The index of a name found through a link is the file's own.
    ASSERT_EQ(symlink("f.vok", (z.dir + "/link.vok").c_str()), 0);
    EXPECT_EQ(z.index_of("link.vok"), idx);
}

// Random damage to an index that still claims the file: never a crash or an error, and
// whatever the index gives, only lines of the file.
TEST(ToolLookupIndex, RandomDamageIsNoError) {
    Zwei z("lookup-index-damage");
    std::mt19937 rng(5);
    std::vector<std::string> woerter;
    write_file(z.dir + "/f.vok", zufallsdatei(rng, woerter, false));
    ASSERT_EQ(z.run(true, "f.vok", {"*"}).status, 0);
    const std::string idx = z.index_of("f.vok");
    const std::string heil = read_file(idx);
    ASSERT_GT(heil.size(), 1000u);
    const std::string alles = z.run(false, "f.vok", {"*"}).out;
    std::uniform_int_distribution<std::size_t> wo(64, heil.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::vector<std::vector<std::string>> muster = {{"*"}, {"b*"}, {"*e*"}, {"Bnane"}, {"a"}};
    for (int i = 0; i < 40; ++i) {
        std::string d = heil;
        for (int k = 0; k < 1 + i % 8; ++k) d[wo(rng)] = char(byte(rng));
        write_file(idx, d);
        const ToolRun r = z.run(true, "f.vok", muster[std::size_t(i) % muster.size()]);
        ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << " " << r.err;
        EXPECT_EQ(r.err, "");
        for (const std::string& line : lines_of(r.out, "\n")) {
            if (line.rfind("No entry fits", 0) == 0) continue;
            EXPECT_NE(alles.find(line + "\n"), std::string::npos) << line;
        }
    }
}

// Every two bytes Match takes as the same character fold to the same byte, so a range of
// folded words holds every word that fits.
TEST(ToolLookupIndex, FoldKeepsWhatMatchTakesAsTheSame) {
    long gleich = 0;
    for (int p = 1; p < 256; ++p) {
        if (p == '?' || p == '#' || p == '@' || p == '*') continue;
        for (int t = 1; t < 256; ++t) {
            if (t == ' ' || t == '\t' || t == '\n') continue;  // trimmed off a text of one byte
            char text[] = {char(t), 0};
            const char pattern[] = {char(p), 0};
            if (Match(text, pattern) != 1) continue;
            ++gleich;
            EXPECT_EQ(lookup_fold(static_cast<unsigned char>(p)), lookup_fold(static_cast<unsigned char>(t)))
                << p << " " << t;
        }
    }
    EXPECT_GT(gleich, 255);
}

// The look-up rules texts out by their lengths and their first and last letters before it
// asks fast_gleich: never one that fast_gleich takes for a near miss.
TEST(ToolLookupNear, LengthsNeverRuleOutANearMiss) {
    static const char ABC[] = "aAsS\204\216\224\231\201\232\341 \t\n,e";
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> len(0, 7), ch(0, int(sizeof ABC) - 2);
    auto wort = [&] {
        std::string w;
        for (int n = len(rng); n > 0; --n) w += ABC[ch(rng)];
        return w;
    };
    long nah = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::string a = wort();
        std::string b = a;
        // Mostly a slip of a: a letter changed, dropped, added or swapped, umlauts written
        // out, another letter case.
        switch (i % 7) {
            case 0: b = wort(); break;
            case 1: if (!b.empty()) b[std::size_t(i) % b.size()] = ABC[ch(rng)]; break;
            case 2: if (!b.empty()) b.erase(std::size_t(i) % b.size(), 1); break;
            case 3: b.insert(b.begin() + long(std::size_t(i) % (b.size() + 1)), ABC[ch(rng)]); break;
            case 4: {
                std::string aus;
                for (char c : b) {
                    switch (static_cast<unsigned char>(c)) {
                        case 0204: aus += "ae"; break;
                        case 0216: aus += "Ae"; break;
                        case 0224: aus += "oe"; break;
                        case 0231: aus += "OE"; break;
                        case 0201: aus += "ue"; break;
                        case 0232: aus += "Ue"; break;
                        case 0341: aus += "ss"; break;
                        default: aus += c;
                    }
                }
                b = aus;
                break;
            }
            case 5:
                if (b.size() > 1) std::swap(b[std::size_t(i) % (b.size() - 1)], b[std::size_t(i) % (b.size() - 1) + 1]);
                break;
            case 6:
                for (char& c : b) {
                    if (c == 'a' || c == 's') c = char(c - 32);
                    else if (c == '\204') c = '\216';
                    else if (c == '\341') c = 's';
                }
                break;
        }
        if (!fast_gleich(a, b)) continue;
        ++nah;
        ASSERT_TRUE(fast_nah_moeglich(fast_probe(a.c_str()), fast_probe(b.c_str())))
            << printable(a) << " / " << printable(b);
    }
    EXPECT_GT(nah, 10000);
}

}  // namespace
