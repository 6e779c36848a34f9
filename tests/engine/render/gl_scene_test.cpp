// The GL renderer end to end: a lit, shadowed, fogged scene under a sky, in both profiles, checked
// by its pixels. The PNGs land in ORVEL_TEST_OUTPUT_DIR.
#include "engine/core/random.h"
#include "engine/render/camera_3d.h"
#include "engine/render/decal.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/render_frontend.h"
#include "engine/render/shader.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"
#include "gl_test_util.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace render_test;

namespace {

constexpr int W = 480, H = 270;

std::shared_ptr<Texture> palette_texture(uint32_t seed, Color a, Color b) {
    auto img = Image::create(16, 16, ImageFormat::RGB8);
    Rng rng(seed);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) img->set_pixel(x, y, rng.chance(0.5) ? a : b);
    return Texture::create(img, TextureFilter::NearestMipmap);
}

std::shared_ptr<StandardMaterial3D> triplanar(std::shared_ptr<Texture> t, float ppm) {
    auto m = StandardMaterial3D::create();
    m->albedo_texture = std::move(t);
    m->uv1_triplanar = true;
    m->uv1_world_triplanar = true;
    m->uv1_triplanar_sharpness = 8.0f;
    m->uv1_scale = glm::vec3(ppm / 16.0f);
    m->roughness = 0.9f;
    return m;
}

MeshInstance3D* add_box(Node* parent, glm::vec3 size, glm::vec3 pos, std::shared_ptr<Material> mat) {
    auto* m = parent->add_new<MeshInstance3D>();
    m->set_mesh(BoxMesh::create(size));
    m->set_material_override(std::move(mat));
    m->set_position(pos);
    return m;
}

struct Scene {
    SceneTree tree;
    Camera3D* camera = nullptr;
    std::shared_ptr<Environment> env;

    Scene() {
        tree.root()->set_size({W, H});
        Node* root = tree.root();
        auto grey = triplanar(palette_texture(1, Color::hex(0x8a8a8a), Color::hex(0x9c9c9c)), 16);
        auto brick = triplanar(palette_texture(2, Color::hex(0xa05a3c), Color::hex(0x8c4a30)), 16);
        // A long floor so the far end disappears into fog; its top is y = 0.
        add_box(root, {40, 1, 400}, {0, -0.5f, -180}, grey);
        // A wall across the sun's path: it shades the floor behind it (toward +x).
        add_box(root, {0.5f, 4, 6}, {3, 2, -2}, brick);
        add_box(root, {1, 1, 1}, {-2, 0.5f, 1}, brick);
        // Two equal boxes, near and far, for the fog check.
        add_box(root, {2, 2, 2}, {-4, 1, -4}, brick);
        add_box(root, {2, 2, 2}, {-4, 1, -150}, brick);

        auto* sun = root->add_new<DirectionalLight3D>();
        // Light travels toward +x and down: shadows fall on +x of the wall.
        sun->set_basis(basis_looking_at(glm::normalize(glm::vec3(1.0f, -0.8f, 0.15f))));
        sun->color = Color::hex(0xfff4e0);
        sun->energy = 1.0f;
        sun->shadow_enabled = true;
        sun->shadow_mode = DirectionalShadowMode::Parallel4Splits;
        sun->shadow_max_distance = 60.0f;

        auto* omni = root->add_new<OmniLight3D>();
        omni->color = Color(1, 0.1f, 0.1f);
        omni->energy = 3.0f;
        omni->range = 3.5f;
        omni->set_position({-5, 0.6f, 3});

        auto* spot = root->add_new<SpotLight3D>();
        spot->color = Color(0.2f, 1, 0.2f);
        spot->energy = 4.0f;
        spot->range = 8.0f;
        spot->spot_angle = 25.0f;
        spot->set_position({6, 4, 3});
        spot->look_at({6, 0, 3}, {0, 0, -1});

        env = Environment::create();
        env->background = BackgroundMode::Sky;
        env->sky_material = ShaderMaterial::create(Shader::load("tests/engine/render/data/test_sky.glsl"));
        env->ambient_light_color = Color::hex(0x404850);
        env->ambient_light_energy = 1.0f;
        env->ambient_light_sky_contribution = 0.5f;
        env->fog_enabled = true;
        env->fog_light_color = Color::hex(0xb0b8c8);
        env->fog_density = 0.02f;
        auto* we = root->add_new<WorldEnvironment>();
        we->set_environment(env);

        camera = root->add_new<Camera3D>();
        camera->fov = 70;
        camera->far = 300;
        camera->set_position({0, 3, 10});
        camera->look_at({0, 1, 0});
        camera->make_current();
    }

    // Pixel (x, y from the top) where a world point lands.
    glm::ivec2 project(glm::vec3 p) const {
        glm::mat4 vp = camera->projection_matrix(float(W) / float(H)) *
                       camera->view_transform().orthonormal_inverse().to_mat4();
        glm::vec4 c = vp * glm::vec4(p, 1);
        glm::vec2 ndc = glm::vec2(c) / c.w;
        return {int((ndc.x * 0.5f + 0.5f) * W), int((0.5f - ndc.y * 0.5f) * H)};
    }
};

