// GlPost: the 3D view's off-screen path (internal): an HDR scene target at the render scale
// (multisampled when asked), glow, tone mapping with exposure and adjustments, the upscale to the
// output (smooth, sharpened or nearest) and FXAA.
#pragma once

#include "engine/render/gl/gl_device.h"
#include "engine/render/renderer.h"

namespace engine {

struct PostParams {
    float exposure = 1.0f;
    bool glow = false;
    float glow_intensity = 0.8f, glow_strength = 1.0f, glow_bloom = 0.0f, glow_threshold = 1.0f;
    bool adjust = false;
    float brightness = 1.0f, contrast = 1.0f, saturation = 1.0f;
};

class GlPost {
public:
    explicit GlPost(GlDevice& device);
    ~GlPost();

    // Whether these settings need the off-screen path at all.
    static bool wanted(const RenderSettings& s, const PostParams& p);
    // Makes the targets for an output of `out_size` and binds the framebuffer the scene is drawn
    // into; returns the scene's size in pixels.
    glm::ivec2 begin(glm::ivec2 out_size, const RenderSettings& settings, bool glow);
    // Resolves, glows, tone maps and scales into `out_fbo` (of out_size); returns draw calls made.
    uint32_t end(GLuint out_fbo, const RenderSettings& settings, const PostParams& params);
    // False when the scene target holds 8-bit colour (no float render targets on this device).
    bool is_hdr() const { return _float_ok; }

private:
    struct Program {
        GLuint id = 0;
        GLint tex = -1, texel = -1, glow = -1, glow_intensity = -1, exposure = -1, bcs = -1, sharpness = -1,
              dir = -1, threshold = -1, bloom = -1;
    };
    Program make(const char* name, const char* defines, const std::string& fs);
    void ensure(glm::ivec2 out_size, glm::ivec2 scene_size, int msaa, bool fxaa, bool glow);
    void fullscreen();

    GlDevice& _dev;
    bool _float_ok = false;
    GLuint _vao = 0;
    GLuint _scene_fbo = 0, _scene_tex = 0, _scene_depth = 0;
    GLuint _msaa_fbo = 0, _msaa_color = 0, _msaa_depth = 0;
    GLuint _glow_fbo[2] = {0, 0}, _glow_tex[2] = {0, 0};
    GLuint _ldr_fbo = 0, _ldr_tex = 0;
    glm::ivec2 _scene_size{0}, _out_size{0}, _glow_size{0}, _target_size{0};
    int _msaa = 0;
    bool _has_ldr = false, _has_glow = false;
    Program _composite[2][2]; // [sharpen][glow]
    Program _bright, _blur, _fxaa;
};

} // namespace engine
