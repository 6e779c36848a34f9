/*
 * Builds a small lit level and plays soldiers on it from stored samples. add_soldier puts a
 * soldier under `enemies` and a copy of its sample into the driver; run steps the tree, and on
 * each update the driver passes every living entry's sample to net_apply. The tree owns the nodes,
 * while Stage keeps plain pointers to them that are valid only as long as they stay in it.
 */
#include "stage.h"

#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/scene/scene_loader.h"
#include "game/core/game_tables.h"
#include "game/look/pixel_tex.h"
#include "game/player/enemy.h"
#include "game/scenes.h"

namespace soldier_stage {

using namespace engine;

namespace {

// A solid box of the level: drawn in a palette and on the world's collision layer.
void solid(Node3D* level, glm::vec3 size, glm::vec3 centre, std::string_view palette) {
    // Shape and mesh are built from the same size, so what is seen matches what is hit. The mask
    // is 0 because the body itself looks for nothing; others find it through its layer.
    auto* body = level->add_new<StaticBody3D>("Solid");
    body->set_position(centre);
    body->set_collision_layer(orvel::GameTables::LAYER_WORLD);
    body->set_collision_mask(0);
    body->add_new<CollisionShape3D>(BoxShape::make(size));
    auto* mesh = body->add_new<MeshInstance3D>("Mesh");
    mesh->set_mesh(BoxMesh::create(size));
    mesh->set_material_override(orvel::PixelTex::material(palette, 16.0));
}

} // namespace

void Driver::on_process(double dt) {
    for (Entry& e : entries) {
        orvel::Enemy* s = e.soldier.get();
        // The reference is weak, so an entry whose soldier has been freed is skipped and stays in
        // the list.
        if (!s) continue;
        Sample& m = e.sample;
        // The velocity is handed to net_apply either way; without `moving`, a soldier with a
        // velocity is held at its place.
        if (m.moving) m.pos += m.vel * float(dt);
        s->net_apply(m.pos, m.yaw, m.pitch, m.crouch, m.vel, m.weapon, m.aiming, m.lean, m.sliding,
                     m.reloading, m.back, m.inspecting, dt);
    }
}

Stage::Stage() {
    // Types are registered before any soldier is instantiated from the scene file.
    register_physics_types();
    orvel::register_scene_types();
    tree.set_physics_ticks_per_second(60);
    level = static_cast<Node3D*>(tree.set_current_scene(std::make_unique<Node3D>("Level")));
    solid(level, {40.0f, 1.0f, 40.0f}, {0.0f, -0.5f, 0.0f}, "concrete");
    solid(level, {16.0f, 4.0f, 0.5f}, {0.0f, 2.0f, -4.0f}, "brick");
    enemies = level->add_new<Node3D>("Enemies");
    driver = level->add_new<Driver>();

    sun = level->add_new<DirectionalLight3D>();
    sun->set_basis(basis_looking_at(glm::normalize(glm::vec3(-0.45f, -1.0f, -0.55f))));
    sun->color = Color::hex(0xfff1dc);
    sun->energy = 1.0f;
    sun->shadow_enabled = true;
    sun->shadow_mode = DirectionalShadowMode::Parallel2Splits;
    sun->shadow_max_distance = 40.0f;
    auto env = Environment::create();
    env->background = BackgroundMode::Color;
    env->background_color = Color::hex(0x7f9cbc);
    env->ambient_light_color = Color::hex(0x5a6470);
    env->ambient_light_sky_contribution = 0.0f;
    level->add_new<WorldEnvironment>()->set_environment(env);
    camera = level->add_new<Camera3D>();
    camera->make_current();
    // look() writes through `camera`, so it must come after the camera is created.
    look({0.0f, 1.3f, 4.6f}, {0.0f, 1.0f, 0.0f});
}

Stage::~Stage() = default;

void Stage::look(const glm::vec3& eye, const glm::vec3& target, float fov) {
    camera->fov = fov;
    camera->set_position(eye);
    camera->look_at(target);
}

orvel::Enemy* Stage::add_soldier(const SoldierSpec& spec, const Sample& sample) {
    std::unique_ptr<Node> node = SceneLoader::get().instantiate("scenes/enemy.json");
    auto* made = dynamic_cast<orvel::Enemy*>(node.get());
    if (!made) return nullptr;
    // Ownership moves to a pointer of the concrete type only after the cast has succeeded; on
    // failure `node` still frees the instance.
    node.release();
    std::unique_ptr<orvel::Enemy> soldier(made);
    soldier->networked = true;
    soldier->team = spec.team;
    soldier->team_colors = spec.team_colors;
    soldier->heavy = spec.heavy;
    soldier->drops_gun = spec.drops_gun;
    soldier->callsign = spec.callsign;
    soldier->level = level;
    if (!spec.look.is_nil()) soldier->set_meta("look", spec.look);
    soldier->set_position(sample.pos);
    orvel::Enemy* s = enemies->add(std::move(soldier));
    driver->entries.push_back({s, sample});
    return s;
}

// The pointer leads into the driver's vector, so a later add_soldier may invalidate it. Changes
// made through it show from the next update.
Sample* Stage::sample_of(const orvel::Enemy* soldier) {
    for (Driver::Entry& e : driver->entries)
        if (e.soldier.get() == soldier) return &e.sample;
    return nullptr;
}

void Stage::run(double seconds, double dt) {
    // Summing dt leaves rounding errors; the small tolerance prevents an extra step when t ends
    // just short of `seconds`. A remainder still costs a full step: 0.02 s at 1/60 takes two.
    for (double t = 0.0; t + 1e-9 < seconds; t += dt) tree.step(dt);
}

} // namespace soldier_stage
