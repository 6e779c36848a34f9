/*
 * Works out content margins and draws flat boxes. draw() first shrinks borders and radii until
 * they fit the rectangle, then takes one of two paths: plain rectangles when no corner is round,
 * or an outer and an inner contour, with the centre as a polygon and the border as quads between
 * them. Content margins play no part in drawing: setting one moves the content while the border
 * keeps its width.
 */
#include "engine/ui/style_box.h"

#include "engine/core/math.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

float StyleBox::get_margin(Side side) const {
    float m = _content_margin[side];
    // Any negative margin counts as unset. 0 is a real margin and overrides the border width.
    return m >= 0.0f ? m : default_margin(side);
}

glm::vec2 StyleBox::get_minimum_size() const {
    return {get_margin(SIDE_LEFT) + get_margin(SIDE_RIGHT), get_margin(SIDE_TOP) + get_margin(SIDE_BOTTOM)};
}

Rect2 StyleBox::content_rect(const Rect2& rect) const {
    glm::vec2 off = get_offset();
    // The size stops at zero but the offset stays: a box 10 wide with margins of 8 and 8 gives
    // width 0, starting 8 in.
    return {rect.position + off, glm::max(rect.size - get_minimum_size(), glm::vec2(0.0f))};
}

namespace {

float cross(glm::vec2 a, glm::vec2 b) {
    return a.x * b.y - a.y * b.x;
}

float quad_area(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
    // Splits the quad along a-c and adds the two signed triangles.
    return 0.5f * std::fabs(cross(b - a, c - a) + cross(c - a, d - a));
}

} // namespace

