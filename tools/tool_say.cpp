// say: the matching entries spoken, word 1 with its article, then its meanings.
#include <cstring>
#include <vector>

#include "tool.h"
#include "tool_common.h"
#include "tool_text.h"
#include "tool_speak.h"
#include "util.h"
#include "vok_db.h"
#include "state.h"

namespace {

const char HELP[] = N_(
    "Usage: vokabel-tool say FILE PATTERN [--wav OUT.wav]\n"
    "\n"
    "Speaks the entries of FILE whose word (language 1) matches PATTERN (the wildcards of\n"
    "lookup), one after the other: the word with its article in the voice of language 1,\n"
    "then its meanings in the voice of language 2 where espeak-ng has one.\n"
    "\n"
    "  --wav OUT.wav  write the sound into a WAV file instead of playing it\n");

}  // namespace

// Gathers the spoken parts of all matches before any sound is made, so that a bad pattern, a
// missing voice or an empty result ends the command before speak_play or speak_wav opens
// espeak-ng.
int tool_say(const std::vector<std::string>& args) {
    ToolArgs a;
    int status = TOOL_OK;
    if (!tool_open("say", args, {{"--wav", 1}}, _(HELP), 2, 2, N_("name a vocabulary file and a pattern"), a, &status))
        return status;
    const Cp437Text pattern = utf8_to_cp437(a.positional[1]);
    if (!pattern.lost.empty()) {
        tool_error(_("say: the pattern '%s' holds a character code page 437 lacks"), tool_shown(a.positional[1]).c_str());
        return TOOL_ERROR;
    }
    if (!tool_load(a.positional[0])) return TOOL_ERROR;
    const char* voice1 = speak_voice_for(Sprache1);
    const char* voice2 = speak_voice_for(Sprache2);
    // Only language 1 must have a voice. Without one for language 2 the loop leaves the meanings
    // out and speaks word 1 alone.
    if (!voice1) {
        tool_error(_("say: espeak-ng has no voice for '%s'"), cp437_to_utf8(Sprache1).c_str());
        return TOOL_ERROR;
    }
    std::vector<SpeakPart> parts;
    for (DUMMY* e = Root.Next; e; e = e->Next) {
        // The + 1 takes the terminating NUL along. The copy keeps the entry's own text as it was
        // loaded, which is what gets spoken below.
        std::vector<char> word(e->Sprache1, e->Sprache1 + std::strlen(e->Sprache1) + 1);
        if (Match(word.data(), pattern.text.c_str()) != 1) continue;  // Match trims the copy
        parts.push_back({cp437_to_utf8(vok_mit_artikel(e->Artikel1, e->Sprache1)), voice1});
        if (voice2) parts.push_back({cp437_to_utf8(vok_mit_artikel(e->Artikel2, e->Sprache2)), voice2});
    }
    if (parts.empty()) {
        tool_error(_("say: no entry's word matches '%s'"), tool_shown(a.positional[1]).c_str());
        return TOOL_FOUND;
    }
    // speak_wav shuts espeak-ng down itself, so this branch needs no speak_finish.
    if (a.has("--wav")) {
        std::string why;
        if (!speak_wav(parts, a.value("--wav"), &why)) {
            tool_error("say: %s", why.c_str());
            return TOOL_ERROR;
        }
        return TOOL_OK;
    }
    // speak_play only hands the text over and has already told the reason when it fails. After the
    // last part speak_finish has to wait, or the program would end while words are still being
    // played.
    for (const SpeakPart& p : parts)
        if (!speak_play(p.utf8, p.voice)) return TOOL_ERROR;
    speak_finish();
    return TOOL_OK;
}