float dist(const Rgb& a, const Rgb& b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

class GlSceneTest : public ::testing::TestWithParam<GlProfile> {};

TEST_P(GlSceneTest, LitShadowedFoggedSceneUnderSky) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    Scene s;
    auto* r = gl.renderer.get();
    r->settings().shadows_enabled = true; // the mobile profile defaults to off; the test wants them
    r->settings().shadow_atlas_size = 2048;
    r->settings().shadow_filter = ShadowFilter::Low;
    RenderTarget target({W, H});
    r->begin_frame();
    r->render_viewport(*s.tree.root(), &target);
    auto img = r->read_pixels(&target);
    ASSERT_TRUE(img);
    const std::string name = std::string("render_scene_") + profile_name(GetParam()) + ".png";
    EXPECT_TRUE(img->save_png(output_path(name)));
    EXPECT_GT(r->stats().draw_calls, 0u);
    EXPECT_GT(r->stats().shadow_draw_calls, 0u);

    // Sky above the horizon: blue, brighter toward the horizon than the zenith's depth.
    const Rgb sky = sample(*img, W / 2, 4);
    EXPECT_GT(sky.b, sky.r + 0.1f);
    EXPECT_GT(sky.b, 0.5f);

    // The floor in the wall's shadow is darker than open floor at the same distance.
    const Rgb shade = sample(*img, s.project({4.2f, 0, -2}).x, s.project({4.2f, 0, -2}).y);
    const Rgb lit = sample(*img, s.project({1.0f, 0, -2}).x, s.project({1.0f, 0, -2}).y);
    EXPECT_LT(luma(shade), luma(lit) * 0.75f) << "shadow " << luma(shade) << " lit " << luma(lit);

    // The red omni tints the floor under it; the green spot tints its pool.
    const glm::ivec2 red_px = s.project({-5, 0, 3});
    const Rgb red = sample(*img, red_px.x, red_px.y);
    EXPECT_GT(red.r, red.g + 0.15f);
    const glm::ivec2 green_px = s.project({6, 0, 3});
    const Rgb green = sample(*img, green_px.x, green_px.y);
    EXPECT_GT(green.g, green.r + 0.1f);
    EXPECT_GT(green.g, lit.g);

    // Fog: the far box is much closer to the fog colour than the near one.
    const Color fc = s.env->fog_light_color;
    const Rgb fog{fc.r, fc.g, fc.b};
    const glm::ivec2 near_px = s.project({-3.2f, 1.5f, -3}), far_px = s.project({-3.5f, 1, -149});
    const Rgb near_box = sample(*img, near_px.x, near_px.y, 1), far_box = sample(*img, far_px.x, far_px.y, 0);
    EXPECT_LT(dist(far_box, fog), dist(near_box, fog) * 0.5f);
}

TEST_P(GlSceneTest, PostChainScalesGlowsAndAdjusts) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    Scene s;
    // A strongly emissive cube against the sky: glow spreads its light around it.
    auto glow_mat = StandardMaterial3D::create();
    glow_mat->shading = ShadingMode::Unshaded;
    glow_mat->albedo_color = Color(1, 0.6f, 0.1f);
    glow_mat->emission_enabled = true;
    glow_mat->emission = Color(1, 0.6f, 0.1f);
    glow_mat->emission_energy = 6.0f;
    glow_mat->fog_disabled = true;
    add_box(s.tree.root(), {0.6f, 0.6f, 0.6f}, {0, 4.2f, 0}, glow_mat)->set_cast_shadow(false);
    auto* r = gl.renderer.get();
    r->settings().shadows_enabled = true;
    RenderTarget target({W, H});
    auto render = [&] {
        r->begin_frame();
        r->render_viewport(*s.tree.root(), &target);
        return r->read_pixels(&target);
    };
    const glm::ivec2 beside = s.project({0.75f, 4.2f, 0});
    auto plain = render();
    s.env->glow_enabled = true;
    s.env->glow_intensity = 1.0f;
    r->settings().render_scale = 0.5f;
    r->settings().scale_filter = ScaleFilter::Sharpened;
    r->settings().msaa = 4;
    r->settings().fxaa = true;
    auto glowing = render();
    ASSERT_TRUE(plain && glowing);
    EXPECT_TRUE(
        glowing->save_png(output_path(std::string("render_post_") + profile_name(GetParam()) + ".png")));
    EXPECT_GT(sample(*glowing, beside.x, beside.y, 1).r, sample(*plain, beside.x, beside.y, 1).r + 0.1f)
        << "glow bleeds past the cube's edge";
    const Rgb sky = sample(*glowing, W / 2, 4);
    EXPECT_GT(sky.b, sky.r + 0.1f) << "the sky survives the half-resolution path";

    s.env->glow_enabled = false;
    s.env->adjustment_enabled = true;
    s.env->adjustment_saturation = 0.0f;
    auto grey = render();
    const glm::ivec2 red_px = s.project({-5, 0, 3});
    const Rgb g = sample(*grey, red_px.x, red_px.y);
    EXPECT_NEAR(g.r, g.g, 0.02f) << "saturation 0 leaves no tint";
    EXPECT_NEAR(g.g, g.b, 0.02f);
}

