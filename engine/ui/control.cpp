// Control: sections — overrides and theme lookups; layout; transforms; focus and pointer;
// tree hooks and properties.
#include "engine/ui/control.h"

#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/style_box.h"
#include "engine/ui/style_generation.h"
#include "engine/ui/theme.h"

#include <algorithm>

namespace engine {

// Resolves a control's look through a chain of themes, keeps its rectangle as anchors plus
// offsets, and asks the Gui above it about focus and pointer. Layout setters store a value and
// bump a shared layout generation; a later pass runs down through _layout_from_anchors,
// _set_layout_rect and layout_children, so a parent has its new size before its children are
// measured against it. The same generation dates the cached minimum sizes, so a change to a
// minimum has to go through update_minimum_size. set_position and set_size work the other way,
// turning a wanted rectangle into offsets that layout can reproduce. Theme and override changes
// end in _own_look_changed.
struct Control::Overrides {
    // std::less<> lets find take a string_view directly, so a lookup builds no temporary
    // std::string.
    template <class T> using Map = std::map<std::string, T, std::less<>>;
    Map<Color> colors;
    Map<int> constants;
    Map<int> font_sizes;
    Map<std::shared_ptr<Font>> fonts;
    Map<std::shared_ptr<StyleBox>> styleboxes;
    Map<std::shared_ptr<Texture>> icons;
};

namespace {

// Returns a pointer into the map, or null when the name has no entry. A found entry may itself
// hold a null shared_ptr, so callers for fonts, styleboxes and icons see two different kinds of
// null.
template <class M> const typename M::mapped_type* find_override(const M& m, std::string_view name) {
    auto it = m.find(name);
    return it == m.end() ? nullptr : &it->second;
}

// A canvas item parent that is a control, seen through plain CanvasItems.
Control* control_parent_of(const CanvasItem* n) {
    // Starts at the parent, so a control is never its own parent. Canvas items that are not
    // controls are stepped over; the walk ends where the chain of canvas items ends.
    for (CanvasItem* p = n->parent_item(); p; p = p->parent_item())
        if (Control* c = p->as_control()) return c;
    return nullptr;
}

// The nearest ancestor control (any node in between) that can carry a theme.
const Control* theme_parent_of(const Control* n) {
    // The canvas item chain is tried first because it needs just a virtual call per step; the
    // dynamic_cast walk over plain nodes runs when that chain holds no control.
    if (Control* c = control_parent_of(n)) return c;
    // Rare: a plain node (a canvas layer, a scene root) between two controls.
    for (Node* p = n->parent(); p; p = p->parent())
        if (auto* c = dynamic_cast<Control*>(p)) return c;
    return nullptr;
}

} // namespace

Control::Control() : CanvasItem("Control") {}
Control::Control(std::string name) : CanvasItem(std::move(name)) {}
// Defined here, where Overrides is complete: unique_ptr cannot delete a type that is only
// forward-declared, as it is in the header.
Control::~Control() = default;

Control* Control::parent_control() const {
    return control_parent_of(this);
}

// --- Theme ---

void Control::set_theme(std::shared_ptr<Theme> theme) {
    // There is no equality check, so setting the same theme again still refreshes everything.
    _theme = std::move(theme);
    _theme_changed();
}

void Control::set_theme_type_variation(std::string variation) {
    if (variation == _variation) return;
    _variation = std::move(variation);
    _own_look_changed();
}

void Control::_theme_changed() {
    // Every control below may look different now; the style generation redraws them all.
    bump_style_generation();
    // The hook and the signal reach this control alone. Controls below get fresh minimum sizes
    // because the layout generation bumped in update_minimum_size outdates every cached minimum.
    _own_look_changed();
}

// The hook runs first so that a subclass can refresh what it derives from the theme before
// listeners of minimum_size_changed ask for the new minimum.
void Control::_own_look_changed() {
    // Overrides and variations are this control's alone: no need to redraw the others.
    on_theme_changed();
    queue_redraw();
    update_minimum_size();
}

// Generates the add and remove pair for one kind of item. The maps are allocated on the first add,
// so a control without overrides pays for one null pointer. Adding notifies even when the value is
// the same; removing a name that is not there does nothing and causes no redraw.
#define ORVEL_OVERRIDE_SETTERS(Name, Member, Type)                                                           \
    void Control::add_theme_##Name##_override(std::string_view name, Type v) {                               \
        if (!_overrides) _overrides = std::make_unique<Overrides>();                                         \
        _overrides->Member.insert_or_assign(std::string(name), std::move(v));                                \
        _own_look_changed();                                                                                 \
    }                                                                                                        \
    void Control::remove_theme_##Name##_override(std::string_view name) {                                    \
        if (!_overrides) return;                                                                             \
        auto it = _overrides->Member.find(name);                                                             \
        if (it == _overrides->Member.end()) return;                                                          \
        _overrides->Member.erase(it);                                                                        \
        _own_look_changed();                                                                                 \
    }

