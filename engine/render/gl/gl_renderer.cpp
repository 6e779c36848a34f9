// The OpenGL backend: the frame of a 3D view as a sequence of passes, and the canvases.
//
// GlRenderer picks the output and its targets, runs the front end and then each pass in turn
// (shadows and the sky's panorama, depth prepass, opaque surfaces, effects and sky, see-through
// surfaces, post chain), timing each when asked. The passes live in units of their own and share
// the view's state through GlPassContext.
//
// Sections: targets, warm-up, the view.
#include "engine/core/log.h"
#include "engine/render/cpu_particles_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl/gl_canvas.h"
#include "engine/render/gl/gl_depth_prepass.h"
#include "engine/render/gl/gl_device.h"
#include "engine/render/gl/gl_effects_pass.h"
#include "engine/render/gl/gl_pass_context.h"
#include "engine/render/gl/gl_post.h"
#include "engine/render/gl/gl_shadow_pass.h"
#include "engine/render/gl/gl_sky_pass.h"
#include "engine/render/gl/gl_surface_pass.h"
#include "engine/render/gl/gl_volumetric_fog.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/render_frontend.h"
#include "engine/render/render_scene.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <epoxy/gl.h>
#include <unordered_map>

namespace engine {

namespace {

// Draws 3D views and canvases. The passes don't call each other: render_view() runs them in order,
// and they exchange the frame, the output state and flags such as hdr and pano_valid through the
// one _ctx, so those must be right before each pass starts.
class GlRenderer final : public Renderer {
public:
    explicit GlRenderer(GlProfile profile)
        : _dev(profile), _canvas(_dev), _post(_dev), _fog(_dev), _ctx(_dev, _settings, _stats, _time),
          _shadows(_ctx), _prepass(_ctx), _surfaces(_ctx), _effects(_ctx, _post, _fog), _sky(_ctx) {
        // Shadows start out enabled on the desktop profile only; this is just the initial value of
        // a setting.
        _settings.shadows_enabled = profile == GlProfile::Desktop;
        _ctx.fog_available = _fog.ok();
    }

    // The destructor body runs before any member is destroyed, so the device and the passes still
    // exist while the per-output GL objects are released.
    ~GlRenderer() override {
        for (auto& [key, st] : _outputs) gl_release_output(st);
    }

    // The depth program stands for the whole backend: create_gl() gives the renderer up when it is
    // missing.
    bool ok() const { return _ctx.depth_program != 0; }
    bool is_null() const override { return false; }
    GlProfile profile() const override { return _dev.profile(); }

    // Must run before the frame's views and canvases: they add to _stats, so without the reset the
    // counts would run on from frame to frame.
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
    // The call and triangle counts are added up, while programs_compiled is assigned, because it
    // is already a difference from the count taken at the start of the frame.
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
    // Binds the target's framebuffer and sets the viewport to all of it, making or resizing its GL
    // objects first if needed; null means the window. Returns the size in pixels.
    glm::ivec2 bind_target(RenderTarget* target);
    // Makes the state of the output `key` current (created on first use).
    void select_output(uint64_t key);
    // The settings a view is drawn with: the renderer's, with a sub-viewport's own anti-aliasing.
    RenderSettings view_settings(const ViewDesc& view) const;
    PostParams post_params(const Environment* env) const;

