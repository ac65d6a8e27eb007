// The real program: quiz in both directions, a report, leaving with "E", both files on disk.
#include <gtest/gtest.h>

#include <string>

#include "pty_program.h"
#include "test_text.h"

namespace {

const char KURS[] =
    "Deutsch Englisch tasten.fkt\r\n"
    "Apfel|der|apple|the|Essen|Sub.| 0 0 -1 \r\n"
    "Hund|der|dog|the|Tiere|Sub.| 0 0 -1 \r\n"
    "Katze|die|cat|the|Tiere|Sub.| 0 0 -1 \r\n";

TEST(LearnAndReport, QuizBothWaysWriteReportDAndSave) {
    const std::string dir = make_scratch_dir("e2e-learn");
    write_file(dir + "/kurs.vok", KURS);
    write_file(dir + "/tasten.fkt", read_file(example_file("tasten.fkt")));
    PtyProgram p({VOKABEL_BIN, "kurs.vok"}, dir);
    // Every step waits for a text its keys draw: many screens share their title.
    auto schritt = [&](const std::string& keys, const std::string& marke) {
        const std::size_t before = p.mark();
        p.send(keys);
        ASSERT_TRUE(p.wait_for_after(before, marke)) << "after " << keys << ", waiting for " << marke << "\n" << p.report();
    };
    ASSERT_TRUE(p.wait_for("Wahl :")) << p.report();
    schritt("D", "L E R N D I A L O G");
    schritt("I", "Abfrage Deutsch -> Englisch");
    schritt("A", "L E R N D I A L O G");
    // German shown, English asked: Apfel right, Hund wrong, then stop at the continue question.
    schritt("B", "der Apfel");
    schritt("apple\r", "Englisch Artikel");
    schritt("the\r", "Antwort war richtig");
    schritt("\r", "der Hund");
    schritt("dgo\r", "Englisch Artikel");
    schritt("the\r", "Antwort war falsch");
    EXPECT_TRUE(p.screen().contains("2. Sprache : Englisch  the dog")) << p.report();
    schritt("x", "L E R N D I A L O G");
    // The other way: only Katze is still new.
    schritt("I", "Abfrage Englisch -> Deutsch");
    schritt("B", "L E R N D I A L O G");
    schritt("B", "the cat");
    schritt("Katze\r", "Deutsch Artikel");
    schritt("die\r", "Antwort war richtig");
    schritt("\r", "Keine Datensaetze mehr vorhanden");
    schritt("q", "L E R N D I A L O G");
    schritt("E", "Wahl :");
    schritt("I", "R E P O R T D I A L O G");
    schritt("D", "der Report Datei");
    schritt("falsch.txt\r", "R E P O R T D I A L O G");
    schritt("E", "Wahl :");
    p.send("E");
    ASSERT_EQ(p.wait_exit(), 0) << p.report();

    EXPECT_EQ(read_file(dir + "/kurs.vok"),
              "Deutsch Englisch tasten.fkt\r\n"
              "Apfel|der|apple|the|Essen|Sub.| 1 0 -1 \r\n"
              "Hund|der|dog|the|Tiere|Sub.| 1 1 1 \r\n"
              "Katze|die|cat|the|Tiere|Sub.| 1 0 -1 \r\n");
    EXPECT_EQ(read_file(dir + "/falsch.txt"),
              "\tFalsche W\224rter der Datei kurs.vok \r\n"
              "\r\n"
              "\tder   Hund                 : the   dog                  \r\n");
    // Every judged answer in the review log, in the direction asked.
    std::string log;
    for (const std::string& l : lines_of(read_file(dir + "/kurs.vok.log"), "\r\n"))
        log += l.substr(l.find('\t') + 1) + "\n";
    EXPECT_EQ(log,
              "1>2\tApfel\tder\tSub.\tgood\tfirst\n"
              "1>2\tHund\tder\tSub.\tagain\tfirst\n"
              "2>1\tKatze\tdie\tSub.\tgood\tfirst\n");
}

}  // namespace
