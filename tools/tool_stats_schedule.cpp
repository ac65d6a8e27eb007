// stats --schedule: what the review log's schedule holds for the coming days, and how well
// the due entries were remembered lately.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>

#include "learn.h"
#include "learner_weights.h"
#include "review_log.h"
#include "schedule.h"
#include "tool_common.h"
#include "tool_stats_schedule.h"
#include "tool_text.h"
#include "state.h"

namespace {

constexpr long DAYS_AHEAD = 30;

// The figures of one lesson or of the total, for one direction of asking. The ranges overlap: what
// counts in week counts in month as well, while due_today and overdue lie outside both.
struct Figures {
    long due_today = 0, overdue = 0, week = 0, month = 0, fresh = 0;
    long due_answers = 0, due_recalled = 0;
    // One element more than the days, so that k can be the index directly; [0] stays zero, as
    // today's entries are in due_today.
    long ahead[DAYS_AHEAD + 1] = {};  // [k]: due on today + k
};

// Adds one card to the figures. A new card counts only as fresh and returns before its due day is
// asked for. With today as day 100, a card due on day 98 is overdue, 105 counts in week, month and
// ahead[5], 115 in month and ahead[15], and 131 in none of them.
void count(Figures& f, const CardSchedule& c, long today) {
    if (c.fsrs.is_new()) {
        ++f.fresh;
        return;
    }
    const long due = c.fsrs.due_day();
    f.due_today += due == today;
    f.overdue += due < today;
    f.week += due > today && due <= today + 7;
    f.month += due > today && due <= today + DAYS_AHEAD;
    // The same bounds as for month keep the index within 1 to DAYS_AHEAD; the days therefore add
    // up to month.
    if (due > today && due <= today + DAYS_AHEAD) ++f.ahead[due - today];
    f.due_answers += c.due_answers;
    f.due_recalled += c.due_recalled;
}

// format must hold exactly one conversion for a long; a text over 63 characters is cut.
std::string fmt(const char* format, long v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// 45 recalled of 50 answers give "90.0 %". Without answers there is nothing to divide by, and a
// dash shows that, unlike "0.0 %", nothing was measured.
std::string retention(const Figures& f) {
    if (f.due_answers == 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f %%", 100.0 * double(f.due_recalled) / double(f.due_answers));
    return buf;
}

// In the order of the cells in row_named, which pairs the two by index. N_ only marks the texts;
// they are translated where they are printed.
const char* const HEADS[6] = {N_("Due today"), N_("Overdue"),    N_("Next 7 days"),
                              N_("Next 30 days"), N_("New"), N_("Retention")};

// name in UTF-8, width in columns; the figures right under their headings.
std::string row_named(const std::string& name, std::size_t width, const Figures& f) {
    const std::string cells[6] = {std::to_string(f.due_today), std::to_string(f.overdue), std::to_string(f.week),
                                  std::to_string(f.month),     std::to_string(f.fresh),   retention(f)};
    std::string s = pad_right(name, width);
    for (int i = 0; i < 6; ++i) s += "  " + pad_left(cells[i], utf8_columns(_(HEADS[i])));
    return s + "\n";
}

// For lesson names, which are held in code page 437. The word for the total is UTF-8 already and
// goes to row_named directly, since a second conversion would garble its umlauts.
std::string row(const std::string& name_cp437, std::size_t width, const Figures& f) {
    return row_named(cp437_to_utf8(name_cp437), width, f);
}

}  // namespace

// Settles the language and the day first, then builds the schedule from the review log, sorts each
// entry's card into its lesson and the total, and prints the table, the coming days and the
// retention.
int tool_stats_schedule(const ToolArgs& a) {
    int asked = 1;
    if (a.has("--ask")) {
        if (a.value("--ask") != "1" && a.value("--ask") != "2") {
            tool_error(_("stats: --ask takes 1 or 2"));
            return TOOL_ERROR;
        }
        // The value is exactly "1" or "2" here, so its one digit gives the number.
        asked = a.value("--ask")[0] - '0';
    }
    if (a.has("--today-is")) {
        long day = 0;
        if (!review_day_parse(a.value("--today-is"), &day)) {
            tool_error(_("stats: --today-is needs a date YYYY-MM-DD"));
            return TOOL_ERROR;
        }
        // Must come before review_today is read for schedule_build, or the schedule would be made
        // for the real day.
        review_today_set(day);
    }
    const std::string log_name = review_log_name(a.positional[0].c_str());
    const std::string weights_name = learner_weights_name(a.positional[0].c_str());
    const LearnerWeights weights = learner_weights_read(weights_name);
    Schedule plan;
    std::string why;
    if (!schedule_build(plan, log_name, review_today(), &why, 0, weights.weights)) {
        tool_error(_("stats: cannot read the review log %s (%s)"), log_name.c_str(), why.c_str());
        return TOOL_ERROR;
    }
    const long today = plan.today;

    struct LessonBefore {
        // The map also takes two topics as one lesson when tool_lektion_vor puts neither before
        // the other; their entries then share one line under the name met first.
        bool operator()(const std::string& x, const std::string& y) const { return tool_lektion_vor(x, y); }
    };
    std::map<std::string, Figures, LessonBefore> lessons;
    // Each lesson's figures by its name as the entries hold it: the ordered map is asked
    // once a lesson, not once an entry.
    std::unordered_map<std::string_view, Figures*> by_name;
    Figures total;
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        DUMMY* e = plan.entries[i];
        if (!in_lektion(e)) continue;
        // Every entry has two cards side by side, one per language typed: entry 3 has cards 6 and
        // 7, and --ask 2 takes card 7.
        const CardSchedule& c = plan.cards[2 * i + std::size_t(asked - 1)];
        Figures*& f = by_name[std::string_view(e->Thema)];
        // Reached only for a topic spelling not met before; several spellings may lead to the same
        // figures.
        if (!f) f = &lessons[e->Thema];
        count(*f, c, today);
        count(total, c, today);
    }

    std::string out = tool_format(_("Schedule on %s, %s asked (review log: %s)\n\n"), review_day_text(today).c_str(),
                                  cp437_to_utf8(asked == 2 ? Sprache2 : Sprache1).c_str(), log_name.c_str());
    const std::string lesson = _("Lesson"), total_name = _("total");
    std::size_t width = std::max(utf8_columns(lesson), utf8_columns(total_name));
    for (const auto& [name, f] : lessons) width = std::max(width, name.size());  // a column a byte
    out += pad_right(lesson, width);
    for (const char* h : HEADS) out += std::string("  ") + _(h);
    out += "\n";
    for (const auto& [name, f] : lessons) out += row(name, width, f);
    std::size_t line = width;
    for (const char* h : HEADS) line += 2 + utf8_columns(_(h));
    out += std::string(line, '-') + "\n" + row_named(total_name, width, total);

    out += tool_format(_("\nDue on each of the next %ld days:\n"), long(DAYS_AHEAD));
    // Starts at [1] and ends after [DAYS_AHEAD]; the longest bar belongs to the fullest single
    // day.
    const long largest = *std::max_element(total.ahead + 1, total.ahead + DAYS_AHEAD + 1);
    for (long k = 1; k <= DAYS_AHEAD; ++k) {
        const long n = total.ahead[k];
        long len = tool_share(n, largest, TOOL_BAR);
        if (n > 0 && len == 0) len = 1;  // a day with entries is never invisible
        // The blanks fill each bar up to TOOL_BAR, so that the numbers stand in one column.
        out += review_day_text(today + k) + "  " + std::string(std::size_t(len), '#') +
               std::string(std::size_t(TOOL_BAR - len), ' ') + fmt("%6ld", n) + "\n";
    }
    // The 0.5 rounds the percentage, as the conversion to long cuts off: a product of 89.99 would
    // otherwise print as 89.
    out += tool_format(_("\nTrue retention of the last %ld days: %s of %ld first answers to due entries (desired: %ld %%)\n"),
                       long(SCHEDULE_RETENTION_DAYS), retention(total).c_str(), long(total.due_answers),
                       long(FSRS_DESIRED_RETENTION * 100 + 0.5));
    out += weights.fitted ? tool_format(_("Weights: fitted to %zu reviews (%s)\n"), weights.reviews, weights_name.c_str())
                          : std::string(_("Weights: the published defaults\n"));
    // lessons is empty when no entry passed in_lektion. The report is written all the same, with
    // zeros.
    if (a.has("--lesson") && lessons.empty())
        tool_error(_("stats: no entry's topic matches '%s'"), tool_shown(a.value("--lesson")).c_str());
    return tool_write_stdout(out) ? TOOL_OK : TOOL_ERROR;
}
