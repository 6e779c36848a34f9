/*
 * Draws the scene's meshes with shader variants picked from the material and the state of the
 * frame. For each run of items, draw_items() gets a bit set from variant_bits(), has program()
 * build or find the matching program, then sets view, material and light uniforms and the face,
 * blend and depth state before drawing. View uniforms are sent once per program and view. The sun,
 * lights, panorama and volumetric fog state must be settled beforehand, because they choose the
 * variant. cover_opaque() lays down depth with a program the caller has bound, and warm_up()
 * compiles ahead of drawing.
 */
#include "engine/render/gl/gl_surface_pass.h"

#include "engine/render/environment.h"
#include "engine/render/gl/gl_shaders.h"
#include "engine/render/shader.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

namespace engine {

namespace {

// Bit i switches on the define named by entry i of k_variant_names, and the whole set forms the
// low part of the program cache key.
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
// Must not exceed 24, since program() places the user shader's id from bit 24 upwards.
constexpr int VARIANT_BITS = 20;

// Keep the order of VariantBit. The assertion below checks the number of names, not their order.
const char* k_variant_names[] = {
    "UNSHADED",      "ALBEDO_TEX",  "VERTEX_COLOR", "TRIPLANAR",  "TRIPLANAR_WORLD",
    "FOG",           "SUN",         "SUN_SHADOWS",  "PCF_LOW",    "PCF_MEDIUM",
    "DOUBLE_SIDED",  "ALPHA_BLEND", "SKY_AMBIENT",  "LIGHTS",     "SHADER_MATERIAL",
    "SHADER_VERTEX", "HDR_OUTPUT",  "SOFT_ANISO",   "LINE_WIDTH", "VOLUMETRIC_FOG"};
static_assert(sizeof(k_variant_names) / sizeof(k_variant_names[0]) == VARIANT_BITS);

// Triangles submitted between two flushes on a software rasteriser (see GlSurfacePass::pace).
constexpr uint32_t SOFT_FLUSH_TRIANGLES = 8192;

// The faces an item culls and whether it tests depth, as its material asks.
void set_face_state(CullMode cull, bool double_sided, bool depth_test) {
    // Double-sided wins over the cull mode. Otherwise front faces are culled for Front and back
    // faces for the remaining modes.
    if (double_sided) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(cull == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    if (depth_test)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}

} // namespace

GlSurfacePass::~GlSurfacePass() {
    for (auto& [k, p] : _programs)
        if (p.id) glDeleteProgram(p.id);
}

// True when the shader has to do the anisotropic filtering. variant_bits() and
// set_material_uniforms() both ask here, so that the variant and the bound sampler agree. A
// material without its own filter falls back to the texture's.
bool GlSurfacePass::soft_aniso(const StandardMaterial3D& m) const {
    return _ctx.dev.is_software() && _ctx.settings.anisotropy > 1 && m.albedo_texture &&
           m.texture_filter.value_or(m.albedo_texture->filter()) == TextureFilter::NearestMipmapAnisotropic;
}

// Returns null when the variant does not build; the failed entry stays cached with id 0 so that
// later frames do not compile it again.
GlSurfacePass::Program* GlSurfacePass::program(uint32_t bits, const Shader* user) {
    // Variant bits below, shader id above: bits 0x5 with shader id 3 give 0x3000005.
    const uint64_t key = uint64_t(bits) | (user ? (user->id() << 24) : 0);
    auto it = _programs.find(key);
    if (it != _programs.end()) return it->second.id ? &it->second : nullptr;
    std::string defines;
    // Bits 0x60, for example, yield the defines FOG and SUN.
    for (int i = 0; i < VARIANT_BITS; ++i)
        if (bits & (1u << i)) defines += std::string("#define ") + k_variant_names[i] + " 1\n";
    const std::string code = user ? user->code() : std::string();
    Program p;
    p.id = _ctx.dev.compile_program(user ? user->name() : "scene",
                                    _ctx.dev.prelude(defines) + glsl::scene_vertex(code),
                                    _ctx.dev.prelude(defines) + glsl::scene_fragment(code));
    if (p.id) {
        // Variants lack many of these uniforms. Their location is then -1, which glUniform calls
        // ignore and which the light code tests for.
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
        // glUniform writes to the current program, so the new one is bound to fix its sampler
        // units. They are stored in the program and need no further upload.
        glUseProgram(p.id);
        // Units 0 to 2 are fixed: set_material_uniforms() binds the albedo texture, draw_items()
        // the shadow atlas and the panorama.
        glUniform1i(p.albedo_tex, 0);
        glUniform1i(p.shadow.atlas, 1);
        glUniform1i(p.sky_pano, 2);
        // User samplers take units 3 and up, in declaration order.
        if (user) {
            // set_material_uniforms() counts the units in the same way. A sampler the linker
            // dropped still uses up a number on both sides.
            int unit = 3;
            for (const auto& u : user->uniforms())
                if (u.type == ShaderValueType::Sampler2D) glUniform1i(p.user[u.name], unit++);
        }
    }
    // Elements of an unordered_map keep their address when it grows, so the returned pointer
    // survives later insertions.
    auto& slot = _programs[key] = std::move(p);
    return slot.id ? &slot : nullptr;
}

// Works out the program variant and, through the pointers, the state GL has to be set to. A null
// material is treated as the default one. The result depends on the current frame and settings as
// well as the material, so the same material can need another program in another view.
uint32_t GlSurfacePass::variant_bits(const Material* m, bool* double_sided, bool* depth_test,
                                     bool* blend) const {
    const Environment* env = _ctx.frame.environment;
    uint32_t bits = 0;
    // Fog without density would change nothing, so it does not get a variant of its own.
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
        // World-space mapping counts only together with triplanar mapping.
        if (sm->uv1_triplanar)
            bits |= V_TRIPLANAR | (sm->uv1_world_triplanar ? uint32_t(V_TRIPLANAR_WORLD) : 0u);
        if (sm->fog_disabled) fog = false;
        *double_sided = sm->cull == CullMode::Disabled;
        *depth_test = !sm->no_depth_test;
        *blend = sm->transparency == Transparency::AlphaBlend;
        // Surfaces that ignore depth are counted here even when they are opaque.
        after_fog_pass = sm->is_transparent() || sm->no_depth_test;
    } else {
        const auto* shm = static_cast<const ShaderMaterial*>(m);
        unshaded = shm->unshaded;
        bits |= V_SHADER_MATERIAL;
        // A missing shader is tolerated here; draw_items() and warm_up() skip such materials
        // afterwards.
        if (shm->shader() && shm->shader()->has_function("vertex")) bits |= V_SHADER_VERTEX;
        *double_sided = shm->cull == CullMode::Disabled;
        *blend = shm->transparent;
        after_fog_pass = shm->is_transparent();
    }
    if (unshaded) bits |= V_UNSHADED;
    if (fog) bits |= V_FOG;
    if (after_fog_pass && _ctx.volumetric_on()) bits |= V_VOLUMETRIC_FOG;
    if (*double_sided) bits |= V_DOUBLE_SIDED;
    if (*blend) bits |= V_ALPHA_BLEND;
    if (_ctx.hdr) bits |= V_HDR_OUTPUT;
    // Unshaded surfaces take none of the lighting bits, which keeps a change of sun or lights from
    // asking for new programs for them.
    if (!unshaded) {
        if (_ctx.frame.sun.present) bits |= V_SUN;
        if (_ctx.frame.sun.present && _ctx.frame.sun.shadows) {
            bits |= V_SUN_SHADOWS;
            // Any other filter setting sets neither bit and leaves the shader on its default.
            if (_ctx.settings.shadow_filter == ShadowFilter::Low) bits |= V_PCF_LOW;
            if (_ctx.settings.shadow_filter == ShadowFilter::Medium) bits |= V_PCF_MEDIUM;
        }
        if (_ctx.pano_valid && env && env->ambient_light_sky_contribution > 0.0f) bits |= V_SKY_AMBIENT;
        // Set when the view has any light, even if this item is reached by none; the item then
        // uploads a count of zero.
        if (!_ctx.frame.lights.empty()) bits |= V_LIGHTS;
    }
    return bits;
}

// Uniform values stay with their program, so one upload per view is enough. The program must be
// current, and view_stamp has to change whenever the camera, environment, sun or shared lights do,
// or stale values remain.
void GlSurfacePass::set_view_uniforms(Program& p) {
    if (p.frame == _ctx.view_stamp) return;
    p.frame = _ctx.view_stamp;
    const FrameCamera& cam = _ctx.frame.camera;
    const Environment* env = _ctx.frame.environment;
    glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(cam.view_projection));
    glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(cam.view));
    glUniform3fv(p.camera_pos, 1, glm::value_ptr(cam.position));
    glm::vec3 ambient = _ctx.no_environment_ambient();
    float sky_share = 0.0f, exposure = 1.0f, fog_density = 0.0f;
    glm::vec3 fog_color(0.0f);
    if (env) {
        ambient = srgb_to_linear(env->ambient_light_color) * env->ambient_light_energy;
        sky_share = std::clamp(env->ambient_light_sky_contribution, 0.0f, 1.0f);
        exposure = env->tonemap_exposure;
        fog_density = env->fog_enabled ? env->fog_density : 0.0f;
        fog_color = srgb_to_linear(env->fog_light_color);
        if (_ctx.pano_valid) ambient *= 1.0f; // the sky part is sampled in the shader
    }
    glUniform3fv(p.ambient, 1, glm::value_ptr(ambient));
    glUniform1f(p.sky_share, sky_share);
    glUniform1f(p.exposure, exposure);
    glUniform1f(p.fog_density, fog_density);
    const GlVolumeFog vf = _ctx.volume_fog();
    glUniform2f(p.vfog, vf.density, vf.length);
    glUniform3fv(p.vfog_ambient, 1, glm::value_ptr(vf.ambient));
    glUniform3fv(p.vfog_sky, 1, glm::value_ptr(vf.sky));
    glUniform3fv(p.vfog_sun, 1, glm::value_ptr(vf.sun));
    glUniform3fv(p.fog_color, 1, glm::value_ptr(fog_color));
    glUniform1f(p.time, float(_ctx.time));
    const FrameSun& sun = _ctx.frame.sun;
    glUniform3fv(p.sun_dir, 1, glm::value_ptr(-sun.direction));
    glUniform3fv(p.sun_color, 1, glm::value_ptr(sun.color));
    p.shadow.upload(sun, _ctx.output->size);
    // Shared lights are the same for all items, so they go up once here. The cap is the size of
    // the arrays in upload_lights().
    if (p.light_count >= 0 && _ctx.frame.shared_lights)
        upload_lights(p, nullptr, int(std::min(_ctx.frame.lights.size(), size_t(MAX_VIEW_LIGHTS))));
}

