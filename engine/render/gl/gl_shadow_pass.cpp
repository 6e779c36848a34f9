/*
 * Fills the atlas tile of each sun cascade, spending draw calls where something changed. draw()
 * first brings the atlases to the configured size, then sets the state shared by the tiles, then
 * decides per cascade: leave the tile, restore it from the static atlas, draw the still casters
 * straight into it, or lay moving casters over a copy of the still depth. The decision rests on
 * the output's tile cache, whose flags hold while the caster key and the atlas size stay the same.
 * The static atlas is created when a cascade first has moving casters.
 */
#include "engine/render/gl/gl_shadow_pass.h"

#include "engine/core/log.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

namespace engine {

namespace {

// Makes the objects on the first call and keeps their names afterwards, so a second call resizes
// in place. The new storage has undefined contents, so tiles must be redrawn before they are
// sampled. Leaves fbo bound.
void make_shadow_atlas(GLuint& fbo, GLuint& tex, int size) {
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenTextures(1, &tex);
    }
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With compare mode on, a lookup returns the result of the depth test instead of the depth, so
    // shaders have to read this texture through a shadow sampler.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    // There is no colour attachment; without this some desktop GL versions report the framebuffer
    // as incomplete.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        log_error("gl: shadow atlas incomplete");
}

} // namespace

void GlShadowPass::draw_casters(const std::vector<DrawItem>& items, const std::vector<DrawGroup>& groups) {
    if (items.empty()) return;
    _ctx.upload_instances(items);
    for (const DrawGroup& g : groups) {
        // draw_run counts into the general total; the difference before and after is the shadow
        // share of it.
        const uint32_t calls = _ctx.stats.draw_calls;
        _ctx.draw_run(items, g);
        _ctx.stats.shadow_draw_calls += _ctx.stats.draw_calls - calls;
    }
}

void GlShadowPass::draw() {
    GlOutputState& st = *_ctx.output;
    const FrameData& frame = _ctx.frame;
    const FrameSun& sun = frame.sun;
    const int size = std::clamp(_ctx.settings.shadow_atlas_size, 256, 8192);
    if (size != st.size) {
        make_shadow_atlas(st.shadow_fbo, st.shadow_tex, size);
        if (st.static_fbo) make_shadow_atlas(st.static_fbo, st.static_tex, size);
        st.size = size;
        // Resizing threw away the depth of both atlases, so no tile may be taken as still valid.
        for (auto& c : st.cache) c = {};
    }
    // A leftover scissor box would clip the blits in copy_static, and a depth mask left off would
    // turn the clears into no-ops.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearDepthf(1.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE); // thin and open meshes cast too
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more on steep slopes, so that lit surfaces do
    // not shadow themselves.
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(_ctx.depth_program);
    auto begin_tile = [&](GLuint fbo, const ShadowCascade& sc, bool clear) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(sc.viewport.x, sc.viewport.y, sc.viewport.z, sc.viewport.w);
        if (clear) {
            // glClear ignores the viewport but obeys the scissor box, which keeps the neighbouring
            // cascades' tiles intact.
            glEnable(GL_SCISSOR_TEST);
            glScissor(sc.viewport.x, sc.viewport.y, sc.viewport.z, sc.viewport.w);
            glClear(GL_DEPTH_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
        glUniformMatrix4fv(_ctx.depth_view_proj, 1, GL_FALSE, glm::value_ptr(sc.view_projection));
    };
    auto copy_static = [&](const ShadowCascade& sc) {
        const glm::ivec4 v = sc.viewport;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, st.static_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, st.shadow_fbo);
        glBlitFramebuffer(v.x, v.y, v.x + v.z, v.y + v.w, v.x, v.y, v.x + v.z, v.y + v.w, GL_DEPTH_BUFFER_BIT,
                          GL_NEAREST);
    };
    const bool cache = _ctx.settings.shadow_cache;
    for (int c = 0; c < sun.cascade_count; ++c) {
        const ShadowCascade& sc = sun.cascades[size_t(c)];
        ShadowTileCache& tc = st.cache[size_t(c)];
        const auto& still = frame.casters[c];
        const auto& moving = frame.dynamic_casters[c];
        const uint64_t key = frame.static_caster_key[c];
        // With the cache off the entry is reset each frame, so the cascade is redrawn through the
        // same paths.
        if (!cache || tc.key != key) tc = {key, false, false, false};
        if (moving.empty()) {
            if (tc.atlas_valid && !tc.atlas_has_moving) continue; // the tile is as it was
            // Reached when moving casters have just left the tile: the copy wipes their depth
            // without drawing the still ones again.
            if (tc.static_valid) {
                copy_static(sc);
            } else {
                begin_tile(st.shadow_fbo, sc, true);
                draw_casters(still, frame.caster_groups[c]);
            }
            tc.atlas_valid = true;
            tc.atlas_has_moving = false;
            continue;
        }
        if (!tc.static_valid) {
            if (!st.static_fbo) make_shadow_atlas(st.static_fbo, st.static_tex, size);
            begin_tile(st.static_fbo, sc, true);
            draw_casters(still, frame.caster_groups[c]);
            tc.static_valid = true;
        }
        copy_static(sc);
        // No clear here, as it would erase the still depth just copied; the call is needed for the
        // framebuffer, viewport and matrix.
        begin_tile(st.shadow_fbo, sc, false);
        draw_casters(moving, frame.dynamic_caster_groups[c]);
        tc.atlas_valid = true;
        tc.atlas_has_moving = true;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

} // namespace engine
