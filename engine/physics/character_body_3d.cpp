#include "engine/physics/character_body_3d.h"

#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_space.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

const glm::vec3 UP(0.0f, 1.0f, 0.0f);

enum class Surface { Floor, Wall, Ceiling };

Surface classify(const glm::vec3& normal) {
    static const float limit =
        std::cos(CharacterBody3D::FLOOR_MAX_ANGLE + CharacterBody3D::FLOOR_ANGLE_TOLERANCE);
    float d = glm::dot(normal, UP);
    if (d >= limit) return Surface::Floor;
    if (d <= -limit) return Surface::Ceiling;
    return Surface::Wall;
}

constexpr float INTO = -1e-6f; // dot products below this go into a plane

// v without the part that goes into plane n. When the result goes into one of the planes met
// earlier in the move, only the part along the crease of the two is kept, and nothing when that
// still goes into a third.
glm::vec3 clip(const glm::vec3& v, const glm::vec3& n, const glm::vec3* planes, int count) {
    glm::vec3 out = v - n * std::min(glm::dot(v, n), 0.0f);
    for (int i = 0; i < count; ++i) {
        if (glm::dot(out, planes[i]) >= INTO) continue;
        glm::vec3 crease = safe_normalize(glm::cross(planes[i], n));
        out = crease * glm::dot(v, crease);
        for (int j = 0; j < count; ++j)
            if (j != i && glm::dot(out, planes[j]) < INTO) return glm::vec3(0.0f);
        return out;
    }
    return out;
}

// The rest of a motion that met a floor: a rising motion is projected onto it; otherwise the
// horizontal part is kept and tilted onto the floor's slope (the vertical part is dropped).
glm::vec3 along_floor(const glm::vec3& m, const glm::vec3& n) {
    if (glm::dot(m, UP) > 0.0f) return m - n * std::min(glm::dot(m, n), 0.0f);
    glm::vec3 h = m - UP * glm::dot(m, UP);
    return h - UP * (glm::dot(h, n) / glm::dot(n, UP));
}

} // namespace

CharacterBody3D::CharacterBody3D() : PhysicsBody3D("CharacterBody3D", BodyKind::Character) {}
CharacterBody3D::CharacterBody3D(std::string name) : PhysicsBody3D(std::move(name), BodyKind::Character) {}

glm::vec3 CharacterBody3D::_recover(const glm::vec3& position) {
    BodyImpl& b = _physics_impl();
    btCollisionWorld& world = b.space->_space_impl().world;
    QueryFilter filter{.mask = b.mask, .self = &b};
    btTransform xf = b.object->getWorldTransform();
    glm::vec3 pos = position;
    static std::vector<ContactPoint> contacts; // main thread only; reused to spare allocations
    for (int pass = 0; pass < RECOVERY_PASSES; ++pass) {
        contacts.clear();
        contact_test(world, *b.object, filter, contacts);
        glm::vec3 push(0.0f);
        bool inside = false;
        for (const ContactPoint& c : contacts) {
            if (c.depth <= 0.0f) continue;
            inside = true;
            // Each contact asks to be SAFE_MARGIN clear; pushes already made count toward it.
            float need = c.depth + SAFE_MARGIN - glm::dot(push, c.normal);
            if (need > 0.0f) push += c.normal * need;
        }
        if (!inside) break;
        pos += push;
        xf.setOrigin(to_bt(pos));
        b.object->setWorldTransform(xf);
    }
    return pos;
}

