// Style boxes: how a control's background is drawn, and the content margins inside it.
//
// StyleBoxFlat: a filled rectangle with a border per side and a radius per corner (the inner
// corners are elliptical when the two borders that meet differ). Content margins default to the
// border widths when not set (-1).
#pragma once

#include "engine/core/color.h"
#include "engine/render/canvas.h"
#include "engine/ui/control.h"

#include <array>
#include <memory>

namespace engine {

enum Corner : int {
    CORNER_TOP_LEFT = 0,
    CORNER_TOP_RIGHT = 1,
    CORNER_BOTTOM_RIGHT = 2,
    CORNER_BOTTOM_LEFT = 3
};

class StyleBox {
public:
    virtual ~StyleBox() = default;
    virtual void draw(Canvas& canvas, const Rect2& rect) const = 0;

    // px; -1 = the box's own default (borders for flat boxes, 0 for empty ones).
    void set_content_margin(Side side, float m) { _content_margin[side] = m; }
    void set_content_margin_all(float m) { _content_margin = {m, m, m, m}; }
    float content_margin(Side side) const { return _content_margin[side]; }
    // The margin in effect.
    float get_margin(Side side) const;
    // Left + right, top + bottom.
    glm::vec2 get_minimum_size() const;
    glm::vec2 get_offset() const { return {get_margin(SIDE_LEFT), get_margin(SIDE_TOP)}; }
    // The rectangle left for content.
    Rect2 content_rect(const Rect2& rect) const;

protected:
    virtual float default_margin(Side) const { return 0.0f; }

private:
    std::array<float, 4> _content_margin{-1, -1, -1, -1};
};

class StyleBoxEmpty : public StyleBox {
public:
    static std::shared_ptr<StyleBoxEmpty> create() { return std::make_shared<StyleBoxEmpty>(); }
    void draw(Canvas&, const Rect2&) const override {}
};

class StyleBoxFlat : public StyleBox {
public:
    static std::shared_ptr<StyleBoxFlat> create(const Color& bg = {0.6f, 0.6f, 0.6f, 1.0f}) {
        auto b = std::make_shared<StyleBoxFlat>();
        b->bg_color = bg;
        return b;
    }
    void draw(Canvas& canvas, const Rect2& rect) const override;

    void set_border_width_all(float w) { border_width = {w, w, w, w}; }
    void set_corner_radius_all(float r) { corner_radius = {r, r, r, r}; }

    Color bg_color{0.6f, 0.6f, 0.6f, 1.0f};
    Color border_color{0.8f, 0.8f, 0.8f, 1.0f};
    std::array<float, 4> border_width{0, 0, 0, 0};  // px per Side
    std::array<float, 4> corner_radius{0, 0, 0, 0}; // px per Corner
    int corner_detail = 8;                          // segments per corner at most
    bool draw_center = true;                        // false: border only

protected:
    float default_margin(Side side) const override { return border_width[side]; }
};

} // namespace engine
