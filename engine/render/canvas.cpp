/*
 * Records 2D drawing calls as a list of self-contained commands. The draw and clip methods go
 * through _add(), which appends a command stamped with the current transform and modulated colour
 * and renews the revision; the caller then fills in the fields its type needs. Calls turned away
 * by a guard return before _add(), so they leave both the list and the revision untouched. clear()
 * starts a new recording and resets the drawing state.
 */
#include "engine/render/canvas.h"

#include <algorithm>

namespace engine {

uint64_t Canvas::_next_revision() {
    // One counter serves all canvases, so separate recordings never share a number. It starts at
    // 1, and the plain increment relies on the single-thread rule.
    static uint64_t last = 0;
    return ++last;
}

void Canvas::clear() {
    _commands.clear();
    _revision = _next_revision();
    _transform = {};
    _modulate = {1, 1, 1, 1};
    // Open clips go with the commands, so a pop_clip() right after clear() is ignored.
    _clip_depth = 0;
}

CanvasCommand& Canvas::_add(CanvasCommandType type, const Color& color) {
    _revision = _next_revision();
    // The reference points into the vector and holds only until the next append, so callers fill
    // it in at once.
    CanvasCommand& c = _commands.emplace_back();
    c.type = type;
    c.transform = _transform;
    c.color = color * _modulate;
    return c;
}

void Canvas::draw_rect(const Rect2& rect, const Color& color) {
    _add(CanvasCommandType::Rect, color).rect = rect;
}

void Canvas::draw_rect_outline(const Rect2& rect, const Color& color, float width) {
    auto& c = _add(CanvasCommandType::RectOutline, color);
    c.rect = rect;
    c.width = width;
}

void Canvas::draw_line(glm::vec2 from, glm::vec2 to, const Color& color, float width, bool antialiased) {
    auto& c = _add(CanvasCommandType::Line, color);
    c.points = {from, to};
    c.width = width;
    c.antialiased = antialiased;
}

void Canvas::draw_polyline(std::span<const glm::vec2> points, const Color& color, float width,
                           bool antialiased, bool closed) {
    if (points.size() < 2) return;
    auto& c = _add(CanvasCommandType::Polyline, color);
    c.points.assign(points.begin(), points.end());
    c.width = width;
    c.antialiased = antialiased;
    c.closed = closed;
}

void Canvas::draw_circle(glm::vec2 center, float radius, const Color& color, bool antialiased) {
    if (radius <= 0.0f) return;
    auto& c = _add(CanvasCommandType::Circle, color);
    c.center = center;
    c.radius = radius;
    c.antialiased = antialiased;
}

void Canvas::draw_arc(glm::vec2 center, float radius, float start_angle, float end_angle, int point_count,
                      const Color& color, float width, bool antialiased) {
    if (point_count < 2 || width <= 0.0f) return;
    auto& c = _add(CanvasCommandType::Arc, color);
    c.center = center;
    c.radius = radius;
    c.start_angle = start_angle;
    c.end_angle = end_angle;
    c.point_count = point_count;
    c.width = width;
    c.antialiased = antialiased;
}

void Canvas::draw_polygon(std::span<const glm::vec2> points, std::span<const Color> colors,
                          std::span<const glm::vec2> uvs, std::shared_ptr<Texture> texture) {
    if (points.size() < 3) return;
    // A single colour travels in the command's own colour; otherwise that is white times modulate,
    // and per-point colours go in `colors`. A count that matches neither, such as 3 colours for 4
    // points, is dropped and the polygon is recorded as white times modulate.
    auto& c = _add(CanvasCommandType::Polygon, colors.size() == 1 ? colors[0] : Color(1, 1, 1, 1));
    c.points.assign(points.begin(), points.end());
    if (colors.size() == points.size() && colors.size() > 1)
        for (const Color& col : colors) c.colors.push_back(col * _modulate);
    if (uvs.size() == points.size()) c.uvs.assign(uvs.begin(), uvs.end());
    c.texture = std::move(texture);
}

void Canvas::draw_quads(std::span<const glm::vec2> corners, const Color& color) {
    // Integer division rounds down to whole quads: 10 corners give 10 / 4 * 4 = 8, and 3 give 0,
    // which records nothing.
    const size_t n = corners.size() / 4 * 4;
    if (n == 0) return;
    _add(CanvasCommandType::Quads, color).points.assign(corners.begin(), corners.begin() + std::ptrdiff_t(n));
}

void Canvas::draw_texture_rect(std::shared_ptr<Texture> texture, const Rect2& rect, const Color& modulate,
                               const Rect2& uv_rect, CanvasFilter filter) {
    if (!texture) return;
    auto& c = _add(CanvasCommandType::TextureRect, modulate);
    c.texture = std::move(texture);
    c.rect = rect;
    c.uv_rect = uv_rect;
    c.filter = filter;
}

void Canvas::draw_glyphs(std::shared_ptr<Texture> atlas, std::span<const CanvasGlyph> glyphs,
                         const Color& color, CanvasFilter filter) {
    if (!atlas || glyphs.empty()) return;
    auto& c = _add(CanvasCommandType::Glyphs, color);
    c.texture = std::move(atlas);
    c.glyphs.assign(glyphs.begin(), glyphs.end());
    c.filter = filter;
}

void Canvas::draw_gradient_rect(const Rect2& rect, std::span<const GradientStop> stops) {
    if (stops.empty()) return;
    auto& c = _add(CanvasCommandType::GradientRect, Color(1, 1, 1, 1));
    c.rect = rect;
    // Stops are clamped before sorting, so offsets -0.5 and 0 both become 0. The stable sort then
    // keeps them in the order given, so which colour comes first at a shared offset stays the
    // caller's choice.
    for (const auto& s : stops) c.stops.push_back({std::clamp(s.offset, 0.0f, 1.0f), s.color * _modulate});
    std::stable_sort(c.stops.begin(), c.stops.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.offset < b.offset; });
}

void Canvas::draw_shader_rect(const Rect2& rect, std::shared_ptr<ShaderMaterial> material, const Color& color,
                              std::shared_ptr<Texture> texture) {
    if (!material) return;
    auto& c = _add(CanvasCommandType::ShaderRect, color);
    c.rect = rect;
    c.material = std::move(material);
    c.texture = std::move(texture);
}

void Canvas::draw_fullscreen_shader(std::shared_ptr<ShaderMaterial> material, const Color& color) {
    if (!material) return;
    auto& c = _add(CanvasCommandType::ShaderRect, color);
    c.full_screen = true;
    c.material = std::move(material);
}

void Canvas::push_clip(const Rect2& rect) {
    _add(CanvasCommandType::PushClip, Color(1, 1, 1, 1)).rect = rect;
    ++_clip_depth;
}

void Canvas::pop_clip() {
    // The depth counts pushes still open in this recording, so a PopClip is recorded only when
    // there is a push for it to close.
    if (_clip_depth == 0) return;
    _add(CanvasCommandType::PopClip, Color(1, 1, 1, 1));
    --_clip_depth;
}

} // namespace engine
