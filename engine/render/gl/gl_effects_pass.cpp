/*
 * Lays decals, occlusion, volumetric fog and motion vectors over a view, each step reading one
 * depth texture chosen at the start. The constructor builds the programs and fixes their texture
 * units; draw then runs the steps in an order that matters, since occlusion and fog must also
 * cover the decals. The scene framebuffer has to be bound on entry, because the depth copy reads
 * from whatever is bound and the decals blend into it. A step that lacks its program or the depth
 * returns early, and the decal and motion steps put depth testing, depth writes and back-face
 * culling back for the passes that follow.
 */
#include "engine/render/gl/gl_effects_pass.h"

#include "engine/render/environment.h"
#include "engine/render/gl/gl_shaders.h"
#include "engine/render/gl/gl_volumetric_fog.h"
#include "engine/render/material.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/shader.h"

#include <glm/gtc/type_ptr.hpp>

namespace engine {

GlEffectsPass::GlEffectsPass(GlPassContext& ctx, GlPost& post, GlVolumetricFog& fog)
    : _ctx(ctx), _post(post), _fog(fog) {
    GlDevice& dev = _ctx.dev;
    _decal.id = dev.compile_program("decal", dev.prelude("") + glsl::decal_vertex(),
                                    dev.prelude("") + glsl::decal_fragment());
    if (_decal.id) {
        auto loc = [&](const char* n) { return glGetUniformLocation(_decal.id, n); };
        _decal.view_proj = loc("u_view_proj");
        _decal.model = loc("u_model");
        _decal.depth = loc("u_depth");
        _decal.albedo = loc("u_albedo");
        _decal.inv_vp = loc("u_inv_view_proj");
        _decal.world_to_box = loc("u_world_to_box");
        _decal.up = loc("u_up");
        _decal.modulate = loc("u_modulate");
        _decal.normal_fade = loc("u_normal_fade");
        _decal.screen = loc("u_screen_size");
        _decal.camera_pos = loc("u_camera_pos");
        _decal.ambient = loc("u_ambient");
        _decal.sun_dir = loc("u_sun_dir");
        _decal.sun_color = loc("u_sun_color");
        _decal.fog_color = loc("u_fog_color");
        _decal.fog_density = loc("u_fog_density");
        // Sampler units are stored in the program, so setting them once is enough, but glUniform1i
        // needs the program current. Units 0 and 1 must match the ones draw_decals binds to.
        glUseProgram(_decal.id);
        glUniform1i(_decal.albedo, 0);
        glUniform1i(_decal.depth, 1);
    }
    if (!dev.is_mobile()) { // TAA, and so its motion, is a desktop effect
        _motion.id = dev.compile_program("motion", dev.prelude("") + glsl::motion_vertex(),
                                         dev.prelude("") + glsl::motion_fragment());
        // On failure the id stays 0 and the locations are left unset, so draw_motion has to test
        // the id before it uses them.
        if (_motion.id) {
            auto loc = [&](const char* n) { return glGetUniformLocation(_motion.id, n); };
            _motion.view_proj = loc("u_view_proj");
            _motion.cur_vp = loc("u_cur_view_proj");
            _motion.prev_vp = loc("u_prev_view_proj");
            _motion.model = loc("u_model");
            _motion.prev_model = loc("u_prev_model");
            glUseProgram(_motion.id);
            glUniform1i(loc("u_depth"), 1);
        }
    }
}

GlEffectsPass::~GlEffectsPass() {
    if (_decal.id) glDeleteProgram(_decal.id);
    if (_motion.id) glDeleteProgram(_motion.id);
}

GlEffectsResult GlEffectsPass::draw(const GlEffectsView& v) {
    const PostParams& pp = *v.post;
    GlEffectsResult r;
    // The depth is fetched only when a later step reads it. Without HDR it stays 0, which makes
    // draw_decals and draw_motion return without drawing.
    if (_ctx.hdr && (!_ctx.frame.decals.empty() || pp.ssao || v.taa || v.volumetric_fog))
        r.depth = v.finished_depth ? v.finished_depth : copy_scene_depth(v.scene_size);
    draw_decals(v.scene_size, r.depth);
    const GLuint ao =
        pp.ssao ? _post.compute_ssao(r.depth, _ctx.frame.camera.projection, pp, _ctx.stats.draw_calls) : 0;
    // The fog step takes the occlusion along with it, so apply_ao runs only in the other branch;
    // doing both would darken the scene twice.
    if (v.volumetric_fog && _ctx.hdr)
        draw_volumetric_fog(v.output, v.scene_size, r.depth, ao); // lays the occlusion over the scene too
    else if (ao)
        _ctx.stats.draw_calls += _post.apply_ao(ao);
    if (v.taa) r.motion = draw_motion(v.scene_size, r.depth, v.unjittered_view_projection);
    return r;
}

GLuint GlEffectsPass::copy_scene_depth(glm::ivec2 ss) {
    GlOutputState& st = *_ctx.output;
    // Passes that read the finished depth get a copy of the target they draw into.
    GLint draw_fbo = 0;
    // Setting up the storage below changes the binding, so the target is remembered here, both as
    // the source of the blit and to be bound again at the end.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
    // The names are made once per output and reused; only a change of size gives the texture new
    // storage. gl_release_output deletes them.
    if (ss != st.depth_size) {
        if (!st.depth_fbo) {
            glGenFramebuffers(1, &st.depth_fbo);
            glGenTextures(1, &st.depth_tex);
        }
        // A depth blit needs the same depth format on both sides, so this has to stay equal to the
        // format of the scene target's depth.
        gl_size_target_texture(st.depth_tex, ss, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                               GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, st.depth_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, st.depth_tex, 0);
        // The framebuffer has depth but no colour attachment, so it is told to neither draw nor
        // read colour; some GL versions call it incomplete otherwise.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        st.depth_size = ss;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(draw_fbo));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, st.depth_fbo);
    // GL accepts only GL_NEAREST when depth is blitted.
    glBlitFramebuffer(0, 0, ss.x, ss.y, 0, 0, ss.x, ss.y, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    // GL_FRAMEBUFFER sets the read and draw bindings together, undoing the split made for the
    // blit.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(draw_fbo));
    glViewport(0, 0, ss.x, ss.y);
    return st.depth_tex;
}

void GlEffectsPass::draw_decals(glm::ivec2 ss, GLuint depth_tex) {
    if (_ctx.frame.decals.empty() || !_decal.id || !depth_tex) return;
    const FrameCamera& cam = _ctx.frame.camera;
    const Environment* env = _ctx.frame.environment;
    glUseProgram(_decal.id);
    glUniformMatrix4fv(_decal.view_proj, 1, GL_FALSE, glm::value_ptr(cam.view_projection));
    const glm::mat4 inv_vp = glm::inverse(cam.view_projection);
    glUniformMatrix4fv(_decal.inv_vp, 1, GL_FALSE, glm::value_ptr(inv_vp));
    glUniform2f(_decal.screen, float(ss.x), float(ss.y));
    glUniform3fv(_decal.camera_pos, 1, glm::value_ptr(cam.position));
    const glm::vec3 ambient = env ? srgb_to_linear(env->ambient_light_color) * env->ambient_light_energy
                                  : _ctx.no_environment_ambient();
    glUniform3fv(_decal.ambient, 1, glm::value_ptr(ambient));
    glUniform3fv(_decal.sun_dir, 1, glm::value_ptr(-_ctx.frame.sun.direction));
    const glm::vec3 sun = _ctx.frame.sun.present ? _ctx.frame.sun.color : glm::vec3(0);
    glUniform3fv(_decal.sun_color, 1, glm::value_ptr(sun));
    const bool fog = env && env->fog_enabled;
    const glm::vec3 fog_color = env ? srgb_to_linear(env->fog_light_color) : glm::vec3(0);
    glUniform3fv(_decal.fog_color, 1, glm::value_ptr(fog_color));
    // Switched-off fog is sent as density 0, so the program needs no separate flag for it.
    glUniform1f(_decal.fog_density, fog ? env->fog_density : 0.0f);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, depth_tex);
    // With no sampler object on the unit, the texture's own nearest filter and edge clamp apply;
    // one left over from a material would override them.
    glBindSampler(1, 0);
    glActiveTexture(GL_TEXTURE0);
    // The far faces usually lie behind the surface that receives the decal, so a depth test would
    // reject them. The shader gets the scene depth from unit 1 instead.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT); // the far faces, so the camera may stand inside the box
    glEnable(GL_BLEND);
    // Colour is mixed by the decal's alpha: at 0.25 the result is a quarter decal and three
    // quarters scene. The second pair, GL_ZERO and GL_ONE, leaves the target's alpha as it was.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    // One box serves all decals, each placing it with its own model matrix.
    static const std::shared_ptr<BoxMesh> unit = BoxMesh::create(glm::vec3(1.0f));
    GlMeshSurface ms = _ctx.dev.mesh_surface(*unit, 0);
    glBindVertexArray(ms.vao);
    // Attributes 4 to 11 are the per-instance ones that bind_instances enables, and a vertex array
    // remembers them. They are turned off because the matrices come from uniforms here.
    for (int i = 4; i <= 11; ++i) glDisableVertexAttribArray(GLuint(i));
    glEnable(GL_STENCIL_TEST);
    // Decals test the layer marks but must not change them, or a later decal would see different
    // ones.
    glStencilMask(0);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    for (const FrameDecal& d : _ctx.frame.decals) {
        glUniformMatrix4fv(_decal.model, 1, GL_FALSE, glm::value_ptr(d.model));
        glUniformMatrix4fv(_decal.world_to_box, 1, GL_FALSE, glm::value_ptr(d.world_to_box));
        glUniform3fv(_decal.up, 1, glm::value_ptr(d.up));
        const glm::vec3 m = srgb_to_linear(Color(d.modulate.r, d.modulate.g, d.modulate.b));
        glUniform4f(_decal.modulate, m.r, m.g, m.b, d.modulate.a);
        glUniform1f(_decal.normal_fade, d.normal_fade);
        glBindTexture(GL_TEXTURE_2D, d.texture ? _ctx.dev.texture(*d.texture) : _ctx.dev.white_texture());
        glBindSampler(0, d.texture ? _ctx.dev.sampler(d.texture->filter(), false) : 0);
        // Passes where the stencil shares at least one bit with layer_marks. With marks 6 (binary
        // 110), a pixel holding 4 passes as 4 & 6 is not 0, while a pixel holding 1 fails. Marks
        // of 0 draw nowhere.
        glStencilFunc(GL_NOTEQUAL, 0, d.layer_marks); // only surfaces on its layers
        glDrawElements(GL_TRIANGLES, ms.count, GL_UNSIGNED_INT, nullptr);
        ++_ctx.stats.draw_calls;
        _ctx.stats.triangles += uint32_t(ms.count / 3);
    }
    glBindVertexArray(0);
    glDisable(GL_STENCIL_TEST);
    // glClear obeys the stencil mask too, so leaving it at 0 would stop the next stencil clear
    // from having any effect.
    glStencilMask(0xFF);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

GLuint GlEffectsPass::draw_motion(glm::ivec2 ss, GLuint depth_tex, const glm::mat4& cur_vp) {
    // Remember where every surface of a node is drawn now; those that were drawn elsewhere last
    // frame moved (particles have no node: the camera's motion covers them).
    auto& last = _post.last_models();
    _moved.clear();
    _models_now.clear();
    for (const DrawItem& it : _ctx.frame.opaque) {
        // Surfaces whose vertices a shader moves cannot be drawn here as they were drawn there.
        const auto* shm = it.material && !it.material->is_standard()
                              ? static_cast<const ShaderMaterial*>(it.material)
                              : nullptr;
        if (!it.node || (shm && shm->shader() && shm->shader()->has_function("vertex"))) continue;
        // The node's address moves up 8 bits and the surface index fills the low byte: address
        // 0x1000 with surface 2 gives 0x100002. Surfaces 0 to 255 of a node thus get separate
        // keys.
        const uint64_t key = (uint64_t(reinterpret_cast<uintptr_t>(it.node)) << 8) | (it.surface & 0xFFu);
        const auto f = last.find(key);
        // A surface without an entry, such as one just added, has no earlier place and does not
        // count as moved. The stored pointer refers into the frame's opaque list, so _moved is
        // good only for this call.
        if (f != last.end() && f->second != it.model) _moved.push_back({&it, f->second});
        _models_now.emplace(key, it.model);
    }
    // The swap comes before the early return so that the next frame can compare even when nothing
    // is drawn now. It also drops surfaces that are no longer listed, and the old map becomes the
    // scratch cleared by the next call.
    last.swap(_models_now);
    const glm::mat4* prev_vp = _post.prev_view_projection();
    if (_moved.empty() || !prev_vp || !_motion.id || !depth_tex) return 0;
    const GLuint tex = _post.begin_motion();
    glUseProgram(_motion.id);
    // The camera's own matrix puts the surface on the pixels where the scene drew it; the motion
    // itself is measured between the unjittered matrix and the previous frame's, so the jitter
    // does not count as movement.
    glUniformMatrix4fv(_motion.view_proj, 1, GL_FALSE, glm::value_ptr(_ctx.frame.camera.view_projection));
    glUniformMatrix4fv(_motion.cur_vp, 1, GL_FALSE, glm::value_ptr(cur_vp));
    glUniformMatrix4fv(_motion.prev_vp, 1, GL_FALSE, glm::value_ptr(*prev_vp));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, depth_tex);
    glBindSampler(1, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    for (const auto& [it, prev_model] : _moved) {
        GlMeshSurface ms = _ctx.dev.mesh_surface(*it->mesh, it->surface);
        // An empty surface has no vertex array and is skipped.
        if (!ms.vao) continue;
        glBindVertexArray(ms.vao);
        for (int i = 4; i <= 11; ++i) glDisableVertexAttribArray(GLuint(i));
        if (it->cull == CullMode::Disabled) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(it->cull == CullMode::Front ? GL_FRONT : GL_BACK);
        }
        glUniformMatrix4fv(_motion.model, 1, GL_FALSE, glm::value_ptr(it->model));
        glUniformMatrix4fv(_motion.prev_model, 1, GL_FALSE, glm::value_ptr(prev_model));
        if (ms.indexed)
            glDrawElements(GL_TRIANGLES, ms.count, GL_UNSIGNED_INT, nullptr);
        else
            glDrawArrays(GL_TRIANGLES, 0, ms.count);
        ++_ctx.stats.draw_calls;
        _ctx.stats.triangles += uint32_t(ms.count / 3);
    }
    glBindVertexArray(0);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Drawing goes back to the scene target at its full size, since the motion went to a texture
    // of its own.
    glBindFramebuffer(GL_FRAMEBUFFER, _post.scene_framebuffer());
    glViewport(0, 0, ss.x, ss.y);
    return tex;
}

void GlEffectsPass::draw_volumetric_fog(uint64_t output, glm::ivec2 ss, GLuint depth_tex, GLuint ao) {
    const GlVolumeFog vf = _ctx.volume_fog();
    const FrameCamera& cam = _ctx.frame.camera;
    VolumetricFogView v;
    v.depth = depth_tex;
    v.scene_size = ss;
    v.scene_fbo = _post.scene_framebuffer();
    v.view = cam.view;
    v.view_projection = cam.view_projection;
    v.camera_pos = cam.position;
    v.density = vf.density;
    v.length = vf.length;
    v.ambient = vf.ambient;
    v.sky = vf.sky;
    v.sun = vf.sun;
    v.sun_dir = -_ctx.frame.sun.direction;
    // The shadow atlas is handed over only when the sun casts shadows; otherwise the view keeps
    // its defaults for these fields.
    if (_ctx.frame.sun.shadows) {
        v.shadows = &_ctx.frame.sun;
        v.shadow_atlas = _ctx.output->shadow_tex;
        v.atlas_size = _ctx.output->size;
    }
    glActiveTexture(GL_TEXTURE2);
    // White only keeps the unit filled when there is no panorama: volume_fog sets the sky's share
    // to 0 in that case.
    glBindTexture(GL_TEXTURE_2D, _ctx.pano_valid ? _ctx.pano_tex : _ctx.dev.white_texture());
    glActiveTexture(GL_TEXTURE0);
    _ctx.stats.draw_calls += _fog.draw(output, v, ao);
}
} // namespace engine
