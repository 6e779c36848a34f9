// Look and camera, headless: turning by mouse, touch and gyroscope with the pitch limit, the lean
// and its wall clamp, the free cursor, shake, roll and the field of view.
#include "engine/render/camera_3d.h"
#include "player_fixture.h"

#include <cmath>
#include <vector>

using namespace player_test;
using engine::InputEvent;
using engine::Key;
using engine::MouseMode;

namespace {

constexpr float LIMIT = engine::deg_to_rad(88.0f);

float yaw(const Player* p) {
    return p->rotation().y;
}
float pitch(const Player* p) {
    return p->head->rotation().x;
}

void mouse(Walk& w, glm::vec2 pixels) {
    w.tree.push_input(InputEvent::mouse_motion({}, pixels));
    w.tree.step(0.0);
}

TEST(PlayerLook, MouseTurnsTheBodyAndPitchesTheHeadWithinTheLimit) {
    struct Case {
        const char* name;
        glm::vec2 pixels;
        double sensitivity;
        bool invert;
        float yaw, pitch;
    };
    const Case cases[] = {
        {"right", {100, 0}, 1.0, false, -0.22f, 0.0f},
        {"right, sensitivity 2", {100, 0}, 2.0, false, -0.44f, 0.0f},
        {"down looks down", {0, 100}, 1.0, false, 0.0f, -0.22f},
        {"down, inverted, looks up", {0, 100}, 1.0, true, 0.0f, 0.22f},
        {"far up stops at 88 degrees", {0, -100000}, 1.0, false, 0.0f, LIMIT},
        {"far down stops at -88 degrees", {0, 100000}, 1.0, false, 0.0f, -LIMIT},
        {"inverted far up stops too", {0, 100000}, 1.0, true, 0.0f, LIMIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walk w;
        w.game->sensitivity = c.sensitivity;
        w.game->invert_y = c.invert;
        mouse(w, c.pixels);
        EXPECT_NEAR(yaw(w.player), c.yaw, 1e-5f);
        EXPECT_NEAR(pitch(w.player), c.pitch, 1e-5f);
    }
}

TEST(PlayerLook, LookInputReachesTheWeaponSwayInMouseUnits) {
    Walk w;
    w.player->touch_look({0.011f, -0.0022f});
    EXPECT_NEAR(w.player->_look_delta.x, 5.0f, 1e-4f);
    EXPECT_NEAR(w.player->_look_delta.y, -1.0f, 1e-4f);
    w.tree.step(0.0); // handed to the weapon and cleared
    EXPECT_EQ(w.player->_look_delta, glm::vec2(0.0f));
}

TEST(PlayerLook, TurningIsRefusedWhereTheRulesSaySo) {
    struct Case {
        const char* name;
        void (*setup)(Walk&);
        bool mouse_turns, touch_turns;
    };
    const Case cases[] = {
        {"playing", [](Walk&) {}, true, true},
        {"dead", [](Walk& w) { w.player->dead = true; }, false, false},
        {"under a menu", [](Walk& w) { w.player->ui_blocked = true; }, false, true},
        {"mouse free", [](Walk& w) { w.input.set_mouse_mode(MouseMode::Visible); }, false, true},
        {"touch controls", [](Walk& w) { w.game->touch_mode = orvel::TouchMode::ON; }, false, true},
        {"paused", [](Walk& w) { w.tree.set_pause(true); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walk w;
        c.setup(w);
        mouse(w, {50, 0});
        EXPECT_EQ(yaw(w.player) != 0.0f, c.mouse_turns);
        const float before = yaw(w.player);
        w.player->touch_look({0.1f, 0.0f});
        EXPECT_EQ(yaw(w.player) != before, c.touch_turns);
        if (c.touch_turns) {
            EXPECT_NEAR(yaw(w.player) - before, -0.1f, 1e-5f) << "radians, no mouse sensitivity";
        }
    }
}

TEST(PlayerLook, ClickingTakesTheMouseBackWithoutFiring) {
    Walk w;
    w.place(StandInWorld::OPEN);
    w.input.set_mouse_mode(MouseMode::Visible);
    w.tree.push_input(InputEvent::mouse_button(engine::MOUSE_LEFT, true));
    w.tick();
    EXPECT_EQ(w.input.mouse_mode(), MouseMode::Captured);
    EXPECT_FALSE(w.last_bits() & orvel::InputCommand::BTN_FIRE);
    w.tick(w.ticks(0.15));
    EXPECT_FALSE(w.last_bits() & orvel::InputCommand::BTN_FIRE) << "0.2 s of fire lock";
    w.tick(w.ticks(0.1));
    EXPECT_TRUE(w.last_bits() & orvel::InputCommand::BTN_FIRE);

    // Under a menu a click leaves the pointer to the menu.
    w.player->ui_blocked = true;
    w.input.set_mouse_mode(MouseMode::Visible);
    w.tree.push_input(InputEvent::mouse_button(engine::MOUSE_LEFT, true));
    w.tick();
    EXPECT_EQ(w.input.mouse_mode(), MouseMode::Visible);
}

TEST(PlayerLook, AltFreesTheCursorAndLettingGoTakesItBack) {
    Walk w;
    w.place(StandInWorld::OPEN);
    auto alt = [&](bool down) { w.tree.push_input(InputEvent::key(Key::Alt, down)); };
    alt(true);
    w.tick();
    EXPECT_TRUE(w.player->_alt_free);
    EXPECT_EQ(w.input.mouse_mode(), MouseMode::Visible);
    w.hold("fire");
    w.tick();
    EXPECT_FALSE(w.last_bits() & orvel::InputCommand::BTN_FIRE) << "no firing while the cursor is free";
    mouse(w, {80, 0});
    EXPECT_EQ(yaw(w.player), 0.0f) << "no turning either";
    alt(false);
    w.tick();
    EXPECT_FALSE(w.player->_alt_free);
    EXPECT_EQ(w.input.mouse_mode(), MouseMode::Captured);
    EXPECT_NEAR(w.player->_fire_lock, Player::FIRE_LOCK, 1e-9);
    w.release("fire");

    // A menu freed the mouse: Alt shows no free cursor, and letting go captures nothing.
    w.player->ui_blocked = true;
    w.input.set_mouse_mode(MouseMode::Visible);
    alt(true);
    w.tick();
    EXPECT_FALSE(w.player->_alt_free);
    alt(false);
    w.tick();
    EXPECT_EQ(w.input.mouse_mode(), MouseMode::Visible);

    // Alt held as a menu opens: the free cursor ends, the menu keeps the pointer.
    w.player->ui_blocked = false;
    w.input.set_mouse_mode(MouseMode::Captured);
    alt(true);
    w.tick();
    ASSERT_TRUE(w.player->_alt_free);
    w.player->ui_blocked = true;
    w.tick();
    EXPECT_FALSE(w.player->_alt_free);
    EXPECT_EQ(w.input.mouse_mode(), MouseMode::Visible);
}

TEST(PlayerLook, TheGyroscopeTurnsOnlyInItsModeAndAboveItsDeadZone) {
    struct Case {
        const char* name;
        int mode;
        bool touch, aim, invert;
        glm::vec3 rate;
        bool turns;
    };
    const glm::vec3 SPIN(0.4f, 1.0f, 0.0f); // rad/s: pitch from x, yaw from y
    const Case cases[] = {
        {"aiming mode, aiming", orvel::Gyro::AIMING, true, true, false, SPIN, true},
        {"aiming mode, not aiming", orvel::Gyro::AIMING, true, false, false, SPIN, false},
        {"always", orvel::Gyro::ALWAYS, true, false, false, SPIN, true},
        {"inverted", orvel::Gyro::ALWAYS, true, false, true, SPIN, true},
        {"off", orvel::Gyro::OFF, true, true, false, SPIN, false},
        {"no touch controls", orvel::Gyro::ALWAYS, false, true, false, SPIN, false},
        {"below the dead zone", orvel::Gyro::ALWAYS, true, false, false, {0.01f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walk w;
        w.game->gyro_mode = c.mode;
        w.game->gyro_invert = c.invert;
        w.game->ads_sensitivity = 1.0; // aiming would otherwise slow the turn: only the modes are tested here
        w.game->touch_mode = c.touch ? orvel::TouchMode::ON : orvel::TouchMode::OFF;
        if (c.aim) w.hold("aim");
        InputEvent gyro;
        gyro.type = engine::InputEventType::Gyro;
        gyro.rate = c.rate;
        w.tree.push_input(gyro);
        w.run(1.0); // the smoothing settles within a few frames
        if (!c.turns) {
            EXPECT_EQ(yaw(w.player), 0.0f);
            EXPECT_EQ(pitch(w.player), 0.0f);
            continue;
        }
        // About a second of the reading's rate, less the first frames' smoothing.
        // The reported y rate turns the yaw, the x rate the pitch (up for a positive rate).
        EXPECT_NEAR(yaw(w.player), 1.0f, 0.06f);
        EXPECT_NEAR(pitch(w.player), c.invert ? -0.4f : 0.4f, 0.03f);
        if (c.mode == orvel::Gyro::AIMING) {
            // Letting go of aim stops it at once and forgets the smoothed rate.
            w.release("aim");
            w.tick();
            const float stopped = yaw(w.player);
            EXPECT_EQ(w.player->_gyro_rate, glm::vec3(0.0f));
            w.tick(10);
            EXPECT_EQ(yaw(w.player), stopped);
        }
    }
}

// A 4 m thin wall whose west face stands `gap` metres east of the head, the player still.
struct LeanWall {
    Walk w;
    explicit LeanWall(float gap) {
        w.place(StandInWorld::OPEN);
        w.player->set_physics_process(false); // keep it standing where it is, whatever overlaps it
        const glm::vec3 head = w.player->head->global_position();
        w.world->box({head.x + gap + 0.05f, 1.5f, head.z}, {0.1f, 3.0f, 4.0f}, "brick");
    }
};

TEST(PlayerLook, LeaningStopsShortOfAWallButStillRolls) {
    struct Case {
        float gap;
        const char* action;
        float offset;
    };
    const Case cases[] = {
        {0.3f, "lean_right", 0.1f},  {0.2f, "lean_right", 0.0f}, {0.1f, "lean_right", 0.0f},
        {1.0f, "lean_right", 0.42f}, {0.5f, "lean_right", 0.3f}, {0.3f, "lean_left", -0.42f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " at " + std::to_string(c.gap));
        LeanWall wall(c.gap);
        wall.w.hold(c.action);
        wall.w.run(1.0);
        EXPECT_NEAR(wall.w.player->_lean_offset, c.offset, 1e-3);
        EXPECT_NEAR(wall.w.player->camera->position().x, c.offset, 1e-3);
        const float roll = c.offset < 0 ? 0.17f : -0.17f;
        EXPECT_NEAR(wall.w.player->camera->rotation().z, roll, 1e-4f) << "the roll follows the lean";
    }
}

TEST(PlayerLook, StandingAgainstTheWallLeavesATenthOfAMetre) {
    Walk w;
    w.place(StandInWorld::WALL);
    w.hold("move_right");
    w.run(1.0);
    w.release("move_right");
    w.hold("lean_right");
    w.run(1.0);
    EXPECT_NEAR(w.player->_lean_offset, Player::CAPSULE_RADIUS - 0.2, 0.005);
}

TEST(PlayerLook, LeanIsIgnoredWhileSprintingAndEasesBack) {
    Walk w;
    w.place(StandInWorld::OPEN);
    w.hold("lean_left");
    w.run(0.5);
    EXPECT_NEAR(w.player->_lean, -1.0, 1e-9);
    w.hold("move_forward");
    w.hold("sprint");
    w.run(0.1);
    ASSERT_TRUE(w.player->is_sprinting());
    EXPECT_EQ(w.player->lean_input(), 0.0);
    EXPECT_NEAR(w.player->_lean, -1.0 + 6.0 * w.ticks(0.1) / w.rate(), 1e-9) << "6 per second back";
    w.run(0.2);
    EXPECT_EQ(w.player->_lean, 0.0);
}

TEST(PlayerLook, ShakeIsCappedDecaysAndJittersWithinItsBound) {
    Walk w;
    w.place(StandInWorld::OPEN);
    w.player->add_shake(0.5);
    w.player->add_shake(2.0);
    EXPECT_EQ(w.player->_shake, Player::MAX_SHAKE);
    w.player->add_shake(-5.0);
    EXPECT_EQ(w.player->_shake, 0.0);

    w.player->add_shake(1.2);
    float largest = 0.0f;
    for (int i = 0; i < 20; ++i) {
        w.tree.step(1e-4); // frames without ticks: the shake stays near 1.2
        const glm::vec3 r = w.player->camera->rotation();
        for (int a = 0; a < 3; ++a) largest = std::max(largest, std::abs(r[a]));
    }
    EXPECT_LE(largest, 1.2f * 1.2f * 0.03f);
    EXPECT_GT(largest, 0.03f);
    w.run(0.2);
    EXPECT_NEAR(w.player->_shake, 1.2 - 2.5 * (0.2 + 20e-4), 0.01);
    w.game->camera_shake = 0.0;
    w.tree.step(1e-4);
    EXPECT_EQ(w.player->camera->rotation(), glm::vec3(0.0f));
}

TEST(PlayerLook, FieldOfViewFollowsAimSlideAndSprint) {
    struct Case {
        const char* name;
        bool dynamic;
        std::vector<const char*> held;
        float fov;
    };
    const Case cases[] = {
        {"standing", true, {}, 90.0f},
        {"sprinting", true, {"move_forward", "sprint"}, 94.0f},
        {"sprinting, fixed", false, {"move_forward", "sprint"}, 90.0f},
        {"walking", true, {"move_forward"}, 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walk w;
        w.game->dynamic_fov = c.dynamic;
        w.place(StandInWorld::OPEN);
        for (const char* a : c.held) w.hold(a);
        w.run(1.0);
        EXPECT_NEAR(w.player->camera->fov, c.fov, 0.01f);
    }
    // Sliding: 8 degrees more, and the view rolls 5 degrees to the right.
    Walk w;
    w.place(StandInWorld::OPEN);
    w.hold("move_forward");
    w.hold("sprint");
    w.run(0.5);
    w.hold("crouch");
    w.run(0.6);
    ASSERT_TRUE(w.player->sliding);
    EXPECT_NEAR(w.player->camera->fov, 98.0f, 0.1f);
    EXPECT_NEAR(w.player->camera->rotation().z, engine::deg_to_rad(-5.0f), 0.005f);
    // A new field of view applies at once.
    w.game->fov = 75.0;
    w.game->settings_changed.emit();
    EXPECT_EQ(w.player->camera->fov, 75.0f);
}

TEST(PlayerLook, TheHeadBobsWhileWalkingAndTheLandingDips) {
    Walk w;
    w.place(StandInWorld::OPEN);
    w.hold("move_forward");
    float low = 0.0f, high = 0.0f;
    for (int i = 0; i < w.rate(); ++i) {
        w.tick();
        low = std::min(low, w.player->_camera_offset.y);
        high = std::max(high, w.player->_camera_offset.y);
    }
    EXPECT_LT(low, -0.01f);
    EXPECT_GT(high, 0.01f);
    EXPECT_GE(low, -0.025f);
    EXPECT_LE(high, 0.025f);
    // Landing from a metre pulls the camera down by the dip (0.063 m), which eases off in 0.1 s.
    w.release("move_forward");
    w.run(0.5);
    w.player->set_global_position(w.player->global_position() + glm::vec3(0, 1, 0));
    low = 0.0f;
    for (int i = 0; i < w.rate(); ++i) {
        w.tick();
        low = std::min(low, w.player->_camera_offset.y);
    }
    EXPECT_LT(low, -0.02f);
    EXPECT_GT(low, -0.063f);
    EXPECT_NEAR(w.player->_camera_offset.y, 0.0f, 1e-3f);
}

TEST(PlayerLook, TheDrawnCameraSitsBetweenTwoStepsAndTheWeaponCameraFollows) {
    Walk w(64);
    w.game->head_bob = 0.0;
    w.place(StandInWorld::OPEN);
    w.hold("move_forward");
    w.run(0.5);
    const glm::vec3 before = w.player->head->global_position();
    w.tick();
    const glm::vec3 after = w.player->head->global_position();
    // Half a tick later no step has run: the view is drawn halfway between the two.
    w.tree.step(0.5 / 64);
    ASSERT_NEAR(w.tree.physics_interpolation_fraction(), 0.5, 1e-9);
    const engine::Transform3D view = w.player->camera->global_transform();
    EXPECT_NEAR(glm::distance(view.origin, (before + after) * 0.5f), 0.0f, 1e-4f);
    EXPECT_EQ(w.player->view_camera->global_transform().origin, view.origin);
    EXPECT_EQ(w.player->view_camera->global_transform().basis, view.basis);
    // The next step sees the camera on the body again: one tick on, it is drawn at that tick's
    // start, the interpolation having caught up.
    w.tree.step(0.5 / 64);
    EXPECT_NEAR(glm::distance(w.player->camera->global_transform().origin, after), 0.0f, 1e-4f);
}

} // namespace