// Color comes in by const reference, so the std::move in the macro copies it; the shared_ptr kinds
// below are really moved.
ORVEL_OVERRIDE_SETTERS(color, colors, const Color&)
ORVEL_OVERRIDE_SETTERS(constant, constants, int)
ORVEL_OVERRIDE_SETTERS(font_size, font_sizes, int)
ORVEL_OVERRIDE_SETTERS(font, fonts, std::shared_ptr<Font>)
ORVEL_OVERRIDE_SETTERS(stylebox, styleboxes, std::shared_ptr<StyleBox>)
ORVEL_OVERRIDE_SETTERS(icon, icons, std::shared_ptr<Texture>)
#undef ORVEL_OVERRIDE_SETTERS

void Control::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("Control");
}

// Fills out with the type names to try, most specific first. With an empty type that is the
// variation, its bases, then the class chain; with an explicit type it is that type and its bases,
// without the class chain. The views borrow the caller's string or _variation, so the list must
// not outlive the lookup.
void Control::_theme_types(std::string_view type, std::vector<std::string_view>& out, std::string&) const {
    out.clear();
    std::string_view first = type.empty() ? std::string_view(_variation) : type;
    if (!first.empty()) {
        out.push_back(first);
        // Bases as the nearest theme that declares them says; at most a few levels.
        std::string_view v = first;
        // Each step searches again from this control upwards, so different themes may supply
        // different links. If X has base Y and Y has base X, the list becomes X, Y and the walk
        // stops at the repeated X. The depth limit caps the bases at eight.
        for (int depth = 0; depth < 8; ++depth) {
            std::string_view base;
            for (const Control* c = this; c && base.empty(); c = theme_parent_of(c))
                if (c->_theme) base = c->_theme->variation_base(v);
            if (base.empty()) base = Theme::default_theme()->variation_base(v);
            if (base.empty() || std::find(out.begin(), out.end(), base) != out.end()) break;
            out.push_back(base);
            v = base;
        }
    }
    if (type.empty()) append_theme_types(out);
}

// Nearness of the theme outranks how specific the type is: a near theme's entry for "Control"
// beats a farther theme's entry for the variation. On a miss, out keeps what the caller put there,
// which is how the getters supply their fallbacks.
template <class T, class Get>
bool Control::_lookup(std::string_view name, std::string_view type, T& out, Get get) const {
    // Kept per thread to reuse its capacity; _theme_types clears it on entry. The get callback
    // must therefore not start another lookup, which would overwrite the list being walked.
    thread_local std::vector<std::string_view> types;
    std::string scratch;
    _theme_types(type, types, scratch);
    for (const Control* c = this; c; c = theme_parent_of(c)) {
        if (!c->_theme) continue;
        for (std::string_view t : types)
            if (auto* v = get(*c->_theme, name, t)) {
                out = *v;
                return true;
            }
    }
    const Theme& def = *Theme::default_theme();
    for (std::string_view t : types)
        if (auto* v = get(def, name, t)) {
            out = *v;
            return true;
        }
    return false;
}

