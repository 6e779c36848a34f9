// CPU particles: emission timing, motion, colour over life and the one-shot finish.
#include "engine/render/camera_3d.h"
#include "engine/render/cpu_particles_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// The common set-up is written before the first advance, and a test overrides the fields it needs
// before stepping.
CPUParticles3D* burst(SceneTree& tree) {
    auto* p = tree.root()->add_new<CPUParticles3D>();
    p->mesh = BoxMesh::create(glm::vec3(0.1f));
    p->amount = 8;
    p->lifetime = 0.35f;
    p->one_shot = true;
    p->explosiveness = 1.0f;
    p->spread = 40.0f;
    p->initial_velocity_min = 2.0f;
    p->initial_velocity_max = 5.0f;
    p->gravity = {0, -12, 0};
    p->scale_min = 0.6f;
    p->scale_max = 1.4f;
    return p;
}

TEST(CpuParticles, OneShotBurstMovesInWorldSpaceAndFinishesOnce) {
    SceneTree tree;
    auto* p = burst(tree);
    p->set_position({0, 1, 0});
    p->look_at({0, 1, -10}); // forward is -z
    int finished = 0;
    p->finished.connect([&] { ++finished; });
    p->advance(0.01);
    ASSERT_EQ(p->alive_count(), 8u) << "explosiveness 1 emits everything at once";
    // The emitter moving afterwards does not drag emitted particles along.
    p->set_position({50, 1, 0});
    // With the first step this makes 0.11 s, well inside the 0.35 s lifetime, so every particle
    // must still be alive.
    for (int i = 0; i < 10; ++i) p->advance(0.01);
    for (const Particle& q : p->particles()) {
        ASSERT_TRUE(q.alive);
        EXPECT_LT(q.position.z, 0.0f) << "they leave along the emitter's forward axis";
        // At 5 m/s for 0.11 s a particle covers about 0.55 m, whereas one dragged along by the
        // emitter would be near x = 50.
        EXPECT_LT(std::fabs(q.position.x), 2.0f);
        EXPECT_GE(q.scale, 0.6f);
        EXPECT_LE(q.scale, 1.4f);
        const float speed = glm::length(q.velocity);
        // The fastest start plus gravity over the elapsed time: 5 + 12 * 0.11 = 6.32 m/s, with a
        // little slack for rounding.
        EXPECT_LT(speed, 5.0f + 12.0f * 0.11f + 1e-3f);
    }
    // Brings the total to 0.51 s, past the lifetime, so the burst has died out and the signal has
    // fired.
    for (int i = 0; i < 40; ++i) p->advance(0.01);
    EXPECT_EQ(p->alive_count(), 0u);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(p->is_emitting());
    for (int i = 0; i < 10; ++i) p->advance(0.05);
    EXPECT_EQ(finished, 1) << "finished fires once";
    p->set_emitting(true);
    p->advance(0.01);
    EXPECT_EQ(p->alive_count(), 8u) << "starting a finished one-shot runs it again";
}

TEST(CpuParticles, StaggeredEmissionDampingAndColourRamp) {
    SceneTree tree;
    auto* p = burst(tree);
    p->amount = 10;
    p->lifetime = 1.0f;
    p->explosiveness = 0.0f; // one particle every 0.1 s
    p->gravity = {0, 0, 0};
    p->damping_min = p->damping_max = 100.0f; // stops within a step
    p->color_ramp = {{0.0f, Color(1, 1, 1, 0.8f)}, {1.0f, Color(1, 1, 1, 0.0f)}};
    // The first particle is due at 0 s and the second at 0.1 s, so 0.05 s shows one and 0.15 s
    // shows two.
    p->advance(0.05);
    EXPECT_EQ(p->alive_count(), 1u);
    p->advance(0.1);
    EXPECT_EQ(p->alive_count(), 2u);
    // Damping of 100 takes 5 m/s off in a 0.05 s step, the highest starting speed. A larger step
    // must stop at zero, not reverse the motion.
    EXPECT_FLOAT_EQ(glm::length(p->particles()[0].velocity), 0.0f);
    for (int i = 0; i < 4; ++i) p->advance(0.1);
    // The ramp runs linearly from 0.8 to 0 over the life. Lifetime is 1 s here, so age reads the
    // same in seconds or as a fraction: at 0.5 the alpha is 0.4.
    EXPECT_NEAR(p->particles()[0].color.a, 0.8f * (1.0f - p->particles()[0].age), 1e-4f);
}

TEST(CpuParticles, DrawnAsTintedInstances) {
    SceneTree tree;
    auto* cam = tree.root()->add_new<Camera3D>();
    cam->set_position({0, 1, 5});
    auto* p = burst(tree);
    p->set_position({0, 1, 0});
    p->color = Color(1, 0.5f, 0.2f);
    p->advance(0.01);
    // The null renderer still fills in its statistics, so batching can be checked without a GL
    // context.
    auto r = Renderer::create_null();
    r->begin_frame();
    r->render_viewport(*tree.root());
    EXPECT_EQ(r->stats().visible_objects, 8u);
    EXPECT_EQ(r->stats().draw_calls, 1u)
        << "one instanced draw for the burst; specks this small skip the depth prepass";
}

} // namespace
