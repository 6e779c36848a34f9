/*
 * Finds the World3D a viewport shows and registers an owned world with the tree. A viewport
 * without its own world asks the nearest Viewport above it, which may ask further up in turn; with
 * no owner on the way the result is null. Registration follows entering and leaving the tree.
 */
#include "engine/scene/viewport.h"

#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"

namespace engine {

Viewport::Viewport() : Node("Viewport") {}
Viewport::Viewport(std::string name) : Node(std::move(name)) {}
Viewport::~Viewport() = default;

World3D* Viewport::world_3d() const {
    return world_3d_shared().get();
}

std::shared_ptr<World3D> Viewport::world_3d_shared() const {
    if (_own_world) return _own_world;
    for (Node* p = parent(); p; p = p->parent())
        if (auto* v = dynamic_cast<Viewport*>(p)) return v->world_3d_shared();
    return nullptr;
}

void Viewport::set_own_world_3d(bool own) {
    if (own == (_own_world != nullptr)) return;
    // Must come before the assignment below, which gives up this viewport's reference and may
    // destroy the old world.
    if (tree() && _own_world) tree()->unregister_world(_own_world.get());
    _own_world = own ? std::make_shared<World3D>() : nullptr;
    if (tree() && _own_world) tree()->register_world(_own_world);
}

Node3D* Viewport::current_camera() const {
    return _camera.get();
}
void Viewport::set_current_camera(Node3D* camera) {
    _camera = WeakRef<Node3D>(camera);
}

void Viewport::set_size(glm::ivec2 s) {
    if (s == _size) return;
    _size = s;
    size_changed.emit();
}

void Viewport::engine_enter_tree() {
    Node::engine_enter_tree();
    if (_own_world) tree()->register_world(_own_world);
}

void Viewport::engine_exit_tree() {
    if (_own_world && tree()) tree()->unregister_world(_own_world.get());
    Node::engine_exit_tree();
}

} // namespace engine
