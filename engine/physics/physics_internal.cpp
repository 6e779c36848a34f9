// Bullet side of the physics module: shapes, body sync, sweeps and contact tests.
//
//   1. Combining rules and the pair filter
//   2. Shapes
//   3. BodyImpl: registration state, sync both ways, mass
//   4. Sweeps and contact tests
#include "engine/physics/physics_internal.h"

#include "engine/core/log.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/shape.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <algorithm>
#include <cmath>

namespace engine {

// --- 1. Combining rules and the pair filter ---

namespace {

// The slipperier surface decides: 1.0 against 0.2 gives 0.2.
btScalar combine_friction(const btCollisionObject* a, const btCollisionObject* b) {
    return std::min(a->getFriction(), b->getFriction());
}
// The bouncier surface decides: 0.5 against the default 0.0 gives 0.5, where a product of the two
// would give no bounce at all.
btScalar combine_restitution(const btCollisionObject* a, const btCollisionObject* b) {
    return std::max(a->getRestitution(), b->getRestitution());
}

// Broadphase proxies carry no layers of their own: every proxy takes all bits, so Bullet's own
// group-and-mask tests (continuous collision sweeps) pass and the pair filter decides alone.
constexpr int ALL_PROXY_BITS = -1;

btEmptyShape& empty_shape() {
    static btEmptyShape shape;
    return shape;
}

} // namespace

bool ignores(const BodyImpl& a, const BodyImpl& b) {
    // Exceptions are set on both objects, so one side answers for the pair.
    return !a.object->checkCollideWith(b.object.get());
}

// Bullet asks this when two proxies' bounds start to overlap and keeps the pair it accepted. A
// later change of layer, mask or exceptions therefore reaches existing pairs only once the object
// is added anew, as readd() does.
bool SpaceImpl::PairFilter::needBroadphaseCollision(btBroadphaseProxy* pa, btBroadphaseProxy* pb) const {
    const BodyImpl* a = BodyImpl::from(static_cast<const btCollisionObject*>(pa->m_clientObject));
    const BodyImpl* b = BodyImpl::from(static_cast<const btCollisionObject*>(pb->m_clientObject));
    if (!a || !b) return false;
    // Characters and static bodies never need contact points between themselves: characters
    // sweep on their own. Only the solver's bodies make pairs.
    if (!a->is_dynamic() && !b->is_dynamic()) return false;
    // One direction is enough: a with layer 1 and mask 0 still pairs with b of layer 2 and mask 1,
    // because a's layer is in b's mask.
    if (!layers_match(*a, *b)) return false;
    return !ignores(*a, *b);
}

SpaceImpl::SpaceImpl() {
    // Process-wide hooks of Bullet; every space sets the same ones.
    gCalculateCombinedFrictionCallback = combine_friction;
    gCalculateCombinedRestitutionCallback = combine_restitution;
    // The cache keeps this bare pointer, which is why the filter is a member living beside the
    // world.
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0.0f, -9.8f, 0.0f));
    // Static bodies update their bounds when they move (BodyImpl::sync_from_node), not every step.
    world.setForceUpdateAllAabbs(false);
}

SpaceImpl::~SpaceImpl() = default;

// Static bodies and characters belong to neither list and pass through without effect. The slot
// remembered here lets remove_from_kind() find the entry without a search.
void SpaceImpl::add_to_kind(BodyImpl& b) {
    std::vector<BodyImpl*>* list = b.kind == BodyKind::Rigid  ? &rigids
                                   : b.kind == BodyKind::Area ? &areas
                                                              : nullptr;
    if (!list) return;
    b.kind_slot = list->size();
    list->push_back(&b);
}

void SpaceImpl::remove_from_kind(BodyImpl& b) {
    std::vector<BodyImpl*>* list = b.kind == BodyKind::Rigid  ? &rigids
                                   : b.kind == BodyKind::Area ? &areas
                                                              : nullptr;
    // kind_slot is 0 by default, so a body that was never added could name another body's entry;
    // comparing the pointer catches that. It also stops a second removal from counting the same
    // hole twice.
    if (!list || b.kind_slot >= list->size() || (*list)[b.kind_slot] != &b) return;
    (*list)[b.kind_slot] = nullptr;
    // The entry is blanked rather than erased, so the kind_slot of the bodies after it stays right
    // until compact_kinds() runs.
    ++kind_holes;
}

