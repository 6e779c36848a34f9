// Sprite3D: an image on a quad in the world, the hook for 3D text labels and 8x8 pickups.
//
// The quad is texture-sized times pixel_size metres, centred on the node, facing +z (or the camera
// when billboard is on, keeping the node's scale and roll; FixedY turns it about the vertical
// only). It is unshaded and alpha blended. Text comes in as an image: Label3D (engine/ui) lays out
// and rasterises the label, outline included, and hands the result over with set_texture.
#pragma once

#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"

namespace engine {

class Sprite3D : public MeshInstance3D {
public:
    Sprite3D();
    explicit Sprite3D(std::string name);
    const char* type_name() const override { return "Sprite3D"; }

    const std::shared_ptr<Texture>& texture() const { return _texture; }
    void set_texture(std::shared_ptr<Texture> t);
    float pixel_size() const { return _pixel_size; }
    void set_pixel_size(float metres); // per texture pixel; default 0.01
    void set_billboard(bool on);       // Enabled or Disabled
    bool billboard() const { return _material->billboard != BillboardMode::Disabled; }
    void set_billboard_mode(BillboardMode mode) { _material->billboard = mode; }
    BillboardMode billboard_mode() const { return _material->billboard; }
    void set_no_depth_test(bool on) { _material->no_depth_test = on; }
    void set_modulate(const Color& c) { _material->albedo_color = c; }
    Color modulate() const { return _material->albedo_color; }
    void set_filter(TextureFilter f) { _material->texture_filter = f; }
    // The material drawn (shared by nothing else); tween its albedo alpha to fade the sprite.
    const std::shared_ptr<StandardMaterial3D>& sprite_material() const { return _material; }

private:
    void _rebuild();
    std::shared_ptr<Texture> _texture;
    std::shared_ptr<QuadMesh> _quad = QuadMesh::create();
    std::shared_ptr<StandardMaterial3D> _material = StandardMaterial3D::create();
    float _pixel_size = 0.01f;
};

} // namespace engine
