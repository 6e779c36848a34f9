/*
 * Shows a list of items in a panel placed beside an anchor rectangle. The owner fills the list and
 * then calls popup(), which measures the items, fixes the panel rectangle, becomes modal and takes
 * the focus. Drawing and hit testing both go through item_rect(), so they agree on where an item
 * is. Mouse and keys share one highlight index, and a choice closes the menu before it is
 * reported.
 */
#include "engine/ui/popup_menu.h"

#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/style_box.h"
#include "engine/ui/text_layout.h"

#include <cmath>

namespace engine {

PopupMenu::PopupMenu() : Control("PopupMenu") {
    set_focus_mode(FocusMode::All);
    // The control covers the full area, not just the panel, so that clicks beside the panel reach
    // on_gui_input() and can close the menu.
    set_anchors_preset(LayoutPreset::FullRect);
    // Visibility is the open state that is_open() and close() test, so a new menu starts closed.
    hide();
}

void PopupMenu::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("PopupMenu");
    Control::append_theme_types(out);
}

void PopupMenu::add_item(std::string text) {
    _items.push_back(std::move(text));
    queue_redraw();
}

void PopupMenu::clear_items() {
    _items.clear();
    _hover = -1;
    queue_redraw();
}

const std::string& PopupMenu::item_text(int index) const {
    static const std::string none;
    return index >= 0 && index < item_count() ? _items[size_t(index)] : none;
}

float PopupMenu::_item_height() const {
    float h = 0.0f;
    if (auto font = get_theme_font("font")) h = font->height(get_theme_font_size("font_size"));
    if (auto hover = get_theme_stylebox("hover")) h += hover->get_minimum_size().y;
    return std::ceil(h);
}

Rect2 PopupMenu::item_rect(int index) const {
    Rect2 content = _panel;
    if (auto p = get_theme_stylebox("panel")) content = p->content_rect(_panel);
    float ih = _item_height(), sep = float(get_theme_constant("v_separation"));
    // With a height of 20 and a separation of 4, item 2 starts 48 px below the content's top.
    // popup() must size the panel by the same sums.
    return {content.position.x, content.position.y + float(index) * (ih + sep), content.size.x, ih};
}

int PopupMenu::_item_at(glm::vec2 p) const {
    for (int i = 0; i < item_count(); ++i)
        if (item_rect(i).has_point(p)) return i;
    // The separation between two items belongs to neither, so a point there also gives -1.
    return -1;
}

void PopupMenu::popup(const Rect2& anchor, float min_width, int highlighted) {
    auto font = get_theme_font("font");
    int fsize = get_theme_font_size("font_size");
    auto panel = get_theme_stylebox("panel");
    auto hover = get_theme_stylebox("hover");
    float w = min_width;
    for (const std::string& t : _items) {
        float tw = font ? font->shape(t, fsize)->width : 0.0f;
        w = std::max(w, std::ceil(tw) + (hover ? hover->get_minimum_size().x : 0.0f) +
                            (panel ? panel->get_minimum_size().x : 0.0f));
    }
    float sep = float(get_theme_constant("v_separation"));
    float h = float(item_count()) * _item_height() + float(std::max(0, item_count() - 1)) * sep;
    if (panel) h += panel->get_minimum_size().y;
    glm::vec2 canvas = Gui::of(this) ? Gui::of(this)->canvas_size() : glm::vec2(w, h);
    float y = anchor.end().y;
    // Flips above only when it fits there; otherwise it stays below, even if cut off. On a canvas
    // 600 high, an anchor from 560 to 590 with h = 100 would reach 690, so y becomes 460.
    if (y + h > canvas.y && anchor.position.y - h >= 0.0f) y = anchor.position.y - h;
    // The inner max keeps the clamp's bounds in order when the menu is wider than the canvas; x is
    // then 0.
    float x = std::clamp(anchor.position.x, 0.0f, std::max(0.0f, canvas.x - w));
    _panel = Rect2(std::round(x), std::round(y), w, h);
    _hover = highlighted;
    show();
    queue_redraw();
    if (Gui* g = Gui::of(this)) g->push_modal(this);
    grab_focus();
}

void PopupMenu::close() {
    // A second call does nothing, so closed is emitted once for each opening.
    if (!is_visible()) return;
    if (Gui* g = Gui::of(this)) g->pop_modal(this);
    release_focus();
    hide();
    // Emitted last, so handlers find the menu hidden and can move the focus without
    // release_focus() undoing it.
    closed.emit();
}

void PopupMenu::_choose(int index) {
    // Handlers of closed may destroy this menu, so the weak reference is tested before any member
    // is used again. An index of -1, when nothing is highlighted, just closes.
    WeakRef<PopupMenu> self(this);
    close();
    if (self && index >= 0 && index < item_count()) index_pressed.emit(index);
}

void PopupMenu::on_gui_input(InputEvent& ev) {
    if (ev.type == InputEventType::MouseMotion) {
        int i = _item_at(ev.position);
        // Leaving the items keeps the last highlight, so the keys continue from there.
        if (i != _hover && i >= 0) {
            _hover = i;
            queue_redraw();
        }
        accept_event();
        return;
    }
    if (ev.type == InputEventType::MouseButton) {
        // Each button event is consumed, including those that do nothing here. A left press
        // outside the panel closes, while an item is chosen on release.
        accept_event();
        if (ev.pressed && ev.button == MOUSE_LEFT && !_panel.has_point(ev.position))
            close();
        else if (!ev.pressed && ev.button == MOUSE_LEFT && _item_at(ev.position) >= 0)
            _choose(_item_at(ev.position));
        return;
    }
    if ((ev.type == InputEventType::Key || ev.type == InputEventType::Action)) {
        UiAction a = ui_action_of(ev);
        if (a == UiAction::None) return;
        accept_event();
        // Releases of the menu's own keys are consumed too, but act on nothing.
        if (!ev.pressed) return;
        if (a == UiAction::Down || a == UiAction::Up) {
            int n = item_count();
            if (n == 0) return;
            // Wraps at both ends. With 3 items, Down goes from 2 to 0 and from -1 to 0; Up goes
            // from 0 or -1 to 2.
            _hover = a == UiAction::Down ? (_hover + 1) % n : (_hover <= 0 ? n - 1 : _hover - 1);
            queue_redraw();
        } else if (a == UiAction::Accept) {
            _choose(_hover);
        } else if (a == UiAction::Cancel) {
            close();
        }
    }
}

void PopupMenu::on_draw() {
    if (auto panel = get_theme_stylebox("panel")) panel->draw(canvas(), _panel);
    auto font = get_theme_font("font");
    if (!font) return;
    int fsize = get_theme_font_size("font_size");
    auto hover = get_theme_stylebox("hover");
    for (int i = 0; i < item_count(); ++i) {
        Rect2 r = item_rect(i);
        Rect2 content = r;
        if (i == _hover && hover) hover->draw(canvas(), r);
        if (hover) content = hover->content_rect(r);
        TextDrawStyle style;
        style.color = get_theme_color(i == _hover ? "font_hover_color" : "font_color");
        // Centres the font's height in the content, then steps down by the ascent: top 10, height
        // 20, font height 16 and ascent 12 give 24.
        float baseline = std::round(content.position.y + (content.size.y - font->height(fsize)) * 0.5f) +
                         font->ascent(fsize);
        draw_glyph_run(canvas(), *font, fsize, font->shape(_items[size_t(i)], fsize)->glyphs,
                       {content.position.x, baseline}, style);
    }
}

} // namespace engine
