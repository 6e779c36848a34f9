// GlSurfacePass: the forward-shaded surfaces, opaque and see-through (internal).
//
// Owns the scene programs (one per variant: the material's features and the view's lights, sun,
// shadows, fog and output) and sets their per-view, per-material and per-draw uniforms.
// draw_opaque() shades the opaque list in its instanced groups over the prepass depth and leaves
// each surface's layer marks in stencil when decals follow; draw_transparent() blends the
// see-through list back to front. Both read the context's frame, output (shadow atlas), panorama
// and linear-output flag, and write the bound target.
#pragma once

#include "engine/render/gl/gl_pass_context.h"
#include "engine/render/gl/gl_sun_shadow.h"
#include "engine/render/material.h"

#include <string>
#include <unordered_map>

namespace engine {

class Shader;

class GlSurfacePass {
public:
    explicit GlSurfacePass(GlPassContext& ctx) : _ctx(ctx) {}
    ~GlSurfacePass();
    GlSurfacePass(const GlSurfacePass&) = delete;
    GlSurfacePass& operator=(const GlSurfacePass&) = delete;

    void draw_opaque();
    // The multisampled target's samples, when draw_opaque() shaded each pixel once into the
    // single-sampled target (see GlPost): the opaque surfaces drawn again with GlPost's cover
    // program, current with its u_view_proj at `view_proj`, leaving the depth and layer marks
    // draw_opaque() would have; surfaces whose shader moves their vertices are shaded in full.
    void cover_opaque(GLint view_proj);
    void draw_transparent();
    // Builds the programs `m` may draw with in the current view (with and without the view's omni
    // and spot lights), ahead of their first draw.
    void warm_up(const Material* m);

private:
    struct Program {
        GLuint id = 0;
        uint64_t frame = 0; // view stamp of the last per-view uniform upload
        GLint view_proj, view, camera_pos, ambient, sky_share, sky_pano, sun_dir, sun_color, light_count,
            light_pos, light_color, light_dir, light_spot, fog_color, fog_density, vfog, vfog_ambient,
            vfog_sky, vfog_sun, exposure, time, albedo, albedo_tex, uv_scale, uv_offset, tri_sharp, roughness,
            metallic, emission, line_width;
        GlSunShadowUniforms shadow;
        std::unordered_map<std::string, GLint> user;
    };
    Program* program(uint32_t bits, const Shader* user);
    uint32_t variant_bits(const Material* m, bool* double_sided, bool* depth_test, bool* blend) const;
    void draw_items(const std::vector<DrawItem>& items, const std::vector<DrawGroup>* groups,
                    bool transparent);
    void set_view_uniforms(Program& p);
    void set_material_uniforms(Program& p, const Material* m);
    void set_light_uniforms(Program& p, const DrawItem& it);
    // The lights `indices` name in the view's list (null: its first `count`), in that order.
    void upload_lights(Program& p, const uint8_t* indices, int count);
    // Software rasterisers take the driver's anisotropic path at a fixed high cost per pixel; there
    // the scene shader takes two probes along the footprint's long axis instead (2x anisotropy).
    bool soft_aniso(const StandardMaterial3D& m) const;
    // Counts the triangles just submitted. A software rasteriser bins every draw on this thread
    // and shades none of them until the batch is flushed; flushing every few thousand triangles
    // lets its threads shade one batch while the next is binned.
    void pace(uint32_t triangles);

    GlPassContext& _ctx;
    std::unordered_map<uint64_t, Program> _programs;
    std::vector<DrawItem> _cover_shaded; // scratch of cover_opaque()
    uint32_t _unflushed = 0;             // triangles submitted since the last flush (see pace)
    StandardMaterial3D _default_material;
};

} // namespace engine
