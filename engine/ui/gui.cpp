// Gui: sections — registry and installation; layout and composition; pointer routing; key
// routing and focus navigation; focus bookkeeping.
#include "engine/ui/gui.h"

#include "engine/scene/scene_tree.h"
#include "engine/scene/viewport.h"
#include "engine/ui/canvas_compose.h"
#include "engine/ui/canvas_item.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/control.h"
#include "engine/ui/style_generation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// Maps each tree to its Gui; entries are added on entering a tree and removed on leaving it. A
// function-local static is built on first use, so it doesn't depend on the initialisation order of
// other globals.
std::vector<std::pair<const SceneTree*, Gui*>>& registry() {
    static std::vector<std::pair<const SceneTree*, Gui*>> r;
    return r;
}

bool is_wheel(int button) {
    return button >= MOUSE_WHEEL_UP && button <= MOUSE_WHEEL_RIGHT;
}

} // namespace

// Maps by physical key or by action name and ignores whether the event is a press or a release, so
// callers must check that themselves. Anything unmatched gives None.
UiAction ui_action_of(const InputEvent& ev) {
    if (ev.type == InputEventType::Key) {
        switch (ev.physical) {
        case Key::Enter:
        case Key::KpEnter:
        case Key::Space:
            return UiAction::Accept;
        case Key::Escape:
            return UiAction::Cancel;
        case Key::Up:
            return UiAction::Up;
        case Key::Down:
            return UiAction::Down;
        case Key::Left:
            return UiAction::Left;
        case Key::Right:
            return UiAction::Right;
        case Key::Tab:
            return (ev.modifiers & MOD_SHIFT) ? UiAction::FocusPrev : UiAction::FocusNext;
        case Key::Backtab:
            return UiAction::FocusPrev;
        default:
            return UiAction::None;
        }
    }
    if (ev.type == InputEventType::Action) {
        static const struct {
            const char* name;
            UiAction action;
        } table[] = {{"ui_accept", UiAction::Accept},
                     {"ui_cancel", UiAction::Cancel},
                     {"ui_up", UiAction::Up},
                     {"ui_down", UiAction::Down},
                     {"ui_left", UiAction::Left},
                     {"ui_right", UiAction::Right},
                     {"ui_focus_next", UiAction::FocusNext},
                     {"ui_focus_prev", UiAction::FocusPrev}};
        for (const auto& e : table)
            if (ev.action == e.name) return e.action;
    }
    return UiAction::None;
}

// --- Registry and installation ---

Gui::Gui() : Node("Gui") {
    set_process_mode(ProcessMode::Always);
}

Gui::~Gui() = default;

// Calling this again for the same tree returns the registered Gui instead of adding another. A new
// one goes in as the root's first child.
Gui* Gui::install(SceneTree& tree) {
    if (Gui* g = of_tree(&tree)) return g;
    return static_cast<Gui*>(tree.root()->add_child_at(std::make_unique<Gui>(), 0));
}

Gui* Gui::of_tree(const SceneTree* tree) {
    if (!tree) return nullptr;
    for (auto& [t, g] : registry())
        if (t == tree) return g;
    return nullptr;
}

Gui* Gui::of(const Node* node) {
    return node ? of_tree(node->tree()) : nullptr;
}

// Connects this object to its tree: the registry entry for lookups, the root viewport's handler
// for general input, and a hook for keys that the focused control captures. engine_exit_tree()
// undoes the registry entry and the viewport handler.
void Gui::engine_enter_tree() {
    Node::engine_enter_tree();
    registry().emplace_back(tree(), this);
    if (Viewport* vp = tree()->root())
        vp->gui_input_handler = [this](InputEvent& ev) { return handle_input(ev); };
    // A focused text field sees its keys before the global keys (priority 0).
    tree()->add_input_hook(this, 0, [this](InputEvent& ev) {
        if (ev.type != InputEventType::Key) return false;
        Control* f = focus_owner();
        // Returning false lets the key go on to the other receivers, so a hidden control or one
        // that doesn't want this key can't swallow it.
        if (!f || !f->captures_key(ev) || !f->is_visible_in_tree()) return false;
        _accepted = false;
        f->gui_input.emit(ev);
        // The signal's handlers may move the focus or free the control. The weak focus reference
        // is read again, and f is used further just when it still owns the focus; the key counts
        // as taken either way.
        if (Control* still = focus_owner(); still == f) f->on_gui_input(ev);
        return true;
    });
    _laid_out_generation = 0;
}

