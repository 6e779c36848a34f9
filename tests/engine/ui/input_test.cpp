#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/dialog.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/slider.h"
#include "ui_fixture.h"

namespace engine::test {
namespace {

Button* button_at(Node* parent, Rect2 r, const char* name) {
    auto* b = parent->add_new<Button>(name);
    b->set_name(name);
    b->set_position(r.position);
    b->set_size(r.size);
    b->set_custom_minimum_size(r.size);
    return b;
}

struct PressLog {
    std::vector<std::string> presses;
    void watch(Button* b) {
        b->pressed.connect([this, b] { presses.push_back(b->text().empty() ? b->name() : b->text()); });
    }
};

using InputTest = UiFixture;

TEST_F(InputTest, TopLayerFirstAndMouseFilters) {
    Button* below = button_at(root, {0, 0, 200, 100}, "below");
    auto* layer = tree->root()->add_new<CanvasLayer>("Overlay", 2);
    auto* overlay = layer->add_new<Control>("Overlay");
    overlay->set_anchors_preset(LayoutPreset::FullRect);
    PressLog log;
    log.watch(below);

    // A full-screen Stop control on a higher layer takes the click.
    overlay->set_mouse_filter(MouseFilter::Stop);
    EXPECT_TRUE(click({50, 50}));
    EXPECT_TRUE(log.presses.empty());

    // Pass: the overlay sees it but has no parent control to hand it to, and the layer below is
    // not searched again -- the click is not consumed, so it reaches unhandled input.
    overlay->set_mouse_filter(MouseFilter::Pass);
    EXPECT_FALSE(click({50, 50}));
    EXPECT_TRUE(log.presses.empty());

    // Ignore lets the pointer through to the layer below.
    overlay->set_mouse_filter(MouseFilter::Ignore);
    EXPECT_TRUE(click({50, 50}));
    EXPECT_EQ(log.presses, std::vector<std::string>{"below"});

    // A hidden layer is skipped too.
    overlay->set_mouse_filter(MouseFilter::Stop);
    layer->set_visible(false);
    EXPECT_TRUE(click({50, 50}));
    EXPECT_EQ(log.presses.size(), 2u);
}

TEST_F(InputTest, PassBubblesToTheParentAndStopConsumes) {
    auto* parent = add<Control>(root);
    parent->set_size({300, 300});
    auto* child = add<Control>(parent);
    child->set_size({100, 100});
    int parent_events = 0, child_events = 0;
    parent->gui_input.connect(
        [&](const InputEvent& e) { parent_events += e.type == InputEventType::MouseButton; });
    child->gui_input.connect(
        [&](const InputEvent& e) { child_events += e.type == InputEventType::MouseButton; });

    child->set_mouse_filter(MouseFilter::Pass);
    click({10, 10});
    EXPECT_EQ(child_events, 2);
    EXPECT_EQ(parent_events, 2);

    child->set_mouse_filter(MouseFilter::Stop);
    click({10, 10});
    EXPECT_EQ(child_events, 4);
    EXPECT_EQ(parent_events, 2);

    // Local positions: the parent gets the event in its own space.
    glm::vec2 seen{-1};
    parent->gui_input.connect([&](const InputEvent& e) { seen = e.position; });
    parent->set_position({20, 30});
    child->set_mouse_filter(MouseFilter::Ignore);
    click({150, 130});
    EXPECT_EQ(seen, glm::vec2(130, 100));
}

TEST_F(InputTest, CaptureFromPressToRelease) {
    Button* a = button_at(root, {0, 0, 100, 50}, "a");
    Button* b = button_at(root, {200, 0, 100, 50}, "b");
    PressLog log;
    log.watch(a);
    log.watch(b);

    // Press on a, release over b: neither is pressed; b never saw the release.
    send(InputEvent::mouse_motion({10, 10}, {}));
    send(InputEvent::mouse_button(MOUSE_LEFT, true, {10, 10}));
    EXPECT_EQ(gui->pointer_capture(), a);
    send(InputEvent::mouse_motion({250, 10}, {}));
    EXPECT_FALSE(a->is_showing_pressed());
    EXPECT_EQ(gui->hovered(), nullptr); // nothing else lights up while a holds the pointer
    send(InputEvent::mouse_button(MOUSE_LEFT, false, {250, 10}));
    EXPECT_TRUE(log.presses.empty());
    EXPECT_EQ(gui->pointer_capture(), nullptr);
    EXPECT_EQ(gui->hovered(), b);

    // Press on a, wander out and back, release on a: pressed once.
    send(InputEvent::mouse_button(MOUSE_LEFT, true, {10, 10}));
    send(InputEvent::mouse_motion({250, 10}, {}));
    send(InputEvent::mouse_motion({20, 20}, {}));
    EXPECT_TRUE(a->is_showing_pressed());
    send(InputEvent::mouse_button(MOUSE_LEFT, false, {20, 20}));
    EXPECT_EQ(log.presses, std::vector<std::string>{"a"});
}

TEST_F(InputTest, ClickFocusGeometricNavigationAndAccept) {
    auto* grid = add<GridContainer>(root);
    grid->set_columns(3);
    grid->set_position({100, 100});
    std::vector<Button*> cells;
    PressLog log;
    for (int i = 0; i < 6; ++i) {
        auto* b = grid->add_new<Button>();
        b->set_name("c" + std::to_string(i));
        b->set_custom_minimum_size({80, 40});
        log.watch(b);
        cells.push_back(b);
    }
    layout();
    click(cells[0]->get_global_rect().center());
    EXPECT_EQ(gui->focus_owner(), cells[0]);
    log.presses.clear();

    struct Step {
        Key key;
        int expect;
    } steps[] = {{Key::Right, 1}, {Key::Right, 2}, {Key::Right, 2}, {Key::Down, 5},
                 {Key::Left, 4},  {Key::Up, 1},    {Key::Up, 1},    {Key::Down, 4}};
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(gui->focus_owner(), cells[size_t(s.expect)]) << "after key " << int(s.key);
    }
    // Accept presses the focused button, by key and by the gamepad's action.
    key(Key::Enter);
    InputEvent accept = InputEvent::action_event("ui_accept", true);
    send(accept);
    EXPECT_EQ(log.presses, (std::vector<std::string>{"c4", "c4"}));
    // Tab walks in tree order, wrapping.
    gui->focus_owner();
    key(Key::Tab);
    EXPECT_EQ(gui->focus_owner(), cells[5]);
    key(Key::Tab);
    EXPECT_EQ(gui->focus_owner(), cells[0]);

