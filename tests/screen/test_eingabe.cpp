// The line editor driven by scripted keys, its echo read off a virtual terminal.
#include <gtest/gtest.h>

#include <cstring>

#include "case_name.h"
#include "console.h"
#include "eingabe.h"
#include "screen.h"
#include "test_state.h"
#include "vokabel.h"

namespace {

// One scripted input for Eingabe. The stored field and the shown row are expected separately
// because Escape empties the field but leaves the typed text on the screen.
struct Case {
    const char* name;
    std::vector<uint16_t> script;
    // Includes the terminating zero, so with 4 the keys "abcdef" store only "abc". It must not
    // exceed the 80 bytes of the buffer in the test body.
    std::size_t cap;
    // 1 after Return or Ctrl+Return, -1 after Escape.
    int16_t result;
    std::string field;
    std::string shown;  // row 1 as the screen shows it afterwards
    // Counted from 1 and one past the last character shown: "Haus" leaves it at 5.
    int cursor_col;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EingabeTest : public ::testing::TestWithParam<Case> {};

TEST_P(EingabeTest, StoresEchoesAndEnds) {
    reset_program_state();
    // Must follow the reset, which leaves the function keys without characters. 132 and 225 are
    // the \204 and \341 of the expected strings.
    fkt[1] = 132;   // F1 types a-umlaut
    fkt[20] = 225;  // Shift+F10 types sharp s
    const Case& c = GetParam();
    char field[80];
    // The filler makes a stray write visible: every byte from cap onwards must still be 'Z' at the
    // end.
    std::memset(field, 'Z', sizeof field);
    int16_t result = 0;
    DialogRun run = run_dialog(c.script, [&] { result = Eingabe(field, c.cap); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(std::string(field), c.field);
    EXPECT_EQ(run.screen.row(1), c.shown) << run.screen.dump();
    EXPECT_EQ(run.screen.cursor_col(), c.cursor_col) << run.screen.dump();
    EXPECT_EQ(run.overruns, 0);
    EXPECT_EQ(run.keys_left, 0u);
    // Nothing is ever written past the capacity.
    for (std::size_t i = c.cap; i < sizeof field; ++i) ASSERT_EQ(field[i], 'Z') << "byte " << i;
}

// In the last row the capacity 4 is full after "abc", so 'd' is refused without an echo. Backspace
// then erases the 'c', not the refused key, and 'x' takes its place: "abx".
const Case cases[] = {
    {"ReturnFirst", keys("\r"), 40, 1, "", "", 1},
    {"PlainWord", keys("Haus\r"), 40, 1, "Haus", "Haus", 5},
    {"EscapeAfterText", keys("ab\033"), 40, -1, "", "ab", 3},
    {"EscapeFirst", keys("\033"), 40, -1, "", "", 1},
    {"BackspaceErases", keys("ab\b\r"), 40, 1, "a", "a", 2},
    {"BackspaceAtStartDoesNothing", keys("\b\bx\r"), 40, 1, "x", "x", 2},
    {"CtrlBackspaceErasesToo", keys("ab") + std::vector<uint16_t>{KEY_CTRL_BACKSPACE, KEY_RETURN}, 40, 1,
     "a", "a", 2},
    {"CtrlReturnEnds", keys("ab") + std::vector<uint16_t>{KEY_CTRL_RETURN}, 40, 1, "ab", "ab", 3},
    // A stored control character is echoed as its glyph, as the entry shows it later: the
    // screen then always shows one column per stored byte, and Backspace erases the right one.
    {"CtrlHIsACharacter", keys("ab") + std::vector<uint16_t>{KEY_CTRL_H, KEY_RETURN}, 40, 1, "ab\b", "ab\b",
     4},
    {"TabIsStored", keys("a") + std::vector<uint16_t>{KEY_TAB} + keys("b\r"), 40, 1, "a\tb", "a\tb", 4},
    {"ErasingATabErasesItsGlyph", keys("a") + std::vector<uint16_t>{KEY_TAB} + keys("\bb\r"), 40, 1, "ab",
     "ab", 3},
    {"F1TypesItsCell", std::vector<uint16_t>{key_f(1)} + keys("rger\r"), 40, 1, "\204rger", "\204rger", 6},
    {"ShiftF10UsesCell20", keys("Fu") + std::vector<uint16_t>{key_shift_f(10), KEY_RETURN}, 40, 1,
     "Fu\341", "Fu\341", 4},
    {"EmptyCellTypesNothing", std::vector<uint16_t>{key_f(2)} + keys("x\r"), 40, 1, "x", "x", 2},
    {"KeysWithoutCharacterIgnored",
     std::vector<uint16_t>{make_key(72, 0), make_key(94, 0), make_key(104, 0)} + keys("x\r"), 40, 1, "x",
     "x", 2},
    {"FullFieldRefusesAndShowsNothing", keys("abcdef\r"), 4, 1, "abc", "abc", 4},
    {"FullFieldStillErases", keys("abcd\bx\r"), 4, 1, "abx", "abx", 4},
};

INSTANTIATE_TEST_SUITE_P(Keys, EingabeTest, ::testing::ValuesIn(cases), NameOfCase());

TEST(EingabeTable, FunctionKeysTypeNothingBeforeATableIsLoaded) {
    reset_program_state();
    std::vector<uint16_t> script;
    for (int n = 1; n <= 10; ++n) {
        script.push_back(key_f(n));
        script.push_back(key_shift_f(n));
    }
    script.push_back(KEY_RETURN);
    char field[40];
    int16_t result = 0;
    // Twenty characters would fit into the 40 bytes, so an empty field means that the keys typed
    // nothing, not that there was no room.
    DialogRun run = run_dialog(script, [&] { result = Eingabe(field, sizeof field); });
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(field, "");
    EXPECT_EQ(run.screen.row(1), "");
}

// F1 to F10 give cells 1 to 10, Shift+F1 to Shift+F10 give 11 to 20, and other keys -1. The
// rejected codes 58, 69, 83 and 94 lie directly outside the two PC scan code ranges, 59 to 68 and
// 84 to 93, to catch a bound that is off by one.
TEST(CheckFktTaste, MapsScanCodesToCells) {
    struct {
        uint16_t key;
        int16_t cell;
    } table[] = {{key_f(1), 1},          {key_f(10), 10},   {key_shift_f(1), 11}, {key_shift_f(10), 20},
                 {make_key(58, 0), -1},  {make_key(69, 0), -1}, {make_key(83, 0), -1},
                 {make_key(94, 0), -1},  {KEY_RETURN, -1},  {key_for_char('a'), -1}};
    for (auto& t : table) EXPECT_EQ(CheckFktTaste(t.key), t.cell) << std::hex << t.key;
}

}  // namespace
