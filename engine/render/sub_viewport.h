// SubViewport: a viewport drawn into its own render target, shown elsewhere through texture().
//
// It shares the 3D world of the viewport above it unless set_own_world_3d(true) gives it one, and
// has its own current camera (the first Camera3D that enters below it). Renderer::render_frame
// draws every enabled sub-viewport in the tree before the main view, deepest first, so a
// sub-viewport may show another one's texture.
#pragma once

#include "engine/render/render_target.h"
#include "engine/render/renderer.h"
#include "engine/scene/viewport.h"

#include <memory>

namespace engine {

enum class SubViewportUpdate : uint8_t {
    Disabled, // never drawn; the texture keeps its last image
    Once,     // drawn on the next frame, then Disabled
    Always,   // drawn every frame while render_enabled
};

class SubViewport : public Viewport {
public:
    SubViewport();
    explicit SubViewport(std::string name);
    ~SubViewport() override;
    const char* type_name() const override { return "SubViewport"; }

    // The colour result; valid once drawn (a render-target texture, stored bottom-up: the canvas
    // flips it when drawing).
    const std::shared_ptr<Texture>& texture() const { return _target->texture(); }
    const std::shared_ptr<RenderTarget>& render_target() const { return _target; }

    SubViewportUpdate update_mode = SubViewportUpdate::Always;
    // Its own MSAA and FXAA (off by default, whatever the window uses); drawn at its own size,
    // without the window's render scale or TAA.
    ViewAntialiasing antialiasing;
    void set_transparent_background(bool on) { _target->transparent_background = on; }
    bool transparent_background() const { return _target->transparent_background; }

    // Whether the renderer should draw it this frame (consumes a Once).
    bool take_update();

private:
    void _on_size_changed();
    std::shared_ptr<RenderTarget> _target;
};

} // namespace engine
