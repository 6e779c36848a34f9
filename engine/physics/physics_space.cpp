#include "engine/physics/physics_space.h"

#include "engine/physics/area_3d.h"
#include "engine/physics/character_body_3d.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/physics/shape.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace engine {

namespace {

enum EventKind : uint8_t { AREA_ENTERED, AREA_EXITED, BODY_CONTACT };

// A manifold point this close counts as touching (Bullet keeps points a little apart too).
constexpr float CONTACT_DISTANCE = 0.001f;

// The ray's entry into a box, in the box's own space (centred on its origin): the fraction of the
// segment from `a` to `b` and the face's normal. No hit for a ray that starts inside the box.
bool ray_box(const btVector3& a, const btVector3& b, const btVector3& half, btScalar& fraction,
             btVector3& normal) {
    const btVector3 d = b - a;
    btScalar enter = 0, leave = 1;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < btScalar(1e-12)) {
            if (a[i] < -half[i] || a[i] > half[i]) return false;
            continue;
        }
        btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
        btScalar s = -1;
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > enter) {
            enter = t0;
            axis = i;
            side = s;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    if (axis < 0) return false; // the start lies inside
    fraction = enter;
    normal = btVector3(0, 0, 0);
    normal[axis] = side;
    return true;
}

// Bullet's default ray test of convex shapes (its subsimplex cast) misses a shape whose surface lies
// within a few centimetres of the ray's start and puts hits up to a millimetre off it. A body that is
// one box (most level geometry) is met exactly by the slab test above instead; every other shape goes
// through Bullet's GJK cast, which finds the surface where it is (normals to about 1e-3).
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, const QueryFilter& f)
        : ClosestRayResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!filter.accepts(object)) return false;
        const btCollisionShape* shape = object->getCollisionShape();
        if (!shape || shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
        const btTransform& t = object->getWorldTransform();
        const btTransform inv = t.inverse();
        btScalar fraction = 0;
        btVector3 normal;
        const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        if (ray_box(inv * m_rayFromWorld, inv * m_rayToWorld, half, fraction, normal) &&
            fraction < m_closestHitFraction) {
            auto* self = const_cast<RayCallback*>(this);
            self->m_closestHitFraction = fraction;
            self->m_collisionObject = object;
            self->m_hitNormalWorld = t.getBasis() * normal;
            self->m_hitPointWorld = m_rayFromWorld.lerp(m_rayToWorld, fraction);
        }
        return false;
    }
    const QueryFilter& filter;
};

// A set of (owner index, object id) pairs: which objects each monitor or area has seen in a step.
class IdPairs {
public:
    // false when the pair was in already
    bool insert(uint32_t owner, ObjectId id) { return _set.insert({id.as_u64(), owner}).second; }
    bool contains(uint32_t owner, ObjectId id) const { return _set.count({id.as_u64(), owner}) != 0; }
    void clear() { _set.clear(); }

private:
    struct Key {
        uint64_t id;
        uint32_t owner;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        size_t operator()(const Key& k) const {
            return std::hash<uint64_t>()(k.id * 0x9E3779B97F4A7C15ull ^ k.owner);
        }
    };
    std::unordered_set<Key, Hash> _set;
};

} // namespace

PhysicsSpace::PhysicsSpace(World3D&) : _impl(std::make_unique<SpaceImpl>()) {}

PhysicsSpace::~PhysicsSpace() {
    // Objects still registered (their world went away under them) are detached, not destroyed.
    for (BodyImpl* b : _impl->bodies) {
        if (b->in_world) _impl->world.removeCollisionObject(b->object.get());
        b->in_world = false;
        b->queued = false;
        b->space = nullptr;
    }
}

glm::vec3 PhysicsSpace::gravity() const {
    return to_glm(_impl->world.getGravity());
}

