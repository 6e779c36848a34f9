// CanvasLayer: an ordered canvas of its own. Layers are drawn over the 3D view in ascending
// `layer` order (the viewport's own canvas is layer 0); equal layers keep tree order. Input
// reaches the top-most layer first.
#pragma once

#include "engine/render/math_2d.h"
#include "engine/scene/node.h"

namespace engine {

class CanvasLayer : public Node {
public:
    CanvasLayer();
    explicit CanvasLayer(std::string name, int layer = 1);
    const char* type_name() const override { return "CanvasLayer"; }

    void set_layer(int layer);
    int layer() const { return _layer; }
    void set_visible(bool visible);
    bool is_visible() const { return _visible; }
    // Layer space to canvas units (before the content scale).
    void set_offset(glm::vec2 offset) { _offset = offset; }
    glm::vec2 offset() const { return _offset; }
    void set_scale(glm::vec2 scale) { _scale = scale; }
    glm::vec2 scale() const { return _scale; }
    Transform2D transform() const;

    Signal<> visibility_changed;

private:
    int _layer = 1;
    bool _visible = true;
    glm::vec2 _offset{0.0f};
    glm::vec2 _scale{1.0f};
};

} // namespace engine
