// StaticBody3D: a body that never moves by itself (level geometry). Moving its node moves it.
// A static body with no visual beside it is a collision-only body (an invisible wall).
#pragma once

#include "engine/physics/physics_body_3d.h"

namespace engine {

class StaticBody3D : public PhysicsBody3D {
public:
    StaticBody3D() : PhysicsBody3D("StaticBody3D", BodyKind::Static) {}
    explicit StaticBody3D(std::string name) : PhysicsBody3D(std::move(name), BodyKind::Static) {}
    const char* type_name() const override { return "StaticBody3D"; }
};

} // namespace engine