void PhysicsSpace::set_gravity(const glm::vec3& g) {
    _impl->world.setGravity(to_bt(g));
    // Bodies take the world's gravity when they are added; give it to those already in.
    for (BodyImpl* b : _impl->rigids)
        if (b && b->in_world && b->is_dynamic()) {
            b->rigid()->setGravity(to_bt(g));
            b->rigid()->activate(true);
        }
}

size_t PhysicsSpace::object_count() const {
    return _impl->bodies.size();
}

void PhysicsSpace::_register(CollisionObject3D* object) {
    BodyImpl& b = object->_physics_impl();
    if (b.space == this) return;
    if (b.space) b.space->_unregister(object);
    b.space = this;
    b.space_slot = _impl->bodies.size();
    _impl->bodies.push_back(&b);
    _impl->add_to_kind(b);
    // Whatever was touching before the object left a tree counts afresh.
    if (b.kind == BodyKind::Area) static_cast<Area3D*>(object)->_overlaps.clear();
    if (b.kind == BodyKind::Rigid) static_cast<RigidBody3D*>(object)->_touching.clear();
    b.mark_dirty();
}

void PhysicsSpace::_unregister(CollisionObject3D* object) {
    BodyImpl& b = object->_physics_impl();
    if (b.space != this) return;
    if (b.in_world) _impl->world.removeRigidBody(b.rigid());
    b.in_world = false;
    // A body freed before it was ever synced (a level torn down in the frame it was built) leaves
    // its place in the dirty list empty instead of being searched for.
    if (b.queued) _impl->dirty[b.dirty_slot] = nullptr;
    b.queued = false;
    // Out of the list of every body in constant time (freeing a large level stays linear); the
    // kinds a step walks keep their order.
    std::vector<BodyImpl*>& all = _impl->bodies;
    all[b.space_slot] = all.back();
    all[b.space_slot]->space_slot = b.space_slot;
    all.pop_back();
    _impl->remove_from_kind(b);
    b.space = nullptr;
}

void PhysicsSpace::flush() {
    std::vector<BodyImpl*>& dirty = _impl->dirty;
    // Syncing reads node transforms only, so the list does not grow while it runs.
    for (BodyImpl* b : dirty) {
        if (!b) continue;
        b->queued = false;
        b->sync_from_node();
    }
    dirty.clear();
}

// --- Queries ---

