// Every combat effect in one small arena, drawn by the GL renderer through the reduced-resolution
// view at full and half resolution, smooth and sharp, with and without the post shader. The PNGs
// land in ORVEL_TEST_OUTPUT_DIR as effects_<profile>_<shot>.png.
#include "engine/core/random.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/core/game.h"
#include "game/interface/scaled_view.h"
#include "game/look/effects.h"
#include "game/look/pixel_tex.h"
#include "tests/engine/render/gl_test_util.h"
#include "tests/game/core/fake_platform.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace engine;
using namespace orvel;
using render_test::GlFixture;
using render_test::luma;
using render_test::Rgb;
using render_test::sample;

namespace {

constexpr int W = 640, H = 360;

void add_box(Node* parent, glm::vec3 size, glm::vec3 pos, std::shared_ptr<Material> m) {
    auto* mi = parent->add_new<MeshInstance3D>();
    mi->set_mesh(BoxMesh::create(size));
    mi->set_material_override(std::move(m));
    mi->set_position(pos);
}

// A concrete yard with a brick wall across it (its face at z = -5.75), a few moments after a
// fight: holes in the wall and the floor, a stain, sparks off the wall, a grenade going off and a
// tracer just fired. The window's own 3D is off: the world is seen only through the view.
struct Arena {
    FakeDevice device;
    std::unique_ptr<Game> game = make_game(device);
    SceneTree tree;
    Gui* gui = Gui::install(tree);
    Node3D* level = nullptr;
    ScaledView* view = nullptr;
    Camera3D* camera = nullptr;

    static constexpr glm::vec3 BLAST{2.5f, 0, -2.5f};
    static constexpr glm::vec3 STAIN{-2.0f, 0, 0.5f};
    static constexpr glm::vec3 HOLE{-1.0f, 1.6f, -5.75f};
    static constexpr glm::vec3 TRACER_FROM{-4, 1.4f, 3}, TRACER_TO{3, 1.3f, -5.7f};

    Arena() {
        tree.root()->set_size({W, H});
        // Nearest texels with mipmaps: llvmpipe blurs texels under anisotropic sampling.
        game->texture_quality = 1;
        level = tree.root()->add_new<Node3D>("Level");
        add_box(level, {40, 1, 40}, {0, -0.5f, 0}, PixelTex::material("concrete"));
        add_box(level, {14, 5, 0.5f}, {0, 2.5f, -6}, PixelTex::material("brick"));
        auto* sun = level->add_new<DirectionalLight3D>();
        sun->set_basis(basis_looking_at(glm::normalize(glm::vec3(0.5f, -1.0f, -0.6f))));
        sun->color = Color::hex(0xfff4e0);
        sun->energy = 0.8f;
        sun->shadow_enabled = true;
        auto env = Environment::create();
        env->background = BackgroundMode::Color;
        env->background_color = Color::hex(0x6f8fb0);
        env->ambient_light_color = Color::hex(0x505a66);
        level->add_new<WorldEnvironment>()->set_environment(env);

        for (int i = 0; i < 12; ++i)
            Effects::bullet_hole(level, HOLE + glm::vec3(0.13f * float(i % 4), 0.11f * float(i / 4), 0),
                                 {0, 0, 1});
        for (int i = 0; i < 4; ++i) Effects::bullet_hole(level, {1.2f + 0.2f * float(i), 0, 1.5f}, {0, 1, 0});
        Effects::stain(level, STAIN, 1.6f, Color(0.35f, 0.02f, 0.02f, 0.9f));
        // Sparks and smoke draw their directions from the global generator: seeded, the spray is the
        // same on every run and no spark flies across the pixels the checks read.
        engine::seed_global(4);
        Effects::sparks(level, HOLE + glm::vec3(0.2f, 0.1f, 0), {0, 0, 1}, Effects::SPARK_COLOR, 24);
        Effects::explosion(level, BLAST, 4.0f);
        for (int i = 0; i < 8; ++i) tree.step(0.01); // the blast a moment in: the fireball still growing
        Effects::tracer(level, TRACER_FROM, TRACER_TO);

        tree.root()->render_enabled = false;
        view = tree.root()->add(std::make_unique<ScaledView>());
        camera = view->camera();
        camera->fov = 70;
    }

    void look(glm::vec3 eye, glm::vec3 at) {
        camera->set_position(eye);
        camera->look_at(at);
    }

