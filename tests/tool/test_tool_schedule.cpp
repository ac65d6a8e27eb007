// The schedule from the review log: learn asks what is due (the least remembered first), then
// new entries, and logs every answer; stats --schedule shows the coming days. One fixture
// with a log written on chosen days, and a fixed today, so no clock is involved.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "learn_pipe.h"
#include "learn.h"
#include "learner_weights.h"
#include "review_log.h"
#include "screen.h"

namespace {

// In list order; the German side is typed (--ask 1).
const std::vector<Eintrag> DATEN = {
    {"\232bung", "", "exercise", "", "L1", "s", 0, 0, -1},
    {"Apfel", "der", "apple", "the", "L1", "s", 0, 0, -1},
    {"Baum", "der", "tree", "the", "L1", "s", 0, 0, -1},
    {"Fenster", "das", "window", "the", "L2", "s", 0, 0, -1},
    {"Haus,Geb\204ude", "das", "house", "the", "L1", "s", 5, 1, -1},  // answered before there was a log
    {"Katze", "die", "cat", "the", "L2", "s", 0, 0, -1},
    {"Stra\341e", "die", "street", "the", "L2", "s", 0, 0, -1},
};

const char* const HEUTE = "2027-03-10";

std::string zeile(const char* tag, int frage, const char* wort, const char* artikel, Rating r, bool wdh = false) {
    return review_log_line(std::string(tag) + "T18:30:00+01:00", ReviewAnswer{frage, wort, artikel, "Sub.", r, wdh});
}

// On 2027-03-10, asking German: Fenster is due today (again yesterday, recall 0.77), Apfel
// since 03-04 (good on 03-01, recall 0.78); Baum (tomorrow), Katze (03-13) and \232bung
// (03-15) are not due yet; Haus and Stra\341e are new. Baum is overdue the other way round.
std::string fixture(const std::string& name) {
    const std::string dir = make_scratch_dir("schedule-" + name);
    write_vok(dir + "/daten.vok", DATEN);
    std::string log = zeile("2027-02-20", 1, "\232bung", "-", Rating::Good) +
                      zeile("2027-02-23", 1, "\232bung", "-", Rating::Again) +     // due, forgotten
                      zeile("2027-02-23", 1, "\232bung", "-", Rating::Good, true) +  // a repeat: left out
                      zeile("2027-03-01", 1, "Apfel", "der", Rating::Good) +
                      zeile("2027-03-01", 2, "Baum", "der", Rating::Again) +
                      zeile("2027-03-05", 1, "Katze", "die", Rating::Easy) +
                      zeile("2027-03-08", 1, "Baum", "der", Rating::Good) +
                      zeile("2027-03-09", 1, "\232bung", "-", Rating::Good) +      // due, remembered
                      zeile("2027-03-09", 1, "Fenster", "das", Rating::Again) +
                      zeile("2027-03-09", 1, "Fenster", "das", Rating::Easy) +     // the same day: left out
                      zeile("2027-03-09", 1, "Haus", "das", Rating::Good);         // another word: ignored
    const std::string torn = zeile("2027-03-09", 1, "Stra\341e", "die", Rating::Good);
    write_file(dir + "/daten.vok.log", log + torn.substr(0, torn.size() / 2));
    return dir;
}

std::vector<std::string> fragen(const std::string& out) {
    std::vector<std::string> v;
    static const std::regex kopf("^(Wiederholung )?[0-9]+/[0-9]+, [0-9]+ falsch$");
    const std::vector<std::string> z = lines_of(out, "\n");
    for (std::size_t i = 0; i + 1 < z.size(); ++i)
        if (std::regex_match(z[i], kopf) && z[i + 1].size() > 2) v.push_back(z[i + 1].substr(2));
    return v;
}

// The log's lines after the first n, without their time: "2>1 Fenster das Sub. hard first".
std::vector<std::string> neue_zeilen(const std::string& dir, std::size_t n) {
    std::vector<std::string> out;
    for (const std::string& l : lines_of(read_file(dir + "/daten.vok.log"), "\r\n")) {
        const std::size_t tab = l.find('\t');
        std::string rest = tab == std::string::npos ? l : l.substr(tab + 1);
        for (char& c : rest)
            if (c == '\t') c = ' ';
        out.push_back(rest);
    }
    return out.size() > n ? std::vector<std::string>(out.begin() + long(n), out.end()) : std::vector<std::string>{};
}

}  // namespace

