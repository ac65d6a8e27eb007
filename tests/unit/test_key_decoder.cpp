#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console.h"
#include "console_keys.h"
#include "cp437.h"

namespace {

using Keys = std::vector<uint16_t>;

KeyDecoderConfig terminal(bool linux_fkeys = false) {
    KeyDecoderConfig cfg;
    cfg.linux_fkeys = linux_fkeys;
    return cfg;
}

KeyDecoderConfig stream() {
    KeyDecoderConfig cfg;
    cfg.stream = true;
    return cfg;
}

Keys drain(KeyDecoder& d) {
    Keys keys;
    uint16_t k = 0;
    while (d.next(&k)) keys.push_back(k);
    return keys;
}

void feed_all(KeyDecoder& d, const std::string& bytes, int64_t t) {
    for (char c : bytes) d.feed(static_cast<uint8_t>(c), t);
}

// All bytes arrive at once, as one read() of the terminal delivers them; no timeout.
Keys decode(const std::string& bytes, const KeyDecoderConfig& cfg = terminal()) {
    KeyDecoder d(cfg);
    feed_all(d, bytes, 1000);
    return drain(d);
}

uint16_t ch(char c) {
    uint8_t b = static_cast<uint8_t>(c);
    return make_key(pc_scan_code_for(b), b);
}
uint16_t scan_only(uint8_t scan) { return make_key(scan, 0); }

constexpr uint16_t UP = make_key(72, 0), DOWN = make_key(80, 0), LEFT = make_key(75, 0),
                   RIGHT = make_key(77, 0), HOME = make_key(71, 0), END = make_key(79, 0),
                   PGUP = make_key(73, 0), PGDN = make_key(81, 0), INS = make_key(82, 0),
                   DEL = make_key(83, 0);

struct SeqCase {
    const char* bytes;
    uint16_t key;
};

void expect_sequences(const std::vector<SeqCase>& cases, const KeyDecoderConfig& cfg) {
    for (const SeqCase& c : cases) {
        KeyDecoder d(cfg);
        feed_all(d, c.bytes, 1000);
        // A complete sequence is a key at once, without waiting for the timeout.
        EXPECT_FALSE(d.pending()) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(drain(d), Keys{c.key}) << testing::PrintToString(std::string(c.bytes));
    }
}

}  // namespace

TEST(PcScanCode, UsLayoutRows) {
    const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'", "zxcvbnm,./"};
    const int first[] = {2, 16, 30, 44};
    for (int r = 0; r < 4; ++r)
        for (int i = 0; rows[r][i]; ++i)
            EXPECT_EQ(pc_scan_code_for(static_cast<uint8_t>(rows[r][i])), first[r] + i) << rows[r][i];
    const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"", "ZXCVBNM<>?"};
    for (int r = 0; r < 4; ++r)
        for (int i = 0; shifted[r][i]; ++i)
            EXPECT_EQ(pc_scan_code_for(static_cast<uint8_t>(shifted[r][i])), first[r] + i) << shifted[r][i];
    EXPECT_EQ(pc_scan_code_for(' '), 57);
    EXPECT_EQ(pc_scan_code_for('`'), 41);
    EXPECT_EQ(pc_scan_code_for('~'), 41);
    EXPECT_EQ(pc_scan_code_for('\\'), 43);
    EXPECT_EQ(pc_scan_code_for('|'), 43);
    EXPECT_EQ(pc_scan_code_for(0), 0);
    EXPECT_EQ(pc_scan_code_for(13), 0);
    EXPECT_EQ(pc_scan_code_for(127), 0);
    EXPECT_EQ(pc_scan_code_for(0x84), 0);
}

TEST(KeyDecoder, PrintableAsciiCarriesItsScanCode) {
    EXPECT_EQ(decode("aA1! ~"), (Keys{make_key(30, 'a'), make_key(30, 'A'), make_key(2, '1'), make_key(2, '!'),
                                     make_key(57, ' '), make_key(41, '~')}));
}

