// The vocabulary file: reading (header, records, progress, bad input) and saving (format,
// backup rule, failures that must leave the old file as it was).
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console.h"
#include "guarded_page.h"
#include "test_files.h"
#include "test_seams.h"
#include "test_state.h"
#include "util.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vokabel.h"
#include "vok_save.h"

namespace {

namespace fs = std::filesystem;

// A copy by value of one record's nine fields, so that a list read earlier can still be compared
// after the program's own list has been reset and read again.
struct Entry {
    std::string w1, art1, w2, art2, topic, klasse;
    int test, fehler, flag;
    // The EXPECT_EQ checks on lists and on LoadResult rest on this comparison. A field added to
    // Entry has to be added here as well, or a difference in it goes unnoticed.
    bool operator==(const Entry& o) const {
        return w1 == o.w1 && art1 == o.art1 && w2 == o.w2 && art2 == o.art2 && topic == o.topic &&
               klasse == o.klasse && test == o.test && fehler == o.fehler && flag == o.flag;
    }
};

// Google Test finds this by the type of its argument and uses it in failure messages. Without it a
// failing list would be printed as raw bytes.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "[" << e.w1 << "|" << e.art1 << "|" << e.w2 << "|" << e.art2 << "|" << e.topic
              << "|" << e.klasse << "| " << e.test << " " << e.fehler << " " << e.flag << "]";
}

// Root is the head of the list and holds no record itself, so the walk begins at Root.Next. The
// copies keep the order of the list, which makes comparing two results a check of the order too.
std::vector<Entry> entries() {
    std::vector<Entry> out;
    for (const DUMMY* e = Root.Next; e; e = e->Next)
        out.push_back(Entry{e->Sprache1, e->Artikel1, e->Sprache2, e->Artikel2, e->Thema, e->Art,
                            e->Anzahl_Test, e->Anzahl_Fehler, e->Last_Fehler_Flag});
    return out;
}

// Every test reads and writes with the console collecting the output.
class VokFile : public ::testing::Test {
protected:
    // The failures that tests switch on are global, so they are switched off here: a test that
    // left early at an ASSERT may not have done so. -1 stands for no failing write. The script is
    // attached last, when the state is fresh.
    void SetUp() override {
        reset_program_state();
        vok_file_fail_write_after(-1);
        vok_file_fail_rename(false);
        console_use_script(&script);
    }
    // The script is a member and goes away with the fixture, so the console has to let go of its
    // pointer first.
    void TearDown() override { console_use_script(nullptr); }
    ConsoleScript script;
    ScratchDir dir{"vokfile"};
};

// Seven records in the very form WriteFile gives them, so the saved file can be compared byte for
// byte. They hold blanks around a word, a record of empty fields, both limits of a 16-bit number,
// a tab and a lone carriage return inside fields, and fields filled to capacity, such as the last
// word with its 59 digits. They are not sorted: a read with new_list keeps the order of the file.
const char kSample[] =
    "Deutsch Englisch tasten.fkt\r\n"
    "Haus|das|house, home|the|L1|Sub.| 3 1 -1 \r\n"
    " Ein Wort |-|a,b ,c|-|Thema 1|Verb| 0 0 1 \r\n"
    "|||||| 0 0 -1 \r\n"
    "Stra\341e|die|street|the|-|Sub.| -32768 32767 -1 \r\n"
    "Tab\there|-|carriage\rreturn|-|-|-| 12 0 1 \r\n"
    "wort|der|"
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb,ccccccccccccccccc"
    "|the|ABCDEFGHI|Idi.| 1 2 3 \r\n"
    "12345678901234567890123456789012345678901234567890123456789|abc|x|def|-|-| 0 0 -1 \r\n";

// Goes round twice. The saved bytes must equal the sample, and the saved file must then give the
// same entries. The first check alone would not show a field that is misread and written back
// alike.
TEST_F(VokFile, WrittenAndReadBackByteForByte) {
    const std::string src = dir / "quelle.vok";
    write_file(src, kSample);
    EXPECT_EQ(ReadVokFile(src.c_str(), VokReadInto::new_list), 7);
    EXPECT_STREQ(Sprache1, "Deutsch");
    EXPECT_STREQ(Sprache2, "Englisch");
    EXPECT_STREQ(tastatur_datei, "tasten.fkt");
    // The sixth record: its meanings are 30 + 1 + 30 + 1 + 17 = 79 characters, the most the field
    // takes, and none may be lost.
    EXPECT_EQ(std::strlen(Root.Next->Next->Next->Next->Next->Next->Sprache2), 79u);
    // Loading a file is no change by the user, so the counter of changes stays at zero.
    EXPECT_EQ(Anzahl_Changes, 0);
    const std::string copy = dir / "kopie.vok";
    std::string why;
    ASSERT_EQ(WriteFile(copy.c_str(), &why), 1) << why;
    EXPECT_EQ(read_file(copy), kSample);

    // Copied before the reset, which takes away the list these entries come from.
    const std::vector<Entry> before = entries();
    reset_program_state();
    EXPECT_EQ(ReadVokFile(copy.c_str(), VokReadInto::new_list), 7);
    EXPECT_EQ(entries(), before);
}

