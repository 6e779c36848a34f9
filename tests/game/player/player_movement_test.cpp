// The movement rules, walked in the stand-in level at 64 and 128 ticks a second: scripted inputs
// held for a while, then the velocity, position and state they must give.
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/shape.h"
#include "player_fixture.h"

#include <functional>
#include <vector>

using namespace player_test;

namespace {

class Movement : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(TickRates, Movement, ::testing::Values(64, 128),
                         [](const auto& info) { return std::to_string(info.param) + "Hz"; });

struct Held {
    const char* action;
    float strength = 1.0f;
};

struct SteadyCase {
    const char* name;
    std::vector<Held> held;
    glm::vec3 velocity; // after 0.5 s on flat ground
    bool sprinting = false;
    std::function<void(Player&)> setup = nullptr;
};

TEST_P(Movement, GroundSpeedForEachInput) {
    const float D = 5.0f / std::sqrt(2.0f), SD = 7.8f / std::sqrt(2.0f);
    const SteadyCase cases[] = {
        {"walk forward", {{"move_forward"}}, {0, 0, -5}},
        {"half-pushed stick walks at full speed", {{"move_forward", 0.5f}}, {0, 0, -5}},
        {"diagonal keys are no faster", {{"move_forward"}, {"move_right"}}, {D, 0, -D}},
        {"stick direction kept", {{"move_forward", 0.6f}, {"move_right", 0.3f}}, {2.2361f, 0, -4.4721f}},
        {"sprint forward", {{"move_forward"}, {"sprint"}}, {0, 0, -7.8f}, true},
        {"sprint diagonally at y -0.7",
         {{"move_forward", 0.7f}, {"move_right", 0.7f}, {"sprint"}},
         {SD, 0, -SD},
         true},
        {"no sprint strafing", {{"move_right"}, {"sprint"}}, {5, 0, 0}},
        {"no sprint backwards", {{"move_back"}, {"sprint"}}, {0, 0, 5}},
        {"no sprint at y -0.25", {{"move_forward", 0.25f}, {"sprint"}}, {0, 0, -5}},
        {"aiming stops a sprint", {{"move_forward"}, {"sprint"}, {"aim"}}, {0, 0, -3.2f}},
        {"crouching stops a sprint", {{"move_forward"}, {"sprint"}, {"crouch"}}, {0, 0, -2.6f}},
        {"firing stops a sprint", {{"move_forward"}, {"sprint"}, {"fire"}}, {0, 0, -5}},
        {"match speed 1.5", {{"move_forward"}}, {0, 0, -7.5f}, false, [](Player& p) { p.speed_mult = 1.5; }},
        {"frozen", {{"move_forward"}, {"sprint"}}, {0, 0, 0}, false, [](Player& p) { p.frozen = true; }},
        {"under a menu", {{"move_forward"}}, {0, 0, 0}, false, [](Player& p) { p.ui_blocked = true; }},
        {"facing east",
         {{"move_forward"}},
         {5, 0, 0},
         false,
         [](Player& p) {
             p.set_rotation({0, -engine::PI / 2, 0});
         }},
    };
    for (const SteadyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Walk w(GetParam());
        w.place(StandInWorld::OPEN);
        if (c.setup) c.setup(*w.player);
        for (const Held& h : c.held) w.hold(h.action, h.strength);
        w.run(0.5);
        const glm::vec3 v = w.player->velocity();
        EXPECT_NEAR(v.x, c.velocity.x, 2e-3f);
        EXPECT_NEAR(v.z, c.velocity.z, 2e-3f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_TRUE(w.player->is_on_floor());
        EXPECT_EQ(w.player->is_sprinting(), c.sprinting);
    }
}

TEST_P(Movement, WalkingFromRestCoversTheRampUpDistance) {
    Walk w(GetParam());
    w.place(StandInWorld::OPEN);
    w.hold("move_forward");
    w.run(1.0);
    // 5 m/s after 1/12 s of ramping up: 5 - 5/24 m in the first second, give or take a tick.
    EXPECT_NEAR(w.player->global_position().z, -(5.0f - 5.0f / 24.0f), 0.05f);
    EXPECT_NEAR(w.player->global_position().x, 0.0f, 1e-5f);
}

TEST_P(Movement, LettingGoStopsWithinAFourteenthOfASecond) {
    Walk w(GetParam());
    w.place(StandInWorld::OPEN);
    w.hold("move_forward");
    w.hold("move_right");
    w.run(0.5);
    w.release("move_forward");
    w.release("move_right");
    // Each component falls by 14 x 5 m/s per second.
    const int stop = int(std::ceil(w.rate() * (5.0 / std::sqrt(2.0)) / 70.0));
    w.tick(stop - 1);
    EXPECT_GT(hspeed(w.player), 0.0f);
    w.tick();
    EXPECT_EQ(hspeed(w.player), 0.0f);
}

TEST_P(Movement, JumpRisesAndLandsAsGravityAndJumpSpeedSay) {
    Walk w(GetParam());
    w.place(StandInWorld::OPEN);
    w.tap("jump");
    float top = 0.0f;
    int air = 1;
    while (!w.player->is_on_floor() && air < 2 * w.rate()) {
        top = std::max(top, w.player->global_position().y);
        w.tick();
        ++air;
    }
    EXPECT_NEAR(top, 5.2f * 5.2f / (2 * 14.0f), 0.05f);        // 0.966 m
    EXPECT_NEAR(double(air) / w.rate(), 2 * 5.2 / 14.0, 0.03); // 0.743 s
    // The landing: -5.2 m/s gives strength 0.52; the dip has eased for one display update since.
    EXPECT_NEAR(w.player->_land_dip, 0.12 * 0.52 - 0.6 / w.rate(), 0.006);
}

TEST_P(Movement, LandingNeedsAFallFasterThanThreeMetresASecond) {
    struct Case {
        float drop;
        double dip; // just after the landing step, before any easing
    };
    const Case cases[] = {{1.0f, 0.12 * 0.529}, {0.25f, 0.0}, {3.0f, 0.12 * 0.917}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop);
        Walk w(GetParam());
        w.place(StandInWorld::OPEN);
        w.player->set_global_position(StandInWorld::OPEN + glm::vec3(0, c.drop, 0));
        w.tick();
        double dip = 0.0;
        for (int i = 0; i < 2 * w.rate() && !w.player->is_on_floor(); ++i) {
            w.tick();
            dip = w.player->_land_dip + (c.dip > 0 ? 0.6 / w.rate() : 0.0);
        }
        ASSERT_TRUE(w.player->is_on_floor());
        EXPECT_NEAR(dip, c.dip, 0.004);
    }
}

TEST_P(Movement, AirControlDecaysAndSteersMoreSlowlyThanTheGround) {
    Walk w(GetParam());
    const double dt = orvel::at_wire_precision({.dt = 1.0 / w.rate()}).dt;
    w.place(StandInWorld::OPEN);
    w.hold("move_forward");
    w.run(0.5);
    w.tap("jump");
    // No wish in the air: each component falls by 2.5 x 5 m/s per second.
    w.release("move_forward");
    const int n = w.ticks(0.2);
    w.tick(n);
    ASSERT_FALSE(w.player->is_on_floor());
    EXPECT_NEAR(-w.player->velocity().z, 5.0 - 12.5 * n * dt, 1e-4);

    // Steering right: x grows toward max(speed, horizontal speed) at the same rate, z still decays.
    const double z_before = w.player->velocity().z;
    w.hold("move_right");
    w.tick(n);
    ASSERT_FALSE(w.player->is_on_floor());
    EXPECT_NEAR(w.player->velocity().x, 12.5 * n * dt, 1e-4);
    EXPECT_NEAR(w.player->velocity().z, std::min(0.0, z_before + 12.5 * n * dt), 1e-4);
}

TEST_P(Movement, RampsOfThirtyDegreesAreWalkedAndOfSixtyAreNot) {
    {
        Walk w(GetParam());
        w.place(StandInWorld::RAMP_30);
        w.hold("move_forward");
        w.run(1.2);
        // 2 m to the foot, then up the slope at the same horizontal speed.
        const float z = w.player->global_position().z;
        const float on_slope = StandInWorld::PIECE_START - z;
        EXPECT_NEAR(z, StandInWorld::RAMP_30.z - (5.0f * 1.2f - 5.0f / 24.0f), 0.1f);
        EXPECT_NEAR(w.player->global_position().y, on_slope * std::tan(engine::deg_to_rad(30.0f)), 0.05f);
        EXPECT_NEAR(hspeed(w.player), 5.0f, 1e-3f);
        EXPECT_TRUE(w.player->is_on_floor());
    }
    {
        Walk w(GetParam());
        w.place(StandInWorld::RAMP_60);
        w.hold("move_forward");
        w.run(1.2);
        // The capsule's round bottom touches the slope a little way up its foot, and stays there.
        const float z = w.player->global_position().z;
        EXPECT_LT(z, StandInWorld::PIECE_START + Player::CAPSULE_RADIUS);
        EXPECT_GT(z, StandInWorld::PIECE_START - 0.2f);
        EXPECT_LT(w.player->global_position().y, 0.01f);
        EXPECT_TRUE(w.player->is_on_floor());
        EXPECT_TRUE(w.player->is_on_wall());
        EXPECT_NEAR(w.player->velocity().z, 0.0f, 1e-3f);
        EXPECT_LE(w.player->velocity().y, 0.0f);
    }
}

TEST_P(Movement, LowStepsAreWalkedAndACurbIsNot) {
    // The step rule: edges up to STEP_HEIGHT_MAX are ridden over at walking speed, higher ones stop.
    for (float edge : {0.05f, Player::STEP_HEIGHT_MAX, 0.095f, 0.15f}) {
        SCOPED_TRACE(edge);
        Walk w(GetParam());
        w.world->box({0.0f, edge * 0.5f, -4.0f}, {4.0f, edge, 2.0f}, "tile");
        w.place(StandInWorld::OPEN);
        w.hold("move_forward");
        w.run(0.8);
        if (edge <= Player::STEP_HEIGHT_MAX) {
            EXPECT_NEAR(w.player->global_position().y, edge, 0.002f);
            EXPECT_NEAR(hspeed(w.player), 5.0f, 1e-3f);
        } else {
            // Held where the capsule's round bottom meets the edge.
            const float r = Player::CAPSULE_RADIUS, reach = std::sqrt(r * r - (r - edge) * (r - edge));
            EXPECT_LT(w.player->global_position().y, 0.002f);
            EXPECT_NEAR(w.player->global_position().z, -3.0f + reach, 0.01f);
        }
    }
    {
        Walk w(GetParam());
        w.place(StandInWorld::STEPS);
        w.hold("move_forward");
        w.run(1.0);
        EXPECT_NEAR(w.player->global_position().y, StandInWorld::STEP_RISE * StandInWorld::STEP_COUNT, 0.01f);
        EXPECT_TRUE(w.player->is_on_floor());
    }
    {
        Walk w(GetParam());
        w.place(StandInWorld::CURB);
        w.hold("move_forward");
        w.run(1.0);
        EXPECT_LT(w.player->global_position().y, 0.01f);
        EXPECT_NEAR(w.player->global_position().z, StandInWorld::PIECE_START + Player::CAPSULE_RADIUS, 0.05f);
        // Jumped, it is climbed.
        w.tap("jump");
        w.run(0.8);
        EXPECT_TRUE(w.player->is_on_floor());
        EXPECT_NEAR(w.player->global_position().y, StandInWorld::CURB_RISE, 0.01f);
    }
}

TEST_P(Movement, CrouchedUnderALowCeilingTheBodyCannotStand) {
    Walk w(GetParam());
    w.place(StandInWorld::TUNNEL);
    const auto* capsule = w.player->collider->shape_as<engine::CapsuleShape>();
    // Standing, the tunnel is a wall.
    w.hold("move_forward");
    w.run(1.0);
    EXPECT_NEAR(w.player->global_position().z, StandInWorld::PIECE_START + Player::CAPSULE_RADIUS, 0.05f);
    // Crouched, it is walked into at crouch speed.
    w.hold("crouch");
    w.run(1.5);
    EXPECT_NEAR(hspeed(w.player), Player::CROUCH_SPEED, 1e-3f);
    EXPECT_LT(w.player->global_position().z, StandInWorld::PIECE_START - 2.0f);
    EXPECT_FLOAT_EQ(capsule->height(), Player::CROUCH_HEIGHT);
    // Letting go of crouch under the ceiling keeps the player down, and keeps it crouch slow.
    w.release("crouch");
    w.run(0.3);
    EXPECT_TRUE(w.player->_crouching);
    EXPECT_FLOAT_EQ(capsule->height(), Player::CROUCH_HEIGHT);
    EXPECT_NEAR(w.player->head->position().y, Player::CROUCH_HEIGHT - Player::EYE_OFFSET, 0.01f);
    EXPECT_NEAR(hspeed(w.player), Player::CROUCH_SPEED, 1e-3f);
    // A jump is refused while crouched, though the command still carries it.
    w.tap("jump");
    EXPECT_TRUE(w.link->commands.back().buttons & orvel::InputCommand::BTN_JUMP);
    w.tick();
    EXPECT_TRUE(w.player->is_on_floor());
    EXPECT_LE(w.player->velocity().y, 0.0f);
    // Out the far end it stands up by itself.
    w.run(2.0);
    EXPECT_LT(w.player->global_position().z, StandInWorld::PIECE_START - StandInWorld::TUNNEL_LENGTH);
    EXPECT_FALSE(w.player->_crouching);
    EXPECT_FLOAT_EQ(capsule->height(), Player::STAND_HEIGHT);
    EXPECT_NEAR(hspeed(w.player), Player::WALK_SPEED, 1e-3f);
}

// Sprints to full speed on the open floor, then lets go of the move keys and presses crouch in the
// same tick: a slide without steering.
void start_slide(Walk& w) {
    w.place(StandInWorld::OPEN);
    w.hold("move_forward");
    w.hold("sprint");
    w.run(0.3);
    ASSERT_NEAR(hspeed(w.player), 7.8f, 1e-3f);
    w.release("move_forward");
    w.release("sprint");
    w.hold("crouch");
    w.tick();
    ASSERT_TRUE(w.player->sliding);
}

TEST_P(Movement, ASlideStartsFastLosesSevenMetresASecondAndEndsBySpeed) {
    Walk w(GetParam());
    start_slide(w);
    const double dt = orvel::at_wire_precision({.dt = 1.0 / w.rate()}).dt;
    // 7.8 + 2.6, less one step of friction.
    EXPECT_NEAR(hspeed(w.player), 10.4 - 7.0 * dt, 1e-3);
    EXPECT_NEAR(w.player->velocity().z, -hspeed(w.player), 1e-3f);
    // It ends once the speed falls below 3.2 m/s, about 1.03 s in: before the 1.1 s limit.
    w.run(1.0);
    EXPECT_TRUE(w.player->sliding);
    w.run(0.07);
    EXPECT_FALSE(w.player->sliding);
    EXPECT_LT(hspeed(w.player), Player::SLIDE_END_SPEED + 0.01f);
    EXPECT_NEAR(w.player->_slide_cooldown, Player::SLIDE_COOLDOWN - (0.07 - 0.047), 0.02);
}

TEST_P(Movement, HoldModeReleaseEndsASlideOnlyAfterAQuarterSecond) {
    struct Case {
        double release_at; // seconds into the slide
        double ends_at;
    };
    for (const Case& c : {Case{0.1, 0.25}, Case{0.5, 0.5}}) {
        SCOPED_TRACE(c.release_at);
        Walk w(GetParam());
        start_slide(w);
        w.run(c.release_at - 1.0 / w.rate());
        w.release("crouch");
        int ticks = 0;
        while (w.player->sliding && ticks < w.rate()) {
            w.tick();
            ++ticks;
        }
        EXPECT_NEAR(std::max(c.release_at, 0.0) + double(ticks) / w.rate(), c.ends_at, 1.5 / w.rate());
    }
}

TEST_P(Movement, InToggleModeOnlySpeedTimeAirOrAJumpEndASlide) {
    Walk w(GetParam());
    w.game->toggle_crouch = true;
    w.place(StandInWorld::OPEN);
    w.hold("move_forward");
    w.hold("sprint");
    w.run(0.3);
    w.release("move_forward");
    w.release("sprint");
    w.tap("crouch"); // starts the slide; no toggle, for the press came while sprinting
    ASSERT_TRUE(w.player->sliding);
    EXPECT_FALSE(w.player->_crouch_toggled);
    EXPECT_TRUE(w.last_bits() & orvel::InputCommand::BTN_SLIDE_HOLD);
    w.run(0.5);
    EXPECT_TRUE(w.player->sliding) << "no crouch held, still sliding";
    w.run(0.6);
    EXPECT_FALSE(w.player->sliding);
    w.run(0.2);
    EXPECT_FALSE(w.player->_crouching) << "stands up afterwards";
}

TEST_P(Movement, TheCapsuleStaysLowThroughTheStepASlideEnds) {
    Walk w(GetParam());
    start_slide(w);
    const auto* capsule = w.player->collider->shape_as<engine::CapsuleShape>();
    w.run(0.4);
    EXPECT_FLOAT_EQ(capsule->height(), Player::CROUCH_HEIGHT);
    EXPECT_NEAR(w.player->head->position().y, 0.75f, 0.01f);
    w.release("crouch");
    w.tick(); // the slide ends in this step
    ASSERT_FALSE(w.player->sliding);
    EXPECT_FLOAT_EQ(capsule->height(), Player::CROUCH_HEIGHT);
    w.tick();
    EXPECT_GT(capsule->height(), Player::CROUCH_HEIGHT);
    w.run(0.2);
    EXPECT_FLOAT_EQ(capsule->height(), Player::STAND_HEIGHT);
}

TEST_P(Movement, SlideJumpsKeepTheSpeedOrCapIt) {
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        Walk w(GetParam());
        w.game->slide_jump = keep;
        start_slide(w);
        w.run(0.1);
        const float before = hspeed(w.player);
        w.tap("jump");
        EXPECT_FALSE(w.player->sliding);
        EXPECT_NEAR(w.player->velocity().y, Player::JUMP_VELOCITY, 1e-4f);
        const double dt = orvel::at_wire_precision({.dt = 1.0 / w.rate()}).dt;
        const double slid = before - 7.0 * dt; // the jump's step slides first
        EXPECT_NEAR(hspeed(w.player), keep ? 1.1 * slid : 7.8, 2e-3);
        EXPECT_NEAR(w.player->_slide_cooldown, Player::SLIDE_COOLDOWN, 1e-6);
    }
}

