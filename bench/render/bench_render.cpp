// Frame-time benchmark of the 3D renderer: 2,000 boxes of 20 looks, the sun with 4-split shadows,
// 8 omni lights, at 1280x720. Prints frames per second and the frame's draw calls.
//
//   bench_render [--profile desktop|mobile] [--frames N] [--width N --height N] [--lights N] [--shadows 0|1]
//   [--anisotropy 1..16]
//                [--pcf hard|low|medium] [--atlas 1024|2048|4096] [--splits 1|2|4]
//
// Run it under Xvfb (xvfb-run -a -s "-screen 0 1920x1080x24") or with SDL_VIDEODRIVER=offscreen.
// glFinish ends every frame so the time is the GPU's too (llvmpipe does not throttle otherwise).
#include "engine/core/random.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;

namespace {

const char* k_sky = R"(
void sky() {
    float y = max(EYEDIR.y, 0.0);
    COLOR = mix(vec3(0.6, 0.68, 0.85), vec3(0.05, 0.22, 0.7), sqrt(y));
}
)";

void build(Node* root, int lights, bool shadows, DirectionalShadowMode mode) {
    Rng rng(2024);
    std::vector<std::shared_ptr<StandardMaterial3D>> looks;
    for (int i = 0; i < 20; ++i) {
        auto img = Image::create(16, 16, ImageFormat::RGB8);
        const Color base = Color::from_hsv(float(i) / 20.0f, 0.5f, 0.7f);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) img->set_pixel(x, y, base.darkened(float(rng.below(4)) * 0.1f));
        auto m = StandardMaterial3D::create();
        m->albedo_texture = Texture::create(img, TextureFilter::NearestMipmapAnisotropic);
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
    }
    auto* sun = root->add_new<DirectionalLight3D>();
    sun->set_basis(basis_looking_at(glm::normalize(glm::vec3(0.6f, -0.8f, -0.3f))));
    sun->shadow_enabled = shadows;
    sun->shadow_mode = mode;
    sun->shadow_max_distance = 100.0f;
    for (int i = 0; i < lights; ++i) {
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
    root->add_new<WorldEnvironment>()->set_environment(env);
    auto* cam = root->add_new<Camera3D>();
    cam->fov = 75;
    cam->far = 300;
    cam->set_position({0, 12, 25});
    cam->look_at({0, 0, -30});
    cam->make_current();
}

} // namespace

int main(int argc, char** argv) {
    GlProfile profile = GlProfile::Desktop;
    int frames = 60, width = 1280, height = 720, lights = 8;
    bool shadows = true;
    int anisotropy = 16, atlas = 2048;
    ShadowFilter pcf = ShadowFilter::Low;
    DirectionalShadowMode mode = DirectionalShadowMode::Parallel4Splits;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--profile"))
            profile = !std::strcmp(argv[i + 1], "mobile") ? GlProfile::Mobile : GlProfile::Desktop;
        else if (!std::strcmp(argv[i], "--frames"))
            frames = std::clamp(std::atoi(argv[i + 1]), 1, 100000);
        else if (!std::strcmp(argv[i], "--width"))
            width = std::clamp(std::atoi(argv[i + 1]), 16, 8192);
        else if (!std::strcmp(argv[i], "--height"))
            height = std::clamp(std::atoi(argv[i + 1]), 16, 8192);
        else if (!std::strcmp(argv[i], "--lights"))
            lights = std::clamp(std::atoi(argv[i + 1]), 0, 64);
        else if (!std::strcmp(argv[i], "--shadows"))
            shadows = std::atoi(argv[i + 1]) != 0;
        else if (!std::strcmp(argv[i], "--pcf"))
            pcf = !std::strcmp(argv[i + 1], "hard")     ? ShadowFilter::Hard
                  : !std::strcmp(argv[i + 1], "medium") ? ShadowFilter::Medium
                                                        : ShadowFilter::Low;
        else if (!std::strcmp(argv[i], "--splits"))
            mode = std::atoi(argv[i + 1]) == 1   ? DirectionalShadowMode::Orthogonal
                   : std::atoi(argv[i + 1]) == 2 ? DirectionalShadowMode::Parallel2Splits
                                                 : DirectionalShadowMode::Parallel4Splits;
        else if (!std::strcmp(argv[i], "--atlas"))
            atlas = std::clamp(std::atoi(argv[i + 1]), 256, 8192);
        else if (!std::strcmp(argv[i], "--anisotropy"))
            anisotropy = std::clamp(std::atoi(argv[i + 1]), 1, 16);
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
    r->settings().shadows_enabled = true;
    r->settings().shadow_atlas_size = atlas;
    r->settings().shadow_filter = pcf;
    r->settings().anisotropy = anisotropy;
    SceneTree tree;
    tree.root()->set_size({width, height});
    build(tree.root(), lights, shadows, mode);
    RenderTarget target({width, height});
    // Warm-up: programs compile, meshes and textures upload.
    for (int i = 0; i < 3; ++i) {
        r->begin_frame();
        r->render_viewport(*tree.root(), &target);
        r->finish();
    }
    std::vector<double> ms, cpu;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        r->set_time(i / 60.0);
        r->begin_frame();
        r->render_viewport(*tree.root(), &target);
        const auto t1 = std::chrono::steady_clock::now();
        r->finish();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    const double median = ms[ms.size() / 2];
    const FrameStats& st = r->stats();
    std::printf("bench_render %s %dx%d: median %.2f ms (%.1f fps), best %.2f ms, worst %.2f ms\n",
                profile == GlProfile::Mobile ? "mobile" : "desktop", width, height, median, 1000.0 / median,
                ms.front(), ms.back());
    std::printf("  submission (front end + GL calls, before glFinish): median %.2f ms\n",
                cpu[cpu.size() / 2]);
    std::printf("  per frame: %u draw calls (%u shadow), %u triangles, %u visible objects, %u culled\n",
                st.draw_calls, st.shadow_draw_calls, st.triangles, st.visible_objects, st.culled_objects);
    r->save_screenshot("bench_render.png", &target);
    return 0;
}
