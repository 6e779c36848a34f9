// CollisionObject3D: the base of every physics node (static, character and rigid bodies, areas).
//
// A collision object takes its shapes from its direct CollisionShape3D children; their transforms
// relative to the object are its compound offsets, and every scale above them is baked into the
// shape sizes. Entering the tree registers the object with the PhysicsSpace of its world
// (world_3d()->ext<PhysicsSpace>()); leaving it unregisters. An object without shapes touches
// nothing.
//
// Layers and masks: `collision_layer` holds the bits the object is on, `collision_mask` the bits
// it looks at. Two bodies touch when either one's mask meets the other's layer; queries and
// character sweeps look at objects whose layer meets the query's or the character's mask; an area
// sees bodies whose layer meets its mask. Both may change at any time. Defaults: layer 1, mask 1.
//
// Threading: main thread only.
#pragma once

#include "engine/scene/node3d.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class PhysicsSpace;
struct BodyImpl;

enum class BodyKind : uint8_t { Static, Character, Rigid, Area };

class CollisionObject3D : public Node3D {
public:
    ~CollisionObject3D() override;
    const char* type_name() const override { return "CollisionObject3D"; }

    BodyKind body_kind() const;

    uint32_t collision_layer() const;
    void set_collision_layer(uint32_t layer);
    uint32_t collision_mask() const;
    void set_collision_mask(uint32_t mask);

    // The space this object is registered in; nullptr outside a tree.
    PhysicsSpace* space() const;

    // How many times the object's Bullet shapes were built from its shape children (diagnostics).
    // Moving a shape within a body of several shapes, or resizing a capsule, is applied to the
    // shapes in place and does not count; adding, removing or replacing a shape, resizing any
    // other kind, or moving the only shape away from the body's origin builds them anew.
    uint32_t shape_builds() const;

    // "collision_layer" and "collision_mask" (whole numbers), then Node3D's names.
    bool set_property(std::string_view name, const Variant& value) override;

    // Engine-internal: the Bullet side of this object.
    BodyImpl& _physics_impl() const { return *_impl; }

protected:
    CollisionObject3D(std::string name, BodyKind kind);
    void engine_enter_tree() override;
    void engine_exit_tree() override;
    void on_global_transform_changed() override;

private:
    std::unique_ptr<BodyImpl> _impl;
};

} // namespace engine