TEST(KeyDecoder, XtermFunctionKeys) {
    expect_sequences({{"\033OP", key_f(1)},        {"\033OQ", key_f(2)},        {"\033OR", key_f(3)},
                      {"\033OS", key_f(4)},        {"\033[15~", key_f(5)},      {"\033[17~", key_f(6)},
                      {"\033[18~", key_f(7)},      {"\033[19~", key_f(8)},      {"\033[20~", key_f(9)},
                      {"\033[21~", key_f(10)},     {"\033[1;2P", key_shift_f(1)}, {"\033[1;2Q", key_shift_f(2)},
                      {"\033[1;2R", key_shift_f(3)}, {"\033[1;2S", key_shift_f(4)}, {"\033[15;2~", key_shift_f(5)},
                      {"\033[17;2~", key_shift_f(6)}, {"\033[18;2~", key_shift_f(7)}, {"\033[19;2~", key_shift_f(8)},
                      {"\033[20;2~", key_shift_f(9)}, {"\033[21;2~", key_shift_f(10)},
                      // old xterm puts the modifier into the SS3 form
                      {"\033O2P", key_shift_f(1)},   {"\033O2S", key_shift_f(4)},
                      {"\033[23~", scan_only(133)},  {"\033[24~", scan_only(134)},
                      {"\033[23;2~", scan_only(135)}, {"\033[24;5~", scan_only(138)}},
                     terminal());
}

TEST(KeyDecoder, CtrlAndAltFunctionKeys) {
    expect_sequences({{"\033[1;5P", scan_only(94)},
                      {"\033[15;5~", scan_only(98)},
                      {"\033[21;5~", scan_only(103)},
                      {"\033[1;3P", scan_only(104)},
                      {"\033[21;3~", scan_only(113)},
                      {"\033[1;9Q", scan_only(105)},   // meta counts as Alt
                      {"\033[1;6P", scan_only(94)},    // Ctrl before Shift
                      {"\033[1;7P", scan_only(104)},   // Alt before Ctrl
                      {"\033[11^", scan_only(94)},     // rxvt Ctrl+F1
                      {"\033[21^", scan_only(103)}},
                     terminal());
}

TEST(KeyDecoder, TmuxAndScreenKeys) {
    expect_sequences({{"\033OP", key_f(1)}, {"\033OS", key_f(4)}, {"\033[1;2P", key_shift_f(1)},
                      {"\033[1~", HOME}, {"\033[2~", INS}, {"\033[3~", DEL}, {"\033[4~", END},
                      {"\033[5~", PGUP}, {"\033[6~", PGDN}},
                     terminal());
}

TEST(KeyDecoder, RxvtKeys) {
    expect_sequences({{"\033[11~", key_f(1)},      {"\033[12~", key_f(2)},      {"\033[13~", key_f(3)},
                      {"\033[14~", key_f(4)},      {"\033[15~", key_f(5)},      {"\033[23~", key_shift_f(1)},
                      {"\033[24~", key_shift_f(2)}, {"\033[25~", key_shift_f(3)}, {"\033[26~", key_shift_f(4)},
                      {"\033[28~", key_shift_f(5)}, {"\033[29~", key_shift_f(6)}, {"\033[31~", key_shift_f(7)},
                      {"\033[32~", key_shift_f(8)}, {"\033[33~", key_shift_f(9)}, {"\033[34~", key_shift_f(10)},
                      {"\033[2$", INS},           {"\033[7$", HOME},
                      {"\033[7~", HOME},           {"\033[8~", END},           {"\033[a", UP},
                      {"\033[d", LEFT},            {"\033Oa", UP},             {"\033Oc", RIGHT}},
                     terminal(true));
}

// rxvt sends Shift+F1/Shift+F2 as its F11/F12, and Shift+F11/Shift+F12 with '$': these type
// nothing, and the key after them still counts.
TEST(KeyDecoder, RxvtShiftF11AndF12TypeNothing) {
    EXPECT_EQ(decode("\033[23$x\033[24$", terminal(true)), Keys{ch('x')});
    EXPECT_EQ(decode("\033[23;2~\033[24@", terminal(true)), Keys{});
    EXPECT_EQ(decode("\033[23$", terminal(false)), Keys{make_key(135, 0)});  // xterm-like: Shift+F11
}