// Slides the entries down in place; the write position never passes the read position. [A, null,
// C] becomes [A, C].
void SpaceImpl::compact_kinds() {
    if (kind_holes == 0) return;
    for (std::vector<BodyImpl*>* list : {&rigids, &areas}) {
        size_t kept = 0;
        for (BodyImpl* b : *list) {
            if (!b) continue;
            // C moves from slot 2 to slot 1 in that example. Without this update
            // remove_from_kind() would no longer find it.
            b->kind_slot = kept;
            (*list)[kept++] = b;
        }
        list->resize(kept);
    }
    kind_holes = 0;
}

// --- 2. Shapes ---

namespace {

float max3(const glm::vec3& v) {
    return std::max(v.x, std::max(v.y, v.z));
}

// Box and cylinder margins sit inside the shape; a margin larger than half the thinnest side would
// turn the shape inside out.
float inner_margin(const glm::vec3& half) {
    float thinnest = std::min(half.x, std::min(half.y, half.z));
    // A box with half sizes (0.5, 0.01, 0.5) gets a margin of at most 0.005.
    return std::min(PHYSICS_SHAPE_MARGIN, 0.5f * thinnest);
}

} // namespace

// Converts a total height, caps included, to Bullet's measure. Radius 0.5 and height 2 unscaled
// give a cylinder height of 1; a height of 0.6 is raised to the diameter 1 first and gives 0, a
// plain sphere. The radius follows the larger of the x and z scales, since a capsule has to stay
// round.
bool capsule_dimensions(const CapsuleShape& c, const glm::vec3& scale, float& radius,
                        float& cylinder_height) {
    radius = c.radius() * std::max(scale.x, scale.z);
    // Written as a negation so that a NaN radius is refused too.
    if (!(radius > 0.0f)) return false;
    // Bullet's capsule height is the distance between the cap centres.
    cylinder_height = std::max(c.height() * scale.y, 2.0f * radius) - 2.0f * radius;
    return true;
}

// The scale is baked into the geometry, because Bullet transforms carry rotation and position
// only. The returned shape may point into the last entry of `meshes`, so the caller must keep that
// list alive longer than the shape.
std::unique_ptr<btCollisionShape>
build_bt_shape(const Shape& shape, const glm::vec3& scale,
               std::vector<std::unique_ptr<btStridingMeshInterface>>& meshes) {
    switch (shape.type()) {
    case ShapeType::Box: {
        glm::vec3 half = static_cast<const BoxShape&>(shape).size() * scale * 0.5f;
        // Refused only when no side is positive. A box that is flat along one axis is built, with
        // a margin of 0.
        if (max3(half) <= 0.0f) return nullptr;
        auto s = std::make_unique<btBoxShape>(to_bt(half));
        s->setMargin(inner_margin(half));
        return s;
    }
    case ShapeType::Sphere: {
        // A Bullet sphere cannot become an ellipsoid, so the largest axis scale applies: radius 1
        // under scale (1, 3, 2) gives 3.
        float r = static_cast<const SphereShape&>(shape).radius() * max3(scale);
        if (r <= 0.0f) return nullptr;
        return std::make_unique<btSphereShape>(r);
    }
    case ShapeType::Capsule: {
        float r = 0.0f, h = 0.0f;
        if (!capsule_dimensions(static_cast<const CapsuleShape&>(shape), scale, r, h)) return nullptr;
        // _refit_shapes() casts capsule shapes to this class without a check, so a plain
        // btCapsuleShape must not be returned here.
        return std::make_unique<ResizableCapsule>(r, h);
    }
    case ShapeType::Cylinder: {
        const auto& c = static_cast<const CylinderShape&>(shape);
        // Bullet's cylinder stands along Y and takes half extents, hence the halved height next to
        // the full radius.
        glm::vec3 half(c.radius() * std::max(scale.x, scale.z), c.height() * scale.y * 0.5f,
                       c.radius() * std::max(scale.x, scale.z));
        if (half.x <= 0.0f || half.y <= 0.0f) return nullptr;
        auto s = std::make_unique<btCylinderShape>(to_bt(half));
        s->setMargin(inner_margin(half));
        return s;
    }
    case ShapeType::ConvexHull: {
        const auto& pts = static_cast<const ConvexHullShape&>(shape).points();
        if (pts.empty()) return nullptr;
        auto s = std::make_unique<btConvexHullShape>();
        for (const glm::vec3& p : pts) s->addPoint(to_bt(p * scale), false);
        // The points were added with the bounds update switched off, so the bounds have to be
        // computed once after the last of them.
        s->recalcLocalAabb();
        s->setMargin(PHYSICS_SHAPE_MARGIN);
        return s;
    }
    case ShapeType::ConcaveMesh: {
        const auto& faces = static_cast<const ConcaveMeshShape&>(shape).faces();
        if (faces.size() < 3) return nullptr;
        auto mesh = std::make_unique<btTriangleMesh>();
        // Three points make a triangle and an incomplete tail is dropped: 7 points give 2
        // triangles.
        for (size_t i = 0; i + 2 < faces.size(); i += 3)
            mesh->addTriangle(to_bt(faces[i] * scale), to_bt(faces[i + 1] * scale),
                              to_bt(faces[i + 2] * scale), false);
        // The tree shape refers to the mesh by address without owning it. Moving the unique_ptr
        // into `meshes` leaves that address unchanged.
        auto s = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
        meshes.push_back(std::move(mesh));
        return s;
    }
    }
    return nullptr;
}

