/*
 * Keeps shape sizes valid and builds shapes from scene data. The size setters clamp their input,
 * return early when the clamped value equals the stored one, and otherwise store it before calling
 * _mark_changed(), which bumps the version and emits `changed`, so listeners read the new size.
 * shape_from_variant() is stricter: it refuses a negative size with nullptr where a setter would
 * clamp it to zero.
 */
#include "engine/physics/shape.h"

#include "engine/scene/node3d.h"

#include <algorithm>

namespace engine {

namespace {
float non_negative(float v) {
    return v > 0.0f ? v : 0.0f;
} // also turns NaN into 0
glm::vec3 non_negative(const glm::vec3& v) {
    return {non_negative(v.x), non_negative(v.y), non_negative(v.z)};
}
} // namespace

void BoxShape::set_size(const glm::vec3& size) {
    // Clamping comes before the comparison, so setting (-1, 2, 3) on a box already sized (0, 2, 3)
    // counts as no change and emits nothing.
    glm::vec3 s = non_negative(size);
    if (s == _size) return;
    _size = s;
    _mark_changed();
}

void SphereShape::set_radius(float radius) {
    radius = non_negative(radius);
    if (radius == _radius) return;
    _radius = radius;
    _mark_changed();
}

CapsuleShape::CapsuleShape(float radius, float height)
    : Shape(ShapeType::Capsule), _radius(non_negative(radius)), _height(non_negative(height)) {}

void CapsuleShape::set_radius(float radius) {
    radius = non_negative(radius);
    if (radius == _radius) return;
    _radius = radius;
    _mark_changed();
}

void CapsuleShape::set_height(float height) {
    height = non_negative(height);
    if (height == _height) return;
    _height = height;
    _mark_changed();
}

void CylinderShape::set_radius(float radius) {
    radius = non_negative(radius);
    if (radius == _radius) return;
    _radius = radius;
    _mark_changed();
}

void CylinderShape::set_height(float height) {
    height = non_negative(height);
    if (height == _height) return;
    _height = height;
    _mark_changed();
}

// There is no equality check here, unlike in the size setters: each call bumps the version and
// emits `changed`, even when the points are the same.
void ConvexHullShape::set_points(std::vector<glm::vec3> points) {
    _points = std::move(points);
    _mark_changed();
}

void ConcaveMeshShape::set_faces(std::vector<glm::vec3> faces) {
    _faces = std::move(faces);
    _mark_changed();
}

std::shared_ptr<Shape> shape_from_variant(const Variant& desc) {
    const Dictionary* d = desc.as_dict();
    if (!d) return nullptr;
    std::string type = d->get_string("type");
    // Reads one size into `out`: nil gives the default, a non-number or a negative fails. The
    // final >= test is false for NaN too, so NaN is refused.
    auto real = [&](std::string_view key, double def, float& out) {
        const Variant& v = d->get(key);
        if (v.is_nil()) {
            out = float(def);
            return true;
        }
        if (!v.is_number()) return false;
        out = float(v.as_real());
        return out >= 0.0f;
    };
    if (type == "box") {
        glm::vec3 size(1.0f);
        const Variant& v = d->get("size");
        // A nil size keeps the 1 x 1 x 1 default; a present one must convert.
        if (!v.is_nil() && !variant_to_vec3(v, size)) return nullptr;
        if (size.x < 0 || size.y < 0 || size.z < 0) return nullptr;
        return BoxShape::make(size);
    }
    if (type == "sphere") {
        float r;
        if (!real("radius", 0.5, r)) return nullptr;
        return SphereShape::make(r);
    }
    if (type == "capsule" || type == "cylinder") {
        float r, h;
        if (!real("radius", 0.5, r) || !real("height", 2.0, h)) return nullptr;
        if (type == "capsule") return CapsuleShape::make(r, h);
        return CylinderShape::make(r, h);
    }
    if (type == "convex") {
        const Array* a = d->get_array("points");
        if (!a) return nullptr;
        std::vector<glm::vec3> pts;
        pts.reserve(a->size());
        for (const Variant& p : a->items()) {
            glm::vec3 v;
            if (!variant_to_vec3(p, v)) return nullptr;
            pts.push_back(v);
        }
        return ConvexHullShape::make(std::move(pts));
    }
    return nullptr;
}

} // namespace engine
