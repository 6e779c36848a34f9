// The gallery's theme: the dark, orange-accented look the game's menus use, built in code.
#pragma once

#include "engine/core/color.h"
#include "engine/ui/font.h"
#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"

#include <memory>

namespace gallery {

inline constexpr engine::Color ACCENT = engine::Color::hex(0xee8226);
inline constexpr engine::Color INK = engine::Color::hex(0xe6e8eb);
inline constexpr engine::Color MUTED = engine::Color::hex(0x8d95a3);
inline constexpr engine::Color FAINT = engine::Color::hex(0x5d6573);
inline constexpr engine::Color SURFACE{0.063f, 0.071f, 0.086f, 0.94f};
inline constexpr engine::Color RAISED{0.098f, 0.11f, 0.133f, 0.97f};
inline constexpr engine::Color LINE{0.18f, 0.2f, 0.235f, 1.0f};
inline constexpr engine::Color GOOD = engine::Color::hex(0x6cc24a);
inline constexpr engine::Color BAD = engine::Color::hex(0xe5534b);

std::shared_ptr<engine::StyleBoxFlat> box(engine::Color bg, engine::Color border, float width = 2.0f);
std::shared_ptr<engine::StyleBoxFlat> edged(engine::Color bg, engine::Color edge, engine::Side side,
                                            float width = 3.0f);
// A w x h pill (or a disc when shape is 1) with an optional knob, with one pixel of soft edge.
std::shared_ptr<engine::Texture> shape_icon(int w, int h, engine::Color color, int shape,
                                            engine::Color knob = {0, 0, 0, 0}, bool knob_right = false);

struct GalleryLook {
    std::shared_ptr<engine::Theme> theme;
    std::shared_ptr<engine::Font> ui_font;    // embolden 0.3
    std::shared_ptr<engine::Font> title_font; // spacing 5, embolden 1.0
};
GalleryLook make_gallery_theme();

} // namespace gallery
