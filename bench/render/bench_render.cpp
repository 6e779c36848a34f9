// Frame-time benchmark of the 3D renderer: 2,000 boxes of 20 looks, the sun with cascaded shadows,
// 8 omni lights, at 1280x720. Prints frames per second, the frame's draw calls and (with --passes 1)
// the time of each pass.
//
//   bench_render [--quality low|medium|high] [--move 0|1] [--profile desktop|mobile] [--frames N]
//                [--width N --height N] [--lights N] [--shadows 0|1] [--anisotropy 1..16]
//                [--pcf hard|low|medium] [--atlas 1024|2048|4096] [--splits 1|2|4] [--scale 0.25..2]
//                [--msaa 0|2|4] [--cache 0|1] [--prepass 0|1] [--passes 0|1] [--viewmodel 0|1]
//                [--merge 0|1] [--upscale bilinear|sharp|nearest|fsr] [--fxaa 0|1] [--glow 0|1]
//                [--ssao 0|1] [--fog 0|1] [--taa 0|1] [--per-pixel 0|1]
//
// --quality applies the game's desktop preset of that name (render scale, anti-aliasing, shadow
// level, texture filter, glow, SSAO, volumetric fog, draw distance, sharpening); later options
// override single values. Without it: the full-resolution, 4-split, 16x-anisotropy stress case.
// --move 1 walks the camera and keeps 16 boxes moving, so cached shadows must be redrawn.
// --merge 1 merges the still boxes into one mesh per look, as the game's static batching does
// (by default they are instances of one box; the front end then culls and sorts each of them).
// --viewmodel 1 adds the game's held-weapon view: a transparent sub-viewport of the same world that
// sees only layer 2 (a few boxes before its camera), with the window's MSAA and FXAA, drawn first
// and laid over the view by the canvas.
// --fog is the volumetric fog (the distance fog is always on).
// --per-pixel 0 shades every fragment under MSAA on a software rasteriser (by default the opaque
// pass shades each pixel once and the samples take their colour from it).
//
// The bench fails (exit 1) when GL reports an error during the run or the last frame drew nothing:
// no visible object, or an image of a single colour.
// Run it under Xvfb (xvfb-run -a -s "-screen 0 1920x1080x24") or with SDL_VIDEODRIVER=offscreen.
// glFinish ends every frame so the time is the GPU's too (llvmpipe does not throttle otherwise).
#include "engine/core/random.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl_context.h"
#include "engine/render/image.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace engine;

namespace {

const char* k_sky = R"(
void sky() {
    float y = max(EYEDIR.y, 0.0);
    COLOR = mix(vec3(0.6, 0.68, 0.85), vec3(0.05, 0.22, 0.7), sqrt(y));
}
)";

struct Options {
    int lights = 8;
    bool shadows = true;
    DirectionalShadowMode mode = DirectionalShadowMode::Parallel4Splits;
    float shadow_distance = 100.0f, shadow_blur = 1.0f;
    TextureFilter filter = TextureFilter::NearestMipmapAnisotropic;
    float far = 300.0f;
    bool glow = false, ssao = false, volumetric = false;
    bool move = false; // the camera walks and turns, and 16 boxes keep moving (players)
    bool viewmodel = false;
    bool merge = false; // still boxes merged into one mesh per look, as the game's batching does
};

struct Built {
    Camera3D* camera = nullptr;
    std::vector<MeshInstance3D*> movers;
    SubViewport* viewmodel = nullptr;
};

