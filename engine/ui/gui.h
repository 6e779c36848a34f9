// Gui: the interface of one viewport (the tree's root): layout, drawing and input routing.
//
// Install it once, after the tree exists: Gui::install(tree) adds a "Gui" node under the root
// (it stays across scene changes) and sets the root's gui_input_handler.
//
// Each frame, before rendering, call draw(): it lays out every control whose layout changed,
// re-records the items that asked for a redraw and composes one render Canvas per canvas layer,
// ascending by layer. A layer whose drawing did not change keeps its canvas and its revision. Input that
// reaches the interface stage updates the layout first, so hit tests always see the current rectangles.
//
// Input order inside the tree (SceneTree::dispatch_input): observers (never consume), hooks by
// priority (0 key capture and focused text fields, 10 global keys, 20 match overlay), nodes'
// on_input, then this Gui, then unhandled input. A LineEdit with focus installs nothing: the Gui
// registers a priority-0 hook that hands key events to a focused text field first, so typed keys
// never reach the global keys or "pause".
//
// Routing inside the Gui:
//   - pointer: the control that took a press keeps every pointer event until all buttons are up
//     (capture); otherwise the top-most layer first, and in it the top-most control under the
//     pointer whose mouse filter is not Ignore. The event goes to that control; if it does not
//     accept it and its filter is Pass it goes on to its parent control, and so on; a Stop filter
//     consumes the event even when not accepted;
//   - keys and actions: the focused control first, then its parents; then navigation (arrows,
//     Tab, ui_* actions) moves focus by geometry; accept (Enter, Space, "ui_accept") presses the
//     focused button through the button's own input handler.
//
// Content scale: events arrive in canvas units (the platform divides by the scale); the canvas
// size is the viewport size divided by the scale, and drawing is multiplied by it.
#pragma once

#include "engine/core/input_event.h"
#include "engine/render/canvas.h"
#include "engine/render/math_2d.h"
#include "engine/scene/node.h"

#include <memory>
#include <span>
#include <vector>

namespace engine {

class CanvasItem;
class CanvasLayer;
class Control;
class SceneTree;
class Viewport;

// Interface meanings of events: keys, and the actions a gamepad mapping injects.
enum class UiAction : uint8_t { None, Accept, Cancel, Up, Down, Left, Right, FocusNext, FocusPrev };
// Enter, Space, Escape, arrows, Tab / Shift+Tab, or an action event "ui_accept", "ui_cancel",
// "ui_up", "ui_down", "ui_left", "ui_right", "ui_focus_next", "ui_focus_prev". Releases count.
UiAction ui_action_of(const InputEvent& ev);

class Gui : public Node {
public:
    Gui();
    ~Gui() override;
    const char* type_name() const override { return "Gui"; }

    // Adds the Gui under the tree's root (once; a second call returns the first Gui).
    static Gui* install(SceneTree& tree);
    // The Gui of the tree a node is in (null when none was installed or the node is outside).
    static Gui* of(const Node* node);
    static Gui* of_tree(const SceneTree* tree);

    // --- Canvas size ---
    void set_content_scale(float scale); // screen pixels per canvas unit; default 1, min 0.1
    float content_scale() const { return _content_scale; }
    // The viewport's size in canvas units.
    glm::vec2 canvas_size() const;

    // --- Frame ---
    // Lays out the controls if anything changed (tests call this to read rectangles).
    void update_layout();
    // Layout, redraws and composition; see the preamble. Valid until the next call.
    std::span<const CanvasLayerRef> draw();
    // The composed canvas of one layer order (after draw()); null when that layer drew nothing.
    const Canvas* layer_canvas(int order) const;

    // --- Input ---
    // The interface stage; true when the event was consumed.
    bool handle_input(InputEvent& ev);
    // The control under a point in canvas units (mouse filters applied), or null.
    Control* control_at(glm::vec2 canvas_point);

    // --- Focus and pointer ---
    Control* focus_owner() const;
    Control* hovered() const;
    Control* pointer_capture() const;
    // Moves focus from the owner toward a direction, by geometry; false when nothing lies there.
    bool move_focus(UiAction direction);
    Signal<Control*> focus_changed; // the new owner, or null

    // --- Pop-ups ---
    static constexpr int POPUP_LAYER = 1024;
    // A canvas layer above every other for pop-up menus (made on first use, kept across scenes).
    CanvasLayer* popup_layer();

    // --- Modal controls (dialogs) ---
    // While one is open, focus moves only inside the top-most one and keys outside it are ignored.
    void push_modal(Control* c);
    void pop_modal(Control* c);
    Control* top_modal() const;

private:
    friend class Control;
    struct Layer {
        int order;
        CanvasLayer* node; // null: the viewport's own canvas
        std::vector<CanvasItem*> items;
        Canvas* canvas = nullptr; // from _canvases, set by draw()
    };
    // Composed canvases kept from frame to frame (their command storage is reused). A layer is
    // composed into `spare` and taken only when it differs, so an unchanged layer keeps its
    // canvas's revision and the renderer can draw it from the picture it kept.
    struct LayerCanvas {
        ObjectId layer; // null id: the viewport's own canvas
        bool used = false;
        std::unique_ptr<Canvas> canvas;
        std::unique_ptr<Canvas> spare;
    };

    void engine_enter_tree() override;
    void engine_exit_tree() override;

    void _collect_layers();
    void _compose_item(CanvasItem* item, Canvas& out, const Transform2D& xf, const Color& modulate,
                       CanvasFilter filter);
    Control* _hit(glm::vec2 canvas_point, const Layer& layer);
    Control* _hit_item(CanvasItem* item, glm::vec2 layer_point);
    bool _route_pointer(InputEvent& ev);
    bool _route_key(InputEvent& ev);
    bool _deliver(Control* target, InputEvent& ev, bool pointer);
    void _set_hover(Control* c);
    void _set_focus(Control* c);
    void _focus_removed(Control* c);
    void _recover_focus();
    bool _focus_next(bool forward);
    bool _in_focus_scope(const Control* c) const;
    Control* _focus_scope() const;
    glm::vec2 _canvas_to_local(const Control* c, glm::vec2 canvas_point) const;
    void _control_leaving(Control* c);
    void _control_hidden(Control* c);

    float _content_scale = 1.0f;
    uint64_t _laid_out_generation = 0;
    glm::vec2 _laid_out_size{-1.0f};
    bool _accepted = false; // set by Control::accept_event during delivery
    std::vector<WeakRef<Control>> _modals;
    WeakRef<CanvasLayer> _popup_layer;
    std::vector<Layer> _layers;
    std::vector<LayerCanvas> _canvases;
    std::vector<CanvasLayerRef> _refs;

    WeakRef<Control> _focus;
    WeakRef<Control> _hover;
    WeakRef<Control> _capture;
    int _buttons_down = 0; // bit mask of pressed mouse buttons
    bool _recover_pending = false;
    Rect2 _lost_focus_rect; // where the freed focus owner was (canvas units)
    WeakRef<CanvasLayer> _lost_focus_layer;
    bool _lost_focus_in_layer = false;
    glm::vec2 _last_pointer{-1e9f};
};

} // namespace engine
