// Game: the crosshair tables, its colour and the share code.
//
// A share code is "OVCH-" and the URL-safe Base64 form (no padding) of 16 bytes:
//   0 version (1)     4 ch_thickness    8 ch_opacity x 100   12 ch_spread_scale x 100
//   1 crosshair_style 5 ch_gap          9 ch_outline         13-15 ch_custom red, green, blue x 255
//   2 ch_color        6 ch_dynamic     10 ch_outline_size
//   3 ch_size         7 ch_dot         11 ch_dot_size
// Reading clamps every amount into the range the settings panel offers; writing clamps into the
// same ranges first, so a hand-edited settings file can never make a byte overflow.
#include "engine/io/base64.h"
#include "game/core/game.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace orvel {

namespace {

constexpr size_t CODE_BYTES = 16;

struct Span {
    double lo, hi;
};
constexpr Span SIZE{2, 24}, THICKNESS{1, 6}, GAP{0, 24}, OPACITY{0.2, 1.0}, OUTLINE{1, 3}, DOT{1, 8},
    SPREAD{0.25, 2.0};

// Rounded half away from zero after clamping; a value that is not a number takes the low end.
uint8_t to_byte(double v, Span s, double scale = 1.0) {
    if (std::isnan(v)) v = s.lo;
    return uint8_t(std::round(std::clamp(v, s.lo, s.hi) * scale));
}

double from_byte(uint8_t b, Span s, double scale = 1.0) {
    return std::clamp(double(b) / scale, s.lo, s.hi);
}

uint8_t channel(float c) {
    return to_byte(double(c), {0.0, 1.0}, 255.0);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

const std::array<std::string_view, 6> Game::CROSSHAIR_STYLES = {"Cross",  "T shape", "Dot",
                                                                "Circle", "Off",     "Cross and circle"};

const std::array<CrosshairColor, 9> Game::CROSSHAIR_COLORS = {{
    {"White", engine::Color(1.0f, 1.0f, 1.0f)},
    {"Green", engine::Color(0.3f, 1.0f, 0.4f)},
    {"Cyan", engine::Color(0.3f, 0.95f, 1.0f)},
    {"Yellow", engine::Color(1.0f, 0.92f, 0.3f)},
    {"Orange", engine::Color(1.0f, 0.6f, 0.2f)},
    {"Red", engine::Color(1.0f, 0.3f, 0.3f)},
    {"Pink", engine::Color(1.0f, 0.45f, 0.8f)},
    {"Black", engine::Color(0.05f, 0.05f, 0.05f)},
    {"Custom", engine::Color(1.0f, 1.0f, 1.0f)},
}};

engine::Color Game::crosshair_color() const {
    int i = std::clamp(ch_color, 0, int(CROSSHAIR_COLORS.size()) - 1);
    if (i == int(CROSSHAIR_COLORS.size()) - 1) return ch_custom;
    return CROSSHAIR_COLORS[size_t(i)].color;
}

std::string Game::crosshair_code() const {
    const std::array<uint8_t, CODE_BYTES> bytes = {
        uint8_t(CROSSHAIR_CODE_VERSION),
        uint8_t(std::clamp(crosshair_style, 0, int(CROSSHAIR_STYLES.size()) - 1)),
        uint8_t(std::clamp(ch_color, 0, int(CROSSHAIR_COLORS.size()) - 1)),
        to_byte(ch_size, SIZE),
        to_byte(ch_thickness, THICKNESS),
        to_byte(ch_gap, GAP),
        uint8_t(ch_dynamic ? 1 : 0),
        uint8_t(ch_dot ? 1 : 0),
        to_byte(ch_opacity, OPACITY, 100.0),
        uint8_t(ch_outline ? 1 : 0),
        to_byte(ch_outline_size, OUTLINE),
        to_byte(ch_dot_size, DOT),
        to_byte(ch_spread_scale, SPREAD, 100.0),
        channel(ch_custom.r),
        channel(ch_custom.g),
        channel(ch_custom.b),
    };
    return std::string(CROSSHAIR_CODE_PREFIX) + engine::base64url_encode(bytes);
}

bool Game::apply_crosshair_code(std::string_view code) {
    while (!code.empty() && is_blank(code.front())) code.remove_prefix(1);
    while (!code.empty() && is_blank(code.back())) code.remove_suffix(1);
    if (!code.starts_with(CROSSHAIR_CODE_PREFIX)) return false;
    code.remove_prefix(CROSSHAIR_CODE_PREFIX.size());

    // The decoder is strict: blanks, padding or the standard alphabet inside refuse the code.
    std::vector<uint8_t> b;
    if (!engine::base64url_decode(code, b) || b.size() != CODE_BYTES) return false;
    if (b[0] != CROSSHAIR_CODE_VERSION || b[1] >= CROSSHAIR_STYLES.size() || b[2] >= CROSSHAIR_COLORS.size())
        return false;

    crosshair_style = b[1];
    ch_color = b[2];
    ch_size = from_byte(b[3], SIZE);
    ch_thickness = from_byte(b[4], THICKNESS);
    ch_gap = from_byte(b[5], GAP);
    ch_dynamic = b[6] != 0;
    ch_dot = b[7] != 0;
    ch_opacity = from_byte(b[8], OPACITY, 100.0);
    ch_outline = b[9] != 0;
    ch_outline_size = from_byte(b[10], OUTLINE);
    ch_dot_size = from_byte(b[11], DOT);
    ch_spread_scale = from_byte(b[12], SPREAD, 100.0);
    ch_custom = engine::Color(float(b[13] / 255.0), float(b[14] / 255.0), float(b[15] / 255.0), 1.0f);
    apply_settings();
    save_settings();
    return true;
}

} // namespace orvel
