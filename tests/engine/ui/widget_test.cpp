#include "engine/render/sub_viewport.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/check_box.h"
#include "engine/ui/option_button.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/tab_bar.h"
#include "engine/ui/viewport_container.h"
#include "ui_fixture.h"

namespace engine::test {
namespace {

using WidgetTest = UiFixture;

TEST_F(WidgetTest, OptionButtonPopupChoosesByPointerAndKeys) {
    auto* opt = add<OptionButton>(root);
    for (const char* q : {"Low", "Medium", "High"}) opt->add_item(q);
    opt->set_position({100, 100});
    std::vector<int> chosen;
    opt->item_selected.connect([&](int i) { chosen.push_back(i); });
    opt->select(1);
    EXPECT_EQ(opt->text(), "Medium");
    EXPECT_TRUE(chosen.empty());

    layout();
    click(opt->get_global_rect().center());
    PopupMenu* popup = opt->popup();
    ASSERT_TRUE(popup && popup->is_open());
    EXPECT_EQ(gui->focus_owner(), popup);
    EXPECT_EQ(popup->highlighted(), 1);
    // Below the button, at least as wide.
    EXPECT_GE(popup->panel_rect().position.y, opt->get_global_rect().end().y);
    EXPECT_GE(popup->panel_rect().size.x, opt->size().x);

    key(Key::Down);
    key(Key::Enter);
    EXPECT_FALSE(popup->is_open());
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_EQ(opt->text(), "High");
    EXPECT_EQ(gui->focus_owner(), opt);

    // Reopen, click the first item.
    click(opt->get_global_rect().center());
    layout();
    click(popup->item_rect(0).center());
    EXPECT_EQ(chosen, (std::vector<int>{2, 0}));

    // A click outside closes without choosing, and is not passed on to what lies below.
    click(opt->get_global_rect().center());
    EXPECT_TRUE(click({700, 550}));
    EXPECT_FALSE(popup->is_open());
    EXPECT_EQ(chosen.size(), 2u);

    // Escape closes too.
    click(opt->get_global_rect().center());
    key(Key::Escape);
    EXPECT_FALSE(popup->is_open());
}

TEST_F(WidgetTest, TabsSwitchPagesAndCheckBoxesToggle) {
    auto* tabs = add<TabContainer>(root);
    tabs->set_size({400, 300});
    auto* a = add<Control>(tabs);
    a->set_name("First");
    auto* b = add<Control>(tabs);
    b->set_name("Second");
    layout();
    EXPECT_EQ(tabs->tab_bar()->tab_count(), 2);
    EXPECT_EQ(tabs->tab_bar()->tab_title(1), "Second");
    EXPECT_TRUE(a->is_visible());
    EXPECT_FALSE(b->is_visible());
    std::vector<int> changes;
    tabs->tab_changed.connect([&](int i) { changes.push_back(i); });
    click(tabs->tab_bar()->get_global_transform().xform(tabs->tab_bar()->tab_rect(1).center()));
    layout();
    EXPECT_EQ(changes, std::vector<int>{1});
    EXPECT_FALSE(a->is_visible());
    EXPECT_TRUE(b->is_visible());
    EXPECT_GT(b->position().y, 0.0f); // below the tab row
    key(Key::Left);                   // the tab bar has focus from the click
    EXPECT_EQ(tabs->current_tab(), 0);

    auto* check = add<CheckBox>(root, "Invert");
    check->set_position({0, 400});
    int toggles = 0;
    check->toggled.connect([&](bool) { ++toggles; });
    layout();
    click(check->get_global_rect().center());
    EXPECT_TRUE(check->is_pressed());
    click(check->get_global_rect().center());
    EXPECT_FALSE(check->is_pressed());
    EXPECT_EQ(toggles, 2);
}

TEST_F(WidgetTest, ViewportContainerSizesAndFeedsItsSubViewport) {
    auto* vc = add<ViewportContainer>(root);
    vc->set_stretch_shrink(2);
    vc->set_position({100, 50});
    vc->set_size({301, 200});
    auto* sub = vc->add_new<SubViewport>("View");
    layout();
    EXPECT_EQ(sub->size(), glm::ivec2(151, 100));

    std::vector<glm::vec2> seen;
    sub->gui_input_handler = [&](InputEvent& e) {
        if (e.type == InputEventType::MouseButton && e.pressed) seen.push_back(e.position);
        return true;
    };
    EXPECT_TRUE(click({140, 90}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], glm::vec2(20, 20)); // (40, 40) in the container, halved
    // The container's own handler goes first and may keep the event.
    vc->input_handler = [](InputEvent&) { return true; };
    click({140, 90});
    EXPECT_EQ(seen.size(), 1u);
    // Drawn only while it can be seen: hiding the container or one of its parents stops it.
    EXPECT_TRUE(sub->render_enabled);
    vc->hide();
    EXPECT_FALSE(sub->render_enabled);
    EXPECT_FALSE(sub->take_update());
    vc->show();
    EXPECT_TRUE(sub->render_enabled);
    root->hide();
    EXPECT_FALSE(sub->render_enabled);
    root->show();
    EXPECT_TRUE(sub->take_update());
}

TEST_F(WidgetTest, ViewportContainerDrawsItsViewOnlyWhileItCanBeSeen) {
    // Built hidden under a hidden layer, as a menu is: no drawing until the layer shows.
    auto* layer = tree->root()->add_new<CanvasLayer>("Menu", 2);
    layer->set_visible(false);
    auto* vc = layer->add_new<ViewportContainer>();
    vc->set_size({200, 100});
    auto* sub = vc->add_new<SubViewport>("View");
    EXPECT_FALSE(sub->render_enabled);
    layer->set_visible(true);
    EXPECT_TRUE(sub->render_enabled) << "showing the layer shows the view";

    // Hiding lets go of the pointer as any control does.
    vc->set_position({10, 10});
    layout();
    send(InputEvent::mouse_motion({50, 50}, {0, 0}));
    send(InputEvent::mouse_button(MOUSE_LEFT, true, {50, 50}));
    ASSERT_EQ(gui->pointer_capture(), vc);
    layer->set_visible(false);
    EXPECT_FALSE(sub->render_enabled);
    EXPECT_EQ(gui->pointer_capture(), nullptr);
    EXPECT_EQ(gui->hovered(), nullptr);

    // A sub-viewport taken out of a hidden container draws on its own again.
    sub->reparent(tree->root());
    EXPECT_TRUE(sub->render_enabled);
}

} // namespace
} // namespace engine::test
