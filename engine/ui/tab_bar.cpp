/*
 * Lays out tabs left to right from measured title widths, and swaps pages to follow the selected
 * tab. Drawing, hit testing and minimum size share one width calculation, so what is clicked
 * matches what is drawn. Selection by mouse, key or call ends in set_current_tab, whose signal
 * makes the container queue a layout. That layout then shows one page and hides the rest. Tab
 * index and page index are the same number, which _sync_tabs maintains.
 */
#include "engine/ui/tab_bar.h"

#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/style_box.h"
#include "engine/ui/text_layout.h"

#include <cmath>

namespace engine {

TabBar::TabBar() : Control("TabBar") {
    set_focus_mode(FocusMode::All);
}

void TabBar::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("TabBar");
    Control::append_theme_types(out);
}

void TabBar::add_tab(std::string title) {
    _titles.push_back(std::move(title));
    // The first tab becomes current without emitting tab_changed; listeners hear only of changes
    // made through set_current_tab.
    if (_current < 0) _current = 0;
    queue_redraw();
    update_minimum_size();
}

void TabBar::clear_tabs() {
    _titles.clear();
    _current = -1;
    _hover = -1;
    queue_redraw();
    update_minimum_size();
}

void TabBar::set_tab_title(int index, std::string title) {
    if (index < 0 || index >= tab_count()) return;
    _titles[size_t(index)] = std::move(title);
    queue_redraw();
    update_minimum_size();
}

const std::string& TabBar::tab_title(int index) const {
    static const std::string none;
    return index >= 0 && index < tab_count() ? _titles[size_t(index)] : none;
}

// An index out of range or already current is ignored, so setting the same tab again emits
// nothing. The signal goes out last, when current_tab() already returns the new index.
void TabBar::set_current_tab(int index) {
    if (index < 0 || index >= tab_count() || index == _current) return;
    _current = index;
    queue_redraw();
    tab_changed.emit(index);
}

// The index is not checked here; callers pass one within range. A hovered tab is measured with its
// selected or unselected style, so hovering never shifts its neighbours.
float TabBar::_tab_width(int index) const {
    auto font = get_theme_font("font");
    float w =
        font ? std::ceil(font->shape(_titles[size_t(index)], get_theme_font_size("font_size"))->width) : 0.0f;
    const char* style = index == _current ? "tab_selected" : "tab_unselected";
    if (auto box = get_theme_stylebox(style)) w += box->get_minimum_size().x;
    return w;
}

// Sums the widths and gaps before the tab: with widths 60 and 80 and a separation of 4, tab 2
// starts at 64 + 84 = 148. The gaps belong to no tab.
Rect2 TabBar::tab_rect(int index) const {
    if (index < 0 || index >= tab_count()) return {};
    float sep = float(get_theme_constant("h_separation"));
    float x = 0.0f;
    for (int i = 0; i < index; ++i) x += _tab_width(i) + sep;
    return {x, 0, _tab_width(index), size().y};
}

glm::vec2 TabBar::get_minimum_size() const {
    float sep = float(get_theme_constant("h_separation"));
    float w = 0.0f, h = 0.0f;
    auto font = get_theme_font("font");
    float fh = font ? font->height(get_theme_font_size("font_size")) : 0.0f;
    for (int i = 0; i < tab_count(); ++i) {
        // The gap is added only between tabs, so the total ends where the last tab_rect ends.
        w += _tab_width(i) + (i > 0 ? sep : 0.0f);
        const char* style = i == _current ? "tab_selected" : "tab_unselected";
        float sh = 0.0f;
        if (auto box = get_theme_stylebox(style)) sh = box->get_minimum_size().y;
        h = std::max(h, fh + sh);
    }
    return {w, h};
}

void TabBar::on_hover_changed() {
    if (!is_hovered()) _hover = -1;
    queue_redraw();
}

void TabBar::on_gui_input(InputEvent& ev) {
    if (ev.type == InputEventType::MouseMotion) {
        int h = -1;
        for (int i = 0; i < tab_count(); ++i)
            if (tab_rect(i).has_point(ev.position)) h = i;
        // Redraw only when the pointer crosses to another tab or a gap (-1), not on each motion
        // event.
        if (h != _hover) {
            _hover = h;
            queue_redraw();
        }
        return;
    }
    if (ev.type == InputEventType::MouseButton && ev.button == MOUSE_LEFT) {
        // Press and release are both consumed, even over a gap, but only the press selects.
        accept_event();
        if (ev.pressed)
            for (int i = 0; i < tab_count(); ++i)
                if (tab_rect(i).has_point(ev.position)) set_current_tab(i);
        return;
    }
    if ((ev.type == InputEventType::Key || ev.type == InputEventType::Action) && ev.pressed) {
        UiAction a = ui_action_of(ev);
        // At either end the key is left unaccepted, since there is no tab to move to.
        if (a == UiAction::Left && _current > 0) {
            set_current_tab(_current - 1);
            accept_event();
        } else if (a == UiAction::Right && _current + 1 < tab_count()) {
            set_current_tab(_current + 1);
            accept_event();
        }
    }
}