TEST_P(GlSceneTest, DecalsPaintFacingSurfacesOnly) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    Scene s;
    auto* r = gl.renderer.get();
    RenderTarget target({W, H});
    auto render = [&] {
        r->begin_frame();
        r->render_viewport(*s.tree.root(), &target);
        return r->read_pixels(&target);
    };
    auto before = render();
    // A blue decal straddling the floor and the +x side of the small box at (-2, 0.5, 1).
    auto* d = s.tree.root()->add_new<Decal>();
    d->size = {2.0f, 1.0f, 2.0f};
    d->set_position({-1.0f, 0.3f, 1.0f});
    d->texture_albedo =
        Texture::create(Image::create(4, 4, ImageFormat::RGBA8, Color(0.1f, 0.2f, 1.0f, 1.0f)));
    d->normal_fade = 0.6f;
    auto after = render();
    ASSERT_TRUE(before && after);
    EXPECT_TRUE(
        after->save_png(output_path(std::string("render_decal_") + profile_name(GetParam()) + ".png")));
    const glm::ivec2 floor_px = s.project({-0.5f, 0, 1.5f});
    const Rgb f0 = sample(*before, floor_px.x, floor_px.y, 1), f1 = sample(*after, floor_px.x, floor_px.y, 1);
    EXPECT_GT(f1.b, f1.r + 0.2f) << "the floor turns blue";
    EXPECT_GT(f1.b - f1.r, f0.b - f0.r + 0.15f);
    const glm::ivec2 side_px = s.project({-1.5f, 0.5f, 1.2f}); // the box's +x face, vertical
    const Rgb w0 = sample(*before, side_px.x, side_px.y, 1), w1 = sample(*after, side_px.x, side_px.y, 1);
    EXPECT_NEAR(w1.b, w0.b, 0.05f) << "normal fade keeps it off the vertical face";
    d->modulate.a = 0.0f;
    auto faded = render();
    EXPECT_NEAR(sample(*faded, floor_px.x, floor_px.y, 1).b, f0.b, 0.03f)
        << "a transparent decal draws nothing";

    // Layers: a slab on layer 2 lying inside the box stays bare under a decal of layer 1 only,
    // while the floor around it (layer 1) is painted, with and without MSAA.
    auto* slab = add_box(s.tree.root(), {0.8f, 0.1f, 0.8f}, {-0.9f, 0.05f, 1.2f},
                         std::make_shared<StandardMaterial3D>());
    slab->set_layers(2);
    const glm::ivec2 slab_px = s.project({-0.9f, 0.1f, 1.2f});
    for (int msaa : {0, 4}) {
        r->settings().msaa = msaa;
        d->modulate.a = 0.0f;
        auto plain = render();
        d->modulate.a = 1.0f;
        d->cull_mask = 1;
        auto layer1 = render();
        d->cull_mask = 3;
        auto both = render();
        ASSERT_TRUE(plain && layer1 && both);
        if (msaa) {
            EXPECT_TRUE(layer1->save_png(
                output_path(std::string("render_decal_layers_") + profile_name(GetParam()) + ".png")));
        }
        const Rgb bare = sample(*layer1, slab_px.x, slab_px.y, 1),
                  painted = sample(*both, slab_px.x, slab_px.y, 1);
        EXPECT_NEAR(bare.b, sample(*plain, slab_px.x, slab_px.y, 1).b, 0.02f)
            << "msaa " << msaa << ": the slab on layer 2 stays bare";
        EXPECT_GT(painted.b, painted.r + 0.2f) << "msaa " << msaa << ": a decal on layer 2 paints it";
        const Rgb floor1 = sample(*layer1, floor_px.x, floor_px.y, 1);
        EXPECT_GT(floor1.b, floor1.r + 0.2f) << "msaa " << msaa << ": the floor is still painted";
    }
}

TEST_P(GlSceneTest, VolumetricFogSaturatesAfterItsLength) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    Scene s;
    s.env->fog_enabled = false;
    auto* r = gl.renderer.get();
    RenderTarget target({W, H});
    auto render = [&] {
        r->begin_frame();
        r->render_viewport(*s.tree.root(), &target);
        return r->read_pixels(&target);
    };
    const glm::ivec2 near_px = s.project({-3.2f, 1.5f, -3}), far_px = s.project({-3.5f, 1, -149});
    auto clear = render();
    s.env->volumetric_fog_enabled = true;
    s.env->volumetric_fog_density = 0.3f;
    s.env->volumetric_fog_length = 8.0f;
    s.env->volumetric_fog_albedo = Color(1, 1, 1);
    auto hazy = render();
    ASSERT_TRUE(clear && hazy);
    EXPECT_TRUE(
        hazy->save_png(output_path(std::string("render_volfog_") + profile_name(GetParam()) + ".png")));
    const Rgb n0 = sample(*clear, near_px.x, near_px.y, 1), n1 = sample(*hazy, near_px.x, near_px.y, 1);
    const Rgb f1 = sample(*hazy, far_px.x, far_px.y, 0);
    EXPECT_GT(luma(n1), luma(n0) + 0.1f) << "the haze lightens the near box";
    EXPECT_NEAR(luma(n1), luma(f1), 0.06f) << "past its length the haze no longer thickens";
}