TEST_F(VokFile, LineFeedOnlyFileReadsTheSame) {
    std::string lf = kSample;
    // Erasing one character at p takes the carriage return and leaves the line feed, so the next
    // search finds the next pair and the loop ends when no pair is left. The lone carriage return
    // in the fifth record has no line feed behind it and stays.
    for (std::size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.erase(p, 1);
    const std::string src = dir / "unix.vok";
    write_file(src, lf);
    EXPECT_EQ(ReadVokFile(src.c_str(), VokReadInto::new_list), 7);
    const std::string out = dir / "dos.vok";
    ASSERT_EQ(WriteFile(out.c_str()), 1);
    EXPECT_EQ(read_file(out), kSample);
}

// The last record has neither a line end nor the blank behind its last number. It must still
// count, with -1 read to its end.
TEST_F(VokFile, LastLineWithoutLineEndIsRead) {
    const std::string src = dir / "ohne.vok";
    write_file(src, "D E\r\nA|-|a|-|-|-| 1 2 1 \r\nB|-|b|-|-|-| 4 5 -1");
    EXPECT_EQ(ReadVokFile(src.c_str(), VokReadInto::new_list), 2);
    EXPECT_EQ(entries().back(), (Entry{"B", "-", "b", "-", "-", "-", 4, 5, -1}));
}

// Shows what is settled before the save: the class "s" is stored as "Sub." by AddDatensatz. With
// no key file named, the header still ends in the blank that follows the second language.
TEST_F(VokFile, RecordFormatOnDisk) {
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
    set_working_fields(Fields("Haus", "house").a1("das").a2("the").thema("L1").art("s").stats(3, 1, -1));
    ASSERT_EQ(AddDatensatz(), 1);
    const std::string out = dir / "neu.vok";
    ASSERT_EQ(WriteFile(out.c_str()), 1);
    EXPECT_EQ(read_file(out), "Deutsch Englisch \r\nHaus|das|house|the|L1|Sub.| 3 1 -1 \r\n");
}

// An empty list can be saved too. Reading that file gives 0, a successful read without records, as
// opposed to the -1 of a failed one.
TEST_F(VokFile, EmptyListIsHeaderOnlyAndReadsAsNoRecords) {
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
    std::strcpy(tastatur_datei, "t.fkt");
    const std::string out = dir / "leer.vok";
    ASSERT_EQ(WriteFile(out.c_str()), 1);
    EXPECT_EQ(read_file(out), "Deutsch Englisch t.fkt\r\n");
    EXPECT_EQ(ReadVokFile(out.c_str(), VokReadInto::new_list), 0);
    EXPECT_EQ(Root.Next, nullptr);
}

// The header is up to three words split at blanks and tabs. A word that is missing leaves the old
// name in place, and a fourth word is dropped.
TEST_F(VokFile, HeaderSplitAtWhiteSpace) {
    struct Case {
        std::string header;
        const char *l1, *l2, *keys;
    };
    // 100 characters is more than the 59 a language name takes and the 63 the name of the key file
    // takes, so one header tests the cut of all three.
    const std::string lang100(100, 'x');
    const Case cases[] = {
        {"Deutsch Englisch \r\n", "Deutsch", "Englisch", "alt.fkt"},  // no key file: kept
        {"  Deutsch\t\tEnglisch   neu.fkt  mehr\r\n", "Deutsch", "Englisch", "neu.fkt"},
        {"Nur\r\n", "Nur", "altS2", "alt.fkt"},
        {" \t \r\n", "altS1", "altS2", "alt.fkt"},
        {lang100 + " " + lang100 + " " + lang100 + "\r\n", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        reset_program_state();
        // Names that occur in no header below, so a name that was kept can be told from one that
        // was read.
        std::strcpy(Sprache1, "altS1");
        std::strcpy(Sprache2, "altS2");
        std::strcpy(tastatur_datei, "alt.fkt");
        const std::string src = dir / "kopf.vok";
        write_file(src, c.header + "A|-|a|-|-|-| 0 0 -1 \r\n");
        EXPECT_EQ(ReadVokFile(src.c_str(), VokReadInto::new_list), 1) << c.header;
        // A null l1 marks the case with the overlong words, whose expected values are built below
        // instead of standing in the table.
        if (c.l1) {
            EXPECT_STREQ(Sprache1, c.l1);
            EXPECT_STREQ(Sprache2, c.l2);
            EXPECT_STREQ(tastatur_datei, c.keys);
        } else {  // each word cut to its capacity
            EXPECT_EQ(std::string(Sprache1), std::string(59, 'x'));
            EXPECT_EQ(std::string(Sprache2), std::string(59, 'x'));
            EXPECT_EQ(std::string(tastatur_datei), std::string(63, 'x'));
        }
    }
}

// Without even a header line the result is 0 and not -1, and the names are left alone as with a
// blank header.
TEST_F(VokFile, EmptyFileHasNoRecordsAndKeepsNames) {
    std::strcpy(Sprache1, "altS1");
    const std::string src = dir / "leer.vok";
    write_file(src, "");
    EXPECT_EQ(ReadVokFile(src.c_str(), VokReadInto::new_list), 0);
    EXPECT_STREQ(Sprache1, "altS1");
    EXPECT_EQ(Root.Next, nullptr);
}

// With 25 records the count is shown at 10 and at 20. The total is not shown at the end, because
// 25 is no multiple of ten.
TEST_F(VokFile, ProgressEveryTenRecords) {
    std::string text = "Deutsch Englisch\r\n";
    for (int i = 0; i < 25; ++i) text += "Wort" + std::string(1, char('a' + i)) + "|-|w|-|-|-| 0 0 -1 \r\n";
    const std::string src = dir / "f25.vok";
    write_file(src, text);
    EXPECT_EQ(ReadVokFile(src.c_str(), VokReadInto::new_list), 25);
    // Flushed before script.output is searched, so that text still held back by the console is in
    // it.
    con_flush();
    EXPECT_NE(script.output.find("Einlesen von Daten"), std::string::npos);
    EXPECT_NE(script.output.find("\033[15;10H Bis jetzt gelesen 10"), std::string::npos);
    EXPECT_NE(script.output.find("\033[15;10H Bis jetzt gelesen 20"), std::string::npos);
    EXPECT_EQ(script.output.find("Bis jetzt gelesen 25"), std::string::npos);
    EXPECT_EQ(script.output.find("Bis jetzt gelesen 5"), std::string::npos);
    EXPECT_EQ(entry_count(), 25u);
}

// The file is opened before anything else happens: neither the header names nor the screen may be
// touched when that fails.
TEST_F(VokFile, FileThatCannotBeOpenedChangesNothing) {
    std::strcpy(Sprache1, "altS1");
    const std::string missing = dir / "fehlt.vok";
    EXPECT_EQ(ReadVokFile(missing.c_str(), VokReadInto::new_list), -1);
    con_flush();
    EXPECT_STREQ(Sprache1, "altS1");
    EXPECT_EQ(script.output.find("Einlesen"), std::string::npos);
}

// A directory, a device and a FIFO are no vocabulary files; none of them hangs the reader.
TEST_F(VokFile, NoRegularFileIsRefused) {
    const std::string fifo = dir / "fifo.vok";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Each would go wrong in its own way if it were read like a file: /dev/zero has no end,
    // /dev/null would pass for an empty vocabulary with result 0, and opening a FIFO without a
    // writer blocks.
    for (const std::string& name : {dir.path, std::string("/dev/zero"), std::string("/dev/null"), fifo}) {
        EXPECT_EQ(ReadVokFile(name.c_str(), VokReadInto::new_list), -1) << name;
        EXPECT_EQ(Root.Next, nullptr);
    }
}

TEST_F(VokFile, StepOutOfMemoryStopsWithNoticeAndKeepsEarlierEntries) {
    // The notice waits for a key, so the script has to hold one.
    script.keys = {key_for_char('x')};
    std::string text = "D E\r\n";
    for (char c = 'A'; c <= 'E'; ++c) text += std::string(1, c) + "|-|m|-|-|-| 0 0 -1 \r\n";
    const std::string src = dir / "voll.vok";
    write_file(src, text);
    // A record takes three allocations, so nine succeed and make A, B and C, and the tenth, the
    // first one for D, fails. The result is -1 although three entries stay in the list.
    vok_db_fail_allocation_after(3 * 3);  // the fourth record cannot be made
    EXPECT_EQ(ReadVokFile(src.c_str(), VokReadInto::new_list), -1);
    EXPECT_EQ(words(), "A|B|C");
    EXPECT_NE(script.output.find("Oh jeh kein freier Speicher mehr"), std::string::npos);
    EXPECT_EQ(script.next, 1u);  // the notice waited for its key
    EXPECT_TRUE(vok_file_last_read_stats().out_of_memory);
    EXPECT_TRUE(Teilliste) << "the list holds only part of its file";
}

// Teilliste says whether the list holds only part of the file it was read from: a whole read
// clears it, a merge (whose list is whole with or without the merged records) leaves it.
TEST_F(VokFile, PartialListFlagFollowsTheRead) {
    // Two of the reads below run out of memory, and each notice takes one key.
    script.keys = {key_for_char('x'), key_for_char('x')};
    const std::string src = dir / "f.vok";
    write_file(src, "D E\r\nA|-|m|-|-|-| 0 0 -1 \r\nB|-|m|-|-|-| 0 0 -1 \r\n");
    // Set beforehand, so that the whole read that follows has something to clear.
    Teilliste = true;
    EXPECT_EQ(ReadVokFile(src.c_str(), VokReadInto::new_list), 2);
    EXPECT_FALSE(Teilliste);
    EXPECT_FALSE(vok_file_last_read_stats().out_of_memory);
    // With 0 the very first allocation of the read fails, so the merge adds nothing and the list
    // from the read before is still whole.
    vok_db_fail_allocation_after(0);
    EXPECT_EQ(ReadVokFile(src.c_str(), VokReadInto::step, AddDatensatz), -1);
    EXPECT_FALSE(Teilliste);
    EXPECT_TRUE(vok_file_last_read_stats().out_of_memory);
    vok_db_fail_allocation_after(0);
    EXPECT_EQ(ReadVokFile(src.c_str(), VokReadInto::new_list), -1);
    vok_db_fail_allocation_after(-1);
    EXPECT_TRUE(Teilliste);
    Teilliste = false;
    // The statistics belong to the latest call: out_of_memory was true after the read before and
    // must be false again here, though no file was opened.
    EXPECT_EQ(ReadVokFile((dir / "fehlt.vok").c_str(), VokReadInto::new_list), -1);
    EXPECT_FALSE(Teilliste) << "a file that cannot be opened adds nothing";
    EXPECT_FALSE(vok_file_last_read_stats().out_of_memory);
}

// FirstAdd through the working fields, as any other step is read: the way the plain load
// must agree with.
int16_t first_add_through_fields() { return FirstAdd(); }

// What a load leaves: its result, the list, the counts and the working fields.
struct LoadResult {
    // What ReadVokFile returned: the number of records, or -1 when the read stopped.
    long count;
    std::vector<Entry> list;
    long skipped, cut;
    // The working fields as the read left them. They belong to the result, because a way of
    // reading that bypasses them must still leave the same record there.
    Entry fields;
    bool operator==(const LoadResult& o) const {
        return count == o.count && list == o.list && skipped == o.skipped && cut == o.cut && fields == o.fields;
    }
};

std::ostream& operator<<(std::ostream& os, const LoadResult& r) {
    os << r.count << " records, " << r.skipped << " skipped, " << r.cut << " cut, fields " << r.fields << ":";
    for (const Entry& e : r.list) os << " " << e;
    return os;
}

// Compares two ways of reading the same bytes. The reference hands each record to a step function
// through the working fields; the other is the plain load, run as a whole and in pieces of set
// sizes. List, result, counts and leftover working fields must agree, so a change to one way has
// to be matched in the other.
TEST_F(VokFile, PlainLoadMakesWhatTheWorkingFieldsWayMakes) {
    // Longer than the 59 characters of a word and the 79 of a meaning, so both have to be cut.
    const std::string w80(80, 'w'), m90(90, 'm'), pad(70, 'p');
    // Near misses of the usual line, such as other numbers, a doubled blank, a tab, or too many
    // and too few bars, stand beside the usual form, so that a quick path for common lines cannot
    // take one it should leave. The string with NUL bytes is built with its length, since it would
    // otherwise end at the first of them.
    const std::vector<std::string> lines = {
        "Haus|das|house, home|the|L1|Sub.| 0 0 -1 ",
        "Haus|das|house|the|L1|Sub.| 0 0 -1",
        "a|b|c|d|e|f| 0 0 -12 ",
        "a|b|c|d|e|f| 0 0 -1x",
        "a|b|c|d|e|f| 0 0 -1 9",
        "a|b|c|d|e|f| 0 0  -1 ",
        "a|b|c|d|e|f|\t0 0 -1 ",
        "a|b|c|d|e|f| 3 1 1 ",
        "a|b|c|d|e|f| 99999 -99999 7 ",
        "a|b|c|d|e|f|",
        "a|b|c|d|e|f| 1",
        "a|b|c|d|e|f| x 2 3 ",
        "a|b|c|d|e|f| 1 2 3 |g",
        "a|b|c|d|e|f|g| 1 2 3 ",
        "a|b|c|d|e| 1 2 3 ",
        "",
        "||||||",
        "Wort|dies|" + m90 + "|jene|0123456789AB|Subst| 4 5 6 ",
        w80 + "|der|" + m90 + "|die|L|Verb| 0 0 -1 ",
        w80 + "|der|" + m90 + "|die|L|Verb| 0 0 -1 " + pad,
        "car\rriage|-|re\rturn|-|-|-| 0 0 -1 \r",
        std::string("nu\0l|d\0as|x|-|-|-| 0 0 -1 ", 25),
        "lang|-|b|-|-|-| 0 0 -1 " + std::string(VOK_LINE_CAP, ' '),
        "Tab\there|-|x|-|-|-| 2 2 2 ",
    };
    // step null: the plain load, by its threads in pieces of `pieces` bytes where not 0.
    auto load = [&](const std::string& bytes, int16_t (*step)(), long fail_at, std::size_t pieces = 0) {
        // Each call starts from nothing, so that two results differ only through the way of
        // reading and not through what an earlier call left behind.
        reset_program_state();
        // The console keeps pointing at this same object, so it is enough to replace its contents.
        // That also puts a fresh key in place for the notice about memory.
        script = ConsoleScript{};
        script.keys = {key_for_char('x')};
        const std::string path = dir / "w.vok";
        write_file(path, bytes);
        vok_db_fail_allocation_after(fail_at);
        vok_file_read_in_pieces(pieces);
        LoadResult r;
        r.count = ReadVokFile(path.c_str(), step ? VokReadInto::step : VokReadInto::new_list, step);
        // Back to 0, the setting that leaves the size of the pieces to the reader, so that it does
        // not carry over into the next call.
        vok_file_read_in_pieces(0);
        vok_db_fail_allocation_after(-1);
        r.list = entries();
        r.skipped = vok_file_last_read_stats().lines_skipped;
        r.cut = vok_file_last_read_stats().fields_cut;
        r.fields = Entry{s1, a1, s2, a2, thema, art, anzahl_test, anzahl_fehler, last_fehler_flag};
        return r;
    };
    // Each line alone, last in the file with and without a line end, and before another.
    for (const std::string& line : lines) {
        // A line end, the end of the file and a following record are three different neighbours
        // for the last number of the line, and each may lead the parser down another path.
        for (const std::string& bytes :
             {"D E\r\n" + line + "\r\n", "D E\r\n" + line, "D E\r\n" + line + "\r\nz|-|y|-|-|-| 1 1 1 \r\n"}) {
            // The reference is made once for these bytes. The whole load and the loads in pieces
            // of 1, 5 and 64 bytes are all measured against it.
            const LoadResult one_by_one = load(bytes, first_add_through_fields, -1);
            EXPECT_EQ(load(bytes, nullptr, -1), one_by_one) << testing::PrintToString(bytes.substr(0, 60));
            for (std::size_t pieces : {1, 5, 64})
                EXPECT_EQ(load(bytes, nullptr, -1, pieces), one_by_one)
                    << "pieces of " << pieces << ": " << testing::PrintToString(bytes.substr(0, 60));
        }
    }
    // All of them many times over, shifted, so that each lies before a block's end somewhere;
    // then the same file with memory running out at one step after another.
    std::string bytes = "D E\r\n";
    // Each round puts a word of 0 to 96 letters in front of the lines. Round 0 begins with an
    // empty word and round 1 with one letter more, so the same lines keep falling on other offsets
    // until the file is over 700000 bytes long.
    for (int shift = 0; bytes.size() < 700000; ++shift) {
        bytes += std::string(std::size_t(shift % 97), 'x') + "|-|s|-|-|-| 0 0 -1 \n";
        for (const std::string& line : lines) bytes += line + "\r\n";
    }
    const LoadResult whole = load(bytes, first_add_through_fields, -1);
    EXPECT_EQ(load(bytes, nullptr, -1), whole);
    // Pieces that end anywhere, and pieces much longer than a line (a line longer than a piece
    // makes the pieces it covers empty).
    for (std::size_t pieces : {777, 4096, 65536, 300000}) EXPECT_EQ(load(bytes, nullptr, -1, pieces), whole) << pieces;
    // One ordinary record and two whose fields are cut, so that memory also runs out on the way to
    // storing a cut text.
    const std::string some = "D E\r\n" + lines[0] + "\r\n" + lines[17] + "\r\n" + lines[18] + "\r\n";
    // Nine values for nine allocations: with 4, the first record has its three, and the second
    // fails at its second. Whichever allocation fails, the load must stop with -1 and leave the
    // same list as the reference.
    for (long fail_at = 0; fail_at < 3 * 3; ++fail_at) {  // three records of three allocations
        const LoadResult plain = load(some, nullptr, fail_at);
        EXPECT_EQ(plain, load(some, first_add_through_fields, fail_at)) << "failing at " << fail_at;
        EXPECT_EQ(plain.count, -1) << "failing at " << fail_at;
        for (std::size_t pieces : {1, 40})
            EXPECT_EQ(load(some, nullptr, fail_at, pieces), plain) << "failing at " << fail_at << ", pieces " << pieces;
    }
}

// vok_db_merge_add through the working fields, as any other step is read: the way the merge
// straight from the line must agree with.
int16_t merge_add_through_fields() { return vok_db_merge_add(); }

// The same comparison for a merge into a list that already has entries. Here the way through
// vok_db_merge_add is the reference, and the merge report and the count of changes have to agree
// as well.
TEST_F(VokFile, MergeMakesWhatTheWorkingFieldsWayMakes) {
    const std::string w80(80, 'w'), m90(90, 'm');
    // Several lines share the word "Haus" with each other and with the list, so they merge, while
    // others are new or have empty fields for which a merge fills in defaults.
    std::vector<std::string> lines = {
        "Haus|das|house, home|the|L1|Sub.| 0 0 -1 ",
        "Haus|das|house, flat|the|L1|Sub.| 1 2 3 ",
        "Haus||||||",
        "||||||",
        "|-|x|-|-|-| 0 0 -1 ",
        "Baum|der|tree|the||| 0 0 -1 ",
        "Wort|dies|" + m90 + "|jene|0123456789AB|Subst| 4 5 6 ",
        w80 + "|der|" + m90 + "|die|L|Verb| 0 0 -1 ",
        "car\rriage|-|re\rturn|-|-|-| 0 0 -1 \r",
        std::string("nu\0l|d\0as|x|-|-|-| 0 0 -1 ", 25),
        "lang|-|b|-|-|-| 0 0 -1 " + std::string(VOK_LINE_CAP, ' '),
        "a|b|c|d|e|f| 0 0 -1",
    };
    // Every letter of a word class, both cases, alone and as a longer text, and others.
    for (const char* klasse : {"S", "s", "V", "v", "E", "e", "A", "a", "K", "k", "P", "p", "I", "i", "X",
                               "x", "Sxyz", "pron", "-", "\204", "Q."})
        lines.push_back(std::string("k") + klasse + "|-|m|-|T|" + klasse + "| 0 0 -1 ");
    // The list to merge into. Haus stands before Baum, so it is out of order, and new_list leaves
    // it that way.
    const std::string before = "D E\r\nHaus|das|house|the|L0|Sub.| 0 0 -1 \r\nBaum|-|wood|-|-|-| 0 0 -1 \r\n";
    // step null: the merge straight from the line.
    auto merge = [&](const std::string& bytes, int16_t (*step)(), const char* lesson, long fail_at) {
        reset_program_state();
        script = ConsoleScript{};
        script.keys = {key_for_char('x')};
        const std::string old_path = dir / "alt.vok";
        write_file(old_path, before);
        EXPECT_EQ(ReadVokFile(old_path.c_str(), VokReadInto::new_list), 2);
        // Set after the old list is loaded. The lesson is what a merged record with an empty topic
        // gets, which makes it part of what the two ways must agree on.
        str_copy(Lektion, sizeof Lektion, lesson);
        Anzahl_Changes = 0;
        const std::string path = dir / "neu.vok";
        write_file(path, bytes);
        // Armed only after the old list is in, so the count begins with the first allocation of
        // the merge itself. Armed earlier, the failure would hit the load instead.
        vok_db_fail_allocation_after(fail_at);
        LoadResult r;
        r.count = ReadVokFile(path.c_str(), step ? VokReadInto::step : VokReadInto::merge, step);
        vok_db_merge_end();  // as the dialog does
        // The failure stays armed until vok_db_merge_end is through, because joining meanings may
        // still need memory then.
        vok_db_fail_allocation_after(-1);
        r.list = entries();
        r.skipped = vok_file_last_read_stats().lines_skipped;
        r.cut = vok_file_last_read_stats().fields_cut;
        r.fields = Entry{s1, a1, s2, a2, thema, art, anzahl_test, anzahl_fehler, last_fehler_flag};
        const VokMergeReport& m = vok_db_last_merge();
        // The report is put into one string, so that a single EXPECT_EQ on the pair compares it
        // together with the list and prints both when they differ.
        const std::string report = std::to_string(Anzahl_Changes) + (m.merged ? " merged " : " new ") +
                                   (m.entry ? m.entry->Sprache1 : "none") + " " + std::to_string(m.left_out) +
                                   " " + m.left_out_text;
        return std::make_pair(r, report);
    };
    // No lesson, a plain one, and one with a bar, a line feed and more characters than the topic
    // holds, since the lesson ends up in a field of the record.
    const char* lessons[] = {"", "Lektion 7", "L|eins\nzwei und noch viel mehr dazu"};
    // Each line alone, last in the file with and without a line end, and before another.
    for (const char* lesson : lessons)
        for (const std::string& line : lines)
            for (const std::string& bytes : {"D E\r\n" + line + "\r\n", "D E\r\n" + line,
                                             "D E\r\n" + line + "\r\nHaus|-|y|-|-|-| 1 1 1 \r\n"}) {
                EXPECT_EQ(merge(bytes, nullptr, lesson, -1), merge(bytes, merge_add_through_fields, lesson, -1))
                    << testing::PrintToString(bytes.substr(0, 60)) << " lesson " << lesson;
            }
    // Long stretches of records that merge (added one by one) and of new ones (looked ahead),
    // ending in a record that merges and in one that does not.
    std::string bytes = "D E\r\n";
    // Stretches of 300: records 0 to 299 bring new words, 300 to 599 all bring "Haus", and so on.
    // As 3001 is prime, i * 7919 % 3001 gives another number for each i in the loop and in
    // scattered order, for example w0, w1917, w833.
    for (int i = 0; i < 3000; ++i) {
        const bool merging = i / 300 % 2 == 1;
        bytes += (merging ? "Haus" : "w" + std::to_string(i * 7919 % 3001)) + "|-|m" + std::to_string(i % 5) +
                 "|-||" + (i % 3 ? "v" : "") + "| 0 0 -1 \r\n";
        // Every seventeenth record is followed by one of the odd lines, so they also turn up
        // inside both kinds of stretches.
        if (i % 17 == 0) bytes += lines[std::size_t(i) % lines.size()] + "\r\n";
    }
    for (const std::string& tail : {std::string("Haus|-|m1|-|-|-| 0 0 -1 \r\n"), std::string("neu|-|m|-|-|-| 0 0 -1 \r\n")})
        for (const char* lesson : lessons)
            EXPECT_EQ(merge(bytes + tail, nullptr, lesson, -1),
                      merge(bytes + tail, merge_add_through_fields, lesson, -1));
    // Memory running out at one step after another: each of the three allocations of a
    // record stops the read; a merged meaning list that cannot be made does not.
    std::string some = "D E\r\n";
    for (std::size_t i = 0; i < 8; ++i) some += lines[i] + "\r\n";
    int stopped = 0;
    // Eight records need 24 allocations. The eight further values reach past them, to where the
    // joining of meanings can fail.
    for (long fail_at = 0; fail_at < 8 * 3 + 8; ++fail_at) {
        const auto ahead = merge(some, nullptr, "L", fail_at);
        EXPECT_EQ(ahead, merge(some, merge_add_through_fields, "L", fail_at)) << "failing at " << fail_at;
        // Counts the runs that were stopped. It must come to exactly 24 out of 32: a failed join
        // must not end the read, and no failed allocation of a record may pass unnoticed.
        stopped += ahead.first.count == -1;
    }
    EXPECT_EQ(stopped, 8 * 3);
}

TEST_F(VokFile, NumbersOfARecordLine) {
    struct Case {
        std::string numbers;
        int test, fehler, flag;
    };
    // Reading stops at the first thing that is no number, and what has not been read by then is 0,
    // 0 and -1. So " 5" gives 5 0 -1, while " x 2 3 " gives only defaults, the 2 and 3 included.
    // Values beyond 16 bits go to the nearest limit: 99999 becomes 32767. A leading zero does not
    // mean octal, so 0012 is 12.
    const Case cases[] = {
        {" 0 0 -1 ", 0, 0, -1},     {" 0 0 -1", 0, 0, -1},     {" 0 0 -12 ", 0, 0, -12},
        {" 0 0 -1x", 0, 0, -1},     {" 0 0 -19", 0, 0, -19},   {" 0 0 -1 9", 0, 0, -1},
        {" 0 0 -", 0, 0, -1},       {" 0 0 1 ", 0, 0, 1},      {" 0 0  -1 ", 0, 0, -1},
        {"\t0\t0\t-1\t", 0, 0, -1}, {" 3 1 1 ", 3, 1, 1},      {" 99999 -99999 7 ", 32767, -32768, 7},
        {"", 0, 0, -1},             {" 5", 5, 0, -1},          {" x 2 3 ", 0, 0, -1},
        {" 1 2 3 |4", 1, 2, 3},     {"| 1 2 3 ", 0, 0, -1},    {" +4 -0 0012 ", 4, 0, 12},
    };
    for (const Case& c : cases) {
        // The same numbers before each kind of line end and at the end of the file. None of the
        // three may become part of the last number.
        for (const char* end : {"\r\n", "\n", ""}) {
            reset_program_state();
            const std::string path = dir / "n.vok";
            write_file(path, "D E\r\nw|-|m|-|-|-|" + c.numbers + end);
            ASSERT_EQ(ReadVokFile(path.c_str(), VokReadInto::new_list), 1) << c.numbers;
            ASSERT_EQ(entries().size(), 1u);
            const Entry got = entries()[0];
            EXPECT_EQ(got.test, c.test) << testing::PrintToString(c.numbers + end);
            EXPECT_EQ(got.fehler, c.fehler) << testing::PrintToString(c.numbers + end);
            EXPECT_EQ(got.flag, c.flag) << testing::PrintToString(c.numbers + end);
            // The working fields keep the last record read and must show the same numbers as the
            // entry.
            EXPECT_EQ(anzahl_test, c.test);
            EXPECT_EQ(last_fehler_flag, c.flag);
        }
    }
}

// "haus" merges into "Haus" despite the small letter. FirstAdd does not count as a change, so the
// three that are counted at the end come from the three records of the file.
TEST_F(VokFile, MergingExistingWordsAddsMeaningsAndCountsEachRecord) {
    set_working_fields(Fields("Haus", "house").a1("das").a2("the").thema("L1").art("Sub."));
    ASSERT_EQ(FirstAdd(), 1);
    set_working_fields(Fields("Kind", "child").a1("das").a2("the").thema("L1").art("Sub."));
    ASSERT_EQ(FirstAdd(), 1);
    const std::string src = dir / "dazu.vok";
    write_file(src,
             "Deutsch Englisch\r\n"
             "haus|das|home|the|L2|Sub.| 9 9 1 \r\n"
             "Haus|das|house|the|L2|Sub.| 0 0 -1 \r\n"
             "Kind|das|kid,child|the|L2|Sub.| 0 0 -1 \r\n");
    EXPECT_EQ(ReadVokFile(src.c_str(), VokReadInto::step, AddDatensatz), 3);
    EXPECT_EQ(words(), "Haus|Kind");
    // "house" from the second record is there already and is not added twice, yet that record
    // counts as a change like the others.
    EXPECT_STREQ(Root.Next->Sprache2, "house,home");
    EXPECT_STREQ(Data_Last_Entry->Sprache2, "child,kid");
    // The file has 9 tests for this word. A merge brings in meanings and leaves the counters of
    // the existing entry alone.
    EXPECT_EQ(Root.Next->Anzahl_Test, 0);
    EXPECT_EQ(Anzahl_Changes, 3);
}

// A line with a NUL byte is read from a copy without it; a line that fills that copy and
// ends in empty short fields and no numbers: each short field is read only as far as the
// line goes (the sanitizer sees any byte past it), loaded and merged alike.
TEST_F(VokFile, ALineWithANulThatFillsTheCopyEndsInEmptyFields) {
    const std::string path = dir / "nul.vok";
    // The A's, one NUL and six bars make exactly VOK_LINE_CAP bytes, and VOK_LINE_CAP - 1 once the
    // NUL is gone. So the last fields are empty and lie at the very end of the copy.
    std::string line(VOK_LINE_CAP - 7, 'A');
    line += std::string(1, '\0') + "||||||";
    write_file(path, "D E\r\n" + line + "\r\n");
    for (VokReadInto into : {VokReadInto::new_list, VokReadInto::merge}) {
        reset_program_state();
        ASSERT_EQ(ReadVokFile(path.c_str(), into), 1);
        vok_db_merge_end();
        ASSERT_NE(Root.Next, nullptr);
        EXPECT_EQ(std::string(Root.Next->Sprache1), std::string(59, 'A'));
        // The plain load stores empty fields as they are, whereas a merge puts "-" in their place.
        // The same bytes therefore give different entries.
        EXPECT_STREQ(Root.Next->Thema, into == VokReadInto::new_list ? "" : "-");
        EXPECT_STREQ(Root.Next->Art, into == VokReadInto::new_list ? "" : "-");
    }
}

// The line of a record whose words have every length and end right before unreadable memory
// or farther from it, with short texts of every length: as printf writes it.
TEST_F(VokFile, RecordLinesOfEveryLengthEveryPlace) {
    GuardedPage g;
    ASSERT_TRUE(g.ready);
    const std::string out = dir / "zeilen.vok";
    const char* const shorts[] = {"", "d", "de", "der"};
    const char* const topics[] = {"", "L", "Lektion", "Lektion 9"};
    const char* const classes[] = {"", "S", "Sub", "Sub."};
    // From the empty text to 79 characters, the longest a meaning can be.
    for (std::size_t len = 0; len <= 79; ++len) {
        std::string word;
        for (std::size_t i = 0; i < len; ++i) word += char('a' + i % 26);
        // The distance between the end of the word and the unreadable memory. With 0, reading a
        // single byte past the end crashes the test; the larger gaps give room for a copy in wider
        // steps and may lead to another path.
        for (std::size_t gap : {std::size_t(0), std::size_t(1), std::size_t(15), std::size_t(63), std::size_t(64),
                                std::size_t(200)}) {
            // First the word under test stands as Sprache1, then as Sprache2, with a short
            // ordinary text on the other side.
            for (int side = 0; side < 2; ++side) {
                std::string other = side ? "Haus" : "house";
                DUMMY e{};
                char* w = g.place(word, gap);
                e.Sprache1 = side == 0 ? w : other.data();
                e.Sprache2 = side == 0 ? other.data() : w;
                // k changes with length, gap and side, and so picks other short texts and numbers
                // each time. The offsets 0 to 3 keep the four fields from choosing the same place
                // in their tables together.
                const std::size_t k = len + gap + std::size_t(side);
                std::strcpy(e.Artikel1, shorts[k % 4]);
                std::strcpy(e.Artikel2, shorts[(k + 1) % 4]);
                std::strcpy(e.Thema, topics[(k + 2) % 4]);
                std::strcpy(e.Art, classes[(k + 3) % 4]);
                // The product can pass the 16-bit range and then comes out negative: k = 100 gives
                // 33100, which is stored as -32436. So numbers of various lengths and both signs
                // are printed.
                e.Anzahl_Test = int16_t(k % 3 == 0 ? 0 : int(k) * 331);
                e.Anzahl_Fehler = int16_t(k % 5);
                e.Last_Fehler_Flag = int16_t(k % 2 ? -1 : -int(k));
                Root.Next = &e;  // a list of this one record, only while it is written
                const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                ASSERT_GE(fd, 0);
                const int err = vok_file_write_list(fd);
                ::close(fd);
                // Taken out before the ASSERT below can leave the test. The record lies on the
                // stack, and Root must not go on pointing to it.
                Root.Next = nullptr;
                ASSERT_EQ(err, 0);
                char want[256];
                // The reference for the writer's own formatting: bars between the fields, a blank
                // before each number and one before the line end.
                std::snprintf(want, sizeof want, "%s|%s|%s|%s|%s|%s| %d %d %d \r\n", e.Sprache1, e.Artikel1, e.Sprache2,
                              e.Artikel2, e.Thema, e.Art, e.Anzahl_Test, e.Anzahl_Fehler, e.Last_Fehler_Flag);
                const std::string got = read_file(out);
                // The header comes first and is of no interest here. The rest of the file is
                // compared whole, so nothing may follow the one record.
                const std::size_t line = got.find("\r\n") + 2;
                ASSERT_EQ(got.substr(line), want) << "length " << len << " gap " << gap << " side " << side;
            }
        }
    }
}

// Words longer than the writer's whole buffer: the record line is written whole all the same,
// between lines that went into the buffer as usual.
TEST_F(VokFile, RecordLineLongerThanTheBufferAsPrintfWritesIt) {
    const std::string out = dir / "lang.vok";
    // 300 and 600 KiB. The first record has the long text as its word, the last one has it as its
    // meaning, and a short record stands between them.
    std::string w1(300 * 1024, 'w'), w2(600 * 1024, 'v'), haus = "Haus", house = "house";
    DUMMY e[3] = {};
    e[0].Sprache1 = w1.data();
    e[0].Sprache2 = house.data();
    e[1].Sprache1 = haus.data();
    e[1].Sprache2 = house.data();
    e[2].Sprache1 = haus.data();
    e[2].Sprache2 = w2.data();
    std::strcpy(e[0].Artikel1, "der");
    std::strcpy(e[2].Thema, "L 9");
    std::strcpy(e[1].Art, "Sub.");
    e[0].Anzahl_Test = 12345;
    e[2].Last_Fehler_Flag = -1;
    // Linked in the order of the array; the last Next is null from the initialisation and ends the
    // list.
    e[0].Next = &e[1];
    e[1].Next = &e[2];
    Root.Next = &e[0];  // a list of these records, only while it is written
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const int err = vok_file_write_list(fd);
    ::close(fd);
    Root.Next = nullptr;
    ASSERT_EQ(err, 0);
    std::string want;
    for (const DUMMY& r : e) {
        // 64 bytes are enough for the rest: 19 for the articles, topic and class at their longest,
        // 6 bars, 4 blanks, 2 for the line end, 18 for three numbers of six characters and 1 for
        // the ending zero make 50.
        std::vector<char> line(std::strlen(r.Sprache1) + std::strlen(r.Sprache2) + 64);
        const int n = std::snprintf(line.data(), line.size(), "%s|%s|%s|%s|%s|%s| %d %d %d \r\n", r.Sprache1,
                                    r.Artikel1, r.Sprache2, r.Artikel2, r.Thema, r.Art, r.Anzahl_Test,
                                    r.Anzahl_Fehler, r.Last_Fehler_Flag);
        want.append(line.data(), std::size_t(n));
    }
    const std::string got = read_file(out);
    const std::size_t first = got.find("\r\n") + 2;
    // The sizes are compared first and the texts only as true or false, which keeps a failure from
    // printing about 900 KiB twice.
    ASSERT_EQ(got.size() - first, want.size());
    EXPECT_TRUE(got.compare(first, std::string::npos, want) == 0);
}

// A merged record whose meanings cannot be joined to the entry with its word, as memory
// runs out: the entry stays as it was, the read goes on, and the merge says so at its end.
TEST_F(VokFile, MergeSaysWhenMeaningsCouldNotBeJoined) {
    // Haus is in the list already and Zug is new, so a failed join can be seen not to hold up the
    // record behind it.
    const std::string src = dir / "dazu.vok";
    write_file(src, "D E\r\nHaus|das|home|the|-|-| 0 0 -1 \r\nZug|der|train|the|-|-| 0 0 -1 \r\n");
    for (const bool fail : {false, true}) {
        reset_program_state();
        set_working_fields(Fields("Haus", "house"));
        ASSERT_EQ(FirstAdd(), 1);
        // Two records of three allocations each, then Haus's new meaning list.
        if (fail) vok_db_fail_allocation_after(6);
        // Both records count as read even when the join fails. The loss shows in
        // vok_db_merge_ran_out and not in this result.
        EXPECT_EQ(ReadVokFile(src.c_str(), VokReadInto::merge), 2);
        vok_db_merge_end();
        // Switched off only after the end of the merge, since the join comes after both records
        // have been made and may wait until then.
        vok_db_fail_allocation_after(-1);
        EXPECT_EQ(vok_db_merge_ran_out(), fail);
        EXPECT_FALSE(vok_db_merge_ran_out());  // said once: a later merge starts without it
        EXPECT_EQ(words(), "Haus|Zug");
        EXPECT_STREQ(Root.Next->Sprache2, fail ? "house" : "house,home");
    }
}

// A stop signal during a merge writes the list where it stands (the recovery copy): the
// records already read are in it, also those that a merge adds a few records later.
TEST_F(VokFile, ListWrittenDuringAMergeHoldsEveryRecordRead) {
    // vok_db_merge_add is called directly and the merge is left open, as it would be in the middle
    // of a file.
    set_working_fields(Fields("Haus", "house"));
    ASSERT_EQ(FirstAdd(), 1);
    for (const char* w : {"Baum", "Zelt", "Apfel", "Kind", "Tisch"}) {
        set_working_fields(Fields(w, "x"));
        ASSERT_EQ(vok_db_merge_add(), 1) << w;
    }
    const std::string out = dir / "kopie.vok";
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Writes before vok_db_merge_end, so the writer itself has to see to it that records still
    // waiting for their place are in the list.
    EXPECT_EQ(vok_file_write_list(fd), 0);
    ::close(fd);
    const std::string saved = read_file(out);
    // The line feed in front makes the word count only at the beginning of a line, and not
    // somewhere inside another field.
    for (const char* w : {"Apfel|", "Baum|", "Haus|", "Kind|", "Tisch|", "Zelt|"})
        EXPECT_NE(saved.find(std::string("\n") + w), std::string::npos) << w << " in " << saved;
    EXPECT_EQ(words(), "Apfel|Baum|Haus|Kind|Tisch|Zelt");
    vok_db_merge_end();
    // Ending the merge after the write must not put the records in a second time: one entry from
    // before and five merged ones make six.
    EXPECT_EQ(entry_count(), 6u);
}

// Zug comes first in the file but goes behind Apfel. Its empty articles and class become "-", its
// empty topic becomes the lesson L7, and its missing numbers become 0 0 -1. Apfel keeps its
// article and numbers, and its "s" becomes "Sub.".
TEST_F(VokFile, MergeAppliesDefaultsAndOrder) {
    const std::string src = dir / "roh.vok";
    write_file(src, "D E\r\nZug||train||||\r\nApfel|der|apple|an||s| 1 1 1 \r\n");
    std::strcpy(Lektion, "L7");
    EXPECT_EQ(ReadVokFile(src.c_str(), VokReadInto::step, AddDatensatz), 2);
    EXPECT_EQ(entries(), (std::vector<Entry>{{"Apfel", "der", "apple", "an", "L7", "Sub.", 1, 1, 1},
                                             {"Zug", "-", "train", "-", "L7", "-", 0, 0, -1}}));
}

// ---- bad input: every case loads the records around it ----------------------------------

struct BadCase {
    const char* what;
    std::string line;      // between "Vor" and "Nach"
    // Includes the two good records around the line, so 2 means the line was dropped and 3 that it
    // gave a record.
    long count;            // records read
    std::vector<Entry> middle;  // what the line gives, if anything
};

TEST_F(VokFile, BadLinesNeitherOverrunNorStopTheReader) {
    const std::string w250(250, 'w');
    const std::string w70000(70000, 'v');
    const std::string m100(100, 'm');
    // Two outcomes have to be kept apart. A line that fits the line buffer and has its six bars
    // gives a record, with long fields cut and bad numbers replaced; one with fewer bars, or
    // longer than the buffer, is dropped whole.
    const BadCase cases[] = {
        {"line of more than 199 characters", w250 + "|der|lang|the|L1|Sub.| 7 1 1 ", 3,
         {{std::string(59, 'w'), "der", "lang", "the", "L1", "Sub.", 7, 1, 1}}},
        {"line beyond the line buffer", w70000 + "|der|x|the|L1|Sub.| 7 1 1 ", 2, {}},
        {"fewer than six bars", "nur|drei|felder", 2, {}},
        {"empty line", "", 2, {}},
        {"plain text", "Dies ist kein Datensatz", 2, {}},
        {"fields longer than their working fields",
         "Wort|derdiedasderdiedas|" + m100 + "|thethethethe|Thema12345678901234567890|Substantiv| 1 1 1 ",
         3, {{"Wort", "der", std::string(79, 'm'), "the", "Thema1234", "Subs", 1, 1, 1}}},
        {"numbers out of range", "Zahl|-|z|-|-|-| 99999 -99999 70000 ", 3,
         {{"Zahl", "-", "z", "-", "-", "-", 32767, -32768, 32767}}},
        {"numbers missing", "Ohne|-|o|-|-|-|", 3, {{"Ohne", "-", "o", "-", "-", "-", 0, 0, -1}}},
        {"one number only", "Eins|-|e|-|-|-| 4", 3, {{"Eins", "-", "e", "-", "-", "-", 4, 0, -1}}},
        {"numbers not numbers", "Text|-|t|-|-|-| x 1 1 ", 3, {{"Text", "-", "t", "-", "-", "-", 0, 0, -1}}},
        {"more than six bars", "a|b|c|d|e|f|g| 1 2 3 ", 3, {{"a", "b", "c", "d", "e", "f", 0, 0, -1}}},
        {"NUL bytes", std::string("Ha\0us|das|ho\0use|-|-|-| 2 2 1 ", 30), 3,
         {{"Haus", "das", "house", "-", "-", "-", 2, 2, 1}}},
    };
    for (const BadCase& c : cases) {
        reset_program_state();
        const std::string src = dir / "schlecht.vok";
        // Nach shows that the reader found the start of the next line again. After the 70000
        // characters it must not take the remainder of the long line for a record of its own.
        write_file(src, "D E\r\nVor|-|v|-|-|-| 5 5 1 \r\n" + c.line + "\r\nNach|-|n|-|-|-| 6 6 1 \r\n");
        EXPECT_EQ(ReadVokFile(src.c_str(), VokReadInto::new_list), c.count) << c.what;
        std::vector<Entry> want = {{"Vor", "-", "v", "-", "-", "-", 5, 5, 1}};
        want.insert(want.end(), c.middle.begin(), c.middle.end());
        want.push_back({"Nach", "-", "n", "-", "-", "-", 6, 6, 1});
        EXPECT_EQ(entries(), want) << c.what;
    }
}

// Whatever comes in, the list fits the record, and a file written from it reads back the same.
TEST_F(VokFile, BinaryFileLoadsWithinCapacitiesAndRoundTrips) {
    // A fixed seed, so that a failing run can be repeated with the same bytes.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 4; ++round) {
        reset_program_state();
        std::string junk;
        for (int i = 0; i < 200000; ++i) {
            int b = byte(rng);
            // Plain random bytes seldom hold six bars in a line. From round 1 on, 40 of the 256
            // values become bars and 10 become line feeds, which makes about four bars to a line
            // on average, so some lines do give records.
            if (round > 0 && b < 60) b = (b < 40) ? '|' : (b < 50 ? '\n' : ' ');  // more structure
            junk += char(b);
        }
        const std::string src = dir / "binaer.vok";
        write_file(src, junk);
        const long n = ReadVokFile(src.c_str(), VokReadInto::new_list);
        ASSERT_GE(n, 0);
        EXPECT_EQ(long(entry_count()), n);
        for (const DUMMY* e = Root.Next; e; e = e->Next) {
            ASSERT_LE(std::strlen(e->Sprache1), 59u);
            ASSERT_LE(std::strlen(e->Sprache2), 79u);
            ASSERT_LE(std::strlen(e->Artikel1), 3u);
            ASSERT_LE(std::strlen(e->Thema), 9u);
            ASSERT_LE(std::strlen(e->Art), 4u);
        }
        // Round 0 may well give no record, so the check that something was loaded is left to the
        // later rounds.
        if (round > 0) {
            EXPECT_GT(n, 0);
        }
        const std::vector<Entry> loaded = entries();
        const std::string out = dir / "zurueck.vok";
        ASSERT_EQ(WriteFile(out.c_str()), 1);
        reset_program_state();
        // The same number of records as before: cutting has made each one fit, and saving must
        // neither lose nor split any.
        EXPECT_EQ(ReadVokFile(out.c_str(), VokReadInto::new_list), n);
        EXPECT_EQ(entries(), loaded) << "round " << round;
    }
}

// "|" and line feeds typed into a field would split the line on disk.
TEST_F(VokFile, TypedSeparatorsStillReadBackToSameList) {
    set_working_fields(Fields("a|b", "x|y,z").a1("d|").a2("e").thema("t|1").art("s"));
    ASSERT_EQ(AddDatensatz(), 1);
    set_working_fields(Fields("c\nd", "w\n"));
    ASSERT_EQ(AddDatensatz(), 1);
    // Taken from the list and not from what was typed. The list has to hold texts that survive the
    // file already, or the comparison after reading would fail.
    const std::vector<Entry> before = entries();
    const std::string out = dir / "trenn.vok";
    ASSERT_EQ(WriteFile(out.c_str()), 1);
    reset_program_state();
    EXPECT_EQ(ReadVokFile(out.c_str(), VokReadInto::new_list), 2);
    EXPECT_EQ(entries(), before);
}

// A search trims the words it tests in the entries themselves, so the next save writes them
// stripped; a word the search never reached keeps its blanks.
TEST_F(VokFile, SearchedWordsAreSavedStripped) {
    const std::string src = dir / "blank.vok";
    write_file(src,
             "D E\r\n"
             " Haus |das| house |-|-|-| 0 0 -1 \r\n"
             "\tHund\t|der|dog|-|-|-| 0 0 -1 \r\n"
             " Zug |der|train|-|-|-| 0 0 -1 \r\n");
    ASSERT_EQ(ReadVokFile(src.c_str(), VokReadInto::new_list), 3);
    // The search pattern: words that begin with H, which fits the first two entries and not Zug.
    set_working_fields(Fields("H*"));
    // The search begins behind the entry it is given, so the head starts it at the first record,
    // and passing the last hit goes on from there. It stops at each hit, which is why Zug is not
    // reached. The meaning " house " keeps its blanks, because only the word is tested.
    ASSERT_EQ(FindDatensatz(&Root), Root.Next);
    ASSERT_EQ(FindDatensatz(Root.Next), Root.Next->Next);
    const std::string out = dir / "danach.vok";
    ASSERT_EQ(WriteFile(out.c_str()), 1);
    EXPECT_EQ(read_file(out),
              "D E \r\n"
              "Haus|das| house |-|-|-| 0 0 -1 \r\n"
              "Hund|der|dog|-|-|-| 0 0 -1 \r\n"
              " Zug |der|train|-|-|-| 0 0 -1 \r\n");
}

// ---- more than 16 bits ------------------------------------------------------------------

std::string letters(int n) {
    // The number written with 26 letters in four places: 0 is aaaa, 1 is aaab and 26 is aaba.
    // Rising numbers give words in rising order, without repeats up to 26 to the power of 4.
    std::string w = "aaaa";
    for (int i = 3; i >= 0; --i, n /= 26) w[std::size_t(i)] = char('a' + n % 26);
    return w;
}

// 40000 is beyond the 32767 of a 16-bit number. The result and the progress text must show it in
// full, whereas Anzahl_Changes stops at its upper limit instead of turning negative.
TEST_F(VokFile, CountOfLargeFileIsRightAndChangesStayPositive) {
    std::string text = "Deutsch Englisch\r\n";
    for (int i = 0; i < 40000; ++i) text += letters(i) + "|-|m|-|-|-| 0 0 -1 \r\n";
    const std::string src = dir / "gross.vok";
    write_file(src, text);
    EXPECT_EQ(ReadVokFile(src.c_str(), VokReadInto::new_list), 40000);
    con_flush();
    EXPECT_NE(script.output.find("Bis jetzt gelesen 40000"), std::string::npos);
    EXPECT_EQ(ReadVokFile(src.c_str(), VokReadInto::step, AddDatensatz), 40000);  // all merge
    EXPECT_EQ(Anzahl_Changes, 32767);
    // The second read found every word in the list already, so it added no entry.
    EXPECT_EQ(entry_count(), 40000u);
}

// ---- backup rule ------------------------------------------------------------------------

void one_entry(const char* w) {
    // Makes a list of one known record with the languages D and E, so the tests below can state
    // the whole saved file. It drops whatever list was there before.
    reset_program_state();
    std::strcpy(Sprache1, "D");
    std::strcpy(Sprache2, "E");
    set_working_fields(Fields(w, "m").a1("der").a2("the").thema("L1").art("Sub."));
    ASSERT_EQ(FirstAdd(), 1);
}

TEST(VokBackupName, FifthCharacterOfOwnName) {
    // Directories in front do not count, even with a dot in them: only the own name is looked at,
    // and its fifth character becomes an underscore. The result is empty when there is no such
    // character, or when it is an underscore already and the backup would be the file itself.
    const std::pair<const char*, const char*> cases[] = {
        {"ENGLISCH.VOK", "ENGL_SCH.VOK"},
        {"engl.vok", "engl_vok"},
        {"dir/engl.vok", "dir/engl_vok"},
        {"/a/b.c/daten/engl.vok", "/a/b.c/daten/engl_vok"},
        {"abcde", "abcd_"},
        {"abcd", ""},
        {"dir/abcd", ""},
        {"abcd_x.vok", ""},
        {"/verzeichnis/", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vok_backup_name(c.first), c.second) << c.first;
}

// The working directory belongs to the whole process. It is put back on leaving the test, also
// when an ASSERT ends it early, and before the fixture removes its scratch directory.
class CwdGuard {
public:
    explicit CwdGuard(const std::string& to) : old_(fs::current_path()) { fs::current_path(to); }
    ~CwdGuard() { fs::current_path(old_); }

private:
    fs::path old_;
};

// The first save moves the old content into the backup, while the second finds a backup and leaves
// it. So engl_vok goes on holding what was there before the program first wrote the file.
TEST_F(VokFile, BackupOnFirstSaveOnlyWithoutDirectory) {
    CwdGuard cwd(dir.path);
    write_file("engl.vok", "alt\r\n");
    one_entry("Eins");
    ASSERT_EQ(WriteFile("engl.vok"), 1);
    EXPECT_EQ(read_file("engl_vok"), "alt\r\n");
    EXPECT_EQ(read_file("engl.vok"), "D E \r\nEins|der|m|the|L1|Sub.| 0 0 -1 \r\n");
    one_entry("Zwei");
    ASSERT_EQ(WriteFile("engl.vok"), 1);
    EXPECT_EQ(read_file("engl_vok"), "alt\r\n");  // an existing backup is never replaced
    EXPECT_EQ(read_file("engl.vok"), "D E \r\nZwei|der|m|the|L1|Sub.| 0 0 -1 \r\n");
    // Exactly these two names: a temporary file left over by a save would show up here.
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"engl.vok", "engl_vok"}));
}

