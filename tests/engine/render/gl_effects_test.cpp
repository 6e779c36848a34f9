// Post effects, anti-aliasing and upscaling, each against a reference frame drawn without it: the
// pixels change where the effect should act, and an effect switched off again leaves the frame
// as it was. PNGs land in ORVEL_TEST_OUTPUT_DIR.
#include "engine/render/camera_3d.h"
#include "engine/render/decal.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"
#include "gl_test_util.h"

#include <functional>
#include <gtest/gtest.h>

using namespace engine;
using namespace render_test;

namespace {

constexpr int W = 320, H = 180;

std::shared_ptr<StandardMaterial3D> flat(Color c) {
    auto m = StandardMaterial3D::create();
    m->albedo_color = c;
    m->roughness = 1.0f;
    return m;
}

// A floor, a back wall and a box standing in the corner; a white block with a hard slanted edge
// against a dark wall for the anti-aliasing checks.
struct EffectScene {
    SceneTree tree;
    Camera3D* camera = nullptr;
    std::shared_ptr<Environment> env = Environment::create();

    EffectScene() {
        tree.root()->set_size({W, H});
        Node* root = tree.root();
        auto add = [&](glm::vec3 size, glm::vec3 pos, std::shared_ptr<Material> m) {
            auto* mi = root->add_new<MeshInstance3D>();
            mi->set_mesh(BoxMesh::create(size));
            mi->set_material_override(std::move(m));
            mi->set_position(pos);
            return mi;
        };
        add({20, 1, 20}, {0, -0.5f, 0}, flat(Color(0.8f, 0.8f, 0.8f)));
        add({20, 6, 1}, {0, 3, -4.5f}, flat(Color(0.15f, 0.15f, 0.18f)));
        add({1.5f, 1.5f, 1.5f}, {-2.5f, 0.75f, -3.2f}, flat(Color(0.7f, 0.7f, 0.75f)));
        auto* block = add({1.5f, 2.5f, 0.5f}, {2.0f, 1.8f, -3.7f}, flat(Color(1, 1, 1)));
        block->set_rotation({0, 0, 0.35f});
        auto* sun = root->add_new<DirectionalLight3D>();
        sun->set_basis(basis_looking_at(glm::normalize(glm::vec3(0.3f, -1.0f, -0.4f))));
        sun->energy = 0.6f;
        env->background = BackgroundMode::Color;
        env->background_color = Color(0.2f, 0.3f, 0.5f);
        env->ambient_light_color = Color(0.7f, 0.7f, 0.7f);
        env->ambient_light_energy = 1.0f;
        root->add_new<WorldEnvironment>()->set_environment(env);
        camera = root->add_new<Camera3D>();
        camera->fov = 60;
        camera->set_position({0, 2.2f, 3.5f});
        camera->look_at({0, 1.0f, -3.5f});
        camera->make_current();
    }

    glm::ivec2 project(glm::vec3 p) const {
        const glm::mat4 vp = camera->projection_matrix(float(W) / float(H)) *
                             camera->view_transform().orthonormal_inverse().to_mat4();
        const glm::vec4 c = vp * glm::vec4(p, 1);
        const glm::vec2 ndc = glm::vec2(c) / c.w;
        return {int((ndc.x * 0.5f + 0.5f) * W), int((0.5f - ndc.y * 0.5f) * H)};
    }
};

struct Diff {
    float max = 0.0f; // largest channel difference, 0..1
    int changed = 0;  // pixels with a channel more than 4/255 apart
};

Diff diff(const Image& a, const Image& b) {
    Diff d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const Color p = a.get_pixel(x, y), q = b.get_pixel(x, y);
            const float m = std::max({std::fabs(p.r - q.r), std::fabs(p.g - q.g), std::fabs(p.b - q.b)});
            d.max = std::max(d.max, m);
            if (m > 4.5f / 255.0f) ++d.changed;
        }
    return d;
}

