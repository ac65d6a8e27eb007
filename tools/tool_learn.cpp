// learn: the quiz in line mode. One question after the other on standard output, the answers
// line by line from standard input, so it runs in any terminal and in a pipe. Judging and
// statistics are the program's own; the file is saved as the program saves it.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <random>

#include "console.h"
#include "console_keys.h"
#include "learn.h"
#include "learner_weights.h"
#include "review_log.h"
#include "schedule.h"
#include "stop_signals.h"
#include "tool_common.h"
#include "tool_learn.h"
#include "tool_learn_auswahl.h"
#include "tool_learn_fast.h"
#include "tool_learn_wahl.h"
#include "tool_text.h"
#include "tool_speak.h"
#include "util.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vok_save.h"
#include "state.h"
#include "vok_lock.h"
#include "vok_recovery.h"

namespace {

const char HELP[] = N_(
    "Usage: vokabel-tool learn FILE [OPTIONS]\n"
    "\n"
    "Asks the entries of the vocabulary file FILE, line by line: the question on\n"
    "standard output, the answer from standard input. Judged and counted as in the\n"
    "learning program of vokabel; at the end the file is saved.\n"
    "\n"
    "Without a selection by the schedule: first the entries due (those most likely\n"
    "forgotten first), then up to 20 new ones a day; the schedule is in the review\n"
    "log FILE.log. Its weights are in FILE.weights (see fit --help); learn fits them\n"
    "anew by itself once the log has grown by 1000 lines since the last fit.\n"
    "  --new N         up to N new entries a day (0: none)\n"
    "  --today-is YYYY-MM-DD  counts with this day as today\n"
    "\n"
    "Selection (one of them):\n"
    "  --today N       the day's portion: first the entries wrong last time, then the\n"
    "                  difficult ones, then those never asked, at most N\n"
    "%s"
    "  --lesson PATTERN only entries whose lesson matches PATTERN (? # @ *); alone:\n"
    "                  the whole lesson\n"
    "\n"
    "  --ask 1|2       which language is typed (default 1, as in the program)\n"
    "  --shuffle       shuffled order; --seed N makes it repeatable\n"
    "  --tolerant      \"nearly right\" counts as right\n"
    "  --cards         flip cards: Return (or Space) turns the card, then grade it\n"
    "                  1 again, 2 hard, 3 good, 4 easy\n"
    "  --choice        multiple choice: four answers, pick one by its number\n"
    "                  (in a terminal grade and number are one key, no Return)\n"
    "  --speak         speaks the word of language 1 (espeak-ng) when it is shown or\n"
    "                  solved\n"
    "  --dry-run       save nothing, write nothing into the review log or the\n"
    "                  weights file\n"
    "\n"
    "While asking: \"!\" as the next answer takes back the last verdict and counts\n"
    "the answer as right; \"+\" after a right answer: it was easy (for the schedule);\n"
    "the end of input (Ctrl+D) ends the quiz early. Entries answered wrong come again\n"
    "at the end until they were right once; only the first answer goes into the\n"
    "statistics.\n"
    "\n"
    "Status: 0 saved (or nothing to save), 1 the data are in the recovery copy\n"
    "instead of the file (stopped, file changed meanwhile), 2 error.\n");

// The help, with a line for each row of the mode table.
std::string hilfe_text() {
    std::string zeilen;
    for (const Lernmodus& m : LERNMODI)
        if (!m.ganze_lektion) zeilen += "  " + pad_right(lern_option(m), 15) + " " + _(m.tool_text) + "\n";
    return tool_format(_(HELP), zeilen.c_str());
}

// The data are code page 437 here and UTF-8 on the way out; the texts come from the catalog
// as UTF-8. Only the line ends are our own; any other control byte comes from the data and
// is shown as its glyph.
std::string utf8(const std::string& cp437) {
    std::string out;
    std::size_t a = 0;
    for (std::size_t lf; (lf = cp437.find('\n', a)) != std::string::npos; a = lf + 1)
        out += cp437_to_utf8(cp437.substr(a, lf - a)) + "\n";
    return out + cp437_to_utf8(cp437.substr(a));
}

void aus(const std::string& cp437) { std::fputs(utf8(cp437).c_str(), stdout); }

// A text in UTF-8, as the catalog gives it and tool_format fills it in.
void sag(const std::string& text) { std::fputs(text.c_str(), stdout); }

void fehler(const std::string& text) { std::fprintf(stderr, "vokabel-tool: learn: %s\n", text.c_str()); }

// A file name or a typed line, which come as UTF-8, among code page 437 texts.
std::string cp(const std::string& utf8_text) { return utf8_to_cp437(utf8_text).text; }

// Such a name as it is shown: only characters code page 437 has, as their glyphs.
std::string gezeigt(const std::string& utf8_text) { return utf8(cp(utf8_text)); }

std::string zahl(long n) { return std::to_string(n); }

// --- Signals: Ctrl+C, a hangup, TERM and the like end the run with the recovery copy. They
// are held all the time and let through only while the run waits for input, so a save is
// never cut and no signal slips in between the last look and the wait.

volatile sig_atomic_t gestoppt = 0;
void auf_signal(int sig) { gestoppt = sig; }
sigset_t warte_maske;  // the mask while waiting for input


void signale_halten() {
    sigset_t halten;
    sigemptyset(&halten);
    for_each_stop_signal([&](int sig) {
        sigaddset(&halten, sig);
        struct sigaction sa {};
        sa.sa_handler = auf_signal;  // no SA_RESTART: the wait for input must end
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    });
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);  // over a file-size limit the save fails with its reason
    sigprocmask(SIG_BLOCK, &halten, &warte_maske);
    for_each_stop_signal([](int sig) { sigdelset(&warte_maske, sig); });
}

