// showroom: renders the demonstration scene to a PNG, with every effect, anti-aliasing mode and
// upscaler switchable.
//
//   showroom [--width N] [--height N] [--profile desktop|mobile] [--shadows orthogonal|2|4]
//            [--atlas 1024|2048|4096] [--pcf hard|low|medium] [--no-fog] [--out FILE]
//            [--scale 0.25..2] [--upscale bilinear|sharp|nearest|fsr] [--sharpness 0..1]
//            [--aa none|fxaa|msaa2|msaa4|taa] [--msaa 0|2|4] [--fxaa] [--taa]
//            [--glow] [--ssao] [--volumetric] [--adjust] [--exposure X] [--label] [--frames N]
//
// --frames draws the view that many times before the picture is taken (TAA settles over a few).
// --label adds a 3D text label (when the interface module is built).
#include "engine/core/log.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "showroom_scene.h"
#ifdef ORVEL_SHOWROOM_LABEL
#include "engine/ui/label_3d.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace engine;

namespace {

// Returns 2 so that a caller can leave with `return usage()`. Bad arguments thus end with a
// different exit code from the 1 used for a failed context, renderer or picture.
int usage() {
    std::fprintf(
        stderr,
        "usage: showroom [--width N] [--height N] [--profile desktop|mobile] [--shadows orthogonal|2|4] "
        "[--atlas 1024|2048|4096] [--pcf hard|low|medium] [--no-fog] [--out FILE] [--scale 0.25..2] "
        "[--upscale bilinear|sharp|nearest|fsr] [--sharpness 0..1] [--aa none|fxaa|msaa2|msaa4|taa] "
        "[--msaa 0|2|4] [--fxaa] [--taa] [--glow] [--ssao] [--volumetric] [--adjust] [--exposure X] "
        "[--label] [--frames N]\n");
    return 2;
}

// strtol leaves `end` at the first character it could not use, so trailing text such as "12abc" is
// rejected by the *end test. A number too large for long is clamped to the limits of long and then
// fails the range test. `out` is written only on success, so a rejected value leaves the default
// in place.
bool parse_int(const char* s, int lo, int hi, int& out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!end || *end || v < lo || v > hi) return false;
    out = int(v);
    return true;
}

bool parse_float(const char* s, float lo, float hi, float& out) {
    char* end = nullptr;
    const float v = std::strtof(s, &end);
    // The range test is written as a negated "inside" test on purpose: strtof accepts "nan", and
    // every comparison with NaN is false, so this form rejects it where `v < lo || v > hi` would
    // let it through.
    if (!end || *end || !(v >= lo && v <= hi)) return false;
    out = v;
    return true;
}

} // namespace