// Largest luma step between horizontal neighbours along row y, x in [x0, x1).
float sharpest_step(const Image& img, int y, int x0, int x1) {
    float best = 0.0f;
    for (int x = x0; x + 1 < x1; ++x) {
        const Color a = img.get_pixel(x, y), b = img.get_pixel(x + 1, y);
        best = std::max(best, std::fabs(luma({a.r, a.g, a.b}) - luma({b.r, b.g, b.b})));
    }
    return best;
}

// Pixels on the block's slanted edge that are neither wall nor block: the anti-aliased ramp.
int ramp_pixels(const Image& img, glm::ivec2 lo, glm::ivec2 hi) {
    int n = 0;
    for (int y = lo.y; y < hi.y; ++y)
        for (int x = lo.x; x < hi.x; ++x) {
            const Color c = img.get_pixel(x, y);
            const float l = luma({c.r, c.g, c.b});
            if (l > 0.3f && l < 0.75f) ++n;
        }
    return n;
}

class GlEffectsTest : public ::testing::TestWithParam<GlProfile> {
protected:
    void SetUp() override {
        if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
        r = gl.renderer.get();
        r->settings().shadows_enabled = false;
    }
    std::shared_ptr<Image> render(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            r->begin_frame();
            r->render_viewport(*s.tree.root(), &target);
        }
        return r->read_pixels(&target);
    }
    void save(const Image& img, const std::string& name) {
        EXPECT_TRUE(
            img.save_png(output_path("render_effect_" + name + "_" + profile_name(GetParam()) + ".png")));
    }
    bool desktop() const { return GetParam() == GlProfile::Desktop; }

    GlFixture gl;
    Renderer* r = nullptr;
    EffectScene s;
    RenderTarget target{{W, H}};
};