void Gui::engine_exit_tree() {
    std::erase_if(registry(), [this](const auto& e) { return e.second == this; });
    if (Viewport* vp = tree()->root()) vp->gui_input_handler = nullptr;
    Node::engine_exit_tree();
}

void Gui::set_content_scale(float scale) {
    // The negated test also catches NaN, for which each comparison is false. The scale set here is
    // a divisor in canvas_size(), so it is kept at 0.1 or above.
    if (!(scale >= 0.1f)) scale = 0.1f;
    if (scale == _content_scale) return;
    _content_scale = scale;
    bump_style_generation();
}

// Converts viewport pixels to canvas units: 1920 x 1080 at scale 1.5 is 1280 x 720. Without a tree
// or a root the size is zero.
glm::vec2 Gui::canvas_size() const {
    Viewport* vp = tree() ? tree()->root() : nullptr;
    glm::vec2 px = vp ? glm::vec2(vp->size()) : glm::vec2(0.0f);
    return px / _content_scale;
}

// --- Layout and composition ---

void Gui::_collect_layers() {
    // The list holds raw node pointers, so it is rebuilt before use rather than kept across tree
    // changes. The first entry, with a null node, collects the items that lie under no
    // CanvasLayer.
    _layers.clear();
    _layers.push_back(Layer{0, nullptr, {}, nullptr});
    struct Walker {
        std::vector<Layer>& layers;
        void walk(Node* node, size_t li) {
            // Just the outermost items are listed, since composing and hit testing descend into
            // item children themselves. An item below a plain node counts as outermost again,
            // because that recursion doesn't pass through plain nodes.
            bool node_is_item = dynamic_cast<CanvasItem*>(node) != nullptr;
            for (const auto& ch : node->children()) {
                Node* c = ch.get();
                if (dynamic_cast<Viewport*>(c)) continue; // sub-viewports draw their own canvas
                if (auto* layer = dynamic_cast<CanvasLayer*>(c)) {
                    layers.push_back(Layer{layer->layer(), layer, {}, nullptr});
                    // Passes an index rather than a reference, because nested layers grow the
                    // vector and may move its elements.
                    walk(c, layers.size() - 1);
                    continue;
                }
                if (auto* item = dynamic_cast<CanvasItem*>(c); item && !node_is_item)
                    layers[li].items.push_back(item);
                walk(c, li);
            }
        }
    } walker{_layers};
    if (tree()) walker.walk(tree()->root(), 0);
    // Stability keeps layers of equal order in tree order, which decides which one is drawn on
    // top. Indices used during the walk are no longer valid after this.
    std::stable_sort(_layers.begin(), _layers.end(),
                     [](const Layer& a, const Layer& b) { return a.order < b.order; });
}