// Options are parsed in full before any GL work starts. After that the order matters: the context
// must exist before the renderer is created on it. Locals are destroyed in reverse, so the target
// and the tree go before the renderer, and the context goes last.
int main(int argc, char** argv) {
    int width = 1280, height = 720, atlas = 2048, frames = 1;
    GlProfile profile = GlProfile::Desktop;
    RenderSettings rs;
    rs.shadow_filter = ShadowFilter::Low;
    showroom::SceneOptions opts;
    std::string out = "showroom.png";
    bool label = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Switches without a value.
        if (a == "--no-fog")
            opts.fog = false;
        else if (a == "--fxaa")
            rs.fxaa = true;
        else if (a == "--taa")
            rs.taa = true;
        else if (a == "--glow")
            opts.glow = true;
        else if (a == "--ssao")
            opts.ssao = true;
        else if (a == "--volumetric")
            opts.volumetric = true;
        else if (a == "--adjust")
            opts.adjust = true;
        else if (a == "--label")
            label = true;
        // This list must name the same switches as the chain above. A switch missing here would
        // fall through, take the next argument as its value and end in usage(): "--glow --taa"
        // would fail that way if --glow were left out.
        if (a == "--no-fog" || a == "--fxaa" || a == "--taa" || a == "--glow" || a == "--ssao" ||
            a == "--volumetric" || a == "--adjust" || a == "--label")
            continue;
        // From here on an option needs a value. If it is the last argument there is none, and the
        // run ends in usage(). The value is consumed by the ++i below whether or not the option is
        // known.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return usage();
        ++i;
        if (a == "--width") {
            if (!parse_int(v, 16, 8192, width)) return usage();
        } else if (a == "--height") {
            if (!parse_int(v, 16, 8192, height)) return usage();
        } else if (a == "--atlas") {
            if (!parse_int(v, 256, 8192, atlas)) return usage();
        } else if (a == "--frames") {
            if (!parse_int(v, 1, 1000, frames)) return usage();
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
                rs.shadow_filter = ShadowFilter::Hard;
            else if (!std::strcmp(v, "low"))
                rs.shadow_filter = ShadowFilter::Low;
            else if (!std::strcmp(v, "medium"))
                rs.shadow_filter = ShadowFilter::Medium;
            else
                return usage();
        } else if (a == "--scale") {
            if (!parse_float(v, 0.25f, 2.0f, rs.render_scale)) return usage();
        } else if (a == "--sharpness") {
            if (!parse_float(v, 0.0f, 1.0f, rs.sharpness)) return usage();
        } else if (a == "--exposure") {
            if (!parse_float(v, 0.0f, 16.0f, opts.exposure)) return usage();
        } else if (a == "--upscale") {
            if (!std::strcmp(v, "bilinear"))
                rs.scale_filter = ScaleFilter::Bilinear;
            else if (!std::strcmp(v, "sharp"))
                rs.scale_filter = ScaleFilter::Sharpened;
            else if (!std::strcmp(v, "nearest"))
                rs.scale_filter = ScaleFilter::Nearest;
            else if (!std::strcmp(v, "fsr"))
                rs.scale_filter = ScaleFilter::Fsr;
            else
                return usage();
        } else if (a == "--aa") {
            // --aa assigns all three settings, so it replaces what earlier options chose, while
            // later ones add to it. "--fxaa --aa msaa4" gives 4x MSAA alone; "--aa msaa4 --fxaa"
            // gives both.
            rs.fxaa = !std::strcmp(v, "fxaa");
            rs.taa = !std::strcmp(v, "taa");
            rs.msaa = !std::strcmp(v, "msaa2") ? 2 : !std::strcmp(v, "msaa4") ? 4 : 0;
            // An unknown name matches none of the comparisons and leaves everything off, the same
            // state as "none". For example "msaa8" gives false, false and 0, and is told apart
            // only by not being the word "none".
            if (std::strcmp(v, "none") && !rs.fxaa && !rs.taa && !rs.msaa) return usage();
        } else if (a == "--msaa") {
            if (!parse_int(v, 0, 4, rs.msaa)) return usage();
        } else if (a == "--out") {
            out = v;
        } else {
            return usage();
        }
    }

    GlContextDesc desc;
    desc.width = width;
    desc.height = height;
    // The window stays hidden because the picture is drawn into a RenderTarget and saved from
    // there.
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
    rs.shadows_enabled = true;
    rs.shadow_atlas_size = atlas;
    // Replaces the whole settings object, so any new option has to be stored in `rs` before this
    // line to take effect.
    renderer->settings() = rs;

    SceneTree tree;
    // The root has the same size as the render target below, so the view's proportions match those
    // of the saved picture.
    tree.root()->set_size({width, height});
    showroom::build_scene(tree.root(), opts);
#ifdef ORVEL_SHOWROOM_LABEL
    if (label) {
        auto* l = tree.root()->add_new<Label3D>();
        l->set_text("ORVEL\nshowroom");
        l->set_font_size(64);
        l->set_outline_size(12);
        l->set_pixel_size(0.01f);
        l->set_modulate(Color(1, 0.85f, 0.3f, 0.9f));
        l->set_billboard_mode(BillboardMode::FixedY);
        l->set_no_depth_test(true);
        l->set_position({0, 3.6f, -2});
    }
#else
    // A missing label is no error: the message goes to stderr and the picture is still taken.
    if (label) std::fprintf(stderr, "showroom: built without the interface module; no label\n");
#endif
    RenderTarget target({width, height});
    // Runs after the scene and the label are complete, so that their materials are in the tree.
    // The count is kept for the summary, where it stands beside the number of programs still built
    // in the last frame.
    const uint32_t warmed = renderer->warm_up(*tree.root());
    // The tree is not stepped between passes, so the scene stays still and only state kept by the
    // renderer, such as TAA history, changes. With --frames 8 the same target is drawn eight times
    // and the eighth result is saved.
    for (int f = 0; f < frames; ++f) {
        renderer->begin_frame();
        renderer->render_viewport(*tree.root(), &target);
    }
    if (!renderer->save_screenshot(out, &target)) {
        std::fprintf(stderr, "showroom: could not write %s\n", out.c_str());
        return 1;
    }
    // Read after the loop, so the draw call, triangle and object counts are not sums over
    // --frames.
    const FrameStats& st = renderer->stats();
    std::printf("showroom: %dx%d %s -> %s (%u draw calls, %u triangles, %u objects; %u programs warmed up, "
                "%u built in the last frame)\n",
                width, height, profile == GlProfile::Mobile ? "mobile" : "desktop", out.c_str(),
                st.draw_calls, st.triangles, st.visible_objects, warmed, st.programs_compiled);
    return 0;
}