TEST_P(GlEffectsTest, EachEffectSwitchedOffAgainLeavesTheFrameAsItWas) {
    auto reference = render();
    ASSERT_TRUE(reference);
    save(*reference, "reference");
    struct Case {
        const char* name;
        std::function<void(bool)> set;
    };
    const Case cases[] = {
        {"ssao", [&](bool on) { s.env->ssao_enabled = on; }},
        {"taa", [&](bool on) { r->settings().taa = on; }},
        {"fsr",
         [&](bool on) {
             r->settings().scale_filter = on ? ScaleFilter::Fsr : ScaleFilter::Bilinear;
             r->settings().render_scale = on ? 0.5f : 1.0f;
         }},
        {"glow",
         [&](bool on) {
             s.env->glow_enabled = on;
             s.env->glow_bloom = on ? 0.5f : 0.0f; // every light glows a little, not only bright light
         }},
        {"exposure", [&](bool on) { s.env->tonemap_exposure = on ? 1.6f : 1.0f; }},
        {"volumetric fog", [&](bool on) { s.env->volumetric_fog_enabled = on; }},
        {"msaa", [&](bool on) { r->settings().msaa = on ? 4 : 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(true);
        auto on = render(3);
        c.set(false);
        auto off = render();
        ASSERT_TRUE(on && off);
        const Diff changed = diff(*reference, *on), back = diff(*reference, *off);
        const bool desktop_only = std::string(c.name) == "ssao" || std::string(c.name) == "taa";
        if (desktop_only && !desktop())
            EXPECT_EQ(changed.changed, 0) << "desktop-only effects leave the mobile frame alone";
        else
            EXPECT_GT(changed.changed, 20) << "switched on, it shows";
        EXPECT_LE(back.max, 1.5f / 255.0f) << "switched off, the frame is the reference again";
    }
}

TEST_P(GlEffectsTest, SsaoDarkensCreasesAndLeavesOpenFloorAlone) {
    auto plain = render();
    s.env->ssao_enabled = true;
    s.env->ssao_radius = 0.8f;
    s.env->ssao_intensity = 1.5f;
    auto occluded = render();
    ASSERT_TRUE(plain && occluded);
    save(*occluded, "ssao");
    const glm::ivec2 crease = s.project({0.0f, 0.0f, -3.85f});  // floor just before the wall
    const glm::ivec2 corner = s.project({-1.7f, 0.05f, -3.0f}); // beside the box's foot
    const glm::ivec2 open = s.project({0.0f, 0.0f, 0.5f});      // open floor near the camera
    const float dc =
        luma(sample(*plain, crease.x, crease.y, 1)) - luma(sample(*occluded, crease.x, crease.y, 1));
    const float db =
        luma(sample(*plain, corner.x, corner.y, 1)) - luma(sample(*occluded, corner.x, corner.y, 1));
    const float dopen = luma(sample(*plain, open.x, open.y, 2)) - luma(sample(*occluded, open.x, open.y, 2));
    if (!desktop()) {
        EXPECT_NEAR(dc, 0.0f, 0.005f) << "no SSAO on the mobile profile";
        return;
    }
    EXPECT_GT(dc, 0.03f) << "the floor-wall crease darkens";
    EXPECT_GT(db, 0.03f) << "the floor beside the box darkens";
    EXPECT_NEAR(dopen, 0.0f, 0.02f) << "open floor keeps its light";
    const Rgb sky_plain = sample(*plain, W / 2, 2), sky_ao = sample(*occluded, W / 2, 2);
    EXPECT_NEAR(luma(sky_plain), luma(sky_ao), 0.005f) << "the background is never occluded";
}

// Open ground to the horizon: a 400 m plane under a pale sky, seen from eye height at a grazing
// angle, at the window size the game draws at. No row of it may darken, and neither may its far
// edge against the sky.
TEST_P(GlEffectsTest, SsaoLeavesOpenGroundAtAGrazingAngleAlone) {
    constexpr int GW = 1280, GH = 720;
    SceneTree tree;
    tree.root()->set_size({GW, GH});
    auto* ground = tree.root()->add_new<MeshInstance3D>();
    ground->set_mesh(BoxMesh::create({400, 1, 400}));
    ground->set_material_override(flat(Color(0.5f, 0.55f, 0.4f)));
    ground->set_position({0, -0.5f, -190});
    auto* sun = tree.root()->add_new<DirectionalLight3D>();
    sun->set_basis(basis_looking_at(glm::normalize(glm::vec3(0.4f, -1.0f, -0.3f))));
    auto env = Environment::create();
    env->background = BackgroundMode::Color;
    env->background_color = Color(0.6f, 0.7f, 0.9f);
    env->ambient_light_color = Color(0.5f, 0.5f, 0.55f);
    env->ssao_radius = 1.0f;
    env->ssao_intensity = 1.0f;
    tree.root()->add_new<WorldEnvironment>()->set_environment(env);
    auto* cam = tree.root()->add_new<Camera3D>();
    cam->fov = 70;
    cam->far = 400;
    cam->set_position({0, 1.7f, 0});
    cam->look_at({0, 0.2f, -12});
    cam->make_current();
    RenderTarget big({GW, GH});
    auto draw = [&] {
        r->begin_frame();
        r->render_viewport(*tree.root(), &big);
        return r->read_pixels(&big);
    };
    auto plain = draw();
    env->ssao_enabled = true;
    auto occluded = draw();
    ASSERT_TRUE(plain && occluded);
    save(*occluded, "ssao_open_ground");
    // The row where the ground's far edge meets the sky.
    int edge = -1;
    for (int y = 1; y < GH && edge < 0; ++y) {
        const Color c = plain->get_pixel(GW / 2, y);
        if (c.b < 0.8f) edge = y;
    }
    ASSERT_GT(edge, 0) << "the far edge is in view";
    // Rows of the ground, as a mean over the middle half of the width (bands run across).
    float worst = 0.0f;
    int worst_row = -1;
    for (int y = edge - 2; y < GH; ++y) {
        float d = 0.0f;
        for (int x = GW / 4; x < 3 * GW / 4; ++x) {
            const Color a = plain->get_pixel(x, y), b = occluded->get_pixel(x, y);
            d += luma({a.r, a.g, a.b}) - luma({b.r, b.g, b.b});
        }
        d /= float(GW / 2);
        if (d > worst) {
            worst = d;
            worst_row = y;
        }
    }
    if (!desktop()) {
        EXPECT_EQ(diff(*plain, *occluded).changed, 0) << "no SSAO on the mobile profile";
        return;
    }
    EXPECT_LT(worst, 1.0f / 255.0f) << "row " << worst_row << " darkens (the far edge is row " << edge << ")";
}

// A 2 cm glowing streak running 60 m away from the eye over a dark ground: kept at least a pixel
// wide, it is one unbroken line to its far end at full and half render scale, through every
// upscale; drawn as modelled it breaks up.
TEST_P(GlEffectsTest, ThinStreaksStayUnbrokenAtAnyScaleAndUpscale) {
    SceneTree tree;
    tree.root()->set_size({W, H});
    auto* ground = tree.root()->add_new<MeshInstance3D>();
    ground->set_mesh(BoxMesh::create({200, 1, 200}));
    ground->set_material_override(flat(Color(0.1f, 0.1f, 0.12f)));
    ground->set_position({0, -0.5f, -90});
    auto env = Environment::create();
    env->background = BackgroundMode::Color;
    env->background_color = Color(0.05f, 0.06f, 0.1f);
    env->ambient_light_color = Color(0.5f, 0.5f, 0.5f);
    tree.root()->add_new<WorldEnvironment>()->set_environment(env);
    auto glow = StandardMaterial3D::create();
    glow->shading = ShadingMode::Unshaded;
    glow->albedo_color = Color(1.0f, 0.8f, 0.4f);
    glow->emission_enabled = true;
    glow->emission = glow->albedo_color;
    glow->emission_energy = 4.0f;
    glow->transparency = Transparency::AlphaBlend;
    const glm::vec3 from(-0.6f, 1.2f, -1.5f), to(1.5f, 0.9f, -60.0f);
    auto* streak = tree.root()->add_new<MeshInstance3D>();
    streak->set_mesh(BoxMesh::create({0.02f, 0.02f, glm::length(to - from)}));
    streak->set_material_override(glow);
    streak->set_cast_shadow(false);
    streak->set_global_transform(
        {basis_looking_at(glm::normalize(to - from), {0, 1, 0}), (from + to) * 0.5f});
    auto* cam = tree.root()->add_new<Camera3D>();
    cam->fov = 70;
    cam->set_position({0, 1.6f, 0});
    cam->look_at({0, 1.2f, -10});
    cam->make_current();
    const glm::mat4 vp =
        cam->projection_matrix(float(W) / float(H)) * cam->view_transform().orthonormal_inverse().to_mat4();
    auto px = [&](glm::vec3 p) {
        const glm::vec4 c = vp * glm::vec4(p, 1);
        return glm::vec2((c.x / c.w * 0.5f + 0.5f) * W, (0.5f - c.y / c.w * 0.5f) * H);
    };
    // Points along the streak, up to its far end, that miss a glowing pixel within a pixel of it.
    auto breaks = [&](const Image& img) {
        int missing = 0;
        for (int i = 0; i <= 400; ++i) {
            const glm::vec2 p = px(glm::mix(from, to, 0.05f + 0.945f * float(i) / 400.0f));
            bool lit = false;
            for (int dy = -1; dy <= 1 && !lit; ++dy)
                for (int dx = -1; dx <= 1 && !lit; ++dx) {
                    const Color c = img.get_pixel(int(p.x) + dx, int(p.y) + dy);
                    lit = c.r > 0.45f && c.g > 0.3f;
                }
            missing += !lit;
        }
        return missing;
    };
    RenderTarget view({W, H});
    struct Case {
        const char* name;
        float scale;
        ScaleFilter filter;
    };
    const Case cases[] = {{"full", 1.0f, ScaleFilter::Bilinear},
                          {"half_bilinear", 0.5f, ScaleFilter::Bilinear},
                          {"half_sharpened", 0.5f, ScaleFilter::Sharpened},
                          {"half_nearest", 0.5f, ScaleFilter::Nearest},
                          {"half_fsr", 0.5f, ScaleFilter::Fsr}};
    for (bool widened : {false, true}) {
        glow->min_line_width = widened ? 1.0f : 0.0f;
        int total = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            r->settings().render_scale = c.scale;
            r->settings().scale_filter = c.filter;
            r->begin_frame();
            r->render_viewport(*tree.root(), &view);
            auto img = r->read_pixels(&view);
            ASSERT_TRUE(img);
            if (widened) {
                save(*img, std::string("streak_") + c.name);
                EXPECT_EQ(breaks(*img), 0) << "an unbroken line to its far end";
            }
            total += breaks(*img);
        }
        if (!widened) {
            EXPECT_GT(total, 20) << "as modelled, the streak breaks up";
        }
    }
}

TEST_P(GlEffectsTest, TaaSoftensEdgesOverFramesWithoutBlurringFlatAreas) {
    auto aliased = render();
    r->settings().taa = true;
    auto resolved = render(12);
    ASSERT_TRUE(aliased && resolved);
    save(*resolved, "taa");
    // The block's slanted left edge.
    const glm::ivec2 a = s.project({1.1f, 0.9f, -3.45f}), b = s.project({1.5f, 2.9f, -3.45f});
    const glm::ivec2 lo = glm::min(a, b) - glm::ivec2(6, 0), hi = glm::max(a, b) + glm::ivec2(6, 0);
    const int before = ramp_pixels(*aliased, lo, hi), after = ramp_pixels(*resolved, lo, hi);
    const glm::ivec2 floor_px = s.project({0.0f, 0.0f, 0.5f});
    const float flat_change = std::fabs(luma(sample(*aliased, floor_px.x, floor_px.y, 2)) -
                                        luma(sample(*resolved, floor_px.x, floor_px.y, 2)));
    if (!desktop()) {
        EXPECT_EQ(diff(*aliased, *resolved).changed, 0) << "no TAA on the mobile profile";
        return;
    }
    EXPECT_GT(after, before + 5) << "the staircase gains in-between shades (" << before << " -> " << after
                                 << ")";
    EXPECT_LT(flat_change, 0.01f) << "flat floor is unchanged";
    // A still scene converges: two more frames change almost nothing.
    auto later = render(2);
    EXPECT_LT(diff(*resolved, *later).max, 0.1f);
}

TEST_P(GlEffectsTest, TaaFollowsMovingSurfacesInsteadOfSmearingThem) {
    if (!desktop()) GTEST_SKIP() << "no TAA on the mobile profile";
    // A checkered panel sliding across the view about 3 px a frame.
    auto checker = Image::create(8, 8, ImageFormat::RGBA8, Color(1, 1, 1));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((x + y) % 2) checker->set_pixel(x, y, Color(0.05f, 0.05f, 0.05f));
    auto mat = StandardMaterial3D::create();
    mat->albedo_texture = Texture::create(checker, TextureFilter::Nearest);
    mat->shading = ShadingMode::Unshaded;
    auto* panel = s.tree.root()->add_new<MeshInstance3D>();
    panel->set_mesh(BoxMesh::create({1.6f, 1.6f, 0.1f}));
    panel->set_material_override(mat);
    r->settings().taa = true;
    const float step = 0.04f;
    auto at = [&](int i) { return glm::vec3(-1.6f + step * float(i), 1.3f, -1.5f); };
    std::shared_ptr<Image> moving;
    for (int i = 0; i <= 24; ++i) {
        panel->set_position(at(i));
        moving = render();
    }
    // The same place, held still until the history has settled: what a moving panel should match.
    auto settled = render(24);
    ASSERT_TRUE(moving && settled);
    save(*moving, "taa_moving");
    save(*settled, "taa_settled");
    const glm::ivec2 c = s.project(at(24) + glm::vec3(0, 0, 0.05f));
    float sum = 0.0f;
    int n = 0;
    for (int y = c.y - 14; y <= c.y + 14; ++y)
        for (int x = c.x - 14; x <= c.x + 14; ++x) {
            const Color a = moving->get_pixel(x, y), b = settled->get_pixel(x, y);
            sum += std::fabs(luma({a.r, a.g, a.b}) - luma({b.r, b.g, b.b}));
            ++n;
        }
    EXPECT_LT(sum / float(n), 0.06f) << "the moving checker keeps its pattern";
}

// Under MSAA a software rasteriser shades the opaque surfaces once per pixel and spreads them over
// the samples; the frame must be the one shading every sample gives, but for a few edge pixels,
// with the edges still smoothed: with the effects that read the depth, with a sky and a
// see-through pane over them, with a decal (it tests the samples' layer marks), and with a surface
// whose shader moves its vertices (drawn in full, since the plain vertex stage would misplace it).
TEST_P(GlEffectsTest, MsaaShadedOncePerPixelMatchesShadingEverySample) {
    r->settings().msaa = 4;
    auto moved = ShaderMaterial::create(Shader::from_source(R"(
void vertex() { VERTEX.y += 0.4; }
void fragment() { ALBEDO = vec3(0.9, 0.3, 0.2); }
)",
                                                            "lifted"));
    MeshInstance3D* lifted = nullptr;
    MeshInstance3D* pane = nullptr;
    Decal* decal = nullptr;
    auto glass = StandardMaterial3D::create();
    glass->transparency = Transparency::AlphaBlend;
    glass->albedo_color = Color(0.5f, 0.7f, 1.0f, 0.4f);
    struct Case {
        const char* name;
        std::function<void(bool)> set;
    };
    const Case cases[] = {
        {"plain", [](bool) {}},
        {"ssao and volumetric fog",
         [&](bool on) {
             s.env->ssao_enabled = on;
             s.env->volumetric_fog_enabled = on;
             s.env->volumetric_fog_density = 0.05f;
         }},
        {"sky, haze and a see-through pane",
         [&](bool on) {
             s.env->background = on ? BackgroundMode::Sky : BackgroundMode::Color;
             s.env->sky_material =
                 on ? ShaderMaterial::create(Shader::load("tests/engine/render/data/test_sky.glsl"))
                    : nullptr;
             s.env->volumetric_fog_enabled = on;
             s.env->volumetric_fog_density = 0.05f;
             if (on && !pane) {
                 pane = s.tree.root()->add_new<MeshInstance3D>();
                 pane->set_mesh(BoxMesh::create({1.2f, 1.2f, 0.05f}));
                 pane->set_material_override(glass);
                 pane->set_position({-0.6f, 1.6f, -1.0f});
             }
             if (pane) pane->set_visible(on);
             s.camera->look_at({0, on ? 3.2f : 1.0f, -3.5f}); // the wall's top against the sky
         }},
        {"decal",
         [&](bool on) {
             if (on && !decal) {
                 decal = s.tree.root()->add_new<Decal>();
                 decal->size = {2.0f, 1.0f, 2.0f};
                 decal->set_position({-0.5f, 0.3f, -1.0f});
                 decal->texture_albedo =
                     Texture::create(Image::create(4, 4, ImageFormat::RGBA8, Color(0.1f, 0.2f, 1.0f, 1.0f)));
             }
             if (decal) decal->set_visible(on);
         }},
        {"vertex shader",
         [&](bool on) {
             if (on && !lifted) {
                 lifted = s.tree.root()->add_new<MeshInstance3D>();
                 lifted->set_mesh(BoxMesh::create({1.0f, 1.0f, 1.0f}));
                 lifted->set_material_override(moved);
                 lifted->set_position({0.0f, 0.5f, -2.5f});
             }
             if (lifted) lifted->set_visible(on);
         }},
    };
    const glm::ivec2 a = s.project({1.1f, 0.9f, -3.45f}), b = s.project({1.5f, 2.9f, -3.45f});
    const glm::ivec2 lo = glm::min(a, b) - glm::ivec2(6, 0), hi = glm::max(a, b) + glm::ivec2(6, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(true);
        r->settings().msaa_shade_per_pixel = false;
        auto every = render(2);
        r->settings().msaa_shade_per_pixel = true;
        auto once = render(2);
        r->settings().msaa = 0;
        auto aliased = render(2);
        r->settings().msaa = 4;
        const bool lifted_shown = lifted && lifted->is_visible();
        c.set(false);
        ASSERT_TRUE(every && once && aliased);
        if (std::string(c.name) == "vertex shader") save(*once, "msaa_per_pixel");
        if (std::string(c.name) == "sky, haze and a see-through pane") save(*once, "msaa_per_pixel_sky");
        const Diff d = diff(*every, *once);
        EXPECT_LT(d.changed, W * H / 100) << "only edge pixels may differ";
        EXPECT_GT(diff(*aliased, *once).changed, d.changed) << "MSAA still changes the edges";
        if (std::string(c.name) == "plain") { // (the haze moves the ramp's shades)
            EXPECT_GT(ramp_pixels(*once, lo, hi), ramp_pixels(*aliased, lo, hi) + 5) << "and smooths them";
        }
        if (lifted_shown) {
            const glm::ivec2 top = s.project({0.0f, 1.25f, -2.0f}); // its front face, raised
            const Rgb px = sample(*once, top.x, top.y, 1);
            EXPECT_GT(px.r, px.b + 0.2f) << "the lifted box is drawn where its shader put it";
        }
    }
}

