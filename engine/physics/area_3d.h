// Area3D: a volume that reports bodies entering and leaving it; it touches nothing.
//
// After each physics step the area finds the bodies (static, character and rigid) that overlap its
// shapes and whose layer meets its mask; body_entered and body_exited are emitted from the tree's
// after-step hook, once per change. A body that leaves the tree counts as exited; a body that is
// destroyed is dropped without a signal (there is no node left to pass).
#pragma once

#include "engine/physics/collision_object_3d.h"

#include <vector>

namespace engine {

class Area3D : public CollisionObject3D {
public:
    Area3D();
    explicit Area3D(std::string name);
    ~Area3D() override;
    const char* type_name() const override { return "Area3D"; }

    // Off: nothing is detected and the overlap list is cleared (without signals). Default on.
    bool is_monitoring() const { return _monitoring; }
    void set_monitoring(bool on);

    // Bodies overlapping the area after the last step, in the order they entered.
    std::vector<Node*> overlapping_bodies() const;
    bool overlaps_body(const Node* body) const;

    Signal<Node*> body_entered;
    Signal<Node*> body_exited;

    // "monitoring", then the base's names.
    bool set_property(std::string_view name, const Variant& value) override;

protected:
    void engine_exit_tree() override;

private:
    friend class PhysicsSpace;
    bool _monitoring = true;
    std::vector<ObjectId> _overlaps;
};

} // namespace engine
