#include "console_filter.h"

namespace {

constexpr uint8_t ESC = 27;
constexpr std::size_t MAX_SEQUENCE = 16;

void glyph(std::vector<ScreenEvent>& out, uint8_t ch) { out.push_back({ScreenOp::Glyph, ch}); }

void own_byte(OutputFilter& f, uint8_t b, std::vector<ScreenEvent>& out);

// The collected bytes are not one of our sequences: they are text.
void sequence_as_text(OutputFilter& f, std::vector<ScreenEvent>& out) {
    std::string text = f.esc;
    f.esc.clear();
    glyph(out, ESC);
    for (std::size_t i = 1; i < text.size(); ++i) own_byte(f, static_cast<uint8_t>(text[i]), out);
}

// "\033[2J", or "\033[row;colH" with at most two numbers.
bool finish_sequence(OutputFilter& f, std::vector<ScreenEvent>& out) {
    const std::string& e = f.esc;
    if (e == "\033[2J") {
        out.push_back({ScreenOp::Clear});
        f.esc.clear();
        return true;
    }
    if (e.back() != 'H') return false;
    int values[2] = {0, 0};
    int which = 0;
    for (std::size_t i = 2; i + 1 < e.size(); ++i) {
        if (e[i] == ';') {
            if (++which > 1) return false;
        } else if (values[which] < 1000) {  // far beyond the screen already; no overflow
            values[which] = values[which] * 10 + (e[i] - '0');
        }
    }
    ScreenEvent move{ScreenOp::Move};
    move.row = static_cast<int16_t>(values[0] ? values[0] : 1);
    move.col = static_cast<int16_t>(values[1] ? values[1] : 1);
    out.push_back(move);
    f.esc.clear();
    return true;
}

void sequence_byte(OutputFilter& f, uint8_t b, std::vector<ScreenEvent>& out) {
    f.esc += static_cast<char>(b);
    if (f.esc.size() == 2) {
        if (b == '[') return;
    } else if (((b >= '0' && b <= '9') || b == ';') && f.esc.size() < MAX_SEQUENCE) {
        return;
    } else if ((b == 'J' || b == 'H') && finish_sequence(f, out)) {
        return;
    }
    sequence_as_text(f, out);
}

void own_byte(OutputFilter& f, uint8_t b, std::vector<ScreenEvent>& out) {
    if (!f.esc.empty()) {
        sequence_byte(f, b, out);
        return;
    }
    switch (b) {
    case ESC: f.esc.assign(1, static_cast<char>(ESC)); return;
    case '\n': out.push_back({ScreenOp::Newline}); return;
    case '\r': out.push_back({ScreenOp::Return}); return;
    case '\b': out.push_back({ScreenOp::Backspace}); return;
    case '\t': out.push_back({ScreenOp::Tab}); return;
    case 7: out.push_back({ScreenOp::Bell}); return;
    default: glyph(out, b);
    }
}

}  // namespace

void filter_output(OutputFilter& f, const char* bytes, std::size_t n, bool data, std::vector<ScreenEvent>& out) {
    while (data && !f.esc.empty()) sequence_as_text(f, out);
    for (std::size_t i = 0; i < n; ++i) {
        uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (data)
            glyph(out, b);
        else
            own_byte(f, b, out);
    }
}
