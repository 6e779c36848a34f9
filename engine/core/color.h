// Linear RGBA colour with float channels (0..1, may exceed 1 for energy).
#pragma once

#include <cstdint>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>

namespace engine {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    // From 0xRRGGBB (alpha 1) or from bytes.
    static constexpr Color hex(uint32_t rgb, float alpha = 1.0f) {
        return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, alpha};
    }
    static constexpr Color bytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    // Parses "#rgb", "#rrggbb", "#rrggbbaa" (the '#' is optional); false on anything else.
    static bool parse_html(std::string_view text, Color& out);
    // h, s, v in 0..1.
    static Color from_hsv(float h, float s, float v, float a = 1.0f);

    // "rrggbbaa" (or "rrggbb" when alpha is 1 and with_alpha is false).
    std::string to_html(bool with_alpha = true) const;
    uint32_t to_rgba8() const; // 0xRRGGBBAA, channels clamped

    Color lerp(const Color& to, float t) const {
        return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
    }
    Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    Color lightened(float amount) const {
        return {r + (1 - r) * amount, g + (1 - g) * amount, b + (1 - b) * amount, a};
    }
    Color darkened(float amount) const { return {r * (1 - amount), g * (1 - amount), b * (1 - amount), a}; }
    float luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

    glm::vec4 vec4() const { return {r, g, b, a}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    bool operator==(const Color&) const = default;
};

} // namespace engine