// --- 3. BodyImpl ---

BodyImpl::BodyImpl(CollisionObject3D* n, BodyKind k) : node(n), kind(k) {
    if (kind == BodyKind::Area) {
        object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(&empty_shape());
        object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    } else {
        // Zero mass makes Bullet treat the body as static. Characters start that way too and get
        // the kinematic flag below.
        btRigidBody::btRigidBodyConstructionInfo info(kind == BodyKind::Rigid ? mass : 0.0f, nullptr,
                                                      &empty_shape(), btVector3(0, 0, 0));
        info.m_friction = 1.0f;
        info.m_restitution = 0.0f;
        auto rb = std::make_unique<btRigidBody>(info);
        if (kind == BodyKind::Character) {
            rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            // A character moves by having its transform set, not by forces, so Bullet must not put
            // it to sleep for lack of motion.
            rb->setActivationState(DISABLE_DEACTIVATION);
        }
        object = std::move(rb);
    }
    // BodyImpl::from() reads this pointer back in the filters and callbacks, so a BodyImpl must
    // stay at the same address for as long as its object is in use.
    object->setUserPointer(this);
}

BodyImpl::~BodyImpl() {
    // The owner unregisters first; this only guards against a world still holding the object.
    if (in_world && space) space->_space_impl().world.removeCollisionObject(object.get());
    // Teardown goes from user to used: the object lets go of its shape, then the compound of its
    // children, then the shapes of their meshes.
    object->setCollisionShape(&empty_shape());
    compound.reset();
    shapes.clear();
    meshes.clear();
}

// However often a body changes between two flushes, it is queued once and synced once.
void BodyImpl::mark_dirty() {
    if (!space || queued) return;
    queued = true;
    std::vector<BodyImpl*>& dirty = space->_space_impl().dirty;
    dirty_slot = dirty.size();
    dirty.push_back(this);
}

// Bullet turns a body about its origin, so a rigid body's Bullet origin is its centre of mass.
// With the node at (5, 0, 0), scale 2 and centre of mass (0, 1, 0), the Bullet origin is (5, 2,
// 0).
btTransform BodyImpl::bullet_transform(const Transform3D& global) const {
    glm::mat3 rot = orthonormalized(global.basis);
    glm::vec3 origin = kind == BodyKind::Rigid ? global.xform(center_of_mass) : global.origin;
    return to_bt(rot, origin);
}

