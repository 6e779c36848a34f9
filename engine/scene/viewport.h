// Viewport: a node that shows a 3D world through its current camera, plus the canvas drawn over it.
//
// The tree's root is a Viewport with its own world. A sub-viewport (the render module's SubViewport)
// either shares the world of the viewport above it or owns one. The current camera is any Node3D
// the render module's Camera3D registers; the audio module uses it as the listener.
#pragma once

#include "engine/scene/node.h"
#include "engine/scene/world3d.h"

#include <functional>
#include <memory>

namespace engine {

class Node3D;

class Viewport : public Node {
public:
    Viewport();
    explicit Viewport(std::string name);
    ~Viewport() override;
    const char* type_name() const override { return "Viewport"; }

    // The world drawn here: own when set, else the parent viewport's.
    World3D* world_3d() const;
    std::shared_ptr<World3D> world_3d_shared() const;
    // True gives this viewport a world of its own (created now); false shares the parent's.
    void set_own_world_3d(bool own);
    bool has_own_world_3d() const { return _own_world != nullptr; }
    void set_world_3d(std::shared_ptr<World3D> world) { _own_world = std::move(world); }

    Node3D* current_camera() const;
    void set_current_camera(Node3D* camera);

    glm::ivec2 size() const { return _size; }
    void set_size(glm::ivec2 size);
    Signal<> size_changed;

    // Receives pointer and key events for the interface drawn in this viewport; the interface
    // module installs it. Returns true when it consumed the event.
    std::function<bool(InputEvent&)> gui_input_handler;

    // False keeps the viewport's 3D from drawing: a hidden sub-viewport keeps its last image, the
    // window's root viewport is only cleared (to RenderSettings::clear_color) under the canvas.
    bool render_enabled = true;

protected:
    void engine_enter_tree() override;
    void engine_exit_tree() override;

private:
    std::shared_ptr<World3D> _own_world;
    WeakRef<Node3D> _camera;
    glm::ivec2 _size{1280, 720};
};

} // namespace engine
