// The program's quiz writes every judged answer into the review log beside the file; a log
// that cannot be written is said once, as one line with a key when the run ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "learn.h"
#include "review_log.h"
#include "screen.h"
#include "test_files.h"
#include "test_state.h"
#include "test_text.h"
#include "util.h"
#include "vokabel.h"

namespace {

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

const char NOTICE[] = "Das Lernprotokoll lie\341 sich nicht schreiben  (Taste)";

void start(const std::string& datei) {
    reset_program_state();
    std::strcpy(Sprache1, "Deutsch");
    std::strcpy(Sprache2, "Englisch");
    str_copy(Aktuelles_File, sizeof Aktuelles_File, datei.c_str());
    append_entry(Fields("Haus", "house").a1("das").a2("the").thema("L1").art("Sub."));
    append_entry(Fields("gr\201n", "green").a1("-").a2("-").thema("L1").art("Adj."));
}

// The log's lines without their time.
std::vector<std::string> ohne_zeit(const std::string& log) {
    std::vector<std::string> out;
    for (const std::string& l : lines_of(log, "\r\n")) {
        ReviewRecord r;
        EXPECT_TRUE(review_log_parse(l, &r)) << printable(l);
        EXPECT_EQ(r.day, review_today()) << printable(l);
        out.push_back(l.substr(l.find('\t') + 1));
    }
    return out;
}

}  // namespace

TEST(QuizLog, EveryJudgedAnswerIsLoggedInTheDirectionAsked) {
    const std::string dir = make_scratch_dir("quiz-log");
    start(dir + "/d.vok");
    // Haus wrong, gr\201n right; then, asking English, Haus right and Escape at gr\201n.
    DialogRun run = run_dialog(keys("Hau\rdas\r\rgr\201n\r\r\r"), [] { LearnModus(*lernmodus("never-asked")); });
    EXPECT_EQ(run.overruns, 0);
    Richtung = 1;
    run = run_dialog(keys("house\rthe\r\rx"), [] { LearnModus(*lernmodus("never-right")); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(ohne_zeit(read_file(dir + "/d.vok.log")),
              (std::vector<std::string>{"2>1\tHaus\tdas\tSub.\tagain\tfirst", "2>1\tgr\xC3\xBCn\t-\tAdj.\tgood\tfirst",
                                        "1>2\tHaus\tdas\tSub.\tgood\tfirst"}));
    EXPECT_FALSE(run.screen.contains(NOTICE));
}

TEST(QuizLog, ALogThatCannotBeWrittenIsSaidOnceWhenTheRunEnds) {
    const std::string dir = make_scratch_dir("quiz-log-fails");
    start(dir + "/d.vok");
    // A folder in the log's place.
    ASSERT_EQ(mkdir((dir + "/d.vok.log").c_str(), 0755), 0);
    // Both answers judged and counted, the end message's key, then the notice's key.
    DialogRun run = run_dialog(keys("Haus\rdas\r\rgr\201n\r\r") + keys("x") + keys("y"), [] { LearnModus(*lernmodus("never-asked")); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_TRUE(run.screen.contains(NOTICE)) << run.screen.dump();
    EXPECT_EQ(count(run.output, "Lernprotokoll"), 1) << run.screen.dump();
    EXPECT_EQ(Root.Next->Anzahl_Test, 1);
    EXPECT_EQ(Root.Next->Next->Anzahl_Test, 1);

    // Stopped at the continue question: the notice comes all the same.
    start(dir + "/d.vok");
    run = run_dialog(keys("Haus\rdas\rx") + keys("y"), [] { LearnModus(*lernmodus("never-asked")); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_TRUE(run.screen.contains(NOTICE)) << run.screen.dump();

    // Nothing judged (Escape at once): nothing to say.
    start(dir + "/d.vok");
    run = run_dialog(keys("\033"), [] { LearnModus(*lernmodus("never-asked")); });
    EXPECT_EQ(run.overruns, 0);
    EXPECT_FALSE(run.screen.contains(NOTICE));
}