Color Control::get_theme_color(std::string_view name, std::string_view type) const {
    // Overrides answer just for the control's own chain. Asking for an explicit type skips them.
    if (_overrides && type.empty())
        if (auto* v = find_override(_overrides->colors, name)) return *v;
    // Opaque white is the result when no theme has the color.
    Color c(1, 1, 1, 1);
    _lookup(name, type, c,
            [](const Theme& t, std::string_view n, std::string_view ty) { return t.find_color(n, ty); });
    return c;
}

bool Control::has_theme_color(std::string_view name, std::string_view type) const {
    if (_overrides && type.empty() && find_override(_overrides->colors, name)) return true;
    Color c;
    return _lookup(name, type, c, [](const Theme& t, std::string_view n, std::string_view ty) {
        return t.find_color(n, ty);
    });
}

int Control::get_theme_constant(std::string_view name, std::string_view type) const {
    if (_overrides && type.empty())
        if (auto* v = find_override(_overrides->constants, name)) return *v;
    int c = 0;
    _lookup(name, type, c,
            [](const Theme& t, std::string_view n, std::string_view ty) { return t.find_constant(n, ty); });
    return c;
}

int Control::get_theme_font_size(std::string_view name, std::string_view type) const {
    if (_overrides && type.empty())
        if (auto* v = find_override(_overrides->font_sizes, name)) return *v;
    int s = 0;
    if (_lookup(name, type, s,
                [](const Theme& t, std::string_view n, std::string_view ty) {
                    return t.find_font_size(n, ty);
                }) &&
        s > 0)
        return s;
    return get_theme_default_font_size();
}

std::shared_ptr<Font> Control::get_theme_font(std::string_view name, std::string_view type) const {
    // A null font override is ignored and the lookup goes on, unlike styleboxes and icons, where a
    // null override is returned and so hides the theme's entry.
    if (_overrides && type.empty())
        if (auto* v = find_override(_overrides->fonts, name); v && *v) return *v;
    std::shared_ptr<Font> f;
    if (_lookup(name, type, f,
                [](const Theme& t, std::string_view n, std::string_view ty) { return t.find_font(n, ty); }) &&
        f)
        return f;
    // Reached after the built-in theme's named entries were tried as well, or when the first entry
    // found holds a null font; the search does not resume behind such an entry.
    return get_theme_default_font();
}

std::shared_ptr<StyleBox> Control::get_theme_stylebox(std::string_view name, std::string_view type) const {
    if (_overrides && type.empty())
        if (auto* v = find_override(_overrides->styleboxes, name)) return *v;
    std::shared_ptr<StyleBox> b;
    _lookup(name, type, b,
            [](const Theme& t, std::string_view n, std::string_view ty) { return t.find_stylebox(n, ty); });
    return b;
}

bool Control::has_theme_stylebox(std::string_view name, std::string_view type) const {
    // An override holding a null stylebox still counts as present, so true does not promise a
    // non-null result from get_theme_stylebox.
    if (_overrides && type.empty() && find_override(_overrides->styleboxes, name)) return true;
    std::shared_ptr<StyleBox> b;
    return _lookup(name, type, b, [](const Theme& t, std::string_view n, std::string_view ty) {
        return t.find_stylebox(n, ty);
    });
}

std::shared_ptr<Texture> Control::get_theme_icon(std::string_view name, std::string_view type) const {
    if (_overrides && type.empty())
        if (auto* v = find_override(_overrides->icons, name)) return *v;
    std::shared_ptr<Texture> i;
    _lookup(name, type, i,
            [](const Theme& t, std::string_view n, std::string_view ty) { return t.find_icon(n, ty); });
    return i;
}

std::shared_ptr<Font> Control::get_theme_default_font() const {
    for (const Control* c = this; c; c = theme_parent_of(c))
        if (c->_theme && c->_theme->default_font()) return c->_theme->default_font();
    return Theme::default_theme()->default_font();
}

int Control::get_theme_default_font_size() const {
    for (const Control* c = this; c; c = theme_parent_of(c))
        if (c->_theme && c->_theme->default_font_size() > 0) return c->_theme->default_font_size();
    int s = Theme::default_theme()->default_font_size();
    // The last resort, so that callers get a positive size even when no theme sets one.
    return s > 0 ? s : 16;
}

