/*
 * Carries every change of a shape node to its parent body: swapping or editing the resource,
 * disabling, moving, and entering or leaving the tree all end in _notify_owner. That only marks
 * the body's BodyImpl dirty; no Bullet shape is built here.
 */
#include "engine/physics/collision_shape_3d.h"

#include "engine/physics/collision_object_3d.h"
#include "engine/physics/physics_internal.h"

namespace engine {

CollisionShape3D::CollisionShape3D() : Node3D("CollisionShape3D") {
    set_notify_transform(true);
}

CollisionShape3D::CollisionShape3D(std::shared_ptr<Shape> shape, std::string name) : Node3D(std::move(name)) {
    set_notify_transform(true);
    set_shape(std::move(shape));
}

CollisionShape3D::~CollisionShape3D() {
    // The shape is shared and may outlive this node, so its signal must drop the callback, which
    // captures this.
    if (_shape) _shape->changed.disconnect(_shape_conn);
}

CollisionObject3D* CollisionShape3D::owner_body() const {
    // Gives null without a parent or when the parent is another kind of node; a body further up is
    // not searched for.
    return dynamic_cast<CollisionObject3D*>(parent());
}

void CollisionShape3D::set_shape(std::shared_ptr<Shape> shape) {
    // Setting the same resource again changes nothing; edits inside it arrive through its changed
    // signal instead.
    if (shape == _shape) return;
    if (_shape) _shape->changed.disconnect(_shape_conn);
    _shape = std::move(shape);
    _shape_conn = {};
    if (_shape) _shape_conn = _shape->changed.connect(this, [this] { _notify_owner(); });
    _notify_owner();
}

void CollisionShape3D::set_disabled(bool disabled) {
    if (disabled == _disabled) return;
    _disabled = disabled;
    _notify_owner();
}

void CollisionShape3D::_notify_owner() {
    if (CollisionObject3D* body = owner_body()) {
        BodyImpl& impl = body->_physics_impl();
        if (!impl.syncing) impl.mark_dirty();
    }
}

void CollisionShape3D::engine_enter_tree() {
    Node3D::engine_enter_tree();
    _notify_owner();
}

void CollisionShape3D::engine_exit_tree() {
    // The owner may stay in the tree while this shape leaves it.
    _notify_owner();
    Node3D::engine_exit_tree();
}

void CollisionShape3D::on_global_transform_changed() {
    _notify_owner();
}

bool CollisionShape3D::set_property(std::string_view name, const Variant& value) {
    if (name == "shape") {
        std::shared_ptr<Shape> s = shape_from_variant(value);
        // A value that yields no shape is refused and the current shape stays, so this property
        // cannot clear it.
        if (!s) return false;
        set_shape(std::move(s));
        return true;
    }
    if (name == "disabled") {
        if (!value.is_bool()) return false;
        set_disabled(value.as_bool());
        return true;
    }
    return Node3D::set_property(name, value);
}

} // namespace engine
