// GlPassContext: what the 3D passes of the GL renderer share within one view (internal header).
//
// The renderer owns one context and hands it to every pass by reference. It holds the front end's
// lists for the view being drawn, the state an output keeps between its frames (shadow atlases,
// the depth copy), the instance buffer every instanced draw reads, the shadow depth program (the
// prepass draws with it too) and the facts of the view the passes agree on (linear output, the
// ambient panorama). Each pass reads what it needs here and writes only what its header says.
//
// Glossary: an output is the window or one render target; a view is one render_view() into it.
#pragma once

#include "engine/render/gl/gl_device.h"
#include "engine/render/render_frontend.h"

#include <array>
#include <vector>

namespace engine {

// Model rows (3 x vec4), normal matrix columns (3 x vec3), colour, the object's lights (count and
// two packs of four 5-bit indices into the draw's light uniforms; 20 bits, exact in a float).
constexpr int INSTANCE_FLOATS = 28;
constexpr int LIGHT_INDEX_BITS = 5;
static_assert((1 << LIGHT_INDEX_BITS) >= MAX_VIEW_LIGHTS);

struct ShadowTileCache {
    uint64_t key = 0;
    bool static_valid = false;     // the still casters are in static_tex
    bool atlas_valid = false;      // the atlas tile holds this key's still casters
    bool atlas_has_moving = false; // ... plus last frame's moving casters
};

// What one output keeps between its frames: the sun's shadows (each view places its own cascades,
// so views drawn in turn keep their atlases and caches apart) and the copy of its scene depth, at
// its own size.
struct GlOutputState {
    GLuint shadow_fbo = 0, shadow_tex = 0;
    GLuint static_fbo = 0, static_tex = 0; // still casters only, per cascade tile
    int size = 0;                          // of the shadow atlases
    std::array<ShadowTileCache, MAX_SHADOW_CASCADES> cache{};
    ShadowHistory history; // the front end's memory for this view
    GLuint depth_fbo = 0, depth_tex = 0;
    glm::ivec2 depth_size{0};
    uint64_t used = 0;
};

// Deletes the GL objects of an output's state and clears it.
void gl_release_output(GlOutputState& st);

// The volumetric haze of a view's environment (density 0 when it has none), its light in linear
// terms: see GlVolumetricFog.
struct GlVolumeFog {
    float density = 0.0f, length = 0.0f;
    glm::vec3 ambient{0.0f}, sky{0.0f}, sun{0.0f};
};

struct GlPassContext {
    GlPassContext(GlDevice& device, const RenderSettings& render_settings, FrameStats& frame_stats,
                  const double& seconds);
    ~GlPassContext();
    GlPassContext(const GlPassContext&) = delete;
    GlPassContext& operator=(const GlPassContext&) = delete;

    GlDevice& dev;
    const RenderSettings& settings; // the renderer's
    FrameStats& stats;              // the renderer's, summed over the frame
    const double& time;             // seconds fed to shaders as TIME

    FrameData frame;                 // the front end's lists for the current view
    uint64_t view_stamp = 0;         // moves on with every view, so per-view uniforms are set again
    GlOutputState* output = nullptr; // the current view's output
    bool hdr = false;                // this view draws linear light into the post target
    float pixel_span = 0.0f;         // world metres one pixel of this view spans at clip w = 1
    GLuint pano_tex = 0;             // the sky's ambient panorama (the sky pass owns it)
    bool pano_valid = false;         // this view samples the panorama
    bool fog_available = false;      // the volumetric fog's programs built

    GLuint empty_vao = 0; // for full-screen triangles
    // Depth only: the shadow casters and the depth prepass.
    GLuint depth_program = 0;
    GLint depth_view_proj = -1;

    // Fills the instance buffer from `items` (one record per item, in order).
    void upload_instances(const std::vector<DrawItem>& items);
    // Draws the run `g` of the items last uploaded: one instanced call.
    void draw_run(const std::vector<DrawItem>& items, const DrawGroup& g);

    bool volumetric_on() const;
    GlVolumeFog volume_fog() const;
    // A world without an Environment is lit by the clear colour it is seen against.
    glm::vec3 no_environment_ambient() const;

private:
    void bind_instances(size_t first_item);

    GLuint _instance_vbo = 0;
    size_t _instance_capacity = 0;
    std::vector<float> _instance_data;
};

} // namespace engine