// A signal that came together with input stays pending, since the wait returned for the
// input; it counts all the same.
void wartende_signale() {
    sigset_t da;
    if (sigpending(&da) != 0) return;
    for_each_stop_signal([&](int sig) {
        if (sigismember(&da, sig)) gestoppt = sig;
    });
}

// --- Input, line by line.

enum class Gelesen { Zeile, Ende, Signal };

KeyDecoderConfig tasten_config() {
    KeyDecoderConfig c;
    c.stream = true;  // keys are decoded read by read, without waiting for more
    return c;
}

struct Leser {
    std::string puffer;
    bool ende = false;
    bool echo = false;  // in a pipe the answers are shown, so the output reads like a session
    bool tasten = false;  // a terminal in single-key mode: grades and choices take one key
    KeyDecoder tasten_decoder{tasten_config()};
};

// Waits for input or a signal and appends what came to the buffer; false on a signal.
bool warte_und_lies(Leser& l) {
    struct pollfd pfd {0, POLLIN, 0};
    const int r = ppoll(&pfd, 1, nullptr, &warte_maske);
    wartende_signale();
    if (gestoppt) return false;
    if (r < 0) {
        if (errno != EINTR) l.ende = true;
        return true;
    }
    char buf[4096];
    const ssize_t n = ::read(0, buf, sizeof buf);
    if (n > 0)
        l.puffer.append(buf, std::size_t(n));
    else if (n == 0 || errno != EINTR)
        l.ende = true;
    return true;
}

Gelesen lies_zeile(Leser& l, std::string& zeile);

// A typed line in the middle of single keys: the terminal edits and echoes it as usual.
Gelesen lies_zeile_getippt(Leser& l, std::string& zeile) {
    console_keys_off();
    l.tasten = false;
    const Gelesen g = lies_zeile(l, zeile);
    l.tasten = console_keys_on();
    return g;
}

Gelesen lies_zeile(Leser& l, std::string& zeile) {
    if (l.tasten) return lies_zeile_getippt(l, zeile);
    std::fflush(stdout);
    for (;;) {
        const std::size_t lf = l.puffer.find('\n');
        if (lf != std::string::npos || (l.ende && !l.puffer.empty())) {
            const std::size_t n = lf == std::string::npos ? l.puffer.size() : lf;
            zeile = l.puffer.substr(0, n);
            l.puffer.erase(0, lf == std::string::npos ? n : n + 1);
            if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
            if (l.echo) aus(cp(zeile) + "\n");  // as glyphs: typed text never drives the terminal
            return Gelesen::Zeile;
        }
        if (l.ende) return Gelesen::Ende;
        if (gestoppt || !warte_und_lies(l)) return Gelesen::Signal;
    }
}

// One key in single-key mode, as the program's key decoder reads it: a key that sends
// several bytes (an arrow, a function key, a letter beyond ASCII) is one key. Keys typed
// ahead stay for the next read; Ctrl+D ends the input.
const uint16_t STRG_D = make_key(pc_scan_code_for('d'), 4);

Gelesen lies_taste(Leser& l, uint16_t& taste) {
    std::fflush(stdout);
    for (;;) {
        for (const char c : l.puffer) l.tasten_decoder.feed(static_cast<uint8_t>(c), 0);
        l.puffer.clear();
        l.tasten_decoder.idle();  // what one read brought is whole
        if (l.tasten_decoder.next(&taste)) {
            if (taste != STRG_D) return Gelesen::Zeile;
            l.ende = true;
            return Gelesen::Ende;
        }
        if (l.ende) return Gelesen::Ende;
        if (gestoppt || !warte_und_lies(l)) return Gelesen::Signal;
    }
}

// --- The options.

// How learn chooses: by the review log's schedule, the daily portion, or a row of LERNMODI
// (learn.h), whose option is "--" and its name; the whole lesson is --lesson alone.
enum class LernModus { Plan, Heute, Zeile };

struct Optionen {
    std::string datei;
    LernModus modus = LernModus::Plan;
    const Lernmodus* zeile = nullptr;  // with LernModus::Zeile
    long heute = 20;
    long neu = 20;  // new entries a day in the schedule
    int frage = 1;  // the language typed
    bool mischen = false;
    uint32_t seed = 0;
    bool seed_da = false;
    bool tolerant = false;
    bool probe = false;
    bool lektion = false;
    enum class Weise { Tippen, Karten, Wahl } weise = Weise::Tippen;  // how an answer is given
    bool sprechen = false;
};

bool zahl_lesen(const std::string& text, long min, long max, long* out) {
    long long v = 0;
    if (zahl_aus_text(text.c_str(), min, max, &v) != ZahlText::Ok) return false;
    *out = long(v);
    return true;
}