// --- Layout ---

void Control::_queue_layout() {
    // Nothing is placed here. Many setters in a row cost one counter bump each, and the rectangle
    // stays as it was until layout runs.
    bump_layout_generation();
}

void Control::set_anchor(Side side, float anchor) {
    _anchor[side] = anchor;
    _queue_layout();
}

void Control::set_offset(Side side, float offset) {
    _offset[side] = offset;
    _queue_layout();
}

void Control::set_h_grow_direction(GrowDirection g) {
    _grow_h = g;
    _queue_layout();
}

void Control::set_v_grow_direction(GrowDirection g) {
    _grow_v = g;
    _queue_layout();
}

namespace {

struct PresetAnchors {
    float l, t, r, b;
};

PresetAnchors preset_anchors(LayoutPreset p) {
    switch (p) {
    case LayoutPreset::TopLeft:
        return {0, 0, 0, 0};
    case LayoutPreset::TopRight:
        return {1, 0, 1, 0};
    case LayoutPreset::BottomLeft:
        return {0, 1, 0, 1};
    case LayoutPreset::BottomRight:
        return {1, 1, 1, 1};
    case LayoutPreset::CenterLeft:
        return {0, 0.5f, 0, 0.5f};
    case LayoutPreset::CenterTop:
        return {0.5f, 0, 0.5f, 0};
    case LayoutPreset::CenterRight:
        return {1, 0.5f, 1, 0.5f};
    case LayoutPreset::CenterBottom:
        return {0.5f, 1, 0.5f, 1};
    case LayoutPreset::Center:
        return {0.5f, 0.5f, 0.5f, 0.5f};
    case LayoutPreset::LeftWide:
        return {0, 0, 0, 1};
    case LayoutPreset::TopWide:
        return {0, 0, 1, 0};
    case LayoutPreset::RightWide:
        return {1, 0, 1, 1};
    case LayoutPreset::BottomWide:
        return {0, 1, 1, 1};
    case LayoutPreset::VCenterWide:
        return {0.5f, 0, 0.5f, 1};
    case LayoutPreset::HCenterWide:
        return {0, 0.5f, 1, 0.5f};
    case LayoutPreset::FullRect:
        return {0, 0, 1, 1};
    }
    return {0, 0, 0, 0};
}

// One axis of a preset: the anchors a0, a1 and how the control sits between them.
void preset_axis(float a0, float a1, float min, float margin, float& o0, float& o1, GrowDirection& grow) {
    // Exact float comparison works because the anchors come from the literals in preset_anchors,
    // not from arithmetic.
    if (a0 != a1) { // wide: fill with the margin
        o0 = margin;
        o1 = -margin;
        grow = GrowDirection::Both;
    } else if (a0 == 0.0f) {
        o0 = margin;
        o1 = margin + min;
        grow = GrowDirection::End;
    } else if (a0 == 1.0f) {
        // With a minimum of 100 and a margin of 10 the offsets are -110 and -10; in a parent 400
        // wide the control spans 290 to 390. Growing towards Begin keeps that 10 px gap if the
        // minimum rises later.
        o0 = -margin - min;
        o1 = -margin;
        grow = GrowDirection::Begin;
    } else {
        // The margin plays no part at the centre. A minimum of 80 gives -40 and 40, which in a
        // parent 400 wide spans 160 to 240.
        o0 = -min * 0.5f;
        o1 = min - min * 0.5f;
        grow = GrowDirection::Both;
    }
}

} // namespace

void Control::set_anchors_preset(LayoutPreset preset) {
    PresetAnchors a = preset_anchors(preset);
    _anchor = {a.l, a.t, a.r, a.b};
    _queue_layout();
}

