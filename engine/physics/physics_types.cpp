/*
 * Ties each node class to the string that scenes name it by, on the one loader that
 * SceneLoader::get() returns; for RigidBody3D the string is also what its type_name() reports.
 */
#include "engine/physics/physics_types.h"

#include "engine/physics/area_3d.h"
#include "engine/physics/character_body_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/scene/scene_loader.h"

namespace engine {

void register_physics_types() {
    SceneLoader& loader = SceneLoader::get();
    loader.register_type<StaticBody3D>("StaticBody3D");
    loader.register_type<CharacterBody3D>("CharacterBody3D");
    loader.register_type<RigidBody3D>("RigidBody3D");
    loader.register_type<Area3D>("Area3D");
    loader.register_type<CollisionShape3D>("CollisionShape3D");
}

} // namespace engine
