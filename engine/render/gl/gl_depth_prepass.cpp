#include "engine/render/gl/gl_depth_prepass.h"

#include <glm/gtc/type_ptr.hpp>

namespace engine {

void GlDepthPrepass::draw() {
    FrameData& frame = _ctx.frame;
    if (!_ctx.settings.depth_prepass) {
        for (DrawItem& it : frame.opaque) it.in_prepass = false; // they write their own depth
        return;
    }
    if (frame.prepass.empty() || !_ctx.depth_program) return;
    glUseProgram(_ctx.depth_program);
    glUniformMatrix4fv(_ctx.depth_view_proj, 1, GL_FALSE, glm::value_ptr(frame.camera.view_projection));
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Faces culled as the opaque pass will cull them (fewer triangles to set up, the same depth).
    _ctx.upload_instances(frame.prepass);
    for (const DrawGroup& g : frame.prepass_groups) {
        const CullMode cull = frame.prepass[g.first].cull;
        if (cull == CullMode::Disabled) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(cull == CullMode::Front ? GL_FRONT : GL_BACK);
        }
        _ctx.draw_run(frame.prepass, g);
    }
    glCullFace(GL_BACK);
    glBindVertexArray(0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    // A software rasteriser starts on the depth while the opaque pass is still being submitted.
    if (_ctx.dev.is_software()) glFlush();
}

} // namespace engine