TEST_F(VokFile, BackupBesideFileInItsDirectory) {
    fs::create_directories(dir / "daten/x");
    const std::string name = dir / "daten/x/ENGLISCH.VOK";
    write_file(name, "alt\r\n");
    one_entry("Eins");
    ASSERT_EQ(WriteFile(name.c_str()), 1);
    EXPECT_EQ(read_file(dir / "daten/x/ENGL_SCH.VOK"), "alt\r\n");
    one_entry("Zwei");
    ASSERT_EQ(WriteFile(name.c_str()), 1);
    EXPECT_EQ(read_file(dir / "daten/x/ENGL_SCH.VOK"), "alt\r\n");
    EXPECT_NE(read_file(name).find("Zwei"), std::string::npos);
    EXPECT_EQ(names_in(dir / "daten/x"), (std::set<std::string>{"ENGLISCH.VOK", "ENGL_SCH.VOK"}));
    // Nothing may land beside "daten", neither the backup nor a temporary file.
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"daten"}));
}

TEST_F(VokFile, NoBackupForShortNameUnderscoreOrNewFile) {
    CwdGuard cwd(dir.path);
    // The first name has only four characters. In the second, the fifth is an underscore already.
    for (const char* name : {"a.vk", "abcd_x.vok"}) {
        write_file(name, "alt\r\n");
        one_entry("Eins");
        ASSERT_EQ(WriteFile(name), 1) << name;
        EXPECT_NE(read_file(name).find("Eins"), std::string::npos);
    }
    // This name would allow a backup, but there is no old content to keep, so no neue_vok may
    // appear.
    one_entry("Neu");
    ASSERT_EQ(WriteFile("neue.vok"), 1);
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"a.vk", "abcd_x.vok", "neue.vok"}));
}