namespace {

// Shape placements are recomputed from world transforms on each sync, so they differ by rounding
// whenever the body moves. The tolerance keeps that from counting as a shape change.
bool near(const glm::mat3& a, const glm::mat3& b) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            if (std::fabs(a[c][r] - b[c][r]) > 1e-5f) return false;
    return true;
}
bool near(const glm::vec3& a, const glm::vec3& b) {
    return std::fabs(a.x - b.x) <= 1e-5f && std::fabs(a.y - b.y) <= 1e-5f && std::fabs(a.z - b.z) <= 1e-5f;
}

} // namespace

bool BodyImpl::sync_from_node() {
    const Transform3D& g = node->global_transform();
    // Bullet does not hold the scale, so it is kept for sync_to_node() to put back.
    node_scale = basis_scale(g.basis);
    btTransform xf = bullet_transform(g);
    // The transpose of a pure rotation is its inverse. Shapes are placed relative to the Bullet
    // origin, not the node's: with an unscaled centre of mass of (0, 1, 0), a shape at the node's
    // origin lands at (0, -1, 0).
    glm::mat3 rot_t = glm::transpose(to_glm(xf.getBasis()));
    glm::vec3 origin = to_glm(xf.getOrigin());

    std::vector<ShapeSlot> now;
    for (const auto& child : node->children()) {
        auto* cs = dynamic_cast<CollisionShape3D*>(child.get());
        if (!cs || cs->is_disabled() || !cs->shape()) continue;
        const Transform3D& w = cs->global_transform(); // reading it also re-arms its change notice
        now.push_back(
            {cs->shape().get(), cs->shape()->version(), rot_t * w.basis, rot_t * (w.origin - origin)});
    }
    // Slots are compared by position in the list, so reordering the children counts as a change as
    // well.
    bool rebuild = now.size() != slots.size();
    for (size_t i = 0; !rebuild && i < now.size(); ++i) {
        const ShapeSlot& a = now[i];
        const ShapeSlot& b = slots[i];
        rebuild = a.shape != b.shape || a.version != b.version || !near(a.basis, b.basis) ||
                  !near(a.origin, b.origin);
    }
    // The cheap refit is tried first. A rebuild moves `now` away, so it must not be read after
    // this line.
    if (rebuild && !_refit_shapes(now)) _rebuild_shapes(now);

    btRigidBody* rb = rigid();
    if (rb && is_dynamic()) {
        // The wake-up matters: a sleeping body moved by its node would otherwise hang where it was
        // put.
        rb->setCenterOfMassTransform(xf);
        rb->activate(true);
    } else {
        // Bullet derives a kinematic body's velocity from the gap between these two transforms.
        // Setting both leaves no gap, so the move is not taken for speed.
        object->setWorldTransform(xf);
        object->setInterpolationWorldTransform(xf);
    }
    // Past this point the body has a space and is not an area, so `rb` is not null.
    if (!space || kind == BodyKind::Area) return rebuild;

    btDiscreteDynamicsWorld& world = space->_space_impl().world;
    // This is also how a body comes back after _rebuild_shapes(), which took it out of the world.
    if (has_shapes() && !in_world) {
        world.addRigidBody(rb, ALL_PROXY_BITS, ALL_PROXY_BITS);
        in_world = true;
    } else if (!has_shapes() && in_world) {
        world.removeRigidBody(rb);
        in_world = false;
    } else if (in_world) {
        // Bounds are not refreshed for every object in each step, so without this the broadphase
        // would go on looking for a moved static body at its old place.
        world.updateSingleAabb(object.get());
    }
    // True for any shape change, including one that a refit could handle.
    return rebuild;
}

