// The menu backdrop: the player and HUD put away, the orbit round the map's start, and the camera
// probe that keeps the orbiting camera in open space inside closed maps.
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/camera_3d.h"
#include "engine/ui/canvas_layer.h"
#include "world_fixture.h"

#include <cmath>

using namespace world_test;

namespace {

World* load_backdrop(WorldFixture& f, std::function<void(World&)> prepare = {}) {
    return f.load([&](World& w) {
        w.attract = true;
        w.attract_map = "docks";
        if (prepare) prepare(w);
    });
}

TEST(Backdrop, PutsThePlayerAndTheHudAwayAndLiftsTheCoverWithItsOwnCamera) {
    WorldFixture f;
    std::vector<std::string> log;
    f.tree.step(0.0); // Game's start-up: the cover is opaque
    ASSERT_GT(f.game->fade_opacity(), 0.99f);
    World* w = load_backdrop(f, [&](World& world) {
        WorldFixture::replace_hud(world, &log);
        world.load_observer = [&log](std::string_view step) { log.push_back(std::string(step)); };
    });
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(log.back(), "attract"); // no match client, no HUD binding, no warm-up
    EXPECT_EQ(std::count(log.begin(), log.end(), "warm_up"), 0);
    EXPECT_FALSE(w->warming_up());
    orvel::Player* p = w->player;
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->backdrop);
    EXPECT_FALSE(p->is_in_group("player"));
    EXPECT_FALSE(p->is_in_group("combatant"));
    EXPECT_FALSE(p->can_process());
    EXPECT_FALSE(p->is_visible());
    auto* viewmodel = dynamic_cast<engine::CanvasLayer*>(p->find_child("Viewmodel", false));
    ASSERT_NE(viewmodel, nullptr);
    EXPECT_FALSE(viewmodel->is_visible());
    EXPECT_EQ(p->global_position(), glm::vec3(0.0f, -50.0f, 0.0f));
    EXPECT_FALSE(w->hud->can_process());
    EXPECT_EQ(f.dev.calls.back(), "show_mouse");
    engine::Camera3D* cam = w->backdrop_camera();
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(cam->is_current());
    EXPECT_FLOAT_EQ(cam->fov, World::BACKDROP_FOV);
    EXPECT_FLOAT_EQ(cam->far, World::BACKDROP_FAR);
    EXPECT_EQ(w->map_id, "test");
    // The backdrop's fade takes 1 s: the cover is gone long before the menu's 3 s fallback.
    f.frames(30);
    EXPECT_GT(f.game->fade_opacity(), 0.3f);
    EXPECT_LT(f.game->fade_opacity(), 0.7f);
    f.frames(32);
    EXPECT_LT(f.game->fade_opacity(), 0.01f);
}

TEST(Backdrop, OrbitsTheStartPointAt16MetresAnd7UpOnceIn90Seconds) {
    WorldFixture f;
    const glm::vec3 start(5.0f, 0.1f, -3.0f);
    f.setup_map = [start](TestMap& m) { m.start = engine::Transform3D(start); };
    World* w = load_backdrop(f);
    ASSERT_NE(w, nullptr);
    engine::Camera3D* cam = w->backdrop_camera();
    w->_orbit = 0.0;
    w->_attract_tick(0.0);
    const glm::vec3 first = cam->global_position();
    EXPECT_NEAR(glm::distance(first, start + glm::vec3(16.0f, 7.0f, 0.0f)), 0.0f, 1e-4f);
    // It looks at the point 1.5 m above the start.
    const glm::vec3 look = glm::normalize(start + glm::vec3(0.0f, 1.5f, 0.0f) - first);
    EXPECT_GT(glm::dot(cam->forward(), look), 0.9999f);
    // A quarter turn later it stands on +z; a whole turn takes 2 pi / 0.07 = 89.76 s.
    const double quarter = (engine::TAU / 4.0) / World::ORBIT_SPEED;
    for (int i = 0; i < 60; ++i) w->_attract_tick(quarter / 60.0);
    EXPECT_NEAR(glm::distance(cam->global_position(), start + glm::vec3(0.0f, 7.0f, 16.0f)), 0.0f, 1e-3f);
    for (int i = 0; i < 180; ++i) w->_attract_tick(quarter / 60.0);
    EXPECT_NEAR(glm::distance(cam->global_position(), first), 0.0f, 1e-3f);
}

// A closed hall round the start: walls 6 m high 10 m out, a roof, and pillars near the start --
// the orbit runs outside the walls and above the roof for its whole turn.
void sealed_hall(TestMap& m) {
    m.on_build = [](TestMap& t) {
        t.floor_slab(30, 30, "concrete");
        t.perimeter(10, 8, 6, 0.4f, "brick");
        t.w.box({0, 6.2f, 0}, {21, 0.4f, 17}, "roof");
        for (const glm::vec3 p :
             {glm::vec3(4, 2, 3), glm::vec3(-3, 2, 4), glm::vec3(-2, 2, -4), glm::vec3(5, 2, -2)})
            t.w.box(p, {0.8f, 4, 0.8f}, "concrete_dark");
        t.w.box({0, 0.5f, 6}, {6, 1, 1}, "crate", {0, 25, 0}); // a turned one
    };
}

