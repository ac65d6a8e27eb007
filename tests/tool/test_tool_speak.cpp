// The word spoken: say --wav writes a WAV file of the right format; learn --speak without a
// sound device says so once and asks on.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "learn_pipe.h"

namespace {

// Goes from the highest byte down, so the bytes 10 00 00 00 give 16. Without the cast to uint8_t a
// byte from 0x80 up could be negative as a char and set all the higher bits. The caller makes sure
// that four bytes exist from at on.
uint32_t le32(const std::string& s, std::size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(s[at + std::size_t(i)]);
    return v;
}
uint16_t le16(const std::string& s, std::size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }

// Looks for a directory entry whose name starts with pcm, so a /dev/snd holding other nodes only
// counts as no device, as does a missing directory.
bool sound_device_here() {
    DIR* d = opendir("/dev/snd");
    if (!d) return false;
    bool pcm = false;
    while (const dirent* e = readdir(d))
        if (std::strncmp(e->d_name, "pcm", 3) == 0) pcm = true;
    closedir(d);
    return pcm;
}

const std::vector<Eintrag> WOERTER = {{"Haus", "das", "house", "the", "L1", "s", 0, 0, -1},
                                      {"Katze", "die", "cat", "the", "L1", "s", 0, 0, -1}};

}  // namespace

TEST(Speak, SayWritesAWavOfTheGermanWord) {
    const std::string dir = make_scratch_dir("speak-wav");
    write_vok(dir + "/daten.vok", WOERTER);
    const ToolRun r = tool(dir, {"say", "daten.vok", "Haus", "--wav", "haus.wav"});
    if (r.status != 0 && r.err.find("espeak-ng") != std::string::npos)
        GTEST_SKIP() << "espeak-ng or its data is not installed here: " << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string wav = read_file(dir + "/haus.wav");
    // An ASSERT, because the reads at fixed offsets below would run past the end of a shorter
    // string.
    ASSERT_GT(wav.size(), 44u + 2000u) << "a header and some sound";
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes, the tag and the size field.
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1) << "PCM";
    EXPECT_EQ(le16(wav, 22), 1) << "mono";
    const uint32_t rate = le32(wav, 24);
    EXPECT_GE(rate, 8000u);
    // Bytes per second are rate times one channel times 2 bytes: 22050 would give 44100.
    EXPECT_EQ(le32(wav, 28), rate * 2);
    EXPECT_EQ(le16(wav, 32), 2);
    EXPECT_EQ(le16(wav, 34), 16) << "16 bits";
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), wav.size() - 44);
    bool laut = false;
    // Samples follow the 44-byte header, two bytes each; int16_t brings back the sign, so loud
    // negative samples count too.
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2) laut = laut || std::abs(int16_t(le16(wav, i))) > 1000;
    EXPECT_TRUE(laut) << "not only silence";
    // Both words are longer than one.
    const ToolRun beide = tool(dir, {"say", "daten.vok", "*", "--wav", "beide.wav"});
    ASSERT_EQ(beide.status, 0) << beide.err;
    EXPECT_GT(read_file(dir + "/beide.wav").size(), wav.size());
    EXPECT_EQ(tool(dir, {"say", "daten.vok", "Hund", "--wav", "x.wav"}).status, 1) << "no such word";
}

TEST(Speak, LearnWithoutSoundSaysSoOnceAndAsksOn) {
    if (sound_device_here()) GTEST_SKIP() << "this machine has a sound device";
    const std::string dir = make_scratch_dir("speak-learn");
    write_vok(dir + "/daten.vok", WOERTER);
    // Set before learn_run so that the tool started there inherits it; PULSE_SERVER could name a
    // server directly, so it goes as well.
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);  // no sound server's socket there
    unsetenv("PULSE_SERVER");
    // Each of the two entries takes two answers, the word and then its article.
    const ToolRun r = learn_run(dir, {"daten.vok", "--speak", "--ask", "2", "--dry-run"}, "house\nthe\ncat\nthe\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Ergebnis: 2 gefragt, 2 sofort richtig"), std::string::npos) << r.out;
    const std::size_t einmal = r.err.find("vokabel-tool: kein Ton");
    EXPECT_NE(einmal, std::string::npos) << r.err;
    // The search starts one past the first hit, so any further message is found.
    EXPECT_EQ(r.err.find("vokabel-tool: kein Ton", einmal + 1), std::string::npos) << r.err;
}