// 0 when the options are good, else the exit status (help given or a usage error).
int optionen_lesen(const std::vector<std::string>& args, Optionen& o, bool* hilfe) {
    *hilfe = false;
    ToolArgs a;
    // One flag for each selection mode but the whole lesson, which is --lesson alone.
    static const std::vector<std::pair<std::string, const Lernmodus*>> modus_optionen = [] {
        std::vector<std::pair<std::string, const Lernmodus*>> v;
        for (const Lernmodus& m : LERNMODI)
            if (!m.ganze_lektion) v.emplace_back(lern_option(m), &m);
        return v;
    }();
    std::vector<ToolOption> bekannt = {{"--today", 1},    {"--lesson", 1},   {"--ask", 1},    {"--shuffle", 0},
                                       {"--seed", 1},     {"--tolerant", 0}, {"--dry-run", 0}, {"--new", 1},
                                       {"--today-is", 1}, {"--cards", 0},    {"--choice", 0}, {"--speak", 0}};
    for (const auto& [name, m] : modus_optionen) bekannt.push_back({name.c_str(), 0});
    if (!tool_parse_args("learn", args, bekannt, a)) return TOOL_ERROR;
    if (a.help) {
        *hilfe = true;
        return TOOL_OK;
    }
    if (a.positional.size() != 1) {
        fehler(_("name one vocabulary file (see 'vokabel-tool learn --help')"));
        return TOOL_ERROR;
    }
    o.datei = a.positional[0];
    int gewaehlt = 0;
    if (a.has("--today")) {
        o.modus = LernModus::Heute;
        ++gewaehlt;
    }
    for (const auto& [name, m] : modus_optionen)
        if (a.has(name.c_str())) {
            o.modus = LernModus::Zeile;
            o.zeile = m;
            ++gewaehlt;
        }
    if (gewaehlt > 1) {
        fehler(_("one selection at a time (--lesson goes with any of them)"));
        return TOOL_ERROR;
    }
    if (a.has("--today") && !zahl_lesen(a.value("--today"), 1, 1000000000L, &o.heute)) {
        fehler(_("--today needs a number of 1 or more"));
        return TOOL_ERROR;
    }
    if (a.has("--new") && !zahl_lesen(a.value("--new"), 0, 1000000000L, &o.neu)) {
        tool_error(_("learn: --new needs a number from 0"));
        return TOOL_ERROR;
    }
    if (a.has("--today-is")) {
        long tag = 0;
        if (!review_day_parse(a.value("--today-is"), &tag)) {
            tool_error(_("learn: --today-is needs a date YYYY-MM-DD"));
            return TOOL_ERROR;
        }
        review_today_set(tag);
    }
    std::strcpy(Lektion, "-");
    if (a.has("--lesson")) {
        const Cp437Text t = utf8_to_cp437(a.value("--lesson"));
        const std::string& muster = t.text;
        if (!t.lost.empty() || t.breaks > 0) {
            fehler(_("the lesson holds a character that a vocabulary file cannot hold"));
            return TOOL_ERROR;
        }
        if (muster.empty() || muster.size() > VOK_FELD_MAX[VOK_THEMA]) {
            fehler(tool_format(_("the lesson has 1 to %ld characters, as a topic"), long(VOK_FELD_MAX[VOK_THEMA])));
            return TOOL_ERROR;
        }
        str_copy(Lektion, sizeof Lektion, muster.c_str());
        o.lektion = true;
        if (gewaehlt == 0) {
            o.modus = LernModus::Zeile;
            o.zeile = lernmodus("lesson");
        }
    }
    if (a.has("--ask")) {
        const std::string& v = a.value("--ask");
        if (v != "1" && v != "2") {
            fehler(_("--ask takes 1 or 2"));
            return TOOL_ERROR;
        }
        o.frage = v[0] - '0';
    }
    o.mischen = a.has("--shuffle") || a.has("--seed");
    if (a.has("--seed")) {
        long s = 0;
        if (!zahl_lesen(a.value("--seed"), 0, 4294967295L, &s)) {
            fehler(_("--seed needs a number from 0 to 4294967295"));
            return TOOL_ERROR;
        }
        o.seed = uint32_t(s);
        o.seed_da = true;
    }
    if (a.has("--cards") && a.has("--choice")) {
        tool_error(_("learn: --cards or --choice, not both"));
        return TOOL_ERROR;
    }
    if (a.has("--cards")) o.weise = Optionen::Weise::Karten;
    if (a.has("--choice")) o.weise = Optionen::Weise::Wahl;
    o.sprechen = a.has("--speak");
    o.tolerant = a.has("--tolerant");
    o.probe = a.has("--dry-run");
    return TOOL_OK;
}

// --- The run.

struct Zaehler {
    long gefragt = 0, richtig = 0, falsch = 0, fast = 0;
};

struct LektionVor {
    bool operator()(const std::string& a, const std::string& b) const { return tool_lektion_vor(a, b); }
};

struct Posten {
    DUMMY* e;
    bool erst;  // the first answer, the only one that counts
};