// A box too small on screen for the depth prepass shares its instanced run with a big one that
// is in it: the run must still write the small box's depth, or a wall the prepass laid down
// behind it, drawn later, paints over it.
TEST_P(GlSceneTest, ItemsLeftOutOfThePrepassStillHideWhatIsDrawnAfterThem) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    SceneTree tree;
    tree.root()->set_size({W, H});
    Node* root = tree.root();
    auto flat = [](Color c) {
        auto m = StandardMaterial3D::create();
        m->shading = ShadingMode::Unshaded;
        m->albedo_color = c;
        return m;
    };
    auto red = flat(Color(1, 0, 0)), blue = flat(Color(0, 0, 1)); // red's run is drawn first
    add_box(root, {2, 2, 2}, {-3, 0, -6}, red);                   // in the prepass
    add_box(root, {0.5f, 0.5f, 0.5f}, {0, 0, -40}, red);          // a few pixels: left out
    add_box(root, {40, 40, 1}, {0, 0, -60}, blue);                // the wall behind, in the prepass
    auto* cam = root->add_new<Camera3D>();
    cam->fov = 75;
    cam->make_current();
    auto* r = gl.renderer.get();
    RenderTarget target({W, H});
    r->begin_frame();
    r->render_viewport(*tree.root(), &target);
    auto img = r->read_pixels(&target);
    ASSERT_TRUE(img);
    const Rgb small = sample(*img, W / 2, H / 2, 0);
    EXPECT_GT(small.r, 0.9f) << "the small box stays in front of the wall";
    EXPECT_LT(small.b, 0.1f);
    const Rgb wall = sample(*img, W / 2 + 40, H / 2, 0);
    EXPECT_GT(wall.b, 0.9f) << "the wall is drawn round it";
}

std::shared_ptr<StandardMaterial3D> black_unshaded() {
    auto m = StandardMaterial3D::create();
    m->shading = ShadingMode::Unshaded;
    m->albedo_color = Color(0, 0, 0);
    m->cull = CullMode::Disabled;
    return m;
}

// Haze in a big black room lit by a low sun from the left, with a tall wall on the left casting
// its shadow across the view up to about 6 m: looking level, the eye sees haze in the wall's
// shadow; looking up, haze in the sun. Everything but the haze is black, so the haze alone makes
// the pixels.
TEST_P(GlSceneTest, VolumetricFogIsBrighterInTheSunThanInShadow) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    SceneTree tree;
    tree.root()->set_size({W, H});
    Node* root = tree.root();
    MeshInstance3D* room = add_box(root, {200, 120, 200}, {0, 40, 0}, black_unshaded());
    room->set_cast_shadow(false);
    add_box(root, {200, 1, 200}, {0, -0.5f, 0}, black_unshaded()); // the ground
    add_box(root, {0.5f, 6, 60}, {-1, 3, -28}, black_unshaded());
    auto* sun = root->add_new<DirectionalLight3D>();
    sun->set_basis(basis_looking_at(glm::normalize(glm::vec3(1.0f, -0.15f, 0.0f))));
    sun->energy = 2.0f;
    sun->shadow_enabled = true;
    sun->shadow_mode = DirectionalShadowMode::Parallel2Splits;
    sun->shadow_max_distance = 40.0f;
    auto env = Environment::create();
    env->background = BackgroundMode::Color;
    env->background_color = Color(0, 0, 0);
    env->ambient_light_color = Color(0.3f, 0.3f, 0.3f);
    env->volumetric_fog_enabled = true;
    env->volumetric_fog_density = 0.08f;
    env->volumetric_fog_length = 20.0f;
    env->volumetric_fog_albedo = Color(1, 1, 1);
    root->add_new<WorldEnvironment>()->set_environment(env);
    auto* cam = root->add_new<Camera3D>();
    cam->fov = 70;
    cam->set_position({2, 3, 0});
    cam->look_at({2, 3, -10});
    cam->make_current();
    auto* r = gl.renderer.get();
    r->settings().shadows_enabled = true;
    RenderTarget target({W, H});
    r->begin_frame();
    r->render_viewport(*tree.root(), &target);
    auto img = r->read_pixels(&target);
    ASSERT_TRUE(img);
    EXPECT_TRUE(
        img->save_png(output_path(std::string("render_volfog_shadow_") + profile_name(GetParam()) + ".png")));
    // Level: in the wall's shadow for the haze's whole length. Up: in the sun after a few metres.
    const float level = luma(sample(*img, W / 2, H / 2, 2)), up = luma(sample(*img, W / 2, 12, 2));
    EXPECT_GT(level, 0.05f) << "haze in shadow still scatters the ambient light";
    EXPECT_GT(up, level * 1.5f + 0.05f) << "sunlit haze is brighter than haze in the wall's shadow";
    // Each half-size texel marches from its own offset, so where rays leave the shadow part-way the
    // march alone leaves a grid of dots; smoothed, a pixel stays close to its neighbours' mean.
    auto l = [&](int px, int py) {
        const Color c = img->get_pixel(px, py);
        return luma({c.r, c.g, c.b});
    };
    float worst_band = 0.0f; // the roughest band of 16 rows
    for (int y0 = 4; y0 + 16 <= H - 4; y0 += 16) {
        double bumps = 0.0;
        for (int y = y0; y < y0 + 16; ++y)
            for (int x = 4; x < W - 4; ++x)
                bumps += std::fabs(l(x, y) - 0.25f * (l(x - 2, y) + l(x + 2, y) + l(x, y - 2) + l(x, y + 2)));
        worst_band = std::max(worst_band, float(bumps / (16.0 * (W - 8))));
    }
    EXPECT_LT(worst_band, 0.005f) << "no dot grid in the haze (0.007 with the march alone)";
}

