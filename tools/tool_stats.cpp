// stats: per lesson, how many entries each learning selection would ask.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "learn.h"
#include "tool_learn_auswahl.h"
#include "tool.h"
#include "tool_common.h"
#include "tool_stats_schedule.h"
#include "tool_text.h"
#include "util.h"
#include "vok_db.h"
#include "state.h"

namespace {

const char HELP[] = N_(
    "Usage: vokabel-tool stats FILE [--lesson PATTERN] [--schedule [--ask 1|2] [--today-is YYYY-MM-DD]]\n"
    "\n"
    "Counts the entries of the vocabulary file FILE per lesson (the entries' topic): all\n"
    "entries, and those that each selection of learn takes (%s).\n"
    "A bar per lesson shows the entries answered right last time (#), wrong last time (!)\n"
    "and never asked (.), scaled to the largest lesson.\n"
    "\n"
    "  --lesson PATTERN  only the lessons whose topic matches PATTERN, with the wildcards\n"
    "                    of the program's lesson setting: ? one character, # a letter,\n"
    "                    @ a digit, * one character or more; letters in either case,\n"
    "                    but exactly in the text after a *. Without *, the pattern\n"
    "                    covers the whole topic.\n"
    "  --schedule        the schedule from the review log FILE.log instead: due today,\n"
    "                    overdue, due on each of the next 30 days, and the true retention\n"
    "                    of the last 30 days beside the desired 90 %%, in total and per\n"
    "                    lesson, and the weights used (see fit --help); --ask 1|2 the\n"
    "                    language typed (as in learn, 1 by default), --today-is a day\n"
    "                    to count from instead of today.\n");


// The columns: all entries, then one for each row of the mode table but the whole lesson
// (the lessons are the lines), in the table's order.
std::vector<const Lernmodus*> spalten_modi() {
    // Headings, counters and table rows all take their order from this list, so a new row in
    // LERNMODI appears in all three without further change.
    std::vector<const Lernmodus*> out;
    for (const Lernmodus& m : LERNMODI)
        if (!m.ganze_lektion) out.push_back(&m);
    return out;
}

// The counts of one lesson, or of all lessons together. Wrong answers have no field, as they are
// what remains: 10 entries with 3 new and 5 right leave 2 wrong.
struct Lektion_ {
    std::string thema;
    long eintraege = 0;
    std::vector<long> je_modus = std::vector<long>(spalten_modi().size());  // as spalten_modi
    long neu = 0, richtig = 0;  // for the bar: never asked, right last time
};

// The column headings; the numbers stand under them, right aligned.
std::vector<std::string> koepfe() {
    std::vector<std::string> out = {_("Entries")};
    for (const Lernmodus* m : spalten_modi()) out.push_back(_(m->tool_spalte));
    return out;
}

// name in UTF-8, breite in columns.
std::string zeile(const std::string& name, std::size_t breite, const Lektion_& l) {
    // werte must run parallel to koepfe: first all entries, then one number per mode. Each number
    // is padded to the width of its heading, so 42 under the seven columns of "Entries" gets five
    // blanks besides the two between columns.
    std::vector<long> werte = {l.eintraege};
    werte.insert(werte.end(), l.je_modus.begin(), l.je_modus.end());
    const std::vector<std::string> k = koepfe();
    std::string s = pad_right(name, breite);
    for (std::size_t i = 0; i < werte.size(); ++i) s += "  " + pad_left(std::to_string(werte[i]), utf8_columns(k[i]));
    return s + "\n";
}

}  // namespace

