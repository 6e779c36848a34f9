/*
 * Builds a dropped gun's display once, on first entering the tree, then animates it on each
 * process update. The catalogue row of `gun` supplies the name and tier, and the tier picks the
 * one colour shared by disc and label. The gun model hangs under `holder`, so the per-update code
 * moves that single node and leaves the model's own pose alone. The label's text is composed
 * afresh from the local player's state only while that player is near.
 */
#include "game/player/weapon_pickup.h"

#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/scene/scene_tree.h"
#include "engine/text/translator.h"
#include "engine/ui/label_3d.h"
#include "game/core/game.h"
#include "game/core/weapon_catalogue.h"
#include "game/look/pixel_tex.h"
#include "game/player/player.h"
#include "game/player/weapon.h"
#include "game/player/weapon_models.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <numbers>

namespace orvel {

namespace {

// An id outside the catalogue counts as tier 0, so it still gets a colour and a tier name.
int tier_of(std::string_view gun) {
    const WeaponStats* row = WeaponCatalogue::stats(gun);
    return row ? row->tier : 0;
}

// Gives nullptr without a tree, or when the group's first node is not a Player.
Player* first_player(engine::SceneTree* tree) {
    return tree ? dynamic_cast<Player*>(tree->get_first_node_in_group("player")) : nullptr;
}

} // namespace

WeaponPickup::WeaponPickup() : engine::Area3D("WeaponPickup") {
    set_collision_layer(0);
    set_collision_mask(0);
}

WeaponPickup::~WeaponPickup() = default;

engine::Color WeaponPickup::tier_color(int tier) {
    // With three colours, tier 7 gives index 2 and tier -1 gives index 0.
    return TIER_COLORS[size_t(std::clamp(tier, 0, int(TIER_COLORS.size()) - 1))];
}

void WeaponPickup::on_enter_tree() {
    // Entering the tree again must not add a second holder, disc and label.
    if (!_built) _build();
}

void WeaponPickup::_build() {
    _built = true;
    const engine::Color colour = tier_color(tier_of(gun));
    holder = add_new<engine::Node3D>("Holder");
    holder->set_position({0.0f, FLOAT_HEIGHT, 0.0f});
    // Without a model the holder stays empty, while disc and label still mark the spot.
    if (auto scene = WeaponModels::model_scene(gun)) {
        std::unique_ptr<engine::Node3D> model = scene->instantiate();
        PixelTex::prepare_glb(model.get(), 0, false);
        model->set_rotation({0.0f, 0.0f, float(std::numbers::pi / 2.0)}); // on its side
        holder->add(std::move(model));
    }

    auto* disc = add_new<engine::MeshInstance3D>("Disc");
    disc->set_mesh(engine::CylinderMesh::create({.top_radius = DISC_RADIUS,
                                                 .bottom_radius = DISC_RADIUS,
                                                 .height = DISC_HEIGHT,
                                                 .radial_segments = 16}));
    disc->set_material_override(PixelTex::emissive(colour, DISC_ENERGY));
    disc->set_cast_shadow(false);
    disc->set_position({0.0f, DISC_HEIGHT, 0.0f});

    label = add_new<engine::Label3D>("Label");
    label->set_position({0.0f, LABEL_HEIGHT, 0.0f});
    label->set_font_size(LABEL_FONT);
    label->set_outline_size(LABEL_OUTLINE);
    label->set_pixel_size(LABEL_PIXEL);
    label->set_billboard(true);
    label->set_no_depth_test(true);
    label->set_modulate(colour);
    label->set_visible(false);
    const WeaponStats* row = WeaponCatalogue::stats(gun);
    label->set_text((row ? engine::tr(row->name) : gun) + "\n" +
                    engine::tr(WeaponCatalogue::tier_name(tier_of(gun))));
}

std::string WeaponPickup::label_text() const {
    const WeaponStats* row = WeaponCatalogue::stats(gun);
    std::string text = row ? engine::tr(row->name) : gun;
    text += '\n';
    text += engine::tr(WeaponCatalogue::tier_name(tier_of(gun)));
    const Player* p = first_player(tree());
    const Game* g = Game::current();
    // Without a player or a running Game the text stops at two lines.
    if (p && g && !p->weapon->takes_automatically(gun)) {
        text += '\n';
        text += engine::tr_format("[%s] swap", {Game::binding_name(g->binding_of("interact"))});
    }
    return text;
}

void WeaponPickup::on_process(double delta) {
    _age += delta;
    if (!holder) return;
    // Computed from the age rather than accumulated, so the height cannot drift: it stays between
    // 0.69 and 0.81 m.
    holder->set_position({0.0f, FLOAT_HEIGHT + std::sin(BOB_RATE * float(_age)) * BOB, 0.0f});
    glm::vec3 r = holder->rotation();
    // Wrapped into -pi to pi, so the float angle keeps its precision however long the gun lies
    // there.
    r.y = float(std::remainder(double(r.y) + TURN_RATE * delta, 2.0 * std::numbers::pi));
    holder->set_rotation(r);

    const Player* p = first_player(tree());
    const bool near = p && glm::distance(p->global_position(), global_position()) < LABEL_DISTANCE;
    label->set_visible(near);
    if (near) label->set_text(label_text());
}

} // namespace orvel
