// Registers the physics node types with the scene loader ("StaticBody3D", "CharacterBody3D",
// "RigidBody3D", "Area3D", "CollisionShape3D"). Call once at start-up; calling again is harmless.
#pragma once

namespace engine {

void register_physics_types();

} // namespace engine