std::optional<RayHit> PhysicsSpace::intersect_ray(const RayQuery& q) {
    flush();
    btVector3 from = to_bt(q.from), to = to_bt(q.to);
    if ((to - from).length2() < 1e-14f) return std::nullopt;
    QueryFilter filter{.mask = q.mask, .exclude = &q.exclude};
    RayCallback cb(from, to, filter);
    if (!q.hit_back_faces) cb.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    _impl->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    const BodyImpl* b = BodyImpl::from(cb.m_collisionObject);
    RayHit hit;
    hit.position = to_glm(cb.m_hitPointWorld);
    hit.normal = safe_normalize(to_glm(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * (to - from).length();
    hit.collider = b->node;
    hit.collider_id = b->node->object_id();
    return hit;
}

std::vector<ShapeHit> PhysicsSpace::intersect_shape(const ShapeQuery& q) {
    std::vector<ShapeHit> out;
    if (!q.shape || q.max_results == 0) return out;
    flush();
    std::vector<std::unique_ptr<btStridingMeshInterface>> meshes;
    std::unique_ptr<btCollisionShape> shape =
        build_bt_shape(*q.shape, basis_scale(q.transform.basis), meshes);
    if (!shape) return out;
    btCollisionObject probe;
    probe.setCollisionShape(shape.get());
    probe.setWorldTransform(to_bt(orthonormalized(q.transform.basis), q.transform.origin));
    QueryFilter filter{.mask = q.mask, .exclude = &q.exclude};
    std::vector<ContactPoint> contacts;
    contact_test(_impl->world, probe, filter, contacts);
    for (const ContactPoint& c : contacts) {
        const BodyImpl* b = BodyImpl::from(c.other);
        ObjectId id = b->node->object_id();
        auto seen =
            std::find_if(out.begin(), out.end(), [&](const ShapeHit& h) { return h.collider_id == id; });
        if (seen != out.end()) {
            seen->depth = std::max(seen->depth, c.depth);
            continue;
        }
        if (out.size() >= q.max_results) continue; // later contacts may still deepen the ones found
        out.push_back({b->node, id, c.depth});
    }
    return out;
}

std::vector<ShapeHit> PhysicsSpace::intersect_sphere(const glm::vec3& centre, float radius, uint32_t mask,
                                                     size_t max_results, std::vector<ObjectId> exclude) {
    SphereShape sphere(radius);
    return intersect_shape({.shape = &sphere,
                            .transform = Transform3D(centre),
                            .mask = mask,
                            .exclude = std::move(exclude),
                            .max_results = max_results});
}

MotionCast PhysicsSpace::cast_motion(const MotionQuery& q) {
    MotionCast out;
    if (!q.shape || !q.shape->is_convex()) return out;
    flush();
    std::vector<std::unique_ptr<btStridingMeshInterface>> meshes;
    std::unique_ptr<btCollisionShape> shape = build_bt_shape(*q.shape, basis_scale(q.from.basis), meshes);
    if (!shape) return out;
    QueryFilter filter{.mask = q.mask, .exclude = &q.exclude};
    SweepHit hit;
    btTransform from = to_bt(orthonormalized(q.from.basis), q.from.origin);
    if (!sweep_shape(_impl->world, *static_cast<btConvexShape*>(shape.get()), from, to_bt(q.motion), filter,
                     hit))
        return out;
    float len = glm::length(q.motion);
    out.hit = true;
    out.unsafe_fraction = hit.fraction;
    out.safe_fraction = std::max(0.0f, hit.fraction - CharacterBody3D::SAFE_MARGIN / len);
    out.position = hit.point;
    out.normal = hit.normal;
    out.collider = BodyImpl::from(hit.other)->node;
    return out;
}

// --- Stepping ---

void PhysicsSpace::_apply_damping(float dt) {
    for (BodyImpl* b : _impl->rigids) {
        if (!b || !b->in_world || !b->is_dynamic()) continue;
        btRigidBody* rb = b->rigid();
        if (!rb->isActive()) continue;
        auto* node = static_cast<RigidBody3D*>(b->node);
        if (node->_linear_damp > 0.0f)
            rb->setLinearVelocity(rb->getLinearVelocity() * std::max(0.0f, 1.0f - node->_linear_damp * dt));
        if (node->_angular_damp > 0.0f)
            rb->setAngularVelocity(rb->getAngularVelocity() *
                                   std::max(0.0f, 1.0f - node->_angular_damp * dt));
    }
}

void PhysicsSpace::physics_step(double dt) {
    flush();
    _impl->compact_kinds();
    if (dt <= 0.0) return;
    float fdt = float(dt);
    _apply_damping(fdt);

    // Bodies moving at the start of the step get their transforms written back after it, including
    // those that fall asleep during it.
    std::vector<BodyImpl*> moving;
    for (BodyImpl* b : _impl->rigids)
        if (b && b->in_world && b->is_dynamic() && b->rigid()->isActive()) moving.push_back(b);

    // One step of exactly dt: no fixed sub-steps and no interpolation inside Bullet.
    _impl->world.stepSimulation(fdt, 0);

    for (BodyImpl* b : moving)
        if (b->space == this) b->sync_to_node();
    _update_contacts();
    _update_areas();
}

void PhysicsSpace::_update_contacts() {
    std::vector<RigidBody3D*> monitors;
    for (BodyImpl* b : _impl->rigids) {
        if (!b) continue;
        auto* rb = static_cast<RigidBody3D*>(b->node);
        if (rb->_contact_monitor && rb->_max_contacts > 0) {
            b->monitor = int(monitors.size());
            monitors.push_back(rb);
        } else {
            rb->_touching.clear();
        }
    }
    if (monitors.empty()) return;

    // Each manifold finds its monitors through the bodies themselves, and each report keeps a set
    // of what it holds, so a step costs the same per contact however many bodies monitor or touch.
    std::vector<std::vector<ObjectId>> reports(monitors.size());
    IdPairs reported;
    auto slot = [](const BodyImpl* b) { return b->kind == BodyKind::Rigid ? b->monitor : -1; };
    auto record = [&](int i, const BodyImpl* other) {
        if (i < 0) return;
        std::vector<ObjectId>& r = reports[size_t(i)];
        if (int(r.size()) >= monitors[size_t(i)]->_max_contacts) return;
        ObjectId id = other->node->object_id();
        if (reported.insert(uint32_t(i), id)) r.push_back(id);
    };

    btDispatcher& dispatcher = _impl->dispatcher;
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const BodyImpl* a = BodyImpl::from(manifold->getBody0());
        const BodyImpl* b = BodyImpl::from(manifold->getBody1());
        if (!a || !b) continue;
        int ia = slot(a), ib = slot(b);
        if (ia < 0 && ib < 0) continue;
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            if (manifold->getContactPoint(p).getDistance() > CONTACT_DISTANCE) continue;
            record(ia, b);
            record(ib, a);
        }
    }

    IdPairs before;
    for (size_t i = 0; i < monitors.size(); ++i)
        for (ObjectId id : monitors[i]->_touching) before.insert(uint32_t(i), id);
    for (size_t i = 0; i < monitors.size(); ++i) {
        RigidBody3D* rb = monitors[i];
        for (ObjectId id : reports[i])
            if (!before.contains(uint32_t(i), id)) _events.push_back({rb->object_id(), id, BODY_CONTACT});
        rb->_touching = std::move(reports[i]);
        rb->_physics_impl().monitor = -1;
    }
}