// Haze over open ground under a sky, no sun: the sky keeps its colours (the haze lies between the
// eye and surfaces, like the distance fog), and a black slab 5 m away shows just the light that
// 5 m of haze scatter: the density is a share lost per metre.
TEST_P(GlSceneTest, VolumetricFogLeavesTheSkyAndThickensByItsDensity) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    SceneTree tree;
    tree.root()->set_size({W, H});
    Node* root = tree.root();
    add_box(root, {100, 1, 100}, {0, -0.5f, -40},
            triplanar(palette_texture(3, Color::hex(0x506040), Color::hex(0x405030)), 8));
    add_box(root, {3, 3, 0.2f}, {0, 1.5f, -5}, black_unshaded());
    auto env = Environment::create();
    env->background = BackgroundMode::Sky;
    env->sky_material = ShaderMaterial::create(Shader::load("tests/engine/render/data/test_sky.glsl"));
    env->ambient_light_color = Color(1, 1, 1);
    env->ambient_light_sky_contribution = 0.0f;
    env->volumetric_fog_density = 0.03f;
    env->volumetric_fog_length = 40.0f;
    env->volumetric_fog_albedo = Color(1, 1, 1);
    root->add_new<WorldEnvironment>()->set_environment(env);
    auto* cam = root->add_new<Camera3D>();
    cam->fov = 70;
    cam->set_position({0, 1.5f, 0});
    cam->look_at({0, 1.8f, -5});
    cam->make_current();
    auto* r = gl.renderer.get();
    RenderTarget target({W, H});
    auto render = [&] {
        r->begin_frame();
        r->render_viewport(*tree.root(), &target);
        return r->read_pixels(&target);
    };
    auto clear = render();
    env->volumetric_fog_enabled = true;
    auto hazy = render();
    ASSERT_TRUE(clear && hazy);
    EXPECT_TRUE(
        hazy->save_png(output_path(std::string("render_volfog_sky_") + profile_name(GetParam()) + ".png")));
    const Rgb sky0 = sample(*clear, W / 2, 4, 2), sky1 = sample(*hazy, W / 2, 4, 2);
    EXPECT_LT(dist(sky0, sky1), 0.01f) << "the sky keeps its colour";
    // Unlit white haze scattering white ambient light: 1 - exp(-0.03 x 5) = 14 % of white.
    const glm::vec4 c = cam->projection_matrix(float(W) / float(H)) *
                        cam->view_transform().orthonormal_inverse().to_mat4() * glm::vec4(0, 1.5f, -4.9f, 1);
    const int sx = int((c.x / c.w * 0.5f + 0.5f) * W), sy = int((0.5f - c.y / c.w * 0.5f) * H);
    const Rgb slab = sample(*hazy, sx, sy, 2);
    EXPECT_LT(luma(sample(*clear, sx, sy, 2)), 0.01f);
    const float expected = 1.0f - std::exp(-0.03f * 4.9f); // linear light
    const float shown = std::pow(luma(slab), 2.2f);
    EXPECT_NEAR(shown, expected, 0.03f) << "5 m of haze at 0.03 per metre";
}

TEST_P(GlSceneTest, SubViewportTextureShowsUprightOnTheCanvas) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    Scene s;
    // A small view of the same world through its own camera, shown in a corner of the window.
    auto* sub = s.tree.root()->add_new<SubViewport>();
    sub->set_size({160, 90});
    auto* cam = sub->add_new<Camera3D>();
    cam->set_position({0, 2, 12});
    cam->look_at({0, 2, 0});
    auto* r = gl.renderer.get();
    Canvas ui;
    ui.draw_texture_rect(sub->texture(), {0, 0, 160, 90});
    const CanvasLayerRef layers[] = {{2, &ui}};
    r->set_window_size({W, H});
    r->begin_frame();
    r->render_frame(*s.tree.root(), layers);
    auto img = r->read_pixels(nullptr);
    ASSERT_TRUE(img);
    EXPECT_TRUE(
        img->save_png(output_path(std::string("render_subviewport_") + profile_name(GetParam()) + ".png")));
    const Rgb top = sample(*img, 80, 4), bottom = sample(*img, 80, 86);
    EXPECT_GT(top.b, top.r + 0.1f) << "sky at the top of the inset";
    EXPECT_LT(bottom.b, bottom.r + 0.15f) << "floor at its bottom";
    // The main view after it still uses its own camera (per-view state is not carried over).
    const glm::ivec2 red_px = s.project({-5, 0, 3});
    const Rgb red = sample(*img, red_px.x, red_px.y);
    EXPECT_GT(red.r, red.g + 0.15f);

    // With the window's own 3D off, the inset still shows and the rest is the clear colour.
    s.tree.root()->render_enabled = false;
    r->settings().clear_color = Color(0, 0, 0, 1);
    r->begin_frame();
    r->render_frame(*s.tree.root(), layers);
    auto inset_only = r->read_pixels(nullptr);
    ASSERT_TRUE(inset_only);
    const Rgb sky = sample(*inset_only, 80, 4), rest = sample(*inset_only, red_px.x, red_px.y);
    EXPECT_GT(sky.b, sky.r + 0.1f);
    EXPECT_LT(rest.r + rest.g + rest.b, 0.01f);
}