void TabBar::on_draw() {
    auto font = get_theme_font("font");
    int fsize = get_theme_font_size("font_size");
    for (int i = 0; i < tab_count(); ++i) {
        Rect2 r = tab_rect(i);
        // The current tab never counts as hovered, so it keeps its selected style under the
        // pointer.
        bool sel = i == _current, hov = i == _hover && !sel;
        auto box = get_theme_stylebox(sel ? "tab_selected" : (hov ? "tab_hovered" : "tab_unselected"));
        if (!box) box = get_theme_stylebox("tab_unselected");
        Rect2 content = r;
        if (box) {
            box->draw(canvas(), r);
            content = box->content_rect(r);
        }
        if (font) {
            TextDrawStyle style;
            style.color = get_theme_color(sel ? "font_selected_color"
                                              : (hov ? "font_hovered_color" : "font_unselected_color"));
            auto shaped = font->shape(_titles[size_t(i)], fsize);
            // Rounding puts the text on whole pixels: content 100 wide and text 61 wide give an
            // offset of 19.5, drawn at 20. The baseline is the centred top of the text plus the
            // ascent.
            float x = std::round(content.position.x + (content.size.x - shaped->width) * 0.5f);
            float baseline = std::round(content.position.y + (content.size.y - font->height(fsize)) * 0.5f) +
                             font->ascent(fsize);
            draw_glyph_run(canvas(), *font, fsize, shaped->glyphs, {x, baseline}, style);
        }
        if (sel && has_focus())
            if (auto f = get_theme_stylebox("tab_focus")) f->draw(canvas(), r);
    }
}

// --- TabContainer ---

TabContainer::TabContainer() : Container("TabContainer") {
    set_mouse_filter(MouseFilter::Stop);
    _bar = add_new<TabBar>();
    _bar->tab_changed.connect(this, [this](int i) {
        // The signal only queues a layout; page visibility changes later, in sort().
        _queue_layout();
        tab_changed.emit(i);
    });
}

void TabContainer::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("TabContainer");
    Container::append_theme_types(out);
}

// Built from the children on each call, in child order, skipping the bar and anything that is not
// a Control. The position in this list is the page index.
std::vector<Control*> TabContainer::pages() const {
    std::vector<Control*> out;
    for (const auto& c : children())
        if (auto* ctl = dynamic_cast<Control*>(c.get()); ctl && ctl != _bar) out.push_back(ctl);
    return out;
}

void TabContainer::set_tab_title(int index, std::string title) {
    if (index < 0) return;
    // A title may be set before its page exists. Entries skipped over stay empty and so fall back
    // to the page's name.
    if (size_t(index) >= _titles.size()) _titles.resize(size_t(index) + 1);
    _titles[size_t(index)] = std::move(title);
    _sync_tabs();
}

void TabContainer::_sync_tabs() {
    std::vector<Control*> ps = pages();
    // Read before clear_tabs resets it to -1, so the selection can be put back at the end. With 3
    // pages and tab 1 current, removing a page rebuilds two tabs starting at 0, then returns to 1.
    int cur = _bar->current_tab();
    if (_bar->tab_count() > int(ps.size())) _bar->clear_tabs();
    for (int i = _bar->tab_count(); i < int(ps.size()); ++i) _bar->add_tab({});
    for (size_t i = 0; i < ps.size(); ++i) {
        const std::string& t = i < _titles.size() && !_titles[i].empty() ? _titles[i] : ps[i]->name();
        // Unchanged titles are skipped because this runs in every sort(), and setting one asks for
        // a redraw and a new minimum size.
        if (_bar->tab_title(int(i)) != t) _bar->set_tab_title(int(i), t);
    }
    if (cur >= 0 && cur < _bar->tab_count()) _bar->set_current_tab(cur);
}

void TabContainer::on_children_changed() {
    Container::on_children_changed();
    // _bar is still null until the constructor has stored it, so a call during add_new must not
    // reach _sync_tabs.
    if (_bar) _sync_tabs();
}

glm::vec2 TabContainer::get_minimum_size() const {
    glm::vec2 page{0, 0};
    // Takes the largest of all pages, not just the current one, so switching tabs does not change
    // the size asked for.
    for (Control* p : pages()) page = glm::max(page, p->get_combined_minimum_size());
    if (auto box = get_theme_stylebox("panel")) page += box->get_minimum_size();
    glm::vec2 bar = _bar->get_combined_minimum_size();
    return {std::max(page.x, bar.x), page.y + bar.y};
}

void TabContainer::sort() {
    _sync_tabs(); // pages may have been renamed
    float bh = _bar->get_combined_minimum_size().y;
    fit_child_in_rect(_bar, Rect2(0, 0, size().x, bh));
    // The page area is what remains under the bar, clamped to zero height when the control is
    // shorter than the bar.
    Rect2 area(0, bh, size().x, std::max(0.0f, size().y - bh));
    if (auto box = get_theme_stylebox("panel")) area = box->content_rect(area);
    std::vector<Control*> ps = pages();
    for (size_t i = 0; i < ps.size(); ++i) {
        bool shown = int(i) == _bar->current_tab();
        if (ps[i]->is_visible() != shown) ps[i]->set_visible(shown);
        if (shown) fit_child_in_rect(ps[i], area);
    }
}

void TabContainer::on_draw() {
    float bh = _bar->get_combined_minimum_size().y;
    if (auto box = get_theme_stylebox("panel"))
        box->draw(canvas(), Rect2(0, bh, size().x, std::max(0.0f, size().y - bh)));
}

} // namespace engine
