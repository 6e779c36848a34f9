// A soldier puppet's death, on a headless floor: the corpse and its push, the fall search, the
// dropped gun, what a dead soldier ignores, the timeline to the fade and the freeing, frees from
// outside at any moment, and the sounds (the thud among them) through a real Sfx.
#include "enemy_fixture.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "engine/io/user_data.h"
#include "engine/render/material.h"
#include "game/sfx/sfx.h"

#include <cmath>
#include <filesystem>

using namespace enemy_test;

namespace {

RigidBody3D* only(Range& r, std::string_view name) {
    auto found = r.found<RigidBody3D>(name);
    EXPECT_EQ(found.size(), 1u) << name;
    return found.empty() ? nullptr : found.front();
}

// Kills a soldier standing at the origin facing -z after one sample.
Enemy* killed(Range& r, glm::vec3 dir, bool headshot, const std::function<void(Enemy&)>& setup = {},
              const Sample& s = {}) {
    Enemy* e = r.soldier(setup);
    s.apply(e);
    r.run(DT);
    e->net_die(dir, headshot);
    return e;
}

std::vector<glm::vec3> box_sizes(const Node* body) {
    std::vector<glm::vec3> out;
    for (const auto& c : body->children())
        if (auto* cs = dynamic_cast<CollisionShape3D*>(c.get()))
            if (auto* b = cs->shape_as<BoxShape>()) out.push_back(b->size());
    return out;
}

} // namespace

TEST(EnemyDeath, TheKillTurnsTheSoldierIntoAPushedCorpse) {
    struct Case {
        const char* name;
        bool headshot, heavy;
        float speed, spin, k;
    };
    for (const Case& c :
         {Case{"body shot", false, false, 1.6f, 2.4f, 1.0f}, Case{"headshot", true, false, 2.2f, 3.2f, 1.0f},
          Case{"heavy", false, true, 1.6f, 2.4f, Enemy::HEAVY_SCALE}}) {
        SCOPED_TRACE(c.name);
        Range r;
        Sample s;
        s.pos = {0.0f, 0.0f, 0.0f};
        s.crouch = 1.0f;
        Enemy* e = killed(
            r, {3.0f, 0.5f, 0.0f}, c.headshot, [&](Enemy& x) { x.heavy = c.heavy; }, s);
        EXPECT_EQ(e->state, Enemy::State::DEAD);
        EXPECT_EQ(e->collision_layer(), 0u);
        EXPECT_EQ(e->collision_mask(), uint32_t(GameTables::LAYER_WORLD));
        RigidBody3D* corpse = only(r, "Corpse");
        ASSERT_NE(corpse, nullptr);
        EXPECT_EQ(corpse->collision_layer(), uint32_t(GameTables::LAYER_DEBRIS));
        EXPECT_EQ(corpse->collision_mask(), uint32_t(GameTables::LAYER_WORLD | GameTables::LAYER_DEBRIS));
        EXPECT_FLOAT_EQ(corpse->mass(), 70.0f);
        EXPECT_TRUE(corpse->is_continuous_collision_detection());
        EXPECT_FLOAT_EQ(corpse->angular_damp(), 1.5f);
        EXPECT_FLOAT_EQ(corpse->linear_damp(), 0.4f);
        EXPECT_FLOAT_EQ(corpse->friction(), 1.0f);
        EXPECT_FLOAT_EQ(corpse->bounce(), 0.05f);
        EXPECT_TRUE(near3(corpse->center_of_mass(), {0.0f, 0.95f * c.k, 0.0f}));
        const auto sizes = box_sizes(corpse);
        ASSERT_EQ(sizes.size(), 2u);
        EXPECT_TRUE(near3(sizes[0], glm::vec3(0.64f, 1.45f, 0.32f) * c.k));
        EXPECT_TRUE(near3(sizes[1], glm::vec3(0.3f) * c.k));
        EXPECT_TRUE(near3(corpse->global_position(), {0.0f, 0.02f, 0.0f}));
        // The model rides the corpse, its legs straight again and the upper body back at the hip.
        auto* model = corpse->get_node_as<Node3D>("Model");
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(e->get_node("Model"), nullptr);
        EXPECT_EQ(e->model, nullptr);
        EXPECT_FLOAT_EQ(model->position().y, 0.0f);
        EXPECT_TRUE(near3(model->get_node_as<Node3D>("Upper")->position(), {0.0f, 0.92f, 0.0f}));
        EXPECT_TRUE(near3(model->get_node_as<Node3D>("RightHip")->position(), {0.12f, 0.92f, 0.0f}));
        // Limp arms hang from the shoulders.
        auto* upper = model->get_node_as<Node3D>("Upper");
        const glm::vec3 shoulder =
            upper->get_node_as<Node3D>("Chest")->transform().xform({0.3f, 0.58f, 0.0f});
        EXPECT_TRUE(near3(upper->get_node_as<Node3D>("RightHand")->position(),
                          shoulder + glm::vec3(0.08f, -0.58f, 0.08f), 1e-4f));
        // Pushed along the kill's horizontal direction, toppling toward it with a little spin.
        EXPECT_TRUE(near3(corpse->linear_velocity(), {c.speed, 0.0f, 0.0f}, 1e-4f));
        const glm::vec3 w = corpse->angular_velocity();
        EXPECT_NEAR(w.x, 0.0f, 1e-4f);
        EXPECT_NEAR(w.z, -c.spin, 1e-4f);
        EXPECT_LE(std::fabs(w.y), 0.6f);
        // It comes down flat within a few seconds.
        r.run(3.0);
        EXPECT_LT(corpse->global_transform().basis[1].y, 0.3f);
        EXPECT_LT(corpse->global_position().y, 0.5f);
    }
}