TEST_P(GlEffectsTest, SubViewportsKeepTheirOwnAntialiasingAndTargets) {
    // A sub-viewport that sees the same world from the same place, at the size the checks use,
    // while the window's view (drawn into a larger target in the same frames) runs MSAA 4x.
    auto* sub = s.tree.root()->add_new<SubViewport>();
    sub->set_size({W, H});
    auto* cam = sub->add_new<Camera3D>();
    cam->fov = s.camera->fov;
    cam->set_transform(s.camera->transform());
    RenderTarget window_like{{W * 2, H * 2}};
    auto frame = [&] {
        r->begin_frame();
        r->render_viewport(*sub, sub->render_target().get());
        r->render_viewport(*s.tree.root(), &window_like);
        return r->read_pixels(sub->render_target().get());
    };
    auto aliased = render();
    r->settings().msaa = 4;
    auto own_off = frame();
    frame();
    auto own_off_again = frame();
    sub->antialiasing.msaa = 4;
    auto own_msaa = frame();
    frame();
    auto own_msaa_again = frame(); // both views now go through post targets of their own size
    ASSERT_TRUE(aliased && own_off && own_off_again && own_msaa && own_msaa_again);
    save(*own_off, "subviewport_no_msaa");
    save(*own_msaa, "subviewport_msaa4");
    EXPECT_EQ(diff(*aliased, *own_off).changed, 0) << "the window's MSAA does not reach the sub-viewport";
    EXPECT_EQ(diff(*own_off, *own_off_again).changed, 0)
        << "a view of another size in between changes nothing";
    EXPECT_EQ(diff(*own_msaa, *own_msaa_again).changed, 0) << "nor when both are multisampled";
    const glm::ivec2 a = s.project({1.1f, 0.9f, -3.45f}), b = s.project({1.5f, 2.9f, -3.45f});
    const glm::ivec2 lo = glm::min(a, b) - glm::ivec2(6, 0), hi = glm::max(a, b) + glm::ivec2(6, 0);
    EXPECT_GT(ramp_pixels(*own_msaa, lo, hi), ramp_pixels(*own_off, lo, hi) + 5)
        << "its own MSAA smooths its edges";
    // FXAA of its own, likewise.
    sub->antialiasing = {0, true};
    auto own_fxaa = frame();
    ASSERT_TRUE(own_fxaa);
    EXPECT_GT(diff(*own_off, *own_fxaa).changed, 0);
}

