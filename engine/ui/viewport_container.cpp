/*
 * Keeps a child viewport's size and render flag in step with the container, draws its texture and
 * forwards pointer events to it. Size, stretch and child changes lead to _fit_viewport, while
 * child, tree-entry and visibility changes lead to _sync_rendering. The child is looked up afresh
 * on each use; only _synced remembers the previous one.
 */
#include "engine/ui/viewport_container.h"

#include "engine/render/sub_viewport.h"

#include <cmath>

namespace engine {

SubViewport* ViewportContainer::sub_viewport() const {
    for (const auto& c : children())
        if (auto* v = dynamic_cast<SubViewport*>(c.get())) return v;
    return nullptr;
}

void ViewportContainer::set_stretch(bool on) {
    _stretch = on;
    _fit_viewport();
    update_minimum_size();
}

void ViewportContainer::set_stretch_shrink(int shrink) {
    _shrink = std::max(1, shrink);
    _fit_viewport();
    update_minimum_size();
}

glm::ivec2 ViewportContainer::sub_viewport_size() const {
    // With a shrink of 2, a width of 101 gives ceil(50.5) = 51 pixels.
    return {int(std::ceil(size().x / float(_shrink))), int(std::ceil(size().y / float(_shrink)))};
}

void ViewportContainer::_fit_viewport() {
    if (!_stretch) return;
    // A container of zero size still gives its viewport 1x1 pixels.
    if (SubViewport* v = sub_viewport()) v->set_size(glm::max(sub_viewport_size(), glm::ivec2(1)));
    queue_redraw();
}

void ViewportContainer::on_children_changed() {
    Control::on_children_changed();
    _fit_viewport();
    _sync_rendering();
}

void ViewportContainer::engine_enter_tree() {
    Control::engine_enter_tree();
    _sync_rendering();
}

void ViewportContainer::on_visibility_changed() {
    Control::on_visibility_changed();
    _sync_rendering();
}

void ViewportContainer::_sync_rendering() {
    SubViewport* v = sub_viewport();
    // A sub-viewport taken out of the container draws again on its own terms.
    if (SubViewport* old = _synced.get(); old && old != v) old->render_enabled = true;
    _synced = v;
    if (v) v->render_enabled = is_visible_in_tree();
}

glm::vec2 ViewportContainer::get_minimum_size() const {
    // The viewport's size follows the container here, so reporting it as the minimum would keep
    // the container from shrinking again.
    if (_stretch) return {0, 0};
    SubViewport* v = sub_viewport();
    return v ? glm::vec2(v->size()) * float(_shrink) : glm::vec2(0.0f);
}

void ViewportContainer::on_draw() {
    SubViewport* v = sub_viewport();
    if (!v || !v->texture()) return;
    const std::shared_ptr<Texture>& tex = v->texture();
    glm::vec2 s = _stretch ? size() : glm::vec2(v->size()) * float(_shrink);
    draw_texture_rect(tex, Rect2({0, 0}, s));
}

void ViewportContainer::on_gui_input(InputEvent& ev) {
    if (!ev.is_pointer()) return;
    InputEvent local = ev;
    local.position = ev.position / float(_shrink);
    local.relative = ev.relative / float(_shrink);
    bool used = input_handler && input_handler(local);
    if (!used)
        if (SubViewport* v = sub_viewport(); v && v->gui_input_handler) used = v->gui_input_handler(local);
    // The handlers get a copy, so a handled flag set on it has to be carried over to the original
    // event.
    if (used || local.handled) accept_event();
}

} // namespace engine