Built build(Node* root, const Options& o) {
    Built out;
    Rng rng(2024);
    std::vector<std::shared_ptr<StandardMaterial3D>> looks;
    for (int i = 0; i < 20; ++i) {
        auto img = Image::create(16, 16, ImageFormat::RGB8);
        const Color base = Color::from_hsv(float(i) / 20.0f, 0.5f, 0.7f);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) img->set_pixel(x, y, base.darkened(float(rng.below(4)) * 0.1f));
        auto m = StandardMaterial3D::create();
        m->albedo_texture = Texture::create(img, o.filter);
        m->uv1_triplanar = true;
        m->uv1_world_triplanar = true;
        m->uv1_triplanar_sharpness = 8.0f;
        m->roughness = 0.9f;
        looks.push_back(m);
    }
    auto ground = BoxMesh::create({200, 1, 200});
    auto* g = root->add_new<MeshInstance3D>();
    g->set_mesh(ground);
    g->set_material_override(looks[0]);
    g->set_position({0, -0.5f, 0});
    // Each box owns its mesh, as the map builders do.
    for (int i = 0; i < 2000; ++i) {
        const glm::vec3 size(float(rng.randf_range(0.5, 3)), float(rng.randf_range(0.5, 5)),
                             float(rng.randf_range(0.5, 3)));
        auto* m = root->add_new<MeshInstance3D>();
        m->set_mesh(BoxMesh::create(size));
        m->set_material_override(looks[size_t(i % 20)]);
        m->set_position({float(rng.randf_range(-60, 60)), size.y * 0.5f, float(rng.randf_range(-90, 10))});
        if (i < 16) out.movers.push_back(m);
    }
    if (o.merge) {
        // One mesh per look from every still box, vertices moved into world space.
        std::vector<SurfaceArrays> merged(looks.size());
        std::vector<MeshInstance3D*> still;
        root->collect_of_type<MeshInstance3D>(still);
        for (MeshInstance3D* m : still) {
            if (m == g || std::find(out.movers.begin(), out.movers.end(), m) != out.movers.end()) continue;
            const auto look = std::find(looks.begin(), looks.end(), m->material_override()) - looks.begin();
            SurfaceArrays& dst = merged[size_t(look)];
            const SurfaceArrays& src = m->mesh()->surface_arrays(0);
            const Transform3D xf = m->global_transform();
            const uint32_t base = uint32_t(dst.positions.size());
            for (size_t v = 0; v < src.positions.size(); ++v) {
                dst.positions.push_back(xf.xform(src.positions[v]));
                dst.normals.push_back(glm::normalize(xf.basis * src.normals[v]));
                dst.uvs.push_back(src.uvs.empty() ? glm::vec2(0) : src.uvs[v]);
            }
            for (uint32_t idx : src.indices) dst.indices.push_back(base + idx);
            m->free();
        }
        for (size_t l = 0; l < looks.size(); ++l) {
            if (merged[l].positions.empty()) continue;
            auto mesh = ArrayMesh::create();
            mesh->add_surface(std::move(merged[l]), looks[l]);
            root->add_new<MeshInstance3D>()->set_mesh(mesh);
        }
    }
    auto* sun = root->add_new<DirectionalLight3D>();
    sun->set_basis(basis_looking_at(glm::normalize(glm::vec3(0.6f, -0.8f, -0.3f))));
    sun->shadow_enabled = o.shadows;
    sun->shadow_mode = o.mode;
    sun->shadow_max_distance = o.shadow_distance;
    sun->shadow_blur = o.shadow_blur;
    sun->shadow_normal_bias = 1.5f;
    for (int i = 0; i < o.lights; ++i) {
        auto* l = root->add_new<OmniLight3D>();
        l->color = Color::from_hsv(float(i) / 8.0f, 0.7f, 1.0f);
        l->energy = 2.0f;
        l->range = 12.0f;
        l->set_position({-35.0f + 10.0f * float(i), 2.0f, -10.0f - 4.0f * float(i % 3)});
    }
    auto env = Environment::create();
    env->background = BackgroundMode::Sky;
    env->sky_material = ShaderMaterial::create(Shader::from_source(k_sky, "bench sky"));
    env->ambient_light_color = Color::hex(0x404850);
    env->fog_enabled = true;
    env->fog_density = 0.01f;
    env->glow_enabled = o.glow;
    env->ssao_enabled = o.ssao;
    env->volumetric_fog_enabled = o.volumetric;
    env->volumetric_fog_density = 0.01f;
    env->volumetric_fog_albedo = Color(0.8f, 0.85f, 0.9f);
    env->adjustment_enabled = true; // the game always adjusts (identity values cost the same)
    root->add_new<WorldEnvironment>()->set_environment(env);
    auto* cam = root->add_new<Camera3D>();
    cam->fov = 75;
    cam->far = o.far;
    cam->set_position({0, 12, 25});
    cam->look_at({0, 0, -30});
    cam->make_current();
    cam->cull_mask = 1;
    out.camera = cam;
    if (o.viewmodel) {
        // The held weapon: a handful of boxes on layer 2 in front of the sub-viewport's camera.
        auto* sub = root->add_new<SubViewport>();
        sub->set_transparent_background(true);
        auto* vcam = sub->add_new<Camera3D>();
        vcam->fov = 60;
        vcam->cull_mask = 2;
        vcam->set_position({0, -100, 0});
        for (int i = 0; i < 6; ++i) {
            auto* part = root->add_new<MeshInstance3D>();
            part->set_mesh(BoxMesh::create({0.08f, 0.1f, 0.3f + 0.05f * float(i)}));
            part->set_material_override(looks[size_t(i)]);
            part->set_layers(2);
            part->set_position({0.25f + 0.02f * float(i), -100.2f, -0.5f - 0.05f * float(i)});
        }
        out.viewmodel = sub;
    }
    return out;
}

