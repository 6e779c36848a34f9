/*
 * Passes the sun's cascades to whichever program samples the shadow atlas. find() runs once after
 * a program is linked, and upload() runs while that program is current; the atlas sampler's unit
 * is left to the owner of the program.
 */
#include "engine/render/gl/gl_sun_shadow.h"

#include "engine/render/render_frontend.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

namespace engine {

void GlSunShadowUniforms::find(GLuint program) {
    auto loc = [&](const char* n) { return glGetUniformLocation(program, n); };
    atlas = loc("u_shadow_atlas");
    cascade_mat = loc("u_cascade_mat");
    cascade_rect = loc("u_cascade_rect");
    cascade_split = loc("u_cascade_split");
    cascade_texel = loc("u_cascade_texel");
    cascade_bias = loc("u_cascade_bias");
    cascade_count = loc("u_cascade_count");
    params = loc("u_shadow_params");
    texel = loc("u_shadow_texel");
}

void GlSunShadowUniforms::upload(const FrameSun& sun, int atlas_size) const {
    if (!sun.shadows) return;
    glm::mat4 mats[MAX_SHADOW_CASCADES];
    glm::vec4 rects[MAX_SHADOW_CASCADES];
    // One component per cascade, which limits the layout to four.
    glm::vec4 split(0), texel_size(0), bias(0);
    const float inv = 1.0f / float(std::max(atlas_size, 1));
    for (int c = 0; c < sun.cascade_count; ++c) {
        const ShadowCascade& sc = sun.cascades[size_t(c)];
        mats[c] = sc.view_projection;
        // Turns texels into atlas coordinates: a tile 2048 wide in a 4096 atlas becomes 0.5.
        rects[c] = glm::vec4(sc.viewport) * inv;
        split[c] = sc.split_far;
        texel_size[c] = sc.texel_size;
        // Turns a distance into a share of the cascade's depth range: 0.1 over 200 gives 0.0005.
        // The floor avoids a division by zero.
        bias[c] = sun.bias / std::max(sc.depth_range, 1e-3f);
    }
    glUniformMatrix4fv(cascade_mat, sun.cascade_count, GL_FALSE, glm::value_ptr(mats[0]));
    glUniform4fv(cascade_rect, sun.cascade_count, glm::value_ptr(rects[0]));
    glUniform4fv(cascade_split, 1, glm::value_ptr(split));
    glUniform4fv(cascade_texel, 1, glm::value_ptr(texel_size));
    glUniform4fv(cascade_bias, 1, glm::value_ptr(bias));
    glUniform1i(cascade_count, sun.cascade_count);
    // The third value is where fading begins: a distance of 100 with a fade start of 0.8 gives 80.
    glUniform4f(params, sun.normal_bias, sun.blur, sun.max_distance * sun.fade_start, sun.max_distance);
    glUniform2f(texel, inv, inv);
}

} // namespace engine
