/*
 * Connects a mesh, its material overrides and its visibility layers to the world's RenderScene.
 * The node registers itself on entering the tree and withdraws on leaving, remembering the world
 * it joined in between. The override list follows the mesh's surface count, and material lookup
 * falls from the node to the surface to the mesh.
 */
#include "engine/render/mesh_instance_3d.h"

#include "engine/render/render_scene.h"
#include "engine/scene/world3d.h"

namespace engine {

MeshInstance3D::MeshInstance3D() : Node3D("MeshInstance3D") {}
MeshInstance3D::MeshInstance3D(std::string name) : Node3D(std::move(name)) {}
MeshInstance3D::~MeshInstance3D() = default;

void MeshInstance3D::set_mesh(std::shared_ptr<Mesh> mesh) {
    _mesh = std::move(mesh);
    // Overrides stay with their index when the mesh is swapped: going from 3 surfaces to 2 keeps
    // the first two. A null mesh drops them all.
    _surface_overrides.resize(_mesh ? _mesh->surface_count() : 0);
}

std::shared_ptr<Material> MeshInstance3D::surface_override_material(size_t i) const {
    return i < _surface_overrides.size() ? _surface_overrides[i] : nullptr;
}

void MeshInstance3D::set_surface_override_material(size_t i, std::shared_ptr<Material> m) {
    // The mesh may have gained surfaces since set_mesh, so the list catches up here before the
    // index is checked.
    if (_mesh && _surface_overrides.size() < _mesh->surface_count())
        _surface_overrides.resize(_mesh->surface_count());
    if (i < _surface_overrides.size()) _surface_overrides[i] = std::move(m);
}

std::shared_ptr<Material> MeshInstance3D::active_material(size_t i) const {
    if (_material_override) return _material_override;
    if (auto m = surface_override_material(i)) return m;
    return _mesh ? _mesh->surface_material(i) : nullptr;
}

void MeshInstance3D::set_layer_enabled(int layer, bool on) {
    if (layer < 1 || layer > 32) return;
    // Layers count from 1: layer 3 is bit value 4, and layer 32 is the top bit, which is why the
    // shifted 1 is unsigned.
    const uint32_t bit = 1u << (layer - 1);
    _layers = on ? (_layers | bit) : (_layers & ~bit);
}

Aabb MeshInstance3D::aabb() const {
    return _mesh ? _mesh->aabb() : Aabb();
}
Aabb MeshInstance3D::global_aabb() const {
    return aabb().transformed(global_transform());
}

bool MeshInstance3D::set_property(std::string_view name, const Variant& value) {
    if (name == "layers" && value.is_number()) {
        set_layers(uint32_t(value.as_int()));
        return true;
    }
    if (name == "cast_shadow" && value.is_bool()) {
        set_cast_shadow(value.as_bool());
        return true;
    }
    // A known name with a value of the wrong type also ends up here.
    return Node3D::set_property(name, value);
}

void MeshInstance3D::engine_enter_tree() {
    Node3D::engine_enter_tree();
    if (auto w = world_of(this)) {
        w->ext<RenderScene>().add_mesh(this);
        // Held weakly, so the node does not keep its world alive.
        _registered = w;
    }
}

void MeshInstance3D::engine_exit_tree() {
    // Uses the remembered world, not a new lookup, so the node leaves the same scene it joined.
    // The scene was given a plain pointer and the destructor does not withdraw it, so this step
    // must run before the node goes away.
    if (auto w = _registered.lock()) w->ext<RenderScene>().remove_mesh(this);
    _registered.reset();
    Node3D::engine_exit_tree();
}

} // namespace engine
