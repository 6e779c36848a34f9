// The OpenGL backend: shadow atlas, sky, the forward opaque and transparent passes, canvases.
//
// Sections: programs (variants by material features), targets (framebuffers), shadows, sky,
// scene passes, canvas and read-back.
#include "engine/core/log.h"
#include "engine/render/cpu_particles_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl/gl_canvas.h"
#include "engine/render/gl/gl_device.h"
#include "engine/render/gl/gl_post.h"
#include "engine/render/gl/gl_shaders.h"
#include "engine/render/gl/gl_sun_shadow.h"
#include "engine/render/gl/gl_volumetric_fog.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/render_frontend.h"
#include "engine/render/render_scene.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>

namespace engine {

namespace {

enum VariantBit : uint32_t {
    V_UNSHADED = 1u << 0,
    V_ALBEDO_TEX = 1u << 1,
    V_VERTEX_COLOR = 1u << 2,
    V_TRIPLANAR = 1u << 3,
    V_TRIPLANAR_WORLD = 1u << 4,
    V_FOG = 1u << 5,
    V_SUN = 1u << 6,
    V_SUN_SHADOWS = 1u << 7,
    V_PCF_LOW = 1u << 8,
    V_PCF_MEDIUM = 1u << 9,
    V_DOUBLE_SIDED = 1u << 10,
    V_ALPHA_BLEND = 1u << 11,
    V_SKY_AMBIENT = 1u << 12,
    V_LIGHTS = 1u << 13,
    V_SHADER_MATERIAL = 1u << 14,
    V_SHADER_VERTEX = 1u << 15,
    V_HDR_OUTPUT = 1u << 16,
    V_SOFT_ANISO = 1u << 17,
    V_LINE_WIDTH = 1u << 18,
    V_VOLUMETRIC_FOG = 1u << 19,
};
constexpr int VARIANT_BITS = 20;

const char* k_variant_names[] = {
    "UNSHADED",      "ALBEDO_TEX",  "VERTEX_COLOR", "TRIPLANAR",  "TRIPLANAR_WORLD",
    "FOG",           "SUN",         "SUN_SHADOWS",  "PCF_LOW",    "PCF_MEDIUM",
    "DOUBLE_SIDED",  "ALPHA_BLEND", "SKY_AMBIENT",  "LIGHTS",     "SHADER_MATERIAL",
    "SHADER_VERTEX", "HDR_OUTPUT",  "SOFT_ANISO",   "LINE_WIDTH", "VOLUMETRIC_FOG"};
static_assert(sizeof(k_variant_names) / sizeof(k_variant_names[0]) == VARIANT_BITS);

// Model rows (3 x vec4), normal matrix columns (3 x vec3), colour, the object's lights (count and
// two packs of four 3-bit indices into the draw's light uniforms).
constexpr int INSTANCE_FLOATS = 28;
constexpr int PANORAMA_W = 64, PANORAMA_H = 32;

struct SceneProgram {
    GLuint id = 0;
    uint64_t frame = 0; // view stamp of the last per-view uniform upload
    GLint view_proj, view, camera_pos, ambient, sky_share, sky_pano, sun_dir, sun_color, light_count,
        light_pos, light_color, light_dir, light_spot, fog_color, fog_density, vfog, vfog_ambient, vfog_sky,
        vfog_sun, exposure, time, albedo, albedo_tex, uv_scale, uv_offset, tri_sharp, roughness, metallic,
        emission, line_width;
    GlSunShadowUniforms shadow;
    std::unordered_map<std::string, GLint> user;
};

struct SkyProgram {
    GLuint id = 0;
    GLint inv_vp, sun_dir, sun_color, sun_energy, fog_color, fog_sky, exposure, energy, time;
    std::unordered_map<std::string, GLint> user;
};

class GlRenderer final : public Renderer {
public:
    explicit GlRenderer(GlProfile profile) : _dev(profile), _canvas(_dev), _post(_dev), _fog(_dev) {
        glGenVertexArrays(1, &_empty_vao);
        glGenBuffers(1, &_instance_vbo);
        _depth.id = _dev.compile_program("shadow depth", _dev.prelude("") + glsl::depth_vertex(),
                                         _dev.prelude("") + glsl::depth_fragment());
        _depth_vp = _depth.id ? glGetUniformLocation(_depth.id, "u_view_proj") : -1;
        _settings.shadows_enabled = profile == GlProfile::Desktop;
        _decal.id = _dev.compile_program("decal", _dev.prelude("") + glsl::decal_vertex(),
                                         _dev.prelude("") + glsl::decal_fragment());
        if (_decal.id) {
            auto loc = [&](const char* n) { return glGetUniformLocation(_decal.id, n); };
            _decal.view_proj = loc("u_view_proj");
            _decal.model = loc("u_model");
            _decal.depth = loc("u_depth");
            _decal.albedo = loc("u_albedo");
            _decal.inv_vp = loc("u_inv_view_proj");
            _decal.world_to_box = loc("u_world_to_box");
            _decal.up = loc("u_up");
            _decal.modulate = loc("u_modulate");
            _decal.normal_fade = loc("u_normal_fade");
            _decal.screen = loc("u_screen_size");
            _decal.camera_pos = loc("u_camera_pos");
            _decal.ambient = loc("u_ambient");
            _decal.sun_dir = loc("u_sun_dir");
            _decal.sun_color = loc("u_sun_color");
            _decal.fog_color = loc("u_fog_color");
            _decal.fog_density = loc("u_fog_density");
            glUseProgram(_decal.id);
            glUniform1i(_decal.albedo, 0);
            glUniform1i(_decal.depth, 1);
        }
        if (profile == GlProfile::Desktop) { // TAA, and so its motion, is a desktop effect
            _motion.id = _dev.compile_program("motion", _dev.prelude("") + glsl::motion_vertex(),
                                              _dev.prelude("") + glsl::motion_fragment());
            if (_motion.id) {
                auto loc = [&](const char* n) { return glGetUniformLocation(_motion.id, n); };
                _motion.view_proj = loc("u_view_proj");
                _motion.cur_vp = loc("u_cur_view_proj");
                _motion.prev_vp = loc("u_prev_view_proj");
                _motion.model = loc("u_model");
                _motion.prev_model = loc("u_prev_model");
                glUseProgram(_motion.id);
                glUniform1i(loc("u_depth"), 1);
            }
        }
    }

    ~GlRenderer() override {
        for (auto& [k, p] : _programs)
            if (p.id) glDeleteProgram(p.id);
        for (auto* m : {&_sky_programs, &_pano_programs})
            for (auto& [k, p] : *m)
                if (p.id) glDeleteProgram(p.id);
        if (_depth.id) glDeleteProgram(_depth.id);
        if (_decal.id) glDeleteProgram(_decal.id);
        if (_motion.id) glDeleteProgram(_motion.id);
        glDeleteVertexArrays(1, &_empty_vao);

        glDeleteBuffers(1, &_instance_vbo);
        for (auto& [key, st] : _outputs) release(st);
        if (_pano_fbo) glDeleteFramebuffers(1, &_pano_fbo);
        if (_pano_tex) glDeleteTextures(1, &_pano_tex);
    }

    bool ok() const { return _depth.id != 0; }
    bool is_null() const override { return false; }
    GlProfile profile() const override { return _dev.profile(); }

    void begin_frame() override {
        _stats = {};
        _compiled_at_frame_start = _dev.programs_compiled();
        _dev.collect_garbage();
        _dev.set_anisotropy(_settings.anisotropy);
    }

    void finish() override { glFinish(); }

