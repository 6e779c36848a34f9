// showroom: renders the demonstration scene to a PNG.
//
//   showroom [--width N] [--height N] [--profile desktop|mobile] [--shadows orthogonal|2|4]
//            [--atlas 1024|2048|4096] [--pcf hard|low|medium] [--no-fog] [--out FILE]
//            [--scale 0.25..2] [--upscale bilinear|sharp|nearest] [--msaa 0|2|4] [--fxaa] [--glow]
#include "engine/core/log.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "showroom_scene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace engine;

namespace {

int usage() {
    std::fprintf(stderr, "usage: showroom [--width N] [--height N] [--profile desktop|mobile] "
                         "[--shadows orthogonal|2|4] [--atlas 1024|2048|4096] [--pcf hard|low|medium] "
                         "[--no-fog] [--out FILE] [--scale 0.25..2] [--upscale bilinear|sharp|nearest] "
                         "[--msaa 0|2|4] [--fxaa] [--glow]\n");
    return 2;
}

bool parse_int(const char* s, int lo, int hi, int& out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!end || *end || v < lo || v > hi) return false;
    out = int(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int width = 1280, height = 720, atlas = 2048;
    GlProfile profile = GlProfile::Desktop;
    ShadowFilter pcf = ShadowFilter::Low;
    showroom::SceneOptions opts;
    std::string out = "showroom.png";
    float scale = 1.0f;
    ScaleFilter upscale = ScaleFilter::Bilinear;
    int msaa = 0;
    bool fxaa = false, glow = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--no-fog" || a == "--fxaa" || a == "--glow") {
            opts.fog = opts.fog && a != "--no-fog";
            fxaa = fxaa || a == "--fxaa";
            glow = glow || a == "--glow";
            continue;
        }
        if (!v) return usage();
        ++i;
        if (a == "--width") {
            if (!parse_int(v, 16, 8192, width)) return usage();
        } else if (a == "--height") {
            if (!parse_int(v, 16, 8192, height)) return usage();
        } else if (a == "--atlas") {
            if (!parse_int(v, 256, 8192, atlas)) return usage();
        } else if (a == "--profile") {
            if (!std::strcmp(v, "desktop"))
                profile = GlProfile::Desktop;
            else if (!std::strcmp(v, "mobile"))
                profile = GlProfile::Mobile;
            else
                return usage();
        } else if (a == "--shadows") {
            if (!std::strcmp(v, "orthogonal"))
                opts.shadow_mode = DirectionalShadowMode::Orthogonal;
            else if (!std::strcmp(v, "2"))
                opts.shadow_mode = DirectionalShadowMode::Parallel2Splits;
            else if (!std::strcmp(v, "4"))
                opts.shadow_mode = DirectionalShadowMode::Parallel4Splits;
            else
                return usage();
        } else if (a == "--pcf") {
            if (!std::strcmp(v, "hard"))
                pcf = ShadowFilter::Hard;
            else if (!std::strcmp(v, "low"))
                pcf = ShadowFilter::Low;
            else if (!std::strcmp(v, "medium"))
                pcf = ShadowFilter::Medium;
            else
                return usage();
        } else if (a == "--scale") {
            char* end = nullptr;
            scale = std::strtof(v, &end);
            if (!end || *end || !(scale >= 0.25f && scale <= 2.0f)) return usage();
        } else if (a == "--upscale") {
            if (!std::strcmp(v, "bilinear"))
                upscale = ScaleFilter::Bilinear;
            else if (!std::strcmp(v, "sharp"))
                upscale = ScaleFilter::Sharpened;
            else if (!std::strcmp(v, "nearest"))
                upscale = ScaleFilter::Nearest;
            else
                return usage();
        } else if (a == "--msaa") {
            if (!parse_int(v, 0, 4, msaa)) return usage();
        } else if (a == "--out") {
            out = v;
        } else {
            return usage();
        }
    }

    GlContextDesc desc;
    desc.width = width;
    desc.height = height;
    desc.visible = false;
    desc.profile = profile;
    std::string error;
    auto ctx = GlContext::create(desc, &error);
    if (!ctx) {
        std::fprintf(stderr, "showroom: %s\n", error.c_str());
        return 1;
    }
    auto renderer = Renderer::create_gl(profile);
    if (!renderer) return 1;
    renderer->settings().shadows_enabled = true;
    renderer->settings().shadow_atlas_size = atlas;
    renderer->settings().shadow_filter = pcf;
    renderer->settings().render_scale = scale;
    renderer->settings().scale_filter = upscale;
    renderer->settings().msaa = msaa;
    renderer->settings().fxaa = fxaa;

    SceneTree tree;
    tree.root()->set_size({width, height});
    opts.glow = glow;
    showroom::build_scene(tree.root(), opts);
    RenderTarget target({width, height});
    renderer->begin_frame();
    renderer->render_viewport(*tree.root(), &target);
    if (!renderer->save_screenshot(out, &target)) {
        std::fprintf(stderr, "showroom: could not write %s\n", out.c_str());
        return 1;
    }
    const FrameStats& st = renderer->stats();
    std::printf("showroom: %dx%d %s -> %s (%u draw calls, %u triangles, %u objects)\n", width, height,
                profile == GlProfile::Mobile ? "mobile" : "desktop", out.c_str(), st.draw_calls, st.triangles,
                st.visible_objects);
    return 0;
}
