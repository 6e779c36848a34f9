/*
 * Records an item's drawing into its own canvas and derives the visibility, tint, filter and
 * transforms that its ancestors give it. The draw_* calls write only to that canvas.
 * update_drawing clears it, runs on_draw and then the draw signal, and the result stays until a
 * redraw is queued or the style generation changes. Modulate, filter and transform queries walk
 * the parent_item links that on_parented keeps, so they end at the top-level item.
 */
#include "engine/ui/canvas_item.h"

#include "engine/scene/viewport.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/style_box.h"
#include "engine/ui/style_generation.h"
#include "engine/ui/text_layout.h"

#include <cmath>

namespace engine {

CanvasItem::CanvasItem() : Node("CanvasItem") {}
CanvasItem::CanvasItem(std::string name) : Node(std::move(name)) {}
CanvasItem::~CanvasItem() = default;

void CanvasItem::set_visible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    _propagate_visibility_changed();
}

// Runs the item's own hook first, then the signal, then goes down. A child that is hidden itself
// is skipped with its whole subtree, because its visibility in the tree stays false whatever its
// parent does. A child that is not a CanvasItem stops the descent, as it does in
// is_visible_in_tree.
void CanvasItem::_propagate_visibility_changed() {
    on_visibility_changed();
    visibility_changed.emit();
    for (const auto& c : children())
        if (auto* ci = dynamic_cast<CanvasItem*>(c.get()); ci && ci->_visible)
            ci->_propagate_visibility_changed();
}

// Climbs from the item itself: the first hidden CanvasItem gives false, and a CanvasLayer, when
// reached, answers with its own flag and ends the climb.
bool CanvasItem::is_visible_in_tree() const {
    if (!is_inside_tree()) return false;
    for (const Node* n = this; n; n = n->parent()) {
        if (auto* ci = dynamic_cast<const CanvasItem*>(n)) {
            if (!ci->_visible) return false;
        } else if (auto* layer = dynamic_cast<const CanvasLayer*>(n)) {
            return layer->is_visible();
        } else {
            return true; // a plain node starts a new top level
        }
    }
    return true;
}

// No redraw is queued here: the modulate is not stored in the recording but applied when the
// recording is composed, so a fade costs no new drawing.
void CanvasItem::set_modulate(const Color& c) {
    _modulate = c;
}
void CanvasItem::set_self_modulate(const Color& c) {
    _self_modulate = c;
}

Color CanvasItem::get_inherited_modulate() const {
    Color m = _modulate;
    for (CanvasItem* p = parent_item(); p; p = p->parent_item()) m = p->_modulate * m;
    return m;
}

void CanvasItem::set_texture_filter(CanvasFilter f) {
    _texture_filter = f;
    queue_redraw();
}

// The nearest item with an explicit filter wins, starting with this one. Inherit comes back only
// when the whole chain up to the top-level item says Inherit.
CanvasFilter CanvasItem::effective_texture_filter() const {
    for (const CanvasItem* i = this; i; i = i->parent_item())
        if (i->_texture_filter != CanvasFilter::Inherit) return i->_texture_filter;
    return CanvasFilter::Inherit;
}

void CanvasItem::set_clip_children(bool clip) {
    _clip_children = clip;
    queue_redraw();
}

void CanvasItem::on_parented() {
    Node::on_parented();
    // Null for a plain parent or none, which is what ends the parent_item loops. A change of
    // parent has to pass through here, or modulate and transforms would follow the old chain.
    _parent_item = dynamic_cast<CanvasItem*>(parent());
}

CanvasLayer* CanvasItem::canvas_layer() const {
    for (Node* p = parent(); p; p = p->parent()) {
        if (auto* l = dynamic_cast<CanvasLayer*>(p)) return l;
        // A viewport bounds the search, so a layer above a nested viewport does not count as this
        // item's layer.
        if (dynamic_cast<Viewport*>(p)) return nullptr;
    }
    return nullptr;
}

Transform2D CanvasItem::get_global_transform() const {
    Transform2D t = get_transform();
    // Each parent is multiplied on the left, so the item's own transform acts first: an item
    // offset by 5 in a parent that scales by 2 has its origin at 10.
    for (CanvasItem* p = parent_item(); p; p = p->parent_item()) t = p->get_transform() * t;
    return t;
}

Transform2D CanvasItem::get_screen_transform() const {
    Transform2D t = get_global_transform();
    if (CanvasLayer* l = canvas_layer()) t = l->transform() * t;
    float s = 1.0f;
    if (Gui* g = Gui::of(this)) s = g->content_scale();
    // The content scale goes on last, after the layer's transform, because it turns canvas units
    // into pixels. Without a Gui it stays 1.
    return Transform2D::scaling({s, s}) * t;
}

void CanvasItem::queue_redraw() {
    _redraw_queued = true;
}

void CanvasItem::update_drawing() {
    // A changed style generation forces a new recording even when nobody queued one, since the old
    // one was made with earlier styles.
    if (!_redraw_queued && _drawn_generation == style_generation()) return;
    // Cleared before drawing, so a queue_redraw() made inside on_draw or a listener survives and
    // causes another recording on the next call.
    _redraw_queued = false;
    _drawn_generation = style_generation();
    _canvas.clear();
    on_draw();
    draw.emit();
    while (_canvas.clip_depth() > 0) _canvas.pop_clip();
}

