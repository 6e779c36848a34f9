// World: the warm-up. Under the HUD's cover, everything that can appear in play shows once in front
// of the view -- an explosion, sparks in both colours, a tracer, a stain, a grenade, an ammunition
// box, two soldiers (opaque and see-through), every weapon model and the throw preview -- and the
// renderer builds their shader programs, so none of them stalls the first time it shows up in a match.
//
// The routine waits on the scene tree's frame waits, owned by the world: a world freed while it
// waits (the connection closed, a quick scene change) takes them with it, and nothing of the
// warm-up runs after that. The match client is already attached and may write the match state
// meanwhile.
#include "engine/render/camera_3d.h"
#include "engine/render/material.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game.h"
#include "game/interface/scaled_view.h"
#include "game/look/effects.h"
#include "game/player/ammo_pickup.h"
#include "game/player/enemy.h"
#include "game/player/grenade.h"
#include "game/player/player.h"
#include "game/player/weapon.h"
#include "game/world/world.h"
#include "game/world/world_hud.h"

namespace orvel {

using glm::vec3;

namespace {

constexpr engine::Color HIT_SPARKS{0.55f, 0.06f, 0.05f}; // sparks of hits on soldiers
constexpr engine::Color STAIN{0.0f, 0.0f, 0.0f, 0.5f};
constexpr float STAIN_SIZE = 1.0f;
constexpr float EXPLOSION_RADIUS = 3.0f;
constexpr float SOLDIER_SIDE = 1.5f; // metres to either side of the point
constexpr float SEE_THROUGH = 0.5f;  // the second soldier's opacity

// A soldier from the world's soldier scene, still (no physics step), placed under the holder.
Enemy* add_soldier(engine::Node3D* holder, const vec3& at) {
    std::unique_ptr<engine::Node> node = engine::SceneLoader::get().instantiate(std::string(World::ENEMY));
    auto* soldier = dynamic_cast<Enemy*>(node.get());
    if (!soldier) return nullptr;
    soldier->networked = false;
    soldier->level = holder;
    soldier->set_physics_process(false);
    soldier->set_position(at);
    holder->add_child(std::move(node));
    return soldier;
}

} // namespace

engine::Node3D* World::warm_up_holder() const {
    return _holder.get();
}

void World::_warm_up() {
    if (!tree()) return;
    _warming = true;
    if (WorldHud* h = hud_link()) h->cover(true);
    tree()->wait_frames(this, WARM_UP_FIRST_WAIT, [this] { _warm_up_show(); });
}

void World::_warm_up_show() {
    auto* holder = add_new<engine::Node3D>("WarmUp");
    _holder = holder;
    // 4 m along the view, and the view's right.
    engine::Transform3D view;
    if (player && player->camera) view = player->camera->global_transform();
    const vec3 forward = -glm::normalize(view.basis[2]);
    const vec3 right = glm::normalize(view.basis[0]);
    const vec3 at = view.origin + forward * WARM_UP_DISTANCE;

    Effects::explosion(holder, at, EXPLOSION_RADIUS);
    Effects::sparks(holder, at, {0.0f, 1.0f, 0.0f});
    Effects::sparks(holder, at, {0.0f, 1.0f, 0.0f}, HIT_SPARKS);
    Effects::tracer(holder, at + right, at - right);
    Effects::stain(holder, at, STAIN_SIZE, STAIN);
    auto grenade = std::make_unique<Grenade>();
    grenade->level = holder;
    grenade->set_physics_process(false); // it neither flies nor counts down its fuse
    holder->add(std::move(grenade))->set_position(at);
    holder->add(std::make_unique<AmmoPickup>())->set_position(at + right);
    add_soldier(holder, at - right * SOLDIER_SIDE);
    if (Enemy* ghost = add_soldier(holder, at + right * SOLDIER_SIDE)) {
        for (const auto& m : ghost->_materials) {
            m->transparency = engine::Transparency::AlphaBlend;
            m->albedo_color.a = SEE_THROUGH;
        }
    }
    if (player) {
        if (player->weapon) player->weapon->warm_up();
        player->warm_up_preview(at);
    }
    _warm_up_shaders();
    tree()->wait_frames(this, WARM_UP_SHOW, [this] { _warm_up_end(); });
}

// Every view that draws this world: the one the world lives in, the weapon view and, on the phone
// renderer, the player's reduced-resolution view.
void World::_warm_up_shaders() {
    Game* g = Game::current();
    if (!g) return;
    if (engine::Viewport* vp = viewport()) g->platform().warm_up_shaders(*vp);
    if (!player) return;
    if (player->view_port) g->platform().warm_up_shaders(*player->view_port);
    if (player->_world_view)
        if (engine::SubViewport* vp = player->_world_view->viewport()) g->platform().warm_up_shaders(*vp);
}

void World::_warm_up_end() {
    if (engine::Node3D* holder = _holder.get()) holder->queue_free();
    _holder.reset();
    _warming = false;
    if (WorldHud* h = hud_link()) h->cover(false);
}

} // namespace orvel