TEST(Schedule, LearnAsksTheDueEntriesLeastRememberedFirstThenNewOnes) {
    const std::string dir = fixture("learn");
    // Fenster a near miss (a hard one; the counters take it as wrong), Apfel right and "+",
    // Haus right; Fenster again at the end, right.
    const ToolRun r = learn_run(dir, {"daten.vok", "--new", "1", "--today-is", HEUTE},
                                "Fenstr\ndas\nApfel\nder\n+\nHaus,Geb\xC3\xA4ude\ndas\nFenster\ndas\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // "+" is typed where the next answer goes, so the house is shown twice.
    EXPECT_EQ(fragen(r.out), (std::vector<std::string>{"the window", "the apple", "the house", "the house",
                                                       "the window"}))
        << r.out;
    EXPECT_NE(r.out.find("als leicht vermerkt"), std::string::npos) << r.out;
    // The torn line got its line end before the first new line, so it stays the only bad one.
    EXPECT_EQ(neue_zeilen(dir, 12), (std::vector<std::string>{"2>1 Fenster das Sub. hard first",
                                                             "2>1 Apfel der Sub. easy first",
                                                             "2>1 Haus,Geb\xC3\xA4ude das Sub. good first",
                                                             "2>1 Fenster das Sub. good repeat"}));
    // The counters as the program's quiz judges: the near miss was wrong.
    const std::string datei = read_file(dir + "/daten.vok");
    EXPECT_NE(datei.find("Fenster|das|window|the|L2|Sub.| 1 1 1 "), std::string::npos) << datei;
    EXPECT_NE(datei.find("Haus,Geb\204ude|das|house|the|L1|Sub.| 6 1 -1 "), std::string::npos) << datei;
    // Fenster is due again after two days, the others later.
    EXPECT_NE(r.out.find("\nMorgen f\xC3\xA4llig: 1, in den n\xC3\xA4" "chsten 7 Tagen: 5\n"), std::string::npos) << r.out;

    // The same day again: nothing is due, and the one new entry of the day is taken.
    const ToolRun again = learn_run(dir, {"daten.vok", "--new", "1", "--today-is", HEUTE}, "");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("Keine passenden Eintr\xC3\xA4ge.\nMorgen f\xC3\xA4llig: 1, in den n\xC3\xA4" "chsten 7 Tagen: 5\n"),
              std::string::npos)
        << again.out;
    // With room for two new ones a day, Stra\341e comes.
    const ToolRun mehr = learn_run(dir, {"daten.vok", "--new", "2", "--today-is", HEUTE, "--dry-run"}, "");
    EXPECT_EQ(fragen(mehr.out), std::vector<std::string>{"the street"}) << mehr.out;
}

TEST(Schedule, TakingBackAndEasyChangeTheVerdictThatIsLogged) {
    const std::string dir = fixture("verdicts");
    // Fenster wrong, then "!": good. Apfel a near miss counted right (--tolerant): hard, and
    // "+" does not make a near miss easy. Haus right.
    const ToolRun r = learn_run(dir, {"daten.vok", "--new", "1", "--today-is", HEUTE, "--tolerant"},
                                "Fenster\nder\n!\nApfl\nder\n+\nHaus,Geb\xC3\xA4ude\ndas\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Nichts als leicht zu vermerken"), std::string::npos) << r.out;
    EXPECT_EQ(neue_zeilen(dir, 12), (std::vector<std::string>{"2>1 Fenster das Sub. good first",
                                                             "2>1 Apfel der Sub. hard first",
                                                             "2>1 Haus,Geb\xC3\xA4ude das Sub. good first"}));
    // "+" as the first answer of a run has nothing before it.
    const ToolRun p = learn_run(dir, {"daten.vok", "--never-asked", "--today-is", HEUTE, "--dry-run"}, "+\n");
    EXPECT_NE(p.out.find("Nichts als leicht zu vermerken"), std::string::npos) << p.out;
}

