// Combat effects, stepped headless: what each call builds under its parent, with which settings,
// and when every piece frees itself.
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/render/cpu_particles_3d.h"
#include "engine/render/decal.h"
#include "engine/render/image.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/texture.h"
#include "engine/scene/scene_tree.h"
#include "game/look/effects.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace engine;
using orvel::Effects;

namespace {

// Calls the Effects functions on a small scene tree with no renderer, reads back the nodes they
// add, then steps the tree to see those nodes animate and free themselves. Time moves only through
// Level::run_until, in steps of DT, so an event can be placed no more finely than one step of
// about 8.3 ms, which is why the timing checks allow at least that much. The timing tests follow
// one order: create the effect, register the node with Level::watch, run the clock, then compare
// the time recorded in gone. A test builds its own Level, but the random generator is global, so a
// test that seeds it has to randomize it again.
constexpr double DT = 1.0 / 120.0;

// Compares by distance, so eps bounds the error of the whole vector and not of each component. A
// NaN in either vector makes the comparison false and the check fails.
bool near3(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    return glm::length(a - b) <= eps;
}

std::string str(glm::vec3 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// A scene tree with one parent node for the effects and a simulated clock beside it. The tree owns
// the nodes; level and the pointers the helpers return are plain observers, and they dangle once
// an effect has freed itself.
struct Level {
    SceneTree tree;
    Node3D* level = nullptr;
    double time = 0.0;

    Level() { level = tree.root()->add_new<Node3D>("Level"); }

    // Runs whole steps until the clock reaches or passes t, so it can overshoot: run_until(0.04)
    // takes 5 steps and stops at 0.0417. The 1e-9 absorbs rounding in the summed time, which could
    // otherwise add a step when t is a multiple of DT. A t already passed does nothing.
    void run_until(double t) {
        while (time + 1e-9 < t) {
            tree.step(DT);
            time += DT;
        }
    }

    // Looks at direct children only and filters by both type and name prefix, keeping child order,
    // so index 0 is the first match under the level. The default empty prefix filters by type
    // alone.
    template <class T> std::vector<T*> children(std::string_view prefix = {}) const {
        std::vector<T*> out;
        for (const auto& c : level->children())
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->name().starts_with(prefix)) out.push_back(t);
        return out;
    }
    // Reports a wrong count but carries on, because a gtest ASSERT cannot be used in a function
    // that returns a value. It returns null for no match, so callers have to check the pointer
    // before using it; with several matches they get the first.
    template <class T> T* only(std::string_view prefix) const {
        auto v = children<T>(prefix);
        EXPECT_EQ(v.size(), 1u) << prefix;
        return v.empty() ? nullptr : v.front();
    }

    // Records when a node leaves the tree, and lets the caller read it one last time then.
    std::map<std::string, double> gone;
    // The callback holds this and whatever at_exit captured by reference, so both must still exist
    // when the node leaves. at_exit runs while the node can still be read, which is the last
    // chance to see the final values of an animation.
    void watch(Node* n, const std::string& key, std::function<void()> at_exit = {}) {
        n->tree_exiting.connect([this, key, at_exit] {
            // run_until advances time after tree.step returns, so during a step time still holds
            // its start. Adding DT records the end of the step: a node leaving in the tenth step
            // is stored as 0.0833, not 0.075.
            gone[key] = time + DT; // the step in progress
            if (at_exit) at_exit();
        });
    }
};

// Gives null for a null material as well as for one of another type.
std::shared_ptr<StandardMaterial3D> standard(const std::shared_ptr<Material>& m) {
    return std::dynamic_pointer_cast<StandardMaterial3D>(m);
}

// Checks the basis by its properties instead of comparing whole matrices. The directions straddle
// the switch of reference axis: (0.1, 1, 0) normalizes to a y of 0.995 and uses the world's
// forward, while (0.15, -1, 0) gives 0.989 and still uses up. Without the switch, a vertical
// direction would be parallel to up and leave the side axis undefined.
TEST(Effects, OrientationRuleTurnsForwardAlongTheDirection) {
    struct Case {
        glm::vec3 dir;
        bool vertical_reference; // within ~8 degrees of vertical: the world's forward is the reference
    };
    const Case cases[] = {
        {{1, 0, 0}, false},      {{0, 0, -1}, false}, {{0.3f, -0.5f, 0.8f}, false},
        {{0, 1, 0}, true},       {{0, -1, 0}, true},  {{0.1f, 1, 0}, true}, // |dot| 0.995
        {{0.15f, -1, 0}, false},                                            // |dot| 0.989
    };
    for (const Case& c : cases) {
        const glm::vec3 d = glm::normalize(c.dir);
        const glm::mat3 b = Effects::facing(c.dir);
        // Forward is the local -z axis, so the third column is negated before it is compared.
        EXPECT_TRUE(near3(-b[2], d)) << str(c.dir) << " forward " << str(-b[2]);
        // A determinant of +1 rules out a mirrored basis, which would turn the triangles of a mesh
        // inside out.
        EXPECT_NEAR(glm::determinant(b), 1.0f, 1e-4f) << str(c.dir);
        EXPECT_NEAR(glm::dot(b[0], b[1]), 0.0f, 1e-4f) << str(c.dir);
        // The side axis is square to the reference up: level for (0, 1, 0), flat in z for (0, 0, -1).
        EXPECT_NEAR(c.vertical_reference ? b[0].z : b[0].y, 0.0f, 1e-5f) << str(c.dir);
    }
    // A zero vector cannot be normalized; the identity is expected in place of a matrix of NaNs.
    EXPECT_EQ(Effects::facing({0, 0, 0}), glm::mat3(1.0f));
}

// First tries lengths on both sides of the half-metre limit, with 0.5 itself still drawn, then
// follows two tracers through their fade.
TEST(Effects, TracersNeedHalfAMetreAndFadeOutIn80Ms) {
    struct Case {
        float length;
        size_t nodes;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{0.49f, 0}, Case{0.5f, 1}, Case{12.0f, 1}}) {
        // A new Level for each length, so that child_count sees the nodes of this one call.
        Level w;
        const glm::vec3 from(1, 1.5f, 2), dir = glm::normalize(glm::vec3(2, -1, -3));
        Effects::tracer(w.level, from, from + dir * c.length);
        ASSERT_EQ(w.level->child_count(), c.nodes) << c.length;
    }

