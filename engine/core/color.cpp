/*
 * Converts colours between float channels and hex text, hue-saturation-value or a packed integer.
 * Parsing assigns its result only after every character has passed hex_digit, so a failed parse
 * leaves the caller's colour untouched. Both writers go through to_byte, which clamps and rounds
 * each channel while the stored floats keep their values.
 */
#include "engine/core/color.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
uint8_t to_byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
} // namespace

bool Color::parse_html(std::string_view text, Color& out) {
    if (!text.empty() && text[0] == '#') text.remove_prefix(1);
    int d[8];
    if (text.size() != 3 && text.size() != 6 && text.size() != 8) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        d[i] = hex_digit(text[i]);
        if (d[i] < 0) return false;
    }
    // A single digit stands for a doubled pair: d * 17 equals d * 16 + d, so 'f' gives 255 and '8'
    // gives 136 (0x88).
    if (text.size() == 3) {
        out = {d[0] * 17 / 255.0f, d[1] * 17 / 255.0f, d[2] * 17 / 255.0f, 1.0f};
        return true;
    }
    auto byte = [&](int i) { return (d[i * 2] * 16 + d[i * 2 + 1]) / 255.0f; };
    out = {byte(0), byte(1), byte(2), text.size() == 8 ? byte(3) : 1.0f};
    return true;
}

Color Color::from_hsv(float h, float s, float v, float a) {
    h = h - std::floor(h);
    float c = v * s;
    float hp = h * 6.0f;
    float x = c * (1.0f - std::fabs(std::fmod(hp, 2.0f) - 1.0f));
    float r = 0, g = 0, b = 0;
    // With h = 0.25, hp is 1.5 and x is half of c, so case 1 yields (0.5, 1, 0) at full s and v.
    // The % 6 covers a tiny negative h that rounds to 1 when wrapped: hp is then 6 and belongs to
    // sector 0.
    switch (static_cast<int>(hp) % 6) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        r = c, b = x;
        break;
    }
    float m = v - c;
    return {r + m, g + m, b + m, a};
}

std::string Color::to_html(bool with_alpha) const {
    static const char* digits = "0123456789abcdef";
    uint8_t bytes[4] = {to_byte(r), to_byte(g), to_byte(b), to_byte(a)};
    std::string out;
    for (int i = 0; i < (with_alpha ? 4 : 3); ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

uint32_t Color::to_rgba8() const {
    return (uint32_t(to_byte(r)) << 24) | (uint32_t(to_byte(g)) << 16) | (uint32_t(to_byte(b)) << 8) |
           to_byte(a);
}

} // namespace engine
