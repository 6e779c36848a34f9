/*
 * Builds the haze programs once and runs them as two or three full-screen triangles per view. The
 * constructor compiles two marches (with and without sun shadows), an optional smoothing step and
 * a composite, and fixes which texture unit each sampler reads. draw() picks a march, finds or
 * resizes the half-size targets of that output, marches into the first, smooths into the second,
 * then blends the result over the scene. The targets persist between calls, stamped by a shared
 * use counter. The passes hand texture units to one another, so their order and bindings belong
 * together.
 */
#include "engine/render/gl/gl_volumetric_fog.h"

#include "engine/core/log.h"
#include "engine/render/gl/gl_shaders.h"
#include "engine/render/render_frontend.h"

#include <glm/gtc/type_ptr.hpp>

namespace engine {

namespace {

// Each half-size texel marches from its own offset along the ray, so the march alone shows that
// pattern as a fine grid of dots; a 3x3 mean over texels of the same surface (depths within a share
// of the distance, as the composite compares them) smooths it without carrying haze across a
// silhouette.
const char* k_smooth = R"(
out vec4 frag_color;
uniform sampler2D u_fog;          // the march, half size
uniform highp sampler2D u_depth;  // the scene's (full size)
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(u_fog, 0) - 1, last_depth = textureSize(u_depth, 0) - 1;
    float d0 = texelFetch(u_depth, min(p * 2, last_depth), 0).r;
    vec4 sum = vec4(0.0);
    float weight = 0.0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            ivec2 q = clamp(p + ivec2(i, j), ivec2(0), last);
            float d = texelFetch(u_depth, min(q * 2, last_depth), 0).r;
            float w = abs(d - d0) <= 0.1 * max(1.0 - max(d, d0), 1e-6) ? 1.0 : 0.0;
            sum += texelFetch(u_fog, q, 0) * w;
            weight += w;
        }
    frag_color = sum / max(weight, 1.0); // the centre always counts
}
)";

} // namespace

