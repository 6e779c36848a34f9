// Control: a rectangular interface item with layout, theme, focus and pointer input.
//
// Layout: a control's rectangle lives in its parent control's space. Outside containers it comes
// from anchors (0..1 fractions of the parent's size, per edge) plus offsets (pixels added to each
// anchored edge). When that rectangle is smaller than the combined minimum size the control grows
// by its grow direction: End keeps the left/top edge, Begin the right/bottom one, Both the centre.
// Inside a container the container places it (see Container) and anchors are ignored.
// Scale, rotation and pivot change only how the control is drawn and hit, never the layout.
//
// Minimum size = max(custom minimum size, what the control itself needs). Layout runs lazily in
// Gui::update_layout(); setters mark it out of date.
//
// Theme lookup for an item (name, kind): the control's own overrides; then, from the nearest
// control with a theme up to the top, each theme for each type of the control's chain (its type
// variation, the variation's bases as the theme declares them, then its class and base classes);
// then the theme's default font and size; then the built-in default theme.
//
// Input: on_gui_input receives pointer events in local coordinates; call accept_event() to
// consume one. Mouse filters: Stop receives and consumes, Pass receives and lets the parent
// control have it when not accepted, Ignore is skipped by hit testing (its children still count).
// Main thread only.
#pragma once

#include "engine/ui/canvas_item.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Font;
class Gui;
class StyleBox;
class Theme;

enum Side : int { SIDE_LEFT = 0, SIDE_TOP = 1, SIDE_RIGHT = 2, SIDE_BOTTOM = 3 };

enum class GrowDirection : uint8_t { Begin, End, Both };
enum class MouseFilter : uint8_t { Stop, Pass, Ignore };
enum class FocusMode : uint8_t { None, All };

enum SizeFlags : uint32_t {
    SIZE_SHRINK_BEGIN = 0,
    SIZE_FILL = 1,
    SIZE_EXPAND = 2,
    SIZE_EXPAND_FILL = SIZE_FILL | SIZE_EXPAND,
    SIZE_SHRINK_CENTER = 4,
    SIZE_SHRINK_END = 8,
};

enum class LayoutPreset : uint8_t {
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    CenterLeft,
    CenterTop,
    CenterRight,
    CenterBottom,
    Center,
    LeftWide,
    TopWide,
    RightWide,
    BottomWide,
    VCenterWide,
    HCenterWide,
    FullRect,
};

class Control : public CanvasItem {
public:
    Control();
    explicit Control(std::string name);
    ~Control() override;
    const char* type_name() const override { return "Control"; }

    // --- Anchors and offsets ---
    void set_anchor(Side side, float anchor);
    float anchor(Side side) const { return _anchor[side]; }
    void set_offset(Side side, float offset);
    float offset(Side side) const { return _offset[side]; }
    // Anchors from a preset; the offsets stay as they are (zero offsets with FullRect fill the parent).
    void set_anchors_preset(LayoutPreset preset);
    // Anchors and offsets so that the control sits at the preset place with its minimum size
    // (or its full parent for the wide presets), `margin` px in from the edges.
    void set_anchors_and_offsets_preset(LayoutPreset preset, float margin = 0.0f);
    void set_h_grow_direction(GrowDirection g);
    void set_v_grow_direction(GrowDirection g);
    GrowDirection h_grow_direction() const { return _grow_h; }
    GrowDirection v_grow_direction() const { return _grow_v; }

    // --- Rectangle (parent space; canvas units) ---
    glm::vec2 position() const { return _position; }
    glm::vec2 size() const { return _size; }
    Rect2 get_rect() const { return {_position, _size}; }
    // Moves / resizes by changing the offsets (anchors kept).
    void set_position(glm::vec2 p);
    void set_size(glm::vec2 s);
    void set_rect(const Rect2& r);
    // Position in the canvas layer's space (scale and rotation of the parents included).
    glm::vec2 global_position() const;
    void set_global_position(glm::vec2 p);
    // Bounds of the transformed rectangle in the canvas layer's space.
    Rect2 get_global_rect() const;