TEST(Schedule, EachDirectionHasItsOwnSchedule) {
    const std::string dir = fixture("direction");
    const ToolRun r = learn_run(dir, {"daten.vok", "--ask", "2", "--new", "0", "--today-is", HEUTE, "--dry-run"}, "");
    EXPECT_EQ(fragen(r.out), std::vector<std::string>{"der Baum"}) << r.out;
}

TEST(Schedule, TodayCanComeFromTheEnvironment) {
    const std::string dir = fixture("env");
    setenv("VOKABEL_TODAY", "2027-03-13", 1);
    const ToolRun r = learn_run(dir, {"daten.vok", "--new", "0", "--dry-run"},
                                "Fenster\ndas\nApfel\nder\nBaum\nder\nKatze\ndie\n");
    unsetenv("VOKABEL_TODAY");
    // On 03-13 Baum and Katze are due as well.
    EXPECT_EQ(fragen(r.out), (std::vector<std::string>{"the window", "the apple", "the tree", "the cat"})) << r.out;
}

TEST(Schedule, ADryRunWritesNoLog) {
    const std::string dir = fixture("dry");
    const std::string vorher = read_file(dir + "/daten.vok.log");
    const ToolRun r = learn_run(dir, {"daten.vok", "--today-is", HEUTE, "--dry-run"}, "Fenster\ndas\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/daten.vok.log"), vorher);
    // Without a log nothing is due, and new ones are asked.
    const std::string leer = make_scratch_dir("schedule-nolog");
    write_vok(leer + "/daten.vok", DATEN);
    const ToolRun n =
        learn_run(leer, {"daten.vok", "--new", "2", "--today-is", HEUTE, "--dry-run"}, "\xC3\x9C" "bung\nApfel\nder\n");
    EXPECT_EQ(fragen(n.out), (std::vector<std::string>{"exercise", "the apple"})) << n.out;
    EXPECT_EQ(names_in(leer).count("daten.vok.log"), 0u);
}