struct Lauf {
    const Optionen& o;
    std::deque<Posten> offen;
    long gesamt = 0;        // entries selected
    long wiederholt = 0;    // answers given again
    Zaehler summe;
    std::map<std::string, Zaehler, LektionVor> je_lektion;
    std::map<DUMMY*, DUMMY> vorher;  // each entry as it was before its first answer
    // The last verdict, which "!" takes back while it was wrong.
    bool letztes_falsch = false;
    Posten letztes{nullptr, false};
    // The schedule from the review log, and the log this run appends to (none in a dry run).
    Schedule plan;
    ReviewLogWriter log;
    bool log_schreiben = false;
    // The last answer's line waits for the next answer, since "+" and "!" may still change
    // its verdict.
    struct Wartend {
        bool da = false;
        std::string stamp;
        ReviewAnswer a{};
        DUMMY* e = nullptr;
    } wartend;
    uint64_t zufall = 0;  // the draw of the multiple-choice answers
    explicit Lauf(const Optionen& opt) : o(opt) {}
};

// The waiting line goes into the log and the schedule.
void protokoll_schreiben(Lauf& l) {
    if (!l.wartend.da) return;
    l.wartend.da = false;
    const ReviewAnswer& a = l.wartend.a;
    if (const long n = schedule_number(l.plan, l.wartend.e); n >= 0)
        schedule_answer(l.plan, std::size_t(n), a.asked, l.plan.today, a.rating, a.repeat);
    if (!l.log_schreiben || l.log.failed) return;
    if (!review_log_append(l.log, review_log_line(l.wartend.stamp, a)))
        tool_error(_("learn: cannot write the review log %s (%s); the quiz goes on without it"), l.log.path.c_str(),
                   l.log.why.c_str());
}

void protokollieren(Lauf& l, DUMMY* e, Rating rating, bool wiederholung) {
    protokoll_schreiben(l);
    l.wartend.da = true;
    l.wartend.stamp = review_log_stamp_now();
    l.wartend.a = ReviewAnswer{l.o.frage, e->Sprache1, e->Artikel1, e->Art, rating, wiederholung};
    l.wartend.e = e;
}

// "+": the last answer was right and easy.
void leicht(Lauf& l) {
    if (!l.wartend.da || l.wartend.a.rating != Rating::Good) {
        sag(_("  Nothing to mark as easy.\n"));
        return;
    }
    l.wartend.a.rating = Rating::Easy;
    sag(_("  Marked as easy for the schedule.\n"));
}

// A file without its first line names no languages; they are then called by their number.
std::string gefragte_sprache(const Optionen& o) {
    const char* name = o.frage == 2 ? ::Sprache2 : ::Sprache1;
    return name[0] ? std::string(name) : std::string(o.frage == 2 ? _("language 2") : _("language 1"));
}

// The word of language 1 with its article, spoken without waiting: when it is shown (language
// 2 asked) or when the answer is solved (language 1 asked).
void sprechen(const Lauf& l, const DUMMY* e, bool gezeigt) {
    if (!l.o.sprechen || gezeigt != (l.o.frage == 2)) return;
    speak_play(utf8(vok_mit_artikel(e->Artikel1, e->Sprache1)), speak_voice_for(::Sprache1));
}

void frage_zeigen(const Lauf& l, const Posten& p) {
    DUMMY* e = p.e;
    const std::string kopf =
        p.erst ? tool_format(_("%ld/%ld, %ld wrong"), l.summe.gefragt + 1, l.gesamt, l.summe.falsch)
               : tool_format(_("Repeat %ld/%ld, %ld wrong"), l.wiederholt + 1, l.wiederholt + long(l.offen.size()),
                             l.summe.falsch);
    const bool zeig1 = l.o.frage == 2;
    sag("\n" + kopf + "\n");
    aus("  " + vok_mit_artikel(zeig1 ? e->Artikel1 : e->Artikel2, zeig1 ? e->Sprache1 : e->Sprache2) + "\n");
    sprechen(l, e, true);
}

void zaehle(Lauf& l, DUMMY* e, long Zaehler::*feld, long um) {
    l.summe.*feld += um;
    l.je_lektion[e->Thema].*feld += um;
}

// "!": the last answer was right after all.
void zuruecknehmen(Lauf& l) {
    if (!l.letztes_falsch) {
        sag(_("  Nothing to take back.\n"));
        return;
    }
    DUMMY* e = l.letztes.e;
    // The entry went to the back of the queue with its wrong answer; it is done now.
    for (auto it = l.offen.end(); it != l.offen.begin();) {
        --it;
        if (it->e == e) {
            l.offen.erase(it);
            break;
        }
    }
    if (l.letztes.erst) {
        BucheAntwort(e, l.vorher[e], true);
        zaehle(l, e, &Zaehler::falsch, -1);
        zaehle(l, e, &Zaehler::richtig, 1);
    }
    if (l.wartend.da && l.wartend.e == e) l.wartend.a.rating = Rating::Good;
    l.letztes_falsch = false;
    const bool frage2 = l.o.frage == 2;
    sag(tool_format(_("  Taken back: %s counts as right.\n"),
                    utf8(vok_mit_artikel(frage2 ? e->Artikel2 : e->Artikel1, frage2 ? e->Sprache2 : e->Sprache1)).c_str()));
}

enum class Ende { Fertig, Eingabe, Signal };

// One answer as typed, in code page 437.
struct Antwort {
    std::string wort, artikel;
    bool lesbar = true;  // false: it holds a character that code page 437 lacks, so no entry can
};

