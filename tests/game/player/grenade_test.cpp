// The grenade: its integrator against bounces worked out by hand, and the thrown node -- its
// clinks, tumble, explosion, shake and the timeout of a copy whose explosion never comes.
#include "engine/audio/audio_player_3d.h"
#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "engine/io/user_data.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game_tables.h"
#include "game/player/grenade.h"
#include "game/player/player.h"
#include "game/sfx/sfx.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using orvel::GameTables;
using orvel::Grenade;

namespace {

// A level with a floor whose top is y = 0 and a wall whose face is x = 1 (facing -x).
struct Range {
    Range() {
        tree.set_physics_ticks_per_second(64);
        level = static_cast<Node3D*>(tree.set_current_scene(std::make_unique<Node3D>("Level")));
        box({40.0f, 1.0f, 40.0f}, {0.0f, -0.5f, 0.0f}, GameTables::LAYER_WORLD);
        box({1.0f, 4.0f, 40.0f}, {1.5f, 2.0f, 0.0f}, GameTables::LAYER_WORLD);
    }
    StaticBody3D* box(glm::vec3 size, glm::vec3 centre, uint32_t layer) {
        auto* b = level->add_new<StaticBody3D>("Box");
        b->set_position(centre);
        b->set_collision_layer(layer);
        b->set_collision_mask(0);
        b->add_new<CollisionShape3D>(BoxShape::make(size));
        return b;
    }
    PhysicsSpace& space() { return level->world_3d()->ext<PhysicsSpace>(); }
    Grenade* throw_one(glm::vec3 at, glm::vec3 velocity, bool visual_only = true, double fuse = 3.0) {
        auto g = std::make_unique<Grenade>();
        g->visual_only = visual_only;
        g->fuse = fuse;
        g->level = level;
        Grenade* made = level->add(std::move(g));
        made->set_global_position(at);
        made->velocity = velocity;
        return made;
    }
    void run(double seconds) {
        const int n = int(std::lround(seconds * tree.physics_ticks_per_second()));
        for (int i = 0; i < n; ++i) tree.step(1.0 / tree.physics_ticks_per_second());
    }
    SceneTree tree;
    Node3D* level = nullptr;
};

void expect_near(glm::vec3 got, glm::vec3 want, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " axis " << i;
}
void expect_step(const Grenade::Step& s, glm::vec3 pos, glm::vec3 vel, bool bounced) {
    expect_near(s.position, pos, "position");
    expect_near(s.velocity, vel, "velocity");
    EXPECT_EQ(s.bounced, bounced);
}

// One step of 0.01 s each. Worked out by hand: gravity, then drag (x 0.9995), the ray to the next
// point plus 6 cm along the motion, and at a hit the part along the surface x 0.72 and the part
// into it reflected x 0.38, the grenade put 6 cm off the hit.
TEST(GrenadeStep, BouncesWorkedOutByHand) {
    struct Case {
        const char* name;
        glm::vec3 pos, vel;
        glm::vec3 want_pos, want_vel;
        bool bounced;
    };
    const Case cases[] = {
        // Straight down at 10 m/s: -10.098 x 0.9995 = -10.092951 comes back up at 3.835321.
        {"floor", {0, 0.1f, 0}, {0, -10, 0}, {0, 0.06f, 0}, {0, 3.835321f, 0}, true},
        // Leaving a floor below 0.8 m/s: at rest.
        {"slow onto the floor", {0, 0.07f, 0}, {0, -1.5f, 0}, {0, 0.06f, 0}, {0, 0, 0}, true},
        {"glancing off the floor",
         {0, 0.07f, 0},
         {3, -4, 0},
         {0.051245f, 0.06f, 0},
         {2.15892f, 1.556461f, 0},
         true},
        {"into the wall", {0.9f, 1, 0}, {5, 0, 0}, {0.94f, 0.99804f, 0}, {-1.89905f, -0.070525f, 0}, true},
        // Slow, but a wall never stops it: only surfaces facing up do.
        {"slowly into the wall",
         {0.95f, 1, 0},
         {1, 0, 0},
         {0.94f, 0.9951f, 0},
         {-0.37981f, -0.070525f, 0},
         true},
        // At rest on the floor: it falls a little, meets the floor and is put back, still.
        {"resting", {0, 0.06f, 0}, {0, 0, 0}, {0, 0.06f, 0}, {0, 0, 0}, true},
        {"in the air", {0, 2, 0}, {1, 0, 0}, {0.009995f, 1.99902f, 0}, {0.9995f, -0.097951f, 0}, false},
    };
    Range r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_step(Grenade::step(r.space(), c.pos, c.vel, 0.01f), c.want_pos, c.want_vel, c.bounced);
    }
}