TEST(Schedule, ALogThatCannotBeWrittenIsSaidOnceAndTheQuizGoesOn) {
    // A folder in the log's place can be neither read nor written, by root neither.
    const std::string dir = make_scratch_dir("schedule-nowrite");
    write_vok(dir + "/daten.vok", DATEN);
    ASSERT_EQ(mkdir((dir + "/daten.vok.log").c_str(), 0755), 0);
    const ToolRun r = learn_run(dir, {"daten.vok", "--new", "3", "--today-is", HEUTE},
                                "\xC3\x9C" "bung\nApfel\nder\nBaum\nder\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fragen(r.out), (std::vector<std::string>{"exercise", "the apple", "the tree"})) << r.out;
    EXPECT_NE(r.err.find("das Lernprotokoll daten.vok.log ist nicht lesbar"), std::string::npos) << r.err;
    const std::string schreiben = "das Lernprotokoll daten.vok.log l\xC3\xA4sst sich nicht schreiben";
    const std::size_t einmal = r.err.find(schreiben);
    EXPECT_NE(einmal, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(schreiben, einmal + 1), std::string::npos) << "said once: " << r.err;
    // The counters are saved all the same.
    EXPECT_NE(read_file(dir + "/daten.vok").find("Baum|der|tree|the|L1|Sub.| 1 0 -1 "), std::string::npos);
}

TEST(Schedule, StatsShowsTheComingDaysAndTheTrueRetention) {
    const std::string dir = fixture("stats");
    const ToolRun r = tool(dir, {"stats", "daten.vok", "--schedule", "--today-is", HEUTE});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bar(50, '#'), none(50, ' ');
    const std::string kopf =
        "Schedule on 2027-03-10, Deutsch asked (review log: daten.vok.log)\n"
        "\n"
        "Lesson  Due today  Overdue  Next 7 days  Next 30 days  New  Retention\n"
        "L1              0        1            2             2    1     50.0 %\n"
        "L2              1        0            1             1    1          -\n"
        "---------------------------------------------------------------------\n"
        "total           1        1            3             3    2     50.0 %\n"
        "\n"
        "Due on each of the next 30 days:\n"
        "2027-03-11  " + bar + "     1\n"
        "2027-03-12  " + none + "     0\n"
        "2027-03-13  " + bar + "     1\n"
        "2027-03-14  " + none + "     0\n"
        "2027-03-15  " + bar + "     1\n";
    EXPECT_EQ(r.out.substr(0, kopf.size()), kopf) << r.out;
    EXPECT_NE(r.out.find("\n2027-04-09  " + none + "     0\n\nTrue retention of the last 30 days: 50.0 % of 2 "
                         "first answers to due entries (desired: 90 %)\n"),
              std::string::npos)
        << r.out;

    const ToolRun l2 = tool(dir, {"stats", "daten.vok", "--schedule", "--today-is", HEUTE, "--lesson", "L2"});
    EXPECT_NE(l2.out.find("\nL2              1        0            1             1    1          -\n"
                          "---------------------------------------------------------------------\n"
                          "total           1        0            1             1    1          -\n"),
              std::string::npos)
        << l2.out;
    EXPECT_EQ(l2.out.find("\nL1 "), std::string::npos) << l2.out;
    EXPECT_NE(l2.out.find("2027-03-13  " + bar), std::string::npos) << l2.out;

    // The other direction: Baum is overdue there, everything else new.
    const ToolRun andere = tool(dir, {"stats", "daten.vok", "--schedule", "--today-is", HEUTE, "--ask", "2"});
    EXPECT_NE(andere.out.find("\ntotal           0        1            0             0    6          -\n"),
              std::string::npos)
        << andere.out;

    // Learning changes it: after Fenster and Apfel are answered, nothing is due today.
    learn_run(dir, {"daten.vok", "--new", "0", "--today-is", HEUTE}, "Fenster\ndas\nApfel\nder\n");
    const ToolRun nach = tool(dir, {"stats", "daten.vok", "--schedule", "--today-is", HEUTE});
    EXPECT_NE(nach.out.find("\ntotal           0        0            4             5    2     75.0 %\n"),
              std::string::npos)
        << nach.out;
}

TEST(Schedule, LearnAndStatsTakeTheWeightsFileBesideTheLog) {
    // Weights under which an easy first answer holds for a day only: Katze (easy on 03-05)
    // is then overdue beside Fenster and Apfel. A damaged file counts as none.
    const std::string dir = fixture("weights");
    const std::vector<std::string> args = {"daten.vok", "--new", "0", "--today-is", HEUTE, "--dry-run"};
    const ToolRun plain = learn_run(dir, args, "", english());
    EXPECT_NE(plain.out.find("2 entries, Deutsch is asked."), std::string::npos) << plain.out;
    EXPECT_EQ(plain.out.find("the cat"), std::string::npos) << plain.out;

    double w[FSRS_WEIGHT_COUNT];
    std::copy(FSRS_DEFAULT_WEIGHTS, FSRS_DEFAULT_WEIGHTS + FSRS_WEIGHT_COUNT, w);
    w[3] = 1;
    LearnerWeights lw;
    lw.weights = FsrsWeights(w);
    lw.lines = 11;
    lw.reviews = 5;
    std::string why;
    ASSERT_TRUE(learner_weights_write(dir + "/daten.vok.weights", lw, &why)) << why;
    const std::string good = read_file(dir + "/daten.vok.weights");
    const ToolRun fitted = learn_run(dir, args, "", english());
    EXPECT_NE(fitted.out.find("3 entries, Deutsch is asked."), std::string::npos) << fitted.out;
    EXPECT_NE(fitted.out.find("the cat"), std::string::npos) << "the least remembered comes first: " << fitted.out;
    EXPECT_EQ(fitted.out.find("Weights fitted"), std::string::npos) << "the log is far too small for a fit";
    const ToolRun stats = tool(dir, {"stats", "daten.vok", "--schedule", "--today-is", HEUTE});
    EXPECT_NE(stats.out.find("\ntotal           1        2            2             2    2     50.0 %\n"),
              std::string::npos)
        << stats.out;
    EXPECT_NE(stats.out.find("\nWeights: fitted to 5 reviews (daten.vok.weights)\n"), std::string::npos) << stats.out;

    write_file(dir + "/daten.vok.weights", good.substr(0, good.size() - 2));
    const ToolRun damaged = learn_run(dir, args, "", english());
    EXPECT_EQ(damaged.status, 0) << damaged.err;
    EXPECT_NE(damaged.out.find("2 entries, Deutsch is asked."), std::string::npos) << damaged.out;
    EXPECT_EQ(damaged.err, "");
}

TEST(Schedule, StatsRefusesScheduleOptionsWithoutSchedule) {
    const std::string dir = fixture("opts");
    EXPECT_EQ(tool(dir, {"stats", "daten.vok", "--today-is", HEUTE}).status, 2);
    EXPECT_EQ(tool(dir, {"stats", "daten.vok", "--schedule", "--today-is", "2027-02-30"}).status, 2);
    EXPECT_EQ(tool(dir, {"stats", "daten.vok", "--schedule", "--ask", "3"}).status, 2);
    EXPECT_EQ(tool(dir, {"learn", "daten.vok", "--today-is", "10.03.2027"}).status, 2);
    EXPECT_EQ(tool(dir, {"learn", "daten.vok", "--new", "-1"}).status, 2);
}

TEST(Schedule, TheProgramsQuizAndLearnAppendToTheSameLogAtOnce) {
    const std::string dir = make_scratch_dir("schedule-both");
    constexpr int N = 400;
    std::vector<Eintrag> viele;
    std::vector<std::string> woerter(N), bedeutungen(N);
    std::string programm_tasten, tool_antworten;
    for (int i = 0; i < N; ++i) {
        char w[32], b[32];
        std::snprintf(w, sizeof w, "Wort%04d", i);
        std::snprintf(b, sizeof b, "word%04d", i);
        woerter[std::size_t(i)] = w;
        bedeutungen[std::size_t(i)] = b;
    }
    for (int i = 0; i < N; ++i)
        viele.push_back({woerter[std::size_t(i)].c_str(), "", bedeutungen[std::size_t(i)].c_str(), "", "L1", "s", 0, 0, -1});
    write_vok(dir + "/daten.vok", viele);
    // The right answers in the order asked, the list's.
    for (DUMMY* e = Root.Next; e; e = e->Next) {
        programm_tasten += std::string(e->Sprache1) + "\r\r";  // the word, then Return to go on
        tool_antworten += std::string(e->Sprache2) + "\n";
    }

    // The program's quiz in a process of its own (it holds no lock, the tool does), asking
    // German; the tool at the same time asks English.
    const pid_t kind = fork();
    if (kind == 0) {
        str_copy(Aktuelles_File, sizeof Aktuelles_File, (dir + "/daten.vok").c_str());
        Richtung = 0;
        std::strcpy(Lektion, "-");
        run_dialog(keys(programm_tasten + "x"), [] { LearnModus(*lernmodus("never-asked")); });
        _exit(0);
    }
    const ToolRun r = learn_run(dir, {"daten.vok", "--never-asked", "--ask", "2"}, tool_antworten);
    int st = 0;
    ASSERT_EQ(waitpid(kind, &st, 0), kind);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string log = read_file(dir + "/daten.vok.log");
    std::map<std::string, int> zeilen;
    long bad = 0, alle = 0;
    review_log_each(log, &bad, [&](const ReviewRecord& rec) {
        ++alle;
        EXPECT_EQ(rec.rating, Rating::Good);
        ++zeilen[std::to_string(rec.asked) + " " + std::string(rec.key)];
    });
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(alle, 2 * N);
    for (int i = 0; i < N; ++i)
        for (int asked : {1, 2})
            EXPECT_EQ((zeilen[std::to_string(asked) + " " + woerter[std::size_t(i)] + "\t-\tSub."]), 1)
                << woerter[std::size_t(i)] << " asked " << asked;
}
