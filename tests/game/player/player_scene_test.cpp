// The player's node tree and start-up, headless: the names other parts find it by, the layers its
// two cameras draw, the settings reaction, the phone world view, and a respawn.
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/shape.h"
#include "engine/render/camera_3d.h"
#include "engine/render/sub_viewport.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/viewport_container.h"
#include "game/interface/scaled_view.h"
#include "game/player/weapon.h"
#include "player_fixture.h"

using namespace player_test;
using orvel::Weapon;

namespace {

// Each pointer is compared with the node found under its path, so renaming a node, moving it to
// another parent or filling a member with a second instance fails here. The weapon is reached in
// stages: from the container to its sub-viewport, then to the camera inside that, then to the
// weapon.
TEST(PlayerScene, TheTreeHoldsItsNodesUnderTheirNames) {
    Walk w;
    Player* p = w.player;
    EXPECT_EQ(p->get_node("Head"), p->head);
    EXPECT_EQ(p->get_node("Head/Camera"), p->camera);
    EXPECT_EQ(p->get_node("Collision"), p->collider);
    EXPECT_EQ(p->get_node("Viewmodel/Container"), p->view_container);
    EXPECT_EQ(p->view_container->sub_viewport(), p->view_port);
    EXPECT_EQ(p->view_port->get_node("ViewCamera"), p->view_camera);
    EXPECT_EQ(p->view_camera->get_node("Weapon"), p->weapon);
    EXPECT_EQ(p->get_node_as<engine::CanvasLayer>("Viewmodel")->layer(), Player::VIEWMODEL_LAYER);

    EXPECT_TRUE(p->is_in_group("player"));
    EXPECT_EQ(p->collision_layer(), uint32_t(orvel::GameTables::LAYER_PLAYER));
    EXPECT_EQ(p->collision_mask(), uint32_t(orvel::GameTables::LAYER_WORLD));
    const auto* capsule = p->collider->shape_as<engine::CapsuleShape>();
    ASSERT_TRUE(capsule);
    EXPECT_EQ(capsule->radius(), Player::CAPSULE_RADIUS);
    EXPECT_EQ(capsule->height(), Player::STAND_HEIGHT);
    // Collider and head are both measured up from the body's origin and both derive from
    // STAND_HEIGHT: the capsule's centre at half of it, the head EYE_OFFSET below the top. A
    // change to the standing height has to move both.
    EXPECT_EQ(p->collider->position().y, Player::STAND_HEIGHT / 2);
    EXPECT_EQ(p->head->position().y, Player::STAND_HEIGHT - Player::EYE_OFFSET);

    EXPECT_TRUE(p->is_physics_interpolated());
    EXPECT_FALSE(p->camera->is_physics_interpolated());
    EXPECT_FALSE(p->view_camera->is_physics_interpolated());
    // Two cameras can be current at once because each is current for its own viewport.
    EXPECT_TRUE(p->camera->is_current());
    EXPECT_TRUE(p->view_camera->is_current()) << "of the weapon view";
}

// Both cameras look into one shared 3D world, so the layer masks alone keep them apart. Were the
// weapon's bit left in the world camera's mask, the weapon would be drawn by both.
TEST(PlayerScene, TheWorldCameraSkipsTheWeaponLayerAndTheWeaponCameraDrawsOnlyIt) {
    Walk w;
    const uint32_t view = uint32_t(Weapon::VIEW_LAYER);
    EXPECT_EQ(w.player->camera->cull_mask & view, 0u);
    EXPECT_EQ(w.player->camera->cull_mask & 1u, 1u) << "the world";
    // Equality, not a bit test: one more layer in this mask would let the weapon view draw other
    // things too.
    EXPECT_EQ(w.player->view_camera->cull_mask, view);
    EXPECT_EQ(w.player->view_camera->fov, float(Weapon::VIEW_CAMERA_FOV));
    EXPECT_EQ(w.player->view_camera->near, float(Weapon::VIEW_CAMERA_NEAR));
    EXPECT_TRUE(w.player->view_port->transparent_background());
    EXPECT_EQ(w.player->view_port->world_3d(), w.player->world_3d()) << "the view shares the world";
}

// The shrink factor comes from the pixel size, given for 720 lines, and the window's height. With
// 3 px at 480 lines it is 3 * 720 / 480 = 4.5, which rounds up to 5.
TEST(PlayerScene, SettingsAndTheWindowSetTheViewAndTheWeaponResolution) {
    walk::WalkDevice small{.window_height = 480};
    Walk w(64, small);
    EXPECT_EQ(w.player->camera->fov, 90.0f);
    EXPECT_EQ(w.player->view_container->stretch_shrink(), 5) << "3 px for 720 lines is 4.5 for 480";
    w.game->pixel_size = 2;
    w.game->fov = 100.0;
    w.tree.root()->set_size({854, 480}); // a resize applies the settings too
    // 2 * 720 / 480 is exactly 3, so no rounding is involved this time.
    EXPECT_EQ(w.player->view_container->stretch_shrink(), 3);
    EXPECT_EQ(w.player->camera->fov, 100.0f);
}

TEST(PlayerScene, OnThePhoneRendererTheWorldIsSeenThroughTheReducedView) {
    {
        Walk w(64, {.mobile = true, .mobile_renderer = true});
        ASSERT_TRUE(w.player->_world_view);
        EXPECT_FALSE(w.tree.root()->render_enabled);
        EXPECT_EQ(w.player->get_node_as<engine::CanvasLayer>("WorldView")->layer(), Player::WORLD_VIEW_LAYER);
        EXPECT_NE(w.game->touch_active(), false) << "a phone: the mouse is left alone";
        // Changed after start-up, so the match below holds only if a display update copies the
        // camera's values again. A step of zero seconds is enough for that.
        w.player->camera->far = 120.0f;
        w.tree.step(0.0);
        engine::Camera3D* c = w.player->_world_view->camera();
        ASSERT_TRUE(c);
        EXPECT_EQ(c->global_transform(), w.player->camera->global_transform());
        EXPECT_EQ(c->fov, w.player->camera->fov);
        EXPECT_EQ(c->far, 120.0f);
        EXPECT_EQ(c->cull_mask, w.player->camera->cull_mask);
        EXPECT_FALSE(c->is_physics_interpolated());
        // Leaving the tree gives the window its 3D back.
        auto gone = w.world->remove_child(w.player);
        // The removed player is still held in `gone` here, so leaving the tree must restore the
        // flag, without waiting for the player's destruction.
        EXPECT_TRUE(w.tree.root()->render_enabled);
    }
    {
        // The same device as in the first half, so the backdrop flag is what makes the difference.
        // It is set before the player enters the tree, because the view is decided at start-up.
        walk::WalkDevice d{.mobile = true, .mobile_renderer = true};
        engine::SceneTree tree;
        engine::Input input(tree);
        auto game = walk::make_walk_game(d);
        auto* world = tree.set_current_scene(std::make_unique<StandInWorld>());
        auto p = std::make_unique<Player>();
        p->backdrop = true;
        Player* player = world->add(std::move(p));
        EXPECT_FALSE(player->_world_view) << "the menu's backdrop brings its own view";
        EXPECT_TRUE(tree.root()->render_enabled);
    }
}

TEST(PlayerScene, StartUpCapturesTheMouseAndAnnouncesHealthOnce) {
    engine::SceneTree tree;
    engine::Input input(tree);
    auto game = walk::make_walk_game();
    auto* world = tree.set_current_scene(std::make_unique<StandInWorld>());
    auto p = std::make_unique<Player>();
    std::vector<std::pair<double, double>> announced;
    // Connected before the player enters the tree, so an announcement made during start-up would
    // be caught as well. Health and maximum differ, which would expose swapped arguments.
    p->health_changed.connect([&](double h, double m) { announced.emplace_back(h, m); });
    p->max_health = 120.0;
    p->health = 80.0;
    world->add(std::move(p));
    EXPECT_EQ(input.mouse_mode(), engine::MouseMode::Captured);
    EXPECT_TRUE(announced.empty()) << "deferred to the end of the start-up";
    tree.step(0.0);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], std::make_pair(80.0, 120.0));
}

