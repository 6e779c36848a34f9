// The uniforms of the sun's shadow lookup that the scene and fog programs share (internal).
#pragma once

#include <epoxy/gl.h>

namespace engine {

struct FrameSun;

struct GlSunShadowUniforms {
    GLint atlas = -1, cascade_mat = -1, cascade_rect = -1, cascade_split = -1, cascade_texel = -1,
          cascade_bias = -1, cascade_count = -1, params = -1, texel = -1;

    // Looks the locations up in `program`.
    void find(GLuint program);
    // Uploads the cascades of `sun` for the current program; `atlas_size` is the atlas edge in
    // texels. Nothing without shadows.
    void upload(const FrameSun& sun, int atlas_size) const;
};

} // namespace engine
