// PC key codes, and the decoder that turns terminal input bytes into them. The decoder is
// pure: it sees only bytes and a clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "utf8.h"

// Key codes: character in the low byte, PC scan code in the high byte.
constexpr uint16_t make_key(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }
constexpr uint8_t key_char(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }
constexpr uint8_t key_scan(uint16_t key) { return static_cast<uint8_t>(key >> 8); }
// Whether key confirms a question: only Return does (its character, whatever the scan code).
constexpr bool key_confirms(uint16_t key) { return key_char(key) == 13; }
constexpr uint16_t KEY_ESC = make_key(1, 27);
constexpr uint16_t KEY_RETURN = make_key(28, 13);
constexpr uint16_t KEY_CTRL_RETURN = make_key(28, 10);
constexpr uint16_t KEY_BACKSPACE = make_key(14, 8);
constexpr uint16_t KEY_CTRL_BACKSPACE = make_key(14, 127);
constexpr uint16_t KEY_CTRL_H = make_key(35, 8);
constexpr uint16_t KEY_TAB = make_key(15, 9);
// F1..F10 (n = 1..10) and Shift+F1..Shift+F10.
constexpr uint16_t key_f(int n) { return make_key(static_cast<uint8_t>(58 + n), 0); }
constexpr uint16_t key_shift_f(int n) { return make_key(static_cast<uint8_t>(83 + n), 0); }
// A printable code page 437 character as the keyboard delivers it.
uint16_t key_for_char(uint8_t ch);


// The scan code of the US-layout PC key that types an ASCII character (shifted or not):
// 'a' and 'A' give 30, '1' and '!' give 2, a blank 57. 0 for anything else.
uint8_t pc_scan_code_for(uint8_t ascii);

struct KeyDecoderConfig {
    uint8_t verase = 127;       // the terminal's erase character (termios VERASE)
    bool stream = false;        // standard input is a pipe: no timeouts
    bool linux_fkeys = false;   // "\033[23~" and "\033[24~" are Shift+F1 and Shift+F2
    bool utf8 = true;           // input charset is UTF-8; otherwise single bytes via byte_map
    // Unicode for each of the 256 input bytes of a single-byte charset (used when !utf8, for
    // the bytes from 128 up); 0 marks a byte the charset lacks. Null means ISO 8859-1.
    const uint32_t* byte_map = nullptr;
    int escape_delay_ms = 50;
};

class KeyDecoder {
public:
    // Longest escape sequence kept while it is incomplete; a longer one is dropped up to
    // its final byte.
    static constexpr std::size_t MAX_PENDING = 32;

    explicit KeyDecoder(const KeyDecoderConfig& cfg);
    // Adds a sequence from the terminfo entry (it wins over the built-in table). Only
    // sequences that start with ESC and have 2 to MAX_PENDING bytes are taken; a sequence
    // added again gets the new key.
    void add_sequence(const std::string& bytes, uint16_t key);
    // One input byte, read at now_ms. A pending sequence whose deadline has passed is timed
    // out first, so a late byte never completes it.
    void feed(uint8_t byte, int64_t now_ms);
    // The time at which a pending, incomplete sequence times out; -1 when none is pending
    // (always -1 in stream mode).
    int64_t deadline() const;
    // Call when the deadline has passed: a lone Escape, or Escape and the cut sequence.
    // Does nothing before the deadline and in stream mode.
    void timeout(int64_t now_ms);
    // Stream mode: no further byte is ready now, so a pending escape sequence is decoded as
    // it stands (a lone Escape counts). Does nothing on a terminal, where timeout() rules.
    void idle();
    // End of input: whatever is pending is decoded as it stands (an incomplete UTF-8
    // character is dropped).
    void finish();
    // Takes the next decoded key; false when none is ready.
    bool next(uint16_t* key);
    // An escape sequence or a UTF-8 character is incomplete.
    bool pending() const;
    // Forgets the keys not taken yet and what is pending (the terminal's own buffer is
    // dropped with it, so the rest of a pending sequence is gone too).
    void discard();

private:
    void process(uint8_t b, int64_t now);
    void plain(uint8_t b, int64_t now, bool after_cr);
    void sequence_byte(uint8_t b, int64_t now);
    void resolve(int64_t t);
    void cut(int64_t t);
    void refeed(const std::string& bytes, int64_t t);
    void emit(uint16_t key) { keys_.push_back(key); }
    void emit_char(uint32_t cp);
    KeyDecoderConfig cfg_;
    std::vector<std::pair<std::string, uint16_t>> extra_;
    std::string esc_;         // bytes of an escape sequence in progress, ESC first
    int64_t esc_last_ = 0;    // when its last byte came
    Utf8Decoder utf8_;
    bool last_cr_ = false;    // stream mode: CR LF is one Return
    bool skip_ = false;       // dropping the rest of an overlong sequence
    std::deque<uint16_t> keys_;
};