    // Window pixel of a world point.
    glm::ivec2 project(glm::vec3 p) const {
        const glm::mat4 vp = camera->projection_matrix(float(W) / float(H)) *
                             camera->view_transform().orthonormal_inverse().to_mat4();
        const glm::vec4 c = vp * glm::vec4(p, 1);
        const glm::vec2 ndc = glm::vec2(c) / c.w;
        return {int((ndc.x * 0.5f + 0.5f) * W), int((0.5f - ndc.y * 0.5f) * H)};
    }
};

struct Shot {
    const char* name;
    double scale;
    bool sharp;
    double sharpness, vignette;
};

std::shared_ptr<Image> shoot(GlFixture& gl, Arena& a, const Shot& s, const std::string& profile) {
    a.game->render_scale = s.scale;
    a.game->sharp_upscale = s.sharp;
    a.game->sharpness = s.sharpness;
    a.game->vignette = s.vignette;
    a.game->apply_settings();
    gl.renderer->set_window_size({W, H});
    gl.renderer->begin_frame();
    gl.renderer->render_frame(*a.tree.root(), a.gui->draw());
    auto img = gl.renderer->read_pixels(nullptr);
    if (img) {
        EXPECT_TRUE(img->save_png(render_test::output_path("effects_" + profile + "_" + s.name + ".png")));
    }
    return img;
}

// Share of the 2 x 2 pixel blocks (on even coordinates) whose four pixels are identical.
double uniform_blocks(const Image& img) {
    int same = 0, all = 0;
    for (int y = 0; y + 1 < img.height(); y += 2)
        for (int x = 0; x + 1 < img.width(); x += 2) {
            const uint32_t p = img.get_pixel_rgba8(x, y);
            same += p == img.get_pixel_rgba8(x + 1, y) && p == img.get_pixel_rgba8(x, y + 1) &&
                    p == img.get_pixel_rgba8(x + 1, y + 1);
            ++all;
        }
    return double(same) / double(all);
}

// Points along the tracer that find no glowing pixel within two pixels of where they land (a
// view pixel at half scale): the streak broke there. Only the part on screen counts, up to its far end at the
// wall.
int tracer_breaks(const Arena& a, const Image& img) {
    int missing = 0;
    for (int i = 0; i <= 400; ++i) {
        const glm::vec3 p = glm::mix(Arena::TRACER_FROM, Arena::TRACER_TO, 0.995f * float(i) / 400.0f);
        const glm::ivec2 q = a.project(p);
        if (q.x < 2 || q.y < 2 || q.x >= W - 2 || q.y >= H - 2) continue;
        bool lit = false;
        for (int dy = -2; dy <= 2 && !lit; ++dy)
            for (int dx = -1; dx <= 1 && !lit; ++dx) {
                const Color c = img.get_pixel(q.x + dx, q.y + dy);
                lit = c.r > 0.6f && c.g > 0.6f && c.g > c.b + 0.05f; // not the wall, floor or sky
            }
        missing += !lit;
    }
    return missing;
}

class EffectsGlTest : public ::testing::TestWithParam<GlProfile> {};

TEST_P(EffectsGlTest, EffectsThroughTheScaledView) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    const std::string profile = render_test::profile_name(GetParam());
    Arena a;

    // The overview: every effect at once.
    a.look({0, 1.8f, 4.5f}, {0, 0.9f, -4});
    const Shot full{"overview_1.0", 1.0, false, 0, 0};
    auto img = shoot(gl, a, full, profile);
    ASSERT_TRUE(img);
    EXPECT_EQ(a.view->viewport()->size(), glm::ivec2(W, H));
    // Beside the middle, where the smoke just starting inside it does not cover it.
    const glm::ivec2 blast = a.project(Arena::BLAST + glm::vec3(-0.7f, 0.4f, 0));
    const Rgb fire = sample(*img, blast.x, blast.y);
    EXPECT_GT(fire.r, 0.7f) << "the fireball glows";
    EXPECT_GT(fire.r, fire.b + 0.2f) << "orange, not white or grey";
    // Its middle, where the dark smoke starts inside it: the glow in front of the smoke wins, and
    // nothing there is darker than the floor round the ball, lit by the flash.
    const glm::ivec2 core = a.project(Arena::BLAST + glm::vec3(0, 0.35f, 0));
    float darkest = 1.0f;
    for (int dy = -6; dy <= 6; dy += 2)
        for (int dx = -8; dx <= 8; dx += 2)
            darkest = std::min(darkest, luma(sample(*img, core.x + dx, core.y + dy, 1)));
    const glm::ivec2 around = a.project(Arena::BLAST + glm::vec3(-2.2f, 0, 0));
    EXPECT_GT(darkest, luma(sample(*img, around.x, around.y)) + 0.2f) << "no dark core in the fireball";
    EXPECT_GT(darkest, 0.7f);
    const glm::ivec2 st = a.project(Arena::STAIN),
                     beside = a.project(Arena::STAIN + glm::vec3(-2.2f, 0, 0.4f));
    const Rgb stain = sample(*img, st.x, st.y), floor = sample(*img, beside.x, beside.y);
    EXPECT_LT(luma(stain), 0.6f * luma(floor)) << "the stain darkens the floor";
    EXPECT_GT(stain.r, stain.g + 0.02f) << "tinted red";

    EXPECT_EQ(tracer_breaks(a, *img), 0) << "the tracer is one line to its far end";

    const Shot half{"overview_0.5", 0.5, false, 40, 15}; // the desktop defaults
    auto half_img = shoot(gl, a, half, profile);
    ASSERT_TRUE(half_img);
    EXPECT_EQ(a.view->viewport()->size(), glm::ivec2(W / 2, H / 2));

