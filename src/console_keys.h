// Terminal input bytes -> PC key codes. Pure: it sees only bytes and a clock.
// Internal to the console module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "console_cp437.h"

struct KeyDecoderConfig {
    uint8_t verase = 127;       // the terminal's erase character (termios VERASE)
    bool stream = false;        // standard input is a pipe: no timeouts
    bool linux_fkeys = false;   // "\033[23~" and "\033[24~" are Shift+F1 and Shift+F2
    bool utf8 = true;           // input charset is UTF-8; otherwise single bytes via byte_map
    // Unicode for each input byte of a single-byte charset (used when !utf8).
    const uint32_t* byte_map = nullptr;
    int escape_delay_ms = 50;
};

class KeyDecoder {
public:
    explicit KeyDecoder(const KeyDecoderConfig& cfg);
    // Adds a sequence from the terminfo entry (it wins over the built-in table).
    void add_sequence(const std::string& bytes, uint16_t key);
    void feed(uint8_t byte, int64_t now_ms);
    // The time at which a pending, incomplete sequence times out; -1 when none is pending.
    int64_t deadline() const;
    // Call when the deadline has passed: a lone Escape, or Escape and the cut sequence.
    void timeout(int64_t now_ms);
    // End of input: whatever is pending is decoded as it stands.
    void finish();
    bool next(uint16_t* key);
    bool pending() const;

private:
    void decode_pending(bool final);
    void emit(uint16_t key) { keys_.push_back(key); }
    void emit_char(uint32_t cp);
    KeyDecoderConfig cfg_;
    std::vector<std::pair<std::string, uint16_t>> extra_;
    std::string esc_;         // bytes of an escape sequence in progress
    int64_t esc_start_ = -1;
    Utf8Decoder utf8_;
    bool last_cr_ = false;    // stream mode: CR LF is one Return
    std::deque<uint16_t> keys_;
};
