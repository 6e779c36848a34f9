// The pickups beside the player in the stand-in level, headless: they touch and detect nothing and
// live until their creator frees them; their floating and turning; the ammunition label and its
// language; the gun's disc, its label near the player and the swap key.
#include "engine/physics/physics_space.h"
#include "engine/render/camera_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/text/po_catalogue.h"
#include "engine/text/translator.h"
#include "engine/ui/label_3d.h"
#include "game/player/ammo_pickup.h"
#include "game/player/weapon.h"
#include "game/player/weapon_pickup.h"
#include "player_fixture.h"

#include <cmath>
#include <numbers>

using namespace player_test;
using orvel::AmmoPickup;
using orvel::WeaponPickup;

namespace {

template <class T> T* drop(Walk& w, glm::vec3 at, std::function<void(T&)> setup = {}) {
    auto p = std::make_unique<T>();
    p->display_only = true;
    if (setup) setup(*p);
    T* made = w.world->add(std::move(p));
    made->set_global_position(at);
    return made;
}

// A German catalogue for the few texts these tests read, in force while it lives.
struct German {
    German() {
        engine::PoCatalogue cat;
        cat.parse("msgid \"\"\nmsgstr \"\"\n\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n"
                  "msgid \"9 mm\"\nmsgstr \"9-mm\"\n\n"
                  "msgid \"Common\"\nmsgstr \"Gewöhnlich\"\n\n"
                  "msgid \"[%s] swap\"\nmsgstr \"[%s] tauschen\"\n");
        engine::translator().add_catalogue("de", std::move(cat));
        engine::translator().set_locale("de");
    }
    ~German() {
        engine::translator().set_locale("en");
        engine::translator().clear();
    }
};

// Neither pickup has a collision layer or mask, whatever `display_only` says: the player walks
// through without a trigger, and a minute later both are still there.
TEST(Pickups, TouchNothingDetectNothingAndHaveNoLifetime) {
    for (bool display_only : {true, false}) {
        SCOPED_TRACE(display_only);
        Walk w;
        w.place(StandInWorld::OPEN);
        auto set = [display_only](auto& p) { p.display_only = display_only; };
        AmmoPickup* ammo = drop<AmmoPickup>(w, StandInWorld::OPEN + glm::vec3(0, 0, -2), set);
        WeaponPickup* gun = drop<WeaponPickup>(w, StandInWorld::OPEN + glm::vec3(0, 0, -4), set);
        engine::WeakRef<AmmoPickup> ammo_ref(ammo);
        engine::WeakRef<WeaponPickup> gun_ref(gun);
        int entered = 0;
        ammo->body_entered.connect([&](engine::Node*) { ++entered; });
        gun->body_entered.connect([&](engine::Node*) { ++entered; });
        for (engine::Area3D* a : {static_cast<engine::Area3D*>(ammo), static_cast<engine::Area3D*>(gun)}) {
            EXPECT_EQ(a->collision_layer(), 0u);
            EXPECT_EQ(a->collision_mask(), 0u);
        }
        w.hold("move_forward");
        w.run(2.0); // through both
        EXPECT_LT(w.player->global_position().z, -5.0f);
        w.release("move_forward");
        w.run(60.0);
        EXPECT_EQ(entered, 0);
        EXPECT_TRUE(ammo_ref.get());
        EXPECT_TRUE(gun_ref.get());
        // Nor does a ray of the player's shots see them.
        const glm::vec3 eye = w.player->camera->global_position();
        auto hit = w.world->world_3d()->ext<engine::PhysicsSpace>().intersect_ray(
            {.from = eye,
             .to = ammo->global_position() + glm::vec3(0, 0.45f, 0),
             .exclude = {w.player->object_id()}});
        EXPECT_FALSE(hit && (hit->collider == ammo || hit->collider == gun));
    }
}

TEST(Pickups, HoldersFloatAndTurnLabelsStayPut) {
    Walk w;
    AmmoPickup* box = drop<AmmoPickup>(w, {2, 0, -3});
    WeaponPickup* gun = drop<WeaponPickup>(w, {-2, 0, -3});
    w.tree.step(0.0);
    double t = 0.0;
    for (int i = 0; i < 50; ++i) {
        w.tree.step(1.0 / 60.0);
        t += 1.0 / 60.0;
    }
    EXPECT_NEAR(box->holder->position().y, 0.45f + std::sin(3.0f * float(t)) * 0.08f, 1e-4f);
    EXPECT_NEAR(gun->holder->position().y, 0.75f + std::sin(2.2f * float(t)) * 0.06f, 1e-4f);
    EXPECT_NEAR(box->holder->rotation().y, 1.8 * t, 1e-4);
    EXPECT_NEAR(gun->holder->rotation().y, 0.9 * t, 1e-4);
    EXPECT_EQ(box->label->position(), glm::vec3(0.0f, 0.4f, 0.0f));
    EXPECT_EQ(box->label->parent(), box) << "outside the holder: it neither bobs nor turns";
    EXPECT_EQ(gun->label->position(), glm::vec3(0.0f, 1.5f, 0.0f));
    EXPECT_EQ(gun->label->parent(), gun);
}

// A box shows its calibre's translated name in the calibre's colour and follows the language at
// once; a frag has no label; a calibre outside the table shows a plain box, unlabelled.
TEST(Pickups, TheAmmunitionLabelNamesTheCalibreInTheLanguage) {
    Walk w;
    AmmoPickup* box = drop<AmmoPickup>(w, {2, 0, -3});
    AmmoPickup* frag = drop<AmmoPickup>(w, {3, 0, -3}, [](AmmoPickup& p) { p.item = "grenade"; });
    AmmoPickup* odd = drop<AmmoPickup>(w, {4, 0, -3}, [](AmmoPickup& p) { p.ammo_type = "9x19"; });
    ASSERT_NE(box->label, nullptr);
    EXPECT_EQ(box->label->text(), "9 mm");
    const orvel::AmmoInfo* nine = orvel::Weapon::ammo_info("9mm");
    EXPECT_EQ(box->label->modulate(), nine->color);
    EXPECT_EQ(box->label->font_size(), 36);
    EXPECT_EQ(box->label->outline_size(), 6);
    EXPECT_FLOAT_EQ(box->label->pixel_size(), 0.004f);
    EXPECT_TRUE(box->label->billboard());
    EXPECT_EQ(box->holder->child_count(), 2u) << "the box and its stripe";

    EXPECT_EQ(frag->label, nullptr);
    ASSERT_EQ(frag->holder->child_count(), 1u);
    EXPECT_FLOAT_EQ(dynamic_cast<engine::Node3D*>(frag->holder->child(0))->scale().x, 1.6f);
    EXPECT_EQ(odd->label, nullptr);

    {
        German de;
        w.game->language_changed.emit();
        EXPECT_EQ(box->label->text(), "9-mm");
    }
    w.game->language_changed.emit();
    EXPECT_EQ(box->label->text(), "9 mm");
}

// The gun's label shows only while the player is within 5 m: its name and tier, and the key of
// "interact" when the player's weapon would not take the gun by itself. It follows the language
// and the bindings while shown, and is shaped again only when its text changes.
TEST(Pickups, TheGunLabelShowsNearThePlayerWithTheSwapKey) {
    Walk w;
    w.place(StandInWorld::OPEN);
    WeaponPickup* gun = drop<WeaponPickup>(w, StandInWorld::OPEN + glm::vec3(0, 0, -4.9f));
    w.tree.step(0.0);
    ASSERT_TRUE(gun->label->is_visible());
    const bool hint = !w.player->weapon->takes_automatically("smg");
    EXPECT_EQ(gun->label->text(), hint ? "K9\nCommon\n[X] swap" : "K9\nCommon");
    const auto shaped = gun->label->image();
    w.tree.step(1.0 / 60.0);
    EXPECT_EQ(gun->label->image(), shaped) << "the same text is not shaped again";

    if (hint) {
        w.game->rebind("interact", orvel::Binding::key(engine::Key::F));
        w.tree.step(0.0);
        EXPECT_EQ(gun->label->text(), "K9\nCommon\n[F] swap");
        EXPECT_NE(gun->label->image(), shaped);
    }
    {
        German de;
        w.tree.step(0.0);
        EXPECT_EQ(gun->label->text().substr(0, 14), "K9\nGewöhnlich");
    }

    w.player->set_global_position(StandInWorld::OPEN + glm::vec3(0, 0, 0.2f));
    w.player->reset_physics_interpolation();
    w.tree.step(0.0);
    EXPECT_FALSE(gun->label->is_visible()) << "5.1 m away";

    // Without a player in the group, the label stays hidden.
    w.player->set_global_position(StandInWorld::OPEN + glm::vec3(0, 0, -4.0f));
    w.player->remove_from_group("player");
    w.tree.step(0.0);
    EXPECT_FALSE(gun->label->is_visible());
}

TEST(Pickups, TheDiscGlowsInTheTiersColour) {
    struct Case {
        const char* gun;
        engine::Color colour;
        const char* tier;
    };
    const Case cases[] = {
        {"smg", {0.85f, 0.88f, 0.92f}, "Common"},
        {"rifle", {0.45f, 0.85f, 0.5f}, "Uncommon"},
        {"sniper", {0.45f, 0.65f, 1.0f}, "Rare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gun);
        Walk w;
        WeaponPickup* gun = drop<WeaponPickup>(w, {0, 0, -20}, [&](WeaponPickup& p) { p.gun = c.gun; });
        auto* disc = dynamic_cast<engine::MeshInstance3D*>(gun->get_node("Disc"));
        ASSERT_NE(disc, nullptr);
        auto* m = dynamic_cast<engine::StandardMaterial3D*>(disc->material_override().get());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->emission, c.colour);
        EXPECT_FLOAT_EQ(m->emission_energy, 1.2f);
        EXPECT_FALSE(disc->cast_shadow());
        EXPECT_FLOAT_EQ(disc->position().y, 0.02f);
        EXPECT_EQ(gun->label->modulate(), c.colour);
        EXPECT_FALSE(gun->label->is_visible()) << "the player is far";
        EXPECT_NE(gun->label->text().find(c.tier), std::string::npos);
        // The gun lies on its side in the holder.
        ASSERT_EQ(gun->holder->child_count(), 1u);
        EXPECT_NEAR(dynamic_cast<engine::Node3D*>(gun->holder->child(0))->rotation().z,
                    std::numbers::pi_v<float> / 2.0f, 1e-6f);
    }
}

} // namespace