    // Members are built in declaration order and destroyed in reverse. The device comes first
    // because the others are built from it, and _ctx, _post and _fog must stay above the passes
    // that receive them.
    GlDevice _dev;
    GlCanvasRenderer _canvas;
    GlPost _post;
    GlVolumetricFog _fog;
    GlPassContext _ctx;
    GlShadowPass _shadows;
    GlDepthPrepass _prepass;
    GlSurfacePass _surfaces;
    GlEffectsPass _effects;
    GlSkyPass _sky;
    std::unordered_map<uint64_t, GlOutputState> _outputs; // by RenderTarget::serial, 0: the window
    // Counts views drawn rather than frames; select_output() stamps each output with it to tell
    // which were used last.
    uint64_t _output_uses = 0;
    glm::ivec2 _target_size{1, 1};
    uint32_t _compiled_at_frame_start = 0;
};

// ---------------------------------------------------------------- targets

glm::ivec2 GlRenderer::bind_target(RenderTarget* target) {
    if (!target) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // A minimised window can report a size of 0; at least 1x1 keeps later divisions by the
        // size valid.
        _target_size = glm::max(_window_size, glm::ivec2(1));
        glViewport(0, 0, _target_size.x, _target_size.y);
        return _target_size;
    }
    GpuSlot& g = target->gpu();
    const glm::ivec2 size = target->size();
    const bool fresh = g.context != _dev.generation();
    // Names made under another device generation mean nothing in this one, so they are forgotten
    // rather than deleted: deleting them could hit unrelated objects that now carry the same
    // numbers.
    if (fresh) g = {};
    // The flags hold the size the storage was made for, width in the high 16 bits and height in
    // the low: 1280x720 gives 1280 * 65536 + 720 = 83886800. A resize changes the value and
    // respecifies the storage under the same three names. Sizes stay distinct while the height is
    // below 65536.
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
        // Only level 0 has storage, so the range ends there and the texture stays complete
        // whatever filter it is sampled with.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, g.ids[2]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.x, size.y);
        glBindFramebuffer(GL_FRAMEBUFFER, g.ids[0]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.ids[1], 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.ids[2]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            log_error("gl: render target {}x{} incomplete", size.x, size.y);
        // Stored even if the framebuffer was incomplete, so the error is logged once per size and
        // not at every bind.
        g.flags = uint32_t(size.x) * 65536u + uint32_t(size.y);
        _dev.bind_render_target_texture(*target->texture(), g.ids[1]);
        target->texture()->set_render_target_size(size.x, size.y);
    }
    // Needed even after the block above, which is skipped when the storage already fits.
    glBindFramebuffer(GL_FRAMEBUFFER, g.ids[0]);
    glViewport(0, 0, size.x, size.y);
    _target_size = size;
    return size;
}

// Leaves the target bound. glReadPixels into client memory waits for the GPU to finish drawing, so
// calling this every frame stalls the pipeline.
std::shared_ptr<Image> GlRenderer::read_pixels(RenderTarget* target) {
    const glm::ivec2 size = bind_target(target);
    auto img = Image::create(size.x, size.y, ImageFormat::RGBA8);
    // Rows must be tightly packed to fit the image: a row of 3 pixels is 12 bytes, which an
    // alignment of 8 would pad to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, img->data_mut().data());
    img->flip_vertical(); // GL rows run bottom-up
    return img;
}

// ---------------------------------------------------------------- the view

PostParams GlRenderer::post_params(const Environment* env) const {
    PostParams pp;
    // Without an environment the defaults stand: exposure 1, with glow, adjustments and ambient
    // occlusion off.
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

// Builds the programs a view would need without drawing it, and returns how many were compiled. It
// collects the scene's materials and `extra`, then warms the surfaces and the sky for each output
// form the view may use.
uint32_t GlRenderer::warm_up(const ViewDesc& view, std::span<const Material* const> extra) {
    const uint32_t before = _dev.programs_compiled();
    const RenderScene* scene = view.world ? view.world->find_ext<RenderScene>() : nullptr;
    FrameData& frame = _ctx.frame;
    // Overwrites the shared frame, which render_view() rebuilds anyway. No output's history is
    // swapped in here, so warming up doesn't disturb any.
    build_frame(scene, view.camera, glm::max(view.size, glm::ivec2(1)), _settings, frame);
    const Environment* env = frame.environment;
    const bool sky =
        env && env->background == BackgroundMode::Sky && env->sky_material && env->sky_material->shader();
    const bool pano = sky && env->ambient_light_sky_contribution > 0.0f;
    // The variant bits a view can take: with and without the off-screen path's linear output when
    // decals may come and go, with and without the omni and spot lights in view.
    const bool post =
        GlPost::wanted(view_settings(view), post_params(env), _dev.is_mobile()) || _ctx.volumetric_on();
    std::vector<const Material*> materials(extra.begin(), extra.end());
    if (scene) {
        for (const MeshInstance3D* m : scene->meshes()) {
            if (!m->mesh()) continue;
            for (size_t i = 0; i < m->mesh()->surface_count(); ++i)
                materials.push_back(m->active_material(i).get());
        }
        for (const CPUParticles3D* ps : scene->particles()) {
            // An override replaces the materials of the mesh, so those are collected only when
            // there is none.
            if (ps->material_override)
                materials.push_back(ps->material_override.get());
            else if (ps->mesh)
                for (size_t i = 0; i < ps->mesh->surface_count(); ++i)
                    materials.push_back(ps->mesh->surface_material(i).get());
        }
    }
    // Sorting by address puts equal pointers side by side for unique(): A, B, A becomes A, A, B
    // and then A, B, so a shared material is warmed once per variant.
    std::sort(materials.begin(), materials.end());
    materials.erase(std::unique(materials.begin(), materials.end()), materials.end());
    // When nothing forces the off-screen path, both variants are warmed, since a single visible
    // decal makes render_view() switch to it. Otherwise only the second round runs.
    for (int hdr = 0; hdr < 2; ++hdr) {
        if (!hdr && post) continue; // always off-screen under these settings
        _ctx.hdr = hdr != 0;
        _ctx.pano_valid = pano;
        for (const Material* m : materials) _surfaces.warm_up(m);
        if (sky) _sky.warm_up(*env->sky_material->shader(), false, _ctx.hdr);
    }
    if (pano) _sky.warm_up(*env->sky_material->shader(), true, false);
    // The flags were set only to pick variants; they are put back so that they don't leak into the
    // next view.
    _ctx.hdr = false;
    _ctx.pano_valid = false;
    return _dev.programs_compiled() - before;
}

void GlRenderer::select_output(uint64_t key) {
    _ctx.output = &_outputs[key];
    // Stamped before the clean-up, so the current output is the most recent. Erasing others from
    // an unordered_map leaves the pointer in _ctx.output valid. The counter moves per view: with
    // three views a frame it advances by 240 in 80 frames.
    _ctx.output->used = ++_output_uses;
    // Outputs that stopped drawing give their atlases and depth copies back.
    drop_unused(_outputs, _output_uses, 240, [](GlOutputState& st) { gl_release_output(st); });
}

// A view with its own anti-aliasing takes MSAA and FXAA from it, and gives up TAA and render
// scaling; the remaining settings stay the renderer's.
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
        // Times are added up over all views of the frame. The front end is CPU work, so its mark
        // doesn't wait for the GPU.
        if (!_settings.measure_passes) return;
        if (pass != RenderPass::FrontEnd) glFinish();
        const auto now = std::chrono::steady_clock::now();
        _stats.pass_ms[size_t(pass)] += std::chrono::duration<float, std::milli>(now - clock_mark).count();
        clock_mark = now;
    };
    // Drains work queued before this view, which would otherwise be charged to its first timed
    // pass.
    if (_settings.measure_passes) glFinish();
    clock_mark = std::chrono::steady_clock::now();
    const uint64_t output = target ? target->serial() : 0;
    select_output(output);
    FrameData& frame = _ctx.frame;
    // Lends this output's history to the frame while it is built, then the second swap hands the
    // updated one back without copying. Without the pair, views of different outputs would mix
    // their histories. Afterwards the current history is in _ctx.output, not in the frame.
    std::swap(frame.history, _ctx.output->history);
    build_frame(scene, view.camera, size, _settings, frame);
    std::swap(frame.history, _ctx.output->history);
    mark(RenderPass::FrontEnd);
    ++_ctx.view_stamp;
    _stats.visible_objects += uint32_t(frame.opaque.size() + frame.transparent.size());
    _stats.culled_objects += frame.culled;
    const Environment* env = frame.environment;
    const bool sky =
        env && env->background == BackgroundMode::Sky && env->sky_material && env->sky_material->shader();

