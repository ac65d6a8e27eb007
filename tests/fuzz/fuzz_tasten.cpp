// Arbitrary bytes as a function-key table file. Beyond surviving it, the table must hold
// what "%d" reads would put there: each number's low 16 bits, cells the file does not reach
// unchanged, cell 0 never touched.
#include <cstdint>
#include <cstring>
#include <string>

#include "checks.h"
#include "console.h"
#include "eingabe.h"
#include "test_seams.h"
#include "vokabel.h"

namespace {

bool space(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

struct Expected {
    bool known[21] = {};     // the value of a number of up to 9 digits is certain
    bool reached[21] = {};
    int16_t value[21] = {};
};

Expected expected_table(const uint8_t* data, std::size_t size) {
    Expected e;
    std::size_t i = 0;
    for (int cell = 1; cell <= 20; ++cell) {
        while (i < size && space(data[i])) ++i;
        bool negative = false;
        if (i < size && (data[i] == '+' || data[i] == '-')) negative = data[i++] == '-';
        std::size_t digits = 0;
        long long v = 0;
        while (i < size && data[i] >= '0' && data[i] <= '9') {
            if (digits < 18) v = v * 10 + (data[i] - '0');
            ++digits;
            ++i;
        }
        if (digits == 0) break;
        e.reached[cell] = true;
        // How "%d" treats a number beyond int is not defined: only the cell being set counts.
        e.known[cell] = digits <= 9;
        e.value[cell] = static_cast<int16_t>(static_cast<uint16_t>((negative ? -v : v) & 0xFFFF));
    }
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static ConsoleScript script;
    script = ConsoleScript{};
    console_use_script(&script);
    static const std::string path = fuzz_scratch_dir() + "/tasten.fkt";
    fuzz_write_file(path, data, size);

    int16_t before[21];
    for (int i = 0; i <= 20; ++i) before[i] = fkt[i] = static_cast<int16_t>(0x7A00 + i);
    const int16_t r = read_tasten(path.c_str());
    FUZZ_CHECK(r == 1, "an existing file opens");
    FUZZ_CHECK(fkt[0] == before[0], "cell 0 is never used");

    const Expected e = expected_table(data, size);
    for (int cell = 1; cell <= 20; ++cell) {
        const std::string detail = "cell " + std::to_string(cell) + " holds " + std::to_string(fkt[cell]) +
                                   ", expected " + std::to_string(e.value[cell]);
        if (!e.reached[cell]) FUZZ_CHECK(fkt[cell] == before[cell], detail + " (unreached, unchanged)");
        else if (e.known[cell]) FUZZ_CHECK(fkt[cell] == e.value[cell], detail);
    }
    return 0;
}