    // --- Drawing transform ---
    void set_scale(glm::vec2 s);
    glm::vec2 scale() const { return _scale; }
    void set_rotation(float radians);
    float rotation() const { return _rotation; }
    // Point (local px) that scale and rotation turn about.
    void set_pivot_offset(glm::vec2 p);
    glm::vec2 pivot_offset() const { return _pivot; }
    Transform2D get_transform() const override;

    // --- Minimum size ---
    void set_custom_minimum_size(glm::vec2 s);
    glm::vec2 custom_minimum_size() const { return _custom_min; }
    glm::vec2 get_combined_minimum_size() const;
    // What the control needs for its content; subclasses override.
    virtual glm::vec2 get_minimum_size() const { return {0, 0}; }
    // Tells the layout that get_minimum_size() may have changed.
    void update_minimum_size();

    // --- Size flags (read by containers) ---
    void set_h_size_flags(uint32_t flags);
    void set_v_size_flags(uint32_t flags);
    uint32_t h_size_flags() const { return _size_flags_h; }
    uint32_t v_size_flags() const { return _size_flags_v; }
    void set_stretch_ratio(float r);
    float stretch_ratio() const { return _stretch_ratio; }

    // --- Pointer ---
    void set_mouse_filter(MouseFilter f) { _mouse_filter = f; }
    MouseFilter mouse_filter() const { return _mouse_filter; }
    // Local point inside the control (scale and rotation already undone).
    virtual bool has_point(glm::vec2 local) const;
    bool is_hovered() const;
    // Consumes the event being delivered.
    void accept_event();
    // Local position of the pointer (last pointer event seen by the Gui).
    glm::vec2 get_local_mouse_position() const;

    // --- Focus ---
    void set_focus_mode(FocusMode m);
    FocusMode focus_mode() const { return _focus_mode; }
    bool has_focus() const;
    void grab_focus();
    // Grabs focus at the end of the frame (when the control may just have been built).
    void grab_focus_deferred();
    void release_focus();
    // The pointer entering the control gives it focus (when it can take focus).
    void set_focus_on_pointer_enter(bool on) { _focus_on_enter = on; }
    bool focus_on_pointer_enter() const { return _focus_on_enter; }
    bool can_take_focus() const;

    // --- Theme ---
    void set_theme(std::shared_ptr<Theme> theme);
    const std::shared_ptr<Theme>& theme() const { return _theme; }
    void set_theme_type_variation(std::string variation);
    const std::string& theme_type_variation() const { return _variation; }

    void add_theme_color_override(std::string_view name, const Color& c);
    void add_theme_constant_override(std::string_view name, int v);
    void add_theme_font_size_override(std::string_view name, int size);
    void add_theme_font_override(std::string_view name, std::shared_ptr<Font> font);
    void add_theme_stylebox_override(std::string_view name, std::shared_ptr<StyleBox> box);
    void add_theme_icon_override(std::string_view name, std::shared_ptr<Texture> icon);
    void remove_theme_color_override(std::string_view name);
    void remove_theme_constant_override(std::string_view name);
    void remove_theme_font_size_override(std::string_view name);
    void remove_theme_font_override(std::string_view name);
    void remove_theme_stylebox_override(std::string_view name);
    void remove_theme_icon_override(std::string_view name);

    // Lookups (see the preamble); `type` empty = this control's own chain.
    Color get_theme_color(std::string_view name, std::string_view type = {}) const;
    int get_theme_constant(std::string_view name, std::string_view type = {}) const;
    int get_theme_font_size(std::string_view name, std::string_view type = {}) const;
    std::shared_ptr<Font> get_theme_font(std::string_view name, std::string_view type = {}) const;
    std::shared_ptr<StyleBox> get_theme_stylebox(std::string_view name, std::string_view type = {}) const;
    std::shared_ptr<Texture> get_theme_icon(std::string_view name, std::string_view type = {}) const;
    bool has_theme_color(std::string_view name, std::string_view type = {}) const;
    bool has_theme_stylebox(std::string_view name, std::string_view type = {}) const;
    // The theme's default font and size, as inherited.
    std::shared_ptr<Font> get_theme_default_font() const;
    int get_theme_default_font_size() const;

