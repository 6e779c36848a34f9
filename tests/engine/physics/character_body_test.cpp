#include "physics_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace engine;
using namespace physics_test;

namespace {

constexpr float MARGIN_SLACK = 0.004f; // the body hovers within a few safe margins of a floor

TEST(CharacterBody, StandsOnTheFloorAndReportsIt) {
    PhysicsWorld w;
    w.floor();
    Walker* c = w.walker({0.0f, 1.0f, 0.0f});
    float fall_speed = 0.0f;
    bool landed = false;
    c->after_move = [&](Walker& b) {
        if (!landed && b.is_on_floor()) landed = true;
        if (!landed) fall_speed = b.velocity().y;
    };
    w.run(1.0);
    ASSERT_TRUE(c->is_on_floor());
    EXPECT_FALSE(c->is_on_wall());
    EXPECT_FALSE(c->is_on_ceiling());
    EXPECT_NEAR(c->floor_normal().y, 1.0f, 1e-4f);
    EXPECT_EQ(c->velocity().y, 0.0f); // landing removed the downward part
    EXPECT_GE(c->position().y, 0.0f);
    EXPECT_LT(c->position().y, MARGIN_SLACK);
    // A 1 m drop under gravity 14 lands at about -5.3 m/s.
    EXPECT_NEAR(fall_speed, -std::sqrt(2.0f * GRAVITY * 1.0f), 0.3f);

    // Standing still keeps the floor (the snap finds it every tick) and never sinks.
    int air_before = c->air_ticks;
    w.run(2.0);
    EXPECT_EQ(c->air_ticks, air_before);
    EXPECT_GE(c->position().y, 0.0f);
    EXPECT_LT(c->position().y, MARGIN_SLACK);
}

TEST(CharacterBody, LandsOnASlopeAndStaysPut) {
    for (bool gravity_always : {false, true}) {
        SCOPED_TRACE(gravity_always);
        PhysicsWorld w;
        w.floor();
        w.ramp(30.0f, {-3.0f, 0.0f, 0.0f}, 8.0f);
        Walker* c = w.walker({0.0f, 3.0f, 0.0f}); // above the slope, which is 1.73 m high here
        c->gravity_always = gravity_always;
        w.run(1.0);
        ASSERT_TRUE(c->is_on_floor());
        glm::vec3 n(-std::sin(deg_to_rad(30.0f)), std::cos(deg_to_rad(30.0f)), 0.0f);
        EXPECT_NEAR(glm::dot(c->floor_normal(), n), 1.0f, 1e-4f);
        // No creeping down the slope, whether or not gravity keeps pulling on the floor.
        glm::vec3 p = c->position();
        int air = c->air_ticks;
        w.run(2.0);
        EXPECT_LT(glm::length(c->position() - p), 1e-3f);
        EXPECT_EQ(c->air_ticks, air);
    }
}

struct RampCase {
    float degrees;
    bool climbs;
};

class CharacterRamp : public ::testing::TestWithParam<RampCase> {};

TEST_P(CharacterRamp, WalksUpOnlyWalkableSlopes) {
    const RampCase rc = GetParam();
    PhysicsWorld w;
    w.floor();
    const float foot = 2.0f, length = 6.0f;
    w.ramp(rc.degrees, {foot, 0.0f, 0.0f}, length);
    Walker* c = w.walker({0.0f, 0.0f, 0.0f});
    w.run(0.2); // settle on the floor
    c->wish = {5.0f, 0.0f, 0.0f};
    int air_on_ramp = 0;
    const float ramp_end = foot + length * std::cos(deg_to_rad(rc.degrees));
    c->after_move = [&](Walker& b) {
        if (b.position().x > foot + 0.5f && b.position().x < ramp_end - 0.5f && !b.is_on_floor())
            ++air_on_ramp;
    };
    w.run(1.5);
    float top = length * std::sin(deg_to_rad(rc.degrees));
    if (rc.climbs) {
        EXPECT_GT(c->max_y, top - 0.05f);
        EXPECT_EQ(air_on_ramp, 0) << "left the slope while climbing";
    } else {
        EXPECT_LT(c->max_y, 0.05f);
        EXPECT_LT(c->position().x, foot) << "got onto the slope";
        EXPECT_TRUE(c->is_on_floor());
        EXPECT_TRUE(c->is_on_wall());
        // The part of the velocity that went into the slope is gone, and nothing turned upward.
        EXPECT_NEAR(c->velocity().x, 0.0f, 1e-3f);
        EXPECT_LE(c->velocity().y, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Slopes, CharacterRamp,
                         ::testing::Values(RampCase{20.0f, true}, RampCase{30.0f, true},
                                           RampCase{44.0f, true}, RampCase{50.0f, false},
                                           RampCase{60.0f, false}));

TEST(CharacterBody, WalkingUpAndDownARampKeepsHorizontalSpeedAndTheFloor) {
    PhysicsWorld w;
    w.floor();
    // A hill: up at 30 degrees, a flat top, down again.
    w.ramp(30.0f, {2.0f, 0.0f, 0.0f}, 4.0f);
    float top = 4.0f * std::sin(deg_to_rad(30.0f));
    float top_start = 2.0f + 4.0f * std::cos(deg_to_rad(30.0f));
    w.box({4.0f, 1.0f, 6.0f}, {top_start + 2.0f, top - 0.5f, 0.0f});
    w.ramp(-30.0f, {top_start + 4.0f, top, 0.0f}, 4.0f);
    Walker* c = w.walker({0.0f, 0.0f, 0.0f});
    w.run(0.2);
    c->wish = {5.0f, 0.0f, 0.0f};
    float x0 = c->position().x;
    w.run(2.0);
    // Constant horizontal speed: 5 m/s over the whole hill.
    EXPECT_NEAR(c->position().x - x0, 10.0f, 0.05f);
    EXPECT_EQ(c->air_ticks, 0);
    EXPECT_GT(c->max_y, top - 0.05f);
}

TEST(CharacterBody, SlidesAlongAWallAtTheProjectedSpeed) {
    for (float yaw : {0.0f, 25.0f}) {
        SCOPED_TRACE(yaw);
        PhysicsWorld w;
        w.floor();
        // A wall facing -x (turned by yaw about y) one metre ahead.
        auto* wall = w.box({0.5f, 3.0f, 40.0f}, {1.6f, 1.5f, 0.0f}, {0.0f, yaw, 0.0f});
        glm::vec3 n = -wall->global_transform().basis[0];
        n = glm::normalize(n);
        Walker* c = w.walker({0.0f, 0.0f, 0.0f});
        w.run(0.2);
        const glm::vec3 wish(4.0f, 0.0f, -3.0f);
        c->wish = wish;
        w.run(0.5); // reaches the wall
        ASSERT_TRUE(c->is_on_wall());
        EXPECT_NEAR(glm::dot(c->wall_normal(), n), 1.0f, 1e-3f);
        glm::vec3 expected = wish - n * glm::dot(wish, n);
        // The velocity after the move is the projected one...
        EXPECT_NEAR(glm::length(c->velocity() - expected), 0.0f, 1e-3f);
        // ...and so is the motion while it slides.
        glm::vec3 p0 = c->position();
        w.run(0.5);
        glm::vec3 moved = (c->position() - p0) / 0.5f;
        EXPECT_NEAR(glm::length(moved - expected), 0.0f, 0.01f);
        EXPECT_TRUE(c->is_on_floor());
        EXPECT_EQ(c->air_ticks, 0);
    }
}

TEST(CharacterBody, StopsInACornerWithoutJitter) {
    PhysicsWorld w;
    w.floor();
    w.box({0.5f, 3.0f, 6.0f}, {1.6f, 1.5f, 0.0f});
    w.box({6.0f, 3.0f, 0.5f}, {0.0f, 1.5f, -1.6f});
    Walker* c = w.walker({0.0f, 0.0f, 0.0f});
    c->wish = {4.0f, 0.0f, -4.0f};
    w.run(1.0);
    glm::vec3 p = c->position();
    w.run(0.5);
    EXPECT_LT(glm::length(c->position() - p), 1e-3f);
    EXPECT_LT(c->position().x, 1.35f - RADIUS + 0.01f);
    EXPECT_GT(c->position().z, -1.35f + RADIUS - 0.01f);
}

TEST(CharacterBody, AJumpStopsAtTheCeilingAndComesDown) {
    PhysicsWorld w;
    w.floor();
    const float ceiling = 2.2f;
    w.box({6.0f, 0.5f, 6.0f}, {0.0f, ceiling + 0.25f, 0.0f});
    Walker* c = w.walker({0.0f, 0.0f, 0.0f});
    w.run(0.2);
    bool hit_ceiling = false;
    float vy_at_hit = 1.0f;
    c->after_move = [&](Walker& b) {
        if (b.is_on_ceiling() && !hit_ceiling) {
            hit_ceiling = true;
            vy_at_hit = b.velocity().y;
        }
    };
    c->jump = 5.2f; // would rise about 0.97 m, to 2.77 m
    w.run(1.5);
    EXPECT_TRUE(hit_ceiling);
    EXPECT_LE(vy_at_hit, 0.0f); // the upward part is gone at once
    EXPECT_LE(c->max_y + HEIGHT, ceiling + 1e-4f);
    EXPECT_GT(c->max_y + HEIGHT, ceiling - 0.01f);
    EXPECT_TRUE(c->is_on_floor());
}

TEST(CharacterBody, AJumpIsNeverSnappedBack) {
    // Even a slow rise that stays inside the snap length leaves the floor.
    for (float vy : {0.5f, 5.2f}) {
        SCOPED_TRACE(vy);
        PhysicsWorld w;
        w.floor();
        Walker* c = w.walker({0.0f, 0.0f, 0.0f});
        w.run(0.2);
        ASSERT_TRUE(c->is_on_floor());
        float y0 = c->position().y;
        c->jump = vy;
        w.tick();
        EXPECT_FALSE(c->is_on_floor());
        EXPECT_NEAR(c->position().y - y0, vy / 60.0f, 1e-3f);
    }
}

struct LedgeCase {
    float height;
    bool stays_on_floor;
};

class CharacterLedge : public ::testing::TestWithParam<LedgeCase> {};

TEST_P(CharacterLedge, StepsOffALedge) {
    const LedgeCase lc = GetParam();
    PhysicsWorld w;
    w.floor();
    // A platform ending at x = 1.
    w.box({10.0f, lc.height, 6.0f}, {-4.0f, lc.height * 0.5f, 0.0f});
    Walker* c = w.walker({0.0f, lc.height, 0.0f});
    w.run(0.2);
    ASSERT_TRUE(c->is_on_floor());
    c->wish = {3.0f, 0.0f, 0.0f};
    int air = c->air_ticks;
    w.run(1.0);
    EXPECT_TRUE(c->is_on_floor());
    EXPECT_LT(c->position().y, MARGIN_SLACK);
    // Walking speed never changed; rolling off the edge may add a few centimetres.
    EXPECT_NEAR(c->position().x, 3.0f, 0.08f);
    if (lc.stays_on_floor)
        EXPECT_EQ(c->air_ticks, air) << "the snap should carry it down";
    else
        EXPECT_GT(c->air_ticks - air, 5) << "it should fall";
}

INSTANTIATE_TEST_SUITE_P(Heights, CharacterLedge,
                         ::testing::Values(LedgeCase{0.05f, true}, LedgeCase{0.1f, true},
                                           LedgeCase{0.18f, true}, LedgeCase{0.5f, false},
                                           LedgeCase{1.0f, false}));

TEST(CharacterBody, RecoversFromOverlaps) {
    PhysicsWorld w;
    w.floor();
    w.box({1.0f, 3.0f, 6.0f}, {2.0f, 1.5f, 0.0f});  // wall from x = 1.5
    Walker* sunk = w.walker({-3.0f, -0.3f, 0.0f});  // 0.3 m into the floor
    Walker* in_wall = w.walker({1.3f, 0.0f, 0.0f}); // capsule reaches to 1.65
    w.tick();
    EXPECT_GE(sunk->position().y, 0.0f);
    EXPECT_LT(sunk->position().y, 0.02f);
    EXPECT_LE(in_wall->position().x, 1.5f - RADIUS + 1e-4f);
    EXPECT_GT(in_wall->position().x, 1.5f - RADIUS - 0.02f);
    EXPECT_NEAR(in_wall->position().z, 0.0f, 1e-3f);
}

TEST(CharacterBody, PositionAndVelocityWrittenFromOutsideTakeEffect) {
    PhysicsWorld w;
    w.floor();
    Walker* c = w.walker({0.0f, 0.0f, 0.0f});
    c->walking = false;
    w.run(0.2);
    // A correction: teleport and give a velocity between ticks.
    c->set_global_position({10.0f, 2.0f, 0.0f});
    c->set_velocity({1.0f, 0.0f, 0.0f});
    w.tick();
    EXPECT_NEAR(c->position().x, 10.0f + 1.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(c->position().y, 2.0f, 1e-4f); // too high for the snap: now in the air
    EXPECT_FALSE(c->is_on_floor());
    // Other queries see the body at its new place at once.
    c->set_global_position({-5.0f, 0.0f, 0.0f});
    auto hit = w.space().intersect_ray({.from = {-5.0f, 5.0f, 0.0f}, .to = {-5.0f, -5.0f, 0.0f}, .mask = 2});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, c);
    EXPECT_NEAR(hit->position.y, HEIGHT, 1e-3f);
}

TEST(CharacterBody, CrouchedCapsuleFitsUnderALowCeilingAndCannotStandThere) {
    PhysicsWorld w;
    w.floor();
    // An overhang whose underside is 1.5 m up, from x = 2 on.
    w.box({6.0f, 1.0f, 6.0f}, {5.0f, 2.0f, 0.0f});
    Walker* standing = w.walker({0.0f, 0.0f, -1.0f});
    Walker* crouched = w.walker({0.0f, 0.0f, 1.0f}, 1.1f);
    w.run(0.2);
    standing->wish = crouched->wish = {3.0f, 0.0f, 0.0f};
    w.run(1.5);
    EXPECT_LT(standing->position().x, 2.0f);
    EXPECT_GT(crouched->position().x, 4.0f);
    EXPECT_TRUE(crouched->is_on_floor());

    // Standing up needs 0.7 m of room above the crouched capsule: there is not, out in the open there is.
    const glm::vec3 up(0.0f, 0.7f, 0.0f);
    EXPECT_TRUE(crouched->test_move(crouched->global_transform(), up));
    Transform3D open = crouched->global_transform();
    open.origin.x = -3.0f;
    EXPECT_FALSE(crouched->test_move(open, up));
    // The capsule grows from its bottom: at full height it would reach the underside.
    MotionCollision hit;
    EXPECT_TRUE(crouched->test_move(crouched->global_transform(), up, &hit));
    EXPECT_NEAR(hit.normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(hit.travel.y, 1.5f - 1.1f - crouched->position().y, 0.01f);

    // Growing the capsule at run time (from its bottom) changes what the test sees.
    const glm::vec3 small_up(0.0f, 0.3f, 0.0f);
    EXPECT_FALSE(crouched->test_move(crouched->global_transform(), small_up));
    crouched->set_height(1.4f);
    EXPECT_TRUE(crouched->test_move(crouched->global_transform(), small_up));
}

TEST(CharacterBody, LayersAndMasksChangeAtRunTime) {
    PhysicsWorld w;
    w.floor();
    auto* crate = w.box({1.0f, 2.0f, 6.0f}, {2.0f, 1.0f, 0.0f}, {}, 4); // a soldier-layer block
    Walker* c = w.walker({0.0f, 0.0f, 0.0f});
    c->wish = {3.0f, 0.0f, 0.0f};
    w.run(0.5);
    EXPECT_GT(c->position().x, 1.4f); // passes: mask 1 only
    c->set_global_position({0.0f, 0.0f, 0.0f});
    c->set_collision_mask(1 | 4);
    w.run(1.0);
    EXPECT_LT(c->position().x, 1.5f - RADIUS + 0.01f);
    crate->set_collision_layer(8);
    w.run(0.5);
    EXPECT_GT(c->position().x, 2.5f);

    // A collision exception lets it through a wall on its mask, until it is removed.
    auto* wall = w.box({1.0f, 3.0f, 6.0f}, {5.0f, 1.5f, 0.0f});
    c->set_global_position({3.0f, 0.0f, 0.0f});
    c->add_collision_exception_with(wall);
    w.run(1.0);
    EXPECT_GT(c->position().x, 5.5f);
    c->remove_collision_exception_with(wall);
    c->set_global_position({3.0f, 0.0f, 0.0f});
    w.run(1.0);
    EXPECT_LT(c->position().x, 4.5f - RADIUS + 0.01f);
}

TEST(CharacterBody, BehaviourMatchesAcrossTickRates) {
    struct Outcome {
        glm::vec3 end;
        float max_y;
        int air_ticks_walking;
    };
    auto run = [](int rate, int switch_to) {
        PhysicsWorld w(rate);
        w.floor();
        w.ramp(20.0f, {3.0f, 0.0f, 0.0f}, 5.0f);
        Walker* c = w.walker({0.0f, 0.0f, 0.0f});
        w.run(0.25);
        c->wish = {4.0f, 0.0f, 0.0f};
        w.run(1.0);
        if (switch_to) w.tree.set_physics_ticks_per_second(switch_to);
        w.run(0.5);
        int air = c->air_ticks;
        c->jump = 5.2f;
        c->wish = {0.0f, 0.0f, 0.0f};
        w.run(1.5);
        return Outcome{c->position(), c->max_y, air};
    };
    Outcome ref = run(128, 0);
    EXPECT_EQ(ref.air_ticks_walking, 0);
    for (auto [rate, switch_to] : {std::pair{30, 0}, {60, 0}, {64, 0}, {60, 128}, {128, 30}}) {
        SCOPED_TRACE(testing::Message() << rate << " -> " << switch_to);
        Outcome o = run(rate, switch_to);
        EXPECT_EQ(o.air_ticks_walking, 0);
        EXPECT_NEAR(o.end.x, ref.end.x, 0.02f);
        EXPECT_NEAR(o.end.y, ref.end.y, 0.01f);
        // The jump's apex differs by the integration step only.
        EXPECT_NEAR(o.max_y, ref.max_y, 0.1f);
    }
}

} // namespace