void CanvasItem::engine_enter_tree() {
    Node::engine_enter_tree();
    queue_redraw();
}

void CanvasItem::engine_exit_tree() {
    Node::engine_exit_tree();
}

// --- Drawing ---

void CanvasItem::draw_rect(const Rect2& rect, const Color& color, bool filled, float width) {
    if (filled)
        _canvas.draw_rect(rect, color);
    else
        _canvas.draw_rect_outline(rect, color, width);
}

void CanvasItem::draw_line(glm::vec2 from, glm::vec2 to, const Color& color, float width, bool antialiased) {
    _canvas.draw_line(from, to, color, width, antialiased);
}

void CanvasItem::draw_polyline(std::span<const glm::vec2> points, const Color& color, float width,
                               bool antialiased) {
    _canvas.draw_polyline(points, color, width, antialiased, false);
}

void CanvasItem::draw_circle(glm::vec2 center, float radius, const Color& color, bool antialiased) {
    _canvas.draw_circle(center, radius, color, antialiased);
}

void CanvasItem::draw_arc(glm::vec2 center, float radius, float start_angle, float end_angle, int point_count,
                          const Color& color, float width, bool antialiased) {
    _canvas.draw_arc(center, radius, start_angle, end_angle, point_count, color, width, antialiased);
}

void CanvasItem::draw_polygon(std::span<const glm::vec2> points, std::span<const Color> colors,
                              std::span<const glm::vec2> uvs, std::shared_ptr<Texture> texture) {
    _canvas.draw_polygon(points, colors, uvs, std::move(texture));
}

void CanvasItem::draw_texture_rect(std::shared_ptr<Texture> texture, const Rect2& rect, const Color& modulate,
                                   CanvasFilter filter) {
    _canvas.draw_texture_rect(std::move(texture), rect, modulate, {0, 0, 1, 1}, filter);
}

void CanvasItem::draw_texture(std::shared_ptr<Texture> texture, glm::vec2 position, const Color& modulate) {
    // The size is read through the pointer below, so null must leave first. The rect is also built
    // before the pointer is moved away.
    if (!texture) return;
    Rect2 r(position, {float(texture->width()), float(texture->height())});
    _canvas.draw_texture_rect(std::move(texture), r, modulate);
}

namespace {

// Start of the text inside [x, x + width]; a width of zero or less means no alignment. Centring
// rounds to whole units: x 10, width 100 and text 41 give 10 + round(29.5) = 40. Text wider than
// the space starts left of x when centred or right-aligned.
float aligned_x(float x, float width, float text_width, HorizontalAlignment align) {
    if (width <= 0.0f) return x;
    switch (align) {
    case HorizontalAlignment::Center:
        return x + std::round((width - text_width) * 0.5f);
    case HorizontalAlignment::Right:
        return x + width - text_width;
    default:
        return x;
    }
}

} // namespace

void CanvasItem::draw_string(const Font& font, glm::vec2 pos, std::string_view text, int size,
                             const Color& color, HorizontalAlignment align, float width) {
    auto shaped = font.shape(text, size);
    TextDrawStyle style;
    style.color = color;
    pos.x = aligned_x(pos.x, width, shaped->width, align);
    draw_glyph_run(_canvas, font, size, shaped->glyphs, pos, style);
}

void CanvasItem::draw_string_outline(const Font& font, glm::vec2 pos, std::string_view text, int size,
                                     int outline_size, const Color& color, HorizontalAlignment align,
                                     float width) {
    auto shaped = font.shape(text, size);
    TextDrawStyle style;
    // The fill is fully transparent, leaving just the outline colour to show. Shaping and
    // alignment match draw_string, so the same arguments put the outline around the same glyphs.
    style.color = Color(0, 0, 0, 0);
    style.outline_size = outline_size;
    style.outline_color = color;
    pos.x = aligned_x(pos.x, width, shaped->width, align);
    draw_glyph_run(_canvas, font, size, shaped->glyphs, pos, style);
}

void CanvasItem::draw_gradient_rect(const Rect2& rect, std::span<const GradientStop> stops) {
    _canvas.draw_gradient_rect(rect, stops);
}

void CanvasItem::draw_style_box(const StyleBox& style, const Rect2& rect) {
    style.draw(_canvas, rect);
}

void CanvasItem::draw_shader_rect(const Rect2& rect, std::shared_ptr<ShaderMaterial> material,
                                  const Color& color) {
    _canvas.draw_shader_rect(rect, std::move(material), color);
}

// --- Tweens ---

TweenTarget<Color> tween_modulate(CanvasItem* item) {
    // The closures hold a weak reference, so a tween may outlive its item: reads then give white
    // and writes do nothing.
    WeakRef<CanvasItem> w(item);
    return {[w]() { return w ? w->modulate() : Color(1, 1, 1, 1); },
            [w](const Color& c) {
                if (w) w->set_modulate(c);
            }};
}

TweenTarget<float> tween_modulate_alpha(CanvasItem* item) {
    WeakRef<CanvasItem> w(item);
    return {[w]() { return w ? w->modulate().a : 1.0f; },
            [w](const float& a) {
                // The colour is read again at each step, so a change to red, green or blue during
                // the tween is kept and only alpha is replaced.
                if (w) w->set_modulate(w->modulate().with_alpha(a));
            }};
}

} // namespace engine