void Control::set_anchors_and_offsets_preset(LayoutPreset preset, float margin) {
    PresetAnchors a = preset_anchors(preset);
    _anchor = {a.l, a.t, a.r, a.b};
    glm::vec2 min = get_combined_minimum_size();
    // The offsets and grow directions are passed by reference, so the preset replaces any grow
    // direction set earlier. The minimum is the one at this moment; a later increase is handled by
    // the grow step in layout.
    preset_axis(a.l, a.r, min.x, margin, _offset[SIDE_LEFT], _offset[SIDE_RIGHT], _grow_h);
    preset_axis(a.t, a.b, min.y, margin, _offset[SIDE_TOP], _offset[SIDE_BOTTOM], _grow_v);
    _queue_layout();
}

// The size that anchors are fractions of. A control under a plain node has no parent control here,
// even though it can still inherit a theme through that node, and is measured against the whole
// canvas or viewport.
glm::vec2 Control::_parent_size() const {
    if (Control* p = parent_control()) return p->_size;
    if (Gui* g = Gui::of(this)) return g->canvas_size();
    if (Viewport* v = viewport()) return glm::vec2(v->size());
    return {0, 0};
}

void Control::set_position(glm::vec2 p) {
    glm::vec2 ps = _parent_size();
    // Solves edge = anchor * parent + offset for the offset. With both horizontal anchors at 1, a
    // parent 400 wide, p.x = 300 and a width of 100, the left offset is -100 and the right one 0.
    // The parent's size is read now, so with non-zero anchors a later parent resize moves the
    // control.
    _offset[SIDE_LEFT] = p.x - _anchor[SIDE_LEFT] * ps.x;
    _offset[SIDE_TOP] = p.y - _anchor[SIDE_TOP] * ps.y;
    _offset[SIDE_RIGHT] = p.x + _size.x - _anchor[SIDE_RIGHT] * ps.x;
    _offset[SIDE_BOTTOM] = p.y + _size.y - _anchor[SIDE_BOTTOM] * ps.y;
    // Stored at once so that position() and a following set_size see the new place without waiting
    // for layout.
    _position = p;
    _queue_layout();
}

void Control::set_size(glm::vec2 s) {
    glm::vec2 ps = _parent_size();
    s = glm::max(s, glm::vec2(0.0f));
    // The offsets record the requested size, while _size below is raised to the minimum. Asking
    // for 50 with a minimum of 80 shows 80; once the minimum falls to 20, layout brings back 50.
    _offset[SIDE_RIGHT] = _position.x + s.x - _anchor[SIDE_RIGHT] * ps.x;
    _offset[SIDE_BOTTOM] = _position.y + s.y - _anchor[SIDE_BOTTOM] * ps.y;
    glm::vec2 min = get_combined_minimum_size();
    bool changed = glm::max(s, min) != _size;
    _size = glm::max(s, min);
    if (changed) {
        on_resized();
        resized.emit();
        queue_redraw();
    }
    _queue_layout();
}

void Control::set_rect(const Rect2& r) {
    // Position goes first: set_size computes the right and bottom offsets from _position and
    // replaces those that set_position derived from the old size.
    set_position(r.position);
    set_size(r.size);
}

glm::vec2 Control::global_position() const {
    return get_global_transform().origin;
}

void Control::set_global_position(glm::vec2 p) {
    CanvasItem* parent = parent_item();
    glm::vec2 local = parent ? parent->get_global_transform_inverse().xform(p) : p;
    // The transform's origin is the position only without scale or rotation about a pivot.
    glm::vec2 delta = local - get_transform().origin;
    set_position(_position + delta);
}

Rect2 Control::get_global_rect() const {
    return get_global_transform().xform_rect(Rect2({0, 0}, _size));
}

void Control::_layout_from_anchors(glm::vec2 ps) {
    float e[4];
    // Edges follow the Side order left, top, right, bottom, so even indices scale with the
    // parent's width and odd ones with its height.
    for (int i = 0; i < 4; ++i) e[i] = _anchor[i] * (i % 2 == 0 ? ps.x : ps.y) + _offset[i];
    glm::vec2 pos{e[0], e[1]};
    glm::vec2 size{e[2] - e[0], e[3] - e[1]};
    glm::vec2 min = get_combined_minimum_size();
    // Raises one axis to its minimum. With edges 80 and 120 and a minimum of 60, End gives 80 to
    // 140, Begin 60 to 120 and Both 70 to 130. An axis already large enough is left alone.
    auto grow = [](float& p, float& s, float m, GrowDirection g) {
        if (s >= m) return;
        if (g == GrowDirection::Begin)
            p -= m - s;
        else if (g == GrowDirection::Both)
            p -= (m - s) * 0.5f;
        s = m;
    };
    grow(pos.x, size.x, min.x, _grow_h);
    grow(pos.y, size.y, min.y, _grow_v);
    _set_layout_rect(pos, size);
}

