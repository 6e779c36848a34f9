// GlPost: the 3D view's off-screen path (internal): an HDR scene target at the render scale
// (multisampled when asked), screen-space ambient occlusion, temporal anti-aliasing, glow, tone
// mapping with exposure and adjustments, the upscale to the output (smooth, sharpened, nearest or
// edge-adaptive with robust sharpening) and FXAA.
//
// Order of a view: begin() binds the scene target; the renderer draws the opaque pass, may call
// compute_ssao() with a copy of the depth and apply_ao(), draws the rest; end() resolves, runs TAA, glow, the
// tone map, FXAA and the upscale into the output.
//
// Shading once per pixel under MSAA: a software rasteriser shades every fragment a triangle covers
// in a multisampled target, hidden or not (its early depth test rejects nothing there), so the
// opaque pass costs its whole overdraw. When shades_per_pixel() says so, begin() binds the
// single-sampled target instead: the opaque pass shades each pixel once there (hidden fragments
// rejected early), then begin_cover() binds the multisampled target and the renderer draws the
// opaque surfaces again with a program that only fetches their colour: the pixel's own where the
// surface won the pixel's centre, else the neighbour's where its plane continues (an edge's far
// side). The samples' coverage, depth and stencil are those of the plain path.
#pragma once

#include "engine/render/gl/gl_device.h"
#include "engine/render/renderer.h"

#include <unordered_map>

namespace engine {

struct PostParams {
    float exposure = 1.0f;
    bool glow = false;
    float glow_intensity = 0.8f, glow_strength = 1.0f, glow_bloom = 0.0f, glow_threshold = 1.0f;
    bool adjust = false;
    float brightness = 1.0f, contrast = 1.0f, saturation = 1.0f;
    bool ssao = false;
    float ssao_radius = 1.0f, ssao_intensity = 1.0f;
};

// What TAA needs from the view: the depth, the unjittered camera and, when objects moved, the
// screen motion of their pixels.
struct TaaView {
    GLuint depth = 0; // a copy of the scene depth (scene size)
    glm::mat4 view_projection{1.0f};
    GLuint velocity = 0; // RG16F motion to last frame's uv, or 0 (camera motion only)
};

class GlPost {
public:
    explicit GlPost(GlDevice& device);
    ~GlPost();