TEST_F(VokFile, SaveKeepsModeAndFollowsLink) {
    const std::string real = dir / "echt.vok";
    write_file(real, "alt\r\n");
    ::chmod(real.c_str(), 0640);
    const std::string link = dir / "link.vok";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    one_entry("Eins");
    ASSERT_EQ(WriteFile(link.c_str()), 1);
    struct stat st;
    // lstat looks at the link itself and stat at the file behind it. Both are needed to show that
    // the link was not replaced by a file and that the file kept its mode.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(read_file(real).find("Eins"), std::string::npos);
    // The backup takes its name and place from the file the link leads to, so it is echt_vok and
    // not link_vok.
    EXPECT_EQ(read_file(dir / "echt_vok"), "alt\r\n");
}

// A link whose file does not exist yet: the file is made where the link points (through a
// second, relative link as well), and the links stay.
TEST_F(VokFile, SaveThroughLinkToMissingFileCreatesItThere) {
    fs::create_directories(dir / "daten");
    const std::string first = dir / "kurz.vok";
    // A relative link counts from the directory it lies in: kurz.vok leads to daten/mitte.vok, and
    // from there neu.vok means daten/neu.vok.
    ASSERT_EQ(::symlink("daten/mitte.vok", first.c_str()), 0);
    ASSERT_EQ(::symlink("neu.vok", (dir / "daten/mitte.vok").c_str()), 0);
    one_entry("Eins");
    std::string why;
    ASSERT_EQ(WriteFile(first.c_str(), &why), 1) << why;
    struct stat st;
    ASSERT_EQ(::lstat(first.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat((dir / "daten/mitte.vok").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(dir / "daten/neu.vok"), "D E \r\nEins|der|m|the|L1|Sub.| 0 0 -1 \r\n");
    EXPECT_EQ(names_in(dir / "daten"), (std::set<std::string>{"mitte.vok", "neu.vok"}));

    // A link to itself leads nowhere: refused, and the link stays as it was.
    const std::string ring = dir / "ring.vok";
    ASSERT_EQ(::symlink("ring.vok", ring.c_str()), 0);
    EXPECT_EQ(WriteFile(ring.c_str(), &why), -1);
    EXPECT_FALSE(why.empty());
    ASSERT_EQ(::lstat(ring.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"daten", "kurz.vok", "ring.vok"}));
}

// ---- failed saves -----------------------------------------------------------------------

void expect_untouched(const ScratchDir& dir, const std::string& name, const std::string& old) {
    EXPECT_EQ(read_file(name), old);
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{fs::path(name).filename().string()}))
        << "no backup, no temporary file left";
}