    Level w;
    const glm::vec3 from(1, 1.5f, 2), to(4, 1, -8);
    const Color red(1, 0.2f, 0.1f);
    Effects::tracer(w.level, from, to, red);
    Effects::tracer(w.level, from, to);
    auto tracers = w.children<MeshInstance3D>("Tracer");
    ASSERT_EQ(tracers.size(), 2u);
    MeshInstance3D* t = tracers[0];
    auto box = std::dynamic_pointer_cast<BoxMesh>(t->mesh());
    ASSERT_TRUE(box);
    // The box is as long as the shot along its z axis, here the length of (3, -0.5, -10), about
    // 10.45 m. As a box mesh is centred on its origin, the node has to sit at the midpoint and
    // face the target for the ends to meet from and to.
    EXPECT_TRUE(near3(box->size(), {0.02f, 0.02f, glm::length(to - from)}));
    EXPECT_FALSE(t->cast_shadow());
    EXPECT_TRUE(near3(t->global_position(), (from + to) * 0.5f));
    EXPECT_TRUE(near3(t->forward(), glm::normalize(to - from)));
    auto m = standard(t->material_override()), m2 = standard(tracers[1]->material_override());
    ASSERT_TRUE(m && m2);
    // The fade writes the alpha of the material itself, so a shared one would make a new tracer
    // fade along with an older one.
    EXPECT_NE(m, m2) << "each tracer fades its own copy";
    EXPECT_EQ(m->albedo_color, red);
    EXPECT_EQ(m->emission, red);
    EXPECT_EQ(m2->emission, Effects::TRACER_COLOR);
    EXPECT_TRUE(m->emission_enabled);
    EXPECT_FLOAT_EQ(m->emission_energy, 4.0f);
    EXPECT_EQ(m->transparency, Transparency::AlphaBlend);