// Into the corner of the floor and the wall: the floor first, then the wall, then free again.
TEST(GrenadeStep, ACornerBouncesOffBothSurfaces) {
    Range r;
    struct Want {
        glm::vec3 pos, vel;
        bool bounced;
    };
    const Want want[] = {
        {{0.997786f, 0.06f, 0}, {2.15892f, 1.176651f, 0}, true},
        {{0.94f, 0.061106f, 0}, {-0.819979f, 0.776241f, 0}, true},
        {{0.931804f, 0.067885f, 0}, {-0.819569f, 0.677902f, 0}, false},
    };
    glm::vec3 p(0.93f, 0.07f, 0.0f), v(3.0f, -3.0f, 0.0f);
    for (const Want& w : want) {
        const Grenade::Step s = Grenade::step(r.space(), p, v, 0.01f);
        expect_step(s, w.pos, w.vel, w.bounced);
        p = s.position;
        v = s.velocity;
    }
    // Left alone it rattles into the corner without ever going into either surface, and rests
    // there on the floor.
    for (int i = 0; i < 400; ++i) {
        const Grenade::Step s = Grenade::step(r.space(), p, v, 1.0f / 64.0f);
        p = s.position;
        v = s.velocity;
        ASSERT_GT(p.y, 0.01f) << "step " << i;
        ASSERT_LT(p.x, 0.99f) << "step " << i;
    }
    EXPECT_EQ(v, glm::vec3(0.0f));
    EXPECT_NEAR(p.y, 0.06f, 1e-3f);
    EXPECT_LE(p.x, 0.94f + 1e-3f);
}

// Soldiers, the player and debris never stop a grenade: only level geometry does.
TEST(GrenadeStep, PassesThroughEverythingButTheLevel) {
    Range r;
    const Grenade::Step open = Grenade::step(r.space(), {-5, 1, 0}, {8, 0, 0}, 0.05f);
    for (uint32_t layer : {GameTables::LAYER_PLAYER, GameTables::LAYER_ENEMY, GameTables::LAYER_DEBRIS}) {
        SCOPED_TRACE(layer);
        StaticBody3D* body = r.box({0.5f, 2.0f, 2.0f}, {-4.8f, 1.0f, 0.0f}, layer);
        const Grenade::Step s = Grenade::step(r.space(), {-5, 1, 0}, {8, 0, 0}, 0.05f);
        EXPECT_FALSE(s.bounced);
        EXPECT_EQ(s.position, open.position);
        body->free();
    }
}

TEST(Grenade, FliesBouncesAndComesToRestOnTheFloor) {
    Range r;
    Grenade* g = r.throw_one({-5.0f, 1.5f, 0.0f}, {0.0f, -10.0f, 0.0f});
    r.tree.step(0.0);
    EXPECT_TRUE(g->is_in_group("grenade"));
    ASSERT_NE(g->_model, nullptr) << "the frag's model";
    EXPECT_FLOAT_EQ(g->_model->scale().x, Grenade::MODEL_SCALE);
    for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::fabs(g->_spin[axis]), Grenade::MAX_SPIN);

    float peak_after_bounce = 0.0f;
    bool bounced = false;
    for (int i = 0; i < 64 * 2; ++i) {
        r.tree.step(1.0 / 64.0);
        if (g->velocity.y > 0.0f) bounced = true;
        if (bounced) peak_after_bounce = std::max(peak_after_bounce, g->global_position().y);
    }
    EXPECT_TRUE(bounced);
    EXPECT_GT(peak_after_bounce, 0.2f);
    EXPECT_EQ(g->velocity, glm::vec3(0.0f)) << "at rest after 2 s";
    EXPECT_NEAR(g->global_position().y, Grenade::BODY_RADIUS, 1e-4f);
    // At rest the model stops tumbling.
    const glm::vec3 turned = g->_model->rotation();
    r.run(0.25);
    EXPECT_EQ(g->_model->rotation(), turned);
}