void Gui::update_layout() {
    glm::vec2 cs = canvas_size();
    for (int pass = 0; pass < 4; ++pass) {
        if (_laid_out_generation == layout_generation() && cs == _laid_out_size) return;
        // Recorded before the layout runs, so that a change made during the pass leaves the
        // numbers unequal and starts another pass. If the fourth pass still causes a change, the
        // next call carries on.
        _laid_out_generation = layout_generation();
        _laid_out_size = cs;
        _collect_layers();
        // Top-level controls fill against the canvas; controls under a plain item count as top level.
        std::vector<CanvasItem*> stack;
        for (Layer& l : _layers)
            for (CanvasItem* item : l.items) stack.push_back(item);
        while (!stack.empty()) {
            CanvasItem* item = stack.back();
            stack.pop_back();
            // The walk stops at a control, so a control nested in another isn't placed against the
            // whole canvas. Plain items are searched further for controls below them.
            if (auto* c = dynamic_cast<Control*>(item)) {
                c->_layout_from_anchors(cs);
                continue;
            }
            for (const auto& ch : item->children())
                if (auto* ci = dynamic_cast<CanvasItem*>(ch.get())) stack.push_back(ci);
        }
        // Layout that changed minimum sizes (wrapped text) runs again, a few times at most.
    }
}

std::span<const CanvasLayerRef> Gui::draw() {
    update_layout();
    // update_layout() returns early when nothing changed, which can leave a layer list from an
    // earlier call, so it is collected afresh. Focus recovery reads that list and must come after
    // this.
    _collect_layers();
    if (_recover_pending) _recover_focus();
    _refs.clear();
    // Canvases are marked and swept: the flags are cleared here, set for each visible layer below,
    // and entries left unmarked are erased at the end.
    for (LayerCanvas& lc : _canvases) lc.used = false;
    Transform2D scale = Transform2D::scaling({_content_scale, _content_scale});
    for (Layer& l : _layers) {
        if (l.node && !l.node->is_visible()) continue;
        ObjectId id = l.node ? l.node->object_id() : ObjectId{};
        auto it = std::find_if(_canvases.begin(), _canvases.end(),
                               [&](const LayerCanvas& lc) { return lc.layer == id && !lc.used; });
        if (it == _canvases.end())
            it = _canvases.insert(_canvases.end(), LayerCanvas{id, false, std::make_unique<Canvas>(),
                                                               std::make_unique<Canvas>()});
        // Marking the entry also keeps the search above from giving one canvas to two layers. The
        // canvases sit behind unique_ptr, so pointers to them stay valid while the vector grows or
        // loses other entries.
        it->used = true;
        // The frame is composed into the spare canvas and compared with the shown one. Equal
        // commands leave the shown canvas untouched; otherwise the contents are swapped and the
        // old commands become the next spare, cleared on reuse.
        Canvas& fresh = *it->spare;
        fresh.clear();
        Transform2D base = l.node ? scale * l.node->transform() : scale;
        for (CanvasItem* item : l.items)
            _compose_item(item, fresh, base, {1, 1, 1, 1}, CanvasFilter::Inherit);
        // Swapping contents keeps the layer's canvas where it was for whoever holds it.
        if (fresh.commands() != it->canvas->commands()) std::swap(*it->canvas, fresh);
        l.canvas = it->canvas.get();
        if (!l.canvas->is_empty()) _refs.push_back({l.order, l.canvas});
    }
    // Layers that are gone (or hidden) give their storage back.
    std::erase_if(_canvases, [](const LayerCanvas& lc) { return !lc.used; });
    // The span views _refs, which the next draw() clears and refills, so callers must not hold it
    // across frames.
    return _refs;
}

// Answers from the last draw(). Hidden and empty layers have no entry and give null; when several
// layers share an order, the first one in tree order is returned.
const Canvas* Gui::layer_canvas(int order) const {
    for (const CanvasLayerRef& r : _refs)
        if (r.order == order) return r.canvas;
    return nullptr;
}

