// GlDevice: the GL objects shared by the 3D renderer and the canvas renderer (internal header).
//
// It compiles programs with the profile's version prelude, uploads textures and meshes lazily
// (checking the resources' versions), keeps one sampler object per filter and wrap mode, and deletes
// the objects of destroyed resources at the start of each frame. Requires a current GL context.
#pragma once

#include "engine/render/gl_context.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

#include <epoxy/gl.h>
#include <glm/vec2.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

struct ShaderValue;

// Sets a uniform of the current program from a shader parameter (samplers are bound elsewhere).
void gl_set_uniform(GLint location, const ShaderValue& value);

// Per-output GL state (post targets, shadow atlases) is kept in maps by output; this drops the
// entries whose `used` stamp is `max_age` or more behind `now`, handing each to `release` first.
template <class Map, class Release>
void drop_unused(Map& map, uint64_t now, uint64_t max_age, Release&& release) {
    for (auto it = map.begin(); it != map.end();) {
        if (now - it->second.used < max_age) {
            ++it;
            continue;
        }
        release(it->second);
        it = map.erase(it);
    }
}

// Gives a 2D texture storage of `size` to draw into: one level, clamped at the edges, `filter` both
// ways. The caller binds nothing; the texture is left bound to GL_TEXTURE_2D.
void gl_size_target_texture(GLuint tex, glm::ivec2 size, GLenum internal_format, GLenum format, GLenum type,
                            GLint filter = GL_LINEAR);

// Attaches a colour texture to a framebuffer, which stays bound, and says whether it is complete.
bool gl_attach_color_target(GLuint fbo, GLuint tex);

struct GlMeshSurface {
    GLuint vao = 0;
    GLsizei count = 0; // corners to draw
    bool indexed = false;
};

class GlDevice {
public:
    explicit GlDevice(GlProfile profile);
    ~GlDevice();
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    GlProfile profile() const { return _profile; }
    bool is_mobile() const { return _profile == GlProfile::Mobile; }
    // A rasteriser that runs on the CPU (llvmpipe, softpipe, SwiftShader).
    bool is_software() const { return _software; }

    uint32_t generation() const { return _generation; }

    // Deletes objects of resources destroyed since the last call.
    void collect_garbage();

    // "#version ..." plus precision lines; `defines` go right after.
    std::string prelude(std::string_view defines) const;
    // 0 on failure (the log says why, with the name).
    GLuint compile_program(std::string_view name, const std::string& vs, const std::string& fs);
    // Programs built so far (failures included), for the warm-up checks.
    uint32_t programs_compiled() const { return _programs_compiled; }

    // The GL texture for `tex` (uploaded or refreshed as needed); 0 for render targets without
    // storage yet. The white texture stands in for a missing one.
    GLuint texture(const Texture& tex);
    GLuint white_texture() const { return _white; }
    // A sampler for the filter and wrap mode (anisotropy as set).
    GLuint sampler(TextureFilter filter, bool repeat);
    void set_anisotropy(int level);
    int anisotropy() const { return _anisotropy; }

    // Uploads (or refreshes) a mesh surface; count 0 when the surface is empty.
    GlMeshSurface mesh_surface(const Mesh& mesh, size_t surface);

    // Render-target colour textures are made by the renderer and registered here.
    void bind_render_target_texture(const Texture& tex, GLuint id);

private:
    GlProfile _profile;
    uint32_t _generation;
    GLuint _white = 0;
    std::unordered_map<uint32_t, GLuint> _samplers;
    int _anisotropy = 16;
    float _max_anisotropy = 1.0f;
    bool _has_aniso = false;
    uint32_t _programs_compiled = 0;
    bool _software = false;
};

} // namespace engine