// A copy whose explosion never comes lives fuse + 1.5 s and goes without a blast; a grenade the
// match client keeps itself (not visual_only) and the warm-up's grenade (no physics step) stay.
TEST(Grenade, AVisualCopyGoesAtItsFusePlusOneAndAHalfSeconds) {
    Range r;
    WeakRef<Grenade> copy(r.throw_one({0, 0.06f, -5}, glm::vec3(0.0f), true, 1.0));
    WeakRef<Grenade> kept(r.throw_one({0, 0.06f, -6}, glm::vec3(0.0f), false, 1.0));
    Grenade* still = r.throw_one({0, 1.0f, -7}, glm::vec3(0.0f), true, 0.0);
    still->set_physics_process(false);
    r.run(2.45);
    EXPECT_TRUE(copy.get());
    r.run(0.1);
    EXPECT_FALSE(copy.get());
    EXPECT_TRUE(kept.get());
    EXPECT_EQ(still->global_position(), glm::vec3(0, 1.0f, -7)) << "the warm-up's grenade never moves";
    for (const auto& c : r.level->children()) EXPECT_NE(c->name().substr(0, 8), "Fireball");
}

TEST(Grenade, ShakeFallsWithDistance) {
    struct Case {
        double distance, shake;
    };
    for (const Case& c :
         {Case{0.0, 1.2}, Case{4.4, 1.2}, Case{11.0, 0.9}, Case{22.0, 0.4}, Case{30.8, 0.0}, Case{50.0, 0.0}})
        EXPECT_NEAR(Grenade::shake_at(c.distance), c.shake, 1e-9) << c.distance;
}

// The blast plays and shows where the server says, shakes every player by its distance and
// frees the grenade; bounces from above 2 m/s clink, a resting grenade stays silent.
TEST(Grenade, ClinksExplodesAndShakesThePlayers) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvel_grenade_XXXXXX").string();
    const std::string dir = mkdtemp(tmpl.data());
    engine::set_user_data_dir(dir);
    engine::set_log_sink([](LogLevel, std::string_view) {});
    {
        AudioServer server{{.device = AudioDeviceKind::Offline}};
        Range r;
        auto* sfx = r.tree.root()->add_new<orvel::Sfx>();
        ASSERT_TRUE(sfx->clips_ready());
        std::vector<WeakRef<AudioPlayer3D>> players;
        r.tree.node_added.connect([&](Node* n) {
            if (auto* p = dynamic_cast<AudioPlayer3D*>(n)) players.emplace_back(p);
        });
        auto count = [&](orvel::Sound sound, float db) {
            int n = 0;
            for (const auto& w : players) {
                AudioPlayer3D* p = w.get();
                if (!p || p->parent() != r.level) continue;
                for (const auto& clip : sfx->clips(sound))
                    if (p->clip() == clip && std::fabs(p->volume_db() - db) < 1e-4f) {
                        ++n;
                        break;
                    }
            }
            return n;
        };

        Grenade* g = r.throw_one({-5.0f, 1.0f, 0.0f}, {0.0f, -10.0f, 0.0f});
        r.run(0.2);
        EXPECT_EQ(count(orvel::Sound::Clink, -6.0f), 1) << "the first bounce";
        r.run(2.0);
        const int clinks = count(orvel::Sound::Clink, -6.0f);
        EXPECT_GE(clinks, 1);
        r.run(1.0);
        EXPECT_EQ(count(orvel::Sound::Clink, -6.0f), clinks) << "silent at rest";

        auto* near = r.level->add_new<orvel::Player>();
        auto* far = r.level->add_new<orvel::Player>();
        near->set_global_position({6.0f, 0.0f, 0.0f});
        far->set_global_position({-5.0f, 0.0f, -40.0f});
        r.tree.step(0.0);
        near->_shake = far->_shake = 0.0;
        WeakRef<Grenade> ref(g);
        g->explode_at({0.0f, 0.0f, 0.0f});
        EXPECT_NEAR(near->_shake, 1.4 - 6.0 / 22.0, 1e-6);
        EXPECT_EQ(far->_shake, 0.0);
        EXPECT_EQ(count(orvel::Sound::Explosion, 6.0f), 1);
        bool fireball = false;
        for (const auto& c : r.level->children())
            if (auto* n = dynamic_cast<Node3D*>(c.get()); n && c->name().starts_with("Fireball"))
                fireball = glm::length(n->global_position()) < 1e-4f;
        EXPECT_TRUE(fireball) << "the blast shows at the server's point, not where the grenade lay";
        r.tree.step(0.0);
        EXPECT_FALSE(ref.get());
    }
    engine::set_log_sink({});
    engine::set_user_data_dir("");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
