// CollisionShape3D: gives its parent collision object one shape, placed by this node's transform.
//
// Only a direct child of a CollisionObject3D counts. The shape resource may be shared between
// nodes; changing it reaches every body that uses it before the next step (a capsule's new height
// is applied to the body's shape in place, so a crouch every frame costs no rebuild).
// Moving this node moves the shape within its body.
#pragma once

#include "engine/physics/shape.h"
#include "engine/scene/node3d.h"

#include <memory>

namespace engine {

class CollisionObject3D;

class CollisionShape3D : public Node3D {
public:
    CollisionShape3D();
    explicit CollisionShape3D(std::shared_ptr<Shape> shape, std::string name = "CollisionShape3D");
    ~CollisionShape3D() override;
    const char* type_name() const override { return "CollisionShape3D"; }

    const std::shared_ptr<Shape>& shape() const { return _shape; }
    void set_shape(std::shared_ptr<Shape> shape);
    // The shape as a given type (nullptr when it is another type or unset).
    template <class T> T* shape_as() const { return dynamic_cast<T*>(_shape.get()); }

    // A disabled shape is left out of its body.
    bool is_disabled() const { return _disabled; }
    void set_disabled(bool disabled);

    // The body this shape belongs to (its parent), or nullptr.
    CollisionObject3D* owner_body() const;

    // "shape" (see shape_from_variant), "disabled", then Node3D's names.
    bool set_property(std::string_view name, const Variant& value) override;

protected:
    void engine_enter_tree() override;
    void engine_exit_tree() override;
    void on_global_transform_changed() override;

private:
    void _notify_owner();

    std::shared_ptr<Shape> _shape;
    Connection _shape_conn;
    bool _disabled = false;
};

} // namespace engine