    void render_view(const ViewDesc& view, RenderTarget* target) override;
    using Renderer::warm_up;
    uint32_t warm_up(const ViewDesc& view, std::span<const Material* const> extra) override;
    void draw_canvas(const Canvas& canvas, RenderTarget* target) override {
        const glm::ivec2 size = bind_target(target);
        uint32_t tris = 0;
        const uint32_t calls = _canvas.draw(canvas, size, _time, tris);
        _stats.canvas_draw_calls += calls;
        _stats.draw_calls += calls;
        _stats.triangles += tris;
        _stats.programs_compiled = _dev.programs_compiled() - _compiled_at_frame_start;
    }
    std::shared_ptr<Image> read_pixels(RenderTarget* target) override;

private:
    // --- Programs ---
    SceneProgram* scene_program(uint32_t bits, const Shader* user);
    SkyProgram* sky_program(const Shader& shader, bool panorama, bool hdr = false);
    // --- Targets ---
    glm::ivec2 bind_target(RenderTarget* target);
    // --- Passes ---
    void shadow_pass();
    void make_shadow_atlas(GLuint& fbo, GLuint& tex, int size);
    void draw_casters(const std::vector<DrawItem>& items, const std::vector<DrawGroup>& groups);
    void depth_prepass();
    void cover_samples();
    GLuint copy_scene_depth(glm::ivec2 scene_size);
    // Makes the state of the output `key` current (created on first use).
    void select_output(uint64_t key);
    // The settings a view is drawn with: the renderer's, with a sub-viewport's own anti-aliasing.
    RenderSettings view_settings(const ViewDesc& view) const;
    void decal_pass(glm::ivec2 scene_size, GLuint depth_tex);
    // TAA's motion vectors: finds the opaque surfaces that moved since this view's last frame and
    // draws their screen motion; returns the motion texture, or 0 when nothing moved.
    GLuint motion_pass(glm::ivec2 scene_size, GLuint depth_tex, const glm::mat4& view_projection);
    void volumetric_fog_pass(uint64_t output, glm::ivec2 scene_size, GLuint depth_tex, GLuint ao);
    void panorama_pass(const Environment& env);
    void draw_sky(const Environment& env);
    void draw_items(const std::vector<DrawItem>& items, const std::vector<DrawGroup>* groups,
                    bool transparent);
    uint32_t variant_bits(const Material* m, bool* double_sided, bool* depth_test, bool* blend) const;
    void upload_instances(const std::vector<DrawItem>& items);
    void draw_run(const std::vector<DrawItem>& items, const DrawGroup& g);
    void bind_instances(size_t first_item);
    void set_view_uniforms(SceneProgram& p);
    // The volumetric haze of this view's environment (density 0 when it has none), its light in
    // linear terms: see GlVolumetricFog.
    struct VolumeFog {
        float density = 0.0f, length = 0.0f;
        glm::vec3 ambient{0.0f}, sky{0.0f}, sun{0.0f};
    };
    VolumeFog volume_fog() const;
    bool volumetric_on() const {
        const Environment* env = _frame.environment;
        return env && env->volumetric_fog_enabled && env->volumetric_fog_density > 0.0f &&
               env->volumetric_fog_length > 0.0f && _fog.ok();
    }
    // A world without an Environment is lit by the clear colour it is seen against.
    glm::vec3 no_environment_ambient() const {
        const Color c = _settings.clear_color;
        return srgb_to_linear(Color(c.r, c.g, c.b));
    }
    PostParams post_params(const Environment* env) const;
    // Software rasterisers take the driver's anisotropic path at a fixed high cost per pixel; there
    // the scene shader takes two probes along the footprint's long axis instead (2x anisotropy).
    bool soft_aniso(const StandardMaterial3D& m) const {
        return _dev.is_software() && _settings.anisotropy > 1 && m.albedo_texture &&
               m.texture_filter.value_or(m.albedo_texture->filter()) ==
                   TextureFilter::NearestMipmapAnisotropic;
    }
    void set_material_uniforms(SceneProgram& p, const Material* m);
    void set_light_uniforms(SceneProgram& p, const DrawItem& it);