// Everything a death can leave behind is made non-zero first, so each check after the respawn
// shows a real reset. The crouch toggle is the exception: it is the player's choice of stance and
// has to survive.
TEST(PlayerScene, RespawnPutsThePlayerBackWhileAToggledCrouchSurvives) {
    Walk w;
    w.game->toggle_crouch = true;
    w.place(StandInWorld::OPEN);
    w.tap("crouch");
    ASSERT_TRUE(w.player->_crouch_toggled);
    w.hold("move_forward");
    w.run(0.3);
    w.player->dead = true;
    w.player->health = 0.0;
    w.player->_recoil = {0.1f, 0.2f};
    w.player->add_shake(1.0);
    w.player->_roll = 0.3;
    w.player->head->set_rotation({0.5f, 0.0f, 1.2f}); // as a death view leaves it
    w.input.set_mouse_mode(engine::MouseMode::Visible);
    int announced = 0;
    // Connected after health was set to 0, so the count covers the respawn alone.
    w.player->health_changed.connect([&](double, double) { ++announced; });

    const engine::Transform3D at(engine::basis_from_euler({0.0f, 1.0f, 0.0f}), StandInWorld::RAMP_30);
    w.player->respawn(at);
    EXPECT_FALSE(w.player->dead);
    EXPECT_EQ(w.player->global_position(), StandInWorld::RAMP_30);
    EXPECT_NEAR(w.player->rotation().y, 1.0f, 1e-6f);
    EXPECT_EQ(w.player->velocity(), glm::vec3(0.0f));
    // The turn of the spawn transform goes to the body; the head must lose its pitch and roll, or
    // the view would stay tilted.
    EXPECT_EQ(w.player->head->rotation(), glm::vec3(0.0f));
    EXPECT_EQ(w.player->_recoil, glm::vec2(0.0f));
    EXPECT_EQ(w.player->_shake, 0.0);
    EXPECT_EQ(w.player->_roll, 0.0);
    EXPECT_EQ(w.player->spawn_shield, Player::SPAWN_SHIELD);
    EXPECT_EQ(w.player->health, w.player->max_health);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(w.input.mouse_mode(), engine::MouseMode::Captured);
    EXPECT_TRUE(w.player->_crouch_toggled);
    // The shield runs out, or goes at the first shot.
    w.tick();
    // One tick at 64 a second takes 1/64 s off the shield.
    EXPECT_NEAR(w.player->spawn_shield, Player::SPAWN_SHIELD - 1.0 / 64, 1e-9);
    w.hold("fire");
    w.tick();
    // Nearly the whole shield was left one tick earlier, so an exact zero can come only from the
    // shot.
    EXPECT_EQ(w.player->spawn_shield, 0.0);
}

} // namespace
