// The throw's geometry and the trajectory preview, headless in the stand-in level: when it shows,
// how long a flight it covers, its dots and ring, and that it is the path a thrown grenade flies.
#include "engine/physics/physics_space.h"
#include "engine/render/camera_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/player/grenade.h"
#include "game/player/throw_preview.h"
#include "player_fixture.h"
#include "weapon_test_util.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

using namespace player_test;
using orvel::Grenade;
using orvel::ThrowPreview;

namespace {

struct Hand : Walk {
    explicit Hand(int rate = 128, const char* item = "grenade") : Walk(rate) {
        place(StandInWorld::OPEN);
        player->weapon->_apply_kind(item);
        tree.step(0.0); // one display update
    }
    ThrowPreview& preview() { return *player->preview; }
    orvel::WeaponTestAccess rig() { return {*player->weapon}; }
};

TEST(PlayerPreview, ThrowSpeedBlendsOverTheChargeTime) {
    struct Case {
        double held, speed;
    };
    for (const Case& c : {Case{-1.0, 9.0}, Case{0.0, 9.0}, Case{0.25, 12.0}, Case{0.5, 15.0}, Case{1.0, 21.0},
                          Case{2.6, 21.0}})
        EXPECT_DOUBLE_EQ(Player::throw_speed(c.held), c.speed) << c.held;
}

// The hand lets go 0.2 m right, 0.1 m down and 0.5 m ahead of the eye, up 0.18 over the view,
// with six tenths of the body's velocity; a wall between eye and hand pulls the release in.
TEST(PlayerPreview, TheThrowStartsFromTheHandOrShortOfAWall) {
    Hand h(64);
    const engine::Transform3D view = h.player->camera->global_transform();
    h.player->set_velocity({1.0f, 0.0f, -2.0f});
    const Player::ThrowStart s = h.player->throw_start(0.5);
    EXPECT_LT(glm::length(s.position - view.xform({0.2f, -0.1f, -0.5f})), 1e-5f);
    const glm::vec3 dir = glm::normalize(-view.basis[2] + glm::vec3(0.0f, 0.18f, 0.0f));
    EXPECT_LT(glm::length(s.velocity - (dir * 15.0f + glm::vec3(0.6f, 0.0f, -1.2f))), 1e-4f);

    // Up against a wall 0.3 m ahead: the release point is 0.6 of the way to where the eye's ray
    // to the hand meets it.
    h.player->set_velocity(glm::vec3(0.0f));
    const glm::vec3 eye = view.origin;
    h.world->box(eye + glm::vec3(0.0f, 0.0f, -0.4f), {3.0f, 3.0f, 0.2f}, "brick");
    const Player::ThrowStart close = h.player->throw_start(0.0);
    EXPECT_NEAR(close.position.z, eye.z - 0.3f * 0.6f, 1e-4f);
    EXPECT_GT(close.position.x, eye.x) << "still toward the hand";
}

// 3 s of flight uncooked; the rest of the fuse while cooking, at least 0.25 s; one dot every
// stride-th step; nothing while the frag is on cooldown, the weapon is busy or the player dead.
TEST(PlayerPreview, ShowsTheRestOfTheFuseWhileAGrenadeCanBeThrown) {
    struct Case {
        const char* name;
        int rate;
        std::function<void(Hand&)> setup;
        bool shown;
        size_t steps;
    };
    const Case cases[] = {
        {"in hand at 128", 128, [](Hand&) {}, true, 384},
        {"in hand at 64", 64, [](Hand&) {}, true, 192},
        {"cooked 1 s", 128,
         [](Hand& h) {
             h.rig().cooking() = true;
             h.player->weapon->cook_time = 1.0;
         },
         true, 256},
        {"cooked 2.9 s", 128,
         [](Hand& h) {
             h.rig().cooking() = true;
             h.player->weapon->cook_time = 2.9;
         },
         true, 32},
        {"on cooldown", 128, [](Hand& h) { h.player->weapon->grenade_cooldown = 1.0; }, false, 0},
        {"busy", 128, [](Hand& h) { h.player->weapon->busy = true; }, false, 0},
        {"dead", 128, [](Hand& h) { h.player->dead = true; }, false, 0},
        {"a gun in hand", 128, [](Hand& h) { h.player->weapon->_apply_kind("rifle"); }, false, 0},
        {"cooking after switching away", 128,
         [](Hand& h) {
             h.player->weapon->_apply_kind("rifle");
             h.rig().cooking() = true;
         },
         true, 384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hand h(c.rate);
        ASSERT_TRUE(h.preview().is_shown());
        c.setup(h);
        h.tree.step(0.0);
        EXPECT_EQ(h.preview().is_shown(), c.shown);
        if (!c.shown) continue;
        EXPECT_EQ(h.preview().path().size(), c.steps);
        // A dot after every stride-th step, up to 60, leaving out those within 1.4 m of the eye,
        // each scaled by its distance; only the placed ones are drawn.
        const glm::vec3 eye = h.player->camera->global_position();
        const size_t stride = std::max<size_t>(1, c.steps / 60);
        const auto& path = h.preview().path();
        int placed = 0;
        for (size_t i = 0; i < path.size() && placed < 60; i += stride) {
            const float dist = glm::distance(path[i], eye);
            if (dist < ThrowPreview::NEAR_EYE) continue;
            ASSERT_LT(placed, h.preview().dot_count()) << "step " << i;
            const engine::MeshInstance3D* dot = h.preview().dots()[size_t(placed++)];
            EXPECT_TRUE(dot->is_visible_in_tree());
            EXPECT_EQ(dot->global_position(), path[i]) << "step " << i;
            EXPECT_NEAR(dot->scale().x, 1.0f + 0.05f * dist, 1e-4f);
        }
        EXPECT_EQ(placed, h.preview().dot_count());
        EXPECT_LE(h.preview().dot_count(), 60);
        for (size_t d = size_t(h.preview().dot_count()); d < 60; ++d)
            EXPECT_FALSE(h.preview().dots()[d]->is_visible());
    }
}

// At 128 steps a second the 384 steps give a dot every 6th step; the dots near the hand are left
// out, the rest fill the 60.
TEST(PlayerPreview, DotsNearTheEyeAreLeftOut) {
    Hand h(128);
    const glm::vec3 eye = h.player->camera->global_position();
    const auto& path = h.preview().path();
    int near = 0, candidates = 0;
    for (size_t i = 0; i < path.size(); i += 6) {
        ++candidates;
        if (glm::distance(path[i], eye) < ThrowPreview::NEAR_EYE) ++near;
    }
    ASSERT_EQ(candidates, 64);
    ASSERT_GT(near, 0) << "the first dots are within reach of the eye";
    EXPECT_EQ(h.preview().dot_count(), std::min(60, candidates - near));
}

// The preview's path is the thrown grenade's path, point for point: a grenade thrown from the
// preview's start flies through exactly the positions the dots were taken from.
TEST(PlayerPreview, ThePreviewIsTheThrownGrenadesPath) {
    for (float pitch : {0.3f, -0.2f, 1.2f}) {
        SCOPED_TRACE(pitch);
        Hand h(128);
        h.player->head->set_rotation({pitch, 0.0f, 0.0f});
        h.tree.step(0.0);
        const std::vector<glm::vec3> path = h.preview().path();
        const Player::ThrowStart s = h.player->throw_start(0.0);
        ASSERT_EQ(path.size(), 384u);

        auto g = std::make_unique<Grenade>();
        g->level = h.world;
        g->fuse = 10.0;
        Grenade* grenade = h.world->add(std::move(g));
        grenade->set_global_position(s.position);
        grenade->velocity = s.velocity;
        h.player->weapon->_apply_kind("pistol"); // no preview recomputed meanwhile
        bool bounced = false;
        for (size_t i = 0; i < path.size(); ++i) {
            h.tree.step(1.0 / 128.0);
            ASSERT_EQ(grenade->global_position(), path[i]) << "step " << i;
            if (i > 0 && path[i].y > path[i - 1].y && path[i - 1].y < 0.1f) bounced = true;
        }
        if (pitch < 1.0f) {
            EXPECT_TRUE(bounced) << "the flight met the floor";
        }
    }
}

// The ring lies on the level under the flight's end, 4 cm off it, facing along its normal.
TEST(PlayerPreview, TheRingLiesOnTheSurfaceBelowTheEnd) {
    Hand h(64);
    h.player->head->set_rotation({0.2f, 0.0f, 0.0f});
    h.tree.step(0.0);
    const engine::MeshInstance3D* ring = h.preview().ring();
    ASSERT_TRUE(ring->is_visible_in_tree());
    const glm::vec3 end = h.preview().path().back();
    const engine::Transform3D t = ring->global_transform();
    EXPECT_NEAR(t.origin.y, 0.04f, 1e-4f);
    EXPECT_NEAR(t.origin.x, end.x, 1e-4f);
    EXPECT_NEAR(t.origin.z, end.z, 1e-4f);
    EXPECT_LT(glm::length(t.basis[1] - glm::vec3(0, 1, 0)), 1e-5f);
    // Level with the world's x on a floor: x = x-axis cross normal, z = x cross normal.
    EXPECT_LT(glm::length(t.basis[0] - glm::vec3(0, 0, 1)), 1e-5f);
    EXPECT_LT(glm::length(t.basis[2] - glm::vec3(-1, 0, 0)), 1e-5f);

    // Over nothing (thrown out past the floor's north edge) it faces straight up at the end.
    h.player->set_global_position({0.0f, 0.0f, -44.6f});
    h.player->reset_physics_interpolation();
    h.player->head->reset_physics_interpolation();
    h.player->head->set_rotation({0.6f, 0.0f, 0.0f});
    h.tree.step(0.0);
    const glm::vec3 far_end = h.preview().path().back();
    EXPECT_LT(far_end.y, -5.0f) << "fell off the floor";
    EXPECT_LT(glm::length(ring->global_position() - (far_end + glm::vec3(0, 0.04f, 0))), 1e-4f);
}

// The warm-up shows one dot and the ring at its point for the image it asked in; the next display
// update without a grenade in hand hides them.
TEST(PlayerPreview, TheWarmUpShowsOneDotAndTheRingForOneUpdate) {
    Hand h(64, "pistol");
    EXPECT_FALSE(h.preview().is_shown());
    const glm::vec3 at(1.0f, 1.5f, -4.0f);
    h.player->warm_up_preview(at);
    EXPECT_TRUE(h.preview().is_shown());
    EXPECT_EQ(h.preview().dot_count(), 1);
    EXPECT_EQ(h.preview().dots()[0]->global_position(), at);
    EXPECT_LT(glm::length(h.preview().ring()->global_position() - (at + glm::vec3(0, 0.04f, 0))), 1e-5f);
    h.tree.step(0.0);
    EXPECT_FALSE(h.preview().is_shown());
}

// Placed in world coordinates from the view this image shows: after the body moves, the next
// update lays the dots along the new path, and neither the preview nor its dots interpolate with
// the body.
TEST(PlayerPreview, DotsArePlacedInTheWorldFromTheDrawnView) {
    Hand h(64);
    const glm::vec3 before = h.preview().path().front();
    h.player->set_global_position(h.player->global_position() + glm::vec3(2.0f, 0.0f, 0.0f));
    h.player->reset_physics_interpolation();
    h.player->head->reset_physics_interpolation();
    h.tree.step(0.0);
    EXPECT_LT(glm::length(h.preview().path().front() - (before + glm::vec3(2.0f, 0.0f, 0.0f))), 1e-4f);
    const glm::vec3 first = h.preview().dots()[0]->global_position();
    EXPECT_EQ(h.preview().dots()[0]->global_transform_interpolated().origin, first);
    EXPECT_FALSE(h.preview().is_physics_interpolated());
    EXPECT_FALSE(h.preview().dots()[0]->is_physics_interpolated());
}

} // namespace