    GlDevice _dev;
    GlCanvasRenderer _canvas;
    FrameData _frame;
    uint64_t _view_stamp = 0; // moves on with every view, so per-view uniforms are set again
    std::unordered_map<uint64_t, SceneProgram> _programs;
    std::unordered_map<uint64_t, SkyProgram> _sky_programs, _pano_programs;
    SceneProgram _depth;
    GLint _depth_vp = -1;
    std::vector<DrawItem> _cover_shaded; // scratch of cover_samples()
    GLuint _empty_vao = 0, _instance_vbo = 0;
    size_t _instance_capacity = 0;
    std::vector<float> _instance_data;
    struct ShadowTileCache {
        uint64_t key = 0;
        bool static_valid = false;     // the still casters are in static_tex
        bool atlas_valid = false;      // the atlas tile holds this key's still casters
        bool atlas_has_moving = false; // ... plus last frame's moving casters
    };
    // What one output (the window, a render target) keeps between its frames: the sun's shadows
    // (each view places its own cascades, so views drawn in turn keep their atlases and caches
    // apart) and the copy of its scene depth, at its own size.
    struct OutputState {
        GLuint shadow_fbo = 0, shadow_tex = 0;
        GLuint static_fbo = 0, static_tex = 0; // still casters only, per cascade tile
        int size = 0;                          // of the shadow atlases
        std::array<ShadowTileCache, MAX_SHADOW_CASCADES> cache{};
        ShadowHistory history; // the front end's memory for this view
        GLuint depth_fbo = 0, depth_tex = 0;
        glm::ivec2 depth_size{0};
        uint64_t used = 0;
    };
    void release(OutputState& st);
    std::unordered_map<uint64_t, OutputState> _outputs; // by RenderTarget::serial, 0: the window
    OutputState* _output = nullptr;                     // the current view's
    uint64_t _output_uses = 0;
    GLuint _pano_fbo = 0, _pano_tex = 0;
    bool _pano_valid = false; // this view samples the panorama
    bool _pano_drawn = false; // the panorama holds the sky of _pano_key
    uint64_t _pano_key = 0;
    double _pano_time = 0.0;
    glm::ivec2 _target_size{1, 1};
    StandardMaterial3D _default_material;
    struct DecalProgram {
        GLuint id = 0;
        GLint view_proj, model, depth, albedo, inv_vp, world_to_box, up, modulate, normal_fade, screen,
            camera_pos, ambient, sun_dir, sun_color, fog_color, fog_density;
    } _decal;
    struct MotionProgram {
        GLuint id = 0;
        GLint view_proj, cur_vp, prev_vp, model, prev_model;
    } _motion;
    std::unordered_map<uint64_t, glm::mat4> _models_now; // scratch of motion_pass
    std::vector<std::pair<const DrawItem*, glm::mat4>> _moved;
    GlPost _post;
    GlVolumetricFog _fog;
    bool _hdr = false;        // this view draws linear light into the post target
    float _pixel_span = 0.0f; // world metres one pixel of this view spans at clip w = 1
    uint32_t _compiled_at_frame_start = 0;
};

// ---------------------------------------------------------------- programs

SceneProgram* GlRenderer::scene_program(uint32_t bits, const Shader* user) {
    const uint64_t key = uint64_t(bits) | (user ? (user->id() << 24) : 0);
    auto it = _programs.find(key);
    if (it != _programs.end()) return it->second.id ? &it->second : nullptr;
    std::string defines;
    for (int i = 0; i < VARIANT_BITS; ++i)
        if (bits & (1u << i)) defines += std::string("#define ") + k_variant_names[i] + " 1\n";
    const std::string code = user ? user->code() : std::string();
    SceneProgram p;
    p.id =
        _dev.compile_program(user ? user->name() : "scene", _dev.prelude(defines) + glsl::scene_vertex(code),
                             _dev.prelude(defines) + glsl::scene_fragment(code));
    if (p.id) {
        auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
        p.view_proj = loc("u_view_proj");
        p.view = loc("u_view");
        p.camera_pos = loc("u_camera_pos");
        p.ambient = loc("u_ambient");
        p.sky_share = loc("u_sky_share");
        p.sky_pano = loc("u_sky_pano");
        p.sun_dir = loc("u_sun_dir");
        p.sun_color = loc("u_sun_color");
        p.light_count = loc("u_light_count");
        p.light_pos = loc("u_light_pos_range");
        p.light_color = loc("u_light_color_atten");
        p.light_dir = loc("u_light_dir_cos");
        p.light_spot = loc("u_light_spot_atten");
        p.shadow.find(p.id);
        p.fog_color = loc("u_fog_color");
        p.fog_density = loc("u_fog_density");
        p.vfog = loc("u_vfog");
        p.vfog_ambient = loc("u_vfog_ambient");
        p.vfog_sky = loc("u_vfog_sky");
        p.vfog_sun = loc("u_vfog_sun");
        p.exposure = loc("u_exposure");
        p.time = loc("TIME");
        p.albedo = loc("u_albedo");
        p.albedo_tex = loc("u_albedo_tex");
        p.uv_scale = loc("u_uv_scale");
        p.uv_offset = loc("u_uv_offset");
        p.tri_sharp = loc("u_tri_sharpness");
        p.roughness = loc("u_roughness");
        p.metallic = loc("u_metallic");
        p.emission = loc("u_emission");
        p.line_width = loc("u_line_width");
        if (user)
            for (const auto& u : user->uniforms()) p.user[u.name] = loc(u.name.c_str());
        glUseProgram(p.id);
        glUniform1i(p.albedo_tex, 0);
        glUniform1i(p.shadow.atlas, 1);
        glUniform1i(p.sky_pano, 2);
        // User samplers take units 3 and up, in declaration order.
        if (user) {
            int unit = 3;
            for (const auto& u : user->uniforms())
                if (u.type == ShaderValueType::Sampler2D) glUniform1i(p.user[u.name], unit++);
        }
    }
    auto& slot = _programs[key] = std::move(p);
    return slot.id ? &slot : nullptr;
}

SkyProgram* GlRenderer::sky_program(const Shader& shader, bool panorama, bool hdr) {
    auto& cache = panorama ? _pano_programs : _sky_programs;
    const uint64_t key = shader.id() * 2 + (hdr ? 1 : 0);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.id ? &it->second : nullptr;
    SkyProgram p;
    const std::string defines =
        std::string(panorama ? "#define PANORAMA 1\n" : "") + (hdr ? "#define HDR_OUTPUT 1\n" : "");
    p.id = _dev.compile_program(shader.name().empty() ? "sky" : shader.name(),
                                _dev.prelude(defines) + glsl::sky_vertex(),
                                _dev.prelude(defines) + glsl::sky_fragment(shader.code()));
    if (p.id) {
        auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
        p.inv_vp = loc("u_inv_view_proj");
        p.sun_dir = loc("u_sun_dir");
        p.sun_color = loc("u_sun_color");
        p.sun_energy = loc("u_sun_energy");
        p.fog_color = loc("u_fog_color");
        p.fog_sky = loc("u_fog_sky");
        p.exposure = loc("u_exposure");
        p.energy = loc("u_energy");
        p.time = loc("TIME");
        for (const auto& u : shader.uniforms()) p.user[u.name] = loc(u.name.c_str());
    }
    auto& slot = cache[key] = std::move(p);
    return slot.id ? &slot : nullptr;
}

// ---------------------------------------------------------------- targets

glm::ivec2 GlRenderer::bind_target(RenderTarget* target) {
    if (!target) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        _target_size = glm::max(_window_size, glm::ivec2(1));
        glViewport(0, 0, _target_size.x, _target_size.y);
        return _target_size;
    }
    GpuSlot& g = target->gpu();
    const glm::ivec2 size = target->size();
    const bool fresh = g.context != _dev.generation();
    if (fresh) g = {};
    if (!g.ids[0] || g.flags != uint32_t(size.x) * 65536u + uint32_t(size.y)) {
        if (!g.ids[0]) {
            glGenFramebuffers(1, &g.ids[0]);
            glGenTextures(1, &g.ids[1]);
            glGenRenderbuffers(1, &g.ids[2]);
        }
        g.context = _dev.generation();
        glBindTexture(GL_TEXTURE_2D, g.ids[1]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, g.ids[2]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.x, size.y);
        glBindFramebuffer(GL_FRAMEBUFFER, g.ids[0]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.ids[1], 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.ids[2]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            log_error("gl: render target {}x{} incomplete", size.x, size.y);
        g.flags = uint32_t(size.x) * 65536u + uint32_t(size.y);
        _dev.bind_render_target_texture(*target->texture(), g.ids[1]);
        target->texture()->set_render_target_size(size.x, size.y);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, g.ids[0]);
    glViewport(0, 0, size.x, size.y);
    _target_size = size;
    return size;
}

std::shared_ptr<Image> GlRenderer::read_pixels(RenderTarget* target) {
    const glm::ivec2 size = bind_target(target);
    auto img = Image::create(size.x, size.y, ImageFormat::RGBA8);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, img->data_mut().data());
    img->flip_vertical(); // GL rows run bottom-up
    return img;
}

void GlRenderer::draw_run(const std::vector<DrawItem>& items, const DrawGroup& g) {
    const DrawItem& it = items[g.first];
    GlMeshSurface ms = _dev.mesh_surface(*it.mesh, it.surface);
    if (!ms.vao) return;
    glBindVertexArray(ms.vao);
    bind_instances(g.first);
    if (ms.indexed)
        glDrawElementsInstanced(GL_TRIANGLES, ms.count, GL_UNSIGNED_INT, nullptr, GLsizei(g.count));
    else
        glDrawArraysInstanced(GL_TRIANGLES, 0, ms.count, GLsizei(g.count));
    ++_stats.draw_calls;
    _stats.triangles += uint32_t(ms.count / 3) * g.count;
}

// ---------------------------------------------------------------- shadows

void GlRenderer::make_shadow_atlas(GLuint& fbo, GLuint& tex, int size) {
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenTextures(1, &tex);
    }
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        log_error("gl: shadow atlas incomplete");
}

void GlRenderer::draw_casters(const std::vector<DrawItem>& items, const std::vector<DrawGroup>& groups) {
    if (items.empty()) return;
    upload_instances(items);
    for (const DrawGroup& g : groups) {
        const uint32_t calls = _stats.draw_calls;
        draw_run(items, g);
        _stats.shadow_draw_calls += _stats.draw_calls - calls;
    }
}

// Each cascade keeps its still casters' depth in a second atlas: a cascade whose placement and
// still casters are unchanged is not drawn again; moving casters are drawn over a copy of it.
void GlRenderer::release(OutputState& st) {
    for (GLuint fbo : {st.shadow_fbo, st.static_fbo, st.depth_fbo})
        if (fbo) glDeleteFramebuffers(1, &fbo);
    for (GLuint tex : {st.shadow_tex, st.static_tex, st.depth_tex})
        if (tex) glDeleteTextures(1, &tex);
    st = {};
}

