/*
 * Turns texts into sound with espeak-ng, either played on the sound device or collected as samples
 * for a WAV file. Both ways pass through start, which loads the library on first use and sets it
 * up for one mode, and then say, which picks the voice and hands the text over; speak_finish
 * leaves the mode again. The library's functions, the current mode and the sample buffer are state
 * of the whole process, so only one mode is active at a time. Built without VOKABEL_HAVE_ESPEAK,
 * the voice table still answers, but playing and writing only report that there is no sound.
 */
#include "tool_speak.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tool_common.h"
#include "tool_text.h"

#ifdef VOKABEL_HAVE_ESPEAK
#include <dirent.h>
#include <dlfcn.h>
#include <espeak-ng/espeak_ng.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <type_traits>
#endif

namespace {

struct Voice {
    const char* language;  // code page 437
    const char* voice;
};
// The octal escapes are code page 437 bytes (\224 is ö, \204 ä, \201 ü), since speak_voice_for
// compares these names byte for byte with the file's language name.
const Voice VOICES[] = {
    {"Deutsch", "de"},          {"Englisch", "en"},         {"Franz\224sisch", "fr"},  {"Spanisch", "es"},
    {"Italienisch", "it"},      {"Niederl\204ndisch", "nl"}, {"Schwedisch", "sv"},     {"Portugiesisch", "pt"},
    {"D\204nisch", "da"},       {"Norwegisch", "nb"},       {"Finnisch", "fi"},        {"Polnisch", "pl"},
    {"Tschechisch", "cs"},      {"Russisch", "ru"},         {"T\201rkisch", "tr"},     {"Griechisch", "el"},
    {"Ungarisch", "hu"},        {"Latein", "la"},           {"Kroatisch", "hr"},       {"Rum\204nisch", "ro"},
};

#ifdef VOKABEL_HAVE_ESPEAK
// Whether anything could play the sound: an ALSA device, or a sound server's socket. Without
// one, espeak-ng's audio layer would fill standard error with its own complaints.
bool sound_device() {
    // A set variable counts as a sound server without asking whether the server answers; likewise
    // the sockets below need only exist.
    if (std::getenv("PULSE_SERVER")) return true;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR")) {
        struct stat st;
        for (const char* sock : {"/pulse/native", "/pipewire-0"})
            if (::stat((std::string(run) + sock).c_str(), &st) == 0) return true;
    }
    // Only names such as pcmC0D0p count: a control or timer node alone cannot play anything.
    if (DIR* d = ::opendir("/dev/snd")) {
        bool pcm = false;
        while (const dirent* e = ::readdir(d))
            if (std::strncmp(e->d_name, "pcm", 3) == 0) pcm = true;
        ::closedir(d);
        return pcm;
    }
    return false;
}

// espeak-ng's library, opened when the first word is spoken: linked to the program, it and
// the sound libraries it brings would take their memory in every command (about 4 MiB).
struct Espeak {
    // decltype takes each type from espeak-ng's header without referring to the function itself,
    // so nothing has to be linked. The pointers are null until open_espeak has filled them.
    decltype(&espeak_ng_GetStatusCodeMessage) GetStatusCodeMessage;
    decltype(&espeak_ng_Terminate) Terminate;
    decltype(&espeak_ng_InitializePath) InitializePath;
    decltype(&espeak_ng_Initialize) Initialize;
    decltype(&espeak_ng_ClearErrorContext) ClearErrorContext;
    decltype(&espeak_ng_InitializeOutput) InitializeOutput;
    decltype(&espeak_SetSynthCallback) SetSynthCallback;
    decltype(&espeak_ng_SetVoiceByName) SetVoiceByName;
    decltype(&espeak_ng_Synthesize) Synthesize;
    decltype(&espeak_ng_Synchronize) Synchronize;
    decltype(&espeak_ng_GetSampleRate) GetSampleRate;
};
Espeak es;

