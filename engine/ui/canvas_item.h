// CanvasItem: a node that draws 2D commands over the 3D view.
//
// Each item records its drawing in its own local space once, in on_draw() (and the `draw`
// signal), and keeps it until queue_redraw(). Every frame the Gui composes the items of each
// canvas layer into one render Canvas: parents before children, children in child order, each
// command under the item's transform to the screen and its inherited modulate.
//
// Glossary:
//   - global transform: item space to its canvas layer's space, in canvas units;
//   - screen transform: item space to screen pixels (the layer's transform and the content scale);
//   - modulate is inherited by children; self_modulate tints only the item's own drawing.
//
// An item whose parent is not a CanvasItem is top-level in its layer: its transform and modulate
// start afresh. Main thread only.
#pragma once

#include "engine/core/color.h"
#include "engine/render/canvas.h"
#include "engine/scene/node.h"
#include "engine/scene/tween.h"

#include <memory>
#include <span>
#include <string_view>

namespace engine {

class CanvasLayer;
class Control;
class Font;
class ShaderMaterial;
class StyleBox;

enum class HorizontalAlignment : uint8_t { Left, Center, Right };
enum class VerticalAlignment : uint8_t { Top, Center, Bottom };

class CanvasItem : public Node {
public:
    CanvasItem();
    explicit CanvasItem(std::string name);
    ~CanvasItem() override;
    const char* type_name() const override { return "CanvasItem"; }

    // --- Visibility ---
    void set_visible(bool visible);
    bool is_visible() const { return _visible; }
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // Visible itself and every CanvasItem and CanvasLayer above it, and inside the tree.
    bool is_visible_in_tree() const;
    Signal<> visibility_changed;

    // --- Colour ---
    void set_modulate(const Color& c);
    const Color& modulate() const { return _modulate; }
    void set_self_modulate(const Color& c);
    const Color& self_modulate() const { return _self_modulate; }
    // Product of the modulates from the top-level item down to this one.
    Color get_inherited_modulate() const;

    // Texture sampling for this item and, when Inherit, as its parent's.
    void set_texture_filter(CanvasFilter f);
    CanvasFilter texture_filter() const { return _texture_filter; }
    CanvasFilter effective_texture_filter() const;

    // Children are clipped to the item's rect (controls: their own rectangle).
    void set_clip_children(bool clip);
    bool is_clipping_children() const { return _clip_children; }

    // --- Transforms ---
    // This item's space to its parent's; identity for a plain CanvasItem.
    virtual Transform2D get_transform() const { return {}; }
    Transform2D get_global_transform() const;
    Transform2D get_global_transform_inverse() const { return get_global_transform().affine_inverse(); }
    Transform2D get_screen_transform() const;
    Transform2D get_screen_transform_inverse() const { return get_screen_transform().affine_inverse(); }
    // The canvas layer above, or null for the viewport's own canvas.
    CanvasLayer* canvas_layer() const;
    // The parent when it is a CanvasItem (null for a top-level item).
    CanvasItem* parent_item() const { return _parent_item; }
    // This item as a Control, without a dynamic_cast (null for plain items).
    virtual Control* as_control() { return nullptr; }
    virtual const Control* as_control() const { return nullptr; }

    // --- Drawing (valid inside on_draw or the draw signal; local coordinates) ---
    void queue_redraw();
    bool is_redraw_queued() const { return _redraw_queued; }
    // Runs the drawing now if it was queued (the Gui calls it each frame).
    void update_drawing();
    // What the item recorded, in its own space.
    const Canvas& recorded() const { return _canvas; }
    Canvas& canvas() { return _canvas; }

    void draw_rect(const Rect2& rect, const Color& color, bool filled = true, float width = 1.0f);
    void draw_line(glm::vec2 from, glm::vec2 to, const Color& color, float width = 1.0f,
                   bool antialiased = false);
    void draw_polyline(std::span<const glm::vec2> points, const Color& color, float width = 1.0f,
                       bool antialiased = false);
    void draw_circle(glm::vec2 center, float radius, const Color& color, bool antialiased = true);
    // An arc or, when end - start reaches TAU, a ring: `width` centred on `radius`.
    void draw_arc(glm::vec2 center, float radius, float start_angle, float end_angle, int point_count,
                  const Color& color, float width = 1.0f, bool antialiased = false);
    void draw_polygon(std::span<const glm::vec2> points, std::span<const Color> colors,
                      std::span<const glm::vec2> uvs = {}, std::shared_ptr<Texture> texture = nullptr);
    void draw_texture_rect(std::shared_ptr<Texture> texture, const Rect2& rect,
                           const Color& modulate = {1, 1, 1, 1}, CanvasFilter filter = CanvasFilter::Inherit);
    void draw_texture(std::shared_ptr<Texture> texture, glm::vec2 position,
                      const Color& modulate = {1, 1, 1, 1});
    // A string with its baseline at pos.y; with width > 0 it is aligned inside [pos.x, pos.x + width].
    void draw_string(const Font& font, glm::vec2 pos, std::string_view text, int size, const Color& color,
                     HorizontalAlignment align = HorizontalAlignment::Left, float width = -1.0f);
    void draw_string_outline(const Font& font, glm::vec2 pos, std::string_view text, int size,
                             int outline_size, const Color& color,
                             HorizontalAlignment align = HorizontalAlignment::Left, float width = -1.0f);
    // Alpha (or colour) stops across the rect's width, left to right.
    void draw_gradient_rect(const Rect2& rect, std::span<const GradientStop> stops);
    void draw_style_box(const StyleBox& style, const Rect2& rect);
    void draw_shader_rect(const Rect2& rect, std::shared_ptr<ShaderMaterial> material,
                          const Color& color = {1, 1, 1, 1});

    // Custom drawing without a subclass: listeners draw through the item's draw_* calls.
    Signal<> draw;

protected:
    // Records the item's own drawing.
    virtual void on_draw() {}
    // Rect children are clipped to (controls: their own rectangle).
    virtual Rect2 clip_rect() const { return {}; }
    void engine_enter_tree() override;
    void engine_exit_tree() override;
    void on_parented() override;
    virtual void on_visibility_changed() {}

private:
    friend class Gui;
    friend class CanvasLayer; // a layer shown or hidden tells the items under it
    void _propagate_visibility_changed();

    Canvas _canvas;
    CanvasItem* _parent_item = nullptr; // kept by on_parented (hot in layout and theme lookups)
    Color _modulate{1, 1, 1, 1};
    Color _self_modulate{1, 1, 1, 1};
    CanvasFilter _texture_filter = CanvasFilter::Inherit;
    bool _visible = true;
    bool _clip_children = false;
    bool _redraw_queued = true;
    uint64_t _drawn_generation = 0; // style generation the recording was made with
};

// Tween targets on canvas items (valid while the item lives; the tween checks).
TweenTarget<Color> tween_modulate(CanvasItem* item);
TweenTarget<float> tween_modulate_alpha(CanvasItem* item);

} // namespace engine
