// A windowless tree with a Gui, an 800 x 600 canvas and helpers to inject pointer and key events.
#pragma once

#include "engine/scene/scene_tree.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"

#include <gtest/gtest.h>
#include <memory>

namespace engine::test {

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        tree = std::make_unique<SceneTree>();
        tree->root()->set_size({800, 600});
        gui = Gui::install(*tree);
        root = tree->root()->add_new<Control>("Screen");
        root->set_anchors_preset(LayoutPreset::FullRect);
    }
    void TearDown() override { tree.reset(); }

    // Adds a control under `parent` (the screen by default).
    template <class T, class... A> T* add(Node* parent, A&&... args) {
        return parent->add_new<T>(std::forward<A>(args)...);
    }
    void layout() { gui->update_layout(); }

    // Routes an event through the whole tree now; true when a stage consumed it.
    bool send(InputEvent ev) {
        tree->dispatch_input(ev);
        return ev.handled;
    }
    bool click(glm::vec2 p, int button = MOUSE_LEFT) {
        send(InputEvent::mouse_motion(p, {0, 0}));
        bool a = send(InputEvent::mouse_button(button, true, p));
        bool b = send(InputEvent::mouse_button(button, false, p));
        return a || b;
    }
    bool key(Key k, uint32_t unicode = 0, uint32_t mods = MOD_NONE) {
        InputEvent down = InputEvent::key(k, true, mods);
        down.unicode = unicode;
        bool a = send(down);
        InputEvent up = InputEvent::key(k, false, mods);
        bool b = send(up);
        return a || b;
    }
    static Rect2 rect(const Control* c) { return c->get_global_rect(); }

    std::unique_ptr<SceneTree> tree;
    Gui* gui = nullptr;
    Control* root = nullptr;
};

// Compares rectangles to whole pixels (layout rounds positions).
inline ::testing::AssertionResult RectEq(const Rect2& got, const Rect2& want) {
    auto near = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
    if (near(got.position.x, want.position.x) && near(got.position.y, want.position.y) &&
        near(got.size.x, want.size.x) && near(got.size.y, want.size.y))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.position.x << ", " << got.position.y << ", " << got.size.x << " x " << got.size.y
           << "), want (" << want.position.x << ", " << want.position.y << ", " << want.size.x << " x "
           << want.size.y << ")";
}

} // namespace engine::test