// Null when the library is there; else why not.
const char* open_espeak() {
    // The outcome of the first attempt is kept for the whole run; an empty why stands for success.
    static bool tried = false;
    static std::string why;
    if (tried) return why.empty() ? nullptr : why.c_str();
    tried = true;
    // RTLD_NOW makes unresolved functions fail here and not in the middle of a word. The handle is
    // not closed, because the pointers in es lead into the library.
    void* lib = ::dlopen(VOKABEL_ESPEAK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* e = ::dlerror();
        why = e ? e : VOKABEL_ESPEAK_LIBRARY;
        return why.c_str();
    }
    bool all = true;
    // Looks up one function and casts it to the type of the pointer given. The first missing name
    // is the one reported. The cast hides a mismatch, so each name below must belong to the
    // declaration its pointer was made from.
    auto take = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
        if (!fn && all) {
            all = false;
            why = std::string(VOKABEL_ESPEAK_LIBRARY) + " lacks " + name;
        }
    };
    take(es.GetStatusCodeMessage, "espeak_ng_GetStatusCodeMessage");
    take(es.Terminate, "espeak_ng_Terminate");
    take(es.InitializePath, "espeak_ng_InitializePath");
    take(es.Initialize, "espeak_ng_Initialize");
    take(es.ClearErrorContext, "espeak_ng_ClearErrorContext");
    take(es.InitializeOutput, "espeak_ng_InitializeOutput");
    take(es.SetSynthCallback, "espeak_SetSynthCallback");
    take(es.SetVoiceByName, "espeak_ng_SetVoiceByName");
    take(es.Synthesize, "espeak_ng_Synthesize");
    take(es.Synchronize, "espeak_ng_Synchronize");
    take(es.GetSampleRate, "espeak_ng_GetSampleRate");
    return all ? nullptr : why.c_str();
}

// What espeak-ng is set up for at the moment; None means there is nothing to terminate.
enum class Mode { None, Play, Wav };
Mode mode = Mode::None;
bool failed = false;  // said once; no more sound
// Points to the local buffer of speak_wav while that runs and is null otherwise, which makes
// collect drop whatever it is given.
std::vector<short>* samples = nullptr;

// espeak-ng calls this with n samples at a time and with a null wav at the end of a text.
// Returning 0 lets the synthesis go on.
int collect(short* wav, int n, espeak_EVENT*) {
    if (wav && samples) samples->insert(samples->end(), wav, wav + n);
    return 0;
}

std::string message(espeak_ng_STATUS st) {
    char buf[256] = "";
    es.GetStatusCodeMessage(st, buf, sizeof buf);
    return buf;
}

