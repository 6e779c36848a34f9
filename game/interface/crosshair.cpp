/*
 * Turns the crosshair settings of a Game into rectangles and rings on a canvas item. Lengths are
 * first rounded to whole screen pixels and the centre is moved to a pixel corner; PixelPen then
 * takes the shapes back to item units through the inverse screen transform. Outlines go down
 * before the fills they surround, because later drawing covers earlier. Nothing is kept between
 * calls, so a changed setting shows at the next draw.
 */
#include "game/interface/crosshair.h"

#include "engine/ui/canvas_item.h"
#include "game/core/game.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace orvel {

namespace {

constexpr float TAU = 6.2831853071795864f;

int whole(double v) {
    return int(std::lround(v));
}
bool odd(int v) {
    return (v & 1) != 0;
}

// Draws rectangles and circles given in screen pixels on an item, through the inverse of its
// screen transform.
struct PixelPen {
    engine::CanvasItem& item;
    engine::Transform2D to_item;
    float scale; // screen pixels per item unit

    void rect(const engine::Rect2& px, const engine::Color& c) const {
        // The size is divided by one scale for both axes, so the result is exact only under a
        // transform that scales evenly and does not rotate.
        item.draw_rect(engine::Rect2(to_item.xform(px.position), px.size / scale), c);
    }
    void ring(glm::vec2 centre_px, float radius_px, float width_px, const engine::Color& c) const {
        item.draw_arc(to_item.xform(centre_px), radius_px / scale, 0.0f, TAU, Crosshair::CIRCLE_SEGMENTS, c,
                      width_px / scale, true);
    }
};

} // namespace

void Crosshair::draw(engine::CanvasItem& canvas, glm::vec2 centre, float spread, float fade, bool gun) {
    if (const Game* game = Game::current()) draw(*game, canvas, centre, spread, fade, gun);
}

void Crosshair::draw(const Game& g, engine::CanvasItem& canvas, glm::vec2 centre, float spread, float fade,
                     bool gun) {
    const int style = g.crosshair_style;
    if (style == CrosshairStyle::OFF) return;
    engine::Color color = g.crosshair_color();
    color.a = float(g.ch_opacity * fade);
    // Written as a negated test so that a NaN opacity also ends here.
    if (!(color.a > 0.01f)) return;
    // Chooses black or white for the outline: pure red weighs 0.2126 and gets black, pure blue
    // 0.0722 and gets white.
    const float luminance = 0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b;
    engine::Color edge = luminance > 0.2f ? engine::Color(0, 0, 0) : engine::Color(1, 1, 1);
    edge.a = 0.85f * color.a;

    const engine::Transform2D to_screen = canvas.get_screen_transform();
    const float scale = std::max(glm::length(to_screen.x), 0.01f);
    const PixelPen pen{canvas, to_screen.affine_inverse(), scale};
    const glm::vec2 screen_centre = glm::floor(to_screen.xform(centre));

    const int thickness = whole(std::max(g.ch_thickness, 1.0));
    const int outline = g.ch_outline ? whole(g.ch_outline_size) : 0;
    int dot = whole(g.ch_dot_size);

    auto draw_dot = [&](int size) {
        // An odd size needs its middle half a pixel in: size 3 at 100 spans 99 to 102, while size
        // 2 spans 99 to 101.
        glm::vec2 middle = screen_centre + glm::vec2(odd(size) ? 0.5f : 0.0f);
        engine::Rect2 r(middle - glm::vec2(size * 0.5f), glm::vec2(float(size)));
        if (outline > 0) pen.rect(r.grown(float(outline)), edge);
        pen.rect(r, color);
    };

    if (!gun || style == CrosshairStyle::DOT) {
        draw_dot(style == CrosshairStyle::DOT ? whole(1.5 * dot) : dot);
        return;
    }

    double gap_px = g.ch_gap;
    // spread times scale is in screen pixels, the unit of ch_gap.
    if (g.ch_dynamic) gap_px += double(spread) * scale * g.ch_spread_scale;
    const float gap = float(whole(gap_px));
    const float length = float(whole(g.ch_size));
    const glm::vec2 middle = screen_centre + glm::vec2(odd(thickness) ? 0.5f : 0.0f);

    if (style == CrosshairStyle::CIRCLE || style == CrosshairStyle::CROSS_AND_CIRCLE) {
        float radius = style == CrosshairStyle::CIRCLE ? gap + length * 0.5f : gap + length + 3.0f;
        if (outline > 0) pen.ring(middle, radius, float(thickness + 2 * outline), edge);
        pen.ring(middle, radius, float(thickness), color);
    }

    if (style != CrosshairStyle::CIRCLE) {
        const float t = float(thickness);
        // Thickness 2 at 100 gives low 99 and high 101; with gap 4 and length 6 the right arm
        // spans 105 to 111, the left 89 to 95.
        const glm::vec2 low = middle - glm::vec2(t * 0.5f);
        const glm::vec2 high = low + glm::vec2(t);
        engine::Rect2 arms[4];
        int n = 0;
        arms[n++] = engine::Rect2({high.x + gap, low.y}, {length, t});         // right
        arms[n++] = engine::Rect2({low.x - gap - length, low.y}, {length, t}); // left
        arms[n++] = engine::Rect2({low.x, high.y + gap}, {t, length});         // lower
        if (style != CrosshairStyle::T_SHAPE)
            arms[n++] = engine::Rect2({low.x, low.y - gap - length}, {t, length}); // upper
        // All outlines come first, so no arm's edge covers a neighbour's fill.
        if (outline > 0)
            for (int i = 0; i < n; ++i) pen.rect(arms[i].grown(float(outline)), edge);
        for (int i = 0; i < n; ++i) pen.rect(arms[i], color);
    }

    if (g.ch_dot) {
        if (odd(dot) != odd(thickness)) ++dot; // keeps the dot centred on the arms
        draw_dot(dot);
    }
}

} // namespace orvel
