/*
 * Turns viewports and canvas layers into backend calls, and supplies a backend that counts work
 * without drawing. render_frame goes through render_viewport and ends in the virtual render_view
 * and draw_canvas. The null backend answers those by running build_frame or the tessellator and
 * adding the resulting list sizes to _stats, which begin_frame clears.
 */
#include "engine/render/renderer.h"

#include "engine/render/camera_3d.h"
#include "engine/render/canvas_tessellator.h"
#include "engine/render/environment.h"
#include "engine/render/render_frontend.h"
#include "engine/render/render_scene.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/viewport.h"

#include <algorithm>
#include <vector>

namespace engine {

Renderer::~Renderer() = default;

void Renderer::render_viewport(Viewport& vp, RenderTarget* target) {
    if (!vp.render_enabled) return;
    ViewDesc v;
    v.world = vp.world_3d();
    // Null when there is no current camera or it is not a Camera3D; the front end accepts that and
    // leaves just the background.
    v.camera = dynamic_cast<const Camera3D*>(vp.current_camera());
    v.size = target ? target->size() : vp.size();
    // Points into the sub-viewport, so the description must not outlive it; for other viewports it
    // stays null and the renderer's settings apply.
    if (const auto* sub = dynamic_cast<const SubViewport*>(&vp)) v.antialiasing = &sub->antialiasing;
    render_view(v, target);
}

uint32_t Renderer::warm_up(Viewport& vp, std::span<const Material* const> extra) {
    ViewDesc v;
    v.world = vp.world_3d();
    v.camera = dynamic_cast<const Camera3D*>(vp.current_camera());
    v.size = vp.size();
    if (const auto* sub = dynamic_cast<const SubViewport*>(&vp)) v.antialiasing = &sub->antialiasing;
    return warm_up(v, extra);
}

void Renderer::render_frame(Viewport& root, std::span<const CanvasLayerRef> layers) {
    // Sub-viewports first, deepest first, so a view may show another one's texture.
    std::vector<SubViewport*> subs;
    root.collect_of_type<SubViewport>(subs);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if ((*it)->take_update()) render_viewport(**it, (*it)->render_target().get());
    if (root.render_enabled) {
        render_viewport(root, nullptr);
    } else {
        // The window's own 3D is off (a sub-viewport shows the world instead): a view without a
        // world or camera just clears it, so the canvas never draws over a stale image.
        ViewDesc cleared;
        cleared.size = _window_size;
        render_view(cleared, nullptr);
    }
    std::vector<CanvasLayerRef> sorted(layers.begin(), layers.end());
    // Sorts a copy, as the span is read-only. Stability keeps equal orders as passed: orders 1, 0,
    // 1 draw as the second layer, then the first, then the third.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CanvasLayerRef& a, const CanvasLayerRef& b) { return a.order < b.order; });
    for (const auto& l : sorted)
        if (l.canvas) draw_canvas(*l.canvas, nullptr);
}

bool Renderer::save_screenshot(const std::string& path, RenderTarget* target) {
    // A backend without pixels returns null here, so the result is false and no file is written.
    auto img = read_pixels(target);
    return img && img->save_png(path);
}

namespace {

// Runs the front end and counts what the GL backend would submit.
class NullRenderer final : public Renderer {
public:
    bool is_null() const override { return true; }
    GlProfile profile() const override { return GlProfile::Desktop; }
    void begin_frame() override { _stats = {}; }

    void render_view(const ViewDesc& view, RenderTarget*) override {
        const RenderScene* scene = view.world ? view.world->find_ext<RenderScene>() : nullptr;
        // _frame is a member because build_frame keeps its shadow history there between calls.
        build_frame(scene, view.camera, view.size, _settings, _frame);
        const Environment* env = _frame.environment;
        if (env && env->background == BackgroundMode::Sky && env->sky_material) ++_stats.draw_calls;
        if (_frame.sun.shadows)
            for (int c = 0; c < _frame.sun.cascade_count; ++c) {
                // A group is one instanced call, yet each item in it submits its own triangles:
                // three casters of 100 triangles in one group add 1 call and 300 triangles.
                _stats.shadow_draw_calls +=
                    uint32_t(_frame.caster_groups[c].size() + _frame.dynamic_caster_groups[c].size());
                for (const auto& it : _frame.casters[c]) _stats.triangles += it.triangles;
                for (const auto& it : _frame.dynamic_casters[c]) _stats.triangles += it.triangles;
            }
        _stats.draw_calls += _stats.shadow_draw_calls;
        // Transparent items and decals are not grouped, so each costs a call.
        _stats.draw_calls += uint32_t(_frame.prepass_groups.size() + _frame.opaque_groups.size() +
                                      _frame.transparent.size() + _frame.decals.size());
        // A surface in the pre-pass is submitted again when shaded, so its triangles count in both
        // passes, while visible_objects leaves the pre-pass out to count it once.
        for (const auto& it : _frame.prepass) _stats.triangles += it.triangles;
        for (const auto& it : _frame.opaque) _stats.triangles += it.triangles;
        for (const auto& it : _frame.transparent) _stats.triangles += it.triangles;
        _stats.visible_objects += uint32_t(_frame.opaque.size() + _frame.transparent.size());
        _stats.culled_objects += _frame.culled;
    }

    void draw_canvas(const Canvas& canvas, RenderTarget* target) override {
        const glm::ivec2 size = target ? target->size() : _window_size;
        tessellate_canvas(canvas, glm::vec2(size), _geometry);
        _stats.canvas_draw_calls += uint32_t(_geometry.batches.size());
        _stats.draw_calls += uint32_t(_geometry.batches.size());
        // The tessellated vertices form a plain triangle list, three per triangle: 12 vertices
        // count as 4.
        _stats.triangles += uint32_t(_geometry.vertices.size() / 3);
    }

    std::shared_ptr<Image> read_pixels(RenderTarget*) override { return nullptr; }
    uint32_t warm_up(const ViewDesc&, std::span<const Material* const>) override { return 0; }

private:
    FrameData _frame;
    CanvasGeometry _geometry;
};

} // namespace

std::unique_ptr<Renderer> Renderer::create_null() {
    return std::make_unique<NullRenderer>();
}

} // namespace engine