// Does nothing when the mode is already m. Otherwise the old mode is terminated first, as the kind
// of output is fixed at initialization. mode becomes m only after every step has succeeded, so a
// failed start leaves None and a later call begins afresh.
bool start(Mode m, std::string* why) {
    if (mode == m) return true;
    if (const char* missing = open_espeak()) {
        *why = std::string("espeak-ng: ") + missing;
        return false;
    }
    if (mode != Mode::None) es.Terminate();
    mode = Mode::None;
    es.InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS st = es.Initialize(&context);
    // Done before st is looked at, so that the error context is released on success and failure
    // alike.
    es.ClearErrorContext(&context);
    if (st != ENS_OK) {
        *why = "espeak-ng: " + message(st);
        return false;
    }
    // For playing, espeak-ng drives the sound device itself; in synchronous mode the samples go to
    // collect.
    st = es.InitializeOutput(m == Mode::Play ? ENOUTPUT_MODE_SPEAK_AUDIO : ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
    if (st != ENS_OK) {
        *why = "espeak-ng: " + message(st);
        // Initialize has succeeded by now, and with mode still None speak_finish would not undo
        // it.
        es.Terminate();
        return false;
    }
    es.SetSynthCallback(collect);
    mode = m;
    return true;
}

// Needs a successful start before it, since it calls through es unchecked.
bool say(const std::string& utf8, const char* voice, std::string* why) {
    espeak_ng_STATUS st = es.SetVoiceByName(voice);
    if (st != ENS_OK) {
        *why = std::string("espeak-ng has no voice '") + voice + "' (" + message(st) + ")";
        return false;
    }
    // The length counts the terminating NUL. When playing, this returns once the text is queued.
    st = es.Synthesize(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    if (st != ENS_OK) {
        *why = "espeak-ng: " + message(st);
        return false;
    }
    return true;
}

// Writes the lowest byte first on every machine, as WAV wants it: 22050 (0x5622) becomes 22 56 00
// 00.
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
void put16(std::string& s, uint16_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
}
#endif

}  // namespace

// The name must agree in every byte, case included. The result points to a string literal, so a
// SpeakPart may keep it without owning it.
const char* speak_voice_for(const char* language) {
    for (const Voice& v : VOICES)
        if (std::strcmp(v.language, language) == 0) return v.voice;
    return nullptr;
}

bool speak_play(const std::string& utf8, const char* voice) {
#ifdef VOKABEL_HAVE_ESPEAK
    // Set by the first failure of any kind, a null voice included; from then on calls return false
    // without a further message.
    if (failed) return false;
    std::string why;
    if (!voice)
        why = _("espeak-ng has no voice for the file's language");
    else if (mode != Mode::Play && !sound_device())
        why = _("no sound device");
    else if (start(Mode::Play, &why) && say(utf8, voice, &why))
        return true;
    failed = true;
    tool_error(_("no sound (%s)"), why.c_str());
    return false;
#else
    (void)utf8;
    (void)voice;
    static bool said = false;
    if (!said) tool_error(_("no sound: this vokabel-tool was built without espeak-ng"));
    said = true;
    return false;
#endif
}

void speak_finish() {
#ifdef VOKABEL_HAVE_ESPEAK
    if (mode == Mode::None) return;
    // Waiting is needed only for playing; terminating at once would cut off what is still queued.
    if (mode == Mode::Play) es.Synchronize();
    es.Terminate();  // its audio thread must not outlive the program's end
    mode = Mode::None;
#endif
}

// All sound is gathered in memory and the file is opened only after the last part succeeded, so a
// failed synthesis leaves an existing file at path untouched.
bool speak_wav(const std::vector<SpeakPart>& parts, const std::string& path, std::string* why) {
#ifdef VOKABEL_HAVE_ESPEAK
    std::vector<short> pcm;
    samples = &pcm;
    bool ok = start(Mode::Wav, why);
    for (const SpeakPart& p : parts) {
        if (!ok) break;
        if (!p.voice) continue;  // a language without a voice is left out
        ok = say(p.utf8, p.voice, why) && es.Synchronize() == ENS_OK;
    }
    samples = nullptr;
    // Read before speak_finish terminates the library. After a failed start the mode is None and
    // the function pointer may be null, hence the test.
    const int sample_rate = mode != Mode::None ? es.GetSampleRate() : 0;
    speak_finish();
    if (!ok) return false;
    const uint32_t rate = uint32_t(sample_rate);
    const uint32_t bytes = uint32_t(pcm.size() * 2);
    std::string out = "RIFF";
    // The size leaves out the first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
    // data chunk's head make 36. With 1000 samples, bytes is 2000, this field 2036 and the file
    // 2044 bytes long.
    put32(out, 36 + bytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, rate);
    // Bytes per second, then bytes per sample and bits per sample: one channel of 16 bits.
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, bytes);
    for (short v : pcm) put16(out, uint16_t(v));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *why = path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose stands first so that the file is closed even after a short write; it also reports
    // errors that show only when the buffer is flushed.
    if (std::fclose(f) != 0 || !written) {
        *why = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
#else
    (void)parts;
    (void)path;
    *why = _("this vokabel-tool was built without espeak-ng");
    return false;
#endif
}