    w.watch(t, "tracer");
    w.run_until(0.04);
    // The expected alpha uses w.time and not 0.04, since the clock has overshot: 1 - 0.0417 / 0.08
    // is about 0.48.
    EXPECT_NEAR(m->albedo_color.a, 1.0 - w.time / 0.08, 1e-4) << "linear fade";
    // Nine steps end at 0.075, just before the end of the fade; the tenth, at 0.0833, is the first
    // to pass 0.08, within the one step allowed below.
    w.run_until(0.075);
    EXPECT_EQ(w.level->child_count(), 2u);
    w.run_until(0.1);
    EXPECT_EQ(w.level->child_count(), 0u);
    EXPECT_NEAR(w.gone["tracer"], 0.08, DT + 1e-9);
}

// Uses one floor and one wall so that the offset and the facing are tried along two different axes
// and signs.
TEST(Effects, BulletHolesFaceOutOfTheirSurface) {
    Level w;
    Effects::bullet_hole(w.level, {2, 0, -3}, {0, 1, 0});    // floor
    Effects::bullet_hole(w.level, {5, 1.2f, 0}, {-1, 0, 0}); // wall facing -x
    auto holes = w.children<MeshInstance3D>("BulletHole");
    ASSERT_EQ(holes.size(), 2u);
    // The quad's visible side is its +z: it must point along the normal, 5 mm off the surface.
    EXPECT_TRUE(near3(holes[0]->global_position(), {2, 0.005f, -3}));
    EXPECT_TRUE(near3(holes[0]->global_transform().basis[2], {0, 1, 0}));
    // The offset follows the normal, so for a wall facing -x it is subtracted: 5 - 0.005 = 4.995.
    EXPECT_TRUE(near3(holes[1]->global_position(), {4.995f, 1.2f, 0}));
    EXPECT_TRUE(near3(holes[1]->global_transform().basis[2], {-1, 0, 0}));
    EXPECT_FALSE(holes[0]->cast_shadow());

    auto quad = std::dynamic_pointer_cast<QuadMesh>(holes[0]->mesh());
    ASSERT_TRUE(quad);
    EXPECT_EQ(holes[0]->mesh(), holes[1]->mesh()) << "one mesh for every hole";
    EXPECT_EQ(quad->size(), glm::vec2(0.07f, 0.07f));
    // The material sits on the shared quad and not on the node, so changing it would change the
    // look of the other holes as well.
    auto mat = standard(quad->material());
    ASSERT_TRUE(mat);
    EXPECT_EQ(mat->albedo_color, Color(0.04f, 0.04f, 0.045f));
    EXPECT_EQ(mat->transparency, Transparency::Opaque);
    EXPECT_EQ(mat->shading, ShadingMode::Lit);
    EXPECT_FLOAT_EQ(mat->roughness, 1.0f);
}

// Fills the cap from two parents to show that holes are counted together wherever they hang: 10
// under the level, 10 in the room and 60 more under the level make 80.
TEST(Effects, HoleCapFreesTheOldestLivingHole) {
    Level w;
    auto* room = w.level->add_new<Node3D>("Room"); // a part of the level that goes away
    // Returns the last child, relying on a new hole being appended at the end. A weak reference is
    // kept because the test asks later whether the hole still exists, which a raw pointer could
    // not tell.
    auto hole = [](Node* parent) {
        Effects::bullet_hole(parent, {0, 1, 0}, {0, 0, 1});
        return WeakRef<Node>(parent->child(parent->child_count() - 1));
    };
    std::vector<WeakRef<Node>> oldest;
    for (int i = 0; i < 10; ++i) oldest.push_back(hole(w.level));
    for (int i = 0; i < 10; ++i) hole(room);
    for (int i = 0; i < Effects::MAX_HOLES - 20; ++i) hole(w.level);

    // The 81st frees the oldest there is, at once.
    hole(w.level);
    // No step has run since the call, so this also shows that the hole is freed immediately and
    // not queued for the next step.
    EXPECT_FALSE(oldest[0].is_valid());
    EXPECT_TRUE(oldest[1].is_valid());

    // Holes freed with their room leave the list without counting against the cap.
    room->queue_free();
    // queue_free is deferred; this step is what actually removes the room and its ten holes.
    w.run_until(DT);
    for (int i = 0; i < 10; ++i) hole(w.level);
    EXPECT_TRUE(oldest[1].is_valid()) << "70 living holes and 10 new ones are within the cap";
    hole(w.level);
    // The 80 holes left after the first eviction lost 10 with the room and gained 10, so the cap
    // is full again and one more evicts the next in age. Had the room's holes still counted,
    // oldest[1] would have gone with the first of the new ones.
    EXPECT_FALSE(oldest[1].is_valid()) << "the oldest living hole makes way";
    EXPECT_TRUE(oldest[2].is_valid());
    EXPECT_EQ(w.children<MeshInstance3D>("BulletHole").size(), size_t(Effects::MAX_HOLES));
}