void Gui::_compose_item(CanvasItem* item, Canvas& out, const Transform2D& xf, const Color& modulate,
                        CanvasFilter filter) {
    if (!item->_visible) return;
    Transform2D ixf = xf * item->get_transform();
    // _modulate passes down to the children, while _self_modulate below is applied to this item's
    // own commands alone.
    Color imod = modulate * item->_modulate;
    CanvasFilter f = item->_texture_filter != CanvasFilter::Inherit ? item->_texture_filter : filter;
    item->update_drawing();
    if (!item->_canvas.is_empty()) append_canvas(out, item->_canvas, ixf, imod * item->_self_modulate, f);
    // Read once into a local so that the push and the pop always pair up. The clip begins after
    // the item's own drawing, so it limits the children and not the item itself.
    bool clip = item->_clip_children;
    if (clip) {
        out.set_transform(ixf);
        out.push_clip(item->clip_rect());
    }
    for (const auto& ch : item->children())
        if (auto* ci = dynamic_cast<CanvasItem*>(ch.get())) _compose_item(ci, out, ixf, imod, f);
    if (clip) out.pop_clip();
}

// --- Pointer routing ---

glm::vec2 Gui::_canvas_to_local(const Control* c, glm::vec2 p) const {
    // Undoes the transforms from the outside in: first the layer's, then the control's global one,
    // which doesn't include the layer.
    if (CanvasLayer* l = c->canvas_layer()) p = l->transform().affine_inverse().xform(p);
    return c->get_global_transform_inverse().xform(p);
}

// Searches in reverse of the drawing order, so the topmost item wins: the last child comes first,
// and the item itself comes after its children. The point is brought into each item's own space on
// the way down.
Control* Gui::_hit_item(CanvasItem* item, glm::vec2 p_parent) {
    if (!item->_visible) return nullptr;
    glm::vec2 p = item->get_transform().affine_inverse().xform(p_parent);
    auto* ctl = dynamic_cast<Control*>(item);
    // Outside a clipping item nothing below it is visible, so the whole branch is skipped, the
    // item included.
    if (item->_clip_children && !item->clip_rect().has_point(p)) return nullptr;
    const auto& ch = item->children();
    for (size_t i = ch.size(); i-- > 0;)
        if (auto* ci = dynamic_cast<CanvasItem*>(ch[i].get()))
            if (Control* hit = _hit_item(ci, p)) return hit;
    // Ignore removes just this control from the search; its children have already had their chance
    // above.
    if (ctl && ctl->_mouse_filter != MouseFilter::Ignore && ctl->has_point(p)) return ctl;
    return nullptr;
}

Control* Gui::_hit(glm::vec2 p, const Layer& layer) {
    if (layer.node) {
        if (!layer.node->is_visible()) return nullptr;
        p = layer.node->transform().affine_inverse().xform(p);
    }
    for (size_t i = layer.items.size(); i-- > 0;)
        if (Control* c = _hit_item(layer.items[i], p)) return c;
    return nullptr;
}

Control* Gui::control_at(glm::vec2 p) {
    update_layout();
    _collect_layers();
    // Layers are sorted from low to high order, so walking backwards asks the frontmost first.
    for (size_t i = _layers.size(); i-- > 0;)
        if (Control* c = _hit(p, _layers[i])) return c;
    return nullptr;
}

bool Gui::handle_input(InputEvent& ev) {
    if (ev.is_pointer()) return _route_pointer(ev);
    if (ev.type == InputEventType::Key || ev.type == InputEventType::Action) return _route_key(ev);
    return false;
}

// Offers the event to the target and then to its parents until one takes it. At each step the
// gui_input signal goes first and the virtual handler follows unless the signal's listeners
// accepted. Returns true when the event was taken, stopped by a filter, or its receiver was freed.
bool Gui::_deliver(Control* target, InputEvent& ev, bool pointer) {
    bool stopped = false;
    bool wheel = ev.type == InputEventType::MouseButton && is_wheel(ev.button);
    for (Control* c = target; c;) {
        // Handlers may delete the control, so it is touched afterwards just while this reference
        // is alive.
        WeakRef<Control> alive(c);
        if (!pointer || c->_mouse_filter != MouseFilter::Ignore) {
            // Each control gets its own copy with the position in its local space; the original
            // keeps canvas coordinates for the next parent.
            InputEvent local = ev;
            if (pointer) {
                local.position = _canvas_to_local(c, ev.position);
                Transform2D inv = c->get_global_transform_inverse();
                local.relative = inv.basis_xform(ev.relative);
            }
            _accepted = false;
            c->gui_input.emit(local);
            if (alive && !_accepted && !local.handled) c->on_gui_input(local);
            if (_accepted || local.handled) {
                ev.handled = true;
                return true;
            }
            if (!alive) return true; // freed by its own handler: the event was its
            if (pointer && c->_mouse_filter == MouseFilter::Stop) {
                // Remembered for the wheel, which travels on: even if no parent takes it, the
                // event is reported as consumed.
                stopped = true;
                // The wheel goes on to scrolling parents; everything else stops here.
                if (!wheel) return true;
            }
        }
        c = c->parent_control();
    }
    return stopped;
}