// Sets the material's uniforms and binds its textures for the current program. It runs for each
// run of items, because materials can share a program.
void GlSurfacePass::set_material_uniforms(Program& p, const Material* m) {
    glActiveTexture(GL_TEXTURE0);
    if (!m || m->is_standard()) {
        const auto* sm = m ? static_cast<const StandardMaterial3D*>(m) : &_default_material;
        const glm::vec3 a = srgb_to_linear(sm->albedo_color);
        // Alpha is coverage, not colour, so it skips the conversion to linear.
        glUniform4f(p.albedo, a.r, a.g, a.b, sm->albedo_color.a);
        glm::vec3 uv_scale = sm->uv1_scale, uv_offset = sm->uv1_offset;
        if (sm->albedo_texture && sm->albedo_texture->is_render_target() && !sm->uv1_triplanar) {
            // Render targets are stored bottom row first: flip v so the picture stands upright.
            uv_scale.y = -uv_scale.y;
            // Gives one minus the original coordinate: with scale 2 and offset 0.25 these become
            // -2 and 0.75, so v = 0.25 maps to 0.25 instead of 0.75.
            uv_offset.y = 1.0f - uv_offset.y;
        }
        glUniform3fv(p.uv_scale, 1, glm::value_ptr(uv_scale));
        glUniform3fv(p.uv_offset, 1, glm::value_ptr(uv_offset));
        // Keeps the sharpness above zero whatever the material holds.
        glUniform1f(p.tri_sharp, std::max(sm->uv1_triplanar_sharpness, 0.001f));
        glUniform1f(p.roughness, std::clamp(sm->roughness, 0.0f, 1.0f));
        glUniform1f(p.metallic, std::clamp(sm->metallic, 0.0f, 1.0f));
        const glm::vec3 e = sm->emission_enabled
                                ? srgb_to_linear(sm->emission) * std::max(sm->emission_energy, 0.0f)
                                : glm::vec3(0.0f);
        glUniform3fv(p.emission, 1, glm::value_ptr(e));
        // The same test sets V_LINE_WIDTH in variant_bits(), so the uniform is written just for
        // the variant that reads it.
        if (sm->min_line_width > 0.0f) glUniform1f(p.line_width, sm->min_line_width * _ctx.pixel_span);
        if (sm->albedo_texture) {
            const Texture& t = *sm->albedo_texture;
            glBindTexture(GL_TEXTURE_2D, _ctx.dev.texture(t));
            // The shader filters anisotropically itself on software rasterisers (see soft_aniso).
            const TextureFilter f =
                soft_aniso(*sm) ? TextureFilter::NearestMipmap : sm->texture_filter.value_or(t.filter());
            // A sampler object overrides the texture's own parameters, so one texture can be
            // filtered differently by different materials.
            glBindSampler(0, _ctx.dev.sampler(f, t.repeat()));
        }
        return;
    }
    const auto* shm = static_cast<const ShaderMaterial*>(m);
    glUniform3f(p.uv_scale, 1, 1, 1);
    glUniform3f(p.uv_offset, 0, 0, 0);
    // Has to match the first user unit assigned in program().
    int unit = 3;
    if (shm->shader())
        for (const auto& u : shm->shader()->uniforms()) {
            auto it = p.user.find(u.name);
            if (it == p.user.end()) continue;
            if (u.type == ShaderValueType::Sampler2D) {
                auto tex = shm->texture(u.name);
                glActiveTexture(GLenum(GL_TEXTURE0 + unit));
                // An unset texture reads as white, and sampler 0 leaves that texture's own
                // parameters in force. The unit still advances, so the samplers after it keep
                // their places.
                glBindTexture(GL_TEXTURE_2D, tex ? _ctx.dev.texture(*tex) : _ctx.dev.white_texture());
                glBindSampler(GLuint(unit), tex ? _ctx.dev.sampler(tex->filter(), tex->repeat()) : 0);
                ++unit;
                continue;
            }
            if (auto v = shm->parameter(u.name)) gl_set_uniform(it->second, *v);
        }
    // Later binds to unit 0 rely on it being the active one.
    glActiveTexture(GL_TEXTURE0);
}

