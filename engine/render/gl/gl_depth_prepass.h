// GlDepthPrepass: the opaque surfaces' depth laid down before they are shaded (internal).
//
// Reads the context's prepass list and groups and the camera; writes the bound target's depth.
// With the prepass switched off it marks every opaque item as writing its own depth instead.
// Leaves colour writes on and the depth test at GL_LEQUAL for the opaque pass.
#pragma once

#include "engine/render/gl/gl_pass_context.h"

namespace engine {

class GlDepthPrepass {
public:
    explicit GlDepthPrepass(GlPassContext& ctx) : _ctx(ctx) {}
    void draw();

private:
    GlPassContext& _ctx;
};

} // namespace engine
