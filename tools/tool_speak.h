// The word spoken, through espeak-ng: played while the quiz goes on, or written to a WAV
// file. Only the tool speaks; the program's screens never do.
#pragma once

#include <string>
#include <vector>

// The espeak-ng voice for a language name of a vocabulary file (code page 437, "Deutsch",
// "Franz\224sisch"); null for a name the table does not know.
const char* speak_voice_for(const char* language);

// Plays text (UTF-8) in the voice, without waiting for it to end. The first failure (no
// sound device, no espeak-ng data, no such voice) is said once on standard error; after it
// nothing more is tried. Returns whether the text went out.
bool speak_play(const std::string& utf8, const char* voice);
// Waits until what was played has ended, and lets espeak-ng go (before the program exits).
void speak_finish();

// The texts, one after the other, each in its voice, into one WAV file (16-bit mono PCM);
// false with why.
struct SpeakPart {
    std::string utf8;
    const char* voice;
};
bool speak_wav(const std::vector<SpeakPart>& parts, const std::string& path, std::string* why);