void GlRenderer::shadow_pass() {
    OutputState& st = *_output;
    const FrameSun& sun = _frame.sun;
    const int size = std::clamp(_settings.shadow_atlas_size, 256, 8192);
    if (size != st.size) {
        make_shadow_atlas(st.shadow_fbo, st.shadow_tex, size);
        if (st.static_fbo) make_shadow_atlas(st.static_fbo, st.static_tex, size);
        st.size = size;
        for (auto& c : st.cache) c = {};
    }
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearDepthf(1.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE); // thin and open meshes cast too
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(_depth.id);
    auto begin_tile = [&](GLuint fbo, const ShadowCascade& sc, bool clear) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(sc.viewport.x, sc.viewport.y, sc.viewport.z, sc.viewport.w);
        if (clear) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(sc.viewport.x, sc.viewport.y, sc.viewport.z, sc.viewport.w);
            glClear(GL_DEPTH_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
        glUniformMatrix4fv(_depth_vp, 1, GL_FALSE, glm::value_ptr(sc.view_projection));
    };
    auto copy_static = [&](const ShadowCascade& sc) {
        const glm::ivec4 v = sc.viewport;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, st.static_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, st.shadow_fbo);
        glBlitFramebuffer(v.x, v.y, v.x + v.z, v.y + v.w, v.x, v.y, v.x + v.z, v.y + v.w, GL_DEPTH_BUFFER_BIT,
                          GL_NEAREST);
    };
    const bool cache = _settings.shadow_cache;
    for (int c = 0; c < sun.cascade_count; ++c) {
        const ShadowCascade& sc = sun.cascades[size_t(c)];
        ShadowTileCache& tc = st.cache[size_t(c)];
        const auto& still = _frame.casters[c];
        const auto& moving = _frame.dynamic_casters[c];
        const uint64_t key = _frame.static_caster_key[c];
        if (!cache || tc.key != key) tc = {key, false, false, false};
        if (moving.empty()) {
            if (tc.atlas_valid && !tc.atlas_has_moving) continue; // the tile is as it was
            if (tc.static_valid) {
                copy_static(sc);
            } else {
                begin_tile(st.shadow_fbo, sc, true);
                draw_casters(still, _frame.caster_groups[c]);
            }
            tc.atlas_valid = true;
            tc.atlas_has_moving = false;
            continue;
        }
        if (!tc.static_valid) {
            if (!st.static_fbo) make_shadow_atlas(st.static_fbo, st.static_tex, size);
            begin_tile(st.static_fbo, sc, true);
            draw_casters(still, _frame.caster_groups[c]);
            tc.static_valid = true;
        }
        copy_static(sc);
        begin_tile(st.shadow_fbo, sc, false);
        draw_casters(moving, _frame.dynamic_caster_groups[c]);
        tc.atlas_valid = true;
        tc.atlas_has_moving = true;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

void GlRenderer::depth_prepass() {
    if (!_settings.depth_prepass) {
        for (DrawItem& it : _frame.opaque) it.in_prepass = false; // they write their own depth
        return;
    }
    if (_frame.prepass.empty() || !_depth.id) return;
    glUseProgram(_depth.id);
    glUniformMatrix4fv(_depth_vp, 1, GL_FALSE, glm::value_ptr(_frame.camera.view_projection));
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Faces culled as the opaque pass will cull them (fewer triangles to set up, the same depth).
    upload_instances(_frame.prepass);
    for (const DrawGroup& g : _frame.prepass_groups) {
        const CullMode cull = _frame.prepass[g.first].cull;
        if (cull == CullMode::Disabled) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(cull == CullMode::Front ? GL_FRONT : GL_BACK);
        }
        draw_run(_frame.prepass, g);
    }
    glCullFace(GL_BACK);
    glBindVertexArray(0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_LEQUAL);
}

// The multisampled target's samples, when the opaque pass shaded its pixels once each (see
// GlPost): the opaque surfaces drawn again, fetching their colour, with the depth and stencil
// marks the opaque pass would have left.
void GlRenderer::cover_samples() {
    const GLint vp = _post.begin_cover();
    if (vp < 0) return;
    glUniformMatrix4fv(vp, 1, GL_FALSE, glm::value_ptr(_frame.camera.view_projection));
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    const bool mark_layers = !_frame.decals.empty();
    if (mark_layers) {
        glEnable(GL_STENCIL_TEST);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
    _cover_shaded.clear(); // surfaces the depth pass's vertices cannot place: shaded per fragment
    upload_instances(_frame.opaque);
    for (const DrawGroup& g : _frame.opaque_groups) {
        const DrawItem& it = _frame.opaque[g.first];
        if (!it.in_prepass) {
            _cover_shaded.insert(_cover_shaded.end(), _frame.opaque.begin() + g.first,
                                 _frame.opaque.begin() + g.first + g.count);
            continue;
        }
        bool double_sided, depth_test, blend;
        variant_bits(it.material, &double_sided, &depth_test, &blend);
        if (double_sided) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(it.cull == CullMode::Front ? GL_FRONT : GL_BACK);
        }
        if (depth_test)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        if (mark_layers) glStencilFunc(GL_ALWAYS, it.layer_marks, 0xFF);
        draw_run(_frame.opaque, g);
    }
    if (mark_layers) glDisable(GL_STENCIL_TEST);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    draw_items(_cover_shaded, nullptr, false);
}

GLuint GlRenderer::copy_scene_depth(glm::ivec2 ss) {
    OutputState& st = *_output;
    // Passes that read the finished depth get a copy of the target they draw into.
    GLint draw_fbo = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
    if (ss != st.depth_size) {
        if (!st.depth_fbo) {
            glGenFramebuffers(1, &st.depth_fbo);
            glGenTextures(1, &st.depth_tex);
        }
        gl_size_target_texture(st.depth_tex, ss, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                               GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, st.depth_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, st.depth_tex, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        st.depth_size = ss;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(draw_fbo));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, st.depth_fbo);
    glBlitFramebuffer(0, 0, ss.x, ss.y, 0, 0, ss.x, ss.y, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(draw_fbo));
    glViewport(0, 0, ss.x, ss.y);
    return st.depth_tex;
}

void GlRenderer::decal_pass(glm::ivec2 ss, GLuint depth_tex) {
    if (_frame.decals.empty() || !_decal.id || !depth_tex) return;
    const FrameCamera& cam = _frame.camera;
    const Environment* env = _frame.environment;
    glUseProgram(_decal.id);
    glUniformMatrix4fv(_decal.view_proj, 1, GL_FALSE, glm::value_ptr(cam.view_projection));
    const glm::mat4 inv_vp = glm::inverse(cam.view_projection);
    glUniformMatrix4fv(_decal.inv_vp, 1, GL_FALSE, glm::value_ptr(inv_vp));
    glUniform2f(_decal.screen, float(ss.x), float(ss.y));
    glUniform3fv(_decal.camera_pos, 1, glm::value_ptr(cam.position));
    const glm::vec3 ambient =
        env ? srgb_to_linear(env->ambient_light_color) * env->ambient_light_energy : no_environment_ambient();
    glUniform3fv(_decal.ambient, 1, glm::value_ptr(ambient));
    glUniform3fv(_decal.sun_dir, 1, glm::value_ptr(-_frame.sun.direction));
    const glm::vec3 sun = _frame.sun.present ? _frame.sun.color : glm::vec3(0);
    glUniform3fv(_decal.sun_color, 1, glm::value_ptr(sun));
    const bool fog = env && env->fog_enabled;
    const glm::vec3 fog_color = env ? srgb_to_linear(env->fog_light_color) : glm::vec3(0);
    glUniform3fv(_decal.fog_color, 1, glm::value_ptr(fog_color));
    glUniform1f(_decal.fog_density, fog ? env->fog_density : 0.0f);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, depth_tex);
    glBindSampler(1, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT); // the far faces, so the camera may stand inside the box
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    static const std::shared_ptr<BoxMesh> unit = BoxMesh::create(glm::vec3(1.0f));
    GlMeshSurface ms = _dev.mesh_surface(*unit, 0);
    glBindVertexArray(ms.vao);
    for (int i = 4; i <= 11; ++i) glDisableVertexAttribArray(GLuint(i));
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    for (const FrameDecal& d : _frame.decals) {
        glUniformMatrix4fv(_decal.model, 1, GL_FALSE, glm::value_ptr(d.model));
        glUniformMatrix4fv(_decal.world_to_box, 1, GL_FALSE, glm::value_ptr(d.world_to_box));
        glUniform3fv(_decal.up, 1, glm::value_ptr(d.up));
        const glm::vec3 m = srgb_to_linear(Color(d.modulate.r, d.modulate.g, d.modulate.b));
        glUniform4f(_decal.modulate, m.r, m.g, m.b, d.modulate.a);
        glUniform1f(_decal.normal_fade, d.normal_fade);
        glBindTexture(GL_TEXTURE_2D, d.texture ? _dev.texture(*d.texture) : _dev.white_texture());
        glBindSampler(0, d.texture ? _dev.sampler(d.texture->filter(), false) : 0);
        glStencilFunc(GL_NOTEQUAL, 0, d.layer_marks); // only surfaces on its layers
        glDrawElements(GL_TRIANGLES, ms.count, GL_UNSIGNED_INT, nullptr);
        ++_stats.draw_calls;
        _stats.triangles += uint32_t(ms.count / 3);
    }
    glBindVertexArray(0);
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

