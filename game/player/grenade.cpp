/*
 * Carries a grenade along its flight one physics tick at a time and stages its blast on request.
 * Each tick passes the global position and velocity through the stateless step and stores the
 * result, so those two values carry the flight onward. The blast takes its place from the caller
 * instead. Freeing is deferred, so both the tick and the blast return early once the node is
 * queued.
 */
#include "game/player/grenade.h"

#include "engine/core/random.h"
#include "engine/physics/physics_space.h"
#include "engine/render/gltf_scene.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game_tables.h"
#include "game/look/effects.h"
#include "game/look/pixel_tex.h"
#include "game/player/player.h"
#include "game/sfx/sfx.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace orvel {

Grenade::Grenade() : engine::Node3D("Grenade") {}

Grenade::~Grenade() = default;

Grenade::Step Grenade::step(engine::PhysicsSpace& space, const glm::vec3& pos, const glm::vec3& vel,
                            float dt) {
    glm::vec3 v = vel;
    v.y -= GRAVITY * dt;
    v *= 1.0f - AIR_DRAG * dt;
    const glm::vec3 next = pos + v * dt;
    const float speed = glm::length(v);
    // Lengthens the ray by BODY_RADIUS along the motion, so a surface is met before the centre
    // reaches it. At 1 mm/s or less the extension is dropped, which keeps the division away from
    // zero.
    const glm::vec3 reach = speed > 0.001f ? next + v * (BODY_RADIUS / speed) : next;
    const auto hit =
        space.intersect_ray({.from = pos, .to = reach, .mask = uint32_t(GameTables::LAYER_WORLD)});
    if (!hit) return {next, v, false};

    const glm::vec3 n = hit->normal;
    const glm::vec3 into = n * glm::dot(v, n);
    // Moving at 2 m/s along a floor and 5 m/s down into it, the grenade leaves at 1.44 m/s along
    // and 1.9 m/s up.
    glm::vec3 out = (v - into) * SLIDE - into * BOUNCE;
    // A straight drop at 2 m/s would leave a floor at 0.76 m/s, so it stops here.
    if (n.y > FLOOR_NORMAL_Y && glm::length(out) < REST_SPEED) out = glm::vec3(0.0f);
    return {hit->position + n * BODY_RADIUS, out, true};
}

double Grenade::shake_at(double distance) {
    return std::clamp(1.4 - distance / 22.0, 0.0, Player::MAX_SHAKE);
}

void Grenade::on_enter_tree() {
    set_physics_interpolation_mode(engine::InterpolationMode::On);
    // The match client places the grenade right after adding it: start drawing from there.
    call_deferred([this] { reset_physics_interpolation(); });
    add_to_group("grenade");
    if (_built) return;
    _built = true;
    if (auto scene = engine::GltfScene::load(MODEL)) {
        std::unique_ptr<engine::Node3D> model = scene->instantiate();
        PixelTex::prepare_glb(model.get());
        model->set_scale(glm::vec3(MODEL_SCALE));
        _model = add(std::move(model));
    }
    for (int axis = 0; axis < 3; ++axis) _spin[axis] = float(engine::randf_range(-MAX_SPIN, MAX_SPIN));
}

void Grenade::on_physics_process(double delta) {
    if (is_queued_for_deletion()) return;
    _time += delta;
    if (engine::World3D* world = world_3d()) {
        // Read before the step overwrites velocity. Gravity keeps pressing a resting grenade onto
        // the floor, which counts as a bounce again, and this low speed keeps it silent.
        const float speed_before = glm::length(velocity);
        const Step s = step(world->ext<engine::PhysicsSpace>(), global_position(), velocity, float(delta));
        set_global_position(s.position);
        velocity = s.velocity;
        engine::Node* parent = level.get();
        if (s.bounced && speed_before > CLINK_SPEED && parent)
            if (Sfx* sfx = Sfx::current()) sfx->play_at(Sound::Clink, s.position, parent, -6.0f);
        if (_model) {
            const float rate = std::clamp(glm::length(velocity) / FULL_SPIN_SPEED, 0.0f, 1.0f);
            _model->set_rotation(_model->rotation() + _spin * (float(delta) * rate));
        }
    }
    if (visual_only && _time >= fuse + VISUAL_LINGER) queue_free();
}

void Grenade::explode_at(const glm::vec3& pos) {
    if (is_queued_for_deletion()) return;
    engine::Node* parent = level.get();
    // Without a level in the tree the sound and explosion are skipped, but the shake and the
    // freeing still happen.
    if (parent && parent->is_inside_tree()) {
        if (Sfx* sfx = Sfx::current()) sfx->play_at(Sound::Explosion, pos, parent, 6.0f);
        Effects::explosion(parent, pos, float(RADIUS));
    }
    if (engine::SceneTree* t = tree())
        for (engine::Node* n : t->get_nodes_in_group("player"))
            if (auto* p = dynamic_cast<Player*>(n))
                p->add_shake(shake_at(glm::distance(p->global_position(), pos)));
    queue_free();
}

} // namespace orvel