TEST(KeyDecoder, LinuxConsoleKeys) {
    expect_sequences({{"\033[[A", key_f(1)},       {"\033[[B", key_f(2)},       {"\033[[C", key_f(3)},
                      {"\033[[D", key_f(4)},       {"\033[[E", key_f(5)},       {"\033[17~", key_f(6)},
                      {"\033[21~", key_f(10)},     {"\033[23~", key_shift_f(1)}, {"\033[24~", key_shift_f(2)},
                      {"\033[25~", key_shift_f(3)}, {"\033[34~", key_shift_f(10)}},
                     terminal(true));
}

TEST(KeyDecoder, HighShiftFunctionKeysDoNotDependOnTheTerminalKind) {
    const std::vector<SeqCase> cases = {{"\033[25~", key_shift_f(3)}, {"\033[26~", key_shift_f(4)},
                                        {"\033[28~", key_shift_f(5)}, {"\033[29~", key_shift_f(6)},
                                        {"\033[31~", key_shift_f(7)}, {"\033[32~", key_shift_f(8)},
                                        {"\033[33~", key_shift_f(9)}, {"\033[34~", key_shift_f(10)}};
    expect_sequences(cases, terminal(false));
    expect_sequences(cases, terminal(true));
}

TEST(KeyDecoder, CursorAndEditingKeys) {
    expect_sequences({{"\033[A", UP},      {"\033[B", DOWN},     {"\033[C", RIGHT},   {"\033[D", LEFT},
                      {"\033[H", HOME},    {"\033[F", END},      {"\033OA", UP},      {"\033OB", DOWN},
                      {"\033OC", RIGHT},   {"\033OD", LEFT},     {"\033OH", HOME},    {"\033OF", END},
                      {"\033[1;5C", RIGHT}, {"\033[1;2A", UP},   {"\033[1;3H", HOME}, {"\033[5;5~", PGUP},
                      {"\033[6;2~", PGDN}, {"\033[3;2~", DEL},   {"\033[2;5~", INS},  {"\033[Z", make_key(15, 0)}},
                     terminal());
}

TEST(KeyDecoder, ApplicationKeypadTypesItsCharacters) {
    expect_sequences({{"\033OM", KEY_RETURN}, {"\033Op", make_key(82, '0')}, {"\033Oy", make_key(73, '9')},
                      {"\033Ok", make_key(78, '+')}, {"\033Om", make_key(74, '-')}, {"\033Oj", make_key(55, '*')},
                      {"\033Oo", make_key(53, '/')}, {"\033On", make_key(83, '.')}},
                     terminal());
}

TEST(KeyDecoder, OtherCompleteSequencesTypeNothing) {
    const char* ignored[] = {"\033[I",       "\033[O",         "\033[200~", "\033[99~",   "\033[?1;2c",
                             "\033[<0;1;1M", "\033[1;5:3A",    "\033[ q",   "\033[[Z",    "\033OZ",
                             "\033[E",       "\033[27;5;9~"};
    for (const char* seq : ignored) {
        KeyDecoder d(terminal());
        feed_all(d, std::string(seq) + "x", 1000);
        EXPECT_FALSE(d.pending()) << testing::PrintToString(std::string(seq));
        EXPECT_EQ(drain(d), Keys{ch('x')}) << testing::PrintToString(std::string(seq));
    }
}

TEST(KeyDecoder, SequencesSplitAcrossReadsWithinTheDelay) {
    KeyDecoder d(terminal());
    d.feed(27, 0);
    d.feed('[', 30);
    EXPECT_EQ(d.deadline(), 80);  // counted from the last byte
    d.feed('1', 60);
    d.feed('5', 100);
    d.feed('~', 140);
    EXPECT_EQ(drain(d), Keys{key_f(5)});
    EXPECT_EQ(d.deadline(), -1);
}