void BodyImpl::_rebuild_shapes(std::vector<ShapeSlot>& now) {
    btRigidBody* rb = rigid();
    if (in_world) {
        // Must come before the shapes are freed: the world's pairs and cached contacts still refer
        // to the old ones.
        space->_space_impl().world.removeRigidBody(rb);
        in_world = false;
    }
    object->setCollisionShape(&empty_shape());
    root_shape = nullptr;
    compound.reset();
    shapes.clear();
    meshes.clear();

    std::vector<btTransform> locals;
    for (const ShapeSlot& s : now) {
        std::unique_ptr<btCollisionShape> bt = build_bt_shape(*s.shape, basis_scale(s.basis), meshes);
        // A shape that cannot be built is left out of `locals` and `shapes` alike, so the two stay
        // index for index.
        if (!bt) continue;
        if (kind != BodyKind::Static && !bt->isConvex())
            log_warn("physics: '{}' is not static; its concave mesh shape is not swept and has no mass",
                     node->name());
        locals.push_back(to_bt(orthonormalized(s.basis), s.origin));
        shapes.push_back(std::move(bt));
    }
    // A single shape at the Bullet origin serves as the root directly, sparing each test the
    // detour through a compound.
    bool identity = shapes.size() == 1 && near(to_glm(locals[0].getBasis()), glm::mat3(1.0f)) &&
                    near(to_glm(locals[0].getOrigin()), glm::vec3(0.0f));
    if (identity) {
        root_shape = shapes[0].get();
    } else if (!shapes.empty()) {
        compound = std::make_unique<btCompoundShape>(true, int(shapes.size()));
        for (size_t i = 0; i < shapes.size(); ++i) compound->addChildShape(locals[i], shapes[i].get());
        root_shape = compound.get();
    }
    if (root_shape) object->setCollisionShape(root_shape);
    // The slots also list shapes that failed to build. The counts then differ, which makes
    // _refit_shapes() decline and leaves later changes to a full rebuild.
    slots = std::move(now);
    ++shape_builds;
    // Both updates read root_shape, so they follow its assignment.
    update_mass();
    update_ccd();
}

bool BodyImpl::_refit_shapes(const std::vector<ShapeSlot>& now) {
    // Same shapes in the same order, each built: only placements and capsule sizes may differ.
    if (now.empty() || now.size() != slots.size() || shapes.size() != slots.size()) return false;
    // A radius of -1 marks a shape whose size is unchanged; capsule_dimensions() only succeeds
    // with a positive one.
    std::vector<std::pair<float, float>> capsules(now.size(), {-1.0f, 0.0f});
    for (size_t i = 0; i < now.size(); ++i) {
        const ShapeSlot& a = now[i];
        const ShapeSlot& b = slots[i];
        if (a.shape != b.shape) return false;
        const bool same_size = a.version == b.version && near(basis_scale(a.basis), basis_scale(b.basis));
        if (same_size) continue;
        // Capsules alone can be resized in place. Another type with a new version or scale needs
        // fresh geometry.
        if (a.shape->type() != ShapeType::Capsule) return false;
        if (!capsule_dimensions(static_cast<const CapsuleShape&>(*a.shape), basis_scale(a.basis),
                                capsules[i].first, capsules[i].second))
            return false;
    }
    // A lone shape at the body's origin is the body's shape itself; moving it needs a compound.
    if (!compound &&
        (!near(orthonormalized(now[0].basis), glm::mat3(1.0f)) || !near(now[0].origin, glm::vec3(0.0f))))
        return false;

    // Every reason to refuse has been checked by now. Nothing was modified before this point, so
    // returning false above left the old shapes intact for the rebuild.
    for (size_t i = 0; i < now.size(); ++i)
        if (capsules[i].first > 0.0f)
            static_cast<ResizableCapsule*>(shapes[i].get())->resize(capsules[i].first, capsules[i].second);
    if (compound) {
        // Also refreshes each child's bounds in the compound's tree (a resized capsule's).
        for (size_t i = 0; i < now.size(); ++i)
            compound->updateChildTransform(int(i), to_bt(orthonormalized(now[i].basis), now[i].origin),
                                           false);
        // The child updates skip the overall bounds, which are computed here once for all of them.
        compound->recalculateLocalAabb();
    }
    // Without the new slots the next sync would find the same difference again.
    slots = now;
    update_mass();
    update_ccd();
    return true;
}