GlVolumetricFog::GlVolumetricFog(GlDevice& device) : _dev(device) {
    // Desktop GL 3.3 can always render to half-float textures, while ES 3.0 needs the extension.
    // Without it the targets fall back to RGBA8, whose channels are held to 0..1 in 256 steps.
    _float_ok = !device.is_mobile() || epoxy_has_gl_extension("GL_EXT_color_buffer_float");
    // No attributes are ever set on this vertex array, but a core profile refuses to draw unless
    // one is bound.
    glGenVertexArrays(1, &_vao);
    // One comparison per step is enough: the steps' jitter and the haze's depth soften the edges.
    glGenSamplers(1, &_shadow_sampler);
    // A bound sampler object overrides the texture's own parameters, so the atlas can be read this
    // way here without changing how other passes see it.
    glSamplerParameteri(_shadow_sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(_shadow_sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(_shadow_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(_shadow_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a shadow lookup returns 1 where the reference depth is less than or
    // equal to the stored one, and 0 behind it.
    glSamplerParameteri(_shadow_sampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(_shadow_sampler, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    // The index is the `shadowed` flag that draw() computes: 0 without sun shadows, 1 with them.
    _march[0] = make_march(false);
    _march[1] = make_march(true);
    _composite.id =
        _dev.compile_program("volumetric fog composite", _dev.prelude("") + glsl::volumetric_fog_vertex(),
                             _dev.prelude("") + glsl::volumetric_fog_composite_fragment());
    _smooth =
        _dev.compile_program("volumetric fog smoothing", _dev.prelude("") + glsl::volumetric_fog_vertex(),
                             _dev.prelude("") + k_smooth);
    // Sampler units are stored in the program, so setting them once here is enough. draw() must
    // bind the haze to unit 0 and the depth to unit 1 to match. A failed compile leaves `_smooth`
    // at 0 and draw() skips the step.
    if (_smooth) {
        glUseProgram(_smooth);
        glUniform1i(glGetUniformLocation(_smooth, "u_fog"), 0);
        glUniform1i(glGetUniformLocation(_smooth, "u_depth"), 1);
    }
    if (_composite.id) {
        auto loc = [&](const char* n) { return glGetUniformLocation(_composite.id, n); };
        _composite.fog_size = loc("u_fog_size");
        _composite.depth_size = loc("u_depth_size");
        glUseProgram(_composite.id);
        glUniform1i(loc("u_fog"), 0);
        glUniform1i(loc("u_depth"), 1);
        glUniform1i(loc("u_ao"), 2);
        _composite.ao_on = loc("u_ao_on");
    }
}

// Every delete here is a GL call, so the context that made these objects must still be current.
GlVolumetricFog::~GlVolumetricFog() {
    for (auto& [key, t] : _targets) {
        glDeleteFramebuffers(2, t.fbo);
        glDeleteTextures(2, t.tex);
    }
    if (_smooth) glDeleteProgram(_smooth);
    for (const March& m : _march)
        if (m.id) glDeleteProgram(m.id);
    if (_composite.id) glDeleteProgram(_composite.id);
    glDeleteVertexArrays(1, &_vao);
    glDeleteSamplers(1, &_shadow_sampler);
}

GlVolumetricFog::March GlVolumetricFog::make_march(bool shadows) {
    March m;
    const std::string defines = shadows ? "#define SUN_SHADOWS 1\n" : "";
    m.id = _dev.compile_program(shadows ? "volumetric fog (shadowed)" : "volumetric fog",
                                _dev.prelude(defines) + glsl::volumetric_fog_vertex(),
                                _dev.prelude(defines) + glsl::volumetric_fog_fragment());
    // The returned March keeps id 0. ok() tests the unshadowed march only, so if just the shadowed
    // one fails, ok() still holds and draw() returns 0 for shadowed views.
    if (!m.id) return m;
    auto loc = [&](const char* n) { return glGetUniformLocation(m.id, n); };
    m.depth_size = loc("u_depth_size");
    m.inv_vp = loc("u_inv_view_proj");
    m.view = loc("u_view");
    m.camera_pos = loc("u_camera_pos");
    m.sun_dir = loc("u_sun_dir");
    m.haze = loc("u_haze");
    m.ambient = loc("u_haze_ambient");
    m.sky = loc("u_haze_sky");
    m.sun = loc("u_haze_sun");
    m.shadow.find(m.id);
    glUseProgram(m.id);
    // The march reads depth from unit 0, whereas the smoothing and composite programs read it from
    // unit 1. Unit 2 is not bound by draw() before the march: the caller has to leave the sky
    // panorama there.
    glUniform1i(loc("u_depth"), 0);
    glUniform1i(m.shadow.atlas, 1);
    glUniform1i(loc("u_sky_pano"), 2);
    return m;
}

uint32_t GlVolumetricFog::draw(uint64_t key, const VolumetricFogView& v, GLuint ao) {
    // All three are needed: a sun record, its shadows flag and an atlas to read. If one is missing
    // the unshadowed march runs.
    const bool shadowed = v.shadows && v.shadows->shadows && v.shadow_atlas;
    const March& m = _march[shadowed ? 1 : 0];
    // Leaves before any GL state or target is touched, so a return of 0 means the scene and the
    // bindings are as they were.
    if (!m.id || !_composite.id || !v.depth) return 0;
    // Outputs that stopped drawing give their targets back.
    ++_uses;
    // `_uses` grows once per draw() over all outputs, so a target's age is counted in draws, not
    // frames: with three outputs drawn each frame it grows by three a frame.
    drop_unused(_targets, _uses, 240, [](Target& gone) {
        glDeleteFramebuffers(2, gone.fbo);
        glDeleteTextures(2, gone.tex);
    });
    // A new key gets an empty Target here, whose zero framebuffer name makes the block below
    // create it.
    Target& t = _targets[key];
    t.used = _uses;
    // Rounds up so an odd last row or column still has a texel: 1281x721 gives 641x361. The lower
    // bound of 1 keeps the textures valid for an empty scene size.
    const glm::ivec2 half = glm::max((v.scene_size + 1) / 2, glm::ivec2(1));
    if (!t.fbo[0] || t.size != half) {
        // Names are generated once per output. A later resize only gives the same two textures new
        // storage.
        if (!t.fbo[0]) {
            glGenFramebuffers(2, t.fbo);
            glGenTextures(2, t.tex);
        }
        for (int k = 0; k < 2; ++k) {
            gl_size_target_texture(t.tex[k], half, _float_ok ? GL_RGBA16F : GL_RGBA8, GL_RGBA,
                                   _float_ok ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE);
            if (!gl_attach_color_target(t.fbo[k], t.tex[k]))
                log_error("gl: volumetric fog target {}x{} incomplete", half.x, half.y);
        }
        t.size = half;
    }
    // State left by earlier passes could reject or blend the full-screen triangle, so everything
    // that might is switched off first.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glBindVertexArray(_vao);
    // Samplers left on these units would override the filtering and comparison settings of the
    // textures bound below.
    for (GLuint u = 0; u < 3; ++u) glBindSampler(u, 0);

    // March at half size.
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo[0]);
    glViewport(0, 0, half.x, half.y);
    glUseProgram(m.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, v.depth);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowed ? v.shadow_atlas : 0);
    glBindSampler(1, shadowed ? _shadow_sampler : 0);
    glActiveTexture(GL_TEXTURE0);
    glUniform2f(m.depth_size, float(v.scene_size.x), float(v.scene_size.y));
    const glm::mat4 inv_vp = glm::inverse(v.view_projection);
    glUniformMatrix4fv(m.inv_vp, 1, GL_FALSE, glm::value_ptr(inv_vp));
    glUniformMatrix4fv(m.view, 1, GL_FALSE, glm::value_ptr(v.view));
    glUniform3fv(m.camera_pos, 1, glm::value_ptr(v.camera_pos));
    glUniform3fv(m.sun_dir, 1, glm::value_ptr(v.sun_dir));
    glUniform2f(m.haze, v.density, v.length);
    glUniform3fv(m.ambient, 1, glm::value_ptr(v.ambient));
    glUniform3fv(m.sky, 1, glm::value_ptr(v.sky));
    glUniform3fv(m.sun, 1, glm::value_ptr(v.sun));
    if (shadowed) m.shadow.upload(*v.shadows, v.atlas_size);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    // Unit 1 holds the scene depth from here on. The smoothing step fetches it as plain values,
    // which a comparing sampler would leave undefined.
    glBindSampler(1, 0);
    // Smoothed into the second target (the march's own pattern out).
    GLuint haze = t.tex[0];
    // The march and the composite make two calls; smoothing makes it three.
    uint32_t calls = 2;
    if (_smooth) {
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo[1]);
        glUseProgram(_smooth);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, v.depth);
        glActiveTexture(GL_TEXTURE0);
        // Reads the first target while writing the second, since a pass may not sample the texture
        // it draws into. The viewport is still the half size set for the march.
        glBindTexture(GL_TEXTURE_2D, t.tex[0]);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        haze = t.tex[1];
        ++calls;
    }
    // Composite: scene x what is left (x the occlusion) + what the haze scatters; alpha untouched.
    glBindFramebuffer(GL_FRAMEBUFFER, v.scene_fbo);
    glViewport(0, 0, v.scene_size.x, v.scene_size.y);
    glUseProgram(_composite.id);
    glActiveTexture(GL_TEXTURE2);
    // This replaces the panorama on unit 2, so it has to come after the march has read it.
    glBindTexture(GL_TEXTURE_2D, ao);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, v.depth);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, haze);
    glUniform1f(_composite.ao_on, ao ? 1.0f : 0.0f);
    glUniform2f(_composite.fog_size, float(half.x), float(half.y));
    glUniform2f(_composite.depth_size, float(v.scene_size.x), float(v.scene_size.y));
    glEnable(GL_BLEND);
    // Colour becomes source + scene x source alpha. With scattered light 0.2, a source alpha of
    // 0.75 and a scene value of 0.4 the result is 0.2 + 0.3 = 0.5.
    glBlendFuncSeparate(GL_ONE, GL_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    // Depth writes must be on again before the next depth clear, because a clear obeys the mask.
    // Culling, stencil test and blending stay off for whoever draws next.
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    return calls;
}

} // namespace engine