TEST_P(GlSceneTest, SubViewportTextureShowsUprightOnA3DMaterial) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    Scene s;
    // The sub-view sees sky above and floor below; a screen in the world shows it.
    auto* sub = s.tree.root()->add_new<SubViewport>();
    sub->set_size({160, 90});
    auto* cam = sub->add_new<Camera3D>();
    cam->set_position({0, 2, 12});
    cam->look_at({0, 2, 0});
    auto mat = StandardMaterial3D::create();
    mat->shading = ShadingMode::Unshaded;
    mat->fog_disabled = true;
    mat->albedo_texture = sub->texture();
    auto quad = QuadMesh::create();
    quad->set_size({4.0f, 2.25f});
    auto* screen = s.tree.root()->add_new<MeshInstance3D>();
    screen->set_mesh(quad);
    screen->set_material_override(mat);
    screen->set_cast_shadow(false);
    screen->set_position({0, 2.5f, 4});
    auto* r = gl.renderer.get();
    r->set_window_size({W, H});
    r->begin_frame();
    r->render_frame(*s.tree.root(), {});
    auto img = r->read_pixels(nullptr);
    ASSERT_TRUE(img);
    EXPECT_TRUE(img->save_png(
        output_path(std::string("render_subviewport_material_") + profile_name(GetParam()) + ".png")));
    const glm::ivec2 top = s.project({0, 3.4f, 4}), bottom = s.project({0, 1.5f, 4});
    const Rgb t = sample(*img, top.x, top.y), b = sample(*img, bottom.x, bottom.y);
    EXPECT_GT(t.b, t.r + 0.1f) << "sky at the top of the screen";
    EXPECT_LT(b.b, b.r + 0.15f) << "floor at its bottom";
}

// A preview of a world of its own with a sun and no Environment (the gallery's torus): the clear
// colour it is seen against lights it too, so the faces the sun misses (its lower rim, the inside
// of the hole) are dim, never pure black.
TEST_P(GlSceneTest, AWorldWithoutAnEnvironmentIsLitByItsClearColour) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    SceneTree tree;
    auto* sub = tree.root()->add_new<SubViewport>();
    sub->set_size({160, 96});
    sub->set_own_world_3d(true);
    auto* cam = sub->add_new<Camera3D>();
    cam->set_position({0, 0.6f, 2.6f});
    cam->look_at({0, 0, 0});
    auto* sun = sub->add_new<DirectionalLight3D>();
    sun->set_rotation_degrees({-50, 30, 0});
    auto mat = StandardMaterial3D::create();
    mat->albedo_color = Color(0.93f, 0.51f, 0.15f);
    auto torus = TorusMesh::create();
    torus->set_material(mat);
    auto* mesh = sub->add_new<MeshInstance3D>();
    mesh->set_mesh(torus);
    mesh->set_rotation_degrees({60, 0, 20});
    auto* r = gl.renderer.get();
    r->begin_frame();
    r->render_viewport(*sub, sub->render_target().get());
    auto img = r->read_pixels(sub->render_target().get());
    ASSERT_TRUE(img);
    EXPECT_TRUE(
        img->save_png(output_path(std::string("render_unlit_torus_") + profile_name(GetParam()) + ".png")));
    const Color clear = r->settings().clear_color;
    int torus_px = 0, black = 0;
    for (int y = 0; y < img->height(); ++y)
        for (int x = 0; x < img->width(); ++x) {
            const Color c = img->get_pixel(x, y);
            if (std::max({std::fabs(c.r - clear.r), std::fabs(c.g - clear.g), std::fabs(c.b - clear.b)}) <
                0.02f)
                continue;
            ++torus_px;
            black += luma({c.r, c.g, c.b}) < 0.05f;
        }
    EXPECT_GT(torus_px, 1000);
    EXPECT_EQ(black, 0) << "of " << torus_px << " torus pixels";
}

TEST_P(GlSceneTest, TransparentSubViewportKeepsOnlyWhatItDraws) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    Scene s; // its world has a sky: the transparent view must not show it
    auto* sub = s.tree.root()->add_new<SubViewport>();
    sub->set_size({160, 90});
    sub->set_transparent_background(true);
    auto* cam = sub->add_new<Camera3D>();
    cam->set_position({-4, 1, 0});
    cam->look_at({-4, 1, -4}); // the near brick box fills the middle, sky above
    auto* r = gl.renderer.get();
    struct Case {
        const char* name;
        float scale;
        bool post;
    };
    for (const Case c : {Case{"direct", 1.0f, false}, Case{"post", 0.5f, true}}) {
        SCOPED_TRACE(c.name);
        r->settings().render_scale = c.scale;
        r->settings().fxaa = c.post;
        s.env->glow_enabled = c.post;
        r->begin_frame();
        r->render_viewport(*sub, sub->render_target().get());
        auto img = r->read_pixels(sub->render_target().get());
        ASSERT_TRUE(img);
        EXPECT_TRUE(img->save_png(output_path(std::string("render_transparent_sub_") + c.name + "_" +
                                              profile_name(GetParam()) + ".png")));
        EXPECT_LT(img->get_pixel(80, 4).a, 0.02f) << "no sky behind";
        EXPECT_GT(img->get_pixel(80, 45).a, 0.98f) << "the box is opaque";
    }
}