    // A control that takes no focus is skipped; the pointer entering one that asks for it focuses.
    cells[1]->set_focus_mode(FocusMode::None);
    key(Key::Right);
    EXPECT_EQ(gui->focus_owner(), cells[2]);
    cells[3]->set_focus_on_pointer_enter(true);
    send(InputEvent::mouse_motion(cells[3]->get_global_rect().center(), {}));
    EXPECT_EQ(gui->focus_owner(), cells[3]);
}

TEST_F(InputTest, FreedFocusOwnerIsForgottenAndFocusRecovers) {
    auto* col = add<VBoxContainer>(root);
    std::vector<Button*> rows;
    for (int i = 0; i < 3; ++i) {
        auto* b = col->add_new<Button>("row");
        b->set_custom_minimum_size({100, 30});
        rows.push_back(b);
    }
    layout();
    rows[1]->grab_focus();
    int exited = 0;
    rows[1]->focus_exited.connect([&] { ++exited; });
    rows[1]->free();
    EXPECT_EQ(exited, 1);
    EXPECT_EQ(gui->focus_owner(), nullptr);
    // Keys with nobody focused and a press routed at the freed control's place must be harmless.
    EXPECT_FALSE(key(Key::Enter));
    click({50, 45});

    // The next frame gives focus to the nearest control that takes it.
    rows[2]->grab_focus();
    rows[2]->queue_free();
    tree->step(1.0 / 60);
    gui->draw();
    EXPECT_EQ(gui->focus_owner(), rows[0]);

    // Hiding the focused control drops focus the same way.
    rows[0]->hide();
    EXPECT_EQ(gui->focus_owner(), nullptr);
}

TEST_F(InputTest, ButtonGroupsAndSilentPressedState) {
    auto group = ButtonGroup::create();
    std::vector<Button*> tabs;
    int pressed_events = 0, toggled_events = 0;
    for (int i = 0; i < 3; ++i) {
        Button* b = button_at(root, {float(i) * 110, 0, 100, 40}, "t");
        b->set_button_group(group);
        b->pressed.connect([&] { ++pressed_events; });
        b->toggled.connect([&](bool) { ++toggled_events; });
        tabs.push_back(b);
    }
    tabs[0]->set_pressed_no_signal(true);
    EXPECT_EQ(group->pressed_button(), tabs[0]);
    EXPECT_EQ(toggled_events, 0);

    click({150, 20}); // the second one
    EXPECT_EQ(group->pressed_button(), tabs[1]);
    EXPECT_FALSE(tabs[0]->is_pressed());
    EXPECT_EQ(pressed_events, 1);
    EXPECT_EQ(toggled_events, 2); // off for the first, on for the second

    // Pressing the member that is already pressed still reports a press and keeps it pressed.
    click({150, 20});
    EXPECT_EQ(pressed_events, 2);
    EXPECT_TRUE(tabs[1]->is_pressed());
    EXPECT_EQ(toggled_events, 2);

    // Silent changes keep the group exclusive without signals.
    tabs[2]->set_pressed_no_signal(true);
    EXPECT_FALSE(tabs[1]->is_pressed());
    EXPECT_EQ(toggled_events, 2);

    // Disabled: no press, but the click is still taken.
    tabs[0]->set_disabled(true);
    EXPECT_TRUE(click({50, 20}));
    EXPECT_EQ(pressed_events, 2);
}

TEST_F(InputTest, FocusedLineEditTakesTypedKeysBeforeGlobalKeys) {
    auto* field = add<LineEdit>(root);
    field->set_size({200, 30});
    field->set_max_length(5);
    std::vector<Key> global;
    tree->add_input_hook(nullptr, 10, [&](InputEvent& e) {
        if (e.type == InputEventType::Key && e.pressed) global.push_back(e.physical);
        return false;
    });
    std::string submitted;
    int changes = 0;
    field->text_submitted.connect([&](const std::string& t) { submitted = t; });
    field->text_changed.connect([&](const std::string&) { ++changes; });

    key(Key::P, 'p'); // nobody focused: the global key sees it
    EXPECT_EQ(global, std::vector<Key>{Key::P});

    field->grab_focus();
    const char* typed = "pa\xC3\xA9se!"; // the sixth character is over the limit
    for (const char* c : {"p", "a", "\xC3\xA9", "s", "e", "!"}) {
        uint32_t cp = uint8_t(c[0]) < 0x80 ? uint32_t(c[0]) : 0xE9;
        EXPECT_TRUE(key(Key::A, cp));
    }
    (void)typed;
    EXPECT_EQ(field->text(), "pa\xC3\xA9se");
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(global.size(), 1u);

    key(Key::Backspace);
    key(Key::Left);
    key(Key::Left);
    EXPECT_EQ(field->caret_column(), 2);
    key(Key::Delete); // removes the é
    EXPECT_EQ(field->text(), "pas");
    key(Key::Enter);
    EXPECT_EQ(submitted, "pas");
    EXPECT_EQ(global.size(), 1u);

    // Global keys that are no text still pass: F11, Escape, Alt+Enter.
    key(Key::F11);
    key(Key::Escape);
    key(Key::Enter, 0, MOD_ALT);
    EXPECT_EQ(global.size(), 4u);

    // Secret mode keeps the text; set_text drops control characters and obeys the limit.
    field->set_secret(true);
    field->set_text("ab\ncdefgh");
    EXPECT_EQ(field->text(), "abcde");
}

TEST_F(InputTest, SliderStepsSilentValueAndWheelSwitch) {
    auto* s = add<HSlider>(root);
    s->set_size({216, 20});
    s->set_min(0);
    s->set_max(10);
    s->set_step(0.5);
    std::vector<double> values;
    s->value_changed.connect([&](double v) { values.push_back(v); });

    s->set_value_no_signal(3.3);
    EXPECT_DOUBLE_EQ(s->value(), 3.5);
    EXPECT_TRUE(values.empty());
    s->set_value(42);
    EXPECT_DOUBLE_EQ(s->value(), 10);

    // A click at the middle of the track (grabber 16 wide: centre travels 8..208).
    layout();
    click({108, 10});
    EXPECT_DOUBLE_EQ(s->value(), 5);

    s->grab_focus();
    key(Key::Right);
    EXPECT_DOUBLE_EQ(s->value(), 5.5);
    EXPECT_TRUE(key(Key::Left));
    EXPECT_DOUBLE_EQ(s->value(), 5);

    send(InputEvent::mouse_button(MOUSE_WHEEL_UP, true, {108, 10}));
    EXPECT_DOUBLE_EQ(s->value(), 5.5);
    s->set_scrollable(false);
    send(InputEvent::mouse_button(MOUSE_WHEEL_UP, true, {108, 10}));
    EXPECT_DOUBLE_EQ(s->value(), 5.5);

    s->set_editable(false);
    click({10, 10});
    EXPECT_DOUBLE_EQ(s->value(), 5.5);
    EXPECT_EQ(values, (std::vector<double>{10, 5, 5.5, 5, 5.5}));
}

TEST_F(InputTest, WheelOverAButtonScrollsItsScrollContainer) {
    auto* scroll = add<ScrollContainer>(root);
    scroll->set_size({200, 100});
    auto* col = add<VBoxContainer>(scroll);
    col->add_theme_constant_override("separation", 0);
    std::vector<Button*> rows;
    for (int i = 0; i < 10; ++i) {
        auto* b = col->add_new<Button>("row");
        b->set_custom_minimum_size({0, 40});
        rows.push_back(b);
    }
    layout();
    EXPECT_FLOAT_EQ(scroll->max_scroll(), 300);
    EXPECT_TRUE(send(InputEvent::mouse_button(MOUSE_WHEEL_DOWN, true, {50, 50})));
    layout();
    EXPECT_FLOAT_EQ(scroll->scroll_vertical(), 48);
    EXPECT_FLOAT_EQ(rows[0]->global_position().y, -48);

    // Focus moving below the view scrolls it into view.
    rows[5]->grab_focus();
    layout();
    EXPECT_FLOAT_EQ(scroll->scroll_vertical(), 140); // row 5 ends at 240, the view is 100 tall

    // Rebuilding the rows keeps the offset.
    for (Button* b : rows) b->queue_free();
    for (int i = 0; i < 10; ++i) col->add_new<Button>("row")->set_custom_minimum_size({0, 40});
    tree->step(1.0 / 60);
    layout();
    EXPECT_FLOAT_EQ(scroll->scroll_vertical(), 140);

    // A touch drag that starts on a button scrolls and does not press the button.
    int presses = 0;
    auto* first = static_cast<Button*>(col->child(0));
    first->pressed.connect([&] { ++presses; });
    auto touch = [&](InputEvent e) {
        e.emulated_from_touch = true;
        return send(e);
    };
    glm::vec2 p = first->get_global_rect().center();
    p.y = 20; // inside the view
    layout();
    Control* under = gui->control_at(p);
    touch(InputEvent::mouse_button(MOUSE_LEFT, true, p));
    touch(InputEvent::mouse_motion(p + glm::vec2(0, 30), {0, 30}));
    touch(InputEvent::mouse_motion(p + glm::vec2(0, 60), {0, 30}));
    touch(InputEvent::mouse_button(MOUSE_LEFT, false, p + glm::vec2(0, 60)));
    layout();
    EXPECT_FLOAT_EQ(scroll->scroll_vertical(), 80);
    EXPECT_EQ(presses, 0);
    EXPECT_NE(under, nullptr);
}

TEST_F(InputTest, ModalDialogKeepsFocusAndClicksInside) {
    Button* behind = button_at(root, {0, 0, 100, 40}, "behind");
    PressLog log;
    log.watch(behind);
    behind->grab_focus();
    auto* dialog = add<Dialog>(root);
    auto* ok = dialog->content()->add_new<Button>("OK");
    auto* cancel = dialog->content()->add_new<Button>("Cancel");
    log.watch(ok);
    dialog->open();
    layout();
    EXPECT_EQ(gui->focus_owner(), ok);

    click({50, 20}); // the shade takes it
    EXPECT_TRUE(log.presses.empty());
    key(Key::Down);
    EXPECT_EQ(gui->focus_owner(), cancel);
    key(Key::Up);
    key(Key::Up); // nothing above OK inside the dialog: focus stays
    EXPECT_EQ(gui->focus_owner(), ok);
    key(Key::Space);
    EXPECT_EQ(log.presses, std::vector<std::string>{"OK"});

    int closed = 0;
    dialog->closed.connect([&] { ++closed; });
    key(Key::Escape);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(dialog->is_visible());
    click({50, 20});
    EXPECT_EQ(log.presses.size(), 2u);
}

} // namespace
} // namespace engine::test
