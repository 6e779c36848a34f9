/*
 * Draws a sky material in two forms, a small panorama texture and the full-screen background, from
 * programs built on demand and cached. update_panorama() hashes the sky's inputs and redraws the
 * texture when the hash changes or a timed sky grows stale, then marks it valid in the shared
 * context, where surface shading picks it up; it therefore has to run before the surfaces are
 * drawn. draw() relies on the depth the opaque surfaces left behind. Both forms set the sun and
 * the material's parameters alike, but keep separate program caches.
 */
#include "engine/render/gl/gl_sky_pass.h"

#include "engine/render/environment.h"
#include "engine/render/gl/gl_shaders.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

namespace engine {

namespace {
// Two to one, as the map spans 360 degrees across and 180 degrees down.
constexpr int PANORAMA_W = 64, PANORAMA_H = 32;
}

// The panorama texture is stored in the context but created by this class, so it is released here.
// The GL context must still be current.
GlSkyPass::~GlSkyPass() {
    for (auto* m : {&_programs, &_pano_programs})
        for (auto& [k, p] : *m)
            if (p.id) glDeleteProgram(p.id);
    if (_pano_fbo) glDeleteFramebuffers(1, &_pano_fbo);
    if (_ctx.pano_tex) glDeleteTextures(1, &_ctx.pano_tex);
}

// Returns null when the shader does not build. The failure is cached as a program with id 0, so it
// is not compiled again each frame.
GlSkyPass::Program* GlSkyPass::program(const Shader& shader, bool panorama, bool hdr) {
    auto& cache = panorama ? _pano_programs : _programs;
    // The low bit tells the two outputs apart: shader id 7 gives key 14 without HDR and 15 with
    // it.
    const uint64_t key = shader.id() * 2 + (hdr ? 1 : 0);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.id ? &it->second : nullptr;
    Program p;
    const std::string defines =
        std::string(panorama ? "#define PANORAMA 1\n" : "") + (hdr ? "#define HDR_OUTPUT 1\n" : "");
    p.id = _ctx.dev.compile_program(shader.name().empty() ? "sky" : shader.name(),
                                    _ctx.dev.prelude(defines) + glsl::sky_vertex(),
                                    _ctx.dev.prelude(defines) + glsl::sky_fragment(shader.code()));
    if (p.id) {
        // A uniform the linker dropped gets location -1, which the glUniform calls ignore, so the
        // upload code needs no checks.
        auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
        p.inv_vp = loc("u_inv_view_proj");
        p.sun_dir = loc("u_sun_dir");
        p.sun_color = loc("u_sun_color");
        p.sun_energy = loc("u_sun_energy");
        p.fog_color = loc("u_fog_color");
        p.fog_sky = loc("u_fog_sky");
        p.exposure = loc("u_exposure");
        p.energy = loc("u_energy");
        p.time = loc("TIME");
        for (const auto& u : shader.uniforms()) p.user[u.name] = loc(u.name.c_str());
    }
    auto& slot = cache[key] = std::move(p);
    return slot.id ? &slot : nullptr;
}

void GlSkyPass::update_panorama(const Environment& env) {
    // The panorama is stored in 8 bits per channel, so it is built without the HDR define. If the
    // build fails, pano_valid is left untouched.
    Program* p = program(*env.sky_material->shader(), true);
    if (!p) return;
    GLuint& tex = _ctx.pano_tex;
    // The framebuffer and the texture are created together, so the framebuffer's id stands for
    // both.
    if (!_pano_fbo) {
        glGenFramebuffers(1, &_pano_fbo);
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, PANORAMA_W, PANORAMA_H, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Longitude wraps around at the seam, while latitude must not blend one pole into the
        // other.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, _pano_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    }
    // The panorama only feeds ambient light: it is redrawn when what it shows changes, and a sky
    // that moves with TIME refreshes it four times a second.
    const FrameSun& sun = _ctx.frame.sun;
    uint64_t key = env.sky_material->shader()->id() * 0x9e3779b97f4a7c15ull;
    // Folds the raw bytes into the key one at a time, so the order of the mix calls matters and a
    // change of a single bit leads to a redraw.
    auto mix = [&key](const void* data, size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) key = (key ^ b[i]) * 0x100000001b3ull;
    };
    mix(&sun.direction, sizeof(sun.direction));
    mix(&sun.color, sizeof(sun.color));
    mix(&sun.present, sizeof(sun.present));
    mix(&env.background_energy, sizeof(env.background_energy));
    // The map is filled once when the program is built, so its iteration order, and with it the
    // hash, stays the same from call to call.
    for (const auto& [name, loc] : p->user)
        if (auto v = env.sky_material->parameter(name)) mix(&v->v, sizeof(v->v));
    const double now = _ctx.time;
    const bool timed = env.sky_material->shader()->code().find("TIME") != std::string::npos;
    // A timed sky drawn at 10.0 s is kept at 10.2 s and redrawn from 10.25 s on. The absolute
    // difference also refreshes it when the clock jumps back.
    if (_pano_drawn && key == _pano_key && (!timed || std::fabs(now - _pano_time) < 0.25)) {
        _ctx.pano_valid = true;
        return;
    }
    _pano_key = key;
    _pano_time = now;
    _pano_drawn = true;
    // The framebuffer and viewport are not restored; whatever draws next must set its own.
    glBindFramebuffer(GL_FRAMEBUFFER, _pano_fbo);
    glViewport(0, 0, PANORAMA_W, PANORAMA_H);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(p->id);
    glUniform3fv(p->sun_dir, 1, glm::value_ptr(-sun.direction));
    glUniform3fv(p->sun_color, 1, glm::value_ptr(sun.color));
    glUniform1f(p->sun_energy, sun.present ? 1.0f : 0.0f);
    glUniform1f(p->energy, env.background_energy);
    glUniform1f(p->time, float(now));
    for (const auto& [name, loc] : p->user)
        if (auto v = env.sky_material->parameter(name)) gl_set_uniform(loc, *v);
    glBindVertexArray(_ctx.empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++_ctx.stats.draw_calls;
    glBindTexture(GL_TEXTURE_2D, tex);
    // The minification filter reads mipmaps, so the smaller levels have to be rebuilt after each
    // redraw or they would show the old sky.
    glGenerateMipmap(GL_TEXTURE_2D);
    _ctx.pano_valid = true;
}

void GlSkyPass::draw(const Environment& env) {
    Program* p = program(*env.sky_material->shader(), false, _ctx.hdr);
    if (!p) return;
    const FrameCamera& cam = _ctx.frame.camera;
    glUseProgram(p->id);
    glm::mat4 rot_view = cam.view;
    // Dropping the translation makes the sky turn with the camera but never come closer. The
    // inverse then takes screen positions back to world directions.
    rot_view[3] = glm::vec4(0, 0, 0, 1);
    const glm::mat4 inv = glm::inverse(cam.projection * rot_view);
    glUniformMatrix4fv(p->inv_vp, 1, GL_FALSE, glm::value_ptr(inv));
    const FrameSun& sun = _ctx.frame.sun;
    glUniform3fv(p->sun_dir, 1, glm::value_ptr(-sun.direction));
    glUniform3fv(p->sun_color, 1, glm::value_ptr(sun.color));
    // Tells the shader whether there is a sun at all; its strength is not passed here.
    glUniform1f(p->sun_energy, sun.present ? 1.0f : 0.0f);
    const glm::vec3 fog = srgb_to_linear(env.fog_light_color);
    glUniform3fv(p->fog_color, 1, glm::value_ptr(fog));
    glUniform1f(p->fog_sky, env.fog_enabled ? std::clamp(env.fog_sky_affect, 0.0f, 1.0f) : 0.0f);
    glUniform1f(p->exposure, env.tonemap_exposure);
    glUniform1f(p->energy, env.background_energy);
    glUniform1f(p->time, float(_ctx.time));
    for (const auto& [name, loc] : p->user)
        if (auto v = env.sky_material->parameter(name)) gl_set_uniform(loc, *v);
    glEnable(GL_DEPTH_TEST);
    // Sky at the far plane has the same depth as a cleared pixel, which GL_LESS would reject.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(_ctx.empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++_ctx.stats.draw_calls;
    ++_ctx.stats.triangles;
    // Depth clears obey the mask too, so it must not stay off.
    glDepthMask(GL_TRUE);
}

} // namespace engine