TEST_P(GlEffectsTest, FsrUpscaleKeepsEdgesCrisperThanBilinearAndSharpnessActsOnEdges) {
    r->settings().render_scale = 0.5f;
    r->settings().scale_filter = ScaleFilter::Bilinear;
    auto bilinear = render();
    r->settings().scale_filter = ScaleFilter::Fsr;
    r->settings().sharpness = 0.0f;
    auto fsr_soft = render();
    r->settings().sharpness = 1.0f;
    auto fsr_sharp = render();
    ASSERT_TRUE(bilinear && fsr_soft && fsr_sharp);
    save(*bilinear, "bilinear_half");
    save(*fsr_sharp, "fsr_half");
    // The wall-floor boundary is horizontal; the block's edges cut rows: compare the steepest
    // luma step along rows through the block.
    const glm::ivec2 mid = s.project({2.0f, 1.8f, -3.45f});
    float step_bilinear = 0, step_fsr = 0;
    for (int dy = -6; dy <= 6; dy += 3) {
        step_bilinear += sharpest_step(*bilinear, mid.y + dy, mid.x - 40, mid.x + 40);
        step_fsr += sharpest_step(*fsr_sharp, mid.y + dy, mid.x - 40, mid.x + 40);
    }
    EXPECT_GT(step_fsr, step_bilinear * 1.1f) << "edges come out steeper than bilinear";
    const Diff sharp_vs_soft = diff(*fsr_soft, *fsr_sharp);
    EXPECT_GT(sharp_vs_soft.changed, 20) << "the sharpness parameter acts";
    const glm::ivec2 floor_px = s.project({0.0f, 0.0f, 0.5f});
    EXPECT_NEAR(luma(sample(*fsr_sharp, floor_px.x, floor_px.y, 2)),
                luma(sample(*bilinear, floor_px.x, floor_px.y, 2)), 0.02f)
        << "flat areas keep their shade";
    // At full scale the upscale step is skipped but the sharpening still runs.
    r->settings().render_scale = 1.0f;
    auto full_fsr = render();
    r->settings().scale_filter = ScaleFilter::Bilinear;
    auto full_plain = render();
    EXPECT_GT(diff(*full_plain, *full_fsr).changed, 10);
}