TEST_P(GlSceneTest, CachedShadowsMatchFreshOnesWhileCastersAndCameraMove) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    Scene s;
    auto* r = gl.renderer.get();
    r->settings().shadows_enabled = true;
    // A second renderer on the same context that never caches: the reference for each frame.
    auto fresh = Renderer::create_gl(GetParam());
    ASSERT_TRUE(fresh);
    fresh->settings().shadows_enabled = true;
    fresh->settings().shadow_cache = false;
    RenderTarget target({W, H}), reference({W, H});
    auto* mover = add_box(s.tree.root(), {1, 2, 1}, {-1, 1, -1}, nullptr);
    int worst = 0;
    for (int f = 0; f < 8; ++f) {
        // Frames 2..5 move a caster; frames 6..7 turn the camera a little; the rest stand still.
        if (f >= 2 && f <= 5) mover->set_position({-1.0f + 0.4f * float(f), 1, -1});
        if (f >= 6) s.camera->look_at({0.2f * float(f - 5), 1, 0});
        r->begin_frame();
        r->render_viewport(*s.tree.root(), &target);
        fresh->begin_frame();
        fresh->render_viewport(*s.tree.root(), &reference);
        auto a = r->read_pixels(&target), b = fresh->read_pixels(&reference);
        ASSERT_TRUE(a && b);
        int changed = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (a->get_pixel_rgba8(x, y) != b->get_pixel_rgba8(x, y)) ++changed;
        worst = std::max(worst, changed);
        if (f == 4) {
            EXPECT_TRUE(a->save_png(
                output_path(std::string("render_shadow_cache_") + profile_name(GetParam()) + ".png")));
        }
    }
    EXPECT_EQ(worst, 0) << "every frame matches the uncached renderer";
    // Once the mover has stood still a while it joins the cached casters: still frames then
    // redraw no caster at all.
    for (uint64_t f = 0; f <= SHADOW_DYNAMIC_FRAMES; ++f) {
        r->begin_frame();
        r->render_viewport(*s.tree.root(), &target);
    }
    r->begin_frame();
    r->render_viewport(*s.tree.root(), &target);
    EXPECT_EQ(r->stats().shadow_draw_calls, 0u);
    fresh->begin_frame();
    fresh->render_viewport(*s.tree.root(), &reference);
    auto a = r->read_pixels(&target), b = fresh->read_pixels(&reference);
    EXPECT_EQ(a->data().size(), b->data().size());
    EXPECT_TRUE(std::equal(a->data().begin(), a->data().end(), b->data().begin()));

    // A sub-viewport looking elsewhere places cascades of its own; drawn in turn with the main
    // view, each keeps its cache, so still frames still redraw no caster and match.
    auto* sub = s.tree.root()->add_new<SubViewport>();
    sub->set_size({W / 2, H / 2});
    auto* side = sub->add_new<Camera3D>();
    side->set_position({6, 3, 6});
    side->look_at({0, 1, -2});
    auto both = [&] {
        r->begin_frame();
        r->render_viewport(*sub, sub->render_target().get());
        r->render_viewport(*s.tree.root(), &target);
    };
    for (int f = 0; f < 3; ++f) both();
    both();
    EXPECT_EQ(r->stats().shadow_draw_calls, 0u) << "the two views keep their shadow caches apart";
    auto c = r->read_pixels(&target);
    ASSERT_TRUE(c);
    EXPECT_TRUE(std::equal(c->data().begin(), c->data().end(), b->data().begin()));
}

TEST_P(GlSceneTest, WarmedUpMaterialsBuildNothingWhenFirstDrawn) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    Scene s;
    auto* r = gl.renderer.get();
    r->settings().shadows_enabled = true;
    RenderTarget target({W, H});
    auto draw = [&] {
        r->begin_frame();
        r->render_viewport(*s.tree.root(), &target);
        return r->stats().programs_compiled;
    };
    // Materials that only appear later: a glowing pickup and a see-through effect.
    auto pickup = StandardMaterial3D::create();
    pickup->shading = ShadingMode::Unshaded;
    pickup->emission_enabled = true;
    pickup->emission = Color(0.2f, 1, 0.4f);
    auto glass = StandardMaterial3D::create();
    glass->transparency = Transparency::AlphaBlend;
    glass->albedo_color = Color(0.5f, 0.7f, 1, 0.4f);
    glass->cull = CullMode::Disabled;
    const Material* later[] = {pickup.get(), glass.get()};
    EXPECT_GT(r->warm_up(*s.tree.root(), later), 0u);
    EXPECT_EQ(draw(), 0u) << "the scene's own materials were built ahead";
    add_box(s.tree.root(), {1, 1, 1}, {1, 0.5f, 2}, pickup);
    add_box(s.tree.root(), {1, 1, 1}, {-1, 0.5f, 2}, glass);
    EXPECT_EQ(draw(), 0u) << "so were the ones named for later";
    // The omni and spot lights leave the view: the variant without lights was built too.
    s.camera->look_at({0, 1, -50});
    EXPECT_EQ(draw(), 0u);
    // A look nobody warmed up is built on first sight (the counter works).
    auto painted = StandardMaterial3D::create();
    painted->vertex_color_use_as_albedo = true;
    add_box(s.tree.root(), {1, 1, 1}, {0, 0.5f, -10}, painted);
    EXPECT_GT(draw(), 0u);
    EXPECT_EQ(draw(), 0u) << "and kept";
}