// With null indices the first count lights of the frame are taken, otherwise those the indices
// name. The count must not exceed MAX_VIEW_LIGHTS.
void GlSurfacePass::upload_lights(Program& p, const uint8_t* indices, int count) {
    glm::vec4 pos[MAX_VIEW_LIGHTS], col[MAX_VIEW_LIGHTS], dir[MAX_VIEW_LIGHTS];
    float spot[MAX_VIEW_LIGHTS] = {};
    for (int i = 0; i < count; ++i) {
        const FrameLight& l = _ctx.frame.lights[indices ? indices[i] : size_t(i)];
        pos[i] = glm::vec4(l.position, l.range);
        col[i] = glm::vec4(l.color, std::max(l.attenuation, 0.0f));
        // No cosine is below -1, so -2 marks a light without a cone: any angle lies inside it.
        dir[i] = glm::vec4(l.direction, l.type == LightType::Spot ? l.spot_cos : -2.0f);
        spot[i] = l.spot_attenuation;
    }
    // Sent even when it is zero, because the program still holds the count of the item drawn
    // before.
    glUniform1i(p.light_count, count);
    if (count == 0) return;
    glUniform4fv(p.light_pos, count, glm::value_ptr(pos[0]));
    glUniform4fv(p.light_color, count, glm::value_ptr(col[0]));
    glUniform4fv(p.light_dir, count, glm::value_ptr(dir[0]));
    // Rounds up to whole vectors: 5 lights take 2, which reads 8 floats. The zeroed array gives
    // the unused ones a defined value, and its length has to cover the rounding.
    glUniform4fv(p.light_spot, (count + 3) / 4, spot); // four to a vector
}