void StyleBoxFlat::draw(Canvas& canvas, const Rect2& rect) const {
    if (!rect.has_area()) return;
    const float x = rect.position.x, y = rect.position.y, w = rect.size.x, h = rect.size.y;
    float bl = std::max(0.0f, border_width[SIDE_LEFT]), bt = std::max(0.0f, border_width[SIDE_TOP]);
    float br = std::max(0.0f, border_width[SIDE_RIGHT]), bb = std::max(0.0f, border_width[SIDE_BOTTOM]);
    // Borders never cross each other.
    if (bl + br > w) {
        // Both borders shrink by the same factor: 8 and 12 in a width of 10 become 4 and 6, which
        // just fill it.
        float k = w / (bl + br);
        bl *= k;
        br *= k;
    }
    if (bt + bb > h) {
        float k = h / (bt + bb);
        bt *= k;
        bb *= k;
    }
    // A border with a transparent colour counts as none, so the centre then fills the whole
    // rectangle.
    bool border = (bl > 0 || bt > 0 || br > 0 || bb > 0) && border_color.a > 0.0f;
    bool center = draw_center && bg_color.a > 0.0f;

    // Radii scaled down together when two on one side would overlap.
    std::array<float, 4> r;
    for (int i = 0; i < 4; ++i) r[size_t(i)] = std::max(0.0f, corner_radius[size_t(i)]);
    // One factor serves all four corners, set by the tightest side, so their proportions hold:
    // radii 80 and 40 on a side of 100 give 100 / 120, so about 66.7 and 33.3.
    float f = 1.0f;
    auto fit = [&f](float side, float a, float b) {
        if (a + b > side && a + b > 0.0f) f = std::min(f, side / (a + b));
    };
    fit(w, r[CORNER_TOP_LEFT], r[CORNER_TOP_RIGHT]);
    fit(w, r[CORNER_BOTTOM_LEFT], r[CORNER_BOTTOM_RIGHT]);
    fit(h, r[CORNER_TOP_LEFT], r[CORNER_BOTTOM_LEFT]);
    fit(h, r[CORNER_TOP_RIGHT], r[CORNER_BOTTOM_RIGHT]);
    for (float& v : r) v *= f;
    bool rounded = r[0] > 0 || r[1] > 0 || r[2] > 0 || r[3] > 0;

    if (!rounded) {
        Rect2 inner(x + bl, y + bt, w - bl - br, h - bt - bb);
        // The centre stops at the border, so a translucent border does not blend with the
        // background colour.
        if (center) canvas.draw_rect(border ? inner : rect, bg_color);
        if (border) {
            // Top and bottom take the full width and the sides fit between them, so no corner is
            // painted twice.
            if (bt > 0) canvas.draw_rect({x, y, w, bt}, border_color);
            if (bb > 0) canvas.draw_rect({x, y + h - bb, w, bb}, border_color);
            if (bl > 0) canvas.draw_rect({x, y + bt, bl, h - bt - bb}, border_color);
            if (br > 0) canvas.draw_rect({x + w - br, y + bt, br, h - bt - bb}, border_color);
        }
        return;
    }

    // Outer and inner contours, clockwise on screen from the top-left corner's left end, with
    // the same number of points per corner so that point i of each faces point i of the other.
    std::vector<glm::vec2> outer, inner;
    const float ix0 = x + bl, iy0 = y + bt, ix1 = x + w - br, iy1 = y + h - bb;
    struct CornerGeo {
        glm::vec2 oc;   // outer centre
        float orad;     // outer radius
        glm::vec2 irad; // inner radii
        float a0;       // start angle
    };
    // The entries follow the Corner order. With y pointing down, growing angles run clockwise, and
    // PI points left. A radius of 10 with a left border of 4 and a top border of 2 leaves an inner
    // ellipse of 6 by 8; a border wider than the radius leaves a square inner corner.
    const CornerGeo corners[4] = {
        {{x + r[0], y + r[0]}, r[0], {std::max(0.0f, r[0] - bl), std::max(0.0f, r[0] - bt)}, PI},
        {{x + w - r[1], y + r[1]}, r[1], {std::max(0.0f, r[1] - br), std::max(0.0f, r[1] - bt)}, 1.5f * PI},
        {{x + w - r[2], y + h - r[2]}, r[2], {std::max(0.0f, r[2] - br), std::max(0.0f, r[2] - bb)}, 0.0f},
        {{x + r[3], y + h - r[3]}, r[3], {std::max(0.0f, r[3] - bl), std::max(0.0f, r[3] - bb)}, 0.5f * PI},
    };
    const glm::vec2 inner_corner[4] = {{ix0, iy0}, {ix1, iy0}, {ix1, iy1}, {ix0, iy1}};
    const glm::vec2 inner_dir[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int k = 0; k < 4; ++k) {
        const CornerGeo& c = corners[k];
        glm::vec2 ic = inner_corner[k] + inner_dir[k] * c.irad;
        // Segments in the quarter turn: radius 10 gives 5 + 1 = 6, radius 40 gives 21, cut to
        // corner_detail. A square corner gets 0 and adds a single point.
        int n =
            c.orad > 0.0f ? std::clamp(int(std::ceil(c.orad * 0.5f)) + 1, 1, std::max(1, corner_detail)) : 0;
        for (int i = 0; i <= n; ++i) {
            float a = c.a0 + (n > 0 ? 0.5f * PI * float(i) / float(n) : 0.0f);
            glm::vec2 d{std::cos(a), std::sin(a)};
            outer.push_back(c.oc + d * c.orad);
            inner.push_back(ic + d * c.irad);
        }
    }

    // Drops repeated points, which arise where an inner radius is 0 and a whole corner falls on
    // one spot. Fewer than three distinct points draw nothing.
    auto fill_polygon = [&](const std::vector<glm::vec2>& pts) {
        std::vector<glm::vec2> clean;
        clean.reserve(pts.size());
        for (glm::vec2 p : pts)
            if (clean.empty() || glm::length(p - clean.back()) > 1e-3f) clean.push_back(p);
        while (clean.size() > 1 && glm::length(clean.front() - clean.back()) <= 1e-3f) clean.pop_back();
        if (clean.size() >= 3) canvas.draw_polygon(clean, std::span<const Color>(&bg_color, 1), {}, nullptr);
    };
    if (center) fill_polygon(border ? inner : outer);
    if (border) {
        // The ring between the contours, one quad per step along them, in one command.
        std::vector<glm::vec2> quads;
        const size_t n = outer.size();
        quads.reserve(n * 4);
        for (size_t i = 0; i < n; ++i) {
            // Wraps round to the first point to close the ring.
            size_t j = (i + 1) % n;
            // Along a side without a border the contours coincide, and their empty quads are
            // skipped.
            if (quad_area(outer[i], outer[j], inner[j], inner[i]) < 1e-4f) continue;
            quads.insert(quads.end(), {outer[i], outer[j], inner[j], inner[i]});
        }
        canvas.draw_quads(quads, border_color);
    }
}

} // namespace engine