GLuint GlRenderer::motion_pass(glm::ivec2 ss, GLuint depth_tex, const glm::mat4& cur_vp) {
    // Remember where every surface of a node is drawn now; those that were drawn elsewhere last
    // frame moved (particles have no node: the camera's motion covers them).
    auto& last = _post.last_models();
    _moved.clear();
    _models_now.clear();
    for (const DrawItem& it : _frame.opaque) {
        // Surfaces whose vertices a shader moves cannot be drawn here as they were drawn there.
        const auto* shm = it.material && !it.material->is_standard()
                              ? static_cast<const ShaderMaterial*>(it.material)
                              : nullptr;
        if (!it.node || (shm && shm->shader() && shm->shader()->has_function("vertex"))) continue;
        const uint64_t key = (uint64_t(reinterpret_cast<uintptr_t>(it.node)) << 8) | (it.surface & 0xFFu);
        const auto f = last.find(key);
        if (f != last.end() && f->second != it.model) _moved.push_back({&it, f->second});
        _models_now.emplace(key, it.model);
    }
    last.swap(_models_now);
    const glm::mat4* prev_vp = _post.prev_view_projection();
    if (_moved.empty() || !prev_vp || !_motion.id || !depth_tex) return 0;
    const GLuint tex = _post.begin_motion();
    glUseProgram(_motion.id);
    glUniformMatrix4fv(_motion.view_proj, 1, GL_FALSE, glm::value_ptr(_frame.camera.view_projection));
    glUniformMatrix4fv(_motion.cur_vp, 1, GL_FALSE, glm::value_ptr(cur_vp));
    glUniformMatrix4fv(_motion.prev_vp, 1, GL_FALSE, glm::value_ptr(*prev_vp));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, depth_tex);
    glBindSampler(1, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    for (const auto& [it, prev_model] : _moved) {
        GlMeshSurface ms = _dev.mesh_surface(*it->mesh, it->surface);
        if (!ms.vao) continue;
        glBindVertexArray(ms.vao);
        for (int i = 4; i <= 11; ++i) glDisableVertexAttribArray(GLuint(i));
        if (it->cull == CullMode::Disabled) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(it->cull == CullMode::Front ? GL_FRONT : GL_BACK);
        }
        glUniformMatrix4fv(_motion.model, 1, GL_FALSE, glm::value_ptr(it->model));
        glUniformMatrix4fv(_motion.prev_model, 1, GL_FALSE, glm::value_ptr(prev_model));
        if (ms.indexed)
            glDrawElements(GL_TRIANGLES, ms.count, GL_UNSIGNED_INT, nullptr);
        else
            glDrawArrays(GL_TRIANGLES, 0, ms.count);
        ++_stats.draw_calls;
        _stats.triangles += uint32_t(ms.count / 3);
    }
    glBindVertexArray(0);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glBindFramebuffer(GL_FRAMEBUFFER, _post.scene_framebuffer());
    glViewport(0, 0, ss.x, ss.y);
    return tex;
}

void GlRenderer::volumetric_fog_pass(uint64_t output, glm::ivec2 ss, GLuint depth_tex, GLuint ao) {
    const VolumeFog vf = volume_fog();
    const FrameCamera& cam = _frame.camera;
    VolumetricFogView v;
    v.depth = depth_tex;
    v.scene_size = ss;
    v.scene_fbo = _post.scene_framebuffer();
    v.view = cam.view;
    v.view_projection = cam.view_projection;
    v.camera_pos = cam.position;
    v.density = vf.density;
    v.length = vf.length;
    v.ambient = vf.ambient;
    v.sky = vf.sky;
    v.sun = vf.sun;
    v.sun_dir = -_frame.sun.direction;
    if (_frame.sun.shadows) {
        v.shadows = &_frame.sun;
        v.shadow_atlas = _output->shadow_tex;
        v.atlas_size = _output->size;
    }
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, _pano_valid ? _pano_tex : _dev.white_texture());
    glActiveTexture(GL_TEXTURE0);
    _stats.draw_calls += _fog.draw(output, v, ao);
}

// ---------------------------------------------------------------- sky

void GlRenderer::panorama_pass(const Environment& env) {
    SkyProgram* p = sky_program(*env.sky_material->shader(), true);
    if (!p) return;
    if (!_pano_fbo) {
        glGenFramebuffers(1, &_pano_fbo);
        glGenTextures(1, &_pano_tex);
        glBindTexture(GL_TEXTURE_2D, _pano_tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, PANORAMA_W, PANORAMA_H, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, _pano_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _pano_tex, 0);
    }
    // The panorama only feeds ambient light: it is redrawn when what it shows changes, and a sky
    // that moves with TIME refreshes it four times a second.
    const FrameSun& fs = _frame.sun;
    uint64_t key = env.sky_material->shader()->id() * 0x9e3779b97f4a7c15ull;
    auto mix = [&key](const void* data, size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) key = (key ^ b[i]) * 0x100000001b3ull;
    };
    mix(&fs.direction, sizeof(fs.direction));
    mix(&fs.color, sizeof(fs.color));
    mix(&fs.present, sizeof(fs.present));
    mix(&env.background_energy, sizeof(env.background_energy));
    for (const auto& [name, loc] : p->user)
        if (auto v = env.sky_material->parameter(name)) mix(&v->v, sizeof(v->v));
    const bool timed = env.sky_material->shader()->code().find("TIME") != std::string::npos;
    if (_pano_drawn && key == _pano_key && (!timed || std::fabs(_time - _pano_time) < 0.25)) {
        _pano_valid = true;
        return;
    }
    _pano_key = key;
    _pano_time = _time;
    _pano_drawn = true;
    glBindFramebuffer(GL_FRAMEBUFFER, _pano_fbo);
    glViewport(0, 0, PANORAMA_W, PANORAMA_H);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(p->id);
    const FrameSun& sun = _frame.sun;
    glUniform3fv(p->sun_dir, 1, glm::value_ptr(-sun.direction));
    glUniform3fv(p->sun_color, 1, glm::value_ptr(sun.color));
    glUniform1f(p->sun_energy, sun.present ? 1.0f : 0.0f);
    glUniform1f(p->energy, env.background_energy);
    glUniform1f(p->time, float(_time));
    for (const auto& [name, loc] : p->user)
        if (auto v = env.sky_material->parameter(name)) gl_set_uniform(loc, *v);
    glBindVertexArray(_empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++_stats.draw_calls;
    glBindTexture(GL_TEXTURE_2D, _pano_tex);
    glGenerateMipmap(GL_TEXTURE_2D);
    _pano_valid = true;
}

