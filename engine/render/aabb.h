// Aabb: an axis-aligned box given by its minimum corner and size.
#pragma once

#include "engine/core/math.h"

#include <glm/glm.hpp>

namespace engine {

struct Aabb {
    glm::vec3 position{0.0f}; // minimum corner
    glm::vec3 size{0.0f};     // >= 0 on every axis

    Aabb() = default;
    Aabb(const glm::vec3& p, const glm::vec3& s) : position(p), size(s) {}
    static Aabb from_min_max(const glm::vec3& lo, const glm::vec3& hi) { return {lo, hi - lo}; }

    glm::vec3 end() const { return position + size; }
    glm::vec3 center() const { return position + size * 0.5f; }
    bool has_volume() const { return size.x > 0 && size.y > 0 && size.z > 0; }
    bool has_point(const glm::vec3& p) const {
        return glm::all(glm::greaterThanEqual(p, position)) && glm::all(glm::lessThanEqual(p, end()));
    }
    bool intersects(const Aabb& o) const {
        return glm::all(glm::lessThanEqual(position, o.end())) &&
               glm::all(glm::lessThanEqual(o.position, end()));
    }
    Aabb merged(const Aabb& o) const {
        return from_min_max(glm::min(position, o.position), glm::max(end(), o.end()));
    }
    Aabb expanded_to(const glm::vec3& p) const {
        return from_min_max(glm::min(position, p), glm::max(end(), p));
    }
    // Bounds of this box after a transform (exact for the box's corners).
    Aabb transformed(const Transform3D& t) const {
        glm::vec3 c = t.xform(center());
        glm::vec3 h = size * 0.5f;
        glm::mat3 a(glm::abs(t.basis[0]), glm::abs(t.basis[1]), glm::abs(t.basis[2]));
        glm::vec3 e = a * h;
        return from_min_max(c - e, c + e);
    }
    bool operator==(const Aabb&) const = default;
};

} // namespace engine
