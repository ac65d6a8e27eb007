// Arbitrary terminal bytes into the key decoder, with a fake clock.
//
// Input: [flags] [verase] [delay] [terminal bytes ...] [timing bytes ...]
// flags bit 0 stream mode, bit 1 Linux function keys, bit 2 not UTF-8 (ISO 8859-1),
// bit 3 terminfo sequences added, bit 4 poll expiries delivered by timeout(), bits 5-7 pick
// the share of the tail read as timing bytes (one per terminal byte, cycled).
#include <cstdint>
#include <string>
#include <vector>

#include "checks.h"
#include "console.h"
#include "console_keys.h"

namespace {

struct Run {
    KeyDecoder dec;
    std::size_t fed = 0;
    std::size_t keys = 0;
    std::vector<uint16_t> all;
    explicit Run(const KeyDecoderConfig& cfg) : dec(cfg) {}

    void drain(const char* when) {
        uint16_t key = 0;
        while (dec.next(&key)) {
            FUZZ_CHECK(key != 0, std::string("key 0 decoded ") + when);
            ++keys;
            all.push_back(key);
        }
        // Every key takes at least one byte of its own.
        FUZZ_CHECK(keys <= fed, "more keys than bytes: " + std::to_string(keys) + " > " + std::to_string(fed));
    }
};

int64_t delta_for(uint8_t t, int delay) {
    if (t < 128) return 0;  // most bytes of one read come together
    switch (t % 8) {
    case 0: return 1;
    case 1: return delay > 0 ? delay - 1 : 0;
    case 2: return delay;
    case 3: return delay + 1;
    case 4: return 2 * delay + 1;
    case 5: return 100000;
    default: return t % 64;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    KeyDecoderConfig cfg;
    cfg.stream = flags & 1;
    cfg.linux_fkeys = flags & 2;
    cfg.utf8 = !(flags & 4);
    cfg.verase = data[1];
    cfg.escape_delay_ms = data[2] % 120;
    const bool poll_expiry = flags & 16;
    data += 3;
    size -= 3;
    const std::size_t ntiming = size * (flags >> 5) / 16;
    const std::size_t nbytes = size - ntiming;
    const uint8_t* timing = data + nbytes;

    Run run(cfg);
    if (flags & 8) {
        // What a terminfo entry adds: some the decoder knows already, some it does not, and
        // a prefix of a longer one.
        run.dec.add_sequence("\033OP", key_f(1));
        run.dec.add_sequence("\033[11~", key_f(1));
        run.dec.add_sequence("\033[[A", key_f(1));
        run.dec.add_sequence("\033[25~", key_shift_f(3));
        run.dec.add_sequence("\033[1;2P", key_shift_f(1));
        run.dec.add_sequence("\033[1;2", make_key(72, 0));
        run.dec.add_sequence("\033\177", KEY_CTRL_BACKSPACE);
        run.dec.add_sequence("\033x", make_key(45, 'x'));
    }

    int64_t now = 1000;
    for (std::size_t i = 0; i < nbytes; ++i) {
        const int64_t next = now + (ntiming ? delta_for(timing[i % ntiming], cfg.escape_delay_ms) : 0);
        const int64_t deadline = run.dec.deadline();
        if (cfg.stream) FUZZ_CHECK(deadline == -1, "a pipe has no deadline");
        if (deadline >= 0) {
            FUZZ_CHECK(run.dec.pending(), "a deadline with nothing pending");
            // Too early: nothing happens.
            if (deadline > now) {
                const bool was_pending = run.dec.pending();
                run.dec.timeout(deadline - 1);
                FUZZ_CHECK(run.dec.deadline() == deadline && run.dec.pending() == was_pending,
                           "timeout before the deadline changed the state");
            }
            // The console's poll wakes at the deadline when no byte came first.
            if (poll_expiry && next >= deadline) {
                run.dec.timeout(deadline);
                FUZZ_CHECK(run.dec.deadline() == -1, "the deadline passed and the sequence still waits");
                run.drain("at a timeout");
            }
        }
        now = next;
        ++run.fed;
        run.dec.feed(data[i], now);
        run.drain("after a byte");
    }
    run.dec.finish();
    FUZZ_CHECK(!run.dec.pending(), "pending after finish");
    FUZZ_CHECK(run.dec.deadline() == -1, "a deadline after finish");
    run.drain("at the end");
    uint16_t key = 0;
    FUZZ_CHECK(!run.dec.next(&key), "a key after the queue ran empty");

    // Plain typing, without ESC and without bytes from 128 up: one key per byte (a pipe's
    // CR LF is one Return), and a printable byte types itself.
    bool plain = true;
    for (std::size_t i = 0; i < nbytes && plain; ++i) plain = data[i] != 27 && data[i] < 128;
    if (plain && !(flags & 8)) {
        std::size_t k = 0;
        for (std::size_t i = 0; i < nbytes; ++i) {
            if (cfg.stream && data[i] == '\n' && i > 0 && data[i - 1] == '\r') continue;
            FUZZ_CHECK(k < run.all.size(), "plain typing lost byte " + std::to_string(i));
            const uint16_t typed = run.all[k++];
            if (data[i] >= 0x20 && data[i] < 0x7F)
                FUZZ_CHECK(key_char(typed) == data[i] && key_scan(typed) == pc_scan_code_for(data[i]),
                           "byte " + std::to_string(data[i]) + " typed key " + std::to_string(typed));
        }
        FUZZ_CHECK(k == run.all.size(), "plain typing made more keys than bytes");
    }

    // After finish the decoder starts afresh: a plain letter is that letter.
    run.dec.feed('a', now + 100000);
    ++run.fed;
    FUZZ_CHECK(run.dec.next(&key) && key == make_key(30, 'a'), "a letter after finish reads " + std::to_string(key));
    return 0;
}
