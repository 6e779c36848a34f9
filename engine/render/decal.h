// Decal: a texture projected onto whatever lies inside a box, along the box's local -y.
//
// The texture covers the box's x (u) and z (v) extent; surfaces whose normal turns away from the
// decal's +y fade out past normal_fade (0 = no fade, 1 = only surfaces facing straight up the
// projection). The decal is lit by the sun (without its shadows) and the ambient light.
// cull_mask: the visual layers it paints. Opaque surfaces mark their layers in stencil, and the
// decal shows only on surfaces that share a layer with it (and only for cameras whose cull mask
// does). Layers 1-7 are told apart; layers 8-20 share one mark, so a decal on any of them paints
// surfaces on all of them.
#pragma once

#include "engine/core/color.h"
#include "engine/render/texture.h"
#include "engine/scene/node3d.h"

#include <memory>

namespace engine {

class Decal : public Node3D {
public:
    Decal();
    explicit Decal(std::string name);
    ~Decal() override;
    const char* type_name() const override { return "Decal"; }

    glm::vec3 size{2.0f, 2.0f, 2.0f}; // metres; the box is centred on the node
    std::shared_ptr<Texture> texture_albedo;
    Color modulate{1, 1, 1, 1}; // tint and opacity (tweening modulate.a fades the decal)
    float normal_fade = 0.0f;   // 0..1
    uint32_t cull_mask = 0xFFFFFu;

protected:
    void engine_enter_tree() override;
    void engine_exit_tree() override;

private:
    std::weak_ptr<World3D> _registered;
};

} // namespace engine
