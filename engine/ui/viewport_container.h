// ViewportContainer: shows the picture of a sub-viewport and hands it the pointer.
//
// The sub-viewport is the first SubViewport child (the render module's node, which renders into
// its own texture). With stretch on, the container sets that viewport's size to its own size
// divided by the shrink factor (rounded up) and draws the texture over its whole rectangle.
//
// Pointer events over the container are turned into the sub-viewport's pixels (local position
// divided by the shrink) and go first to `input_handler`, then to the sub-viewport's
// gui_input_handler; the first that returns true consumes the event.
//
// The sub-viewport is drawn only while the container is visible in the tree: the container keeps
// its render_enabled in step (a hidden view costs nothing and keeps its last picture).
#pragma once

#include "engine/core/object.h"
#include "engine/ui/control.h"

#include <functional>
#include <memory>

namespace engine {

class SubViewport;

class ViewportContainer : public Control {
public:
    ViewportContainer() : Control("ViewportContainer") {}
    const char* type_name() const override { return "ViewportContainer"; }

    void set_stretch(bool on);
    bool is_stretch() const { return _stretch; }
    void set_stretch_shrink(int shrink); // 1 or more
    int stretch_shrink() const { return _shrink; }
    SubViewport* sub_viewport() const;
    // The size the sub-viewport is given (pixels).
    glm::ivec2 sub_viewport_size() const;

    std::function<bool(InputEvent&)> input_handler;

    glm::vec2 get_minimum_size() const override;

protected:
    void on_draw() override;
    void on_gui_input(InputEvent& ev) override;
    void on_resized() override { _fit_viewport(); }
    void on_children_changed() override;
    void on_visibility_changed() override;
    void engine_enter_tree() override;

private:
    void _fit_viewport();
    void _sync_rendering();
    bool _stretch = true;
    int _shrink = 1;
    WeakRef<SubViewport> _synced; // the sub-viewport whose drawing follows this container
};

} // namespace engine
