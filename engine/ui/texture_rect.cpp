/*
 * Controls that draw a texture, a flat or shaded rectangle, or a one-pixel line across their own
 * size. Setters store a value, then request a redraw, a new minimum size or both, depending on
 * what the value affects.
 */
#include "engine/ui/texture_rect.h"

#include <cmath>

namespace engine {

void TextureRect::set_texture(std::shared_ptr<Texture> texture) {
    _texture = std::move(texture);
    queue_redraw();
    update_minimum_size();
}

// The minimum size does not depend on the stretch mode, so only a redraw is needed.
void TextureRect::set_stretch_mode(Stretch s) {
    _stretch = s;
    queue_redraw();
}

void TextureRect::set_ignore_texture_size(bool ignore) {
    _ignore_size = ignore;
    update_minimum_size();
}

glm::vec2 TextureRect::get_minimum_size() const {
    if (_ignore_size || !_texture) return {0, 0};
    return {float(_texture->width()), float(_texture->height())};
}

// Both outputs are set before the early return, so without a usable texture the caller gets an
// empty rectangle and full coordinates.
void TextureRect::get_draw_rects(Rect2& rect, Rect2& uv) const {
    rect = Rect2();
    uv = Rect2(0, 0, 1, 1);
    if (!_texture || _texture->width() <= 0 || _texture->height() <= 0) return;
    glm::vec2 s = size();
    glm::vec2 ts{float(_texture->width()), float(_texture->height())};
    switch (_stretch) {
    case Stretch::Scale:
        rect = Rect2({0, 0}, s);
        break;
    case Stretch::Keep:
        rect = Rect2({0, 0}, ts);
        break;
    case Stretch::KeepCentered:
        // Floor keeps the texture on whole pixels: 64 in 101 starts at 18. A texture larger than
        // the control starts at a negative offset.
        rect = Rect2(glm::floor((s - ts) * 0.5f), ts);
        break;
    case Stretch::KeepAspect:
    case Stretch::KeepAspectCentered: {
        // The smaller ratio makes both sides fit: a 50 x 50 texture in 200 x 100 gets k = 2, is
        // drawn 100 x 100, and starts at x = 50 when centred.
        float k = std::min(s.x / ts.x, s.y / ts.y);
        glm::vec2 d = ts * k;
        glm::vec2 p = _stretch == Stretch::KeepAspectCentered ? (s - d) * 0.5f : glm::vec2(0.0f);
        rect = Rect2(p, d);
        break;
    }
    case Stretch::KeepAspectCovered: {
        // Fill the rectangle and cut the texture coordinates instead of drawing outside.
        rect = Rect2({0, 0}, s);
        // The larger ratio covers both sides: 50 x 50 in 200 x 100 gets k = 4, so half the height
        // shows and uv runs from 0.25 to 0.75 vertically.
        float k = std::max(s.x / ts.x, s.y / ts.y);
        glm::vec2 shown = s / (ts * k); // fraction of the texture that is visible
        uv = Rect2((glm::vec2(1.0f) - shown) * 0.5f, shown);
        break;
    }
    }
}

void TextureRect::on_draw() {
    Rect2 r, uv;
    get_draw_rects(r, uv);
    // The area test also covers a missing texture, for which the rectangle is empty.
    if (r.has_area()) canvas().draw_texture_rect(_texture, r, {1, 1, 1, 1}, uv);
}

void ColorRect::set_color(const Color& c) {
    _color = c;
    queue_redraw();
}

void ColorRect::set_material(std::shared_ptr<ShaderMaterial> material) {
    _material = std::move(material);
    queue_redraw();
}

void ColorRect::on_draw() {
    Rect2 r({0, 0}, size());
    if (_material)
        draw_shader_rect(r, _material, _color);
    else
        draw_rect(r, _color);
}

Separator::Separator(bool vertical) : Control(vertical ? "VSeparator" : "HSeparator"), _vertical(vertical) {
    set_mouse_filter(MouseFilter::Ignore);
}

void Separator::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back(_vertical ? "VSeparator" : "HSeparator");
    Control::append_theme_types(out);
}

glm::vec2 Separator::get_minimum_size() const {
    float t = float(get_theme_constant("separation"));
    // Only the thickness is requested; the length is left at 0 for the layout to decide.
    return _vertical ? glm::vec2(t, 0) : glm::vec2(0, t);
}

void Separator::on_draw() {
    Color c = get_theme_color("separator_color");
    if (_vertical)
        draw_rect(Rect2(std::floor(size().x * 0.5f), 0, 1, size().y), c);
    else
        draw_rect(Rect2(0, std::floor(size().y * 0.5f), size().x, 1), c);
}

} // namespace engine