void Gui::_set_hover(Control* c) {
    Control* old = hovered();
    if (old == c) return;
    // Stored before the callbacks, so that code asking for hovered() inside them gets the new
    // control. The old control's callback may change the hover again or free c, which is why c is
    // compared with hovered() before it is used.
    _hover = WeakRef<Control>(c);
    if (old) old->_hover_changed(false);
    if (c && hovered() == c) {
        c->_hover_changed(true);
        if (c->_focus_on_enter && c->can_take_focus() && hovered() == c) c->grab_focus();
    }
}

bool Gui::_route_pointer(InputEvent& ev) {
    update_layout();
    glm::vec2 p = ev.position;
    bool mouse = ev.type == InputEventType::MouseButton || ev.type == InputEventType::MouseMotion;
    if (mouse) _last_pointer = p;
    Control* hit = control_at(p);
    Control* capture = pointer_capture();

    // During a capture the hover is either the captured control or nothing, so dragging off a
    // pressed button clears its hover without lighting up what lies beneath.
    if (ev.type == InputEventType::MouseMotion)
        _set_hover(capture ? (hit == capture ? capture : nullptr) : hit);

    bool button = ev.type == InputEventType::MouseButton;
    bool wheel = button && is_wheel(ev.button);
    // One bit per held button, for example button 2 gives 4. Numbers outside 1 to 31 give 0, which
    // keeps the shift in range and leaves the mask unchanged.
    int bit = button && ev.button > 0 && ev.button < 32 ? (1 << ev.button) : 0;
    if (button && ev.pressed && !wheel) {
        // The first button down picks the capture. Further buttons pressed meanwhile join it, even
        // when the pointer is over another control.
        if (_buttons_down == 0) {
            _capture = WeakRef<Control>(hit);
            capture = hit;
        }
        _buttons_down |= bit;
        if (ev.button == MOUSE_LEFT && hit && hit->_focus_mode == FocusMode::All && hit->can_take_focus())
            hit->grab_focus();
        _set_hover(hit);
    }

    // A touch drag that starts on a child may be taken over by a scrolling ancestor.
    if (mouse && capture && ev.emulated_from_touch && _buttons_down != 0 &&
        (ev.type == InputEventType::MouseMotion || (button && ev.pressed))) {
        // Ancestors are asked from the nearest outward, and the first that wants the drag becomes
        // the new capture. This happens before delivery, so the current event already goes to the
        // new owner.
        for (Control* a = capture->parent_control(); a; a = a->parent_control()) {
            if (!a->wants_pointer_steal(ev)) continue;
            // Held weakly because the cancel callback below runs control code that could remove
            // the ancestor.
            WeakRef<Control> thief(a);
            capture->on_pointer_cancelled();
            capture->queue_redraw();
            _capture = thief;
            capture = thief.get();
            if (capture) _set_hover(nullptr);
            break;
        }
    }

    // A captured control gets mouse events even when the pointer is outside it, so a drag can
    // continue past its edge. Other pointer events go to whatever lies under them.
    Control* target = ((mouse && capture) ? capture : hit);
    bool consumed = target ? _deliver(target, ev, true) : false;

    // Runs after delivery, so the captured control still gets the release. The capture ends when
    // the last held button goes up; the control under the pointer is then looked up anew, because
    // handlers may have moved or freed what was hit before.
    if (button && !ev.pressed && !wheel) {
        _buttons_down &= ~bit;
        if (_buttons_down == 0) {
            _capture.reset();
            _set_hover(control_at(p));
        }
    }
    return consumed;
}

