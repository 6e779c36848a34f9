/*
 * Keeps a hidden full-size shade with a centred panel and ties its visibility to the Gui's modal
 * stack. Opening shows it, registers it as modal and moves focus into the content; closing
 * reverses the first two, and leaving the tree also takes it off the stack.
 */
#include "engine/ui/dialog.h"

#include "engine/ui/box_container.h"
#include "engine/ui/center_container.h"
#include "engine/ui/gui.h"
#include "engine/ui/panel_container.h"

namespace engine {

namespace {

// Depth-first with the parent tested before its children, so the first match in tree order wins.
Control* first_focusable(Control* c) {
    if (c->can_take_focus()) return c;
    for (const auto& ch : c->children())
        if (auto* cc = dynamic_cast<Control*>(ch.get()))
            if (Control* f = first_focusable(cc)) return f;
    return nullptr;
}

} // namespace

Dialog::Dialog() : Control("Dialog") {
    set_anchors_preset(LayoutPreset::FullRect);
    auto* center = add_new<CenterContainer>("Center");
    center->set_anchors_preset(LayoutPreset::FullRect);
    // The centring container covers the whole dialog; ignoring the mouse leaves clicks beside the
    // panel to the shade.
    center->set_mouse_filter(MouseFilter::Ignore);
    _panel = center->add_new<PanelContainer>("Panel");
    _panel->set_theme_type_variation("DialogPanel");
    _content = _panel->add_new<VBoxContainer>("Content");
    hide();
}

void Dialog::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("Dialog");
    Control::append_theme_types(out);
}

void Dialog::open() {
    _open = true;
    move_to_front();
    show();
    if (Gui* g = Gui::of(this)) {
        g->push_modal(this);
        if (Control* f = first_focusable(_content)) f->grab_focus();
    }
    opened.emit();
}

void Dialog::close() {
    // A repeated close() emits nothing.
    if (!_open) return;
    _open = false;
    if (Gui* g = Gui::of(this)) g->pop_modal(this);
    hide();
    closed.emit();
}

void Dialog::engine_exit_tree() {
    if (Gui* g = Gui::of(this)) g->pop_modal(this);
    Control::engine_exit_tree();
}

void Dialog::on_draw() {
    draw_rect(Rect2({0, 0}, size()), get_theme_color("shade_color"));
}

void Dialog::on_gui_input(InputEvent& ev) {
    if (ev.is_pointer()) {
        accept_event(); // nothing below a modal shade reacts
        return;
    }
    if ((ev.type == InputEventType::Key || ev.type == InputEventType::Action) &&
        ui_action_of(ev) == UiAction::Cancel) {
        // Cancel is consumed on release too, and even when closing on cancel is off.
        accept_event();
        if (ev.pressed && _close_on_cancel) close();
    }
}

} // namespace engine
