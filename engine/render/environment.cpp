/*
 * Lists the node in its world's RenderScene from entering the tree until leaving it. The joined
 * world is kept as a weak pointer, so removal goes to that same world and is skipped once it is
 * gone.
 */
#include "engine/render/environment.h"

#include "engine/render/render_scene.h"
#include "engine/scene/viewport.h"

namespace engine {

WorldEnvironment::WorldEnvironment() : Node("WorldEnvironment") {}
WorldEnvironment::WorldEnvironment(std::string name) : Node(std::move(name)) {}
WorldEnvironment::~WorldEnvironment() = default;

void WorldEnvironment::engine_enter_tree() {
    Node::engine_enter_tree();
    if (auto w = world_of(this)) {
        w->ext<RenderScene>().add_environment(this);
        _registered = w;
    }
}

void WorldEnvironment::engine_exit_tree() {
    if (auto w = _registered.lock()) w->ext<RenderScene>().remove_environment(this);
    _registered.reset();
    Node::engine_exit_tree();
}

} // namespace engine