// Reads the settings of a burst before the first step, then the particles themselves after it, and
// finally the time at which the node leaves.
TEST(Effects, SparksBurstAlongTheNormalAndGo) {
    Level w;
    const glm::vec3 n = glm::normalize(glm::vec3(1, 0.2f, 0));
    Effects::sparks(w.level, {3, 1, 0}, n);
    Effects::sparks(w.level, {0, 0, 0}, {0, 1, 0}, Color(0.5f, 0, 0), 20);
    // An amount of 0 must add no node at all, which is why two bursts are expected from three
    // calls.
    Effects::sparks(w.level, {0, 0, 0}, {0, 1, 0}, Effects::SPARK_COLOR, 0); // nothing to emit
    auto bursts = w.children<CPUParticles3D>("Sparks");
    ASSERT_EQ(bursts.size(), 2u);
    CPUParticles3D* p = bursts[0];
    EXPECT_EQ(p->amount, 8);
    EXPECT_EQ(bursts[1]->amount, 20);
    EXPECT_TRUE(p->one_shot);
    EXPECT_FLOAT_EQ(p->explosiveness, 1.0f);
    EXPECT_FLOAT_EQ(p->lifetime, 0.35f);
    EXPECT_FLOAT_EQ(p->spread, 40.0f);
    EXPECT_FLOAT_EQ(p->initial_velocity_min, 2.0f);
    EXPECT_FLOAT_EQ(p->initial_velocity_max, 5.0f);
    EXPECT_EQ(p->gravity, glm::vec3(0, -12, 0));
    EXPECT_FLOAT_EQ(p->scale_min, 0.6f);
    EXPECT_FLOAT_EQ(p->scale_max, 1.4f);
    EXPECT_FALSE(p->local_coords);
    EXPECT_TRUE(near3(p->global_position(), {3, 1, 0}));
    // Transforms the local point one unit along -z and subtracts the origin, which leaves the
    // emission direction in world space.
    EXPECT_TRUE(near3(p->to_global({0, 0, -1}) - p->global_position(), n)) << "emits along its -z";

    auto cube = std::dynamic_pointer_cast<BoxMesh>(p->mesh);
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->size(), glm::vec3(0.025f));
    EXPECT_EQ(p->mesh, bursts[1]->mesh) << "one spark cube for every burst";
    auto m = standard(p->material_override), m2 = standard(bursts[1]->material_override);
    ASSERT_TRUE(m && m2);
    EXPECT_EQ(m->emission, Effects::SPARK_COLOR);
    EXPECT_EQ(m2->emission, Color(0.5f, 0, 0));
    EXPECT_FLOAT_EQ(m->emission_energy, 2.0f);

    // All at once, inside a 40-degree cone, at 2 to 5 m/s.
    w.run_until(DT);
    ASSERT_EQ(p->alive_count(), 8u);
    for (const Particle& q : p->particles()) {
        const float speed = glm::length(q.velocity);
        EXPECT_GE(speed, 1.95f);
        EXPECT_LE(speed, 5.05f);
        EXPECT_LE(rad_to_deg(std::acos(glm::dot(q.velocity / speed, n))), 41.0f);
        EXPECT_GE(q.scale, 0.6f);
        EXPECT_LE(q.scale, 1.4f);
    }
    w.watch(p, "sparks");
    w.run_until(0.3);
    EXPECT_EQ(w.children<CPUParticles3D>("Sparks").size(), 2u);
    w.run_until(0.5);
    EXPECT_TRUE(w.children<CPUParticles3D>("Sparks").empty());
    // Allows three steps around the 0.35 s lifetime, wider than for the tweened effects, because
    // the burst node goes after its particles have died.
    EXPECT_NEAR(w.gone["sparks"], 0.35, 3 * DT);
}

