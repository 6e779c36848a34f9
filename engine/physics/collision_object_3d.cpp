/*
 * Ties a scene node to the BodyImpl it owns, which holds its Bullet side. Entering the tree
 * registers the node with its world's PhysicsSpace, and leaving or destruction unregisters it.
 * Moving the node only marks the impl dirty, while a new layer or mask goes through readd() at
 * once.
 */
#include "engine/physics/collision_object_3d.h"

#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_space.h"
#include "engine/scene/world3d.h"

namespace engine {

CollisionObject3D::CollisionObject3D(std::string name, BodyKind kind)
    : Node3D(std::move(name)), _impl(std::make_unique<BodyImpl>(this, kind)) {
    set_notify_transform(true);
}

CollisionObject3D::~CollisionObject3D() {
    // Covers destruction while still registered; it must run before _impl goes, since the space is
    // reached through it.
    if (_impl->space) _impl->space->_unregister(this);
}

BodyKind CollisionObject3D::body_kind() const {
    return _impl->kind;
}
uint32_t CollisionObject3D::collision_layer() const {
    return _impl->layer;
}
uint32_t CollisionObject3D::collision_mask() const {
    return _impl->mask;
}
PhysicsSpace* CollisionObject3D::space() const {
    return _impl->space;
}
uint32_t CollisionObject3D::shape_builds() const {
    return _impl->shape_builds;
}

void CollisionObject3D::set_collision_layer(uint32_t layer) {
    if (_impl->layer == layer) return;
    _impl->layer = layer;
    _impl->readd();
}

void CollisionObject3D::set_collision_mask(uint32_t mask) {
    if (_impl->mask == mask) return;
    _impl->mask = mask;
    _impl->readd();
}

void CollisionObject3D::engine_enter_tree() {
    Node3D::engine_enter_tree();
    // Without a 3D world the object stays unregistered and space() remains null.
    if (World3D* world = world_3d()) world->ext<PhysicsSpace>()._register(this);
}

void CollisionObject3D::engine_exit_tree() {
    if (_impl->space) _impl->space->_unregister(this);
    Node3D::engine_exit_tree();
}

void CollisionObject3D::on_global_transform_changed() {
    if (!_impl->syncing) _impl->mark_dirty();
}

bool CollisionObject3D::set_property(std::string_view name, const Variant& value) {
    if (name == "collision_layer" || name == "collision_mask") {
        // The range is checked in 64 bits before narrowing: 4294967295 sets all 32 bits, while -1
        // and 4294967296 are refused instead of wrapping.
        if (!value.is_int() || value.as_int() < 0 || value.as_int() > int64_t(0xFFFFFFFF)) return false;
        uint32_t bits = uint32_t(value.as_int());
        if (name == "collision_layer")
            set_collision_layer(bits);
        else
            set_collision_mask(bits);
        return true;
    }
    return Node3D::set_property(name, value);
}

} // namespace engine
