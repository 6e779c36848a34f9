// PhysicsBody3D: a collision object that is a body (static, character or rigid), as opposed to an
// area. Bodies can be asked whether a motion would collide, and can ignore chosen other bodies.
//
// Threading: main thread only.
#pragma once

#include "engine/physics/collision_object_3d.h"

#include <vector>

namespace engine {

// What a motion ran into (test_move).
struct MotionCollision {
    glm::vec3 position{0.0f}; // contact point
    glm::vec3 normal{0.0f};   // from the obstacle toward the body
    glm::vec3 travel{0.0f};   // the part of the motion that is clear, keeping the safe margin
    glm::vec3 remainder{0.0f};
    CollisionObject3D* collider = nullptr;
};

class PhysicsBody3D : public CollisionObject3D {
public:
    ~PhysicsBody3D() override;
    const char* type_name() const override { return "PhysicsBody3D"; }

    // Whether the body, placed at `from`, would run into something (by its own mask, its
    // exceptions left out) when moved by `motion`. Surfaces it touches and moves away from do not
    // count. Concave shapes of the body itself are not swept.
    bool test_move(const Transform3D& from, const glm::vec3& motion, MotionCollision* collision = nullptr);

    // The two bodies stop touching each other (both ways) until the exception is removed or either
    // body is destroyed. Queries and sweeps of either body skip the other as well.
    void add_collision_exception_with(PhysicsBody3D* other);
    void remove_collision_exception_with(PhysicsBody3D* other);
    std::vector<PhysicsBody3D*> collision_exceptions() const;

protected:
    PhysicsBody3D(std::string name, BodyKind kind) : CollisionObject3D(std::move(name), kind) {}
};

} // namespace engine