void GlSurfacePass::set_light_uniforms(Program& p, const DrawItem& it) {
    // Shared lights were set with the view's uniforms; otherwise the draw binds its items' own.
    if (p.light_count < 0 || _ctx.frame.shared_lights) return;
    upload_lights(p, it.lights.data(), it.light_count);
}

// Flushes a software rasteriser at intervals so that work does not pile up in one long queue. Runs
// of 3000 triangles bring the count to 3000, 6000 and 9000, and the third one flushes. Hardware
// devices return at once.
void GlSurfacePass::pace(uint32_t triangles) {
    if (!_ctx.dev.is_software()) return;
    _unflushed += triangles;
    if (_unflushed < SOFT_FLUSH_TRIANGLES) return;
    glFlush();
    _unflushed = 0;
}

// Draws the items run by run; without groups each item is a run of its own and the list order is
// kept. Runs whose program or mesh is unavailable are skipped and the rest still drawn.
void GlSurfacePass::draw_items(const std::vector<DrawItem>& items, const std::vector<DrawGroup>* groups,
                               bool transparent) {
    if (items.empty()) return;
    _ctx.upload_instances(items);
    const size_t n = groups ? groups->size() : items.size();
    // Opaque surfaces leave their layers in stencil for the decals that follow.
    const bool mark_layers = !transparent && !_ctx.frame.decals.empty();
    if (mark_layers) {
        glEnable(GL_STENCIL_TEST);
        glStencilMask(0xFF);
        // The mark is replaced where the depth test passes, so a pixel ends up with the layers of
        // its visible surface, not of one hidden behind it.
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _ctx.frame.sun.shadows ? _ctx.output->shadow_tex : 0);
    glActiveTexture(GL_TEXTURE2);
    // The sampler is bound even without a panorama, so that unit 2 holds a complete texture.
    glBindTexture(GL_TEXTURE_2D, _ctx.pano_valid ? _ctx.pano_tex : _ctx.dev.white_texture());
    glActiveTexture(GL_TEXTURE0);
    for (size_t gi = 0; gi < n; ++gi) {
        const DrawGroup g = groups ? (*groups)[gi] : DrawGroup{uint32_t(gi), 1};
        // The first item speaks for the whole run: its material, mesh surface, lights, cull mode
        // and layer marks apply to all the instances, so grouped items must agree on them.
        const DrawItem& it = items[g.first];
        bool double_sided, depth_test, blend;
        const uint32_t bits = variant_bits(it.material, &double_sided, &depth_test, &blend);
        const Shader* user = (it.material && !it.material->is_standard())
                                 ? static_cast<const ShaderMaterial*>(it.material)->shader().get()
                                 : nullptr;
        if (it.material && !it.material->is_standard() && !user) continue;
        Program* p = program(bits, user);
        if (!p) continue;
        GlMeshSurface ms = _ctx.dev.mesh_surface(*it.mesh, it.surface);
        if (!ms.vao) continue;
        // The program has to be current before the three calls below, which write to its uniforms.
        glUseProgram(p->id);
        set_view_uniforms(*p);
        set_material_uniforms(*p, it.material);
        set_light_uniforms(*p, it);
        set_face_state(it.cull, double_sided, depth_test);
        if (transparent && blend) {
            glEnable(GL_BLEND);
            // Colour is mixed by source alpha, while alpha accumulates as coverage: 0.5 over 0.5
            // gives 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        // A run may hold items the prepass laid down and items too small for it, which lay down
        // their own depth here.
        bool laid_down = true;
        // One item outside the prepass is enough to turn depth writes on for the run. For the
        // others this rewrites the depth they already have.
        for (uint32_t k = g.first; k < g.first + g.count && laid_down; ++k) laid_down = items[k].in_prepass;
        glDepthMask(transparent || laid_down ? GL_FALSE : GL_TRUE);
        if (mark_layers) glStencilFunc(GL_ALWAYS, it.layer_marks, 0xFF);
        _ctx.draw_run(items, g);
        pace(g.count * it.triangles);
    }
    // Puts back the state that later passes would otherwise inherit; a depth mask left off would
    // also block depth clears.
    if (mark_layers) glDisable(GL_STENCIL_TEST);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

void GlSurfacePass::draw_opaque() {
    // Surfaces from the prepass meet their own depth again, so equal values have to pass.
    glDepthFunc(GL_LEQUAL);
    draw_items(_ctx.frame.opaque, &_ctx.frame.opaque_groups, false);
}

// Lays down the depth, and the layer marks when there are decals, of the opaque surfaces. The
// caller must have bound the depth program that view_proj belongs to. Items that program cannot
// place are collected and drawn with their full surface shader at the end.
void GlSurfacePass::cover_opaque(GLint view_proj) {
    const FrameData& frame = _ctx.frame;
    glUniformMatrix4fv(view_proj, 1, GL_FALSE, glm::value_ptr(frame.camera.view_projection));
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    const bool mark_layers = !frame.decals.empty();
    if (mark_layers) {
        glEnable(GL_STENCIL_TEST);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
    _cover_shaded.clear();
    // The runs index into this upload. draw_items() uploads its own list and binds other programs,
    // which is why the collected items wait until the loop is done.
    _ctx.upload_instances(frame.opaque);
    for (const DrawGroup& g : frame.opaque_groups) {
        const DrawItem& it = frame.opaque[g.first];
        if (!it.depth_only) { // the depth pass's vertex stage cannot place it
            _cover_shaded.insert(_cover_shaded.end(), frame.opaque.begin() + g.first,
                                 frame.opaque.begin() + g.first + g.count);
            continue;
        }
        bool double_sided, depth_test, blend;
        // Called for the face and depth state alone; the variant bits are not used.
        variant_bits(it.material, &double_sided, &depth_test, &blend);
        set_face_state(it.cull, double_sided, depth_test);
        if (mark_layers) glStencilFunc(GL_ALWAYS, it.layer_marks, 0xFF);
        _ctx.draw_run(frame.opaque, g);
        pace(g.count * it.triangles);
    }
    if (mark_layers) glDisable(GL_STENCIL_TEST);
    // The last item may have left front faces culled.
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    // The collected items are copies whose old run positions no longer apply, so they are drawn
    // one by one.
    draw_items(_cover_shaded, nullptr, false);
}

// Passed without groups so that the surfaces blend in the order of the list; merging runs could
// change the result.
void GlSurfacePass::draw_transparent() {
    draw_items(_ctx.frame.transparent, nullptr, true);
    // A sampler left on unit 0 would override the filtering of textures that later passes bind
    // there.
    glBindSampler(0, 0);
}

// Compiles the variant the current frame asks for and, for shaded materials, its twin with the
// LIGHTS bit flipped, so the first light to appear or the last to go does not cause a compile in
// the middle of drawing. The sun, fog and filter bits are taken as they are now.
void GlSurfacePass::warm_up(const Material* m) {
    bool double_sided, depth_test, blend;
    const uint32_t bits = variant_bits(m, &double_sided, &depth_test, &blend);
    const Shader* user =
        (m && !m->is_standard()) ? static_cast<const ShaderMaterial*>(m)->shader().get() : nullptr;
    if (m && !m->is_standard() && !user) return;
    program(bits, user);
    if (!(bits & V_UNSHADED))
        program(!_ctx.frame.lights.empty() ? bits & ~uint32_t(V_LIGHTS) : bits | V_LIGHTS, user);
}

} // namespace engine