TEST(EnemyDeath, ADeadSoldierIgnoresEverything) {
    Range r;
    Enemy* e = killed(r, {1.0f, 0.0f, 0.0f}, false);
    const glm::vec3 where = e->global_position();
    Sample s;
    s.pos = {9.0f, 0.0f, 9.0f};
    s.weapon = "knife_combat";
    s.apply(e);
    EXPECT_TRUE(near3(e->global_position(), where));
    e->net_fired({0.0f, 0.0f, -30.0f}, "shot");
    EXPECT_TRUE(r.found<MeshInstance3D>("Tracer").empty());
    e->net_swung(true);
    EXPECT_FLOAT_EQ(e->_swing, 0.0f);
    EXPECT_FALSE(e->take_damage(10.0, {1.0f, 0.0f, 0.0f}, true));
    e->net_die({-1.0f, 0.0f, 0.0f}, true);
    EXPECT_EQ(r.found<RigidBody3D>("Corpse").size(), 1u);
    EXPECT_EQ(r.found<RigidBody3D>("DroppedGun").size(), 1u);
    // Headshot questions still have an answer, long after the model left.
    EXPECT_FALSE(e->is_headshot(where + glm::vec3(0.0f, 1.0f, 0.0f)));
}

TEST(EnemyDeath, TheFallSearchTakesTheFirstDirectionWithRoom) {
    const glm::vec3 want(1.0f, 0.0f, 0.0f);
    const float s45 = std::sqrt(0.5f);
    struct Case {
        const char* name;
        std::vector<std::pair<glm::vec3, glm::vec3>> walls; // size, centre
        glm::vec3 expect;
    };
    const glm::vec3 ew(0.2f, 3.0f, 8.0f), ns(8.0f, 3.0f, 0.2f);
    const Case cases[] = {
        {"open floor", {}, want},
        {"wall ahead", {{ew, {1.0f, 1.5f, 0.0f}}}, {0.0f, 0.0f, -1.0f}},
        {"wall ahead and to the left",
         {{ew, {1.0f, 1.5f, 0.0f}}, {ns, {0.0f, 1.5f, -1.0f}}},
         {0.0f, 0.0f, 1.0f}},
        {"room only behind",
         {{ew, {1.0f, 1.5f, 0.0f}}, {ns, {0.0f, 1.5f, -1.0f}}, {ns, {0.0f, 1.5f, 1.0f}}},
         {-1.0f, 0.0f, 0.0f}},
        {"boxed in, most room behind",
         {{ew, {1.0f, 1.5f, 0.0f}},
          {ns, {0.0f, 1.5f, -1.0f}},
          {ns, {0.0f, 1.5f, 1.0f}},
          {ew, {-1.5f, 1.5f, 0.0f}}},
         {-1.0f, 0.0f, 0.0f}},
        {"a square room: the first diagonal reaches farthest",
         {{ew, {1.0f, 1.5f, 0.0f}},
          {ew, {-1.0f, 1.5f, 0.0f}},
          {ns, {0.0f, 1.5f, -1.0f}},
          {ns, {0.0f, 1.5f, 1.0f}}},
         {s45, 0.0f, -s45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Range r;
        for (const auto& [size, centre] : c.walls) r.wall(size, centre);
        auto& space = r.level->world_3d()->ext<PhysicsSpace>();
        const glm::vec3 d = Enemy::_fall_direction(space, {0.0f, 0.0f, 0.0f}, want);
        EXPECT_TRUE(near3(d, c.expect, 1e-4f)) << str(d);
    }
    // A headshot kill beside a wall: the corpse falls into the room.
    Range r;
    r.wall(ew, {1.0f, 1.5f, 0.0f});
    killed(r, {1.0f, 0.0f, 0.0f}, true);
    RigidBody3D* corpse = only(r, "Corpse");
    ASSERT_NE(corpse, nullptr);
    EXPECT_TRUE(near3(corpse->linear_velocity(), {0.0f, 0.0f, -2.2f}, 1e-4f));
}

TEST(EnemyDeath, TheHeldWeaponDropsOnlyWhenItShould) {
    struct Case {
        const char* name;
        bool drops;
        std::string weapon;
        bool expect;
    };
    const Case cases[] = {
        {"a player's rifle", true, "rifle", true},
        {"a player's knife", true, "knife_karambit", true},
        {"a bot", false, "rifle", false},
        {"empty hands", true, "fists", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Range r;
        Sample s;
        s.weapon = c.weapon;
        Enemy* e = r.soldier([&](Enemy& x) { x.drops_gun = c.drops; });
        r.drive(e, s, 0.5);
        Transform3D held;
        if (e->_rifle) held = e->_rifle->global_transform();
        e->net_die({0.0f, 0.0f, 1.0f}, false);
        const auto guns = r.found<RigidBody3D>("DroppedGun");
        ASSERT_EQ(guns.size(), c.expect ? 1u : 0u);
        if (!c.expect) continue;
        RigidBody3D* gun = guns[0];
        EXPECT_EQ(gun->collision_layer(), uint32_t(GameTables::LAYER_DEBRIS));
        EXPECT_EQ(gun->collision_mask(), uint32_t(GameTables::LAYER_WORLD | GameTables::LAYER_DEBRIS));
        EXPECT_FLOAT_EQ(gun->mass(), 3.0f);
        EXPECT_FLOAT_EQ(gun->bounce(), 0.15f);
        // Where the held model was, at the model's own size (a knife's grip scale left out).
        EXPECT_TRUE(near3(gun->global_position(), held.origin, 1e-4f));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(glm::length(gun->global_transform().basis[i]), 1.0f, 1e-4f);
        ASSERT_EQ(gun->child_count() > 0, true);
        Node* model = nullptr;
        int boxes = 0;
        for (const auto& child : gun->children()) {
            if (auto* cs = dynamic_cast<CollisionShape3D*>(child.get())) {
                const glm::vec3 size = cs->shape_as<BoxShape>()->size();
                EXPECT_GE(std::min(size.x, std::min(size.y, size.z)), 0.012f - 1e-6f);
                ++boxes;
            } else {
                model = child.get();
            }
        }
        EXPECT_GT(boxes, 0);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->get_meta("gun").as_string(), c.weapon);
        EXPECT_TRUE(near3(gun->linear_velocity(), {0.0f, 1.6f, 2.0f}, 1e-4f));
        // The corpse and its gun pass through each other for half a second.
        RigidBody3D* corpse = only(r, "Corpse");
        ASSERT_EQ(corpse->collision_exceptions().size(), 1u);
        r.run(0.45);
        EXPECT_EQ(corpse->collision_exceptions().size(), 1u);
        r.run(0.1);
        EXPECT_TRUE(corpse->collision_exceptions().empty());
        // It lands and comes to rest on the floor (or on its soldier).
        r.run(2.0);
        EXPECT_LT(glm::length(gun->linear_velocity()), 0.05f);
        EXPECT_LT(gun->global_position().y, 0.6f);
        EXPECT_GT(gun->global_position().y, -0.05f);
    }
}

TEST(EnemyDeath, TheTimelineFadesAndFreesOnTime) {
    Range r;
    Enemy* e = killed(r, {1.0f, 0.0f, 0.0f}, false);
    WeakRef<Enemy> soldier(e);
    WeakRef<RigidBody3D> corpse(only(r, "Corpse"));
    WeakRef<RigidBody3D> gun(only(r, "DroppedGun"));
    const auto materials = e->_materials;
    auto alpha = [&] { return materials[0]->albedo_color.a; };
    double t = DT;
    auto until = [&](double at) {
        r.run(at - t);
        t = at;
    };
    until(5.1);
    ASSERT_TRUE(soldier && corpse && gun);
    EXPECT_FALSE(corpse->is_frozen());
    EXPECT_EQ(materials[0]->transparency, Transparency::Opaque);
    EXPECT_FLOAT_EQ(alpha(), 1.0f);
    until(5.2);
    EXPECT_TRUE(corpse->is_frozen());
    for (const auto& m : materials) EXPECT_EQ(m->transparency, Transparency::AlphaBlend);
    EXPECT_LT(alpha(), 1.0f);
    until(5.65);
    EXPECT_NEAR(alpha(), 0.5f, 0.03f);
    EXPECT_FLOAT_EQ(e->_visor_material->albedo_color.a, 1.0f); // the visor stays lit
    until(6.1);
    EXPECT_TRUE(soldier && corpse);
    until(6.2);
    EXPECT_FALSE(soldier);
    EXPECT_FALSE(corpse);
    // The dropped gun lives out its own timeline: frozen at 6.5 s, shrunk and gone by 6.9 s.
    ASSERT_TRUE(gun);
    EXPECT_FALSE(gun->is_frozen());
    until(6.6);
    ASSERT_TRUE(gun);
    EXPECT_TRUE(gun->is_frozen());
    until(6.85);
    EXPECT_TRUE(gun);
    until(7.0);
    EXPECT_FALSE(gun);
    // The match client's own free, 12 s after the kill, finds nothing to free.
    if (Enemy* late = soldier.get()) late->queue_free();
    r.run(0.1);
}

TEST(EnemyDeath, FreesFromOutsideNeverMeetAStalePointer) {
    struct Case {
        const char* name;
        double at; // seconds after the kill
        bool soldier_first;
    };
    const Case cases[] = {
        {"soldier freed at once", 0.0, true},         {"soldier freed before the first push", 0.7, true},
        {"soldier freed while fading", 5.5, true},    {"corpse freed before the pushes", 0.3, false},
        {"corpse freed during the rest", 3.0, false}, {"corpse freed while fading", 5.4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Range r;
        Enemy* e = killed(r, {1.0f, 0.0f, 0.0f}, false);
        e->net_fired({0.0f, 0.0f, -10.0f}, "shot"); // ignored, but try the flash timer anyway
        WeakRef<Enemy> soldier(e);
        WeakRef<RigidBody3D> corpse(only(r, "Corpse"));
        WeakRef<RigidBody3D> gun(only(r, "DroppedGun"));
        r.run(c.at);
        if (c.soldier_first)
            soldier->queue_free(); // the match client dropping a player who left
        else
            corpse->queue_free();
        r.run(2 * DT); // a corpse left behind goes at the end of the frame its soldier left
        if (c.soldier_first) {
            EXPECT_FALSE(soldier);
            EXPECT_FALSE(corpse) << "the corpse goes with its soldier";
        } else {
            EXPECT_TRUE(soldier);
            EXPECT_FALSE(corpse);
        }
        // Timers, tweens and pushes run out without their objects; the soldier still frees itself.
        r.run(7.5 - c.at);
        EXPECT_FALSE(soldier);
        EXPECT_FALSE(gun);
    }
    // The whole level closing mid-fall takes everything with it.
    Range r;
    killed(r, {1.0f, 0.0f, 0.0f}, true);
    r.run(0.5);
    r.level->queue_free();
    r.run(3.0);
}

TEST(EnemyDeath, SoundsPlayUnderTheLevelAndTheCorpseThudsOnce) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvel_enemy_XXXXXX").string();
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
        using orvel::Sound;

        // A remote shot plays its gun's sound at the muzzle; a knife swing its slash.
        Enemy* shooter = r.soldier();
        Sample s;
        s.pos = {-20.0f, 0.0f, 0.0f};
        s.apply(shooter);
        shooter->net_fired({-20.0f, 1.0f, -20.0f}, "shotgun");
        EXPECT_EQ(count(Sound::Shotgun, -1.0f), 1);
        s.weapon = "knife_combat";
        r.drive(shooter, s, 0.5);
        shooter->net_swung(false);
        EXPECT_EQ(count(Sound::KnifeSlash, -4.0f), 1);

        // A soldier shot down on open floor thuds once as it goes down.
        killed(r, {1.0f, 0.0f, 0.0f}, false);
        r.run(3.0);
        EXPECT_EQ(count(Sound::Thud, -2.0f), 1);

        // One that slumps without turning touches the floor silently; pushed over at 1 s it hits
        // the wall beside it turning fast, and that contact thuds -- once.
        const glm::vec3 at(20.0f, 0.0f, 0.0f);
        const glm::vec3 ew(0.2f, 3.0f, 4.0f), ns(4.0f, 3.0f, 0.2f);
        r.wall(ew, at + glm::vec3(0.9f, 1.5f, 0.0f));
        r.wall(ew, at + glm::vec3(-0.9f, 1.5f, 0.0f));
        r.wall(ns, at + glm::vec3(0.0f, 1.5f, 0.9f));
        r.wall(ns, at + glm::vec3(0.0f, 1.5f, -0.9f));
        Sample there;
        there.pos = at;
        Enemy* boxed = r.soldier([](Enemy& x) { x.drops_gun = false; });
        there.apply(boxed);
        r.run(DT);
        boxed->net_die({1.0f, 0.0f, 0.0f}, false);
        RigidBody3D* corpse = nullptr;
        for (RigidBody3D* c : r.found<RigidBody3D>("Corpse"))
            if (glm::length(c->global_position() - at) < 1.0f) corpse = c;
        ASSERT_NE(corpse, nullptr);
        corpse->set_linear_velocity(glm::vec3(0.0f));
        corpse->set_angular_velocity(glm::vec3(0.0f));
        r.run(0.9);
        EXPECT_EQ(count(Sound::Thud, -2.0f), 1) << "a slow touch does not thud";
        EXPECT_GT(corpse->global_transform().basis[1].y, 0.95f) << "still standing before the push";
        r.run(2.0);
        EXPECT_LT(corpse->global_transform().basis[1].y, 0.95f) << "pushed over";
        EXPECT_EQ(count(Sound::Thud, -2.0f), 2);
    }
    engine::set_log_sink({});
    engine::set_user_data_dir("");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
