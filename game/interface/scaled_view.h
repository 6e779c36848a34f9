// ScaledView: a full-screen control showing a 3D view rendered off screen at a reduced
// resolution, stretched over the window and finished by the post-view shader (sharpening and a
// vignette).
//
// The phone renderer shows the whole match through one (the window's own 3D drawing switched
// off, the view's camera following the player's); the main menu shows its backdrop world through
// one built without a camera, the world bringing its own.
//
// The off-screen view (viewport()) is a child of the control, redrawn every frame. It shows the
// window's 3D world unless the caller gives it a world of its own. Sounds of that world are heard
// from the current camera of the viewport their player lives in, which is the view's camera for a
// world of its own.
//
// Sizing and look follow what Game's apply_settings pushed last (Game::last_pushed) and Game's
// settings, redone on entering the tree, on every window resize and on every settings_changed:
//   - view size = window size x the pushed view_scale (render_scale within 0.4..1), each axis
//     floored and at least 64;
//   - nearest sampling when sharp_upscale is on, else linear;
//   - the post material ("sharpness" and "vignette", Game's percentages / 100) only while either
//     is above 0; otherwise the picture is drawn as rendered;
//   - the window's pushed MSAA and FXAA modes, given to the view (a sub-viewport has none of its
//     own unless told).
// Omni and spot lights cast no shadows in this renderer, so the view has no shadow atlas of its own.
// Without a running Game the view is full size, smooth and without post material.
//
// The control lets every pointer event through to what lies beneath. Main thread only.
#pragma once

#include "engine/core/object.h"
#include "engine/render/canvas.h"
#include "engine/ui/control.h"

#include <glm/vec2.hpp>
#include <memory>
#include <string_view>

namespace engine {
class Camera3D;
class ShaderMaterial;
class SubViewport;
} // namespace engine

namespace orvel {

class ScaledView : public engine::Control {
public:
    static constexpr int MIN_SIZE = 64; // pixels per axis
    static constexpr std::string_view SHADER_PATH = "shaders/post_view.glsl";

    explicit ScaledView(bool with_camera = true);
    ~ScaledView() override;
    const char* type_name() const override { return "ScaledView"; }

    // The off-screen view; null only if someone freed it.
    engine::SubViewport* viewport() const;
    // The view's own camera (its current camera), or null when built without one.
    engine::Camera3D* camera() const;
    // This control's post material, whether or not it is applied now.
    const std::shared_ptr<engine::ShaderMaterial>& post_material() const { return _post; }
    bool post_applied() const { return _post_applied; }
    engine::CanvasFilter sampling() const { return _sampling; }
    // The window's anti-aliasing modes the view took over: MSAA samples (0, 2, 4) and FXAA.
    int msaa() const { return _msaa; }
    bool fxaa() const { return _fxaa; }

    // The view's pixel size for a window size and a view scale.
    static glm::ivec2 view_size(glm::ivec2 window, float view_scale);
    // Brings size, sampling and post material up to date (runs by itself on the events above).
    void refresh();

protected:
    void on_enter_tree() override;
    void on_draw() override;
    void on_resized() override { queue_redraw(); }

private:
    engine::WeakRef<engine::SubViewport> _viewport;
    engine::WeakRef<engine::Camera3D> _camera;
    std::shared_ptr<engine::ShaderMaterial> _post;
    bool _post_applied = false;
    engine::CanvasFilter _sampling = engine::CanvasFilter::Linear;
    int _msaa = 0;
    bool _fxaa = false;
    bool _subscribed = false;
};

} // namespace orvel