void Control::_set_layout_rect(glm::vec2 position, glm::vec2 size) {
    size = glm::max(size, glm::vec2(0.0f));
    _position = position;
    // Position and size are both stored before the hook and the signal, so listeners read the
    // final rectangle. A move without a size change notifies nobody.
    if (size != _size) {
        _size = size;
        on_resized();
        resized.emit();
        queue_redraw();
    }
    // Runs even when the size is unchanged, because a child's own anchors, offsets or minimum may
    // have changed.
    layout_children();
}

void Control::layout_children() {
    // Places direct child controls, hidden ones included; other nodes are skipped. Each placed
    // child then lays out its own children through _set_layout_rect.
    for (const auto& c : children())
        if (auto* ctl = dynamic_cast<Control*>(c.get())) ctl->_layout_from_anchors(_size);
}

void Control::set_custom_minimum_size(glm::vec2 s) {
    if (s == _custom_min) return;
    _custom_min = s;
    update_minimum_size();
}

// Any bump of the layout generation, by any control, outdates this cache. A subclass whose content
// changes must call update_minimum_size, or the old value may keep being returned.
glm::vec2 Control::get_combined_minimum_size() const {
    // Read before computing, so if get_minimum_size itself bumps the generation, the cached value
    // counts as outdated at the next call.
    uint64_t gen = layout_generation();
    if (_min_cache_generation != gen) {
        _min_cache = glm::max(_custom_min, get_minimum_size());
        _min_cache_generation = gen;
    }
    return _min_cache;
}

void Control::update_minimum_size() {
    // The bump must come before the signal; otherwise a listener asking for the minimum would get
    // the cached old one.
    bump_layout_generation();
    minimum_size_changed.emit();
}

void Control::set_h_size_flags(uint32_t flags) {
    _size_flags_h = flags;
    _queue_layout();
}

void Control::set_v_size_flags(uint32_t flags) {
    _size_flags_v = flags;
    _queue_layout();
}

void Control::set_stretch_ratio(float r) {
    // A negative ratio is stored as 0.
    _stretch_ratio = std::max(0.0f, r);
    _queue_layout();
}

// --- Transforms ---

void Control::set_scale(glm::vec2 s) {
    _scale = s;
    queue_redraw();
}

void Control::set_rotation(float radians) {
    _rotation = radians;
}

void Control::set_pivot_offset(glm::vec2 p) {
    _pivot = p;
}

Transform2D Control::get_transform() const {
    // Applied right to left: the pivot moves to the origin, then scale, rotation, and the move to
    // the final place. The pivot point thus lands on _position + _pivot whatever the scale and
    // rotation; without either, the result is a plain move by _position.
    Transform2D t = Transform2D::translation(_position + _pivot);
    if (_rotation != 0.0f) t = t * Transform2D::rotation(_rotation);
    if (_scale != glm::vec2(1.0f)) t = t * Transform2D::scaling(_scale);
    return t * Transform2D::translation(-_pivot);
}

// --- Pointer and focus ---

bool Control::has_point(glm::vec2 local) const {
    return Rect2({0, 0}, _size).has_point(local);
}

bool Control::is_hovered() const {
    Gui* g = Gui::of(this);
    return g && g->hovered() == this;
}

void Control::accept_event() {
    // The flag belongs to the Gui, not to this control. Without a Gui the call does nothing.
    if (Gui* g = Gui::of(this)) g->_accepted = true;
}

glm::vec2 Control::get_local_mouse_position() const {
    Gui* g = Gui::of(this);
    if (!g) return {0, 0};
    return g->_canvas_to_local(this, g->_last_pointer);
}

