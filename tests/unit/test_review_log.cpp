// The review log: its line format, days that begin at 4:00, a torn last line, appending.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "review_log.h"
#include "test_files.h"
#include "test_text.h"

namespace {

// A date the conversion refuses fails the calling test and yields -1. EXPECT_TRUE is needed here
// because the ASSERT macros return without a value and so do not compile in a function that
// returns one.
long day(int y, int m, int d) {
    long out = -1;
    EXPECT_TRUE(review_day_of_date(y, m, d, &out));
    return out;
}

// The count of bad lines starts at 0 on each call, so callers may reuse the variable. A record's
// key can point into data: a test that compares keys must keep that text alive, while the ones
// that pass a temporary look only at how many records came back.
std::vector<ReviewRecord> records(std::string_view data, long* bad) {
    std::vector<ReviewRecord> out;
    *bad = 0;
    review_log_each(data, bad, [&out](const ReviewRecord& r) { out.push_back(r); });
    return out;
}

// Asked 1 is written as the direction 2>1, and repeat false as "first"; the expected texts below
// rest on both.
const ReviewAnswer HAUS{1, "Haus", "das", "Sub.", Rating::Good, false};

}  // namespace

TEST(ReviewLog, WritesOneTabSeparatedLinePerAnswer) {
    EXPECT_EQ(review_log_line("2027-01-02T16:45:12+01:00", HAUS),
              "2027-01-02T16:45:12+01:00\t2>1\tHaus\tdas\tSub.\tgood\tfirst\r\n");
    // Code page 437 becomes UTF-8; the direction is the language shown > the one asked.
    const ReviewAnswer gruen{2, "gr\201n", "-", "Adj.", Rating::Hard, true};
    // The octal \201 is the single byte 0x81, which is ü in code page 437, and comes out as the
    // two bytes C3 BC. The hex escape ends there only because n is no hex digit; a letter from a
    // to f in its place would be taken into the escape.
    EXPECT_EQ(review_log_line("2027-01-02T03:59:59-05:30", gruen),
              "2027-01-02T03:59:59-05:30\t1>2\tgr\xC3\xBCn\t-\tAdj.\thard\trepeat\r\n");
}

TEST(ReviewLog, ReadsBackWhatItWrites) {
    const Rating all[] = {Rating::Again, Rating::Hard, Rating::Good, Rating::Easy};
    std::string data;
    for (Rating r : all) {
        ReviewAnswer a = HAUS;
        a.rating = r;
        // Direction and repeat change at different verdicts, so a mix-up of fields shows: only the
        // last line (Easy, i == 3) asks language 2, and only the second (Hard, i == 1) is a
        // repeat.
        a.asked = r == Rating::Easy ? 2 : 1;
        a.repeat = r == Rating::Hard;
        data += review_log_line("2027-03-04T12:00:00+01:00", a);
    }
    long bad = 0;
    const std::vector<ReviewRecord> got = records(data, &bad);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(bad, 0);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].rating, all[i]);
        EXPECT_EQ(got[i].day, day(2027, 3, 4));
        EXPECT_EQ(got[i].key, review_log_key("Haus", "das", "Sub."));
        EXPECT_EQ(got[i].asked, i == 3 ? 2 : 1);
        EXPECT_EQ(got[i].repeat, i == 1);
    }
}

TEST(ReviewLog, ADayBeginsAtFourInTheMorning) {
    // The hour counts as written in the stamp, without applying its offset.
    // 2028-03-01T01:00:00-08:00 is 09:00 UTC on March 1, yet it belongs to February 29, as 1:00 is
    // before 4:00. The cases also step back over the end of a month, a leap day and the end of a
    // year.
    const struct { const char* stamp; long want; } cases[] = {
        {"2027-03-04T04:00:00+01:00", day(2027, 3, 4)}, {"2027-03-04T03:59:59+01:00", day(2027, 3, 3)},
        {"2027-03-01T00:30:00+00:00", day(2027, 2, 28)}, {"2028-03-01T01:00:00-08:00", day(2028, 2, 29)},
        {"2027-01-01T02:00:00+14:00", day(2026, 12, 31)}, {"2027-12-31T23:59:59+01:00", day(2027, 12, 31)},
    };
    for (const auto& c : cases) {
        ReviewRecord r;
        ASSERT_TRUE(review_log_parse(std::string(c.stamp) + "\t2>1\tHaus\tdas\tSub.\tgood\tfirst", &r)) << c.stamp;
        EXPECT_EQ(r.day, c.want) << c.stamp;
    }
    EXPECT_EQ(day(1970, 1, 1), 0);
    // Days count from 1970-01-01 as 0: 30 years of 365 days are 10950, the 7 leap days from 1972
    // to 1996 make 10957, and January and February 2000 add 31 + 29, which gives 11017.
    EXPECT_EQ(day(2000, 3, 1), 11017);
}