// Checks each piece as built, then samples the animations at 0.25 s, reads their end values as the
// nodes leave, and last waits for the scorch.
TEST(Effects, ExplosionPiecesScaleWithTheRadiusAndFreeOnTime) {
    Level w;
    const glm::vec3 at(4, 0, -6);
    const float r = 3.0f;
    Effects::explosion(w.level, at, r);

    auto bursts = w.children<CPUParticles3D>("Sparks");
    ASSERT_EQ(bursts.size(), 2u);
    // Two bursts share the name, so they are told apart by child order: the larger one comes
    // first.
    EXPECT_EQ(bursts[0]->amount, 60);
    EXPECT_EQ(standard(bursts[0]->material_override)->emission, Color(1.0f, 0.6f, 0.2f));
    EXPECT_EQ(bursts[1]->amount, 36);
    EXPECT_EQ(standard(bursts[1]->material_override)->emission, Color(1.0f, 0.85f, 0.4f));
    EXPECT_TRUE(near3(bursts[0]->to_global({0, 0, -1}) - at, {0, 1, 0})) << "straight up";

    auto* ball = w.only<MeshInstance3D>("Fireball");
    auto* ring = w.only<MeshInstance3D>("Ring");
    auto* smoke = w.only<CPUParticles3D>("Smoke");
    auto* flash = w.only<OmniLight3D>("Flash");
    auto* scorch = w.only<Decal>("Stain");
    // Guards the pointers below, as only() returns null when a piece is absent.
    ASSERT_TRUE(ball && ring && smoke && flash && scorch);

    auto sphere = std::dynamic_pointer_cast<SphereMesh>(ball->mesh());
    ASSERT_TRUE(sphere);
    // With a unit radius the node's scale is the radius in metres, so the scales checked below can
    // be read as sizes.
    EXPECT_FLOAT_EQ(sphere->desc().radius, 1.0f);
    EXPECT_EQ(sphere->desc().radial_segments, 10);
    EXPECT_EQ(sphere->desc().rings, 6);
    auto ball_mat = standard(ball->material_override());
    EXPECT_EQ(ball_mat->emission, Color(1.0f, 0.62f, 0.25f));
    EXPECT_FLOAT_EQ(ball_mat->emission_energy, 6.0f);
    EXPECT_EQ(ball_mat->transparency, Transparency::AlphaBlend);
    EXPECT_FALSE(ball->cast_shadow());
    EXPECT_TRUE(near3(ball->global_position(), at));
    EXPECT_TRUE(near3(ball->scale(), glm::vec3(0.3f)));

    auto torus = std::dynamic_pointer_cast<TorusMesh>(ring->mesh());
    ASSERT_TRUE(torus);
    EXPECT_FLOAT_EQ(torus->desc().inner_radius, 0.9f);
    // The outer radius is 1, so an x and z scale of 3 at the end carries the ring out to exactly
    // the blast radius r.
    EXPECT_FLOAT_EQ(torus->desc().outer_radius, 1.0f);
    EXPECT_EQ(torus->desc().rings, 32);
    EXPECT_EQ(torus->desc().ring_segments, 4);
    auto ring_mat = standard(ring->material_override());
    EXPECT_EQ(ring_mat->emission, Color(1.0f, 0.8f, 0.55f));
    EXPECT_FLOAT_EQ(ring_mat->emission_energy, 2.0f);
    EXPECT_FALSE(ring->cast_shadow());
    EXPECT_TRUE(near3(ring->global_position(), at + glm::vec3(0, 0.1f, 0)));
    EXPECT_TRUE(near3(ring->scale(), {0.5f, 0.3f, 0.5f}));

    EXPECT_EQ(smoke->amount, 28);
    EXPECT_TRUE(smoke->one_shot);
    EXPECT_FLOAT_EQ(smoke->explosiveness, 0.9f);
    EXPECT_FLOAT_EQ(smoke->lifetime, 1.6f);
    EXPECT_EQ(smoke->direction, glm::vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(smoke->spread, 70.0f);
    EXPECT_FLOAT_EQ(smoke->initial_velocity_min, 1.0f);
    EXPECT_FLOAT_EQ(smoke->initial_velocity_max, 3.5f);
    EXPECT_EQ(smoke->gravity, glm::vec3(0, 0.6f, 0));
    EXPECT_FLOAT_EQ(smoke->damping_min, 1.5f);
    EXPECT_FLOAT_EQ(smoke->damping_max, 2.5f);
    EXPECT_FLOAT_EQ(smoke->scale_min, 0.6f);
    EXPECT_FLOAT_EQ(smoke->scale_max, 1.6f);
    ASSERT_EQ(smoke->color_ramp.size(), 2u);
    EXPECT_EQ(smoke->color_ramp[0].color, Color(0.3f, 0.28f, 0.26f, 0.8f));
    EXPECT_EQ(smoke->color_ramp[1].color, Color(0.3f, 0.28f, 0.26f, 0.0f));
    auto smoke_cube = std::dynamic_pointer_cast<BoxMesh>(smoke->mesh);
    ASSERT_TRUE(smoke_cube);
    EXPECT_EQ(smoke_cube->size(), glm::vec3(0.5f));
    auto smoke_mat = standard(smoke->material_override);
    EXPECT_EQ(smoke_mat->albedo_color, Color(0.22f, 0.21f, 0.2f, 0.75f));
    EXPECT_EQ(smoke_mat->transparency, Transparency::AlphaBlend);
    EXPECT_EQ(smoke_mat->shading, ShadingMode::Lit);

    EXPECT_EQ(flash->color, Color(1.0f, 0.6f, 0.3f));
    EXPECT_FLOAT_EQ(flash->energy, 10.0f);
    EXPECT_FLOAT_EQ(flash->range, 2 * r);
    EXPECT_TRUE(near3(flash->global_position(), at + glm::vec3(0, 0.5f, 0)));

    EXPECT_TRUE(near3(scorch->size, {0.45f * r, 0.6f, 0.45f * r}));
    EXPECT_EQ(scorch->modulate, Color(0.05f, 0.045f, 0.04f, 0.85f));
    EXPECT_TRUE(near3(scorch->global_position(), at - glm::vec3(0, 0.1f, 0)));

    // Read each piece as it leaves: where its animation ended, and when.
    glm::vec3 ball_end{0}, ring_end{0};
    // The starting values differ from the expected final ones, so a callback that never ran would
    // fail the checks below.
    float ball_alpha = 1, ring_alpha = 1, flash_end = 1;
    // The nodes are gone by the time the values are compared, so they are copied out here. The
    // material is held by a shared pointer and stays readable.
    w.watch(ball, "fireball", [&] {
        ball_end = ball->scale();
        ball_alpha = ball_mat->albedo_color.a;
    });
    w.watch(ring, "ring", [&] {
        ring_end = ring->scale();
        ring_alpha = ring_mat->albedo_color.a;
    });
    w.watch(flash, "flash", [&] { flash_end = flash->energy; });
    w.watch(smoke, "smoke");
    w.watch(scorch, "scorch");

    // 0.25 s is exactly 30 steps. Growth and fade have different lengths: the ball has reached
    // 0.35 * 3 = 1.05 m, while its alpha, fading over 0.3 s, is still about 0.17 and the flash,
    // over 0.35 s, is near 2.86.
    w.run_until(0.25);
    EXPECT_TRUE(near3(ball->scale(), glm::vec3(0.35f * r), 1e-3f)) << "fully grown at 0.25 s";
    EXPECT_NEAR(ball_mat->albedo_color.a, 1.0f - 0.25f / 0.3f, 0.03f) << "still fading";
    EXPECT_NEAR(flash->energy, 10.0f * (1.0f - 0.25f / 0.35f), 0.2f);
    w.run_until(2.0);
    EXPECT_TRUE(near3(ball_end, glm::vec3(1.05f), 1e-4f));
    EXPECT_FLOAT_EQ(ball_alpha, 0.0f);
    EXPECT_TRUE(near3(ring_end, {3.0f, 0.6f, 3.0f}, 1e-4f));
    EXPECT_FLOAT_EQ(ring_alpha, 0.0f);
    EXPECT_FLOAT_EQ(flash_end, 0.0f);
    EXPECT_NEAR(w.gone["fireball"], 0.3, DT + 1e-9);
    EXPECT_NEAR(w.gone["ring"], 0.35, DT + 1e-9);
    EXPECT_NEAR(w.gone["flash"], 0.35, DT + 1e-9);
    // Reading gone for a key that was never recorded would insert 0.0, so this tells a cloud that
    // never left from one that left too early.
    ASSERT_TRUE(w.gone.count("smoke"));
    // An explosiveness of 0.9 spreads the births over the remaining tenth of the lifetime, 0.16 s.
    // With 28 puffs the bound is 1.6 + 0.16 * 26 / 28, about 1.749 s.
    EXPECT_GT(w.gone["smoke"], 1.6 + 0.1 * 1.6 * 26.0 / 28.0); // the last puff starts late and lives 1.6 s
    EXPECT_LT(w.gone["smoke"], 1.9);

    // Only the scorch is left; it outlives the fight by half a minute.
    EXPECT_EQ(w.level->child_count(), 1u);
    w.run_until(32.9);
    EXPECT_EQ(w.level->child_count(), 1u);
    w.run_until(33.1);
    EXPECT_EQ(w.level->child_count(), 0u);
    // The scorch lasts 30 s unchanged and then fades for 3. The extra tolerance covers the
    // rounding summed over some 3960 steps.
    EXPECT_NEAR(w.gone["scorch"], 33.0, DT + 1e-6);
}

// Runs a stain with the default life beside one of 30 s, so that both see the same clock.
TEST(Effects, StainsFadeAfterTheirLifeOrStay) {
    Level w;
    const Color tint(0.3f, 0.1f, 0.05f, 0.9f);
    Decal* lasting = Effects::stain(w.level, {1, 0, 1}, 2.0f, tint);
    Decal* brief = Effects::stain(w.level, {3, 0, 1}, 1.0f, tint, 30.0f);
    ASSERT_TRUE(lasting && brief);
    EXPECT_EQ(lasting->parent(), w.level);
    EXPECT_TRUE(near3(lasting->size, {2.0f, 0.6f, 2.0f}));
    EXPECT_EQ(lasting->texture_albedo, Effects::blob_texture());
    EXPECT_EQ(lasting->modulate, tint);
    EXPECT_EQ(lasting->cull_mask, 1u);
    EXPECT_FLOAT_EQ(lasting->normal_fade, 0.6f);
    EXPECT_TRUE(near3(lasting->global_position(), {1, 0, 1}));
    w.watch(brief, "brief");

    w.run_until(29.9);
    EXPECT_FLOAT_EQ(brief->modulate.a, 0.9f) << "untouched during its life";
    w.run_until(31.5);
    // The fade scales the stain's own alpha: 1.5 of 3 s leaves half of 0.9, which is 0.45.
    EXPECT_NEAR(brief->modulate.a, 0.45f, 0.01f) << "half way through the fade";
    w.run_until(33.1);
    // brief has been freed by now, so only the recorded time may be used and not the pointer.
    EXPECT_NEAR(w.gone["brief"], 33.0, DT + 1e-6);
    w.run_until(120.0);
    ASSERT_EQ(w.level->child_count(), 1u);
    EXPECT_FLOAT_EQ(lasting->modulate.a, 0.9f) << "a stain with life 0 stays as it is";

    EXPECT_EQ(Effects::stain(nullptr, {}, 1.0f, tint), nullptr);
}

// A second generator with the same seed replays the draws beside the global one. The stains have
// to be made in the same order as the reference values are taken.
TEST(Effects, StainYawTakesOneDrawOfTheGlobalGenerator) {
    Level w;
    seed_global(7);
    Rng ref(7);
    Decal* a = Effects::stain(w.level, {}, 1.0f, Color(0, 0, 0));
    Decal* b = Effects::stain(w.level, {}, 1.0f, Color(0, 0, 0));
    EXPECT_NEAR(a->rotation().y, float(ref.randf() * TAU), 1e-5f);
    EXPECT_NEAR(b->rotation().y, float(ref.randf() * TAU), 1e-5f);
    EXPECT_EQ(a->rotation().x, 0.0f);
    // Both generators must now be at the same place in the sequence. A stain that drew an
    // additional number would shift the global one and make the next values differ.
    EXPECT_EQ(global_rng().next_u32(), ref.next_u32()) << "exactly one draw per stain";
    // Lifts the fixed seed so that tests run later in this process do not inherit its sequence.
    randomize_global();
}

// Walks the image once and gathers three measures together: the set of alpha values, the count of
// pixels unlike their mirror image, and a digest of the alphas.
TEST(Effects, BlobTextureIsARaggedDiscOfThreeAlphaLevels) {
    auto tex = Effects::blob_texture();
    ASSERT_TRUE(tex && tex->image());
    // The same pointer again means the texture is built once and then shared between stains.
    EXPECT_EQ(tex, Effects::blob_texture());
    const Image& img = *tex->image();
    EXPECT_TRUE(img.save_png(std::string(ORVEL_TEST_OUTPUT_DIR) + "/effects_blob.png"));
    ASSERT_EQ(img.width(), 32);
    ASSERT_EQ(img.height(), 32);
    ASSERT_EQ(img.format(), ImageFormat::RGBA8);
    std::map<int, int> levels;
    int asymmetric = 0;
    uint32_t digest = 2166136261u;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint32_t px = img.get_pixel_rgba8(x, y);
            // The packed pixel has alpha in its lowest byte, so shifting by 8 leaves red, green
            // and blue.
            ASSERT_EQ(px >> 8, 0xffffffu) << "white at " << x << "," << y;
            const int a = int(px & 0xff);
            ++levels[a];
            // Compares with the pixel mirrored left to right. A differing pair is counted from
            // both sides, so the total is even and more than 20 means at least 11 pairs.
            asymmetric += a != int(img.get_pixel_rgba8(31 - x, y) & 0xff);
            // An FNV-1a hash over the alphas, wrapping at 32 bits. It depends on order, so the
            // rows have to be walked top to bottom and left to right for the pinned value to hold.
            digest = (digest ^ uint32_t(a)) * 16777619u;
        }
    EXPECT_EQ(levels.size(), 3u);
    EXPECT_TRUE(levels.count(0) && levels.count(140) && levels.count(255));
    EXPECT_EQ(img.get_pixel_rgba8(15, 15) & 0xff, 255u) << "solid in the middle";
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
        EXPECT_EQ(img.get_pixel_rgba8(x, y) & 0xff, 0u) << "clear in the corners";
    EXPECT_GT(asymmetric, 20) << "the outline is ragged, not a circle";
    // Pinned: every machine must paint the same blob, or stains would differ between players.
    EXPECT_EQ(digest, 1236222647u) << "blob alpha digest";
}