// A material's fragment() may read screen-space derivatives: its source compiles in the vertex
// stage too (for vertex()), where they read as zero.
TEST_P(GlSceneTest, AShaderMaterialsFragmentMayUseDerivatives) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    Scene s;
    auto m = ShaderMaterial::create(Shader::from_source(R"(
void fragment() {
    float across = fwidth(WORLD_POSITION.x) + length(dFdx(UV)) + length(dFdy(UV));
    ALBEDO = vec3(0.0);
    EMISSION = across > 0.0 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
}
)",
                                                        "derivatives"));
    m->unshaded = true;
    add_box(s.tree.root(), {2, 2, 0.2f}, {0, 1.5f, 5}, m);
    RenderTarget target({W, H});
    auto* r = gl.renderer.get();
    r->begin_frame();
    r->render_viewport(*s.tree.root(), &target);
    auto img = r->read_pixels(&target);
    ASSERT_TRUE(img);
    const glm::ivec2 px = s.project({0, 1.5f, 5.1f});
    const Rgb c = sample(*img, px.x, px.y, 1);
    EXPECT_GT(c.g, c.r + 0.5f) << c.r << " " << c.g; // green through the scene's light fog
}

// A floor of equal boxes, each under an omni light of its own that reaches no other box, lights
// cycling red, green and blue: past the per-object budget of 8 the boxes still share one
// instanced draw while the view's lights fit one draw's list, and split by light set beyond it;
// merged into one mesh, every light reaches the mesh but each fragment only takes the lights whose
// range holds it. Each box shows its own light's colour.
TEST_P(GlSceneTest, ManyLightsKeepInstancingAndEachBoxKeepsItsOwnLight) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    struct Case {
        int boxes;
        bool merged;            // one mesh of all the boxes
        uint32_t box_draws;     // opaque draws of the boxes
        uint32_t prepass_draws; // the boxes alone are too small on screen for it; their merged mesh is not
    };
    for (const Case c :
         {Case{12, false, 1, 0}, Case{MAX_VIEW_LIGHTS + 8, false, uint32_t(MAX_VIEW_LIGHTS + 8), 0},
          Case{8, true, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.boxes << (c.merged ? " merged" : ""));
        SceneTree tree;
        tree.root()->set_size({W, H});
        Node* root = tree.root();
        auto white = StandardMaterial3D::create();
        white->roughness = 1.0f;
        auto box = BoxMesh::create({1, 1, 1});
        const Color colours[3] = {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1)};
        std::vector<glm::vec3> tops;
        SurfaceArrays merged;
        for (int k = 0; k < c.boxes; ++k) {
            const glm::vec3 at(float(k % 8) * 2.5f - 8.75f, 0.5f, float(k / 8) * 2.5f - 5.0f);
            if (c.merged) {
                const SurfaceArrays& src = box->surface_arrays(0);
                const auto base = uint32_t(merged.positions.size());
                for (size_t v = 0; v < src.positions.size(); ++v) {
                    merged.positions.push_back(src.positions[v] + at);
                    merged.normals.push_back(src.normals[v]);
                }
                for (uint32_t idx : src.indices) merged.indices.push_back(base + idx);
            } else {
                auto* m = root->add_new<MeshInstance3D>();
                m->set_mesh(box);
                m->set_material_override(white);
                m->set_position(at);
            }
            auto* l = root->add_new<OmniLight3D>();
            l->color = colours[k % 3];
            l->energy = 2.0f;
            l->range = 1.6f; // reaches its box's top, not the next box 2.5 m away
            l->set_position(at + glm::vec3(0, 1.0f, 0));
            tops.push_back(at + glm::vec3(0, 0.5f, 0));
        }
        if (c.merged) {
            auto mesh = ArrayMesh::create();
            ASSERT_TRUE(mesh->add_surface(std::move(merged), white));
            root->add_new<MeshInstance3D>()->set_mesh(mesh);
        }
        auto env = Environment::create();
        env->background = BackgroundMode::Color;
        env->background_color = Color(0, 0, 0);
        env->ambient_light_color = Color(0, 0, 0);
        root->add_new<WorldEnvironment>()->set_environment(env);
        auto* cam = root->add_new<Camera3D>();
        cam->fov = 60;
        cam->set_position({0, 24, 0.5f});
        cam->look_at({0, 0, 0.5f}, {0, 0, -1});
        cam->make_current();

        auto* r = gl.renderer.get();
        RenderTarget target({W, H});
        r->begin_frame();
        r->render_viewport(*tree.root(), &target);
        auto img = r->read_pixels(&target);
        ASSERT_TRUE(img);
        EXPECT_TRUE(
            img->save_png(output_path("render_many_lights_" + std::to_string(c.boxes) +
                                      (c.merged ? "_merged_" : "_") + profile_name(GetParam()) + ".png")));
        EXPECT_EQ(r->stats().draw_calls, c.prepass_draws + c.box_draws)
            << "the depth prepass, then the boxes";

        const glm::mat4 vp = cam->projection_matrix(float(W) / float(H)) *
                             cam->view_transform().orthonormal_inverse().to_mat4();
        for (int k = 0; k < c.boxes; ++k) {
            const glm::vec4 clip = vp * glm::vec4(tops[size_t(k)], 1);
            const glm::vec2 ndc = glm::vec2(clip) / clip.w;
            const Rgb px = sample(*img, int((ndc.x * 0.5f + 0.5f) * W), int((0.5f - ndc.y * 0.5f) * H), 1);
            const float own[3] = {px.r, px.g, px.b};
            const float ch = own[k % 3], others = own[(k + 1) % 3] + own[(k + 2) % 3];
            EXPECT_GT(ch, 0.3f) << "box " << k << " is lit by its light";
            EXPECT_LT(others, 0.05f) << "box " << k << " takes no other box's light";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, GlSceneTest, ::testing::Values(GlProfile::Desktop, GlProfile::Mobile),
                         [](const auto& info) { return std::string(profile_name(info.param)); });

} // namespace