TEST(ReviewLog, PassesOverLinesThatAreNoLogLines) {
    const char* bad_lines[] = {
        "",
        "2027-03-04T12:00:00+01:00\t2>1\tHaus\tdas\tSub.\tgood",                 // a field short
        "2027-03-04T12:00:00+01:00\t2>1\tHaus\tdas\tSub.\tgood\tfirst\tx",       // one more
        "2027-03-04T12:00:00+01:00\t3>1\tHaus\tdas\tSub.\tgood\tfirst",          // no such direction
        "2027-03-04T12:00:00+01:00\t2>1\tHaus\tdas\tSub.\tsuper\tfirst",         // no such verdict
        "2027-03-04T12:00:00+01:00\t2>1\tHaus\tdas\tSub.\tgood\tsecond",
        "2027-02-29T12:00:00+01:00\t2>1\tHaus\tdas\tSub.\tgood\tfirst",          // no such date
        "2027-03-04T24:00:00+01:00\t2>1\tHaus\tdas\tSub.\tgood\tfirst",
        "2027-03-04 12:00:00+01:00\t2>1\tHaus\tdas\tSub.\tgood\tfirst",
        "2027-03-04T12:00:00\t2>1\tHaus\tdas\tSub.\tgood\tfirst",                // no offset
        "2027-03-04T12:00:00+01:00\t2>1\t\tdas\tSub.\tgood\tfirst",              // no word
    };
    const std::string good = review_log_line("2027-03-04T12:00:00+01:00", HAUS);
    for (const char* b : bad_lines) {
        long bad = 0;
        // The bad line stands between two good ones, so the test also shows that reading resumes
        // properly after it. The empty string becomes an empty line here, and that counts as bad
        // like the others.
        const auto got = records(good + b + "\n" + good, &bad);
        EXPECT_EQ(got.size(), 2u) << printable(b);
        EXPECT_EQ(bad, 1) << printable(b);
    }
}

TEST(ReviewLog, ATornLastLineIsIgnored) {
    const std::string good = review_log_line("2027-03-04T12:00:00+01:00", HAUS);
    // The cuts run from 1 byte to 54 of the line's 56. At 54 every field is complete and only CR
    // LF is missing, and the line still counts as bad: without its line feed nothing tells a
    // finished line from one cut short.
    for (std::size_t cut = 1; cut < good.size() - 1; ++cut) {
        long bad = 0;
        const auto got = records(good + good.substr(0, cut), &bad);
        EXPECT_EQ(got.size(), 1u) << cut;
        EXPECT_EQ(bad, 1) << cut;
    }
    // The line end alone missing: the line is torn all the same (its CR may be all that came).
    long bad = 0;
    EXPECT_EQ(records(good + good.substr(0, good.size() - 1), &bad).size(), 1u);
    EXPECT_EQ(records(good + "\n", &bad).size(), 1u) << "an empty line is passed over";
}

TEST(ReviewLog, AppendingAfterATornLineStartsANewLine) {
    const std::string dir = make_scratch_dir("review_log_torn");
    const std::string path = dir + "/w.vok.log";
    const std::string good = review_log_line("2027-03-04T12:00:00+01:00", HAUS);
    // The file ends after "2027-03-04T12:00:00+", in the middle of a stamp and without a line end.
    write_file(path, good + good.substr(0, 20));
    ReviewLogWriter w;
    w.path = path;
    ASSERT_TRUE(review_log_append(w, good));
    ASSERT_TRUE(review_log_append(w, good));
    EXPECT_TRUE(review_log_close(w));
    ReviewLogRead log;
    std::string why;
    ASSERT_TRUE(review_log_read(path, &log, &why)) << why;
    long bad = 0;
    // The line already there and the two appended ones make three. Had the first append continued
    // the torn line, the two would have merged into one bad line and only two records would be
    // left.
    EXPECT_EQ(records(log.data, &bad).size(), 3u);
    EXPECT_EQ(bad, 1);
    // Nothing stands between the two appended lines: only the first append has a torn line to end.
    EXPECT_EQ(log.data.substr(log.data.size() - 2 * good.size()), good + good);
}