bool CharacterBody3D::move_and_slide(double dt) {
    BodyImpl& b = _physics_impl();
    if (!b.space) return false;
    b.space->flush();
    bool was_on_floor = _on_floor;
    _on_floor = _on_wall = _on_ceiling = false;

    btTransform xf = b.object->getWorldTransform();
    glm::vec3 pos = to_glm(xf.getOrigin());
    glm::vec3 motion = _velocity * float(dt);
    if (!b.in_world) {
        // Nothing to collide with: move freely.
        b.set_node_position(global_position() + motion);
        return false;
    }
    btCollisionWorld& world = b.space->_space_impl().world;
    QueryFilter filter{.mask = b.mask, .self = &b};
    auto sweep = [&](const glm::vec3& from, const glm::vec3& m, SweepHit& hit) {
        xf.setOrigin(to_bt(from));
        return sweep_body(world, b, xf, to_bt(m), filter, hit);
    };

    pos = _recover(pos);

    glm::vec3 planes[MAX_SLIDES];
    int plane_count = 0;
    bool collided = false;
    for (int i = 0; i < MAX_SLIDES; ++i) {
        float len = glm::length(motion);
        if (len < 1e-7f) break;
        SweepHit hit;
        if (!sweep(pos, motion, hit)) {
            pos += motion;
            break;
        }
        collided = true;
        glm::vec3 dir = motion / len;
        float travel = std::max(0.0f, hit.fraction * len - SAFE_MARGIN);
        pos += dir * travel;
        glm::vec3 rest = motion - dir * travel;
        const glm::vec3& n = hit.normal;

        switch (classify(n)) {
        case Surface::Floor: {
            _on_floor = true;
            _floor_normal = n;
            if (glm::dot(_velocity, UP) < 0.0f) _velocity -= UP * glm::dot(_velocity, UP);
            motion = along_floor(rest, n);
            for (int p = 0; p < plane_count; ++p)
                motion -= planes[p] * std::min(glm::dot(motion, planes[p]), 0.0f);
            break;
        }
        case Surface::Wall:
        case Surface::Ceiling: {
            glm::vec3 eff = n;
            if (classify(n) == Surface::Wall) {
                _on_wall = true;
                _wall_normal = n;
                // A wall never lifts the body: sliding along a steep slope would climb it. Standing,
                // rising, or whenever the plain slide would lift, the wall's normal is taken level;
                // what then still runs into the surface slides along it in the next sweep. An
                // overhang met while rising keeps its own normal (sliding along it does not lift).
                float up_before = std::max(glm::dot(rest, UP), 0.0f);
                bool lifts = glm::dot(clip(rest, n, planes, plane_count), UP) > up_before + 1e-6f;
                bool level = was_on_floor || _on_floor || glm::dot(_velocity, UP) > 0.0f;
                glm::vec3 flat = safe_normalize(n - UP * glm::dot(n, UP));
                if ((level || lifts) && flat != glm::vec3(0.0f) &&
                    (lifts || glm::dot(clip(rest, flat, planes, plane_count), n) >= INTO))
                    eff = flat;
            } else {
                _on_ceiling = true;
            }
            motion = clip(rest, eff, planes, plane_count);
            _velocity = clip(_velocity, eff, planes, plane_count);
            planes[plane_count++] = eff;
            break;
        }
        }
    }

    // Snap down to the floor the body stood on, unless it is on one already or moving up. A steep
    // surface met on the way down (a slope's foot, an edge) is slid along; when no floor turns up
    // within the snap length the body does not move.
    if (!_on_floor && was_on_floor && glm::dot(_velocity, UP) <= 0.0f) {
        glm::vec3 snap_pos = pos;
        glm::vec3 m = -UP * FLOOR_SNAP_LENGTH;
        for (int i = 0; i < MAX_SLIDES; ++i) {
            float len = glm::length(m);
            SweepHit hit;
            if (len < 1e-7f || !sweep(snap_pos, m, hit)) break;
            glm::vec3 dir = m / len;
            float travel = std::max(0.0f, hit.fraction * len - SAFE_MARGIN);
            snap_pos += dir * travel;
            if (classify(hit.normal) == Surface::Floor) {
                pos = snap_pos;
                _on_floor = true;
                _floor_normal = hit.normal;
                break;
            }
            m = clip(m - dir * travel, hit.normal, nullptr, 0);
        }
    }

    xf.setOrigin(to_bt(pos));
    b.object->setWorldTransform(xf);
    b.object->setInterpolationWorldTransform(xf);
    world.updateSingleAabb(b.object.get());
    // The node's origin is the Bullet origin (characters have no centre-of-mass offset).
    b.set_node_position(pos);
    return collided;
}

bool CharacterBody3D::set_property(std::string_view name, const Variant& value) {
    if (name == "velocity") {
        glm::vec3 v;
        if (!variant_to_vec3(value, v)) return false;
        _velocity = v;
        return true;
    }
    return PhysicsBody3D::set_property(name, value);
}

} // namespace engine
