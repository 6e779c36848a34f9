/*
 * Keeps the items and the selected index, and mirrors the selected item into the button's text. A
 * press copies the items into a PopupMenu, which is created on first use in the Gui's pop-up layer
 * and held here by a weak reference. Its index_pressed signal comes back through select() and then
 * item_selected, and its closed signal brings the focus back. Leaving the tree frees the menu.
 */
#include "engine/ui/option_button.h"

#include "engine/ui/canvas_layer.h"
#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"

#include <cmath>

namespace engine {

OptionButton::OptionButton() : Button() {
    set_name("OptionButton");
    set_text_alignment(HorizontalAlignment::Left);
}

OptionButton::~OptionButton() = default;

void OptionButton::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("OptionButton");
    Button::append_theme_types(out);
}

PopupMenu* OptionButton::popup() const {
    return _popup.get();
}

void OptionButton::add_item(std::string text) {
    _items.push_back(std::move(text));
    // With nothing selected, adding an item selects the first one, so the button has a text to
    // show.
    if (_selected < 0) select(0);
    update_minimum_size();
}

void OptionButton::clear() {
    _items.clear();
    select(-1);
}

const std::string& OptionButton::item_text(int index) const {
    static const std::string none;
    return index >= 0 && index < item_count() ? _items[size_t(index)] : none;
}

void OptionButton::select(int index) {
    _selected = index >= 0 && index < item_count() ? index : -1;
    set_text(_selected >= 0 ? _items[size_t(_selected)] : std::string());
}

glm::vec2 OptionButton::get_minimum_size() const {
    // As wide as the widest item, plus the arrow.
    glm::vec2 m = Button::get_minimum_size();
    auto font = get_theme_font("font");
    int fsize = get_theme_font_size("font_size");
    float cur = (font && !text().empty()) ? font->shape(text(), fsize)->width : 0.0f;
    float widest = cur;
    if (font)
        for (const std::string& t : _items) widest = std::max(widest, font->shape(t, fsize)->width);
    float arrow = float(fsize) * 0.6f + float(get_theme_constant("arrow_margin"));
    if (auto icon = get_theme_icon("arrow"))
        arrow = float(icon->width()) + float(get_theme_constant("arrow_margin"));
    // Only the difference is added, as Button's minimum is taken to cover the current text. With
    // no icon, font size 20, margin 4, a current width of 30 and a widest of 50, this adds 20 +
    // 16.
    m.x += std::ceil(widest - cur) + arrow;
    return m;
}

void OptionButton::show_popup() {
    Gui* gui = Gui::of(this);
    if (!gui) return;
    PopupMenu* p = _popup.get();
    if (!p) {
        p = gui->popup_layer()->add_new<PopupMenu>();
        _popup = WeakRef<PopupMenu>(p);
        // Connected only when the menu is created, so that reopening it does not report a choice
        // twice. select() runs first, so item_selected handlers already see the new index.
        p->index_pressed.connect(this, [this](int i) {
            select(i);
            item_selected.emit(i);
        });
        p->closed.connect(this, [this] {
            if (is_visible_in_tree()) grab_focus();
        });
    }
    // The pop-up is outside this subtree: give it the theme this button wears.
    for (Control* c = this; c; c = c->parent_control())
        if (c->theme()) {
            p->set_theme(c->theme());
            break;
        }
    p->clear_items();
    for (const std::string& t : _items) p->add_item(t);
    Rect2 r = get_global_rect();
    // The anchor must be in canvas units, so the layer's transform is applied before popup()
    // places the menu.
    if (CanvasLayer* l = canvas_layer()) r = l->transform().xform_rect(r);
    p->popup(r, r.size.x, _selected);
}

void OptionButton::on_pressed() {
    show_popup();
}

void OptionButton::engine_exit_tree() {
    // The menu is not in this button's subtree, so it has to be freed explicitly.
    if (PopupMenu* p = _popup.get()) p->queue_free();
    _popup.reset();
    Button::engine_exit_tree();
}

void OptionButton::on_draw() {
    Button::on_draw();
    // The arrow at the right end of the content area.
    Rect2 content({0, 0}, size());
    if (auto box = get_theme_stylebox("normal")) content = box->content_rect(content);
    Color c = text_color();
    if (auto icon = get_theme_icon("arrow")) {
        glm::vec2 is{float(icon->width()), float(icon->height())};
        draw_texture_rect(
            icon, Rect2(content.end().x - is.x, std::round(content.center().y - is.y * 0.5f), is.x, is.y), c);
        return;
    }
    float s = float(get_theme_font_size("font_size")) * 0.3f;
    glm::vec2 tip{content.end().x - s, content.center().y + s * 0.5f};
    // Font size 20 gives s = 6; with the content ending at x 100 and centred on y 15, the points
    // are (88,12), (100,12) and (94,18).
    glm::vec2 pts[3] = {{tip.x - s, tip.y - s}, {tip.x + s, tip.y - s}, tip};
    draw_polygon(pts, std::span<const Color>(&c, 1));
}

} // namespace engine
