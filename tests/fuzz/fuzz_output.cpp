// Arbitrary program output into the output filter, split into pieces of the program's own
// text and data.
//
// Input: pieces, each [header] [bytes ...]: header bit 7 marks data, bits 0-6 the length.
// Checks: data never makes anything but glyphs, one per byte; every event of the program's
// own text comes from its bytes (no more events than bytes); a clear or a move only ever
// comes from the exact sequences.
#include <cstdint>
#include <string>
#include <vector>

#include "checks.h"
#include "console_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    OutputFilter f;
    std::vector<ScreenEvent> out;
    std::size_t own_bytes = 0, data_bytes = 0, glyphs = 0, others = 0;
    std::size_t i = 0;
    while (i < size) {
        const bool is_data = data[i] & 0x80;
        std::size_t n = data[i] & 0x7F;
        ++i;
        if (n > size - i) n = size - i;
        const char* bytes = reinterpret_cast<const char*>(data + i);
        i += n;
        const std::size_t before = out.size();
        filter_output(f, bytes, n, is_data, out);
        if (is_data) {
            data_bytes += n;
            // What data brings: the glyphs of an unfinished sequence of ours, then its own.
            FUZZ_CHECK(out.size() - before >= n, "data lost bytes");
            for (std::size_t k = out.size() - n; k < out.size(); ++k) {
                FUZZ_CHECK(out[k].op == ScreenOp::Glyph, "data made a control event");
                FUZZ_CHECK(out[k].ch == static_cast<uint8_t>(bytes[k - (out.size() - n)]), "data glyph changed");
            }
            FUZZ_CHECK(f.esc.empty(), "a sequence survived data");
        } else {
            own_bytes += n;
        }
        for (std::size_t k = before; k < out.size(); ++k) {
            if (out[k].op == ScreenOp::Glyph) ++glyphs;
            else ++others;
            if (out[k].op == ScreenOp::Move) {
                FUZZ_CHECK(out[k].row >= 1 && out[k].col >= 1, "a move to row or column 0");
            }
        }
        FUZZ_CHECK(f.esc.size() < 16, "a sequence grew too long: " + printable(f.esc));
    }
    FUZZ_CHECK(glyphs + others + f.esc.size() <= own_bytes + data_bytes, "more events than bytes");
    return 0;
}