// Open space: nothing solid between the camera and the point it looks at, the camera inside no
// solid box, and no box surface nearer than the clearance (measured exactly, box by box).
void expect_open_space(World* w, const glm::vec3& cam, const glm::vec3& target, double angle) {
    engine::PhysicsSpace& space = w->world_3d()->ext<engine::PhysicsSpace>();
    const uint32_t mask = uint32_t(orvel::GameTables::LAYER_WORLD);
    EXPECT_FALSE(space.intersect_ray({.from = cam, .to = target, .mask = mask})) << "angle " << angle;
    EXPECT_FALSE(space.intersect_ray({.from = target, .to = cam, .mask = mask})) << "angle " << angle;
    std::vector<engine::StaticBody3D*> bodies;
    w->collect_of_type<engine::StaticBody3D>(bodies);
    for (engine::StaticBody3D* b : bodies) {
        auto* shape = b->find_child_of_type<engine::CollisionShape3D>(false);
        auto* box = shape ? shape->shape_as<engine::BoxShape>() : nullptr;
        if (!box) continue;
        const glm::vec3 local = shape->global_transform().affine_inverse().xform(cam);
        const glm::vec3 half = box->size() * 0.5f;
        const bool inside =
            std::abs(local.x) < half.x && std::abs(local.y) < half.y && std::abs(local.z) < half.z;
        const float gap = glm::distance(local, glm::clamp(local, -half, half));
        EXPECT_FALSE(inside) << "angle " << angle << " inside the box at " << b->position().x << ", "
                             << b->position().y << ", " << b->position().z;
        EXPECT_GE(gap, World::CAMERA_CLEARANCE) << "angle " << angle << " by the box at " << b->position().x
                                                << ", " << b->position().y << ", " << b->position().z;
    }
}

TEST(Backdrop, TheProbeKeepsTheCameraInOpenSpaceRoundAClosedHall) {
    WorldFixture f;
    f.setup_map = sealed_hall;
    World* w = load_backdrop(f);
    ASSERT_NE(w, nullptr);
    engine::Camera3D* cam = w->backdrop_camera();
    const glm::vec3 target(0.0f, 1.6f, 0.0f);
    // Round the whole turn in display updates of a 60 Hz screen, with a check every 2 degrees.
    w->_orbit = 0.0;
    w->_camera_distance = -1.0f;
    const double step = 1.0 / 60.0;
    const int updates = int(std::ceil((engine::TAU / World::ORBIT_SPEED) / step));
    float nearest = 1e9f, farthest = 0.0f;
    for (int i = 0; i <= updates; ++i) {
        w->_attract_tick(i == 0 ? 0.0 : step);
        if (i % 25) continue;
        const glm::vec3 at = cam->global_position();
        expect_open_space(w, at, target, w->_orbit);
        nearest = std::min(nearest, glm::distance(at, target));
        farthest = std::max(farthest, glm::distance(at, target));
        if (::testing::Test::HasFailure()) break;
    }
    // Always pulled in (the orbit itself runs outside the walls), never onto the target.
    EXPECT_LT(farthest, glm::length(glm::vec3(16.0f, 5.5f, 0.0f)) - 1.0f);
    EXPECT_GT(nearest, 1.0f);
}

TEST(Backdrop, TheCameraEasesBackOutOnceNothingStandsInTheWay) {
    WorldFixture f;
    // One wall just west of the start, 5 m high: at angle pi the orbit is behind it.
    f.setup_map = [](TestMap& m) {
        m.on_build = [](TestMap& t) { t.w.box({-6, 2.5f, 0}, {0.5f, 5, 4}, "brick"); };
    };
    World* w = load_backdrop(f);
    ASSERT_NE(w, nullptr);
    w->_orbit = engine::PI;
    w->_camera_distance = -1.0f;
    w->_attract_tick(0.0);
    const glm::vec3 target(0.0f, 1.6f, 0.0f);
    const float blocked = glm::distance(w->backdrop_camera()->global_position(), target);
    EXPECT_LT(blocked, 6.0f);
    // Turned past the wall, the way is free again: out at CAMERA_RETURN_SPEED, not at once.
    w->_orbit = engine::PI / 2.0;
    w->_attract_tick(0.1);
    const float next = glm::distance(w->backdrop_camera()->global_position(), target);
    EXPECT_NEAR(next, blocked + World::CAMERA_RETURN_SPEED * 0.1f, 1e-3f);
    for (int i = 0; i < 100; ++i) w->_attract_tick(0.05);
    const glm::vec3 full = glm::vec3(0.0f, 0.1f, 0.0f) + glm::vec3(16.0f * std::cos(float(w->_orbit)), 7.0f,
                                                                   16.0f * std::sin(float(w->_orbit)));
    EXPECT_NEAR(glm::distance(w->backdrop_camera()->global_position(), full), 0.0f, 1e-3f);
}

} // namespace