    // Whether these settings need the off-screen path at all.
    static bool wanted(const RenderSettings& s, const PostParams& p, bool mobile);
    // Whether TAA runs for these settings on this device.
    static bool taa_on(const RenderSettings& s, bool mobile) { return s.taa && !mobile; }
    // Makes the targets of the output `key` (a render target's serial, or 0 for the window) for a size
    // of `out_size` and binds the framebuffer the scene is drawn into; returns the scene's size in
    // pixels. Every output keeps targets of its own (and its TAA history), so views of different
    // sizes drawn in one frame never remake each other's; outputs unused for a while give theirs
    // back.
    glm::ivec2 begin(uint64_t key, glm::ivec2 out_size, const RenderSettings& settings);
    // Drops the TAA history and motion memory of the output `key` (drawn without TAA this time),
    // so TAA switched on again later starts afresh instead of from a stale picture.
    void forget_history(uint64_t key);
    // The framebuffer the current view's scene is being drawn into (multisampled or not).
    GLuint scene_framebuffer() const { return _view->msaa > 1 ? _view->msaa_fbo : _view->scene_fbo; }
    // Whether the current view's opaque pass shades once per pixel (see the top of this file).
    bool shades_per_pixel() const { return _view->msaa > 1 && _view->per_pixel; }
    // The depth of the pixels the opaque pass shaded (scene size, a texture; shades_per_pixel()
    // only): a finished opaque depth, usable wherever a copy of the scene depth is.
    GLuint pixel_depth() const { return _view->scene_depth; }
    // Marks where the shaded pixels' depth bends, binds and clears the multisampled target (with
    // the clear values in force), makes the cover program current with the shaded pixels bound; returns its
    // u_view_proj location, -1 when it cannot run. Its vertex stage is the depth pass's: instance attributes
    // a_model0..2.
    GLint begin_cover();
    // The sub-pixel offset (pixels, -0.5..0.5) to jitter the current view's projection by, from a
    // short low-discrepancy sequence that moves on with every call.
    glm::vec2 next_jitter();
    // Ambient occlusion estimated from `depth` (scene size): a half-size R8 texture, 1 open and 0
    // fully occluded, or 0 when it cannot be made; adds its draw calls to `calls` and leaves the
    // scene framebuffer bound. apply_ao() darkens the scene by it (the volumetric fog's composite
    // does that itself when it runs).
    GLuint compute_ssao(GLuint depth, const glm::mat4& projection, const PostParams& p, uint32_t& calls);
    uint32_t apply_ao(GLuint ao);
    // Resolves, anti-aliases, glows, tone maps and scales into `out_fbo` (of out_size); returns
    // draw calls made. `taa` is null when TAA is off.
    uint32_t end(GLuint out_fbo, const RenderSettings& settings, const PostParams& params,
                 const TaaView* taa);
    // TAA's memory of the current view: each moving surface's model matrix last frame (by
    // surface key), and last frame's unjittered view-projection (null without a valid history).
    std::unordered_map<uint64_t, glm::mat4>& last_models() { return _view->last_models; }
    const glm::mat4* prev_view_projection() const {
        return _view->history.valid ? &_view->history.prev_view_projection : nullptr;
    }
    // Binds the current view's motion target (RG16F, scene size) cleared to "no motion drawn";
    // returns its texture for TaaView::velocity.
    GLuint begin_motion();
    // False when the scene target holds 8-bit colour (no float render targets on this device).
    bool is_hdr() const { return _float_ok; }

private:
    struct Program {
        GLuint id = 0;
        GLint loc(const char* name) const { return id ? glGetUniformLocation(id, name) : -1; }
    };
    struct Target {
        GLuint fbo = 0, tex = 0;
        glm::ivec2 size{0};
    };
    struct History {
        Target tex[2];
        int current = 0;
        bool valid = false;
        glm::mat4 prev_view_projection{1.0f};
        uint32_t jitter_index = 0;
    };
    // One output's targets.
    struct View {
        GLuint scene_fbo = 0, scene_tex = 0, scene_depth = 0;
        GLuint msaa_fbo = 0, msaa_color = 0, msaa_depth = 0;
        glm::ivec2 scene_size{0}, target_size{0};
        int msaa = 0;
        bool per_pixel = false; // shades_per_pixel() for this frame's settings
        Target glow[2], ao[2], edges, ldr_scene, ldr_scene2, ldr_out;
        History history;
        Target motion;
        std::unordered_map<uint64_t, glm::mat4> last_models;
        uint64_t used = 0;
    };
    Program make(const char* name, const std::string& defines, const std::string& fs);
    void ensure_scene(View& v, glm::ivec2 scene_size, int msaa);
    void ensure_target(Target& t, glm::ivec2 size, bool hdr, GLenum format = 0);
    void release(View& v);
    void fullscreen();
    void bind_texture(int unit, GLuint tex, GLint filter = GL_LINEAR);

    GlDevice& _dev;
    bool _float_ok = false;
    bool _software = false; // shades hidden fragments under MSAA
    GLuint _vao = 0;
    std::unordered_map<uint64_t, View> _views;
    View* _view = nullptr; // the one begin() chose
    uint64_t _use_counter = 0;
    Program _composite[2][2]; // [sharpen][glow]
    Program _bright, _blur, _fxaa, _ssao, _ssao_blur, _multiply, _taa, _easu, _rcas, _cover, _edges;
    GLint _cover_vp = -1;
};

} // namespace engine