// --- Keys and focus navigation ---

bool Gui::_route_key(InputEvent& ev) {
    Control* f = focus_owner();
    Control* modal = top_modal();
    // With a modal open, keys go to the focus inside it, else to the modal itself.
    if (modal && (!f || (f != modal && !modal->is_ancestor_of(f)))) f = modal;
    if (f && f->is_visible_in_tree()) {
        // The event climbs from the focus through its parents, and each may take it. Navigation
        // below is reached just when none did.
        for (Control* c = f; c; c = c->parent_control()) {
            WeakRef<Control> alive(c);
            _accepted = false;
            c->gui_input.emit(ev);
            if (alive && !_accepted && !ev.handled) c->on_gui_input(ev);
            if (_accepted || ev.handled) {
                ev.handled = true;
                return true;
            }
            if (!alive) return true;
            // Stops the climb at the modal, so keys don't leak to the controls that contain it.
            if (modal && c == modal) break;
        }
    }
    UiAction a = ui_action_of(ev);
    // Releases don't navigate; otherwise one keystroke would move the focus twice. Accept and
    // Cancel have no default here and return false.
    if (!ev.pressed || a == UiAction::None) return false;
    switch (a) {
    case UiAction::Up:
    case UiAction::Down:
    case UiAction::Left:
    case UiAction::Right:
        return move_focus(a);
    case UiAction::FocusNext:
        return _focus_next(true);
    case UiAction::FocusPrev:
        return _focus_next(false);
    default:
        return false;
    }
}

// Without a visible modal each control is in scope; with one, just the modal and its descendants
// are.
bool Gui::_in_focus_scope(const Control* c) const {
    Control* modal = top_modal();
    return !modal || modal == c || modal->is_ancestor_of(c);
}

Control* Gui::_focus_scope() const {
    return top_modal();
}

namespace {

// Every control under the layers' items, in tree order.
void collect_controls(CanvasItem* item, std::vector<Control*>& out) {
    if (auto* c = dynamic_cast<Control*>(item)) out.push_back(c);
    for (const auto& ch : item->children())
        if (auto* ci = dynamic_cast<CanvasItem*>(ch.get())) collect_controls(ci, out);
}

// Adds the layer's transform, so that rectangles of controls on different layers can be compared.
Rect2 canvas_rect(const Control* c) {
    Rect2 r = c->get_global_rect();
    if (CanvasLayer* l = c->canvas_layer()) r = l->transform().xform_rect(r);
    return r;
}

} // namespace

