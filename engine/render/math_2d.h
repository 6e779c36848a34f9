// 2D maths for the canvas: axis-aligned rectangles and affine transforms in screen pixels.
//
// Screen space: x to the right, y down, (0, 0) at the top-left corner of the target.
#pragma once

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

namespace engine {

struct Rect2 {
    glm::vec2 position{0.0f};
    glm::vec2 size{0.0f};

    Rect2() = default;
    Rect2(glm::vec2 p, glm::vec2 s) : position(p), size(s) {}
    Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}

    glm::vec2 end() const { return position + size; }
    glm::vec2 center() const { return position + size * 0.5f; }
    bool has_area() const { return size.x > 0.0f && size.y > 0.0f; }
    bool has_point(glm::vec2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x &&
               p.y < position.y + size.y;
    }
    // The overlap (zero size when they do not meet).
    Rect2 intersection(const Rect2& o) const {
        glm::vec2 a = glm::max(position, o.position);
        glm::vec2 b = glm::min(end(), o.end());
        return {a, glm::max(b - a, glm::vec2(0.0f))};
    }
    Rect2 merged(const Rect2& o) const {
        glm::vec2 a = glm::min(position, o.position);
        return {a, glm::max(end(), o.end()) - a};
    }
    Rect2 grown(float by) const { return {position - glm::vec2(by), size + glm::vec2(2.0f * by)}; }
    bool operator==(const Rect2&) const = default;
};

// p' = x * p.x + y * p.y + origin (columns, as a 2x3 matrix).
struct Transform2D {
    glm::vec2 x{1.0f, 0.0f};
    glm::vec2 y{0.0f, 1.0f};
    glm::vec2 origin{0.0f};

    Transform2D() = default;
    Transform2D(glm::vec2 x_, glm::vec2 y_, glm::vec2 o) : x(x_), y(y_), origin(o) {}

    static Transform2D translation(glm::vec2 t) { return {{1, 0}, {0, 1}, t}; }
    static Transform2D scaling(glm::vec2 s) { return {{s.x, 0}, {0, s.y}, {0, 0}}; }
    // Positive angles turn +x toward +y (clockwise on screen, as y points down).
    static Transform2D rotation(float radians) {
        float c = std::cos(radians), s = std::sin(radians);
        return {{c, s}, {-s, c}, {0, 0}};
    }

    glm::vec2 xform(glm::vec2 p) const { return x * p.x + y * p.y + origin; }
    glm::vec2 basis_xform(glm::vec2 v) const { return x * v.x + y * v.y; }
    Transform2D operator*(const Transform2D& o) const {
        return {basis_xform(o.x), basis_xform(o.y), xform(o.origin)};
    }
    float determinant() const { return x.x * y.y - x.y * y.x; }
    // Inverse of an invertible transform; a degenerate one gives the identity.
    Transform2D affine_inverse() const {
        float d = determinant();
        if (std::fabs(d) < 1e-12f) return {};
        float id = 1.0f / d;
        Transform2D inv({y.y * id, -x.y * id}, {-y.x * id, x.x * id}, {0, 0});
        inv.origin = -inv.basis_xform(origin);
        return inv;
    }
    // Bounds of a transformed rectangle.
    Rect2 xform_rect(const Rect2& r) const {
        glm::vec2 a = xform(r.position), b = xform({r.end().x, r.position.y});
        glm::vec2 c = xform(r.end()), d = xform({r.position.x, r.end().y});
        glm::vec2 lo = glm::min(glm::min(a, b), glm::min(c, d));
        glm::vec2 hi = glm::max(glm::max(a, b), glm::max(c, d));
        return {lo, hi - lo};
    }
    // Average length of the axes (line widths under a scaled transform).
    float scale_factor() const { return std::sqrt(std::fabs(determinant())); }
    bool is_identity() const { return *this == Transform2D(); }
    bool operator==(const Transform2D&) const = default;
};

} // namespace engine
