// Dialog: a modal pane over everything below it — a full-screen shade that takes every click,
// with a centred panel holding a column for the caller's rows.
//
// While open it is the Gui's top modal: focus stays inside and cancel (Escape, "ui_cancel")
// closes it unless set_close_on_cancel(false). Opening moves it to the front of its siblings and
// focuses its first control that takes focus. Theme (type "Dialog"): colour "shade_color"; the
// panel is a PanelContainer of variation "DialogPanel".
#pragma once

#include "engine/ui/control.h"

namespace engine {

class PanelContainer;
class VBoxContainer;

class Dialog : public Control {
public:
    Dialog();
    const char* type_name() const override { return "Dialog"; }

    PanelContainer* panel() const { return _panel; }
    VBoxContainer* content() const { return _content; }
    void open();
    void close();
    bool is_open() const { return _open; }
    void set_close_on_cancel(bool on) { _close_on_cancel = on; }

    Signal<> opened;
    Signal<> closed;

protected:
    void on_draw() override;
    void on_gui_input(InputEvent& ev) override;
    void engine_exit_tree() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;

private:
    PanelContainer* _panel = nullptr;
    VBoxContainer* _content = nullptr;
    bool _open = false;
    bool _close_on_cancel = true;
};

} // namespace engine
