/*
 * Manages pairs of bodies that ignore each other and answers whether a move would hit something.
 * An exception lives on both sides, as an object id in each BodyImpl and as an ignore entry on
 * each Bullet object, so adding and removing update both together. test_move uses the same sweep
 * as move_and_slide but leaves the body where it is.
 */
#include "engine/physics/physics_body_3d.h"

#include "engine/physics/character_body_3d.h"
#include "engine/physics/physics_internal.h"

#include <algorithm>

namespace engine {

PhysicsBody3D::~PhysicsBody3D() {
    BodyImpl& self = _physics_impl();
    // The other bodies' Bullet objects refer to this one by pointer, so they must forget it before
    // the base class destroys it. The loop erases from their lists, never from the one it walks.
    for (ObjectId id : self.exceptions) {
        auto* other = dynamic_cast<PhysicsBody3D*>(Object::from_id(id));
        if (!other) continue;
        BodyImpl& o = other->_physics_impl();
        o.object->setIgnoreCollisionCheck(self.object.get(), false);
        std::erase(o.exceptions, object_id());
    }
}

void PhysicsBody3D::add_collision_exception_with(PhysicsBody3D* other) {
    if (!other || other == this) return;
    BodyImpl& a = _physics_impl();
    BodyImpl& b = other->_physics_impl();
    // Looking at one side is enough because the lists mirror each other; stopping here keeps each
    // pair listed once.
    if (std::find(a.exceptions.begin(), a.exceptions.end(), other->object_id()) != a.exceptions.end()) return;
    a.exceptions.push_back(other->object_id());
    b.exceptions.push_back(object_id());
    a.object->setIgnoreCollisionCheck(b.object.get(), true);
    b.object->setIgnoreCollisionCheck(a.object.get(), true);
    // Drop a pair that already exists, with its contact points, so the solver stops using it now.
    if (a.in_world && b.in_world && a.space == b.space) {
        SpaceImpl& s = a.space->_space_impl();
        s.world.getPairCache()->removeOverlappingPair(a.object->getBroadphaseHandle(),
                                                      b.object->getBroadphaseHandle(), &s.dispatcher);
    }
}

void PhysicsBody3D::remove_collision_exception_with(PhysicsBody3D* other) {
    if (!other) return;
    BodyImpl& a = _physics_impl();
    BodyImpl& b = other->_physics_impl();
    if (std::find(a.exceptions.begin(), a.exceptions.end(), other->object_id()) == a.exceptions.end()) return;
    std::erase(a.exceptions, other->object_id());
    std::erase(b.exceptions, object_id());
    a.object->setIgnoreCollisionCheck(b.object.get(), false);
    b.object->setIgnoreCollisionCheck(a.object.get(), false);
    // The broadphase pairs them again on its next pass over moving bodies; wake them so it does.
    if (a.is_dynamic() && a.in_world) a.rigid()->activate(true);
    if (b.is_dynamic() && b.in_world) b.rigid()->activate(true);
}

std::vector<PhysicsBody3D*> PhysicsBody3D::collision_exceptions() const {
    std::vector<PhysicsBody3D*> out;
    for (ObjectId id : _physics_impl().exceptions)
        if (auto* b = dynamic_cast<PhysicsBody3D*>(Object::from_id(id))) out.push_back(b);
    return out;
}

bool PhysicsBody3D::test_move(const Transform3D& from, const glm::vec3& motion, MotionCollision* collision) {
    BodyImpl& b = _physics_impl();
    if (!b.space) return false;
    // Flushed before has_shapes() and the sweep, so both work on up-to-date shapes.
    b.space->flush();
    if (!b.has_shapes()) return false;
    QueryFilter filter{.mask = b.mask, .self = &b};
    SweepHit hit;
    // bullet_transform converts the node transform, as the Bullet origin need not be the node's
    // origin.
    if (!sweep_body(b.space->_space_impl().world, b, b.bullet_transform(from), to_bt(motion), filter, hit))
        return false;
    if (collision) {
        float len = glm::length(motion);
        // Stops SAFE_MARGIN short of the contact: a 2 m motion hit at fraction 0.5 travels 0.999 m
        // and leaves 1.001 m. A contact nearer than the margin gives 0, not a step backwards.
        float travel = std::max(0.0f, hit.fraction * len - CharacterBody3D::SAFE_MARGIN);
        // Scales the motion to the travelled length; the test avoids dividing by zero for an empty
        // motion.
        collision->travel = len > 0.0f ? motion * (travel / len) : glm::vec3(0.0f);
        collision->remainder = motion - collision->travel;
        collision->position = hit.point;
        collision->normal = hit.normal;
        collision->collider = BodyImpl::from(hit.other)->node;
    }
    return true;
}

} // namespace engine