void Control::set_focus_mode(FocusMode m) {
    _focus_mode = m;
    // Turning focus off also gives up focus already held, so a control with mode None does not
    // remain the owner.
    if (m == FocusMode::None && has_focus()) release_focus();
}

bool Control::has_focus() const {
    Gui* g = Gui::of(this);
    return g && g->focus_owner() == this;
}

bool Control::can_take_focus() const {
    return _focus_mode != FocusMode::None && is_visible_in_tree();
}

// A refused grab leaves the present focus owner untouched and says why in the debug log.
void Control::grab_focus() {
    Gui* g = Gui::of(this);
    if (!g) {
        log_debug("grab_focus: '{}' is not in a tree with a Gui", name());
        return;
    }
    if (_focus_mode == FocusMode::None) {
        log_debug("grab_focus: '{}' does not take focus (focus mode none)", name());
        return;
    }
    if (!is_visible_in_tree()) {
        log_debug("grab_focus: '{}' is hidden; show it first or use grab_focus_deferred", name());
        return;
    }
    g->_set_focus(this);
}

void Control::grab_focus_deferred() {
    // The checks in grab_focus run when the deferred call does, so a control that is hidden now
    // but visible by then still gets focus.
    call_deferred([this] { grab_focus(); });
}

void Control::release_focus() {
    // Clears focus just when this control owns it, so calling this on another control cannot take
    // focus from the owner.
    if (Gui* g = Gui::of(this); g && g->focus_owner() == this) g->_set_focus(nullptr);
}

void Control::_hover_changed(bool hovered) {
    // The subclass hook runs before the signal, so listeners see the state it has updated.
    on_hover_changed();
    queue_redraw();
    if (hovered)
        mouse_entered.emit();
    else
        mouse_exited.emit();
}

// --- Tree hooks ---

void Control::engine_enter_tree() {
    CanvasItem::engine_enter_tree();
    _queue_layout();
}

void Control::engine_exit_tree() {
    // The Gui is told before the base class takes its exit step, while it can still be looked up
    // from this control.
    if (Gui* g = Gui::of(this)) g->_control_leaving(this);
    _queue_layout();
    CanvasItem::engine_exit_tree();
}

void Control::on_children_changed() {
    update_minimum_size();
}

void Control::on_visibility_changed() {
    // Visibility in the tree is tested, not this control's own flag. The minimum is refreshed both
    // on showing and on hiding.
    if (!is_visible_in_tree())
        if (Gui* g = Gui::of(this)) g->_control_hidden(this);
    update_minimum_size();
}

bool Control::set_property(std::string_view name, const Variant& value) {
    // The value's type must match as well as the name. On a mismatch the pair goes on to
    // CanvasItem, whose answer is returned.
    if (name == "custom_minimum_size" && value.type() == Variant::Type::Vector2) {
        set_custom_minimum_size(value.as_vec2());
        return true;
    }
    if (name == "theme_type_variation" && value.is_string()) {
        set_theme_type_variation(value.as_string());
        return true;
    }
    if (name == "visible" && value.type() == Variant::Type::Bool) {
        set_visible(value.as_bool());
        return true;
    }
    return CanvasItem::set_property(name, value);
}

// --- Tweens ---

TweenTarget<glm::vec2> tween_scale(Control* control) {
    // The closures hold a weak reference, so a tween may outlive its control: reading then gives
    // the neutral scale of 1 and writing does nothing.
    WeakRef<Control> w(control);
    return {[w]() { return w ? w->scale() : glm::vec2(1.0f); },
            [w](const glm::vec2& v) {
                if (w) w->set_scale(v);
            }};
}

TweenTarget<glm::vec2> tween_position(Control* control) {
    WeakRef<Control> w(control);
    return {[w]() { return w ? w->position() : glm::vec2(0.0f); },
            [w](const glm::vec2& v) {
                // Goes through set_position, so each step rewrites the offsets and the animated
                // place survives the next layout pass.
                if (w) w->set_position(v);
            }};
}

} // namespace engine