enum class Beantwortet { Antwort, Zurueck, Leicht, Ende, Signal };

// Reads the word and, where the asked side has one, the article. "!" as the word takes back.
Beantwortet antwort_lesen(Leser& leser, const std::string& sprache, bool mit_artikel_frage, Antwort& a) {
    sag(tool_format(_("%s word: "), utf8(sprache).c_str()));
    std::string roh;
    Gelesen g = lies_zeile(leser, roh);
    if (g != Gelesen::Zeile) return g == Gelesen::Ende ? Beantwortet::Ende : Beantwortet::Signal;
    Cp437Text t = utf8_to_cp437(roh);
    if (getrimmt(t.text) == "!") return Beantwortet::Zurueck;
    if (getrimmt(t.text) == "+") return Beantwortet::Leicht;
    a.wort = t.text;
    a.lesbar = t.lost.empty();
    if (!mit_artikel_frage) return Beantwortet::Antwort;
    sag(tool_format(_("%s article: "), utf8(sprache).c_str()));
    g = lies_zeile(leser, roh);
    if (g != Gelesen::Zeile) return g == Gelesen::Ende ? Beantwortet::Ende : Beantwortet::Signal;
    t = utf8_to_cp437(roh);
    a.artikel = t.text;
    a.lesbar = a.lesbar && t.lost.empty();
    return Beantwortet::Antwort;
}

// The verdict, the typed answer beside the right one.
void urteil_zeigen(const Antwort& a, bool mit_artikel_frage, const std::string& loesung, bool exakt,
                   const std::string& fast, bool richtig) {
    std::string getippt = getrimmt(a.wort);
    if (mit_artikel_frage && !getrimmt(a.artikel).empty()) getippt = getrimmt(a.artikel) + " " + getippt;
    const std::string a_ = getippt.empty() ? std::string(_("(nothing)")) : utf8(getippt);
    if (exakt)
        sag(tool_format(_("  right:        %s   (answer: %s)\n"), a_.c_str(), utf8(loesung).c_str()));
    else if (!fast.empty())
        sag(tool_format(richtig ? _("  nearly right: %s   (right: %s), counts as right\n")
                                : _("  nearly right: %s   (right: %s), counts as wrong\n"),
                        a_.c_str(), utf8(fast).c_str()));
    else
        sag(tool_format(_("  wrong:        %s   (answer: %s)\n"), a_.c_str(), utf8(loesung).c_str()));
}

// One judged answer: the counters (the first answer only), the log, the repeat at the end.
void buchen(Lauf& l, const Posten& p, bool richtig, Rating rating, bool fast) {
    DUMMY* e = p.e;
    protokollieren(l, e, rating, !p.erst);
    if (p.erst) {
        l.vorher[e] = *e;
        BucheAntwort(e, *e, richtig);
        zaehle(l, e, &Zaehler::gefragt, 1);
        zaehle(l, e, richtig ? &Zaehler::richtig : &Zaehler::falsch, 1);
        if (fast) zaehle(l, e, &Zaehler::fast, 1);
    } else {
        ++l.wiederholt;
    }
    if (!richtig) l.offen.push_back({e, false});  // again at the end
    l.letztes = p;
    l.letztes_falsch = !richtig;
}

// A line that is one of the digits 1 to n; 0 for anything else.
int ziffer(const std::string& zeile, int n) {
    const std::string t = getrimmt(zeile);
    return t.size() == 1 && t[0] >= '1' && t[0] < char('1' + n) ? t[0] - '0' : 0;
}

// One of the digits 1 to n after the prompt (UTF-8), asked again until it comes: in a terminal
// in single-key mode the digit's key alone, else a line of it.
Gelesen ziffer_lesen(Leser& leser, const std::string& frage, int n, int& wahl) {
    for (wahl = 0; wahl == 0;) {
        sag(frage);
        if (!leser.tasten) {
            std::string zeile;
            if (const Gelesen g = lies_zeile(leser, zeile); g != Gelesen::Zeile) return g;
            wahl = ziffer(zeile, n);
            continue;
        }
        uint16_t taste = 0;
        if (const Gelesen g = lies_taste(leser, taste); g != Gelesen::Zeile) return g;
        const char c = static_cast<char>(key_char(taste));
        if (key_scan(taste) != 0 && c > ' ' && c < 0x7f) {
            sag(std::string(1, c));  // the key as typed, since the terminal does not echo it
            wahl = ziffer(std::string(1, c), n);
        }
        sag("\n");
    }
    return Gelesen::Zeile;
}

// The card turns: on a line in a pipe, on Return or Space in a terminal.
Gelesen umdrehen(Leser& leser) {
    if (!leser.tasten) {
        sag(_("  (Return: turn the card) "));
        std::string zeile;
        return lies_zeile(leser, zeile);
    }
    sag(_("  (Return or Space: turn the card) "));
    for (;;) {
        uint16_t taste = 0;
        if (const Gelesen g = lies_taste(leser, taste); g != Gelesen::Zeile) return g;
        if (taste == KEY_RETURN || taste == KEY_CTRL_RETURN || taste == key_for_char(' ')) break;
    }
    sag("\n");
    return Gelesen::Zeile;
}

Beantwortet beantwortet(Gelesen g) { return g == Gelesen::Ende ? Beantwortet::Ende : Beantwortet::Signal; }

