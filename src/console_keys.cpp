#include "console_keys.h"

#include <algorithm>

#include "cp437.h"

namespace {

constexpr uint8_t ESC = 27;
constexpr int NO_KEY = -1;  // a complete sequence that types nothing

// xterm modifier parameter minus 1.
constexpr int MOD_SHIFT = 1;
constexpr int MOD_ALT = 2;
constexpr int MOD_CTRL = 4;
constexpr int MOD_META = 8;

constexpr uint8_t SCAN_HOME = 71, SCAN_UP = 72, SCAN_PGUP = 73, SCAN_LEFT = 75, SCAN_RIGHT = 77,
                  SCAN_END = 79, SCAN_DOWN = 80, SCAN_PGDN = 81, SCAN_INS = 82, SCAN_DEL = 83;

struct KeyCap {
    char plain;
    char shifted;
    uint8_t scan;
};
constexpr KeyCap US_KEYS[] = {
    {'`', '~', 41},  {'1', '!', 2},   {'2', '@', 3},   {'3', '#', 4},   {'4', '$', 5},
    {'5', '%', 6},   {'6', '^', 7},   {'7', '&', 8},   {'8', '*', 9},   {'9', '(', 10},
    {'0', ')', 11},  {'-', '_', 12},  {'=', '+', 13},  {'q', 'Q', 16},  {'w', 'W', 17},
    {'e', 'E', 18},  {'r', 'R', 19},  {'t', 'T', 20},  {'y', 'Y', 21},  {'u', 'U', 22},
    {'i', 'I', 23},  {'o', 'O', 24},  {'p', 'P', 25},  {'[', '{', 26},  {']', '}', 27},
    {'a', 'A', 30},  {'s', 'S', 31},  {'d', 'D', 32},  {'f', 'F', 33},  {'g', 'G', 34},
    {'h', 'H', 35},  {'j', 'J', 36},  {'k', 'K', 37},  {'l', 'L', 38},  {';', ':', 39},
    {'\'', '"', 40}, {'\\', '|', 43}, {'z', 'Z', 44},  {'x', 'X', 45},  {'c', 'C', 46},
    {'v', 'V', 47},  {'b', 'B', 48},  {'n', 'N', 49},  {'m', 'M', 50},  {',', '<', 51},
    {'.', '>', 52},  {'/', '?', 53},  {' ', ' ', 57},
};

// F1..F12 with modifiers. The BIOS tests Alt before Ctrl before Shift; meta counts as Alt.
uint16_t fkey(int n, int mods) {
    int scan;
    if (n <= 10) {
        if (mods & (MOD_ALT | MOD_META)) scan = 103 + n;
        else if (mods & MOD_CTRL) scan = 93 + n;
        else if (mods & MOD_SHIFT) scan = 83 + n;
        else scan = 58 + n;
    } else {
        int i = n - 11;
        if (mods & (MOD_ALT | MOD_META)) scan = 139 + i;
        else if (mods & MOD_CTRL) scan = 137 + i;
        else if (mods & MOD_SHIFT) scan = 135 + i;
        else scan = 133 + i;
    }
    return make_key(static_cast<uint8_t>(scan), 0);
}

// The key of a single byte below 128 other than ESC.
uint16_t byte_key(uint8_t b, const KeyDecoderConfig& cfg) {
    // DEL and Ctrl+H are Backspace whatever VERASE says, as in other terminal programs: a
    // stored byte 8 would only show as an erased character.
    if (b == 127 || b == 8) return KEY_BACKSPACE;
    if (b >= 0x20) return make_key(pc_scan_code_for(b), b);
    // VERASE counts for the other control bytes only: Tab, LF and CR keep their meaning,
    // and 0 is "disabled".
    if (b != 0 && b == cfg.verase && b != 9 && b != 10 && b != 13) return KEY_BACKSPACE;
    switch (b) {
    case 0: return make_key(3, 0);     // Ctrl+Space, Ctrl+@: the PC's Ctrl+2, no character
    case 9: return KEY_TAB;
    case 10: return cfg.stream ? KEY_RETURN : KEY_CTRL_RETURN;  // a pipe's line end
    case 13: return KEY_RETURN;
    case 28: return make_key(43, 28);  // Ctrl+Backslash
    case 29: return make_key(27, 29);  // Ctrl+]
    case 30: return make_key(7, 30);   // Ctrl+^ is Ctrl+6 on the PC
    case 31: return make_key(12, 31);  // Ctrl+_ is Ctrl+- on the PC
    default: return make_key(pc_scan_code_for(static_cast<uint8_t>('a' + b - 1)), b);  // Ctrl+A..Z
    }
}

// ESC and a byte that starts no sequence: Alt and that key, no character.
int alt_key(uint8_t b, const KeyDecoderConfig& cfg) {
    if (b >= 0x80) return NO_KEY;  // Alt with a non-ASCII character: the PC has no such key
    if (b >= 0x20 && b < 0x7F) {
        uint8_t scan = pc_scan_code_for(b);
        // The top row 1..0, -, = has Alt scans of its own (120..131).
        if (scan >= 2 && scan <= 13) scan = static_cast<uint8_t>(scan + 118);
        return make_key(scan, 0);
    }
    if (b == 9) return make_key(165, 0);  // Alt+Tab
    return make_key(key_scan(byte_key(b, cfg)), 0);
}

uint16_t cursor_key(uint8_t final) {
    switch (final) {
    case 'A': case 'a': return make_key(SCAN_UP, 0);
    case 'B': case 'b': return make_key(SCAN_DOWN, 0);
    case 'C': case 'c': return make_key(SCAN_RIGHT, 0);
    case 'D': case 'd': return make_key(SCAN_LEFT, 0);
    case 'H': return make_key(SCAN_HOME, 0);
    default: return make_key(SCAN_END, 0);  // 'F'
    }
}

// "\033[n~" and rxvt's "\033[n^" (Ctrl), "\033[n$" (Shift), "\033[n@" (Ctrl+Shift).
int tilde_key(int n, int mods, const KeyDecoderConfig& cfg) {
    switch (n) {
    case 1: case 7: return make_key(SCAN_HOME, 0);
    case 2: return make_key(SCAN_INS, 0);
    case 3: return make_key(SCAN_DEL, 0);
    case 4: case 8: return make_key(SCAN_END, 0);
    case 5: return make_key(SCAN_PGUP, 0);
    case 6: return make_key(SCAN_PGDN, 0);
    case 11: case 12: case 13: case 14: case 15: return fkey(n - 10, mods);
    case 17: case 18: case 19: case 20: case 21: return fkey(n - 11, mods);
    // F11/F12 elsewhere; the Linux console and rxvt send them for Shift+F1/Shift+F2, so
    // there a shifted one is Shift+F11/Shift+F12, which the PC keyboard of old lacks.
    case 23: case 24:
        if (!cfg.linux_fkeys) return fkey(n - 12, mods);
        if (mods & MOD_SHIFT) return NO_KEY;
        return fkey(n - 22, mods | MOD_SHIFT);
    case 25: case 26: return fkey(n - 22, mods | MOD_SHIFT);
    case 28: case 29: return fkey(n - 23, mods | MOD_SHIFT);
    case 31: case 32: case 33: case 34: return fkey(n - 24, mods | MOD_SHIFT);
    default: return NO_KEY;
    }
}

// Numeric parameters separated by ';'. False for forms we do not read (private markers,
// ':' sub-parameters); an empty parameter reads as 0.
bool parse_params(const std::string& p, int* nums, int max, int* count) {
    *count = 0;
    if (p.empty()) return true;
    int value = 0;
    for (char c : p) {
        if (c >= '0' && c <= '9') {
            value = std::min(value * 10 + (c - '0'), 9999);
        } else if (c == ';') {
            if (*count < max) nums[(*count)++] = value;
            value = 0;
        } else {
            return false;
        }
    }
    if (*count < max) nums[(*count)++] = value;
    return true;
}

int modifiers(int param) { return param > 1 ? (param - 1) & 0x0F : 0; }

int csi_key(const std::string& params, bool intermediate, uint8_t final, const KeyDecoderConfig& cfg) {
    int nums[4];
    int count = 0;
    if (intermediate || !parse_params(params, nums, 4, &count)) return NO_KEY;
    int first = count > 0 ? nums[0] : 0;
    int mods = modifiers(count > 1 ? nums[1] : 1);
    switch (final) {
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'F':
    case 'a': case 'b': case 'c': case 'd':  // rxvt's Shift+cursor
        return cursor_key(final);
    case 'P': case 'Q': case 'R': case 'S':  // "\033[1;2R" also reads a cursor report as Shift+F3
        return fkey(final - 'P' + 1, mods);
    case 'Z': return make_key(15, 0);  // Shift+Tab, as the PC gives it
    case '~': return tilde_key(first, mods, cfg);
    case '^': return tilde_key(first, mods | MOD_CTRL, cfg);
    case '$': return tilde_key(first, mods | MOD_SHIFT, cfg);
    case '@': return tilde_key(first, mods | MOD_CTRL | MOD_SHIFT, cfg);
    default: return NO_KEY;  // focus reports, mouse, bracketed paste marks and the like
    }
}

int ss3_key(const std::string& params, uint8_t final) {
    int nums[4];
    int count = 0;
    if (!parse_params(params, nums, 4, &count)) return NO_KEY;
    // "\033O2P" (old xterm) and "\033O1;2P": the last number is the modifier.
    int mods = modifiers(count > 0 ? nums[count - 1] : 1);
    switch (final) {
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'F':
    case 'a': case 'b': case 'c': case 'd':  // rxvt's Ctrl+cursor
        return cursor_key(final);
    case 'P': case 'Q': case 'R': case 'S': return fkey(final - 'P' + 1, mods);
    // The keypad in application mode types what it shows, with the PC keypad's scans.
    case 'M': return KEY_RETURN;
    case 'X': return make_key(13, '=');
    case 'j': return make_key(55, '*');
    case 'k': return make_key(78, '+');
    case 'l': return make_key(51, ',');
    case 'm': return make_key(74, '-');
    case 'n': return make_key(83, '.');
    case 'o': return make_key(53, '/');
    case 'p': case 'q': case 'r': case 's': case 't':
    case 'u': case 'v': case 'w': case 'x': case 'y': {
        static constexpr uint8_t KEYPAD_SCANS[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
        int digit = final - 'p';
        return make_key(KEYPAD_SCANS[digit], static_cast<uint8_t>('0' + digit));
    }
    default: return NO_KEY;
    }
}

// The same key held with Alt: the PC's Alt scan codes for the function keys and the cursor
// block, no character; 0 for a key the PC has no Alt code for (it then types nothing).
int with_alt(int key) {
    if (key == NO_KEY || key_char(static_cast<uint16_t>(key)) != 0) return NO_KEY;
    const int scan = key_scan(static_cast<uint16_t>(key));
    if (scan >= 59 && scan <= 68) return make_key(static_cast<uint8_t>(scan + 45), 0);   // F1..F10
    if (scan >= 84 && scan <= 93) return make_key(static_cast<uint8_t>(scan + 20), 0);   // Shift+
    if (scan >= 94 && scan <= 103) return make_key(static_cast<uint8_t>(scan + 10), 0);  // Ctrl+
    if (scan >= 104 && scan <= 113) return key;
    if (scan >= 133 && scan <= 140) return make_key(static_cast<uint8_t>(139 + (scan - 133) % 2), 0);  // F11, F12
    switch (scan) {
    case SCAN_HOME: case SCAN_UP: case SCAN_PGUP: case SCAN_LEFT: case SCAN_RIGHT:
    case SCAN_END: case SCAN_DOWN: case SCAN_PGDN: case SCAN_INS: case SCAN_DEL:
        return make_key(static_cast<uint8_t>(scan + 80), 0);  // Alt+Home 151 .. Alt+Del 163
    default: return NO_KEY;
    }
}

enum class Seq { More, Done, Broken };
struct SeqResult {
    Seq state;
    std::size_t len = 0;  // Done: the bytes the sequence took
    int key = NO_KEY;
};

bool in(uint8_t c, uint8_t lo, uint8_t hi) { return c >= lo && c <= hi; }

SeqResult classify_key(const std::string& s, const KeyDecoderConfig& cfg);

// s starts with ESC. More: a prefix of a sequence. Done: a sequence of len bytes (any bytes
// after it are input of their own). Broken: ESC and bytes that can not go on as a sequence.
SeqResult classify(const std::string& s, const KeyDecoderConfig& cfg) {
    // A terminal that sends Alt as a leading Escape sends Alt+F1 as ESC and the whole
    // sequence of F1: that is one key, not an Escape (whose question the rest would answer).
    // A pipe gets the same bytes, so it reads them alike.
    if (s.size() >= 2 && static_cast<uint8_t>(s[1]) == ESC) {
        if (s.size() == 2) return {Seq::More};
        if (s[2] != '[' && s[2] != 'O') return {Seq::Broken};
        SeqResult inner = classify_key(s.substr(1), cfg);
        if (inner.state == Seq::Done) return {Seq::Done, inner.len + 1, with_alt(inner.key)};
        return inner;
    }
    return classify_key(s, cfg);
}

// classify for a sequence that is not Alt and another sequence.
SeqResult classify_key(const std::string& s, const KeyDecoderConfig& cfg) {
    if (s.size() < 2) return {Seq::More};
    uint8_t b1 = static_cast<uint8_t>(s[1]);
    if (b1 == '[') {
        if (s.size() == 2) return {Seq::More};
        if (s[2] == '[') {  // Linux console F1..F5: "\033[[A".."\033[[E"
            if (s.size() == 3) return {Seq::More};
            uint8_t c = static_cast<uint8_t>(s[3]);
            if (in(c, 'A', 'E')) return {Seq::Done, 4, fkey(c - 'A' + 1, 0)};
            if (in(c, 0x40, 0x7E)) return {Seq::Done, 4, NO_KEY};
            return {Seq::Broken};
        }
        std::size_t param_end = 2;
        bool intermediate = false;
        for (std::size_t i = 2; i < s.size(); ++i) {
            uint8_t c = static_cast<uint8_t>(s[i]);
            if (!intermediate && in(c, 0x30, 0x3F)) {
                param_end = i + 1;
                continue;
            }
            std::string params = s.substr(2, param_end - 2);
            // rxvt ends Shift+key with '$', which is an intermediate byte elsewhere; it always
            // follows a single number.
            if (c == '$' && !intermediate && !params.empty() &&
                params.find_first_not_of("0123456789") == std::string::npos)
                return {Seq::Done, i + 1, csi_key(params, false, c, cfg)};
            if (in(c, 0x20, 0x2F)) {
                intermediate = true;
                continue;
            }
            if (in(c, 0x40, 0x7E)) return {Seq::Done, i + 1, csi_key(params, intermediate, c, cfg)};
            return {Seq::Broken};  // a control byte, DEL or a non-ASCII byte
        }
        return {Seq::More};
    }
    if (b1 == 'O') {
        for (std::size_t i = 2; i < s.size(); ++i) {
            uint8_t c = static_cast<uint8_t>(s[i]);
            if (in(c, '0', '9') || c == ';') continue;
            if (in(c, 0x40, 0x7E)) return {Seq::Done, i + 1, ss3_key(s.substr(2, i - 2), c)};
            return {Seq::Broken};
        }
        return {Seq::More};
    }
    // ESC ESC before anything but a sequence is Escape and a new start; in a pipe ESC and a
    // plain byte are Escape and that byte (scripts type them so).
    if (b1 == ESC || cfg.stream) return {Seq::Broken};
    return {Seq::Done, 2, alt_key(b1, cfg)};
}

}  // namespace

uint8_t pc_scan_code_for(uint8_t ascii) {
    for (const KeyCap& k : US_KEYS)
        if (k.plain == static_cast<char>(ascii) || k.shifted == static_cast<char>(ascii)) return k.scan;
    return 0;
}

KeyDecoder::KeyDecoder(const KeyDecoderConfig& cfg) : cfg_(cfg) {
    if (cfg_.escape_delay_ms < 0) cfg_.escape_delay_ms = 0;
}

void KeyDecoder::add_sequence(const std::string& bytes, uint16_t key) {
    if (bytes.size() < 2 || bytes.size() > MAX_PENDING || static_cast<uint8_t>(bytes[0]) != ESC) return;
    for (auto& e : extra_) {
        if (e.first == bytes) {
            e.second = key;
            return;
        }
    }
    extra_.emplace_back(bytes, key);
}

void KeyDecoder::feed(uint8_t byte, int64_t now_ms) {
    if (!esc_.empty() && !cfg_.stream && now_ms - esc_last_ > cfg_.escape_delay_ms) timeout(now_ms);
    process(byte, now_ms);
}

int64_t KeyDecoder::deadline() const {
    if (esc_.empty() || cfg_.stream) return -1;
    return esc_last_ + cfg_.escape_delay_ms;
}

void KeyDecoder::timeout(int64_t now_ms) {
    if (cfg_.stream) return;
    // Bytes of a cut sequence are fed again with its old time, so an ESC among them times
    // out in this same call.
    while (!esc_.empty() && now_ms >= esc_last_ + cfg_.escape_delay_ms) resolve(esc_last_);
}

void KeyDecoder::idle() {
    if (!cfg_.stream) return;
    while (!esc_.empty()) resolve(esc_last_);
}

void KeyDecoder::finish() {
    while (!esc_.empty()) resolve(esc_last_);
    utf8_.reset();
    last_cr_ = false;
    skip_ = false;
}

bool KeyDecoder::next(uint16_t* key) {
    if (keys_.empty()) return false;
    *key = keys_.front();
    keys_.pop_front();
    return true;
}

bool KeyDecoder::pending() const { return !esc_.empty() || utf8_.need > 0; }

void KeyDecoder::discard() {
    keys_.clear();
    skip_ = false;
    esc_.clear();
    utf8_.reset();
    last_cr_ = false;
}

void KeyDecoder::process(uint8_t b, int64_t now) {
    bool after_cr = last_cr_;
    last_cr_ = false;
    if (!esc_.empty()) {
        sequence_byte(b, now);
        return;
    }
    if (skip_) {
        // Parameter and intermediate bytes go on, a final byte ends it; anything else is input.
        if (b >= 0x20 && b <= 0x3F) return;
        skip_ = false;
        if (b >= 0x40 && b <= 0x7E) return;
    }
    if (cfg_.utf8) {
        if (utf8_.need > 0 || b >= 0x80) {
            uint32_t cp = 0;
            bool again = false;
            int r = utf8_.feed(b, &cp, &again);
            if (r == 1) emit_char(cp);
            if (!again) return;  // broken sequences type nothing
            // b broke the character before it and starts something of its own.
            if (b >= 0x80) {
                utf8_.feed(b, &cp, &again);
                return;
            }
        }
    } else if (b >= 0x80) {
        emit_char(cfg_.byte_map ? cfg_.byte_map[b] : b);
        return;
    }
    plain(b, now, after_cr);
}

void KeyDecoder::plain(uint8_t b, int64_t now, bool after_cr) {
    if (b == ESC) {
        esc_.assign(1, static_cast<char>(ESC));
        esc_last_ = now;
        return;
    }
    if (cfg_.stream && b == '\n' && after_cr) return;  // CR LF is one Return
    if (b == '\r') last_cr_ = true;
    emit(byte_key(b, cfg_));
}

void KeyDecoder::sequence_byte(uint8_t b, int64_t now) {
    esc_ += static_cast<char>(b);
    esc_last_ = now;
    // Behind the Escape of Alt, an added sequence is that key with Alt.
    const bool alt = esc_.size() >= 3 && static_cast<uint8_t>(esc_[1]) == ESC && (esc_[2] == '[' || esc_[2] == 'O');
    const std::size_t from = alt ? 1 : 0;
    const std::size_t len = esc_.size() - from;
    bool longer_extra = false;
    for (const auto& e : extra_) {
        if (e.first.size() == len && e.first.compare(0, len, esc_, from, len) == 0) {
            esc_.clear();
            const int key = alt ? with_alt(e.second) : e.second;
            if (key != NO_KEY) emit(static_cast<uint16_t>(key));
            return;
        }
        if (e.first.size() > len && e.first.compare(0, len, esc_, from, len) == 0) longer_extra = true;
    }
    if (longer_extra) return;  // added sequences are never longer than MAX_PENDING
    SeqResult r = classify(esc_, cfg_);
    switch (r.state) {
    case Seq::More:
        // Garbage, not typing: an overlong sequence is dropped whole.
        if (esc_.size() >= MAX_PENDING) {
            esc_.clear();
            skip_ = true;
        }
        return;
    case Seq::Done: {
        std::string rest = esc_.substr(r.len);
        esc_.clear();
        if (r.key != NO_KEY) emit(static_cast<uint16_t>(r.key));
        refeed(rest, now);
        return;
    }
    case Seq::Broken:
        cut(now);
        return;
    }
}

// The sequence can not grow any more: decode it as it stands.
void KeyDecoder::resolve(int64_t t) {
    SeqResult r = classify(esc_, cfg_);
    if (r.state != Seq::Done) {
        cut(t);
        return;
    }
    // Only an added sequence that was still possible kept a complete one waiting.
    std::string rest = esc_.substr(r.len);
    esc_.clear();
    if (r.key != NO_KEY) emit(static_cast<uint16_t>(r.key));
    refeed(rest, t);
}

void KeyDecoder::cut(int64_t t) {
    std::string rest = esc_.substr(1);
    esc_.clear();
    emit(KEY_ESC);
    refeed(rest, t);
}

void KeyDecoder::refeed(const std::string& bytes, int64_t t) {
    for (char c : bytes) process(static_cast<uint8_t>(c), t);
}

void KeyDecoder::emit_char(uint32_t cp) {
    int b = cp437::from_unicode(cp);
    if (b < 0) return;  // code page 437 lacks it: the key types nothing
    uint8_t ch = static_cast<uint8_t>(b);
    emit(make_key(ch < 0x80 ? pc_scan_code_for(ch) : 0, ch));
}

uint16_t key_for_char(uint8_t ch) { return make_key(ch < 128 ? pc_scan_code_for(ch) : 0, ch); }