void GlRenderer::draw_sky(const Environment& env) {
    SkyProgram* p = sky_program(*env.sky_material->shader(), false, _hdr);
    if (!p) return;
    glUseProgram(p->id);
    glm::mat4 rot_view = _frame.camera.view;
    rot_view[3] = glm::vec4(0, 0, 0, 1);
    const glm::mat4 inv = glm::inverse(_frame.camera.projection * rot_view);
    glUniformMatrix4fv(p->inv_vp, 1, GL_FALSE, glm::value_ptr(inv));
    const FrameSun& sun = _frame.sun;
    glUniform3fv(p->sun_dir, 1, glm::value_ptr(-sun.direction));
    glUniform3fv(p->sun_color, 1, glm::value_ptr(sun.color));
    glUniform1f(p->sun_energy, sun.present ? 1.0f : 0.0f);
    const glm::vec3 fog = srgb_to_linear(env.fog_light_color);
    glUniform3fv(p->fog_color, 1, glm::value_ptr(fog));
    glUniform1f(p->fog_sky, env.fog_enabled ? std::clamp(env.fog_sky_affect, 0.0f, 1.0f) : 0.0f);
    glUniform1f(p->exposure, env.tonemap_exposure);
    glUniform1f(p->energy, env.background_energy);
    glUniform1f(p->time, float(_time));
    for (const auto& [name, loc] : p->user)
        if (auto v = env.sky_material->parameter(name)) gl_set_uniform(loc, *v);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(_empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++_stats.draw_calls;
    ++_stats.triangles;
    glDepthMask(GL_TRUE);
}

// ---------------------------------------------------------------- scene

void GlRenderer::upload_instances(const std::vector<DrawItem>& items) {
    _instance_data.resize(items.size() * INSTANCE_FLOATS);
    float* d = _instance_data.data();
    for (const DrawItem& it : items) {
        const glm::mat4& m = it.model;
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
        // Only the lights that can reach the object, so the shader loops over those alone.
        uint32_t count = 0, packs[2] = {0, 0};
        for (uint32_t i = 0; i < it.light_count; ++i)
            if (it.light_mask & (1u << i)) {
                packs[count / 4] |= i << (3 * (count % 4));
                ++count;
            }
        *d++ = float(count);
        *d++ = float(packs[0]);
        *d++ = float(packs[1]);
    }
    glBindBuffer(GL_ARRAY_BUFFER, _instance_vbo);
    const size_t bytes = _instance_data.size() * sizeof(float);
    if (bytes > _instance_capacity) {
        _instance_capacity = std::max(bytes, _instance_capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_instance_capacity), nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan the old storage so the driver need not wait for draws that still read it.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_instance_capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), _instance_data.data());
}

void GlRenderer::bind_instances(size_t first_item) {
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

uint32_t GlRenderer::variant_bits(const Material* m, bool* double_sided, bool* depth_test,
                                  bool* blend) const {
    const Environment* env = _frame.environment;
    uint32_t bits = 0;
    bool fog = env && env->fog_enabled && env->fog_density > 0.0f;
    bool after_fog_pass = false; // drawn in the see-through pass, after the volumetric fog pass
    *double_sided = false;
    *depth_test = true;
    *blend = false;
    bool unshaded = false;
    if (!m || m->is_standard()) {
        const auto* sm = m ? static_cast<const StandardMaterial3D*>(m) : &_default_material;
        unshaded = sm->shading == ShadingMode::Unshaded;
        if (sm->albedo_texture) {
            bits |= V_ALBEDO_TEX;
            if (soft_aniso(*sm)) bits |= V_SOFT_ANISO;
        }
        if (sm->vertex_color_use_as_albedo) bits |= V_VERTEX_COLOR;
        if (sm->min_line_width > 0.0f) bits |= V_LINE_WIDTH;
        if (sm->uv1_triplanar)
            bits |= V_TRIPLANAR | (sm->uv1_world_triplanar ? uint32_t(V_TRIPLANAR_WORLD) : 0u);
        if (sm->fog_disabled) fog = false;
        *double_sided = sm->cull == CullMode::Disabled;
        *depth_test = !sm->no_depth_test;
        *blend = sm->transparency == Transparency::AlphaBlend;
        after_fog_pass = sm->is_transparent() || sm->no_depth_test;
    } else {
        const auto* shm = static_cast<const ShaderMaterial*>(m);
        unshaded = shm->unshaded;
        bits |= V_SHADER_MATERIAL;
        if (shm->shader() && shm->shader()->has_function("vertex")) bits |= V_SHADER_VERTEX;
        *double_sided = shm->cull == CullMode::Disabled;
        *blend = shm->transparent;
        after_fog_pass = shm->is_transparent();
    }
    if (unshaded) bits |= V_UNSHADED;
    if (fog) bits |= V_FOG;
    if (after_fog_pass && volumetric_on()) bits |= V_VOLUMETRIC_FOG;
    if (*double_sided) bits |= V_DOUBLE_SIDED;
    if (*blend) bits |= V_ALPHA_BLEND;
    if (_hdr) bits |= V_HDR_OUTPUT;
    if (!unshaded) {
        if (_frame.sun.present) bits |= V_SUN;
        if (_frame.sun.present && _frame.sun.shadows) {
            bits |= V_SUN_SHADOWS;
            if (_settings.shadow_filter == ShadowFilter::Low) bits |= V_PCF_LOW;
            if (_settings.shadow_filter == ShadowFilter::Medium) bits |= V_PCF_MEDIUM;
        }
        if (_pano_valid && env && env->ambient_light_sky_contribution > 0.0f) bits |= V_SKY_AMBIENT;
        if (!_frame.lights.empty()) bits |= V_LIGHTS;
    }
    return bits;
}

GlRenderer::VolumeFog GlRenderer::volume_fog() const {
    VolumeFog v;
    const Environment* env = _frame.environment;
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
    const float sky = _pano_valid ? std::clamp(env->ambient_light_sky_contribution, 0.0f, 1.0f) : 0.0f;
    v.ambient = albedo * ambient * (1.0f - sky);
    v.sky = albedo * sky;
    v.sun = _frame.sun.present ? albedo * _frame.sun.color * 0.5f : glm::vec3(0.0f);
    return v;
}

void GlRenderer::set_view_uniforms(SceneProgram& p) {
    if (p.frame == _view_stamp) return;
    p.frame = _view_stamp;
    const FrameCamera& cam = _frame.camera;
    const Environment* env = _frame.environment;
    glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(cam.view_projection));
    glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(cam.view));
    glUniform3fv(p.camera_pos, 1, glm::value_ptr(cam.position));
    glm::vec3 ambient = no_environment_ambient();
    float sky_share = 0.0f, exposure = 1.0f, fog_density = 0.0f;
    glm::vec3 fog_color(0.0f);
    if (env) {
        ambient = srgb_to_linear(env->ambient_light_color) * env->ambient_light_energy;
        sky_share = std::clamp(env->ambient_light_sky_contribution, 0.0f, 1.0f);
        exposure = env->tonemap_exposure;
        fog_density = env->fog_enabled ? env->fog_density : 0.0f;
        fog_color = srgb_to_linear(env->fog_light_color);
        if (_pano_valid) ambient *= 1.0f; // the sky part is sampled in the shader
    }
    glUniform3fv(p.ambient, 1, glm::value_ptr(ambient));
    glUniform1f(p.sky_share, sky_share);
    glUniform1f(p.exposure, exposure);
    glUniform1f(p.fog_density, fog_density);
    const VolumeFog vf = volume_fog();
    glUniform2f(p.vfog, vf.density, vf.length);
    glUniform3fv(p.vfog_ambient, 1, glm::value_ptr(vf.ambient));
    glUniform3fv(p.vfog_sky, 1, glm::value_ptr(vf.sky));
    glUniform3fv(p.vfog_sun, 1, glm::value_ptr(vf.sun));
    glUniform3fv(p.fog_color, 1, glm::value_ptr(fog_color));
    glUniform1f(p.time, float(_time));
    const FrameSun& sun = _frame.sun;
    glUniform3fv(p.sun_dir, 1, glm::value_ptr(-sun.direction));
    glUniform3fv(p.sun_color, 1, glm::value_ptr(sun.color));
    p.shadow.upload(sun, _output->size);
}