// Checks the options, loads the file and then either hands over to tool_stats_schedule or counts
// in one pass over the entries. The table and the bars are built in one string that is written at
// the very end.
int tool_stats(const std::vector<std::string>& args) {
    ToolArgs a;
    int status = TOOL_OK;
    if (!tool_open("stats", args, {{"--lesson", 1}, {"--schedule", 0}, {"--ask", 1}, {"--today-is", 1}},
                   tool_fill_list(_(HELP), lern_auswahl_optionen()), 1, 1,
                   N_("name one vocabulary file"), a, &status))
        return status;
    // Tested before the file is loaded, so that a wrong combination is reported without reading
    // it.
    if (!a.has("--schedule") && (a.has("--ask") || a.has("--today-is"))) {
        tool_error(_("stats: --ask and --today-is go with --schedule"));
        return TOOL_ERROR;
    }
    const bool gefiltert = a.has("--lesson");
    if (gefiltert) {
        // The pattern in code page 437, as the lesson setting holds it.
        const Cp437Text muster = utf8_to_cp437(a.value("--lesson"));
        if (!muster.lost.empty()) {
            tool_error(_("stats: the lesson '%s' holds a character code page 437 lacks"),
                       tool_shown(a.value("--lesson")).c_str());
            return TOOL_ERROR;
        }
        // Lektion is a fixed array that also needs room for the terminating NUL, so a pattern as
        // long as the array is already too long.
        if (muster.text.empty() || muster.text.size() >= sizeof Lektion) {
            tool_error(_("stats: the lesson must have 1 to %zu characters"), sizeof Lektion - 1);
            return TOOL_ERROR;
        }
        // The lesson setting is global. It is set before the hand-over below because the
        // schedule's in_lektion test gets no pattern of its own.
        str_copy(Lektion, sizeof Lektion, muster.text.c_str());
    }
    if (!tool_load(a.positional[0])) return TOOL_ERROR;
    if (a.has("--schedule")) return tool_stats_schedule(a);

    const std::vector<const Lernmodus*> modi = spalten_modi();
    std::map<std::string, Lektion_> lektionen;
    Lektion_ alle;
    for (DUMMY* e = Root.Next; e; e = e->Next) {
        // The lesson test of the complete treatment of a lesson; the other selections add
        // the same test while a lesson is set.
        if (gefiltert && !AuswahlLektion(e)) continue;
        // Makes the lesson at its first entry. The key is the topic byte for byte, so topics that
        // differ only in case get separate lines.
        Lektion_& l = lektionen[e->Thema];
        l.thema = e->Thema;
        // Each entry is counted twice, for its lesson and for the total, so the last line needs no
        // summing up.
        for (Lektion_* z : {&l, &alle}) {
            ++z->eintraege;
            // Every selection is asked on its own: an entry may count in several columns or in
            // none, and the columns need not add up to the entries.
            for (std::size_t i = 0; i < modi.size(); ++i) z->je_modus[i] += modi[i]->auswahl(e);
            const bool neu = AuswahlNotYet(e);
            z->neu += neu;
            // A never asked entry must be ruled out first, or it would pass as right merely
            // because it has no wrong last answer.
            z->richtig += !neu && !AuswahlLastFalse(e);
        }
    }
    std::vector<Lektion_> liste;
    for (auto& [name, l] : lektionen) liste.push_back(l);
    // The map is ordered by plain byte values; the printed order is that of tool_lektion_vor.
    std::sort(liste.begin(), liste.end(), [](const Lektion_& x, const Lektion_& y) { return tool_lektion_vor(x.thema, y.thema); });

    const std::string lesson = _("Lesson"), total = _("total");
    std::size_t breite = std::max(utf8_columns(lesson), utf8_columns(total));
    // Measured before the conversion to UTF-8, where an umlaut takes two bytes: "Übung" has 5
    // bytes here but 6 there.
    for (const Lektion_& l : liste) breite = std::max(breite, l.thema.size());  // one column a byte
    std::string out = pad_right(lesson, breite);
    // Grows with each heading by its width and the two blanks before it, so that the rule ends
    // where the last column does.
    std::size_t striche = breite;
    for (const std::string& k : koepfe()) {
        out += "  " + k;
        striche += 2 + utf8_columns(k);
    }
    out += "\n";
    for (const Lektion_& l : liste) out += zeile(cp437_to_utf8(l.thema), breite, l);
    out += std::string(striche, '-') + "\n";
    out += zeile(total, breite, alle);

    long groesste = 0;
    for (const Lektion_& l : liste) groesste = std::max(groesste, l.eintraege);
    // Without entries there is no largest lesson to scale by, and the bars and their legend are
    // left out. Every lesson in liste has at least one entry, so the shares inside the loop have a
    // whole above zero too.
    if (groesste > 0) {
        out += "\n";
        for (const Lektion_& l : liste) {
            long len = tool_share(l.eintraege, groesste, TOOL_BAR);
            if (len == 0) len = 1;  // a lesson with entries is never invisible
            // Both values are borders counted from the bar's start, not lengths, so that rounding
            // leaves no gap and the three parts add up to len. With 10 entries, 5 right, 2 wrong
            // and a len of 20 the borders are 10 and 14: ten #, four ! and six dots.
            const long richtig = tool_share(l.richtig, l.eintraege, len);
            const long bis_falsch = tool_share(l.eintraege - l.neu, l.eintraege, len);
            out += pad_right(cp437_to_utf8(l.thema), breite) + "  " + std::string(std::size_t(richtig), '#') +
                   std::string(std::size_t(bis_falsch - richtig), '!') + std::string(std::size_t(len - bis_falsch), '.') +
                   std::string(std::size_t(TOOL_BAR - len), ' ') + pad_left(std::to_string(l.eintraege), 6) + "\n";
        }
        out += std::string(breite + 2, ' ') + _("# right last time   ! wrong last time   . never asked\n");
    }
    // Only a message: the table with its zero total is still written, and the exit status depends
    // on the writing alone.
    if (gefiltert && liste.empty())
        tool_error(_("stats: no entry's topic matches '%s'"), tool_shown(a.value("--lesson")).c_str());
    return tool_write_stdout(out) ? TOOL_OK : TOOL_ERROR;
}
