/*
 * Builds the look of a drop once, on first entering the tree, from the item and calibre set
 * beforehand. A grenade puts a scaled model in the holder; any other item takes the box path,
 * which may add a label that follows the language. Each update then moves only the holder, and the
 * parts inside follow.
 */
#include "game/player/ammo_pickup.h"

#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/text/translator.h"
#include "engine/ui/label_3d.h"
#include "game/core/game.h"
#include "game/core/weapon_catalogue.h"
#include "game/look/pixel_tex.h"
#include "game/player/weapon_models.h"

#include <cmath>

namespace orvel {

AmmoPickup::AmmoPickup() : engine::Area3D("AmmoPickup") {
    set_collision_layer(0);
    set_collision_mask(0);
}

AmmoPickup::~AmmoPickup() = default;

void AmmoPickup::on_enter_tree() {
    // Entering again after a move to another parent must not add a second holder.
    if (!_built) _build();
}

void AmmoPickup::_build() {
    _built = true;
    holder = add_new<engine::Node3D>("Holder");
    holder->set_position({0.0f, FLOAT_HEIGHT, 0.0f});
    if (item == "grenade") {
        // Without a model the holder stays empty but still moves.
        if (auto scene = WeaponModels::model_scene("grenade")) {
            std::unique_ptr<engine::Node3D> frag = scene->instantiate();
            PixelTex::prepare_glb(frag.get(), 0, false);
            frag->set_scale(glm::vec3(FRAG_SCALE));
            holder->add(std::move(frag));
        }
        return;
    }
    _build_box();
}

void AmmoPickup::_build_box() {
    const AmmoInfo* calibre = WeaponCatalogue::ammo_info(ammo_type);
    auto* box = holder->add_new<engine::MeshInstance3D>("Box");
    box->set_mesh(engine::BoxMesh::create({0.36f, 0.22f, 0.24f}));
    box->set_material_override(PixelTex::material("container_teal", BOX_PIXELS_PER_METRE, false));
    auto* stripe = holder->add_new<engine::MeshInstance3D>("Stripe");
    // 1 cm wider and deeper than the box, so the stripe stands 5 mm proud of its sides.
    stripe->set_mesh(engine::BoxMesh::create({0.37f, 0.05f, 0.25f}));
    stripe->set_material_override(
        PixelTex::emissive(calibre ? calibre->color : engine::Color(1.0f, 1.0f, 1.0f), STRIPE_ENERGY));
    if (!calibre) return;

    // Beside the holder, so it neither bobs nor turns.
    label = add_new<engine::Label3D>("Label");
    label->set_position({0.0f, LABEL_HEIGHT, 0.0f});
    label->set_font_size(LABEL_FONT);
    label->set_outline_size(LABEL_OUTLINE);
    label->set_pixel_size(LABEL_PIXEL);
    label->set_billboard(true);
    label->set_no_depth_test(true);
    label->set_modulate(calibre->color);
    _relabel();
    if (Game* g = Game::current()) g->language_changed.connect(this, [this] { _relabel(); });
}

void AmmoPickup::_relabel() {
    // Looks the calibre up again, so each call translates from the catalogue's name, not from text
    // already shown.
    if (const AmmoInfo* calibre = WeaponCatalogue::ammo_info(ammo_type); calibre && label)
        label->set_text(engine::tr(calibre->name));
}

void AmmoPickup::on_process(double delta) {
    _age += delta;
    if (!holder) return;
    // Swings between 0.37 and 0.53 m, one cycle in about 2.1 s.
    holder->set_position({0.0f, FLOAT_HEIGHT + std::sin(BOB_RATE * float(_age)) * BOB, 0.0f});
    glm::vec3 r = holder->rotation();
    // Wraps the angle into -pi..pi so it never grows: 3.13 + 0.03 = 3.16 becomes about -3.12.
    r.y = float(std::remainder(double(r.y) + TURN_RATE * delta, 2.0 * 3.14159265358979323846));
    holder->set_rotation(r);
}

} // namespace orvel
