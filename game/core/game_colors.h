// The interface's colours: the theme is built from them and screens use them directly (prices,
// team names, notices). Darkened and lightened shades come from engine::Color::darkened and
// lightened (p of the way to black or to white, alpha kept).
#pragma once

#include "engine/core/color.h"

namespace orvel::colors {

inline constexpr engine::Color ACCENT = engine::Color::hex(0xee8226);    // edges, primary buttons, fills
inline constexpr engine::Color INK = engine::Color::hex(0xe6e8eb);       // normal text
inline constexpr engine::Color MUTED = engine::Color::hex(0x8d95a3);     // secondary text, headers
inline constexpr engine::Color FAINT = engine::Color::hex(0x5d6573);     // disabled and placeholder text
inline constexpr engine::Color SURFACE{0.063f, 0.071f, 0.086f, 0.94f};   // panel background
inline constexpr engine::Color RAISED{0.098f, 0.11f, 0.133f, 0.97f};     // hovered buttons and cards, pop-ups
inline constexpr engine::Color LINE{0.18f, 0.2f, 0.235f, 1.0f};          // borders of boxes, fields, panels
inline constexpr engine::Color GOOD = engine::Color::hex(0x6cc24a);      // money gained, items owned
inline constexpr engine::Color BAD = engine::Color::hex(0xe5534b);       // errors, money lost, notices
inline constexpr engine::Color BLUE_TEAM = engine::Color::hex(0x6fa8ff); // team 0
inline constexpr engine::Color RED_TEAM = engine::Color::hex(0xff6b5e);  // team 1
inline constexpr engine::Color CT_COLOR = engine::Color::hex(0x7ab0ff);  // side 0 of the bomb modes
inline constexpr engine::Color T_COLOR = engine::Color::hex(0xf2b544);   // side 1 of the bomb modes

} // namespace orvel::colors
