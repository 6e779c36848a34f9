// GlSkyPass: the sky behind the scene and its ambient panorama (internal).
//
// update_panorama() draws the sky's equirectangular panorama, which feeds the ambient light of
// sky-lit surfaces, when what it shows changed; it sets the context's pano_tex and pano_valid.
// draw() lays the sky over the pixels no opaque surface covered (depth test GL_LEQUAL at the far
// plane, no depth writes). Both read the context's sun, camera, linear-output flag and time.
#pragma once

#include "engine/render/gl/gl_pass_context.h"

#include <string>
#include <unordered_map>

namespace engine {

class Environment;
class Shader;

class GlSkyPass {
public:
    explicit GlSkyPass(GlPassContext& ctx) : _ctx(ctx) {}
    ~GlSkyPass();
    GlSkyPass(const GlSkyPass&) = delete;
    GlSkyPass& operator=(const GlSkyPass&) = delete;

    void update_panorama(const Environment& env);
    void draw(const Environment& env);
    // Builds the program ahead of its first draw (warm-up); false when it does not build.
    bool warm_up(const Shader& shader, bool panorama, bool hdr) { return program(shader, panorama, hdr); }

private:
    struct Program {
        GLuint id = 0;
        GLint inv_vp, sun_dir, sun_color, sun_energy, fog_color, fog_sky, exposure, energy, time;
        std::unordered_map<std::string, GLint> user;
    };
    Program* program(const Shader& shader, bool panorama, bool hdr = false);

    GlPassContext& _ctx;
    std::unordered_map<uint64_t, Program> _programs, _pano_programs;
    GLuint _pano_fbo = 0;
    bool _pano_drawn = false; // the panorama holds the sky of _pano_key
    uint64_t _pano_key = 0;
    double _pano_time = 0.0;
};

} // namespace engine
