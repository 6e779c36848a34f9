/*
 * Lists the decal in its world's RenderScene while it is in the tree. The world is held weakly, so
 * leaving removes it from the one it joined, if that still exists.
 */
#include "engine/render/decal.h"

#include "engine/render/render_scene.h"

namespace engine {

Decal::Decal() : Node3D("Decal") {}
Decal::Decal(std::string name) : Node3D(std::move(name)) {}
Decal::~Decal() = default;

void Decal::engine_enter_tree() {
    Node3D::engine_enter_tree();
    if (auto w = world_of(this)) {
        w->ext<RenderScene>().add_decal(this);
        _registered = w;
    }
}

void Decal::engine_exit_tree() {
    if (auto w = _registered.lock()) w->ext<RenderScene>().remove_decal(this);
    _registered.reset();
    Node3D::engine_exit_tree();
}

} // namespace engine
