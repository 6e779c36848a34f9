// Collision shape resources: plain CPU descriptions shared by CollisionShape3D nodes and queries.
//
// A shape is centred on its own origin in its local space: a box, sphere, capsule or cylinder is
// symmetric about it, a capsule and a cylinder stand along local +y. A capsule's height is its
// TOTAL height, caps included, so a capsule whose bottom rests on a body's origin is placed at
// (0, height / 2, 0). Changing a size emits `changed`; bodies using the shape take it before the
// next physics step or query (a capsule in place, other kinds by rebuilding their shapes). Node
// scale is baked into the sizes when a body builds its shapes.
//
// PHYSICS_SHAPE_MARGIN is the rounding Bullet gives boxes and cylinders (inside their sizes, so the
// outer faces stay where they are; edges are rounded by this radius). The game server's world
// must round its boxes the same way.
//
// Threading: main thread only.
#pragma once

#include "engine/core/signal.h"
#include "engine/core/variant.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace engine {

constexpr float PHYSICS_SHAPE_MARGIN = 0.01f; // metres

enum class ShapeType : uint8_t { Box, Sphere, Capsule, Cylinder, ConvexHull, ConcaveMesh };

class Shape {
public:
    virtual ~Shape() = default;
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    ShapeType type() const { return _type; }
    // Everything but a concave mesh can be swept (character bodies, motion casts).
    bool is_convex() const { return _type != ShapeType::ConcaveMesh; }
    // Grows on every change; bodies compare it to know when to rebuild.
    uint32_t version() const { return _version; }

    Signal<> changed;

protected:
    explicit Shape(ShapeType type) : _type(type) {}
    void _mark_changed() {
        ++_version;
        changed.emit();
    }

private:
    ShapeType _type;
    uint32_t _version = 1;
};

class BoxShape : public Shape {
public:
    explicit BoxShape(const glm::vec3& size = glm::vec3(1.0f)) : Shape(ShapeType::Box), _size(size) {}
    static std::shared_ptr<BoxShape> make(const glm::vec3& size) { return std::make_shared<BoxShape>(size); }
    const glm::vec3& size() const { return _size; } // full edge lengths, metres
    void set_size(const glm::vec3& size);

private:
    glm::vec3 _size;
};

class SphereShape : public Shape {
public:
    explicit SphereShape(float radius = 0.5f) : Shape(ShapeType::Sphere), _radius(radius) {}
    static std::shared_ptr<SphereShape> make(float radius) { return std::make_shared<SphereShape>(radius); }
    float radius() const { return _radius; }
    void set_radius(float radius);

private:
    float _radius;
};

// Upright capsule; height is the total height, caps included (a height below 2 * radius gives a sphere).
class CapsuleShape : public Shape {
public:
    CapsuleShape(float radius = 0.5f, float height = 2.0f);
    static std::shared_ptr<CapsuleShape> make(float radius, float height) {
        return std::make_shared<CapsuleShape>(radius, height);
    }
    float radius() const { return _radius; }
    float height() const { return _height; }
    void set_radius(float radius);
    void set_height(float height);

private:
    float _radius;
    float _height;
};

// Upright cylinder along local y, centred.
class CylinderShape : public Shape {
public:
    CylinderShape(float radius = 0.5f, float height = 2.0f)
        : Shape(ShapeType::Cylinder), _radius(radius), _height(height) {}
    static std::shared_ptr<CylinderShape> make(float radius, float height) {
        return std::make_shared<CylinderShape>(radius, height);
    }
    float radius() const { return _radius; }
    float height() const { return _height; }
    void set_radius(float radius);
    void set_height(float height);

private:
    float _radius;
    float _height;
};

// The convex hull of a point cloud (local coordinates).
class ConvexHullShape : public Shape {
public:
    explicit ConvexHullShape(std::vector<glm::vec3> points = {})
        : Shape(ShapeType::ConvexHull), _points(std::move(points)) {}
    static std::shared_ptr<ConvexHullShape> make(std::vector<glm::vec3> points) {
        return std::make_shared<ConvexHullShape>(std::move(points));
    }
    const std::vector<glm::vec3>& points() const { return _points; }
    void set_points(std::vector<glm::vec3> points);

private:
    std::vector<glm::vec3> _points;
};

// A static triangle soup: three vertices per triangle. The front face is the side from which the
// vertices run counter-clockwise (queries may ignore back faces). Only static bodies should use it.
class ConcaveMeshShape : public Shape {
public:
    explicit ConcaveMeshShape(std::vector<glm::vec3> faces = {})
        : Shape(ShapeType::ConcaveMesh), _faces(std::move(faces)) {}
    static std::shared_ptr<ConcaveMeshShape> make(std::vector<glm::vec3> faces) {
        return std::make_shared<ConcaveMeshShape>(std::move(faces));
    }
    const std::vector<glm::vec3>& faces() const { return _faces; }
    size_t triangle_count() const { return _faces.size() / 3; }
    void set_faces(std::vector<glm::vec3> faces);

private:
    std::vector<glm::vec3> _faces;
};

// A shape from a scene description: {"type": "box", "size": [x, y, z]}, {"type": "sphere",
// "radius": r}, {"type": "capsule" | "cylinder", "radius": r, "height": h},
// {"type": "convex", "points": [[x, y, z], ...]}. Unknown types or bad values give nullptr.
std::shared_ptr<Shape> shape_from_variant(const Variant& desc);

} // namespace engine
