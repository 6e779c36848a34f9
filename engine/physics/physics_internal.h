// Engine-private: the Bullet side of the physics module. No promises; include only from
// engine/physics/*.cpp.
//
// Each CollisionObject3D owns one BodyImpl: its Bullet object (a btRigidBody for static, character
// and rigid bodies; a plain btCollisionObject for areas, which stay out of the Bullet world and
// are tested with contactTest after each step) and the Bullet shapes built from its
// CollisionShape3D children. PhysicsSpace owns the Bullet world (SpaceImpl).
//
// Sync: node transforms and shapes reach Bullet lazily. A body whose node moved, or whose shapes
// changed, is marked dirty; PhysicsSpace::flush() (run before every step and query) rebuilds what
// changed. Writes coming from the simulation (rigid bodies, move_and_slide) are made with
// `syncing` set, so they do not mark the body dirty again.
//
// Pair rule: two objects touch when (a.layer & b.mask) || (b.layer & a.mask), when neither
// ignores the other, and when at least one is a dynamic rigid body (characters sweep on their own).
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/physics_space.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <memory>
#include <vector>

namespace engine {

class Shape;
class CapsuleShape;

inline btVector3 to_bt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 to_glm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btMatrix3x3 to_bt(const glm::mat3& m) {
    // glm is column-major (m[col][row]); btMatrix3x3 takes rows.
    return btMatrix3x3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
}
inline glm::mat3 to_glm(const btMatrix3x3& m) {
    return glm::mat3(to_glm(m.getColumn(0)), to_glm(m.getColumn(1)), to_glm(m.getColumn(2)));
}
// Rotation and origin only: the caller removes scale first.
inline btTransform to_bt(const glm::mat3& rotation, const glm::vec3& origin) {
    return btTransform(to_bt(rotation), to_bt(origin));
}

// What a body's Bullet shapes were built from, to tell when they must be rebuilt.
struct ShapeSlot {
    const Shape* shape = nullptr;
    uint32_t version = 0;
    glm::mat3 basis{1.0f}; // relative to the Bullet body, scale included
    glm::vec3 origin{0.0f};
};

struct BodyImpl {
    BodyImpl(CollisionObject3D* node, BodyKind kind);
    ~BodyImpl();

    CollisionObject3D* node;
    BodyKind kind;
    PhysicsSpace* space = nullptr; // registered in (inside a tree)
    uint32_t layer = 1;
    uint32_t mask = 1;

    // Declared before the shapes that point into them, so they go last.
    std::vector<std::unique_ptr<btStridingMeshInterface>> meshes;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ShapeSlot> slots;
    btCollisionShape* root_shape = nullptr; // null: no shapes, the object is kept out of the world
    std::unique_ptr<btCollisionObject> object;

    size_t space_slot = 0; // index in the space's list of every body
    size_t kind_slot = 0;  // index in the space's list of rigid bodies or of areas
    size_t dirty_slot = 0; // index in the space's dirty list while queued
    int monitor = -1;      // index among the contact monitors while a step counts contacts
    bool in_world = false; // added to the Bullet world
    bool queued = false;   // in the space's dirty list
    bool syncing = false;  // the node's transform is being written from the simulation

    // Rigid bodies: the centre of mass in node coordinates, and the node scale kept while the
    // simulation turns the body.
    glm::vec3 center_of_mass{0.0f};
    glm::vec3 node_scale{1.0f};
    float mass = 1.0f;
    bool frozen = false;
    bool ccd = false;

    std::vector<ObjectId> exceptions; // bodies this one never touches
    uint32_t shape_builds = 0;        // times the Bullet shapes were built anew

    btRigidBody* rigid() const {
        return kind == BodyKind::Area ? nullptr : static_cast<btRigidBody*>(object.get());
    }
    // Moved by the solver (a rigid body that is not frozen).
    bool is_dynamic() const { return kind == BodyKind::Rigid && !frozen; }
    bool has_shapes() const { return root_shape != nullptr; }
    // Marks the body for the next flush (no-op outside a space).
    void mark_dirty();
    // Reads the node's transform (and scale) and the child shapes into Bullet; returns true when the
    // shapes were rebuilt.
    bool sync_from_node();
    // Writes the Bullet transform back to the node (rigid bodies) without marking it dirty.
    void sync_to_node();
    // Writes the node's global position (characters) without marking it dirty.
    void set_node_position(const glm::vec3& p);
    // The Bullet transform for a node transform.
    btTransform bullet_transform(const Transform3D& global) const;
    // Recomputes mass and inertia from the shapes (rigid bodies).
    void update_mass();
    void update_ccd();
    // Re-adds the object to the world so the broadphase sees new filter data or shapes.
    void readd();