void BodyImpl::update_mass() {
    btRigidBody* rb = rigid();
    if (!rb || kind != BodyKind::Rigid) return;
    // Zero mass turns a frozen or shapeless body static for the solver.
    if (frozen || !root_shape) {
        rb->setMassProps(0.0f, btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        // A concave mesh has no inertia of its own. The zero vector left in place gives the body
        // an inverse inertia of zero, so it moves but does not turn.
        if (!root_shape->isConcave()) root_shape->calculateLocalInertia(mass, inertia);
        rb->setMassProps(mass, inertia);
    }
    // The solver works with the world-space tensor, which is derived from the local inertia and
    // has to follow it.
    rb->updateInertiaTensor();
}

void BodyImpl::update_ccd() {
    btRigidBody* rb = rigid();
    if (!rb) return;
    if (!ccd || !root_shape) {
        // A threshold of 0 switches Bullet's continuous collision off for this body.
        rb->setCcdMotionThreshold(0.0f);
        rb->setCcdSweptSphereRadius(0.0f);
        return;
    }
    btTransform id;
    id.setIdentity();
    btVector3 lo, hi;
    root_shape->getAabb(id, lo, hi);
    btVector3 ext = hi - lo;
    float thinnest = std::min(ext.x(), std::min(ext.y(), ext.z()));
    // Sweep once the body moves more than half its thinnest size in a step.
    rb->setCcdMotionThreshold(0.5f * thinnest);
    // At 0.4 of the thinnest side the swept sphere stays within the bounds. A body with bounds 1 x
    // 0.2 x 1 is swept once it moves more than 0.1 in a step, with a sphere of radius 0.08.
    rb->setCcdSweptSphereRadius(0.4f * thinnest);
}

// Removal discards the body's pairs, and adding it makes the pair filter judge its neighbours
// again. The explicit bits are needed because Bullet would otherwise choose its own groups.
void BodyImpl::readd() {
    if (!in_world) return;
    btRigidBody* rb = rigid();
    btDiscreteDynamicsWorld& world = space->_space_impl().world;
    world.removeRigidBody(rb);
    world.addRigidBody(rb, ALL_PROXY_BITS, ALL_PROXY_BITS);
}

// The reads are made for their side effect and the results dropped. They have to follow the write
// to the node, or its next move would go unnoticed.
void BodyImpl::_rearm_children() {
    node->global_transform();
    for (const auto& child : node->children())
        if (auto* cs = dynamic_cast<CollisionShape3D*>(child.get())) cs->global_transform();
}

// Reverses bullet_transform(): the scale goes back in, then the scaled and turned centre of mass
// comes off. A body at (5, 2, 0) with scale 2 and centre of mass (0, 1, 0) puts its node at (5, 0,
// 0).
void BodyImpl::sync_to_node() {
    const btTransform& xf = object->getWorldTransform();
    glm::mat3 basis = basis_scaled(to_glm(xf.getBasis()), node_scale);
    glm::vec3 origin = to_glm(xf.getOrigin()) - basis * center_of_mass;
    syncing = true;
    node->set_global_transform(Transform3D(basis, origin));
    _rearm_children();
    syncing = false;
}

// Writes the node alone; the Bullet object's transform is not touched here.
void BodyImpl::set_node_position(const glm::vec3& p) {
    syncing = true;
    node->set_global_position(p);
    _rearm_children();
    syncing = false;
}

// --- 4. Sweeps and contact tests ---

bool QueryFilter::accepts(const btCollisionObject* o) const {
    const BodyImpl* b = BodyImpl::from(o);
    if (!b || b == self || b->kind == BodyKind::Area) return false;
    // One-way, unlike the pair rule: the other body's layer must be in this mask, while its own
    // mask has no say.
    if ((b->layer & mask) == 0) return false;
    if (self && ignores(*self, *b)) return false;
    if (exclude) {
        ObjectId id = b->node->object_id();
        for (const ObjectId& e : *exclude)
            if (e == id) return false;
    }
    return true;
}

namespace {

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    // Normalizing needs a motion that is not zero, which sweep_shape() ensures before it builds
    // the callback. The filter is held by reference and must outlive the sweep.
    SweepCallback(const QueryFilter& f, const btVector3& m) : filter(f), direction(m.normalized()) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
        // Bullet reports the normal in either space. It has to be in world space before it can be
        // compared with the motion.
        btVector3 n = normal_in_world
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A surface the motion leaves or runs along does not stop it (rounding makes Bullet report
        // a motion parallel to a face it touches as a hit at once).
        if (n.dot(direction) > -1e-4f) return m_closestHitFraction;
        // The closest fraction starts at 1, so a first hit exactly at the end of the motion would
        // be lost without the `found` test.
        if (r.m_hitFraction >= m_closestHitFraction && found) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        hit.fraction = r.m_hitFraction;
        hit.normal = to_glm(n);
        hit.point = to_glm(r.m_hitPointLocal);
        hit.other = r.m_hitCollisionObject;
        found = true;
        return r.m_hitFraction;
    }
    const QueryFilter& filter;
    btVector3 direction;
    SweepHit hit;
    bool found = false;
};

} // namespace