// Puts one of each effect under a room and frees the room while they are still running, then tries
// a null parent.
TEST(Effects, EffectsEndWithAParentFreedEarly) {
    Level w;
    auto* room = w.level->add_new<Node3D>("Room");
    Effects::explosion(room, {0, 0, 0}, 9.0f);
    Effects::tracer(room, {0, 1, 0}, {0, 1, -20});
    Effects::sparks(room, {1, 1, 1}, {0, 0, 1});
    Effects::stain(room, {2, 0, 0}, 1.0f, Color(0, 0, 0), 5.0f);
    Effects::bullet_hole(room, {0, 1, -3}, {0, 0, 1});
    w.run_until(0.05);
    // Shows that animations are running at this point; without it the zero count further down
    // would prove nothing. At 0.05 s even the tracer, the shortest effect, is still fading.
    EXPECT_GT(w.tree.tween_count(), 0u);
    room->queue_free();
    w.run_until(0.5);
    EXPECT_EQ(w.level->child_count(), 0u);
    // A tween that outlived its node would go on writing to freed memory.
    EXPECT_EQ(w.tree.tween_count(), 0u) << "the animations went with their nodes";
    // The hole list forgets the freed hole: a new one is made without trouble.
    Effects::bullet_hole(w.level, {0, 1, -3}, {0, 0, 1});
    EXPECT_EQ(w.level->child_count(), 1u);

    // No parent, nothing made.
    Effects::bullet_hole(nullptr, {}, {0, 1, 0});
    Effects::sparks(nullptr, {}, {0, 1, 0});
    Effects::tracer(nullptr, {}, {0, 0, 5});
    Effects::explosion(nullptr, {});
}

} // namespace