// Frame i of the walk: the camera strafes and turns, the movers circle.
void animate(Built& b, int i) {
    const float t = float(i) / 60.0f;
    b.camera->set_position({std::sin(t * 0.7f) * 20.0f, 2.0f, 25.0f - t * 6.0f});
    b.camera->look_at(b.camera->position() + glm::vec3(std::sin(t * 0.9f) * 0.6f, -0.15f, -1.0f));
    for (size_t k = 0; k < b.movers.size(); ++k) {
        const float a = t * 2.0f + float(k);
        b.movers[k]->set_position(
            {std::cos(a) * 8.0f + float(k) * 3.0f - 24.0f, 1.0f, -10.0f + std::sin(a) * 8.0f});
    }
}

// Every pixel the same: nothing but a clear or one flat colour was drawn.
bool single_colour(const Image& image) {
    const Color first = image.get_pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) {
            const Color c = image.get_pixel(x, y);
            if (std::abs(c.r - first.r) + std::abs(c.g - first.g) + std::abs(c.b - first.b) > 0.02f)
                return false;
        }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    GlProfile profile = GlProfile::Desktop;
    int frames = 60, width = 1280, height = 720;
    Options o;
    RenderSettings rs;
    rs.shadow_atlas_size = 2048;
    rs.shadow_filter = ShadowFilter::Low;
    rs.anisotropy = 16;
    bool passes = false;
    const char* quality = "stress";
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* a = argv[i];
        const char* v = argv[i + 1];
        if (!std::strcmp(a, "--quality")) {
            // The desktop presets: LOW, MEDIUM, HIGH.
            const int q = !std::strcmp(v, "low") ? 0 : !std::strcmp(v, "medium") ? 1 : 2;
            quality = q == 0 ? "low" : q == 1 ? "medium" : "high";
            const float scales[] = {0.7f, 0.85f, 1.0f}, dist[] = {40, 70, 100}, blur[] = {1.0f, 1.5f, 2.0f},
                        far[] = {120, 220, 400};
            const int atlas[] = {1024, 2048, 4096};
            const DirectionalShadowMode modes[] = {DirectionalShadowMode::Orthogonal,
                                                   DirectionalShadowMode::Parallel2Splits,
                                                   DirectionalShadowMode::Parallel4Splits};
            const ShadowFilter pcf[] = {ShadowFilter::Hard, ShadowFilter::Low, ShadowFilter::Medium};
            const TextureFilter tf[] = {TextureFilter::Nearest, TextureFilter::NearestMipmap,
                                        TextureFilter::NearestMipmapAnisotropic};
            rs.render_scale = scales[q];
            rs.fxaa = q == 1;
            rs.msaa = q == 2 ? 2 : 0;
            rs.shadow_atlas_size = atlas[q];
            rs.shadow_filter = pcf[q];
            rs.anisotropy = q == 2 ? 16 : 1;
            // FSR-style upscaling when sharpening is asked for below full resolution.
            const float sharp[] = {0.0f, 0.4f, 0.6f};
            rs.scale_filter = sharp[q] > 0 && scales[q] < 1 ? ScaleFilter::Fsr : ScaleFilter::Bilinear;
            rs.sharpness = sharp[q];
            o.mode = modes[q];
            o.shadow_distance = dist[q];
            o.shadow_blur = blur[q];
            o.filter = tf[q];
            o.far = far[q];
            o.glow = q >= 1;
            o.ssao = q == 2;
            o.volumetric = q == 2;
        } else if (!std::strcmp(a, "--profile"))
            profile = !std::strcmp(v, "mobile") ? GlProfile::Mobile : GlProfile::Desktop;
        else if (!std::strcmp(a, "--frames"))
            frames = std::clamp(std::atoi(v), 1, 100000);
        else if (!std::strcmp(a, "--width"))
            width = std::clamp(std::atoi(v), 16, 8192);
        else if (!std::strcmp(a, "--height"))
            height = std::clamp(std::atoi(v), 16, 8192);
        else if (!std::strcmp(a, "--lights"))
            o.lights = std::clamp(std::atoi(v), 0, 64);
        else if (!std::strcmp(a, "--shadows"))
            o.shadows = std::atoi(v) != 0;
        else if (!std::strcmp(a, "--move"))
            o.move = std::atoi(v) != 0;
        else if (!std::strcmp(a, "--pcf"))
            rs.shadow_filter = !std::strcmp(v, "hard")     ? ShadowFilter::Hard
                               : !std::strcmp(v, "medium") ? ShadowFilter::Medium
                                                           : ShadowFilter::Low;
        else if (!std::strcmp(a, "--splits"))
            o.mode = std::atoi(v) == 1   ? DirectionalShadowMode::Orthogonal
                     : std::atoi(v) == 2 ? DirectionalShadowMode::Parallel2Splits
                                         : DirectionalShadowMode::Parallel4Splits;
        else if (!std::strcmp(a, "--atlas"))
            rs.shadow_atlas_size = std::clamp(std::atoi(v), 256, 8192);
        else if (!std::strcmp(a, "--anisotropy"))
            rs.anisotropy = std::clamp(std::atoi(v), 1, 16);
        else if (!std::strcmp(a, "--scale"))
            rs.render_scale = std::clamp(float(std::atof(v)), 0.25f, 2.0f);
        else if (!std::strcmp(a, "--upscale"))
            rs.scale_filter = !std::strcmp(v, "fsr")       ? ScaleFilter::Fsr
                              : !std::strcmp(v, "sharp")   ? ScaleFilter::Sharpened
                              : !std::strcmp(v, "nearest") ? ScaleFilter::Nearest
                                                           : ScaleFilter::Bilinear;
        else if (!std::strcmp(a, "--fxaa"))
            rs.fxaa = std::atoi(v) != 0;
        else if (!std::strcmp(a, "--glow"))
            o.glow = std::atoi(v) != 0;
        else if (!std::strcmp(a, "--ssao"))
            o.ssao = std::atoi(v) != 0;
        else if (!std::strcmp(a, "--fog"))
            o.volumetric = std::atoi(v) != 0;
        else if (!std::strcmp(a, "--taa"))
            rs.taa = std::atoi(v) != 0;
        else if (!std::strcmp(a, "--cache"))
            rs.shadow_cache = std::atoi(v) != 0;
        else if (!std::strcmp(a, "--msaa"))
            rs.msaa = std::clamp(std::atoi(v), 0, 4);
        else if (!std::strcmp(a, "--merge"))
            o.merge = std::atoi(v) != 0;
        else if (!std::strcmp(a, "--viewmodel"))
            o.viewmodel = std::atoi(v) != 0;
        else if (!std::strcmp(a, "--per-pixel"))
            rs.msaa_shade_per_pixel = std::atoi(v) != 0;
        else if (!std::strcmp(a, "--prepass"))
            rs.depth_prepass = std::atoi(v) != 0;
        else if (!std::strcmp(a, "--passes"))
            passes = std::atoi(v) != 0;
        else {
            // A mistyped switch would time another case than the one asked for.
            std::fprintf(stderr, "bench_render: unknown option %s\n", a);
            return 2;
        }
    }
    if (argc % 2 == 0) {
        std::fprintf(stderr, "bench_render: %s needs a value\n", argv[argc - 1]);
        return 2;
    }
    GlContextDesc desc;
    desc.width = width;
    desc.height = height;
    desc.visible = false;
    desc.profile = profile;
    std::string error;
    auto ctx = GlContext::create(desc, &error);
    if (!ctx) {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        return 1;
    }
    auto r = Renderer::create_gl(profile);
    if (!r) return 1;
    rs.shadows_enabled = true;
    rs.measure_passes = passes;
    r->settings() = rs;
    SceneTree tree;
    tree.root()->set_size({width, height});
    Built scene = build(tree.root(), o);
    RenderTarget target({width, height});
    Canvas overlay;
    if (scene.viewmodel) {
        scene.viewmodel->set_size({width, height});
        scene.viewmodel->antialiasing = {rs.msaa, rs.fxaa};
        overlay.draw_texture_rect(scene.viewmodel->texture(), {0, 0, float(width), float(height)});
    }
    auto draw = [&] {
        if (scene.viewmodel) r->render_viewport(*scene.viewmodel, scene.viewmodel->render_target().get());
        r->render_viewport(*tree.root(), &target);
        if (scene.viewmodel) r->draw_canvas(overlay, &target);
    };
    // Warm-up: programs compile, meshes and textures upload.
    for (int i = 0; i < 3; ++i) {
        r->begin_frame();
        draw();
        r->finish();
    }
    auto process_cpu_ms = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
                double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3);
    };
    const double cpu_start = process_cpu_ms();
    std::vector<double> ms, cpu;
    constexpr size_t n_passes = size_t(RenderPass::Count);
    std::vector<float> pass_sum(n_passes, 0.0f);
    for (int i = 0; i < frames; ++i) {
        if (o.move) animate(scene, i);
        const auto t0 = std::chrono::steady_clock::now();
        r->set_time(i / 60.0);
        r->begin_frame();
        draw();
        const auto t1 = std::chrono::steady_clock::now();
        r->finish();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        for (size_t p = 0; p < n_passes; ++p) pass_sum[p] += r->stats().pass_ms[p];
    }
    const double cpu_per_frame = (process_cpu_ms() - cpu_start) / double(frames);
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::sort(cpu.begin(), cpu.end());
    double mean = 0;
    for (double m : ms) mean += m;
    mean /= double(ms.size());
    const double median = sorted[sorted.size() / 2];
    const FrameStats& st = r->stats();
    std::printf(
        "bench_render %s %s%s%s %dx%d: median %.2f ms (%.1f fps), mean %.2f ms (%.1f fps), best %.2f, "
        "worst %.2f\n",
        profile == GlProfile::Mobile ? "mobile" : "desktop", quality, o.move ? " moving" : "",
        o.viewmodel ? " +viewmodel" : "", width, height, median, 1000.0 / median, mean, 1000.0 / mean,
        sorted.front(), sorted.back());
    std::printf("  submission (front end + GL calls, before glFinish): median %.2f ms; CPU time of all "
                "threads %.1f ms per frame\n",
                cpu[cpu.size() / 2], cpu_per_frame);
    std::printf("  last frame: %u draw calls (%u shadow), %u triangles, %u visible objects, %u culled\n",
                st.draw_calls, st.shadow_draw_calls, st.triangles, st.visible_objects, st.culled_objects);
    if (passes) {
        const char* names[] = {"front end", "shadows", "prepass", "opaque", "effects", "transparent", "post"};
        std::printf("  passes (mean ms, GPU waited at each):");
        for (size_t p = 0; p < n_passes; ++p) std::printf(" %s %.2f", names[p], pass_sum[p] / float(frames));
        std::printf("\n");
    }
    // What was timed must have drawn: GL raised nothing and the view shows the scene.
    int failed = 0;
    if (const std::string errors = ctx->take_errors(); !errors.empty()) {
        std::fprintf(stderr, "bench_render: GL error: %s\n", errors.c_str());
        failed = 1;
    }
    const auto image = r->read_pixels(&target);
    if (!image || image->width() != width || image->height() != height) {
        std::fprintf(stderr, "bench_render: the frame could not be read back\n");
        failed = 1;
    } else if (st.visible_objects == 0 || st.draw_calls == 0 || single_colour(*image)) {
        std::fprintf(stderr, "bench_render: the frame is empty (%u visible objects, %u draw calls)\n",
                     st.visible_objects, st.draw_calls);
        failed = 1;
    }
    r->save_screenshot("bench_render.png", &target);
    return failed;
}
