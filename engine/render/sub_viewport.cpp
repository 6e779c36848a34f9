/*
 * Keeps a render target the same size as its viewport and decides, through take_update, whether a
 * frame should draw it.
 */
#include "engine/render/sub_viewport.h"

namespace engine {

SubViewport::SubViewport() : SubViewport("SubViewport") {}

SubViewport::SubViewport(std::string name)
    : Viewport(std::move(name)), _target(RenderTarget::create(size())) {
    // The base is constructed before _target, so size() is already usable above; later changes
    // arrive through this signal.
    size_changed.connect(this, [this] { _on_size_changed(); });
}

SubViewport::~SubViewport() = default;

void SubViewport::_on_size_changed() {
    _target->set_size(size());
}

// Changes state when it answers, so call it once per drawing decision. A disabled viewport returns
// before the switch, which leaves a pending Once for when it is enabled again.
bool SubViewport::take_update() {
    if (!render_enabled) return false;
    switch (update_mode) {
    case SubViewportUpdate::Disabled:
        return false;
    case SubViewportUpdate::Once:
        update_mode = SubViewportUpdate::Disabled;
        return true;
    case SubViewportUpdate::Always:
        return true;
    }
    return false;
}

} // namespace engine