TEST(KeyDecoder, BackspaceWithVerase127) {
    KeyDecoderConfig cfg = terminal();
    cfg.verase = 127;
    EXPECT_EQ(decode("\x7f", cfg), Keys{KEY_BACKSPACE});
    // Ctrl+H erases too, so it can never store a byte 8 that only shows as an erasure.
    EXPECT_EQ(decode("\x08", cfg), Keys{KEY_BACKSPACE});
    EXPECT_EQ(decode("\x08", stream()), Keys{KEY_BACKSPACE});
}

TEST(KeyDecoder, BackspaceWithVerase8) {
    KeyDecoderConfig cfg = terminal();
    cfg.verase = 8;
    EXPECT_EQ(decode("\x08", cfg), Keys{KEY_BACKSPACE});
    EXPECT_EQ(decode("\x7f", cfg), Keys{KEY_BACKSPACE});  // DEL is Backspace whatever VERASE says
}

TEST(KeyDecoder, VeraseDoesNotTakeReturnTabOrPrintables) {
    for (uint8_t erase : {uint8_t(13), uint8_t(9), uint8_t(10), uint8_t('#'), uint8_t(0)}) {
        KeyDecoderConfig cfg = terminal();
        cfg.verase = erase;
        EXPECT_EQ(decode("\r\t\n#", cfg), (Keys{KEY_RETURN, KEY_TAB, KEY_CTRL_RETURN, ch('#')})) << int(erase);
    }
    KeyDecoderConfig cfg = terminal();
    cfg.verase = 23;  // ^W
    EXPECT_EQ(decode("\x17\x08", cfg), (Keys{KEY_BACKSPACE, KEY_BACKSPACE}));
}

TEST(KeyDecoder, ControlBytes) {
    EXPECT_EQ(decode("\t"), Keys{KEY_TAB});
    EXPECT_EQ(decode("\x01"), Keys{make_key(30, 1)});
    EXPECT_EQ(decode("\x11"), Keys{make_key(16, 17)});  // Ctrl+Q
    EXPECT_EQ(decode("\x1a"), Keys{make_key(44, 26)});
    EXPECT_EQ(decode(std::string(1, '\0')), Keys{make_key(3, 0)});
    EXPECT_EQ(decode("\x1c\x1d\x1e\x1f"), (Keys{make_key(43, 28), make_key(27, 29), make_key(7, 30), make_key(12, 31)}));
}

TEST(KeyDecoder, LoneEscapeByTimeout) {
    KeyDecoder d(terminal());
    d.feed(27, 100);
    uint16_t k = 0;
    EXPECT_FALSE(d.next(&k));
    EXPECT_TRUE(d.pending());
    EXPECT_EQ(d.deadline(), 150);
    d.timeout(149);  // too early: still waiting
    EXPECT_FALSE(d.next(&k));
    d.timeout(150);
    EXPECT_EQ(drain(d), Keys{KEY_ESC});
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(d.deadline(), -1);
}

TEST(KeyDecoder, CutSequenceByTimeoutIsEscapeAndItsBytes) {
    KeyDecoder d(terminal());
    feed_all(d, "\033[1;", 0);
    EXPECT_TRUE(drain(d).empty());
    d.timeout(50);
    EXPECT_EQ(drain(d), (Keys{KEY_ESC, ch('['), ch('1'), ch(';')}));

    KeyDecoder o(terminal());
    feed_all(o, "\033O", 0);
    o.timeout(60);
    EXPECT_EQ(drain(o), (Keys{KEY_ESC, ch('O')}));
}

TEST(KeyDecoder, LateByteDoesNotCompleteATimedOutSequence) {
    KeyDecoder d(terminal());
    feed_all(d, "\033O", 0);
    d.feed('P', 200);  // the runtime never called timeout(); the byte came too late anyway
    EXPECT_EQ(drain(d), (Keys{KEY_ESC, ch('O'), ch('P')}));
}

TEST(KeyDecoder, BrokenSequenceIsEscapeAndItsBytes) {
    EXPECT_EQ(decode("\033[1\r"), (Keys{KEY_ESC, ch('['), ch('1'), KEY_RETURN}));
    EXPECT_EQ(decode("\033O\x7f"), (Keys{KEY_ESC, ch('O'), KEY_BACKSPACE}));
}