// Moves the focus to the best-scoring control on the given side of the current one. Distances are
// measured between rectangle centres in canvas space. Returns false when no candidate lies that
// way, and the focus stays put.
bool Gui::move_focus(UiAction direction) {
    Control* from = focus_owner();
    update_layout();
    _collect_layers();
    std::vector<Control*> all;
    for (Layer& l : _layers) {
        if (l.node && !l.node->is_visible()) continue;
        for (CanvasItem* item : l.items) collect_controls(item, all);
    }
    if (!from) {
        // Nothing focused: the first focusable control in scope takes it.
        for (Control* c : all)
            if (c->can_take_focus() && _in_focus_scope(c)) {
                _set_focus(c);
                return true;
            }
        return false;
    }
    glm::vec2 d{0, 0};
    switch (direction) {
    case UiAction::Up:
        d = {0, -1};
        break;
    case UiAction::Down:
        d = {0, 1};
        break;
    case UiAction::Left:
        d = {-1, 0};
        break;
    case UiAction::Right:
        d = {1, 0};
        break;
    default:
        return false;
    }
    Rect2 fr = canvas_rect(from);
    glm::vec2 fc = fr.center();
    glm::vec2 perp{d.y, d.x};
    Control* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for (Control* c : all) {
        if (c == from || !c->can_take_focus() || !_in_focus_scope(c)) continue;
        Rect2 cr = canvas_rect(c);
        glm::vec2 delta = cr.center() - fc;
        float along = glm::dot(delta, d);
        // The centre must lie more than half a unit ahead, which rules out controls level with or
        // behind the current one.
        if (along <= 0.5f) continue;
        // Gap between the two rectangles across the direction (0 when they overlap there).
        float f0 = glm::dot(fr.position, glm::abs(perp)), f1 = f0 + glm::dot(fr.size, glm::abs(perp));
        float c0 = glm::dot(cr.position, glm::abs(perp)), c1 = c0 + glm::dot(cr.size, glm::abs(perp));
        // At most one of the differences is positive. Spans 0 to 20 and 25 to 45 give max(25 - 20,
        // 0 - 45) = 5.
        float gap = std::max(0.0f, std::max(c0 - f1, f0 - c1));
        // Controls in the beam (overlapping across the direction) come before any outside it.
        float score =
            along + std::fabs(glm::dot(delta, perp)) * 0.5f + (gap > 0.0f ? 1e6f + gap * 4.0f : 0.0f);
        // The lowest score wins, and a tie keeps the earlier control. One 100 ahead, 20 aside and
        // in the beam scores 110; one 30 ahead, 40 aside with a gap of 5 scores 30 + 20 + 1000000
        // + 20 = 1000070 and loses despite being nearer.
        if (score < best_score) {
            best_score = score;
            best = c;
        }
    }
    if (!best) return false;
    _set_focus(best);
    return true;
}

// Steps through the focusable controls in scope, layer by layer in tree order, and wraps at both
// ends. If the current focus isn't among them, it starts at the first going forward or the last
// going back.
bool Gui::_focus_next(bool forward) {
    _collect_layers();
    std::vector<Control*> all;
    for (Layer& l : _layers) {
        if (l.node && !l.node->is_visible()) continue;
        for (CanvasItem* item : l.items) collect_controls(item, all);
    }
    std::erase_if(all, [this](Control* c) { return !c->can_take_focus() || !_in_focus_scope(c); });
    if (all.empty()) return false;
    Control* from = focus_owner();
    auto it = std::find(all.begin(), all.end(), from);
    size_t i = 0;
    if (it != all.end()) {
        size_t at = size_t(it - all.begin());
        // Adding the size before subtracting keeps the unsigned index from wrapping below zero:
        // from 0 of 3 going back, (0 + 3 - 1) % 3 = 2.
        i = forward ? (at + 1) % all.size() : (at + all.size() - 1) % all.size();
    } else if (!forward) {
        i = all.size() - 1;
    }
    _set_focus(all[i]);
    return true;
}

// --- Focus bookkeeping ---

Control* Gui::focus_owner() const {
    return _focus.get();
}
Control* Gui::hovered() const {
    return _hover.get();
}
Control* Gui::pointer_capture() const {
    return _capture.get();
}

void Gui::_set_focus(Control* c) {
    Control* old = focus_owner();
    // Any explicit choice cancels a pending recovery, even one that changes nothing or clears the
    // focus.
    _recover_pending = false;
    if (old == c) return;
    _focus = WeakRef<Control>(c);
    if (old) {
        old->on_focus_changed();
        old->queue_redraw();
        old->focus_exited.emit();
    }
    // The old control's handlers may have moved the focus or freed c, so it is told just if it
    // still owns the focus. The final signal reports the owner at that moment, which can differ
    // from c.
    if (c && focus_owner() == c) {
        c->on_focus_changed();
        c->queue_redraw();
        c->focus_entered.emit();
    }
    focus_changed.emit(focus_owner());
}

