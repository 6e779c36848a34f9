// Renderer: draws viewports (3D) and canvases (2D) into the window or a render target.
//
// Two backends behind one interface: OpenGL (desktop 3.3 core or ES 3.0, needs a current
// GlContext) and a null backend that runs the same front end (culling, sorting, light assignment)
// and counts what it would draw, for headless runs and tests.
//
// A frame: begin_frame(), then any number of render_viewport / draw_canvas calls (sub-viewports
// first, then the main view, then canvas layers in ascending order; render_frame does this for a
// root viewport), then the caller presents (GlContext::swap_buffers). stats() covers the frame
// since begin_frame().
//
// Threading: main thread only, with the GL context current.
#pragma once

#include "engine/render/canvas.h"
#include "engine/render/gl_context.h"
#include "engine/render/image.h"
#include "engine/render/render_target.h"

#include <memory>
#include <span>
#include <string>

namespace engine {

class Viewport;
class World3D;
class Camera3D;
class Environment;
class Material;

enum class ShadowFilter : uint8_t {
    Hard,   // one tap
    Low,    // four bilinear comparisons a texel apart
    Medium, // five bilinear comparisons (centre and diagonals), a wider, smoother edge
};

enum class ScaleFilter : uint8_t {
    Bilinear,  // smooth
    Sharpened, // bilinear upscale with contrast-adaptive sharpening in the same pass (by `sharpness`)
    Nearest,   // blocky, for deliberately pixelated views
    // Edge-adaptive spatial upscale (EASU-style: a direction-stretched Lanczos-like lobe over
    // twelve taps) after tone mapping, then robust contrast-adaptive sharpening (RCAS) at the
    // output size; at scale 1 only the sharpening runs. FXAA, when on, runs before the upscale.
    Fsr,
};

struct RenderSettings {
    int shadow_atlas_size = 2048; // sun shadow atlas edge: 1024, 2048 or 4096 (16-bit depth)
    ShadowFilter shadow_filter = ShadowFilter::Low;
    // 1..16, for NearestMipmapAnisotropic textures only. On software rasterisers the scene shader
    // filters those 2x anisotropically itself (the driver's path costs far more there).
    int anisotropy = 16;
    int max_lights_per_object = 8; // omni + spot lights per object, strongest first (1..8)
    bool shadows_enabled = true;   // false skips every shadow pass (the mobile default)
    // Keep each cascade's depth of still casters between frames; only moving casters are redrawn.
    bool shadow_cache = true;
    // The background of views whose world has no Environment, which also light that world with
    // it as ambient light (what the lights miss shows dim, not pitch black).
    Color clear_color{0.3f, 0.3f, 0.3f, 1};
    // 3D resolution as a share of the target's (0.25..2); the canvas is always drawn at full size.
    float render_scale = 1.0f;
    ScaleFilter scale_filter = ScaleFilter::Bilinear;
    // 0..1, 1 the sharpest: ScaleFilter::Sharpened's strength; for Fsr the RCAS strength is
    // 2^-(1 - sharpness) (RCAS's own scale, in stops, is 1 - sharpness).
    float sharpness = 0.2f;
    int msaa = 0;      // 0, 2 or 4 samples for the 3D view
    bool fxaa = false; // screen-space anti-aliasing after tone mapping
    // Temporal anti-aliasing (desktop profile only): a jittered projection blended with the
    // reprojected history of the same output, clamped to each pixel's neighbourhood.
    bool taa = false;
    // Lay down the opaque depth first so each pixel is shaded once (worth it unless the fragment
    // work is trivial).
    bool depth_prepass = true;
    // Software rasterisers shade every fragment under MSAA, hidden ones too: there the opaque
    // surfaces are shaded once per pixel (with the prepass) and the samples take their colour
    // from those pixels; false shades every fragment. No effect on GPUs.
    bool msaa_shade_per_pixel = true;
    // Profiling: waits for the GPU after each pass and fills FrameStats::pass_ms (slows the frame).
    bool measure_passes = false;
};

// Passes timed when RenderSettings::measure_passes is on (milliseconds, summed over the frame).
enum class RenderPass : uint8_t { FrontEnd, Shadows, Prepass, Opaque, Effects, Transparent, Post, Count };

struct FrameStats {
    uint32_t draw_calls = 0;        // every draw call: 3D, shadows, sky, canvas
    uint32_t triangles = 0;         // triangles submitted by those calls
    uint32_t visible_objects = 0;   // surfaces that passed culling in the camera passes
    uint32_t shadow_draw_calls = 0; // part of draw_calls
    uint32_t canvas_draw_calls = 0; // part of draw_calls
    uint32_t culled_objects = 0;    // surfaces rejected by frustum, layer or distance
    uint32_t programs_compiled = 0; // shader programs built during the frame (0 once warmed up)
    float pass_ms[size_t(RenderPass::Count)] = {}; // with RenderSettings::measure_passes
};

// Anti-aliasing of a view that is not the window's own (a sub-viewport): these replace the
// settings' MSAA and FXAA, and the window's render scale, upscaler and TAA do not apply.
struct ViewAntialiasing {
    int msaa = 0;      // 0, 2 or 4 samples
    bool fxaa = false; // screen-space anti-aliasing after tone mapping
};

// What to draw for one 3D view when there is no Viewport node (tools, tests).
struct ViewDesc {
    World3D* world = nullptr;
    const Camera3D* camera = nullptr;
    glm::ivec2 size{1280, 720};
    const ViewAntialiasing* antialiasing = nullptr; // null: RenderSettings (the window's view)
};

class Renderer {
public:
    static std::unique_ptr<Renderer> create_null();
    // nullptr (with a logged reason) when the current context cannot run the renderer.
    static std::unique_ptr<Renderer> create_gl(GlProfile profile);
    virtual ~Renderer();

