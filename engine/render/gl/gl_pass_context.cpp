/*
 * Turns lists of draw items into instanced draws and works out the fog and ambient light that
 * passes share. upload_instances packs a list into one buffer, and draw_run then draws a group of
 * it by pointing the mesh's vertex array at the group's first row. The list given to draw_run must
 * therefore be the one uploaded last, in the same order. The light helpers read the current
 * frame's environment and the settings, and change nothing.
 */
#include "engine/render/gl/gl_pass_context.h"

#include "engine/render/environment.h"
#include "engine/render/gl/gl_shaders.h"

#include <algorithm>

namespace engine {

// Names of 0 are skipped, and the reset at the end forgets the deleted ones, so the state can be
// filled afresh or released again.
void gl_release_output(GlOutputState& st) {
    for (GLuint fbo : {st.shadow_fbo, st.static_fbo, st.depth_fbo})
        if (fbo) glDeleteFramebuffers(1, &fbo);
    for (GLuint tex : {st.shadow_tex, st.static_tex, st.depth_tex})
        if (tex) glDeleteTextures(1, &tex);
    st = {};
}

GlPassContext::GlPassContext(GlDevice& device, const RenderSettings& render_settings, FrameStats& frame_stats,
                             const double& seconds)
    : dev(device), settings(render_settings), stats(frame_stats), time(seconds) {
    glGenVertexArrays(1, &empty_vao);
    glGenBuffers(1, &_instance_vbo);
    depth_program = dev.compile_program("shadow depth", dev.prelude("") + glsl::depth_vertex(),
                                        dev.prelude("") + glsl::depth_fragment());
    // GL ignores a uniform set at location -1, so a failed program leaves a harmless value here.
    depth_view_proj = depth_program ? glGetUniformLocation(depth_program, "u_view_proj") : -1;
}

GlPassContext::~GlPassContext() {
    if (depth_program) glDeleteProgram(depth_program);
    glDeleteVertexArrays(1, &empty_vao);
    glDeleteBuffers(1, &_instance_vbo);
}

// Writes 28 floats per item: 12 for the model matrix, 9 for the normal matrix, 4 for the tint and
// 3 for the lights. INSTANCE_FLOATS and the offsets in bind_instances have to change together with
// this layout.
void GlPassContext::upload_instances(const std::vector<DrawItem>& items) {
    _instance_data.resize(items.size() * INSTANCE_FLOATS);
    float* d = _instance_data.data();
    for (const DrawItem& it : items) {
        const glm::mat4& m = it.model;
        // The model matrix goes in as three rows of four, with the translation last in each. Its
        // bottom row is left out, being 0, 0, 0, 1 for an affine matrix.
        for (int r = 0; r < 3; ++r) {
            *d++ = m[0][r];
            *d++ = m[1][r];
            *d++ = m[2][r];
            *d++ = m[3][r];
        }
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) *d++ = it.normal_matrix[c][r];
        // The tint in linear light (most items are untinted white, which needs no conversion).
        const glm::vec3 tint = it.color == glm::vec4(1.0f)
                                   ? glm::vec3(1.0f)
                                   : srgb_to_linear(Color(it.color.r, it.color.g, it.color.b));
        *d++ = tint.r;
        *d++ = tint.g;
        *d++ = tint.b;
        *d++ = it.color.a;
        // Only the lights that can reach the object, so the shader loops over those alone: their
        // places in the view's list when every draw binds it, else in the draw's own.
        const bool shared = frame.shared_lights;
        // Each pack holds four light indices, so an item can carry eight. They travel as floats,
        // which are exact for whole numbers up to 2^24, so four indices must fit in 24 bits.
        uint32_t count = 0, packs[2] = {0, 0};
        for (uint32_t i = 0; i < it.light_count; ++i)
            if (it.light_mask & (1u << i)) {
                // With mask bits 0 and 5 set and no shared list, index 0 fills the first slot of
                // packs[0] and index 5 the second. A fifth light would start packs[1].
                packs[count / 4] |= (shared ? uint32_t(it.lights[i]) : i) << (LIGHT_INDEX_BITS * (count % 4));
                ++count;
            }
        *d++ = float(count);
        *d++ = float(packs[0]);
        *d++ = float(packs[1]);
    }
    glBindBuffer(GL_ARRAY_BUFFER, _instance_vbo);
    const size_t bytes = _instance_data.size() * sizeof(float);
    if (bytes > _instance_capacity) {
        // At least doubling keeps reallocations rare: a capacity of 1000 bytes grows to 2000 for
        // 1200 bytes, but to 3000 for 3000. It never shrinks.
        _instance_capacity = std::max(bytes, _instance_capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_instance_capacity), nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan the old storage so the driver need not wait for draws that still read it.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_instance_capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), _instance_data.data());
}