void PhysicsSpace::_update_areas() {
    std::vector<ContactPoint> contacts;
    std::vector<ObjectId> now;
    IdPairs in_now, in_before;
    for (BodyImpl* b : _impl->areas) {
        if (!b) continue;
        auto* area = static_cast<Area3D*>(b->node);
        now.clear();
        in_now.clear();
        if (area->_monitoring && b->has_shapes()) {
            contacts.clear();
            QueryFilter filter{.mask = b->mask, .self = b};
            contact_test(_impl->world, *b->object, filter, contacts);
            for (const ContactPoint& c : contacts) {
                ObjectId id = BodyImpl::from(c.other)->node->object_id();
                if (in_now.insert(0, id)) now.push_back(id);
            }
        }
        in_before.clear();
        for (ObjectId id : area->_overlaps) in_before.insert(0, id);
        std::vector<ObjectId> kept;
        for (ObjectId id : area->_overlaps) {
            if (in_now.contains(0, id))
                kept.push_back(id);
            else if (Object::is_alive(id))
                _events.push_back({area->object_id(), id, AREA_EXITED});
        }
        for (ObjectId id : now) {
            if (in_before.contains(0, id)) continue;
            kept.push_back(id);
            _events.push_back({area->object_id(), id, AREA_ENTERED});
        }
        area->_overlaps = std::move(kept);
    }
}

void PhysicsSpace::after_physics_step() {
    // Listeners may free nodes or change bodies; every id is resolved again as it is used.
    std::vector<Event> events;
    events.swap(_events);
    for (const Event& e : events) {
        auto* other = static_cast<Node*>(Object::from_id(e.other));
        if (!other) continue;
        if (e.kind == BODY_CONTACT) {
            if (auto* rb = static_cast<RigidBody3D*>(Object::from_id(e.emitter)))
                rb->body_entered.emit(other);
            continue;
        }
        auto* area = static_cast<Area3D*>(Object::from_id(e.emitter));
        if (!area) continue;
        if (e.kind == AREA_ENTERED)
            area->body_entered.emit(other);
        else
            area->body_exited.emit(other);
    }
}

} // namespace engine