TEST(ReviewLog, AMissingLogIsEmptyAndAnUnwritableOneSaysWhy) {
    const std::string dir = make_scratch_dir("review_log_missing");
    ReviewLogRead log;
    std::string why;
    EXPECT_TRUE(review_log_read(dir + "/none.vok.log", &log, &why));
    EXPECT_TRUE(log.missing);
    EXPECT_TRUE(log.data.empty());
    EXPECT_FALSE(review_log_read(dir, &log, &why)) << "a folder is no log";

    ReviewLogWriter w;
    w.path = dir + "/no/such/folder/w.vok.log";
    EXPECT_FALSE(review_log_append(w, review_log_line("2027-03-04T12:00:00+01:00", HAUS)));
    EXPECT_TRUE(w.failed);
    EXPECT_NE(w.why.find("No such file"), std::string::npos) << w.why;
    // A writer that has failed refuses the next line as well.
    EXPECT_FALSE(review_log_append(w, review_log_line("2027-03-04T12:00:00+01:00", HAUS)));
}

TEST(ReviewLog, TodayCanBeFixed) {
    long d = 0;
    EXPECT_TRUE(review_day_parse("2027-01-02", &d));
    EXPECT_EQ(d, day(2027, 1, 2));
    for (const char* no : {"2027-1-02", "2027-13-01", "2027-02-30", "20270102", "2027-01-02x", ""})
        EXPECT_FALSE(review_day_parse(no, &d)) << no;

    setenv("VOKABEL_TODAY", "2030-06-15", 1);
    EXPECT_EQ(review_today(), day(2030, 6, 15));
    // An answer on a fixed day is stamped at noon of that day, so it falls on it.
    ReviewRecord r;
    ASSERT_TRUE(review_log_parse(review_log_stamp_now() + "\t2>1\tHaus\tdas\tSub.\tgood\tfirst", &r));
    EXPECT_EQ(r.day, day(2030, 6, 15));
    review_today_set(day(2031, 1, 1));
    EXPECT_EQ(review_today(), day(2031, 1, 1)) << "the option holds over the environment";
    // -1 takes back the day set by the option. The environment variable has to go too before the
    // clock decides again, which is why the last check compares with review_today() and not with a
    // date.
    review_today_set(-1);
    unsetenv("VOKABEL_TODAY");
    ASSERT_TRUE(review_log_parse(review_log_stamp_now() + "\t2>1\tHaus\tdas\tSub.\tgood\tfirst", &r));
    EXPECT_EQ(r.day, review_today());
}

TEST(ReviewLog, TheSplitReadsEveryLineAsTheLineParserDoes) {
    // Lines of every length around the 64 bytes the split looks at in one go, good and bad,
    // with and without CR, in random orders: each is read as review_log_parse reads it alone.
    std::vector<std::string> lines;
    // The text before the word is 30 bytes long, so the tab after it lies at offset 30 + n, from
    // 31 to 118 in the line, and exactly at 64 for n = 34. Some endings have a field too few or
    // too many; what counts as good is left to review_log_parse.
    for (int n = 1; n < 90; n += 3) {
        const std::string word(std::size_t(n), 'w');
        for (const char* rest : {"\tder\ts\tgood\tfirst", "\t-\tSub.\tagain\trepeat", "\tder\ts\tgood\tfirst\t",
                                 "\tder\ts\teasy", "\td\ter\ts\thard\tfirst", "\t\t\tgood\tfirst"})
            lines.push_back("2027-03-04T12:00:00+01:00\t1>2\t" + word + rest);
    }
    std::mt19937 rng(9);
    for (int round = 0; round < 50; ++round) {
        std::string data;
        std::vector<bool> want;
        std::vector<std::string> keys;
        for (int k = 0; k < 40; ++k) {
            const std::string& l = lines[rng() % lines.size()];
            data += l + (rng() % 2 ? "\r\n" : "\n");
            ReviewRecord r;
            want.push_back(review_log_parse(l, &r));
            if (want.back()) keys.emplace_back(r.key);
        }
        long bad = 0;
        const auto got = records(data, &bad);
        ASSERT_EQ(got.size(), keys.size()) << round;
        EXPECT_EQ(bad, long(std::count(want.begin(), want.end(), false)));
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].key, keys[i]) << round << " " << i;
    }
}