bool sweep_shape(btCollisionWorld& world, const btConvexShape& shape, const btTransform& from,
                 const btVector3& motion, const QueryFilter& filter, SweepHit& out) {
    // Motions shorter than about 1e-7 count as no motion and hit nothing.
    if (motion.length2() < 1e-14f) return false;
    btTransform to = from;
    to.setOrigin(from.getOrigin() + motion);
    SweepCallback cb(filter, motion);
    world.convexSweepTest(&shape, from, to, cb, 0.0f);
    // On a miss `out` keeps whatever the caller had in it.
    if (!cb.found) return false;
    out = cb.hit;
    return true;
}

// Sweeps the convex parts one by one and keeps the earliest hit: fractions 0.7 and then 0.3 leave
// 0.3. `from` is a Bullet transform, so for a rigid body its origin is the centre of mass.
bool sweep_body(btCollisionWorld& world, const BodyImpl& body, const btTransform& from,
                const btVector3& motion, const QueryFilter& filter, SweepHit& out) {
    if (!body.root_shape) return false;
    bool found = false;
    auto one = [&](const btCollisionShape* s, const btTransform& xf) {
        if (!s->isConvex()) return;
        SweepHit h;
        // `out` is compared only after a first hit, since before that it holds the caller's old
        // contents.
        if (sweep_shape(world, *static_cast<const btConvexShape*>(s), xf, motion, filter, h) &&
            (!found || h.fraction < out.fraction)) {
            out = h;
            found = true;
        }
    };
    if (body.compound) {
        for (int i = 0; i < body.compound->getNumChildShapes(); ++i)
            one(body.compound->getChildShape(i), from * body.compound->getChildTransform(i));
    } else {
        one(body.root_shape, from);
    }
    return found;
}

namespace {

struct ContactCallback : btCollisionWorld::ContactResultCallback {
    ContactCallback(const QueryFilter& f, const btCollisionObject* t, std::vector<ContactPoint>& o)
        : filter(f), tested(t), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // The normal points from the second object toward the first.
        bool first = w0->getCollisionObject() == tested;
        ContactPoint p;
        // Bullet's normal points from B toward A. When the tested object is the second one, the
        // sign is flipped so that the normal still points toward it.
        p.normal = to_glm(first ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB);
        // Bullet's distance is negative inside: -0.02 becomes a depth of 0.02.
        p.depth = -cp.getDistance();
        p.other = first ? w1->getCollisionObject() : w0->getCollisionObject();
        out.push_back(p);
        return 0.0f;
    }
    const QueryFilter& filter;
    const btCollisionObject* tested;
    std::vector<ContactPoint>& out;
};

} // namespace

// Contacts are appended and `out` is not cleared, and one obstacle may add several points. The
// object need not be in the world, which is what lets areas be tested.
void contact_test(btCollisionWorld& world, btCollisionObject& object, const QueryFilter& filter,
                  std::vector<ContactPoint>& out, float max_distance) {
    ContactCallback cb(filter, &object, out);
    // With 0.05 here, an obstacle 0.03 away is reported with a depth of -0.03.
    cb.m_closestDistanceThreshold = max_distance;
    world.contactTest(&object, cb);
}

} // namespace engine
