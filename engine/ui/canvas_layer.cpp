#include "engine/ui/canvas_layer.h"

#include "engine/ui/canvas_item.h"
#include "engine/ui/style_generation.h"

namespace engine {

CanvasLayer::CanvasLayer() : Node("CanvasLayer") {}
CanvasLayer::CanvasLayer(std::string name, int layer) : Node(std::move(name)), _layer(layer) {}

void CanvasLayer::set_layer(int layer) {
    _layer = layer;
}

void CanvasLayer::set_visible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    visibility_changed.emit();
    // The items under it change their visibility in the tree with it (a hidden control lets go of
    // hover and capture; a hidden view stops drawing).
    for (const auto& c : children())
        if (auto* ci = dynamic_cast<CanvasItem*>(c.get()); ci && ci->is_visible())
            ci->_propagate_visibility_changed();
}

Transform2D CanvasLayer::transform() const {
    return Transform2D::translation(_offset) * Transform2D::scaling(_scale);
}

} // namespace engine