TEST(KeyDecoder, AltCombinations) {
    struct Case {
        const char* bytes;
        uint16_t key;
    };
    const Case cases[] = {
        {"\033x", scan_only(45)},  {"\033X", scan_only(45)},   {"\033a", scan_only(30)},
        {"\033z", scan_only(44)},  {"\0331", scan_only(120)},  {"\033!", scan_only(120)},
        {"\0330", scan_only(129)}, {"\033-", scan_only(130)},  {"\033=", scan_only(131)},
        {"\033 ", scan_only(57)},  {"\033\r", scan_only(28)},  {"\033\t", scan_only(165)},
        {"\033\x7f", scan_only(14)}, {"\033;", scan_only(39)},
    };
    for (const Case& c : cases) {
        KeyDecoder d(terminal());
        feed_all(d, c.bytes, 0);
        EXPECT_FALSE(d.pending()) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(drain(d), Keys{c.key}) << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(KeyDecoder, AltWithANonAsciiCharacterTypesNothing) {
    EXPECT_EQ(decode("\033\xc3\xa4" "b"), Keys{ch('b')});
}

TEST(KeyDecoder, EscapeEscapeIsEscapeThenANewStart) {
    KeyDecoder d(terminal());
    feed_all(d, "\033\033", 0);
    EXPECT_TRUE(drain(d).empty());  // it may still be Alt and a sequence
    EXPECT_TRUE(d.pending());
    d.timeout(50);
    EXPECT_EQ(drain(d), (Keys{KEY_ESC, KEY_ESC}));
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(decode("\033\033x"), (Keys{KEY_ESC, scan_only(45)}));
    EXPECT_EQ(decode("\033\033\033[A"), (Keys{KEY_ESC, scan_only(152)}));
}

// Alt sent as a leading Escape: ESC and a whole key sequence is that key with Alt (the PC's
// Alt scan code, no character), at once and in a pipe alike, never an Escape.
TEST(KeyDecoder, EscapeBeforeASequenceIsThatKeyWithAlt) {
    const std::vector<SeqCase> cases = {
        {"\033\033[11~", scan_only(104)},   {"\033\033OP", scan_only(104)},
        {"\033\033[21~", scan_only(113)},   {"\033\033[1;2P", scan_only(104)},
        {"\033\033[25~", scan_only(106)},   {"\033\033[24~", scan_only(140)},
        {"\033\033[A", scan_only(152)},     {"\033\033OA", scan_only(152)},
        {"\033\033[B", scan_only(160)},     {"\033\033[D", scan_only(155)},
        {"\033\033[C", scan_only(157)},     {"\033\033[H", scan_only(151)},
        {"\033\033[5~", scan_only(153)},    {"\033\033[3~", scan_only(163)},
    };
    expect_sequences(cases, terminal());
    expect_sequences(cases, stream());
    // Keys the PC has no Alt code for type nothing: the keypad's characters, Shift+Tab,
    // sequences that are no key.
    for (const char* bytes : {"\033\033OM", "\033\033Op", "\033\033[Z", "\033\033[I", "\033\033[200~"}) {
        EXPECT_EQ(decode(std::string(bytes) + "x"), Keys{ch('x')}) << testing::PrintToString(std::string(bytes));
        EXPECT_EQ(decode(std::string(bytes) + "x", stream()), Keys{ch('x')}) << testing::PrintToString(std::string(bytes));
    }
    // An added sequence counts behind the Escape of Alt too.
    KeyDecoder d(terminal());
    d.add_sequence("\033[[Z", key_shift_f(1));
    feed_all(d, "\033\033[[Z", 0);
    EXPECT_EQ(drain(d), Keys{scan_only(104)});
}

// Keys typed ahead of a notice: the decoded ones and a sequence under way are forgotten,
// and what comes next is read afresh.
TEST(KeyDecoder, DiscardForgetsWhatWasTypedAhead) {
    for (const KeyDecoderConfig& cfg : {terminal(), stream()}) {
        KeyDecoder d(cfg);
        feed_all(d, "ab\033[1", 0);
        d.discard();
        EXPECT_FALSE(d.pending());
        EXPECT_EQ(d.deadline(), -1);
        EXPECT_TRUE(drain(d).empty());
        feed_all(d, "x\033[A", 100);
        EXPECT_EQ(drain(d), (Keys{ch('x'), UP}));
        feed_all(d, "\xc3", 200);  // half a UTF-8 character
        d.discard();
        feed_all(d, "y", 300);
        EXPECT_EQ(drain(d), Keys{ch('y')});
    }
}

// What is no whole sequence stays an Escape and what follows, as scripts type it.
TEST(KeyDecoder, EscapeBeforeACutSequenceStaysEscape) {
    EXPECT_EQ(decode("\033\033[1\r"), (Keys{KEY_ESC, KEY_ESC, ch('['), ch('1'), KEY_RETURN}));
    EXPECT_EQ(decode("\033\033j", stream()), (Keys{KEY_ESC, KEY_ESC, ch('j')}));
    KeyDecoder d(terminal());
    feed_all(d, "\033\033[", 0);
    d.timeout(50);
    EXPECT_EQ(drain(d), (Keys{KEY_ESC, KEY_ESC, ch('[')}));
    KeyDecoder s(stream());
    feed_all(s, "\033\033O", 0);
    s.idle();
    EXPECT_EQ(drain(s), (Keys{KEY_ESC, KEY_ESC, ch('O')}));
}

TEST(KeyDecoder, EscapesInOneReadAllTimeOut) {
    KeyDecoder d(terminal());
    feed_all(d, "\033[\033", 0);  // Escape and '[' at once, the second ESC pending
    EXPECT_EQ(drain(d), (Keys{KEY_ESC, ch('[')}));
    d.timeout(50);
    EXPECT_EQ(drain(d), Keys{KEY_ESC});
    EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, StreamModeEscapeAndLetter) {
    KeyDecoder d(stream());
    feed_all(d, "\033x", 0);
    EXPECT_EQ(drain(d), (Keys{KEY_ESC, ch('x')}));
    EXPECT_EQ(decode("\033j\033\033n", stream()), (Keys{KEY_ESC, ch('j'), KEY_ESC, KEY_ESC, ch('n')}));
}

TEST(KeyDecoder, StreamModeHasNoTimeouts) {
    KeyDecoder d(stream());
    d.feed(27, 0);
    EXPECT_EQ(d.deadline(), -1);
    d.timeout(1000000);
    uint16_t k = 0;
    EXPECT_FALSE(d.next(&k));
    EXPECT_TRUE(d.pending());
    d.finish();  // end of input
    EXPECT_EQ(drain(d), Keys{KEY_ESC});
    EXPECT_FALSE(d.pending());
}

// In a pipe no byte ready means the sequence is all there is: a lone Escape counts at once,
// a started UTF-8 character waits, and a terminal ignores idle() (its timeout rules).
TEST(KeyDecoder, StreamModeIdleDecodesWhatIsPending) {
    KeyDecoder d(stream());
    d.feed(27, 0);
    d.idle();
    EXPECT_EQ(drain(d), Keys{KEY_ESC});
    EXPECT_FALSE(d.pending());
    feed_all(d, "\033[", 0);
    d.idle();
    EXPECT_EQ(drain(d), (Keys{KEY_ESC, ch('[')}));
    d.feed(0xC3, 0);
    d.idle();
    EXPECT_TRUE(d.pending());
    d.feed(0xA4, 0);
    EXPECT_EQ(drain(d), Keys{make_key(0, 0x84)});

    KeyDecoder t(terminal());
    t.feed(27, 0);
    t.idle();
    EXPECT_TRUE(t.pending());
}

TEST(KeyDecoder, StreamModeStillReadsSequences) {
    expect_sequences({{"\033OP", key_f(1)}, {"\033[11~", key_f(1)}, {"\033[1;2P", key_shift_f(1)}, {"\033[A", UP}},
                     stream());
    KeyDecoder d(stream());
    feed_all(d, "\033[1", 0);
    d.finish();
    EXPECT_EQ(drain(d), (Keys{KEY_ESC, ch('['), ch('1')}));
}

TEST(KeyDecoder, ReturnOnATerminal) {
    EXPECT_EQ(decode("\r"), Keys{KEY_RETURN});
    EXPECT_EQ(decode("\n"), Keys{KEY_CTRL_RETURN});
    EXPECT_EQ(decode("\r\n"), (Keys{KEY_RETURN, KEY_CTRL_RETURN}));
}

TEST(KeyDecoder, ReturnInStreamMode) {
    EXPECT_EQ(decode("\r", stream()), Keys{KEY_RETURN});
    EXPECT_EQ(decode("\n", stream()), Keys{KEY_RETURN});
    EXPECT_EQ(decode("\r\n", stream()), Keys{KEY_RETURN});
    EXPECT_EQ(decode("\n\n", stream()), (Keys{KEY_RETURN, KEY_RETURN}));
    EXPECT_EQ(decode("\r\r\n", stream()), (Keys{KEY_RETURN, KEY_RETURN}));
    EXPECT_EQ(decode("a\r\nb\n", stream()), (Keys{ch('a'), KEY_RETURN, ch('b'), KEY_RETURN}));
    EXPECT_EQ(decode("\rx\n", stream()), (Keys{KEY_RETURN, ch('x'), KEY_RETURN}));
}

TEST(KeyDecoder, Utf8CharactersBecomeCodePage437) {
    EXPECT_EQ(decode("\xc3\xa4"), Keys{make_key(0, 132)});  // ä
    EXPECT_EQ(decode("\xc3\x9f"), Keys{make_key(0, 225)});  // ß
    EXPECT_EQ(decode("\xc3\xa9"), Keys{make_key(0, 130)});  // é
    EXPECT_EQ(decode("\xce\xb2"), Keys{make_key(0, 225)});  // β, drawn like ß
    EXPECT_EQ(decode("W\xc3\xbc" "rde"), (Keys{ch('W'), make_key(0, 129), ch('r'), ch('d'), ch('e')}));
}

TEST(KeyDecoder, CharacterOutsideCodePage437TypesNothing) {
    EXPECT_EQ(decode("\xe2\x82\xac"), Keys{});           // €
    EXPECT_EQ(decode("\xc5\x82" "a"), Keys{ch('a')});    // ł
    EXPECT_EQ(decode("\xc2\x85" "a"), Keys{ch('a')});    // a C1 control in UTF-8
}

TEST(KeyDecoder, BrokenUtf8TypesNothingAndKeepsWhatFollows) {
    EXPECT_EQ(decode("\xa4" "a"), Keys{ch('a')});
    EXPECT_EQ(decode("\xc3" "a"), Keys{ch('a')});
    EXPECT_EQ(decode("\xc3\xc3\xa4"), Keys{make_key(0, 132)});
    EXPECT_EQ(decode("\xe0\x80\x80" "b"), Keys{ch('b')});  // overlong
    EXPECT_EQ(decode("\xed\xa0\x80" "b"), Keys{ch('b')});  // surrogate
    EXPECT_EQ(decode("\xff\xfe" "b"), Keys{ch('b')});
    EXPECT_EQ(decode("\xc3\033[A"), Keys{UP});
    KeyDecoder d(terminal());
    d.feed(0xC3, 0);
    EXPECT_TRUE(d.pending());
    d.finish();
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(drain(d), Keys{});
}

TEST(KeyDecoder, SingleByteCharset) {
    KeyDecoderConfig latin1 = terminal();
    latin1.utf8 = false;  // no byte_map: ISO 8859-1
    EXPECT_EQ(decode("\xe4\xdf" "a", latin1), (Keys{make_key(0, 132), make_key(0, 225), ch('a')}));
    EXPECT_EQ(decode("\xa4\x80", latin1), Keys{});  // currency sign and a C1 control

    uint32_t map[256] = {};
    for (int b = 0; b < 256; ++b) map[b] = cp437::to_unicode(static_cast<uint8_t>(b));
    map[0x9F] = 0;  // a byte the charset lacks
    KeyDecoderConfig pc = terminal();
    pc.utf8 = false;
    pc.byte_map = map;
    EXPECT_EQ(decode("\x84\x9f\xe1", pc), (Keys{make_key(0, 132), make_key(0, 225)}));
}

TEST(KeyDecoder, AddedSequencesTakePrecedence) {
    KeyDecoder d(terminal());
    d.add_sequence("\033OP", key_shift_f(5));
    d.add_sequence("\033[Ax", key_f(9));
    feed_all(d, "\033OP", 0);
    EXPECT_EQ(drain(d), Keys{key_shift_f(5)});
    // A built-in sequence that an added one extends waits for the next byte ...
    feed_all(d, "\033[A", 0);
    EXPECT_TRUE(drain(d).empty());
    d.feed('x', 0);
    EXPECT_EQ(drain(d), Keys{key_f(9)});
    // ... and is itself when another byte or the timeout comes.
    feed_all(d, "\033[Ay", 10);
    EXPECT_EQ(drain(d), (Keys{UP, ch('y')}));
    feed_all(d, "\033[A", 20);
    d.timeout(70);
    EXPECT_EQ(drain(d), Keys{UP});
}

TEST(KeyDecoder, AddedSequenceCanBeReplacedAndBadOnesAreRefused) {
    KeyDecoder d(terminal());
    d.add_sequence("\033[11~", key_f(2));
    d.add_sequence("\033[11~", key_f(3));
    d.add_sequence("x", key_f(1));
    d.add_sequence("\033", key_f(1));
    d.add_sequence("\033[" + std::string(40, '1') + "~", key_f(1));
    feed_all(d, "\033[11~x", 0);
    EXPECT_EQ(drain(d), (Keys{key_f(3), ch('x')}));
}

TEST(KeyDecoder, OverlongSequenceIsDroppedUpToItsFinalByte) {
    KeyDecoder d(terminal());
    feed_all(d, "\033[" + std::string(100, '1') + ";2~x", 0);
    EXPECT_EQ(drain(d), Keys{ch('x')});
    EXPECT_FALSE(d.pending());
    // A control byte ends the dropping and counts as input.
    feed_all(d, "\033[" + std::string(50, '9') + "\ry", 0);
    EXPECT_EQ(drain(d), (Keys{KEY_RETURN, ch('y')}));
}

TEST(KeyDecoder, SurvivesArbitraryBytes) {
    // Any byte stream: no crash, no key 0, and nothing left over after the end of input.
    uint32_t state = 12345;
    for (int config = 0; config < 4; ++config) {
        KeyDecoderConfig cfg;
        cfg.stream = config & 1;
        cfg.utf8 = !(config & 2);
        cfg.linux_fkeys = config == 2;
        KeyDecoder d(cfg);
        d.add_sequence("\033[11~", key_f(1));
        d.add_sequence("\033[1;2P\033", key_f(2));
        int64_t t = 0;
        std::size_t keys = 0;
        for (int i = 0; i < 200000; ++i) {
            state = state * 1103515245u + 12345u;
            uint8_t r = static_cast<uint8_t>(state >> 16);
            // Escape-heavy input: ESC, '[', 'O', digits and ';' often.
            static const char often[] = "\033\033[O0123;~$^@AP\r\n\x7f";
            uint8_t b = (r & 1) ? static_cast<uint8_t>(often[(r >> 1) % (sizeof often - 1)]) : static_cast<uint8_t>(state >> 8);
            t += (state >> 28) & 7 ? 0 : 60;
            d.feed(b, t);
            if ((state & 0x3F) == 0) d.timeout(t + 50);
            uint16_t k = 0;
            while (d.next(&k)) {
                ASSERT_NE(k, 0) << "config " << config << " byte " << i;
                ++keys;
            }
        }
        d.finish();
        uint16_t k = 0;
        while (d.next(&k)) ASSERT_NE(k, 0);
        EXPECT_FALSE(d.pending());
        EXPECT_EQ(d.deadline(), -1);
        EXPECT_GT(keys, 1000u);
    }
}