    // Sharp upscaling shows every view pixel as a 2 x 2 block; smooth upscaling blends them.
    auto sharp = shoot(gl, a, {"overview_0.5_sharp", 0.5, true, 0, 0}, profile);
    auto smooth = shoot(gl, a, {"overview_0.5_smooth", 0.5, false, 0, 0}, profile);
    ASSERT_TRUE(sharp && smooth);
    // At half scale, the phones' default, the tracer stays unbroken through every upscale.
    EXPECT_EQ(tracer_breaks(a, *half_img), 0) << "half scale, sharpened and vignetted";
    EXPECT_EQ(tracer_breaks(a, *sharp), 0) << "half scale, sharp upscale";
    EXPECT_EQ(tracer_breaks(a, *smooth), 0) << "half scale, smooth upscale";
    const double sharp_blocks = uniform_blocks(*sharp), smooth_blocks = uniform_blocks(*smooth);
    std::printf("[%s] uniform 2x2 blocks: sharp %.3f, smooth %.3f\n", profile.c_str(), sharp_blocks,
                smooth_blocks);
    EXPECT_GT(sharp_blocks, 0.99);
    EXPECT_LT(smooth_blocks, sharp_blocks - 0.15);

    // Full vignette: black corners, the middle untouched.
    auto dark = shoot(gl, a, {"overview_1.0_vignette", 1.0, false, 0, 100}, profile);
    ASSERT_TRUE(dark);
    EXPECT_LT(luma(sample(*dark, 3, 3)), 0.1f * luma(sample(*img, 3, 3)) + 0.01f);
    EXPECT_LT(luma(sample(*dark, W - 4, H - 4)), 0.1f * luma(sample(*img, W - 4, H - 4)) + 0.01f);
    EXPECT_NEAR(luma(sample(*dark, W / 2, H / 2)), luma(sample(*img, W / 2, H / 2)), 0.01f);

    // Sharpening wins back some of the contrast the smooth upscale blurred away.
    auto crisp = shoot(gl, a, {"overview_0.5_sharpened", 0.5, false, 100, 0}, profile);
    ASSERT_TRUE(crisp);
    EXPECT_EQ(tracer_breaks(a, *crisp), 0) << "half scale, fully sharpened";
    auto contrast = [](const Image& im) {
        double sum = 0;
        for (int y = H / 2; y < H - 1; ++y)
            for (int x = 0; x + 1 < W; ++x)
                sum += std::fabs(luma(sample(im, x, y, 0)) - luma(sample(im, x + 1, y, 0)));
        return sum;
    };
    const double c_full = contrast(*img), c_smooth = contrast(*smooth), c_crisp = contrast(*crisp);
    std::printf("[%s] floor contrast: full %.0f, half smooth %.0f, half sharpened %.0f\n", profile.c_str(),
                c_full, c_smooth, c_crisp);
    EXPECT_GT(c_crisp, c_smooth * 1.15) << "the floor's texels stand out more";

    // Close to the wall: the holes, and the sparks flying off it.
    a.look(Arena::HOLE + glm::vec3(0.2f, 0.1f, 1.6f), Arena::HOLE + glm::vec3(0.2f, 0.1f, 0));
    auto close = shoot(gl, a, {"closeup_1.0", 1.0, false, 0, 0}, profile);
    ASSERT_TRUE(close);
    const glm::ivec2 hole = a.project(Arena::HOLE),
                     brick = a.project(Arena::HOLE + glm::vec3(0.065f, -0.09f, 0));
    EXPECT_LT(luma(sample(*close, hole.x, hole.y, 1)), 0.5f * luma(sample(*close, brick.x, brick.y, 1)))
        << "a hole is dark against the wall";
    int glowing = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Color c = close->get_pixel(x, y);
            glowing += c.r > 0.9f && c.g > 0.7f && c.b < 0.8f;
        }
    EXPECT_GT(glowing, 30) << "sparks glow in front of the wall";
    ASSERT_TRUE(shoot(gl, a, {"closeup_0.5_sharp", 0.5, true, 40, 15}, profile));

    // Half a second later the flash, fireball and ring are gone and the smoke drifts; two seconds
    // on the smoke has cleared off the scorch.
    a.look({0, 1.8f, 4.5f}, {0, 0.9f, -4});
    for (int i = 0; i < 50; ++i) a.tree.step(0.01);
    ASSERT_TRUE(shoot(gl, a, {"overview_smoke_1.0", 1.0, false, 0, 0}, profile));
    for (int i = 0; i < 200; ++i) a.tree.step(0.01);
    auto after = shoot(gl, a, {"overview_aftermath_1.0", 1.0, false, 0, 0}, profile);
    ASSERT_TRUE(after);
    const glm::ivec2 scorch = a.project(Arena::BLAST),
                     clean = a.project(Arena::BLAST + glm::vec3(-1.5f, 0, 0.5f));
    EXPECT_LT(luma(sample(*after, scorch.x, scorch.y)), 0.5f * luma(sample(*after, clean.x, clean.y)))
        << "the scorch darkens the floor";
}

INSTANTIATE_TEST_SUITE_P(Profiles, EffectsGlTest, ::testing::Values(GlProfile::Desktop, GlProfile::Mobile),
                         [](const auto& info) { return std::string(render_test::profile_name(info.param)); });

} // namespace