TEST_P(Movement, ASlideNeedsAFreshCrouchPressOnTheFloorAtSixMetresASecond) {
    // Pressed at walking speed: a crouch, no slide.
    {
        Walk w(GetParam());
        w.place(StandInWorld::OPEN);
        w.hold("move_forward");
        w.run(0.5);
        w.hold("crouch");
        w.tick();
        EXPECT_FALSE(w.player->sliding);
        EXPECT_TRUE(w.player->_crouching);
    }
    // Pressed in the air and held through the landing at sprint speed: no slide.
    {
        Walk w(GetParam());
        w.place(StandInWorld::OPEN);
        w.hold("move_forward");
        w.hold("sprint");
        w.run(0.3);
        w.tap("jump");
        w.run(0.2);
        w.hold("crouch");
        w.run(0.8);
        ASSERT_TRUE(w.player->is_on_floor());
        EXPECT_FALSE(w.player->sliding);
    }
    // Within the cooldown after a slide: no slide; after it: a slide.
    {
        Walk w(GetParam());
        start_slide(w);
        w.run(0.3);
        w.release("crouch");
        w.tick(); // released after 0.25 s: the slide ends, the cooldown starts
        ASSERT_FALSE(w.player->sliding);
        w.hold("move_forward");
        w.hold("sprint");
        w.run(0.3);
        ASSERT_GE(hspeed(w.player), 6.0f);
        w.tap("crouch");
        EXPECT_FALSE(w.player->sliding) << "0.3 s into a 0.45 s cooldown";
        w.run(0.3);
        w.tap("crouch");
        EXPECT_TRUE(w.player->sliding);
    }
}

TEST_P(Movement, ADeadBodyFallsStopsAndSendsNothing) {
    Walk w(GetParam());
    w.place(StandInWorld::OPEN);
    w.hold("move_forward");
    w.run(0.5);
    w.player->dead = true;
    w.player->set_global_position(w.player->global_position() + glm::vec3(0, 2, 0));
    const size_t sent = w.link->commands.size();
    w.tick();
    // 10 m/s per second off each horizontal axis, gravity from the start.
    EXPECT_NEAR(-w.player->velocity().z, 5.0 - 10.0 / w.rate(), 1e-3);
    w.run(1.0);
    EXPECT_TRUE(w.player->is_on_floor());
    EXPECT_EQ(hspeed(w.player), 0.0f);
    EXPECT_EQ(w.link->commands.size(), sent);
}

} // namespace
