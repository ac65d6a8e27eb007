// fit: the FSRS weights fitted to the learner's own answers in the review log, written to
// the weights file that learn and stats --schedule read.
#include <cstdio>

#include "learner_weights.h"
#include "review_log.h"
#include "schedule.h"
#include "tool.h"
#include "tool_common.h"
#include "tool_text.h"

namespace {

// The minimum of 400 reviews is plain text here, while the message in tool_fit prints
// FSRS_FIT_MIN_REVIEWS; a change of that constant has to be carried into this text and its
// translations by hand.
const char HELP[] = N_(
    "Usage: vokabel-tool fit FILE [--dry-run]\n"
    "\n"
    "Fits the schedule's weights (FSRS) to the answers in the review log FILE.log:\n"
    "the weights under which the predicted chance of recall best matches what was\n"
    "recalled (the least log loss), each within its bounds, starting from the\n"
    "published defaults. Prints the number of reviews used (the answers the schedule\n"
    "counts that follow an earlier one), the log loss of the defaults and of the\n"
    "fitted weights, and writes the weights to FILE.weights, which learn and\n"
    "stats --schedule read. With fewer than 400 reviews nothing is fitted and the\n"
    "defaults stay. learn fits anew by itself once the log has grown by 1000 lines\n"
    "since the last fit.\n"
    "\n"
    "  --dry-run  print the figures, write nothing\n");

}  // namespace

// Gathers the report in one string and writes it to standard output last, so that it can also say
// whether the weights were stored. --dry-run goes through the same loading and fitting and skips
// only the weights file.
int tool_fit(const std::vector<std::string>& args) {
    ToolArgs a;
    int status = TOOL_OK;
    if (!tool_open("fit", args, {{"--dry-run", 0}}, _(HELP), 1, 1, N_("name one vocabulary file"), a, &status))
        return status;
    const std::string& name = a.positional[0];
    if (!tool_load(name)) return TOOL_ERROR;
    const std::string log_name = review_log_name(name.c_str()), weights_name = learner_weights_name(name.c_str());
    Schedule s;
    std::string why;
    LearnerWeights fit;
    // The order matters: learner_fit works on the schedule that schedule_build fills, and || skips
    // it when the build fails. Either one leaves its reason in why, so one message serves both.
    if (!schedule_build(s, log_name, review_today(), &why) || !learner_fit(s, log_name, &fit, &why)) {
        tool_error(_("fit: cannot read the review log %s (%s)"), log_name.c_str(), why.c_str());
        return TOOL_ERROR;
    }
    // Too few reviews is a normal outcome, not an error: the status is TOOL_OK, and a weights file
    // already there is left as it is.
    if (!fit.fitted) {
        const std::string out =
            tool_format(_("%zu reviews in %s, a fit needs at least %zu: the default weights stay\n"), fit.reviews,
                        log_name.c_str(), FSRS_FIT_MIN_REVIEWS);
        return tool_write_stdout(out) ? TOOL_OK : TOOL_ERROR;
    }
    std::string out = tool_format(_("Reviews used: %zu of the %ld lines of %s\n"), fit.reviews, s.lines, log_name.c_str());
    out += tool_format(_("Log loss with the default weights: %.4f\n"), fit.loss_before);
    out += tool_format(_("Log loss with the fitted weights:  %.4f\n"), fit.loss_after);
    out += _("Weights:");
    for (double w : fit.weights.w) out += tool_format(" %.4f", w);
    out += "\n";
    if (!a.has("--dry-run")) {
        // When this fails, the figures are still printed, without the "Written to" line, and the
        // status is TOOL_ERROR.
        if (!learner_weights_write(weights_name, fit, &why)) {
            tool_error(_("fit: cannot write %s (%s)"), weights_name.c_str(), why.c_str());
            tool_write_stdout(out);
            return TOOL_ERROR;
        }
        out += tool_format(_("Written to %s\n"), weights_name.c_str());
    }
    // A failure here gives TOOL_ERROR even though the weights file may already have been written.
    return tool_write_stdout(out) ? TOOL_OK : TOOL_ERROR;
}
