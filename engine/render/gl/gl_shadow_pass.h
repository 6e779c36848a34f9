// GlShadowPass: the sun's cascades drawn into the current output's shadow atlas (internal).
//
// Reads the context's frame (the sun, each cascade's still and moving casters and the key of its
// still casters) and the settings' atlas size and cache switch; writes the output's atlases and
// tile caches. Each cascade keeps its still casters' depth in a second atlas: a cascade whose
// placement and still casters are unchanged is not drawn again; moving casters are drawn over a
// copy of it. Leaves depth testing on, blending and face culling off.
#pragma once

#include "engine/render/gl/gl_pass_context.h"

namespace engine {

class GlShadowPass {
public:
    explicit GlShadowPass(GlPassContext& ctx) : _ctx(ctx) {}
    void draw();

private:
    void draw_casters(const std::vector<DrawItem>& items, const std::vector<DrawGroup>& groups);

    GlPassContext& _ctx;
};

} // namespace engine
