// World: the record of the level's solid geometry -- what the game server simulates the match in.
//
// Each collision shape of a static body, in tree order (the order the map built them: batching and
// deconfliction move only meshes), with its kind, its measures and its transform in the world's
// space. A server author rebuilds a map and compares; the digest pins each map in the tests.
#include "engine/core/random.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "game/player/player.h"
#include "game/world/world.h"

#include <algorithm>
#include <charconv>
#include <functional>

namespace orvel {

namespace {

// The shortest text that reads back as the same float; -0 is written as 0.
std::string num(float v) {
    if (v == 0.0f) v = 0.0f;
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string vec(const glm::vec3& v) {
    return "[" + num(v.x) + ", " + num(v.y) + ", " + num(v.z) + "]";
}

std::string measures(const engine::Shape& s) {
    using engine::ShapeType;
    switch (s.type()) {
    case ShapeType::Box:
        return "\"kind\": \"box\", \"size\": " + vec(static_cast<const engine::BoxShape&>(s).size());
    case ShapeType::Sphere:
        return "\"kind\": \"sphere\", \"radius\": " +
               num(static_cast<const engine::SphereShape&>(s).radius());
    case ShapeType::Capsule: {
        const auto& c = static_cast<const engine::CapsuleShape&>(s);
        return "\"kind\": \"capsule\", \"radius\": " + num(c.radius()) + ", \"height\": " + num(c.height());
    }
    case ShapeType::Cylinder: {
        const auto& c = static_cast<const engine::CylinderShape&>(s);
        return "\"kind\": \"cylinder\", \"radius\": " + num(c.radius()) + ", \"height\": " + num(c.height());
    }
    case ShapeType::ConvexHull: {
        std::string out = "\"kind\": \"convex\", \"points\": [";
        const auto& points = static_cast<const engine::ConvexHullShape&>(s).points();
        for (size_t i = 0; i < points.size(); ++i) out += (i ? ", " : "") + vec(points[i]);
        return out + "]";
    }
    case ShapeType::ConcaveMesh: {
        std::string out = "\"kind\": \"mesh\", \"faces\": [";
        const auto& faces = static_cast<const engine::ConcaveMeshShape&>(s).faces();
        for (size_t i = 0; i < faces.size(); ++i) out += (i ? ", " : "") + vec(faces[i]);
        return out + "]";
    }
    }
    return "\"kind\": \"unknown\"";
}

// One line per solid, in tree order, skipping the subtrees of `skip`.
std::vector<std::string> solid_lines(const World& world, const std::vector<const engine::Node*>& skip) {
    std::vector<std::string> lines;
    const engine::Transform3D to_world = world.global_transform().affine_inverse();
    std::function<void(const engine::Node&)> walk = [&](const engine::Node& n) {
        for (const auto& child : n.children()) {
            if (std::find(skip.begin(), skip.end(), child.get()) != skip.end()) continue;
            const auto* shape = dynamic_cast<const engine::CollisionShape3D*>(child.get());
            if (shape && shape->shape() && !shape->is_disabled() &&
                dynamic_cast<const engine::StaticBody3D*>(&n)) {
                const engine::Transform3D t = to_world * shape->global_transform();
                lines.push_back("{" + measures(*shape->shape()) + ", \"basis\": [" + vec(t.basis[0]) + ", " +
                                vec(t.basis[1]) + ", " + vec(t.basis[2]) + "], \"origin\": " + vec(t.origin) +
                                "}");
            }
            walk(*child);
        }
    };
    walk(world);
    return lines;
}

} // namespace

std::vector<const engine::Node*> World::_skip_nodes() const {
    return {player, enemies, hud};
}

std::string World::solid_record() const {
    const std::vector<std::string> lines = solid_lines(*this, _skip_nodes());
    std::string out = "{\"map\": \"" + map_id + "\", \"solids\": [\n";
    for (size_t i = 0; i < lines.size(); ++i) out += lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
    return out + "]}\n";
}

uint64_t World::solid_digest() const {
    std::string all;
    for (const std::string& line : solid_lines(*this, _skip_nodes())) all += line + "\n";
    return engine::hash_string64(all);
}

} // namespace orvel