void GlRenderer::set_material_uniforms(SceneProgram& p, const Material* m) {
    glActiveTexture(GL_TEXTURE0);
    if (!m || m->is_standard()) {
        const auto* sm = m ? static_cast<const StandardMaterial3D*>(m) : &_default_material;
        const glm::vec3 a = srgb_to_linear(sm->albedo_color);
        glUniform4f(p.albedo, a.r, a.g, a.b, sm->albedo_color.a);
        glm::vec3 uv_scale = sm->uv1_scale, uv_offset = sm->uv1_offset;
        if (sm->albedo_texture && sm->albedo_texture->is_render_target() && !sm->uv1_triplanar) {
            // Render targets are stored bottom row first: flip v so the picture stands upright.
            uv_scale.y = -uv_scale.y;
            uv_offset.y = 1.0f - uv_offset.y;
        }
        glUniform3fv(p.uv_scale, 1, glm::value_ptr(uv_scale));
        glUniform3fv(p.uv_offset, 1, glm::value_ptr(uv_offset));
        glUniform1f(p.tri_sharp, std::max(sm->uv1_triplanar_sharpness, 0.001f));
        glUniform1f(p.roughness, std::clamp(sm->roughness, 0.0f, 1.0f));
        glUniform1f(p.metallic, std::clamp(sm->metallic, 0.0f, 1.0f));
        const glm::vec3 e = sm->emission_enabled
                                ? srgb_to_linear(sm->emission) * std::max(sm->emission_energy, 0.0f)
                                : glm::vec3(0.0f);
        glUniform3fv(p.emission, 1, glm::value_ptr(e));
        if (sm->min_line_width > 0.0f) glUniform1f(p.line_width, sm->min_line_width * _pixel_span);
        if (sm->albedo_texture) {
            const Texture& t = *sm->albedo_texture;
            glBindTexture(GL_TEXTURE_2D, _dev.texture(t));
            // The shader filters anisotropically itself on software rasterisers (see soft_aniso).
            const TextureFilter f =
                soft_aniso(*sm) ? TextureFilter::NearestMipmap : sm->texture_filter.value_or(t.filter());
            glBindSampler(0, _dev.sampler(f, t.repeat()));
        }
        return;
    }
    const auto* shm = static_cast<const ShaderMaterial*>(m);
    glUniform3f(p.uv_scale, 1, 1, 1);
    glUniform3f(p.uv_offset, 0, 0, 0);
    int unit = 3;
    if (shm->shader())
        for (const auto& u : shm->shader()->uniforms()) {
            auto it = p.user.find(u.name);
            if (it == p.user.end()) continue;
            if (u.type == ShaderValueType::Sampler2D) {
                auto tex = shm->texture(u.name);
                glActiveTexture(GLenum(GL_TEXTURE0 + unit));
                glBindTexture(GL_TEXTURE_2D, tex ? _dev.texture(*tex) : _dev.white_texture());
                glBindSampler(GLuint(unit), tex ? _dev.sampler(tex->filter(), tex->repeat()) : 0);
                ++unit;
                continue;
            }
            if (auto v = shm->parameter(u.name)) gl_set_uniform(it->second, *v);
        }
    glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::set_light_uniforms(SceneProgram& p, const DrawItem& it) {
    if (p.light_count < 0) return;
    glm::vec4 pos[MAX_LIGHTS_PER_OBJECT], col[MAX_LIGHTS_PER_OBJECT], dir[MAX_LIGHTS_PER_OBJECT];
    float spot[MAX_LIGHTS_PER_OBJECT];
    for (int i = 0; i < it.light_count; ++i) {
        const FrameLight& l = _frame.lights[it.lights[size_t(i)]];
        pos[i] = glm::vec4(l.position, l.range);
        col[i] = glm::vec4(l.color, std::max(l.attenuation, 0.0f));
        dir[i] = glm::vec4(l.direction, l.type == LightType::Spot ? l.spot_cos : -2.0f);
        spot[i] = l.spot_attenuation;
    }
    glUniform1i(p.light_count, it.light_count);
    if (it.light_count == 0) return;
    glUniform4fv(p.light_pos, it.light_count, glm::value_ptr(pos[0]));
    glUniform4fv(p.light_color, it.light_count, glm::value_ptr(col[0]));
    glUniform4fv(p.light_dir, it.light_count, glm::value_ptr(dir[0]));
    glUniform1fv(p.light_spot, it.light_count, spot);
}

void GlRenderer::draw_items(const std::vector<DrawItem>& items, const std::vector<DrawGroup>* groups,
                            bool transparent) {
    if (items.empty()) return;
    upload_instances(items);
    const size_t n = groups ? groups->size() : items.size();
    // Opaque surfaces leave their layers in stencil for the decals that follow.
    const bool mark_layers = !transparent && !_frame.decals.empty();
    if (mark_layers) {
        glEnable(GL_STENCIL_TEST);
        glStencilMask(0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _frame.sun.shadows ? _output->shadow_tex : 0);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, _pano_valid ? _pano_tex : _dev.white_texture());
    glActiveTexture(GL_TEXTURE0);
    for (size_t gi = 0; gi < n; ++gi) {
        const DrawGroup g = groups ? (*groups)[gi] : DrawGroup{uint32_t(gi), 1};
        const DrawItem& it = items[g.first];
        bool double_sided, depth_test, blend;
        const uint32_t bits = variant_bits(it.material, &double_sided, &depth_test, &blend);
        const Shader* user = (it.material && !it.material->is_standard())
                                 ? static_cast<const ShaderMaterial*>(it.material)->shader().get()
                                 : nullptr;
        if (it.material && !it.material->is_standard() && !user) continue;
        SceneProgram* p = scene_program(bits, user);
        if (!p) continue;
        GlMeshSurface ms = _dev.mesh_surface(*it.mesh, it.surface);
        if (!ms.vao) continue;
        glUseProgram(p->id);
        set_view_uniforms(*p);
        set_material_uniforms(*p, it.material);
        set_light_uniforms(*p, it);
        if (double_sided)
            glDisable(GL_CULL_FACE);
        else {
            glEnable(GL_CULL_FACE);
            glCullFace(it.cull == CullMode::Front ? GL_FRONT : GL_BACK);
        }
        if (depth_test)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        if (transparent && blend) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glDepthMask(transparent || it.in_prepass ? GL_FALSE : GL_TRUE);
        if (mark_layers) glStencilFunc(GL_ALWAYS, it.layer_marks, 0xFF);
        draw_run(items, g);
    }
    if (mark_layers) glDisable(GL_STENCIL_TEST);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

PostParams GlRenderer::post_params(const Environment* env) const {
    PostParams pp;
    if (!env) return pp;
    pp.exposure = env->tonemap_exposure;
    pp.glow = env->glow_enabled;
    pp.glow_intensity = env->glow_intensity;
    pp.glow_strength = env->glow_strength;
    pp.glow_bloom = env->glow_bloom;
    pp.glow_threshold = env->glow_hdr_threshold;
    pp.adjust = env->adjustment_enabled;
    pp.brightness = env->adjustment_brightness;
    pp.contrast = env->adjustment_contrast;
    pp.saturation = env->adjustment_saturation;
    pp.ssao = env->ssao_enabled && !_dev.is_mobile(); // screen-space occlusion is a desktop effect
    pp.ssao_radius = env->ssao_radius;
    pp.ssao_intensity = env->ssao_intensity;
    return pp;
}

uint32_t GlRenderer::warm_up(const ViewDesc& view, std::span<const Material* const> extra) {
    const uint32_t before = _dev.programs_compiled();
    const RenderScene* scene = view.world ? view.world->find_ext<RenderScene>() : nullptr;
    build_frame(scene, view.camera, glm::max(view.size, glm::ivec2(1)), _settings, _frame);
    const Environment* env = _frame.environment;
    const bool sky =
        env && env->background == BackgroundMode::Sky && env->sky_material && env->sky_material->shader();
    const bool pano = sky && env->ambient_light_sky_contribution > 0.0f;
    // The variant bits a view can take: with and without the off-screen path's linear output when
    // decals may come and go, with and without the omni and spot lights in view.
    const bool post =
        GlPost::wanted(view_settings(view), post_params(env), _dev.is_mobile()) || volumetric_on();
    std::vector<const Material*> materials(extra.begin(), extra.end());
    if (scene) {
        for (const MeshInstance3D* m : scene->meshes()) {
            if (!m->mesh()) continue;
            for (size_t i = 0; i < m->mesh()->surface_count(); ++i)
                materials.push_back(m->active_material(i).get());
        }
        for (const CPUParticles3D* ps : scene->particles()) {
            if (ps->material_override)
                materials.push_back(ps->material_override.get());
            else if (ps->mesh)
                for (size_t i = 0; i < ps->mesh->surface_count(); ++i)
                    materials.push_back(ps->mesh->surface_material(i).get());
        }
    }
    std::sort(materials.begin(), materials.end());
    materials.erase(std::unique(materials.begin(), materials.end()), materials.end());
    const bool had_lights = !_frame.lights.empty();
    for (int hdr = 0; hdr < 2; ++hdr) {
        if (!hdr && post) continue; // always off-screen under these settings
        _hdr = hdr != 0;
        _pano_valid = pano;
        for (const Material* m : materials) {
            bool double_sided, depth_test, blend;
            const uint32_t bits = variant_bits(m, &double_sided, &depth_test, &blend);
            const Shader* user =
                (m && !m->is_standard()) ? static_cast<const ShaderMaterial*>(m)->shader().get() : nullptr;
            if (m && !m->is_standard() && !user) continue;
            scene_program(bits, user);
            if (!(bits & V_UNSHADED))
                scene_program(had_lights ? bits & ~uint32_t(V_LIGHTS) : bits | V_LIGHTS, user);
        }
        if (sky) sky_program(*env->sky_material->shader(), false, _hdr);
    }
    if (pano) sky_program(*env->sky_material->shader(), true);
    _hdr = false;
    _pano_valid = false;
    return _dev.programs_compiled() - before;
}

void GlRenderer::select_output(uint64_t key) {
    _output = &_outputs[key];
    _output->used = ++_output_uses;
    // Outputs that stopped drawing give their atlases and depth copies back.
    drop_unused(_outputs, _output_uses, 240, [&](OutputState& st) { release(st); });
}

RenderSettings GlRenderer::view_settings(const ViewDesc& view) const {
    RenderSettings s = _settings;
    if (const ViewAntialiasing* aa = view.antialiasing) {
        s.msaa = aa->msaa;
        s.fxaa = aa->fxaa;
        s.taa = false;
        s.render_scale = 1.0f;
        s.scale_filter = ScaleFilter::Bilinear;
    }
    return s;
}

void GlRenderer::render_view(const ViewDesc& view, RenderTarget* target) {
    const RenderScene* scene = view.world ? view.world->find_ext<RenderScene>() : nullptr;
    const glm::ivec2 size = target ? target->size() : glm::max(_window_size, glm::ivec2(1));
    // Pass timing: the GPU is waited for at each mark, so the time lands in the pass that caused it.
    auto clock_mark = std::chrono::steady_clock::now();
    auto mark = [&](RenderPass pass) {
        if (!_settings.measure_passes) return;
        if (pass != RenderPass::FrontEnd) glFinish();
        const auto now = std::chrono::steady_clock::now();
        _stats.pass_ms[size_t(pass)] += std::chrono::duration<float, std::milli>(now - clock_mark).count();
        clock_mark = now;
    };
    if (_settings.measure_passes) glFinish();
    clock_mark = std::chrono::steady_clock::now();
    const uint64_t output = target ? target->serial() : 0;
    select_output(output);
    std::swap(_frame.history, _output->history);
    build_frame(scene, view.camera, size, _settings, _frame);
    std::swap(_frame.history, _output->history);
    mark(RenderPass::FrontEnd);
    ++_view_stamp;
    _stats.visible_objects += uint32_t(_frame.opaque.size() + _frame.transparent.size());
    _stats.culled_objects += _frame.culled;
    const Environment* env = _frame.environment;
    const bool sky =
        env && env->background == BackgroundMode::Sky && env->sky_material && env->sky_material->shader();

    if (_frame.sun.shadows && _depth.id) shadow_pass();
    _pano_valid = false;
    if (sky && env->ambient_light_sky_contribution > 0.0f && view.camera) panorama_pass(*env);
    mark(RenderPass::Shadows);

    bind_target(target);
    GLint out_fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &out_fbo);
    const bool mobile = _dev.is_mobile();
    const PostParams pp = post_params(env);
    const RenderSettings vs = view_settings(view);
    // Decals need a depth they can copy, which the off-screen path guarantees.
    // So does the volumetric fog pass.
    const bool vfog = volumetric_on();
    _hdr = view.camera && (GlPost::wanted(vs, pp, mobile) || !_frame.decals.empty() || vfog);
    glm::ivec2 scene_size = size;
    if (_hdr) scene_size = _post.begin(output, size, vs);
    _pixel_span = 2.0f / std::max(std::fabs(_frame.camera.projection[1][1]) * float(scene_size.y), 1e-6f);
    const bool taa = _hdr && GlPost::taa_on(vs, mobile);
    if (!taa) _post.forget_history(output);
    TaaView taa_view;
    if (taa) {
        // Sub-pixel jitter of the projection; the history is kept per output.
        taa_view.view_projection = _frame.camera.view_projection;
        const glm::vec2 j = _post.next_jitter() * 2.0f / glm::vec2(scene_size);
        glm::mat4 jitter(1.0f);
        jitter[3] = glm::vec4(j.x, j.y, 0.0f, 1.0f);
        _frame.camera.projection = jitter * _frame.camera.projection;
        _frame.camera.view_projection = _frame.camera.projection * _frame.camera.view;
    }
    glDisable(GL_SCISSOR_TEST);
    Color clear = _settings.clear_color;
    if (env && env->background == BackgroundMode::Color)
        clear = env->background_color * env->background_energy;
    if (env && env->background == BackgroundMode::Transparent) clear = Color(0, 0, 0, 0);
    // A transparent target shows only what is drawn into it: no background, not even the sky
    // (a view model drawn from the world's own sky-lit scene).
    const bool see_through = target && target->transparent_background;
    if (see_through) clear = Color(0, 0, 0, 0);
    if (_hdr) {
        // The off-screen target holds linear light that the tone map scales by the exposure and
        // encodes for display: the clear colour is a display colour, shown as it is either way.
        const float exposure = env && env->tonemap_exposure > 0.0f ? env->tonemap_exposure : 1.0f;
        const glm::vec3 c = srgb_to_linear(Color(clear.r, clear.g, clear.b)) / exposure;
        clear = Color(c.r, c.g, c.b, clear.a);
    }
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glDepthMask(GL_TRUE);
    glClearDepthf(1.0f);
    glStencilMask(0xFF);
    glClearStencil(0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (!view.camera) return;
    depth_prepass();
    mark(RenderPass::Prepass);
    glDepthFunc(GL_LEQUAL);
    draw_items(_frame.opaque, &_frame.opaque_groups, false);
    const bool per_pixel = _hdr && _post.shades_per_pixel();
    if (per_pixel) cover_samples();
    mark(RenderPass::Opaque);
    GLuint depth_copy = 0;
    if (_hdr && (!_frame.decals.empty() || pp.ssao || taa || vfog))
        depth_copy = per_pixel ? _post.pixel_depth() : copy_scene_depth(scene_size);
    decal_pass(scene_size, depth_copy);
    const GLuint ao =
        pp.ssao ? _post.compute_ssao(depth_copy, _frame.camera.projection, pp, _stats.draw_calls) : 0;
    if (vfog && _hdr)
        volumetric_fog_pass(output, scene_size, depth_copy, ao); // lays the occlusion over the scene too
    else if (ao)
        _stats.draw_calls += _post.apply_ao(ao);
    if (taa) taa_view.velocity = motion_pass(scene_size, depth_copy, taa_view.view_projection);
    if (sky && !see_through) draw_sky(*env);
    mark(RenderPass::Effects);
    draw_items(_frame.transparent, nullptr, true);
    glBindSampler(0, 0);
    mark(RenderPass::Transparent);
    if (_hdr) {
        taa_view.depth = depth_copy;
        const uint32_t calls = _post.end(GLuint(out_fbo), vs, pp, taa ? &taa_view : nullptr);
        _stats.draw_calls += calls;
        _hdr = false;
    }
    mark(RenderPass::Post);
    _stats.programs_compiled = _dev.programs_compiled() - _compiled_at_frame_start;
}

} // namespace

std::unique_ptr<Renderer> Renderer::create_gl(GlProfile profile) {
    auto r = std::make_unique<GlRenderer>(profile);
    if (!r->ok()) {
        log_error("render: the GL backend could not build its programs");
        return nullptr;
    }
    return r;
}

} // namespace engine
