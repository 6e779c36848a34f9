// GlVolumetricFog: the volumetric fog pass of the GL backend (internal).
//
// After the opaque surfaces and the sky, every pixel's view ray is followed through the haze at
// half the scene's size: the light the haze scatters toward the eye (ambient light, and sunlight
// where the sun's shadows let it through) and what is left of the light from behind, then smoothed
// over each texel's neighbours on the same surface (the march's offsets out). A full-size
// composite then lays that over the scene, weighting the half-size texels by depth so haze does
// not bleed across silhouettes. See-through surfaces, drawn afterwards, take the same haze
// (without shadows) in their own shader.
//
// Glossary: the haze reaches `length` metres along each ray; surfaces beyond that are seen through
// all of it and nothing more. The background (sky, colour or a see-through target's nothing) is
// not hazed: like the distance fog, the haze lies between the eye and the world's surfaces.
#pragma once

#include "engine/render/gl/gl_device.h"
#include "engine/render/gl/gl_sun_shadow.h"

#include <glm/glm.hpp>
#include <unordered_map>

namespace engine {

struct FrameSun;

// What the pass needs of the view; the haze terms in linear light.
struct VolumetricFogView {
    GLuint depth = 0; // copy of the scene depth (scene size)
    glm::ivec2 scene_size{0};
    GLuint scene_fbo = 0; // drawn into, and left bound
    glm::mat4 view{1.0f}, view_projection{1.0f};
    glm::vec3 camera_pos{0.0f};
    float density = 0.0f;              // per metre
    float length = 0.0f;               // metres
    glm::vec3 ambient{0.0f};           // ambient light the haze scatters (the colour's share)
    glm::vec3 sky{0.0f};               // times the sky's average, from the panorama bound on unit 2
    glm::vec3 sun{0.0f};               // sunlight it scatters
    glm::vec3 sun_dir{0, 1, 0};        // toward the sun
    const FrameSun* shadows = nullptr; // the sun's cascades, when they are drawn
    GLuint shadow_atlas = 0;
    int atlas_size = 0;
};

class GlVolumetricFog {
public:
    explicit GlVolumetricFog(GlDevice& device);
    ~GlVolumetricFog();
    GlVolumetricFog(const GlVolumetricFog&) = delete;
    GlVolumetricFog& operator=(const GlVolumetricFog&) = delete;

    bool ok() const { return _march[0].id && _composite.id; }
    // Draws the haze of output `key` (a render target's serial, 0 the window) over its scene,
    // darkening it by the ambient occlusion `ao` on the way when there is one (half-size R8, 0 for
    // none): one full-screen pass for both. Returns the draw calls made.
    uint32_t draw(uint64_t key, const VolumetricFogView& v, GLuint ao);

private:
    struct March {
        GLuint id = 0;
        GLint depth_size = -1, inv_vp = -1, view = -1, camera_pos = -1, sun_dir = -1, haze = -1, ambient = -1,
              sky = -1, sun = -1;
        GlSunShadowUniforms shadow;
    };
    struct Composite {
        GLuint id = 0;
        GLint fog_size = -1, depth_size = -1, ao_on = -1;
    };
    struct Target {
        GLuint fbo[2] = {0, 0}, tex[2] = {0, 0}; // the march, and it smoothed
        glm::ivec2 size{0};
        uint64_t used = 0;
    };
    March make_march(bool shadows);

    GlDevice& _dev;
    March _march[2]; // [with the sun's shadows]
    Composite _composite;
    GLuint _smooth = 0; // the march's pattern smoothed out, depth-aware
    GLuint _vao = 0, _shadow_sampler = 0;
    bool _float_ok = false;
    std::unordered_map<uint64_t, Target> _targets;
    uint64_t _uses = 0;
};

} // namespace engine
