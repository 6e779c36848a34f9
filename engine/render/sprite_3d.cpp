/*
 * Draws a texture on a quad by configuring the mesh and material that the MeshInstance3D base
 * displays. The constructor attaches both once; later setters change them in place, and those
 * affecting size go through _rebuild.
 */
#include "engine/render/sprite_3d.h"

#include <algorithm>

namespace engine {

Sprite3D::Sprite3D() : Sprite3D("Sprite3D") {}

Sprite3D::Sprite3D(std::string name) : MeshInstance3D(std::move(name)) {
    _material->shading = ShadingMode::Unshaded;
    _material->transparency = Transparency::AlphaBlend;
    _material->cull = CullMode::Disabled;
    _material->billboard_keep_scale = true;
    _material->fog_disabled = true;
    set_mesh(_quad);
    set_material_override(_material);
    set_cast_shadow(false);
}

void Sprite3D::set_texture(std::shared_ptr<Texture> t) {
    _texture = std::move(t);
    _material->albedo_texture = _texture;
    _rebuild();
}

// The lower bound keeps a zero or negative argument from collapsing or mirroring the quad.
void Sprite3D::set_pixel_size(float metres) {
    _pixel_size = std::max(metres, 1e-5f);
    _rebuild();
}

// Overwrites any mode set through set_billboard_mode, so FixedY is lost even when on is true.
void Sprite3D::set_billboard(bool on) {
    _material->billboard = on ? BillboardMode::Enabled : BillboardMode::Disabled;
}

// An 8x8 texture at 0.01 gives a 0.08 by 0.08 quad. Without a texture the size falls to the 1e-4
// minimum rather than zero.
void Sprite3D::_rebuild() {
    const glm::vec2 px = _texture ? glm::vec2(_texture->width(), _texture->height()) : glm::vec2(0.0f);
    _quad->set_size(glm::max(px * _pixel_size, glm::vec2(1e-4f)));
}

} // namespace engine
