/*
 * Builds an off-screen view as a child of the control and draws its texture over the control's
 * whole area. refresh() works out what on_draw() needs (view size, sampling, material parameters
 * and whether the material applies), stores it and asks for a redraw. It runs on entering the tree
 * and again from the signals connected there, so on_draw() only reads stored state.
 */
#include "game/interface/scaled_view.h"

#include "engine/core/log.h"
#include "engine/render/camera_3d.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game.h"

#include <algorithm>
#include <cmath>

namespace orvel {

namespace {

// Loaded once per run; a missing file leaves the material without a shader (drawn plain).
std::shared_ptr<engine::Shader> post_shader() {
    // The lambda runs on the first call only, so a failed load is remembered as null and warned
    // about once, not once per view.
    static const std::shared_ptr<engine::Shader> s = [] {
        auto sh = engine::Shader::load(ScaledView::SHADER_PATH);
        if (!sh) engine::log_warn("ScaledView: no post-view shader, the view is drawn without it");
        return sh;
    }();
    return s;
}

} // namespace

ScaledView::ScaledView(bool with_camera) : engine::Control("ScaledView") {
    set_anchors_preset(engine::LayoutPreset::FullRect);
    set_mouse_filter(engine::MouseFilter::Ignore);
    // The tree owns the view and the camera; the members are weak references, so the accessors
    // give null after either is freed and callers must check.
    auto* vp = add_new<engine::SubViewport>("View");
    vp->update_mode = engine::SubViewportUpdate::Always;
    _viewport = vp;
    if (with_camera) _camera = vp->add_new<engine::Camera3D>("Camera");
    _post = engine::ShaderMaterial::create(post_shader());
    _post->set_parameter("sharpness", 0.0f);
    _post->set_parameter("vignette", 0.0f);
}

ScaledView::~ScaledView() = default;

engine::SubViewport* ScaledView::viewport() const {
    return _viewport.get();
}

engine::Camera3D* ScaledView::camera() const {
    return _camera.get();
}

glm::ivec2 ScaledView::view_size(glm::ivec2 window, float view_scale) {
    // Each axis is clamped by itself, so a small window changes its proportions: 200 x 100 at 0.5
    // gives 100 x 64, as the 50 is raised to MIN_SIZE. A window size of 0 still gives 64.
    auto axis = [view_scale](int px) { return std::max(MIN_SIZE, int(std::floor(double(px) * view_scale))); };
    return {axis(window.x), axis(window.y)};
}

void ScaledView::on_enter_tree() {
    if (auto* cam = _camera.get()) cam->make_current();
    // A control can leave the tree and enter it again; connecting each time would make one event
    // run refresh() several times.
    if (!_subscribed) {
        _subscribed = true;
        tree()->root()->size_changed.connect(this, [this] { refresh(); });
        if (Game* g = Game::current()) g->settings_changed.connect(this, [this] { refresh(); });
    }
    refresh();
}

void ScaledView::refresh() {
    engine::SubViewport* vp = viewport();
    if (!vp) return;
    const Game* g = Game::current();
    const PlatformSettings pushed = g ? g->last_pushed() : PlatformSettings{};
    const glm::ivec2 window = tree() ? tree()->root()->size() : vp->size();
    vp->set_size(view_size(window, pushed.view_scale));

    _sampling = g && g->sharp_upscale ? engine::CanvasFilter::Nearest : engine::CanvasFilter::Linear;
    // The shader-drawn picture samples as the texture says, so the texture carries the choice too.
    if (const auto& tex = vp->texture())
        tex->set_filter(_sampling == engine::CanvasFilter::Nearest ? engine::TextureFilter::Nearest
                                                                   : engine::TextureFilter::Linear);

    const double sharpness = g ? g->sharpness : 0.0, vignette = g ? g->vignette : 0.0;
    _post->set_parameter("sharpness", float(sharpness / 100.0));
    _post->set_parameter("vignette", float(vignette / 100.0));
    _post_applied = sharpness > 0.0 || vignette > 0.0;

    _msaa = pushed.render.msaa;
    _fxaa = pushed.render.fxaa;
    vp->antialiasing = {_msaa, _fxaa};
    queue_redraw();
}

void ScaledView::on_draw() {
    engine::SubViewport* vp = viewport();
    if (!vp || !vp->texture()) return;
    const engine::Rect2 rect({0, 0}, size());
    if (_post_applied)
        canvas().draw_shader_rect(rect, _post, {1, 1, 1, 1}, vp->texture());
    else
        draw_texture_rect(vp->texture(), rect, {1, 1, 1, 1}, _sampling);
}

} // namespace orvel
