// A level drawn by the GL renderer before and after batching: the same pixels, far fewer draws.
// The PNGs (before, after, and the difference magnified) land in ORVEL_TEST_OUTPUT_DIR.
#include "engine/core/random.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/scene/scene_tree.h"
#include "game/look/batcher.h"
#include "game/look/pixel_tex.h"
#include "tests/engine/render/gl_test_util.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

using namespace engine;
using namespace orvel;
using render_test::GlFixture;

namespace {

constexpr int W = 640, H = 360;

void add_box(Node* parent, glm::vec3 pos, glm::vec3 size, std::shared_ptr<Material> m, float yaw = 0.0f) {
    auto* body = parent->add_new<Node3D>("Body");
    body->set_position(pos);
    body->set_rotation({0, yaw, 0});
    auto* mi = body->add_new<MeshInstance3D>("Mesh");
    mi->set_mesh(BoxMesh::create(size));
    mi->set_material_override(std::move(m));
}

// A yard inside one 64 m cell: a floor, walls, a grid of crates and containers in several
// palettes (each box with a material of its own, as a builder calling PixelTex::material per box
// makes them), object-space pieces turned a quarter, plain-coloured posts of assorted sizes with
// glowing lamps on top, and a hazard strip.
void build_level(Node* world) {
    add_box(world, {32, -0.5f, -32}, {64, 1, 64}, PixelTex::material("asphalt"));
    add_box(world, {32, 2, -63}, {64, 4, 1}, PixelTex::material("brick"));
    add_box(world, {1, 2, -32}, {1, 4, 62}, PixelTex::material("brick"));
    add_box(world, {63, 2, -32}, {1, 4, 62}, PixelTex::material("brick"));
    const char* palettes[] = {"concrete", "crate", "container_red", "metal"};
    Rng rng(7);
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 18; ++j) {
            if (rng.chance(0.2)) continue;
            const glm::vec3 size(0.5f * float(2 + rng.below(4)), 0.5f * float(1 + rng.below(8)),
                                 0.5f * float(2 + rng.below(4)));
            const glm::vec3 pos(5.0f + float(i) * 3.0f + 0.25f * float(rng.below(3)), size.y * 0.5f,
                                -5.0f - float(j) * 3.0f - 0.25f * float(rng.below(3)));
            const char* pal = palettes[rng.below(std::size(palettes))];
            if (rng.chance(0.15))
                add_box(world, pos, size, PixelTex::material(pal, 24.0, false),
                        rng.chance(0.5) ? PI / 2 : 0.0f);
            else
                add_box(world, pos, size, PixelTex::material(pal));
        }
    add_box(world, {32, 0.05f, -3}, {40, 0.1f, 1}, PixelTex::material("hazard", 24.0));
    for (int k = 0; k < 80; ++k) {
        const float h = float(rng.randf_range(1.5, 4.0));
        const glm::vec3 pos(3.0f + 0.75f * float(k % 76), h * 0.5f, -2.0f - 58.0f * float(k / 76));
        auto post = StandardMaterial3D::create();
        post->albedo_color = Color::hex(0x8a8f96);
        post->roughness = 0.6f;
        auto* mi = world->add_new<MeshInstance3D>("Post");
        const float r = float(rng.randf_range(0.08, 0.2));
        mi->set_mesh(
            CylinderMesh::create({.top_radius = r, .bottom_radius = r, .height = h, .radial_segments = 12}));
        mi->set_material_override(post);
        mi->set_position(pos);
        if (k % 4 == 0)
            add_box(world, {pos.x, h + 0.1f, pos.z}, {0.4f, 0.2f, 0.4f},
                    PixelTex::emissive(Color::hex(0xfff1c8), 2.0f));
    }
}

struct Level {
    SceneTree tree;
    Node3D* world = nullptr;

    Level() {
        tree.root()->set_size({W, H});
        world = tree.root()->add_new<Node3D>("World");
        build_level(world);
        auto* sun = tree.root()->add_new<DirectionalLight3D>();
        sun->set_basis(basis_looking_at(glm::normalize(glm::vec3(0.6f, -1.0f, -0.4f))));
        sun->color = Color::hex(0xfff4e0);
        sun->shadow_enabled = true;
        sun->shadow_max_distance = 80.0f;
        auto env = Environment::create();
        env->background = BackgroundMode::ClearColor;
        env->ambient_light_color = Color::hex(0x505a66);
        env->ambient_light_energy = 1.0f;
        env->fog_enabled = true;
        env->fog_light_color = Color::hex(0xa0aab8);
        env->fog_density = 0.006f;
        tree.root()->add_new<WorldEnvironment>()->set_environment(env);
        camera = tree.root()->add_new<Camera3D>();
        camera->fov = 70;
        camera->far = 400;
        camera->make_current();
    }
    Camera3D* camera = nullptr;
};