TEST_F(VokFile, FullDiskLeavesOldFile) {
    const std::string name = dir / "engl.vok";
    write_file(name, "alt\r\n");
    // Lets the save fail at its beginning and at later points. Each round relies on the one before
    // having left both the file and the directory as they were.
    for (long after : {0L, 1L, 3L}) {
        one_entry("Eins");
        set_working_fields(Fields("Zwei", "m").a1("der").a2("the").thema("L1").art("Sub."));
        FirstAdd();
        set_working_fields(Fields("Drei", "m").a1("der").a2("the").thema("L1").art("Sub."));
        FirstAdd();
        vok_file_fail_write_after(after);
        std::string why;
        EXPECT_EQ(WriteFile(name.c_str(), &why), -1) << after;
        EXPECT_EQ(why, "Datentr\204ger voll");
        expect_untouched(dir, name, "alt\r\n");
    }
    vok_file_fail_write_after(-1);
    // Saves the list of the last round, which is still in memory after the failed attempts. The
    // backup is made from the old content now, with the save that succeeds.
    EXPECT_EQ(WriteFile(name.c_str()), 1);  // and saving works again
    EXPECT_EQ(read_file(dir / "engl_vok"), "alt\r\n");
}

TEST_F(VokFile, FailingRenameLeavesOldFileAndBackupRuleHolds) {
    const std::string name = dir / "engl.vok";
    write_file(name, "alt\r\n");
    one_entry("Eins");
    vok_file_fail_rename(true);
    std::string why;
    EXPECT_EQ(WriteFile(name.c_str(), &why), -1);
    EXPECT_EQ(why, "Ein-/Ausgabefehler");
    EXPECT_EQ(read_file(name), "alt\r\n");
    // The backup may already hold the old content; no temporary file is left.
    std::set<std::string> names = names_in(dir.path);
    // Does nothing if the backup is not there, so the check holds either way.
    names.erase("engl_vok");
    EXPECT_EQ(names, (std::set<std::string>{"engl.vok"}));
    vok_file_fail_rename(false);
    // The second try succeeds whether or not the first one had made the backup, and the backup
    // must hold the old content and not the new.
    ASSERT_EQ(WriteFile(name.c_str()), 1);
    EXPECT_EQ(read_file(dir / "engl_vok"), "alt\r\n");
    EXPECT_NE(read_file(name), "alt\r\n");
}

