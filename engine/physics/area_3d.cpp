/*
 * Keeps the area's overlaps as object ids rather than pointers, in a list its friend PhysicsSpace
 * can reach. The queries here only read that list; switching monitoring off or leaving the tree
 * empties it without emitting a signal.
 */
#include "engine/physics/area_3d.h"

#include "engine/physics/physics_internal.h"

#include <algorithm>

namespace engine {

Area3D::Area3D() : CollisionObject3D("Area3D", BodyKind::Area) {}
Area3D::Area3D(std::string name) : CollisionObject3D(std::move(name), BodyKind::Area) {}
Area3D::~Area3D() = default;

void Area3D::set_monitoring(bool on) {
    _monitoring = on;
    if (!on) _overlaps.clear();
}

std::vector<Node*> Area3D::overlapping_bodies() const {
    std::vector<Node*> out;
    // An id that no longer resolves to an object is skipped, so the result can be shorter than the
    // list.
    for (ObjectId id : _overlaps)
        if (auto* n = static_cast<Node*>(Object::from_id(id))) out.push_back(n);
    return out;
}

bool Area3D::overlaps_body(const Node* body) const {
    return body && std::find(_overlaps.begin(), _overlaps.end(), body->object_id()) != _overlaps.end();
}

void Area3D::engine_exit_tree() {
    _overlaps.clear();
    CollisionObject3D::engine_exit_tree();
}

bool Area3D::set_property(std::string_view name, const Variant& value) {
    if (name == "monitoring") {
        if (!value.is_bool()) return false;
        set_monitoring(value.as_bool());
        return true;
    }
    return CollisionObject3D::set_property(name, value);
}

} // namespace engine
