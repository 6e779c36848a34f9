// PhysicsSpace: the physics world of one World3D, on Bullet.
//
//   PhysicsSpace& space = node->world_3d()->ext<PhysicsSpace>();
//   if (auto hit = space.intersect_ray({.from = eye, .to = eye + dir * 250.0f, .mask = 1 | 4,
//                                       .exclude = {player->object_id()}}))
//       use(hit->position, hit->normal, hit->collider);
//
// Stepping: the scene tree calls physics_step(dt) once per physics tick, after every node's
// on_physics_process, so character bodies have already moved; the space then runs one Bullet
// step of exactly dt (no sub-steps, no interpolation of its own), writes rigid bodies' transforms
// back to their nodes (Node3D's physics interpolation blends them for drawing) and works out area
// overlaps and monitored contacts. Their signals are emitted from after_physics_step(), once every
// world has stepped. A paused tree does not step the space.
//
// Queries see the world as it stands at the call: transforms and shapes changed since the last
// step are applied first. They return nodes as raw pointers, valid until the next change of the
// tree; keep a WeakRef to hold on to one.
//
// Threading: main thread only.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/scene/world3d.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class CollisionObject3D;
class Shape;
struct SpaceImpl;

constexpr uint32_t ALL_LAYERS = 0xFFFFFFFFu;

struct RayQuery {
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    uint32_t mask = ALL_LAYERS;      // objects whose layer meets it are hit
    std::vector<ObjectId> exclude{}; // objects never hit (e.g. the caster's own body)
    bool hit_back_faces = true;      // false: concave meshes are hit from their front side only
};

struct RayHit {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f}; // unit, facing the ray's start
    float distance = 0.0f;  // metres from `from`
    CollisionObject3D* collider = nullptr;
    ObjectId collider_id{};
};

struct ShapeQuery {
    const Shape* shape = nullptr; // any shape but a concave mesh
    Transform3D transform{};      // scale is baked into the shape
    uint32_t mask = ALL_LAYERS;
    std::vector<ObjectId> exclude{};
    size_t max_results = 32;
};

struct ShapeHit {
    CollisionObject3D* collider = nullptr;
    ObjectId collider_id{};
    // How deep the shape reaches into the collider at its deepest contact; 0 or less when the two
    // only come near (within the narrow phase's contact distance) without touching.
    float depth = 0.0f;
};

struct MotionQuery {
    const Shape* shape = nullptr; // convex
    Transform3D from{};
    glm::vec3 motion{0.0f};
    uint32_t mask = ALL_LAYERS;
    std::vector<ObjectId> exclude{};
};

struct MotionCast {
    bool hit = false;
    float safe_fraction = 1.0f;   // of the motion, the shape still clear of everything (by a margin)
    float unsafe_fraction = 1.0f; // of the motion, first contact
    glm::vec3 position{0.0f};     // contact point
    glm::vec3 normal{0.0f};       // from the obstacle toward the shape
    CollisionObject3D* collider = nullptr;
};

class PhysicsSpace : public WorldExtension {
public:
    explicit PhysicsSpace(World3D& world);
    ~PhysicsSpace() override;
    PhysicsSpace(const PhysicsSpace&) = delete;
    PhysicsSpace& operator=(const PhysicsSpace&) = delete;

    // Acceleration of rigid bodies, m/s². Default (0, -9.8, 0).
    glm::vec3 gravity() const;
    void set_gravity(const glm::vec3& g);

    // --- Queries ---
    // The closest object the segment from..to meets. Rays starting inside a convex shape do not
    // hit it.
    std::optional<RayHit> intersect_ray(const RayQuery& query);
    // Objects the shape overlaps, at most max_results, each once, in the broadphase's order (stable
    // for a given world). Objects that only come near count too: ShapeHit::depth tells them apart.
    std::vector<ShapeHit> intersect_shape(const ShapeQuery& query);
    std::vector<ShapeHit> intersect_sphere(const glm::vec3& centre, float radius, uint32_t mask,
                                           size_t max_results, std::vector<ObjectId> exclude = {});
    // Sweeps a convex shape along a motion.
    MotionCast cast_motion(const MotionQuery& query);

    // Registered objects (bodies and areas).
    size_t object_count() const;

    // --- Stepping (called by the scene tree through World3D) ---
    void physics_step(double dt) override;
    void after_physics_step() override;
    // Applies pending transform and shape changes to Bullet now (steps and queries do it anyway).
    void flush();

    // Engine-internal.
    SpaceImpl& _space_impl() { return *_impl; }
    void _register(CollisionObject3D* object);
    void _unregister(CollisionObject3D* object);

private:
    struct Event {
        ObjectId emitter;
        ObjectId other;
        uint8_t kind; // 0 area entered, 1 area exited, 2 body contact began
    };
    void _update_areas();
    void _update_contacts();
    void _apply_damping(float dt);

    std::unique_ptr<SpaceImpl> _impl;
    std::vector<Event> _events;
};

} // namespace engine