    virtual bool is_null() const = 0;
    virtual GlProfile profile() const = 0;
    bool is_mobile() const { return profile() == GlProfile::Mobile; }
    RenderSettings& settings() { return _settings; }
    const RenderSettings& settings() const { return _settings; }

    // Seconds fed to shaders as TIME (the app sets it from its clock, tests set it fixed).
    void set_time(double seconds) { _time = seconds; }
    double time() const { return _time; }

    // Starts a frame: resets stats, deletes objects of destroyed resources.
    virtual void begin_frame() = 0;
    // Draws a 3D view into `target` (nullptr = the window, `window_size` pixels).
    virtual void render_view(const ViewDesc& view, RenderTarget* target) = 0;
    // The viewport's world through its current camera, at its size.
    void render_viewport(Viewport& viewport, RenderTarget* target = nullptr);
    // Draws a canvas over what is in the target (nullptr = the window).
    virtual void draw_canvas(const Canvas& canvas, RenderTarget* target) = 0;
    // Every SubViewport under root that wants an update (deepest first), the root viewport's 3D
    // view (only a clear when its render_enabled is off), then the layers in ascending order
    // (stable for equal orders).
    void render_frame(Viewport& root, std::span<const CanvasLayerRef> layers);

    // The window's drawable size in pixels (the app updates it on resize).
    void set_window_size(glm::ivec2 size) { _window_size = size; }
    glm::ivec2 window_size() const { return _window_size; }

    // Shader warm-up: builds, ahead of their first draw, the programs that drawing `view` needs for
    // every material now in its world plus `extra` (effects spawned later, pickups), under the
    // current settings and the world's environment, sun and lights, so the frames that first
    // show them build nothing (FrameStats::programs_compiled stays 0). Run it again after
    // changing settings. Returns the number of programs built (0 on the null backend).
    virtual uint32_t warm_up(const ViewDesc& view, std::span<const Material* const> extra = {}) = 0;
    uint32_t warm_up(Viewport& viewport, std::span<const Material* const> extra = {});

    // The pixels of the window or a target, top row first (null backend: nullptr).
    virtual std::shared_ptr<Image> read_pixels(RenderTarget* target) = 0;
    bool save_screenshot(const std::string& path, RenderTarget* target = nullptr);
    // Waits for the GPU to finish (timing).
    virtual void finish() {}

    const FrameStats& stats() const { return _stats; }

protected:
    Renderer() = default;
    RenderSettings _settings;
    FrameStats _stats;
    glm::ivec2 _window_size{1280, 720};
    double _time = 0.0;
};

} // namespace engine