// A flip card: the answer is shown when the card is turned, then the learner grades it.
Beantwortet karte(Lauf& l, Leser& leser, const Posten& p) {
    DUMMY* e = p.e;
    const bool frage2 = l.o.frage == 2;
    if (const Gelesen g = umdrehen(leser); g != Gelesen::Zeile) return beantwortet(g);
    aus("  " + vok_mit_artikel(frage2 ? e->Artikel2 : e->Artikel1, frage2 ? e->Sprache2 : e->Sprache1) + "   (" +
        e->Art + ", " + e->Thema + ")\n");
    sprechen(l, e, false);
    int note = 0;
    if (const Gelesen g = ziffer_lesen(leser, _("  1 again, 2 hard, 3 good, 4 easy: "), 4, note); g != Gelesen::Zeile)
        return beantwortet(g);
    l.offen.pop_front();
    buchen(l, p, note > 1, Rating(note), false);
    return Beantwortet::Antwort;
}

// Multiple choice: the four answers drawn, one right.
Beantwortet wahl(Lauf& l, Leser& leser, const Posten& p, const std::vector<std::string>& antworten, int richtig) {
    for (std::size_t i = 0; i < antworten.size(); ++i) aus("  " + zahl(long(i + 1)) + ") " + antworten[i] + "\n");
    int gewaehlt = 0;
    if (const Gelesen g = ziffer_lesen(leser, "  1-4: ", 4, gewaehlt); g != Gelesen::Zeile) return beantwortet(g);
    l.offen.pop_front();
    const bool ok = gewaehlt == richtig;
    buchen(l, p, ok, ok ? Rating::Good : Rating::Again, false);
    if (ok)
        sag(tool_format(_("  right:        %s\n"), utf8(antworten[std::size_t(richtig - 1)]).c_str()));
    else
        sag(tool_format(_("  wrong:        %s   (answer: %s)\n"), utf8(antworten[std::size_t(gewaehlt - 1)]).c_str(),
                        utf8(antworten[std::size_t(richtig - 1)]).c_str()));
    sprechen(l, p.e, false);
    return Beantwortet::Antwort;
}

Ende abfragen(Lauf& l, Leser& leser) {
    const bool frage2 = l.o.frage == 2;
    const std::string sprache = gefragte_sprache(l.o);
    while (!l.offen.empty()) {
        const Posten p = l.offen.front();
        DUMMY* e = p.e;
        char* wort = frage2 ? e->Sprache2 : e->Sprache1;
        char* artikel = frage2 ? e->Artikel2 : e->Artikel1;
        const bool mit_artikel_frage = artikel[0] != '-';

        frage_zeigen(l, p);
        // Cards, or a choice where the file has enough others to draw from; else typed.
        std::vector<std::string> antworten;
        int richtig_an = 0;
        const bool karten = l.o.weise == Optionen::Weise::Karten;
        if (karten || (l.o.weise == Optionen::Weise::Wahl && lern_wahl(e, l.o.frage, l.zufall, antworten, &richtig_an))) {
            const Beantwortet b = karten ? karte(l, leser, p) : wahl(l, leser, p, antworten, richtig_an);
            if (b == Beantwortet::Ende) return Ende::Eingabe;
            if (b == Beantwortet::Signal) return Ende::Signal;
            continue;
        }
        Antwort a;
        switch (antwort_lesen(leser, sprache, mit_artikel_frage, a)) {
        case Beantwortet::Ende: return Ende::Eingabe;
        case Beantwortet::Signal: return Ende::Signal;
        case Beantwortet::Zurueck: zuruecknehmen(l); continue;  // then the same question again
        case Beantwortet::Leicht: leicht(l); continue;
        case Beantwortet::Antwort: break;
        }
        l.offen.pop_front();

        // The program's verdict; an answer with a character no entry can hold is wrong anyway.
        std::vector<char> w(a.wort.begin(), a.wort.end()), art(a.artikel.begin(), a.artikel.end());
        w.push_back(0);
        art.push_back(0);
        const bool exakt = BewerteAntwort(wort, artikel, w.data(), art.data()) == 1 && a.lesbar;
        const std::string fast = exakt || !a.lesbar ? "" : lern_fast_richtig(wort, artikel, a.wort, a.artikel);
        const bool richtig = exakt || (l.o.tolerant && !fast.empty());
        // For the schedule a near miss was remembered, whatever the counters make of it.
        buchen(l, p, richtig, exakt ? Rating::Good : !fast.empty() ? Rating::Hard : Rating::Again, !fast.empty());
        urteil_zeigen(a, mit_artikel_frage, vok_mit_artikel(artikel, wort), exakt, fast, richtig);
        sprechen(l, e, false);
    }
    return Ende::Fertig;
}

// What the schedule holds for the coming days, among the entries the lesson setting lets
// through.
std::string faellig_zeile(const Lauf& l) {
    long morgen = 0, woche = 0;
    const Schedule& p = l.plan;
    for (std::size_t i = 0; i < p.entries.size(); ++i) {
        const FsrsState& c = p.cards[2 * i + std::size_t(l.o.frage - 1)].fsrs;
        if (c.is_new() || !in_lektion(p.entries[i])) continue;
        morgen += c.due_day() <= p.today + 1;
        woche += c.due_day() <= p.today + 7;
    }
    return tool_format(_("Due tomorrow: %ld, in the next 7 days: %ld\n"), morgen, woche);
}

