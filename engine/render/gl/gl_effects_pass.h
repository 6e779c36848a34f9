// GlEffectsPass: what is laid over the finished opaque image before the see-through surfaces
// (internal): the copy of the scene depth, decals, screen-space occlusion, the volumetric fog and
// TAA's motion vectors.
//
// Reads the context's frame (decals, the opaque list for motion, sun and shadow atlas for the
// fog), the panorama and the scene target that GlPost bound; writes the scene target, the
// output's depth copy and, through GlPost, the occlusion and motion textures.
#pragma once

#include "engine/render/gl/gl_pass_context.h"
#include "engine/render/gl/gl_post.h"

#include <unordered_map>
#include <utility>

namespace engine {

class GlVolumetricFog;

struct GlEffectsView {
    uint64_t output = 0;      // RenderTarget::serial, 0 for the window
    glm::ivec2 scene_size{1}; // the scene target's pixels
    const PostParams* post = nullptr;
    bool taa = false;                           // draw the motion of moving surfaces
    bool volumetric_fog = false;                // the environment's haze is on
    glm::mat4 unjittered_view_projection{1.0f}; // this frame's, for the motion vectors
    GLuint finished_depth = 0; // a texture of the finished opaque depth to use instead of a copy, or 0
};

struct GlEffectsResult {
    GLuint depth = 0;  // the copy of the scene depth (0 when nothing needed it)
    GLuint motion = 0; // TAA's motion texture (0 when nothing moved)
};

class GlEffectsPass {
public:
    GlEffectsPass(GlPassContext& ctx, GlPost& post, GlVolumetricFog& fog);
    ~GlEffectsPass();
    GlEffectsPass(const GlEffectsPass&) = delete;
    GlEffectsPass& operator=(const GlEffectsPass&) = delete;

    GlEffectsResult draw(const GlEffectsView& v);

private:
    GLuint copy_scene_depth(glm::ivec2 scene_size);
    void draw_decals(glm::ivec2 scene_size, GLuint depth_tex);
    // Finds the opaque surfaces that moved since this view's last frame and draws their screen
    // motion; returns the motion texture, or 0 when nothing moved.
    GLuint draw_motion(glm::ivec2 scene_size, GLuint depth_tex, const glm::mat4& view_projection);
    void draw_volumetric_fog(uint64_t output, glm::ivec2 scene_size, GLuint depth_tex, GLuint ao);

    GlPassContext& _ctx;
    GlPost& _post;
    GlVolumetricFog& _fog;
    struct DecalProgram {
        GLuint id = 0;
        GLint view_proj, model, depth, albedo, inv_vp, world_to_box, up, modulate, normal_fade, screen,
            camera_pos, ambient, sun_dir, sun_color, fog_color, fog_density;
    } _decal;
    struct MotionProgram {
        GLuint id = 0;
        GLint view_proj, cur_vp, prev_vp, model, prev_model;
    } _motion;
    std::unordered_map<uint64_t, glm::mat4> _models_now; // scratch of draw_motion
    std::vector<std::pair<const DrawItem*, glm::mat4>> _moved;
};

} // namespace engine
