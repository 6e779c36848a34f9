// The interface theme: one engine::Theme built in code at start-up, kept by Game and set on the
// root control of every screen, plus the style-box and image helpers it is made of (screens call
// make_box for their own bordered panels).
//
// Screens pick a look by type variation:
//   buttons  PrimaryButton, NavButton, CardButton, ListRow      (base: Button)
//   panels   CardPanel, BarPanel, Chip                          (base: PanelContainer)
//   labels   HeaderLabel, TitleLabel, MutedLabel, AccentLabel   (base: Label)
// Whatever a variation does not set is its base's. The theme also styles the base button, panel
// and label, text fields, drop-downs and their pop-ups, switches (CheckButton), check boxes, tabs,
// sliders, progress bars and the scroll bar of scroll containers.
//
// Fonts: the interface font (the theme's default font, 18 px) and the title font are variations
// of one base font, so fallback faces set on the base later (the language switch) reach both.
//
// Built once and never rebuilt; main thread only.
#pragma once

#include "engine/core/color.h"
#include "engine/ui/control.h"

#include <memory>

namespace engine {
class Font;
class Image;
class StyleBoxFlat;
class Texture;
class Theme;
} // namespace engine

namespace orvel {

inline constexpr int THEME_FONT_SIZE = 18; // px; the theme's default font size

// A flat box: `bg`, a border of `width` px in `border` on all four sides, content margins of 18 at
// left and right and 10 at top and bottom, corners of radius 3. Width 0 draws no border and keeps
// the margins and radius.
std::shared_ptr<engine::StyleBoxFlat> make_box(engine::Color bg, engine::Color border, float width = 2.0f);
// make_box(bg, edge, 0) with a border of `width` px in `edge` on `side` only. A side outside
// left..bottom gives no border at all.
std::shared_ptr<engine::StyleBoxFlat> make_edged(engine::Color bg, engine::Color edge, engine::Side side,
                                                 float width = 3.0f);

enum class IconShape { Pill, Disc };

// A w x h RGBA image of a pill (round ends of radius h/2; a disc when w == h) or a disc (radius
// half the smaller side), with one pixel of smooth edge. A knob colour with alpha above 0 adds a
// disc of radius h/2 - 3 at the left or right end. Sizes below 1 give an empty image.
std::shared_ptr<engine::Image> shape_image(int w, int h, engine::Color color, IconShape shape,
                                           engine::Color knob = {0, 0, 0, 0}, bool knob_right = false);
// The same image as a filtered, non-repeating texture (theme icons).
std::shared_ptr<engine::Texture> shape_icon(int w, int h, engine::Color color, IconShape shape,
                                            engine::Color knob = {0, 0, 0, 0}, bool knob_right = false);

// The interface font: `base` emboldened by 0.3, no extra spacing. Null for a null base.
std::shared_ptr<engine::Font> make_ui_font(std::shared_ptr<engine::Font> base);
// The title font: `base` emboldened by 1.0 with 5 px of extra space after every glyph.
std::shared_ptr<engine::Font> make_title_font(std::shared_ptr<engine::Font> base);

// The theme. `ui_font` becomes its default font (at THEME_FONT_SIZE) and `title_font` the font
// of TitleLabel; either may be null (the engine's default font is used then).
std::shared_ptr<engine::Theme> build_theme(std::shared_ptr<engine::Font> ui_font,
                                           std::shared_ptr<engine::Font> title_font);

class Game;

// Gives Game its `title_font` and `theme`, both resting on the engine's default font. The program
// calls it once, after Game's start-up (so the language's fallback fonts are set) and before the
// first screen.
void install_theme(Game& game);

} // namespace orvel
