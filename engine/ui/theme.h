// Theme: named items per control type — colours, constants, font sizes, fonts, style boxes and
// icons — plus a default font and size. A type variation ("PrimaryButton") names a base type
// ("Button"); lookups that miss on the variation continue on the base (see Control).
//
// A theme is shared (std::shared_ptr) and set on the root control of a subtree. Editing it
// redraws and re-lays out every control. Item names follow the controls' documentation
// ("normal", "hover", "pressed", "hover_pressed", "disabled", "focus", "font_color", ...).
#pragma once

#include "engine/core/color.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Font;
class StyleBox;
class Texture;

class Theme {
public:
    static std::shared_ptr<Theme> create() { return std::make_shared<Theme>(); }

    void set_color(std::string_view name, std::string_view type, const Color& c);
    void set_constant(std::string_view name, std::string_view type, int v);
    void set_font_size(std::string_view name, std::string_view type, int size);
    void set_font(std::string_view name, std::string_view type, std::shared_ptr<Font> font);
    void set_stylebox(std::string_view name, std::string_view type, std::shared_ptr<StyleBox> box);
    void set_icon(std::string_view name, std::string_view type, std::shared_ptr<Texture> icon);

    const Color* find_color(std::string_view name, std::string_view type) const;
    const int* find_constant(std::string_view name, std::string_view type) const;
    const int* find_font_size(std::string_view name, std::string_view type) const;
    const std::shared_ptr<Font>* find_font(std::string_view name, std::string_view type) const;
    const std::shared_ptr<StyleBox>* find_stylebox(std::string_view name, std::string_view type) const;
    const std::shared_ptr<Texture>* find_icon(std::string_view name, std::string_view type) const;

    // Lookups that miss on `variation` go on to `base` (which may be a variation itself).
    void set_type_variation(std::string_view variation, std::string_view base);
    // The base of a variation, or empty.
    std::string_view variation_base(std::string_view variation) const;

    void set_default_font(std::shared_ptr<Font> font);
    const std::shared_ptr<Font>& default_font() const { return _default_font; }
    void set_default_font_size(int size); // px; 0 or less = unset
    int default_font_size() const { return _default_font_size; }

    // The built-in theme every lookup ends in: neutral dark styles, the default font at 16 px.
    static const std::shared_ptr<Theme>& default_theme();

private:
    // type -> name -> item; both levels find by string_view without allocating.
    template <class T>
    using Table = std::map<std::string, std::map<std::string, T, std::less<>>, std::less<>>;

    Table<Color> _colors;
    Table<int> _constants;
    Table<int> _font_sizes;
    Table<std::shared_ptr<Font>> _fonts;
    Table<std::shared_ptr<StyleBox>> _styleboxes;
    Table<std::shared_ptr<Texture>> _icons;
    std::map<std::string, std::string, std::less<>> _variations;
    std::shared_ptr<Font> _default_font;
    int _default_font_size = 0;
};

} // namespace engine