TEST_F(VokFile, BadNamesFailWithReason) {
    std::string why;
    EXPECT_EQ(WriteFile("", &why), -1);
    EXPECT_EQ(why, "Kein Dateiname angegeben");
    EXPECT_EQ(WriteFile((dir / "fehlt/engl.vok").c_str(), &why), -1);
    EXPECT_EQ(why, "Verzeichnis nicht vorhanden");
    fs::create_directories(dir / "verzeichnis");
    EXPECT_EQ(WriteFile((dir / "verzeichnis").c_str(), &why), -1);
    EXPECT_EQ(why, "Der Name ist ein Verzeichnis");
    EXPECT_EQ(WriteFile("/dev/null", &why), -1);
    EXPECT_FALSE(why.empty());
    // Neither the missing directory nor a temporary file was made by the failed attempts.
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"verzeichnis"}));
}

// Runs WriteFile in a child process that gives up root, so that file modes count; limits
// and ids stay out of the test process. 2: failed with the reason `expected`; 1: saved;
// 3: failed with another reason; 99: the child could not run.
int write_as_other_user(const std::string& name, const char* expected, void (*prepare)()) {
    // The child gets a copy of the process with the list in it, so the caller can build the list
    // before this call.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_STATE_HOME", "/nonexistent/state", 1);  // never the real home folder
        if (prepare) prepare();
        // The group is changed first, because after giving up root the process may no longer do
        // so. A test run that is not root stays with its own user.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
        std::string why;
        const int16_t r = WriteFile(name.c_str(), &why);
        ::_exit(r == 1 ? 1 : why == expected ? 2 : 3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and is reported as 99 too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// A writable file in a folder that cannot be written is rewritten in place: same inode, new
// content, no temporary file; the backup cannot be made there, the save says so.
TEST_F(VokFile, UnwritableDirectoryIsRewrittenInPlace) {
    const std::string name = dir / "engl.vok";
    // The mode set below lets another user write this file, while the directory lets nobody but
    // root make or rename files in it. That leaves rewriting the file itself as the one way to
    // save.
    write_file(name, "alt\r\n");
    ::chmod(name.c_str(), 0666);
    struct stat before;
    ASSERT_EQ(::stat(name.c_str(), &before), 0);
    ::chmod(dir.path.c_str(), 0555);
    one_entry("Eins");
    EXPECT_EQ(write_as_other_user(name, "", nullptr), 1);
    ::chmod(dir.path.c_str(), 0700);
    struct stat after;
    // Looked up after the directory has its rights back. The same inode shows that the file was
    // written over and not replaced by a new one.
    ASSERT_EQ(::stat(name.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(read_file(name), "D E \r\nEins|der|m|the|L1|Sub.| 0 0 -1 \r\n");
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"engl.vok"}));
}

TEST_F(VokFile, WriteProtectedFileStaysProtected) {
    // The directory is made writable for others, so a new file could be renamed over this one. The
    // save must refuse all the same, on account of the mode of the file itself.
    const std::string name = dir / "engl.vok";
    write_file(name, "alt\r\n");
    ::chmod(name.c_str(), 0444);
    ::chmod(dir.path.c_str(), 0777);
    one_entry("Eins");
    EXPECT_EQ(write_as_other_user(name, "Keine Schreibberechtigung", nullptr), 2);
    ::chmod(dir.path.c_str(), 0700);
    expect_untouched(dir, name, "alt\r\n");
}

TEST_F(VokFile, FileSizeLimitLeavesOldFile) {
    const std::string name = dir / "engl.vok";
    write_file(name, "alt\r\n");
    ::chmod(name.c_str(), 0666);
    ::chmod(dir.path.c_str(), 0777);
    one_entry("Eins");
    // Each of these lines is 46 bytes long, so the file to be written comes to over 900 bytes and
    // passes the limit of 64 set below by far.
    for (int i = 0; i < 20; ++i) {
        set_working_fields(Fields(letters(i).c_str(), "eine Bedeutung").a1("der").a2("the").thema("L1").art("Sub."));
        FirstAdd();
    }
    EXPECT_EQ(write_as_other_user(name, "Datei zu gro\341", [] {
                  // Without this the signal would end the child at the first write past the limit.
                  // When it is ignored, the write fails with an error that the save can report.
                  std::signal(SIGXFSZ, SIG_IGN);
                  // Set in the child only, as a limit lowered for the test process would stay in
                  // force for the tests that follow.
                  struct rlimit lim = {64, 64};
                  ::setrlimit(RLIMIT_FSIZE, &lim);
              }),
              2);
    ::chmod(dir.path.c_str(), 0700);
    expect_untouched(dir, name, "alt\r\n");
}

}  // namespace
