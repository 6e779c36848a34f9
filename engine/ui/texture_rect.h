// TextureRect shows a texture; ColorRect fills its rectangle with a colour (or runs a canvas
// shader material over it); HSeparator / VSeparator draw a thin line.
#pragma once

#include "engine/ui/control.h"

namespace engine {

class TextureRect : public Control {
public:
    enum class Stretch : uint8_t {
        Scale,              // fill the rectangle
        Keep,               // at the texture's size, top-left
        KeepCentered,       // at the texture's size, centred
        KeepAspect,         // as large as fits, top-left
        KeepAspectCentered, // as large as fits, centred
        KeepAspectCovered,  // as small as covers, centred; the overflow is cut
    };

    TextureRect() : Control("TextureRect") { set_mouse_filter(MouseFilter::Pass); }
    const char* type_name() const override { return "TextureRect"; }

    // Null shows nothing.
    void set_texture(std::shared_ptr<Texture> texture);
    const std::shared_ptr<Texture>& texture() const { return _texture; }
    void set_stretch_mode(Stretch s);
    Stretch stretch_mode() const { return _stretch; }
    // When true the minimum size ignores the texture's size (so it can shrink below it).
    void set_ignore_texture_size(bool ignore);
    // The rectangle and texture coordinates drawn for the current size (empty without texture).
    void get_draw_rects(Rect2& rect, Rect2& uv) const;
    glm::vec2 get_minimum_size() const override;

protected:
    void on_draw() override;

private:
    std::shared_ptr<Texture> _texture;
    Stretch _stretch = Stretch::Scale;
    bool _ignore_size = false;
};

class ColorRect : public Control {
public:
    ColorRect() : Control("ColorRect") {}
    explicit ColorRect(const Color& c) : Control("ColorRect"), _color(c) {}
    const char* type_name() const override { return "ColorRect"; }

    void set_color(const Color& c);
    const Color& color() const { return _color; }
    // A canvas shader drawn over the rectangle instead of the flat colour (UV 0..1 across it).
    void set_material(std::shared_ptr<ShaderMaterial> material);
    const std::shared_ptr<ShaderMaterial>& material() const { return _material; }

protected:
    void on_draw() override;

private:
    Color _color{1, 1, 1, 1};
    std::shared_ptr<ShaderMaterial> _material;
};

// Theme (types "HSeparator", "VSeparator"): colour "separator_color", constant "separation"
// (the minimum thickness taken in the layout; the line is 1 px, centred).
class Separator : public Control {
public:
    explicit Separator(bool vertical);
    const char* type_name() const override { return _vertical ? "VSeparator" : "HSeparator"; }
    glm::vec2 get_minimum_size() const override;

protected:
    void on_draw() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;

private:
    bool _vertical;
};

class HSeparator : public Separator {
public:
    HSeparator() : Separator(false) {}
};

class VSeparator : public Separator {
public:
    VSeparator() : Separator(true) {}
};

} // namespace engine