TEST_P(GlEffectsTest, ExposureScalesLightBeforeDisplay) {
    auto normal = render();
    s.env->tonemap_exposure = 0.5f;
    auto dim = render();
    ASSERT_TRUE(normal && dim);
    const glm::ivec2 floor_px = s.project({0.0f, 0.0f, 0.5f});
    const float l0 = luma(sample(*normal, floor_px.x, floor_px.y, 2)),
                l1 = luma(sample(*dim, floor_px.x, floor_px.y, 2));
    EXPECT_LT(l1, l0 - 0.1f);
    // The same through the off-screen path (scaled view): exposure is applied once, not twice.
    r->settings().render_scale = 0.99f;
    auto dim_post = render();
    EXPECT_NEAR(luma(sample(*dim_post, floor_px.x, floor_px.y, 2)), l1, 0.02f);
    // Looking up at the background: a display colour, shown as set on either path whatever the
    // exposure.
    s.camera->look_at({0.0f, 30.0f, 3.0f});
    for (float scale : {1.0f, 0.99f}) {
        SCOPED_TRACE(scale);
        r->settings().render_scale = scale;
        auto up = render();
        ASSERT_TRUE(up);
        const Rgb bg = sample(*up, W / 2, H / 2);
        EXPECT_NEAR(bg.r, 0.2f, 0.01f);
        EXPECT_NEAR(bg.g, 0.3f, 0.01f);
        EXPECT_NEAR(bg.b, 0.5f, 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, GlEffectsTest, ::testing::Values(GlProfile::Desktop, GlProfile::Mobile),
                         [](const auto& info) { return std::string(profile_name(info.param)); });

} // namespace