    if (frame.sun.shadows && _ctx.depth_program) _shadows.draw();
    // Cleared first so that a view without a panorama doesn't take over the previous view's flag.
    _ctx.pano_valid = false;
    if (sky && env->ambient_light_sky_contribution > 0.0f && view.camera) _sky.update_panorama(*env);
    mark(RenderPass::Shadows);

    // Bound only after the shadows and the panorama, so whatever framebuffer and viewport those
    // left behind is replaced.
    bind_target(target);
    GLint out_fbo = 0;
    // Must be read before _post.begin() binds the scene target; end() later writes the finished
    // picture into this framebuffer.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &out_fbo);
    const bool mobile = _dev.is_mobile();
    const PostParams pp = post_params(env);
    const RenderSettings vs = view_settings(view);
    // Decals need a depth they can copy, which the off-screen path guarantees.
    // So does the volumetric fog pass.
    const bool vfog = _ctx.volumetric_on();
    // Without a camera this stays false, so the view is cleared directly in its output.
    _ctx.hdr = view.camera && (GlPost::wanted(vs, pp, mobile) || !frame.decals.empty() || vfog);
    glm::ivec2 scene_size = size;
    if (_ctx.hdr) scene_size = _post.begin(output, size, vs);
    // For a perspective projection this is the height one pixel covers at distance 1: a 90 degree
    // vertical field of view has a factor of 1, so 1080 rows give 2 / 1080, about 0.00185. The
    // lower bound prevents a division by zero.
    _ctx.pixel_span = 2.0f / std::max(std::fabs(frame.camera.projection[1][1]) * float(scene_size.y), 1e-6f);
    const bool taa = _ctx.hdr && GlPost::taa_on(vs, mobile);
    if (!taa) _post.forget_history(output);
    TaaView taa_view;
    if (taa) {
        // Sub-pixel jitter of the projection; the history is kept per output.
        taa_view.view_projection = frame.camera.view_projection;
        // Converts pixels to clip units, which span 2 across the target: half a pixel at a width
        // of 1920 is 0.5 * 2 / 1920, about 0.00052. It uses the scene's size, not the output's,
        // since scene pixels are what gets jittered.
        const glm::vec2 j = _post.next_jitter() * 2.0f / glm::vec2(scene_size);
        glm::mat4 jitter(1.0f);
        // Applied after the projection, the translation is multiplied by w and divided out again,
        // so near and far points shift by the same fraction of a pixel.
        jitter[3] = glm::vec4(j.x, j.y, 0.0f, 1.0f);
        frame.camera.projection = jitter * frame.camera.projection;
        frame.camera.view_projection = frame.camera.projection * frame.camera.view;
    }
    // glClear obeys the scissor box and the write masks, so both are reset here and below; state
    // left by an earlier pass would otherwise leave parts uncleared.
    glDisable(GL_SCISSOR_TEST);
    Color clear = _settings.clear_color;
    if (env && env->background == BackgroundMode::Color)
        clear = env->background_color * env->background_energy;
    // The later choice wins: Transparent replaces the colour set so far, and a see-through target
    // clears to zero whatever the environment says.
    if (env && env->background == BackgroundMode::Transparent) clear = Color(0, 0, 0, 0);
    // A transparent target shows only what is drawn into it: no background, not even the sky
    // (a view model drawn from the world's own sky-lit scene).
    const bool see_through = target && target->transparent_background;
    if (see_through) clear = Color(0, 0, 0, 0);
    if (_ctx.hdr) {
        // The off-screen target holds linear light that the tone map scales by the exposure and
        // encodes for display: the clear colour is a display colour, shown as it is either way.
        const float exposure = env && env->tonemap_exposure > 0.0f ? env->tonemap_exposure : 1.0f;
        // Dividing by the exposure cancels the tone map's scaling: at exposure 2, a linear 0.5 is
        // stored as 0.25 and comes back as 0.5. Alpha is coverage, not light, so it is left alone.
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
    // Nothing needs resolving on this early return, since hdr is false without a camera.
    if (!view.camera) return;
    _prepass.draw();
    mark(RenderPass::Prepass);
    _surfaces.draw_opaque();
    // Testing hdr first matters: _post has a current view only after begin(), and
    // shades_per_pixel() reads through that pointer.
    const bool per_pixel = _ctx.hdr && _post.shades_per_pixel();
    if (per_pixel) {
        // The multisampled target is now bound and freshly cleared, so the opaque surfaces have to
        // be drawn into it before the effects, sky and transparent surfaces follow.
        const GLint cover_vp = _post.begin_cover();
        if (cover_vp >= 0) _surfaces.cover_opaque(cover_vp);
    }
    mark(RenderPass::Opaque);
    GlEffectsView ev;
    ev.output = output;
    ev.scene_size = scene_size;
    ev.post = &pp;
    ev.taa = taa;
    ev.volumetric_fog = vfog;
    ev.unjittered_view_projection = taa_view.view_projection;
    if (per_pixel) ev.finished_depth = _post.pixel_depth(); // the shaded pixels' own
    const GlEffectsResult fx = _effects.draw(ev);
    if (taa) taa_view.velocity = fx.motion;
    // Drawn after the opaque surfaces but before the transparent ones, which need the sky behind
    // them to blend with.
    if (sky && !see_through) _sky.draw(*env);
    mark(RenderPass::Effects);
    _surfaces.draw_transparent();
    mark(RenderPass::Transparent);
    if (_ctx.hdr) {
        taa_view.depth = fx.depth;
        const uint32_t calls = _post.end(GLuint(out_fbo), vs, pp, taa ? &taa_view : nullptr);
        _stats.draw_calls += calls;
        // The next view's shadows and panorama run before the flag is decided again, so it must
        // not stay set.
        _ctx.hdr = false;
    }
    mark(RenderPass::Post);
    _stats.programs_compiled = _dev.programs_compiled() - _compiled_at_frame_start;
}

} // namespace

// Returns null when the depth program could not be built, so the caller has to check. A GL context
// must be current, since the constructor already creates GL objects.
std::unique_ptr<Renderer> Renderer::create_gl(GlProfile profile) {
    auto r = std::make_unique<GlRenderer>(profile);
    if (!r->ok()) {
        log_error("render: the GL backend could not build its programs");
        return nullptr;
    }
    return r;
}

} // namespace engine