namespace {

// The records of the lines of pieces cutting the log at the given places, one after another.
std::vector<ReviewRecord> records_in_pieces(const ReviewLogFile& file, const std::vector<std::size_t>& cuts,
                                            std::size_t chunk, long* bad, std::vector<std::string>* keys) {
    std::vector<ReviewRecord> out;
    *bad = 0;
    std::string buffer;
    // Neighbouring cuts bound a piece: {0, 40, 100} gives 0 to 40 and 40 to 100, and a line lying
    // across 40 must come from exactly one of them. The cuts must be in ascending order; bad adds
    // up over all the pieces, which share one buffer.
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        ReviewLogPiece piece(file, cuts[k], cuts[k + 1], buffer, chunk);
        for (std::string_view lines; piece.next(&lines);)
            review_log_each(lines, bad, [&](const ReviewRecord& r) {
                out.push_back(r);
                keys->emplace_back(r.key);  // the buffer moves on
            });
        EXPECT_EQ(piece.error, 0);
    }
    return out;
}

}  // namespace

TEST(ReviewLog, PiecesCutAnywhereReadEveryLineOnce) {
    // Logs of good, broken, empty and very long lines, with and without a torn end, read in
    // pieces cut at random places with small buffers: the same records and bad lines as the
    // whole text read at once.
    ScratchDir dir("review_log_pieces");
    const std::string path = dir.path + "/p.vok.log";
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int n = int(rng() % 40); n > 0; --n) {
            std::string line = review_log_line("2027-03-04T12:00:00+01:00", HAUS);
            switch (rng() % 6) {
                // This drops the front of the line and keeps its line end, so the line after it is
                // unharmed. A draw of 0 leaves the line whole, which does no harm, since the
                // expected records come from the same text.
                case 0: line = line.substr(rng() % line.size()); break;             // broken
                case 1: line = "\n"; break;                                          // empty
                case 2: line = std::string(200 + rng() % 300, 'x') + "\r\n"; break;  // longer than a buffer
                case 3: line.erase(line.size() - 2, 1); break;                       // no CR
                default: break;
            }
            text += line;
        }
        if (rng() % 2) text += review_log_line("2027-03-05T12:00:00+01:00", HAUS).substr(0, rng() % 40);  // torn
        write_file(path, text);
        long want_bad = 0;
        const std::vector<ReviewRecord> want = records(text, &want_bad);

        ReviewLogFile file;
        std::string why;
        ASSERT_TRUE(review_log_open(path, &file, &why)) << why;
        ASSERT_EQ(file.size, text.size());
        std::vector<std::size_t> cuts{0, text.size()};
        // Up to five more cuts, which may coincide and so make empty pieces. The + 1 allows a cut
        // at the very end and keeps the modulo from being by zero when the text is empty.
        for (int c = int(rng() % 6); c > 0; --c) cuts.push_back(rng() % (text.size() + 1));
        std::sort(cuts.begin(), cuts.end());
        long bad = 0;
        std::vector<std::string> keys;
        // Buffers of 1 to 120 bytes are often shorter than a good line of 56, so lines must be put
        // together from several reads.
        const std::vector<ReviewRecord> got = records_in_pieces(file, cuts, 1 + rng() % 120, &bad, &keys);
        ASSERT_EQ(got.size(), want.size()) << round;
        EXPECT_EQ(bad, want_bad) << round;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].day, want[i].day);
            EXPECT_EQ(keys[i], want[i].key);
            EXPECT_EQ(got[i].rating, want[i].rating);
            EXPECT_EQ(got[i].repeat, want[i].repeat);
        }
    }
}

TEST(ReviewLog, ALogCutShortWhileItIsReadEndsWhereItWasCut) {
    // Another program may cut the log while a replay reads it: the read ends there, the line
    // cut in two is the torn one, and nothing else happens.
    ScratchDir dir("review_log_cut");
    const std::string path = dir.path + "/c.vok.log";
    const std::string line = review_log_line("2027-03-04T12:00:00+01:00", HAUS);
    std::string text;
    for (int i = 0; i < 1000; ++i) text += line;
    write_file(path, text);
    ReviewLogFile file;
    std::string why;
    ASSERT_TRUE(review_log_open(path, &file, &why)) << why;
    // The cut comes after the open, so file.size still says 56000 while 100 lines and 7 bytes,
    // 5607 in all, are left. The second piece then starts at 18666, beyond the new end, and must
    // give no lines and no error.
    ASSERT_EQ(truncate(path.c_str(), off_t(100 * line.size() + 7)), 0);
    // With 64 bytes the end is met after many reads; 1 MiB is more than the whole log.
    for (std::size_t chunk : {std::size_t(64), std::size_t(1) << 20}) {
        long bad = 0;
        std::vector<std::string> keys;
        EXPECT_EQ(records_in_pieces(file, {0, text.size() / 3, text.size()}, chunk, &bad, &keys).size(), 100u);
        EXPECT_EQ(bad, 1) << chunk;
    }
}
