/*
 * Gives every visible child the same box of a set width-to-height ratio, then aligns it. The
 * setters store a value and queue a layout; sort() does the geometry from the stored values.
 */
#include "engine/ui/aspect_ratio_container.h"

#include <cmath>

namespace engine {

void AspectRatioContainer::set_ratio(float ratio) {
    // Zero, negative and NaN ratios become 1, so sort() can divide by _ratio.
    _ratio = ratio > 0.0f ? ratio : 1.0f;
    _queue_layout();
}

void AspectRatioContainer::set_stretch_mode(Stretch m) {
    _stretch = m;
    _queue_layout();
}

void AspectRatioContainer::set_alignment(Align h, Align v) {
    _align_h = h;
    _align_v = v;
    _queue_layout();
}

glm::vec2 AspectRatioContainer::get_minimum_size() const {
    glm::vec2 m{0, 0};
    // Children share the same area instead of standing side by side, so the largest need on each
    // axis counts, not the sum.
    for (Control* c : visible_children()) m = glm::max(m, c->get_combined_minimum_size());
    return m;
}

void AspectRatioContainer::sort() {
    glm::vec2 s = size();
    for (Control* c : visible_children()) {
        glm::vec2 min = c->get_combined_minimum_size();
        glm::vec2 cs;
        switch (_stretch) {
        case Stretch::WidthControlsHeight:
            cs = {s.x, s.x / _ratio};
            break;
        case Stretch::HeightControlsWidth:
            cs = {s.y * _ratio, s.y};
            break;
        case Stretch::Fit:
            // At 300x100 with ratio 1.5, 3 > 1.5, so Fit gives 150x100 and Cover 300x200.
            cs = s.x / s.y > _ratio ? glm::vec2(s.y * _ratio, s.y) : glm::vec2(s.x, s.x / _ratio);
            break;
        case Stretch::Cover:
            cs = s.x / s.y > _ratio ? glm::vec2(s.x, s.x / _ratio) : glm::vec2(s.y * _ratio, s.y);
            break;
        }
        // Without height the quotient above is infinite or NaN, so the width decides in every
        // mode.
        if (!(s.y > 0.0f)) cs = {s.x, s.x / _ratio};
        // The minimum size wins over the ratio.
        cs = glm::max(cs, min);
        auto place = [](Align a, float avail, float used) {
            // Negative when the child is larger than the container, so it overhangs both sides:
            // 100 high with a child of 200 starts at -50.
            if (a == Align::Center) return std::floor((avail - used) * 0.5f);
            if (a == Align::End) return avail - used;
            return 0.0f;
        };
        glm::vec2 p{place(_align_h, s.x, cs.x), place(_align_v, s.y, cs.y)};
        fit_child_in_rect(c, Rect2(glm::round(p), glm::round(cs)));
    }
}

} // namespace engine