// The pointers are recorded in the bound vertex array, so the mesh's must be bound first. The byte
// offset selects the first instance: for item 2 the base is 2 * 28 * 4 = 224, and the normal
// matrix starts 48 bytes later at 272.
void GlPassContext::bind_instances(size_t first_item) {
    glBindBuffer(GL_ARRAY_BUFFER, _instance_vbo);
    const GLsizei stride = INSTANCE_FLOATS * sizeof(float);
    const size_t base = first_item * INSTANCE_FLOATS * sizeof(float);
    for (GLuint i = 0; i < 3; ++i) {
        glEnableVertexAttribArray(4 + i);
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, stride, (void*)(base + i * 4 * sizeof(float)));
        glVertexAttribDivisor(4 + i, 1);
    }
    for (GLuint i = 0; i < 3; ++i) {
        glEnableVertexAttribArray(7 + i);
        glVertexAttribPointer(7 + i, 3, GL_FLOAT, GL_FALSE, stride,
                              (void*)(base + (12 + i * 3) * sizeof(float)));
        glVertexAttribDivisor(7 + i, 1);
    }
    glEnableVertexAttribArray(10);
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, (void*)(base + 21 * sizeof(float)));
    glVertexAttribDivisor(10, 1);
    glEnableVertexAttribArray(11);
    glVertexAttribPointer(11, 3, GL_FLOAT, GL_FALSE, stride, (void*)(base + 25 * sizeof(float)));
    glVertexAttribDivisor(11, 1);
}

void GlPassContext::draw_run(const std::vector<DrawItem>& items, const DrawGroup& g) {
    // The first item's mesh and surface stand for the whole group, so its items must share both
    // and lie next to each other in the list.
    const DrawItem& it = items[g.first];
    GlMeshSurface ms = dev.mesh_surface(*it.mesh, it.surface);
    if (!ms.vao) return;
    glBindVertexArray(ms.vao);
    bind_instances(g.first);
    if (ms.indexed)
        glDrawElementsInstanced(GL_TRIANGLES, ms.count, GL_UNSIGNED_INT, nullptr, GLsizei(g.count));
    else
        glDrawArraysInstanced(GL_TRIANGLES, 0, ms.count, GLsizei(g.count));
    ++stats.draw_calls;
    // A mesh of 36 corners drawn 5 times counts as 60 triangles.
    stats.triangles += uint32_t(ms.count / 3) * g.count;
}

bool GlPassContext::volumetric_on() const {
    const Environment* env = frame.environment;
    return env && env->volumetric_fog_enabled && env->volumetric_fog_density > 0.0f &&
           env->volumetric_fog_length > 0.0f && fog_available;
}

GlVolumeFog GlPassContext::volume_fog() const {
    GlVolumeFog v;
    const Environment* env = frame.environment;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values.
    if (!env || !env->volumetric_fog_enabled || !(env->volumetric_fog_density > 0.0f) ||
        !(env->volumetric_fog_length > 0.0f))
        return v;
    v.density = env->volumetric_fog_density;
    v.length = env->volumetric_fog_length;
    // The light it scatters: its albedo times the ambient light as surfaces get it (the colour,
    // and the sky's share from the panorama's average) and half the sun's, which reaches a
    // haze particle from one side only.
    const glm::vec3 albedo = srgb_to_linear(env->volumetric_fog_albedo);
    const glm::vec3 ambient = srgb_to_linear(env->ambient_light_color) * env->ambient_light_energy;
    // The sky's share replaces part of the ambient colour: at 0.25 the colour keeps 0.75 of its
    // strength. Without a panorama the share is 0 and the colour counts in full.
    const float sky = pano_valid ? std::clamp(env->ambient_light_sky_contribution, 0.0f, 1.0f) : 0.0f;
    v.ambient = albedo * ambient * (1.0f - sky);
    v.sky = albedo * sky;
    v.sun = frame.sun.present ? albedo * frame.sun.color * 0.5f : glm::vec3(0.0f);
    return v;
}

// The clear colour stands in as ambient light when the frame has no environment; its alpha is
// dropped.
glm::vec3 GlPassContext::no_environment_ambient() const {
    const Color c = settings.clear_color;
    return srgb_to_linear(Color(c.r, c.g, c.b));
}

} // namespace engine
