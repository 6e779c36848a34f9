// MeshInstance3D: draws a mesh at the node's (interpolated) transform.
//
// Material resolution per surface: the node's material_override, else the surface override,
// else the mesh's own surface material, else a default white lit material.
#pragma once

#include "engine/render/aabb.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/node3d.h"

#include <memory>
#include <vector>

namespace engine {

class MeshInstance3D : public Node3D {
public:
    MeshInstance3D();
    explicit MeshInstance3D(std::string name);
    ~MeshInstance3D() override;
    const char* type_name() const override { return "MeshInstance3D"; }

    const std::shared_ptr<Mesh>& mesh() const { return _mesh; }
    void set_mesh(std::shared_ptr<Mesh> mesh);

    const std::shared_ptr<Material>& material_override() const { return _material_override; }
    void set_material_override(std::shared_ptr<Material> m) { _material_override = std::move(m); }
    // Per-surface overrides; an index past the mesh's surfaces is ignored (get gives nullptr).
    std::shared_ptr<Material> surface_override_material(size_t surface) const;
    void set_surface_override_material(size_t surface, std::shared_ptr<Material> m);
    size_t surface_override_material_count() const { return _surface_overrides.size(); }
    // The material drawn on a surface after the resolution above (nullptr = the default).
    std::shared_ptr<Material> active_material(size_t surface) const;

    uint32_t layers() const {
        return _layers;
    } // visual layers; drawn by cameras whose cull mask shares a bit
    void set_layers(uint32_t mask) { _layers = mask; }
    bool layer_enabled(int layer) const { return layer >= 1 && layer <= 32 && (_layers >> (layer - 1)) & 1u; }
    void set_layer_enabled(int layer, bool on);

    bool cast_shadow() const { return _cast_shadow; }
    void set_cast_shadow(bool on) { _cast_shadow = on; }

    // Drawn only while the camera is between begin and end metres from the node (end 0 = no limit).
    float visibility_range_begin = 0.0f;
    float visibility_range_end = 0.0f;

    // Mesh bounds in local and world space (empty box without a mesh).
    Aabb aabb() const;
    Aabb global_aabb() const;

    bool set_property(std::string_view name, const Variant& value) override;

protected:
    void engine_enter_tree() override;
    void engine_exit_tree() override;

private:
    std::shared_ptr<Mesh> _mesh;
    std::shared_ptr<Material> _material_override;
    std::vector<std::shared_ptr<Material>> _surface_overrides;
    uint32_t _layers = 1;
    bool _cast_shadow = true;
    std::weak_ptr<World3D> _registered;
};

} // namespace engine