// An overview of the yard, and a close look at a corner where single texels span many pixels.
struct View {
    const char* name;
    glm::vec3 eye, target;
};
constexpr View VIEWS[] = {{"overview", {32, 13, 8}, {32, 0, -22}},
                          {"close", {19.0f, 2.5f, -18.0f}, {25, 0.5f, -27}}};

struct Shot {
    std::shared_ptr<Image> image;
    FrameStats stats;
};

Shot render(GlFixture& gl, Level& level, RenderTarget& target) {
    gl.renderer->begin_frame();
    gl.renderer->render_viewport(*level.tree.root(), &target);
    return {gl.renderer->read_pixels(&target), gl.renderer->stats()};
}

class BatcherGlTest : public ::testing::TestWithParam<GlProfile> {
protected:
    void SetUp() override {
        PixelTex::clear_caches();
        Batcher::clear_cache();
    }
};

TEST_P(BatcherGlTest, BatchedLevelDrawsTheSamePixels) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    gl.renderer->settings().shadows_enabled = true;
    const std::string profile = render_test::profile_name(GetParam());
    Level level;
    RenderTarget target({W, H});
    auto shoot = [&](const View& v) {
        level.camera->set_position(v.eye);
        level.camera->look_at(v.target);
        return render(gl, level, target);
    };
    std::vector<Shot> before;
    for (const View& v : VIEWS) before.push_back(shoot(v));

    const int merged = Batcher::merge(level.world);
    level.tree.step(0.0); // frees the merged nodes
    EXPECT_GT(merged, 300);

    for (size_t i = 0; i < std::size(VIEWS); ++i) {
        const Shot after = shoot(VIEWS[i]);
        ASSERT_TRUE(before[i].image && after.image);
        const std::string tag = profile + "_" + VIEWS[i].name + ".png";
        EXPECT_TRUE(before[i].image->save_png(render_test::output_path("batching_before_" + tag)));
        EXPECT_TRUE(after.image->save_png(render_test::output_path("batching_after_" + tag)));
        Image diff(W, H, ImageFormat::RGB8);
        int changed = 0, visible = 0, worst = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint32_t a = before[i].image->get_pixel_rgba8(x, y),
                               b = after.image->get_pixel_rgba8(x, y);
                int d = 0;
                for (int s = 8; s < 32; s += 8)
                    d = std::max(d, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
                changed += d > 0;
                visible += d > 8;
                worst = std::max(worst, d);
                const uint8_t g = uint8_t(std::min(255, d * 16));
                diff.set_pixel_rgba8(x, y, g, g, g);
            }
        EXPECT_TRUE(diff.save_png(render_test::output_path("batching_diff_" + tag)));
        const FrameStats& s0 = before[i].stats;
        const FrameStats& s1 = after.stats;
        std::printf(
            "[%s %s] merged %d meshes; draw calls %u -> %u (shadow %u -> %u), objects %u -> %u; pixels "
            "changed %d, by more than 8/255 %d, of %d; worst %d/255\n",
            profile.c_str(), VIEWS[i].name, merged, s0.draw_calls, s1.draw_calls, s0.shadow_draw_calls,
            s1.shadow_draw_calls, s0.visible_objects, s1.visible_objects, changed, visible, W * H, worst);
        // Identical but for pixels on the very edge of a texel, where float rounding may pick the
        // neighbouring one: at most one pixel in a thousand differs visibly.
        EXPECT_LE(visible, W * H / 1000) << VIEWS[i].name;
        // The renderer already instances boxes of one material; batching still must at least halve
        // the draws (most of what remains are the batches again in each shadow cascade).
        EXPECT_LT(s1.draw_calls * 2, s0.draw_calls) << VIEWS[i].name;
        EXPECT_LT(s1.visible_objects * 10, s0.visible_objects) << VIEWS[i].name;
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, BatcherGlTest, ::testing::Values(GlProfile::Desktop, GlProfile::Mobile),
                         [](const auto& info) { return std::string(render_test::profile_name(info.param)); });

} // namespace