void zusammenfassung(const Lauf& l, Ende ende) {
    std::string out = "\n";
    if (ende != Ende::Fertig) {
        long nicht = 0, wieder = 0;
        for (const Posten& p : l.offen) (p.erst ? nicht : wieder) += 1;
        out += tool_format(ende == Ende::Signal ? _("Stopped: %ld not asked, %ld not repeated.\n")
                                                : _("Ended early: %ld not asked, %ld not repeated.\n"),
                           nicht, wieder);
    }
    const Zaehler& s = l.summe;
    out += tool_format(_("Result: %ld asked, %ld right at once, %ld wrong, %ld nearly right\n"), s.gefragt, s.richtig,
                       s.falsch, s.fast);
    if (!l.je_lektion.empty()) {
        const std::string koepfe[4] = {_("asked"), _("right at once"), _("wrong"), _("nearly right")};
        const std::string lektion = _("Lesson");
        std::size_t breite = utf8_columns(lektion);
        for (const auto& [thema, z] : l.je_lektion) breite = std::max(breite, thema.size());  // a column a byte
        out += "  " + pad_right(lektion, breite);
        for (const std::string& k : koepfe) out += "  " + k;
        out += "\n";
        for (const auto& [thema, z] : l.je_lektion) {
            const long werte[4] = {z.gefragt, z.richtig, z.falsch, z.fast};
            out += "  " + pad_right(utf8(thema), breite);
            for (int i = 0; i < 4; ++i) out += "  " + pad_left(zahl(werte[i]), utf8_columns(koepfe[i]));
            out += "\n";
        }
    }
    sag(out + faellig_zeile(l));
}

// --- Loading and saving.

bool laden(const std::string& name) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) {
        const int err = errno;
        fehler(err == ENOENT   ? tool_format(_("%s: no such file"), gezeigt(name).c_str())
               : err == EACCES ? tool_format(_("%s: no permission to read it"), gezeigt(name).c_str())
                               : gezeigt(name) + ": " + gezeigt(std::strerror(err)));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        fehler(tool_format(_("%s: not a regular file"), gezeigt(name).c_str()));
        return false;
    }
    if (ReadVokFile(name.c_str(), VokReadInto::new_list) < 0) {
        fehler(tool_format(_("%s: cannot be read"), gezeigt(name).c_str()));
        return false;
    }
    // What the reader left out would be missing after the save; the save keeps the file as
    // it was in NAME.orig, and the learner is told.
    const VokReadStats st_lesen = vok_file_last_read_stats();
    const bool gekuerzt = st_lesen.lines_skipped > 0 || st_lesen.fields_cut > 0;
    if (gekuerzt)
        fehler(tool_format(_("%s: %s skipped, %s cut (details: vokabel-tool check %s)"), gezeigt(name).c_str(),
                           tool_format(ngettext("%ld line", "%ld lines", st_lesen.lines_skipped),
                                       st_lesen.lines_skipped).c_str(),
                           tool_format(ngettext("%ld text", "%ld texts", st_lesen.fields_cut),
                                       st_lesen.fields_cut).c_str(),
                           gezeigt(name).c_str()));
    return true;
}

// Where the work goes when it must not go into the file.
int sicherungskopie() {
    std::string kopie, why;
    if (!vok_write_recovery(Aktuelles_File, &kopie, &why)) {
        fehler(tool_format(_("no recovery copy written: %s"), utf8(why).c_str()));
        return TOOL_ERROR;
    }
    fehler(tool_format(_("the statistics of this run are in %s"), gezeigt(kopie).c_str()));
    return TOOL_FOUND;
}

int sichern(const Optionen& o, Ende ende) {
    if (o.probe) {
        sag(_("Dry run: nothing saved.\n"));
        return ende == Ende::Signal ? TOOL_FOUND : TOOL_OK;
    }
    if (Anzahl_Changes <= 0) return ende == Ende::Signal ? TOOL_FOUND : TOOL_OK;
    // A stop signal: the learner did not choose to save.
    if (ende == Ende::Signal) return sicherungskopie();
    VokSaveInfo info;
    switch (vok_save(Aktuelles_File, false, &info)) {
    case VOK_SAVE_OK:
        if (!info.note.empty()) fehler(utf8(info.note));
        if (!info.orig.empty()) fehler(tool_format(_("the file as it was read is in %s"), gezeigt(info.orig).c_str()));
        sag(tool_format(_("Saved: %s\n"), gezeigt(Aktuelles_File).c_str()));
        return TOOL_OK;
    case VOK_SAVE_CHANGED:
        // Another program saved it meanwhile: its work stays, ours goes beside it.
        fehler(tool_format(_("%s has changed since it was read and is not written over"),
                           gezeigt(Aktuelles_File).c_str()));
        return sicherungskopie();
    default:
        fehler(tool_format(_("%s not saved: %s"), gezeigt(Aktuelles_File).c_str(), utf8(info.why).c_str()));
        sicherungskopie();
        return TOOL_ERROR;
    }
}

