// The docks' water drawn by the GL renderer, on both profiles: the shader compiles, draws a dark
// sea, moves with time, catches a lamp's light and fades into the fog far out.
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/render_target.h"
#include "engine/render/shader.h"
#include "engine/scene/scene_tree.h"
#include "game/world/maps/docks_map.h"
#include "tests/engine/render/gl_test_util.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace render_test;
using orvel::DocksMap;

namespace {

constexpr int W = 320, H = 180;

class DocksWaterGl : public ::testing::TestWithParam<engine::GlProfile> {};

INSTANTIATE_TEST_SUITE_P(Profiles, DocksWaterGl,
                         ::testing::Values(engine::GlProfile::Desktop, engine::GlProfile::Mobile),
                         [](const auto& info) { return std::string(profile_name(info.param)); });

// The harbour's water seen from the quay at night: the moon behind the camera, fog, one lamp.
struct Harbour {
    engine::SceneTree tree;
    std::shared_ptr<engine::Environment> env;
    engine::OmniLight3D* lamp = nullptr;

    Harbour() {
        tree.root()->set_size({W, H});
        engine::Node* root = tree.root();
        auto* water = root->add_new<engine::MeshInstance3D>();
        water->set_mesh(engine::PlaneMesh::create({DocksMap::WATER_SIZE, DocksMap::WATER_SIZE}));
        water->set_material_override(DocksMap::water_material());
        water->set_position({0.0f, DocksMap::WATER_Y, 0.0f});

        auto* moon = root->add_new<engine::DirectionalLight3D>();
        moon->set_basis(engine::basis_looking_at(glm::normalize(glm::vec3(-0.45f, -0.5f, 0.75f))));
        moon->color = engine::Color(0.62f, 0.72f, 1.0f);
        moon->energy = 0.5f;
        lamp = root->add_new<engine::OmniLight3D>();
        lamp->color = DocksMap::SODIUM;
        lamp->energy = 0.0f;
        lamp->range = 15.0f;
        lamp->set_position({0.0f, 4.0f, -8.0f});

        env = engine::Environment::create();
        env->background = engine::BackgroundMode::Color;
        env->background_color = engine::Color(0.0f, 0.0f, 0.0f);
        env->ambient_light_color = engine::Color(0.36f, 0.42f, 0.6f);
        env->ambient_light_energy = 0.95f;
        env->fog_enabled = true;
        env->fog_light_color = engine::Color(0.14f, 0.17f, 0.25f);
        env->fog_density = 0.006f;
        root->add_new<engine::WorldEnvironment>()->set_environment(env);

        auto* cam = root->add_new<engine::Camera3D>();
        cam->fov = 70.0f;
        cam->far = 600.0f;
        cam->set_position({0.0f, 3.0f, 0.0f});
        cam->look_at({0.0f, -1.4f, -12.0f});
        cam->make_current();
    }
};

float diff(const engine::Image& a, const engine::Image& b, int y0, int y1) {
    float sum = 0.0f;
    int n = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = 0; x < W; x += 2) {
            const engine::Color p = a.get_pixel(x, y), q = b.get_pixel(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            ++n;
        }
    return sum / float(n);
}

TEST_P(DocksWaterGl, TheSeaMovesWithTimeCatchesTheLampAndFadesIntoTheFog) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    ASSERT_TRUE(DocksMap::water_material()->kind() == engine::Material::Kind::Shader)
        << "shaders/water.glsl did not load";
    Harbour h;
    engine::RenderTarget target({W, H});
    auto render = [&](double time) {
        gl.renderer->set_time(time);
        gl.renderer->begin_frame();
        gl.renderer->render_viewport(*h.tree.root(), &target);
        return gl.renderer->read_pixels(&target);
    };
    render(0.0); // the first frame builds the programs and the ambient light
    const auto still = render(0.0);
    const auto later = render(1.7);
    ASSERT_TRUE(still && later);
    EXPECT_TRUE(
        still->save_png(output_path(std::string("docks_water_") + profile_name(GetParam()) + ".png")));

    // A dark, bluish sea under the camera, neither black nor the missing-shader colour.
    const Rgb near = sample(*still, W / 2, H - 12, 4);
    EXPECT_GT(luma(near), 0.01f);
    EXPECT_LT(luma(near), 0.35f);
    EXPECT_GE(near.b, near.r);
    // The waves travel: the near water changes between the two moments.
    EXPECT_GT(diff(*still, *later, H / 2, H), 0.005f);

    // Far out the water is mostly fog.
    const Rgb far = sample(*still, W / 2, H / 2 - 30, 1);
    const engine::Color fog = h.env->fog_light_color;
    auto dist = [](const Rgb& a, const engine::Color& c) {
        return std::abs(a.r - c.r) + std::abs(a.g - c.g) + std::abs(a.b - c.b);
    };
    EXPECT_LT(dist(far, fog), dist(near, fog));

    // A sodium lamp over the water shows as a warm glint on the waves.
    h.lamp->energy = 2.0f;
    const auto lit = render(0.0);
    ASSERT_TRUE(lit);
    auto warmest = [](const engine::Image& img) {
        float best = 0.0f;
        for (int y = H / 2; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const engine::Color c = img.get_pixel(x, y);
                best = std::max(best, c.r - c.b);
            }
        return best;
    };
    EXPECT_LT(warmest(*still), 0.05f);
    EXPECT_GT(warmest(*lit), 0.3f);
}

} // namespace