void Gui::_focus_removed(Control* c) {
    // Position and layer are noted now, while the control still has them, for _recover_focus() on
    // a later draw. The flag is needed because an empty weak reference alone can't tell a control
    // without a layer from one whose layer has been destroyed.
    _lost_focus_rect = canvas_rect(c);
    _lost_focus_layer = WeakRef<CanvasLayer>(c->canvas_layer());
    _lost_focus_in_layer = c->canvas_layer() != nullptr;
    _focus.reset();
    _recover_pending = true;
    c->on_focus_changed();
    c->focus_exited.emit();
    focus_changed.emit(nullptr);
}

// Drops the references held to a control that is leaving. Hover is reset without calling
// _hover_changed(), unlike in _control_hidden(), where the control remains.
void Gui::_control_leaving(Control* c) {
    if (focus_owner() == c) _focus_removed(c);
    if (hovered() == c) _hover.reset();
    if (pointer_capture() == c) _capture.reset();
    pop_modal(c);
}

// Hiding a control hides its descendants too, so focus, hover and capture are released when they
// sit anywhere below it. The modal stack is left alone, since top_modal() passes over hidden
// entries.
void Gui::_control_hidden(Control* c) {
    Control* f = focus_owner();
    if (f && (f == c || c->is_ancestor_of(f))) _focus_removed(f);
    Control* h = hovered();
    if (h && (h == c || c->is_ancestor_of(h))) _set_hover(nullptr);
    Control* cap = pointer_capture();
    if (cap && (cap == c || c->is_ancestor_of(cap))) _capture.reset();
}

void Gui::_recover_focus() {
    // Once, on the frame after the loss: the nearest control that can take focus in the same layer.
    _recover_pending = false;
    if (focus_owner()) return;
    // Null here means that the control was on the base canvas, and it matches the layer entry
    // whose node is null.
    CanvasLayer* want = _lost_focus_layer.get();
    if (_lost_focus_in_layer && !want) return; // the whole layer went away
    std::vector<Control*> all;
    for (Layer& l : _layers) {
        if (l.node != want || (l.node && !l.node->is_visible())) continue;
        for (CanvasItem* item : l.items) collect_controls(item, all);
    }
    glm::vec2 lc = _lost_focus_rect.center();
    Control* best = nullptr;
    float best_d = std::numeric_limits<float>::max();
    for (Control* c : all) {
        if (!c->can_take_focus() || !_in_focus_scope(c)) continue;
        float d = glm::length(canvas_rect(c).center() - lc);
        if (d < best_d) {
            best_d = d;
            best = c;
        }
    }
    if (best) _set_focus(best);
}

// Created at the first request and reused afterwards. The weak reference turns null if the layer
// is destroyed, and the next call then adds a new one.
CanvasLayer* Gui::popup_layer() {
    if (CanvasLayer* l = _popup_layer.get()) return l;
    auto* l = add_new<CanvasLayer>("PopupLayer", POPUP_LAYER);
    _popup_layer = WeakRef<CanvasLayer>(l);
    return l;
}

void Gui::push_modal(Control* c) {
    if (!c) return;
    // Removing an earlier entry first keeps each control in the stack once and moves it to the top
    // when pushed again.
    pop_modal(c);
    _modals.emplace_back(c);
}

void Gui::pop_modal(Control* c) {
    // Entries of destroyed controls are cleared out along the way.
    std::erase_if(_modals, [c](const WeakRef<Control>& w) { return !w || w.get() == c; });
}

// Searches from the newest entry down and passes over hidden ones. They keep their place, so a
// modal that is shown again takes effect without another push.
Control* Gui::top_modal() const {
    for (size_t i = _modals.size(); i-- > 0;)
        if (Control* c = _modals[i].get(); c && c->is_visible_in_tree()) return c;
    return nullptr;
}

} // namespace engine