// The run on a loaded file, while it is locked.
int lernen(Optionen& o) {
    Richtung = o.frage == 2 ? 1 : 0;
    Lauf l(o);
    const std::string log_name = review_log_name(Aktuelles_File);
    std::string why;
    LearnerRefit refit;
    if (!learner_schedule(l.plan, Aktuelles_File, review_today(), &why, &refit, !o.probe))
        tool_error(_("learn: cannot read the review log %s (%s); every entry counts as new"), log_name.c_str(),
                   why.c_str());
    if (refit.done) {
        const std::string weights_name = learner_weights_name(Aktuelles_File);
        sag(tool_format(_("Weights fitted anew to %zu reviews (log loss %.4f with the defaults, %.4f now).\n"),
                        refit.fit.reviews, refit.fit.loss_before, refit.fit.loss_after));
        if (!refit.write_why.empty())
            fehler(tool_format(_("cannot write %s (%s); the fitted weights hold for this run only"),
                               gezeigt(weights_name).c_str(), refit.write_why.c_str()));
    }
    l.log.path = log_name;
    l.log_schreiben = !o.probe;
    std::vector<DUMMY*> liste =
        o.modus == LernModus::Plan    ? lern_plan(l.plan, o.frage, o.neu)
        : o.modus == LernModus::Heute ? lern_heute(o.heute)
                                      : lern_auswahl(*o.zeile);
    if (o.mischen) {
        if (!o.seed_da) o.seed = uint32_t(std::random_device{}());
        lern_mischen(liste, o.seed);
    }
    for (DUMMY* e : liste) l.offen.push_back({e, true});
    l.zufall = o.seed_da ? o.seed : uint64_t(std::random_device{}());
    const bool zu_wenige = o.weise == Optionen::Weise::Wahl && lern_wahl_zu_wenige();
    if (zu_wenige) tool_error(_("learn: fewer than four entries to choose from: the answers are typed"));
    // A card is graded and a choice is made by number: "!" takes back only a typed answer.
    const bool getippt = o.weise == Optionen::Weise::Tippen || zu_wenige;
    l.gesamt = long(liste.size());
    if (liste.empty()) {
        sag(_("No matching entries.\n") + faellig_zeile(l));
        return TOOL_OK;
    }
    // Two lines, so that each fits an 80-column terminal.
    sag(tool_format(ngettext("%ld entry, %s is asked.\n", "%ld entries, %s is asked.\n", l.gesamt), l.gesamt,
                    utf8(gefragte_sprache(o)).c_str()));
    sag(getippt ? _("\"!\" takes back the last verdict, Ctrl+D ends.\n") : _("Ctrl+D ends.\n"));

    Leser leser;
    leser.echo = !::isatty(0);
    // In a terminal a card turns and a grade or a choice is made with one key.
    struct TastenAus {
        ~TastenAus() { console_keys_off(); }  // on every way out
    } tasten_aus;
    leser.tasten = !getippt && !leser.echo && console_keys_on();
    const Ende ende = abfragen(l, leser);
    console_keys_off();  // the terminal as it was, before the summary and the save
    protokoll_schreiben(l);
    review_log_close(l.log);
    if (o.sprechen) speak_finish();  // the last word may still be playing
    zusammenfassung(l, ende);
    const int status = sichern(o, ende);
    std::fflush(stdout);
    return status;
}

}  // namespace

int tool_learn(const std::vector<std::string>& args) {
    Optionen o;
    bool hilfe = false;
    if (const int r = optionen_lesen(args, o, &hilfe); r != TOOL_OK || hilfe) {
        if (hilfe) sag(hilfe_text());
        return r;
    }
    if (o.datei.size() >= sizeof Aktuelles_File) {
        fehler(_("file name too long"));
        return TOOL_ERROR;
    }
    signale_halten();
    str_copy(Aktuelles_File, sizeof Aktuelles_File, o.datei.c_str());
    // A running vokabel on the same file would later save over our statistics, or we over
    // its work. A dry run only looks; a real run holds the lock until it ends.
    long halter = o.probe ? vok_lock_holder(Aktuelles_File) : 0;
    std::string sperre;
    if (!o.probe && vok_lock(Aktuelles_File, &halter, false, &sperre) != VOK_LOCK_HELD) halter = 0;
    if (halter > 0) {
        fehler(tool_format(_("%s is open in a running vokabel (or vokabel-tool learn), process %ld; end it there first"),
                           gezeigt(o.datei).c_str(), halter));
        return TOOL_ERROR;
    }
    if (!sperre.empty())
        fehler(tool_format(_("lock file %s %s: it is not used; before the save the file is checked for changes"),
                           gezeigt(vok_lock_name(Aktuelles_File)).c_str(), utf8(sperre).c_str()));
    // The work of an earlier run that ended without saving is taken in by the program first.
    if (!o.probe)
        if (const std::vector<VokRecoveryCopy> kopien = vok_find_recoveries(Aktuelles_File); !kopien.empty()) {
            fehler(tool_format(_("%s has a recovery copy with other content, %s; take it in first with vokabel %s"),
                               gezeigt(o.datei).c_str(), gezeigt(kopien.front().path).c_str(), gezeigt(o.datei).c_str()));
            vok_unlock();
            return TOOL_ERROR;
        }
    const int status = laden(o.datei) ? lernen(o) : TOOL_ERROR;
    vok_unlock();
    return status;
}