    static BodyImpl* from(const btCollisionObject* o) {
        return o ? static_cast<BodyImpl*>(o->getUserPointer()) : nullptr;
    }

private:
    void _rebuild_shapes(std::vector<ShapeSlot>& slots);
    // Applies moved shapes and resized capsules to the Bullet shapes already built; false (nothing
    // changed) when the change needs a rebuild.
    bool _refit_shapes(const std::vector<ShapeSlot>& slots);
    void _rearm_children();
};

struct SpaceImpl {
    struct PairFilter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
    };

    SpaceImpl();
    ~SpaceImpl();

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    std::vector<BodyImpl*> bodies; // every registered object, in no order
    // The ones a step looks at, in the order they entered: a level of thousands of static boxes
    // costs the step nothing of its own. A body that leaves them leaves a null behind (so that
    // freeing many stays linear), squeezed out at the start of the next step.
    std::vector<BodyImpl*> rigids;
    std::vector<BodyImpl*> areas;
    size_t kind_holes = 0; // nulls in rigids and areas
    // Bodies to sync at the next flush, in the order they changed; one that leaves before then
    // leaves a null behind.
    std::vector<BodyImpl*> dirty;

    // Adds a rigid body or an area to its kind's list, and takes it out.
    void add_to_kind(BodyImpl& b);
    void remove_from_kind(BodyImpl& b);
    // Squeezes the nulls out of rigids and areas, keeping the order.
    void compact_kinds();
};

// Whether two objects' layers and masks let them touch (either way round).
inline bool layers_match(const BodyImpl& a, const BodyImpl& b) {
    return (a.layer & b.mask) != 0 || (b.layer & a.mask) != 0;
}
bool ignores(const BodyImpl& a, const BodyImpl& b);

// Bullet's capsule with a resize, so that a capsule whose height changes every frame (a crouching
// soldier) keeps its Bullet shape. Its margin is its radius, as Bullet's own capsule has it.
class ResizableCapsule : public btCapsuleShape {
public:
    // radius and the distance between the cap centres, as btCapsuleShape takes them
    ResizableCapsule(btScalar radius, btScalar cylinder_height) : btCapsuleShape(radius, cylinder_height) {}
    void resize(btScalar radius, btScalar cylinder_height) {
        m_implicitShapeDimensions.setValue(radius, 0.5f * cylinder_height, radius);
        m_collisionMargin = radius;
    }
};

// A capsule resource's Bullet radius and cap-centre distance under `scale`; false when degenerate.
bool capsule_dimensions(const CapsuleShape& capsule, const glm::vec3& scale, float& radius,
                        float& cylinder_height);

// A Bullet shape for a shape resource scaled by `scale`; meshes the shape points into are added
// to `meshes`. Null for an empty or degenerate shape. Capsules are ResizableCapsule.
std::unique_ptr<btCollisionShape>
build_bt_shape(const Shape& shape, const glm::vec3& scale,
               std::vector<std::unique_ptr<btStridingMeshInterface>>& meshes);

// --- Sweeps and contacts ---

struct SweepHit {
    float fraction = 1.0f;  // of the motion, at first contact
    glm::vec3 normal{0.0f}; // from the obstacle toward the swept shape
    glm::vec3 point{0.0f};
    const btCollisionObject* other = nullptr;
};

// Filters shared by sweeps and contact tests.
struct QueryFilter {
    uint32_t mask = 0xFFFFFFFFu;
    const BodyImpl* self = nullptr; // skipped, and its collision exceptions too
    const std::vector<ObjectId>* exclude = nullptr;
    bool accepts(const btCollisionObject* o) const;
};

// Sweeps every convex shape of a body from `from` along `motion`; true on a hit.
bool sweep_body(btCollisionWorld& world, const BodyImpl& body, const btTransform& from,
                const btVector3& motion, const QueryFilter& filter, SweepHit& out);
// Sweeps one convex shape.
bool sweep_shape(btCollisionWorld& world, const btConvexShape& shape, const btTransform& from,
                 const btVector3& motion, const QueryFilter& filter, SweepHit& out);

struct ContactPoint {
    glm::vec3 normal{0.0f}; // pushes the tested object out of the other one
    float depth = 0.0f;     // penetration, metres (> 0 inside)
    const btCollisionObject* other = nullptr;
};

// Contacts of an object (at its current Bullet transform) with the world; `max_distance` > 0 also
// reports objects that far apart (negative depth).
void contact_test(btCollisionWorld& world, btCollisionObject& object, const QueryFilter& filter,
                  std::vector<ContactPoint>& out, float max_distance = 0.0f);

} // namespace engine