    // --- Signals ---
    Signal<> resized;
    Signal<> minimum_size_changed;
    Signal<> mouse_entered;
    Signal<> mouse_exited;
    Signal<> focus_entered;
    Signal<> focus_exited;
    Signal<const InputEvent&> gui_input; // every event delivered, before on_gui_input

    // --- Properties for scene descriptions ---
    bool set_property(std::string_view name, const Variant& value) override;

    // The nearest Control ancestor (through CanvasItems only).
    Control* parent_control() const;
    Control* as_control() override { return this; }
    const Control* as_control() const override { return this; }

    // True for key events this control takes before any global key while it has focus (text
    // fields: typed characters and editing keys). The Gui's priority-0 input hook asks it.
    virtual bool captures_key(const InputEvent& /*ev*/) const { return false; }
    // Asked, for each ancestor of the control holding the pointer capture, on every press and
    // motion from a touch; true takes the capture over (a scroll container starting a drag).
    virtual bool wants_pointer_steal(const InputEvent& /*ev*/) { return false; }
    // The pointer capture was taken away mid-press (forget the press without acting on it).
    virtual void on_pointer_cancelled() {}

protected:
    // Pointer events in local coordinates, keys and actions while focused.
    virtual void on_gui_input(InputEvent& /*ev*/) {}
    virtual void on_resized() {}
    virtual void on_focus_changed() {} // focus entered or exited (redraw by default)
    virtual void on_hover_changed() {} // pointer entered or exited
    virtual void on_theme_changed() {} // theme or overrides changed
    // Places the children (containers); plain controls anchor them.
    virtual void layout_children();
    // The control's type chain for theme lookups, most specific first.
    virtual void append_theme_types(std::vector<std::string_view>& out) const;
    Rect2 clip_rect() const override { return {{0, 0}, _size}; }

    void engine_enter_tree() override;
    void engine_exit_tree() override;
    void on_children_changed() override;
    void on_visibility_changed() override;

    // Sets the rectangle from layout (no offset change); resizes notify.
    void _set_layout_rect(glm::vec2 position, glm::vec2 size);
    void _queue_layout();

private:
    friend class Gui;
    friend class Container;
    struct Overrides;

    void _layout_from_anchors(glm::vec2 parent_size);
    glm::vec2 _parent_size() const;
    void _theme_types(std::string_view type, std::vector<std::string_view>& out, std::string& scratch) const;
    template <class T, class Get>
    bool _lookup(std::string_view name, std::string_view type, T& out, Get get) const;
    void _theme_changed();
    void _own_look_changed();
    void _hover_changed(bool hovered);

    std::array<float, 4> _anchor{0, 0, 0, 0};
    std::array<float, 4> _offset{0, 0, 0, 0};
    GrowDirection _grow_h = GrowDirection::End;
    GrowDirection _grow_v = GrowDirection::End;
    glm::vec2 _position{0.0f};
    glm::vec2 _size{0.0f};
    glm::vec2 _scale{1.0f};
    float _rotation = 0.0f;
    glm::vec2 _pivot{0.0f};
    glm::vec2 _custom_min{0.0f};
    uint32_t _size_flags_h = SIZE_FILL;
    uint32_t _size_flags_v = SIZE_FILL;
    float _stretch_ratio = 1.0f;
    MouseFilter _mouse_filter = MouseFilter::Stop;
    FocusMode _focus_mode = FocusMode::None;
    bool _focus_on_enter = false;

    std::shared_ptr<Theme> _theme;
    std::string _variation;
    std::unique_ptr<Overrides> _overrides;

    mutable glm::vec2 _min_cache{0.0f};
    mutable uint64_t _min_cache_generation = 0;
};

// Layout generation: bumped by every change that can move a minimum size or a rectangle.
uint64_t layout_generation();
void bump_layout_generation();

TweenTarget<glm::vec2> tween_scale(Control* control);
TweenTarget<glm::vec2> tween_position(Control* control);

} // namespace engine
