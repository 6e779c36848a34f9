/*
 * Lays visible children out along one axis, sharing spare space among those that expand.
 * get_minimum_size() and sort() use the same separation and child minimums, so a box at its
 * minimum size just holds its children. Both index vectors by axis, which lets one code path serve
 * rows and columns.
 */
#include "engine/ui/box_container.h"

#include <cmath>

namespace engine {

BoxContainer::BoxContainer(bool vertical, std::string name)
    : Container(std::move(name)), _vertical(vertical) {}

void BoxContainer::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back(_vertical ? "VBoxContainer" : "HBoxContainer");
    out.push_back("BoxContainer");
    Container::append_theme_types(out);
}

void BoxContainer::set_alignment(BoxAlignment a) {
    _alignment = a;
    _queue_layout();
}

glm::vec2 BoxContainer::get_minimum_size() const {
    // 0 is x and 1 is y, so `1 - ax` is the cross axis. Minimums add up along the axis, and the
    // largest one counts across it.
    int ax = _vertical ? 1 : 0;
    float sep = float(get_theme_constant("separation"));
    glm::vec2 m{0, 0};
    int n = 0;
    for (Control* c : visible_children()) {
        glm::vec2 cm = c->get_combined_minimum_size();
        m[ax] += cm[ax];
        m[1 - ax] = std::max(m[1 - ax], cm[1 - ax]);
        ++n;
    }
    // The guard keeps an empty box from getting a negative size.
    if (n > 1) m[ax] += sep * float(n - 1);
    return m;
}

void BoxContainer::sort() {
    std::vector<Control*> kids = visible_children();
    // Needed because n is unsigned and n - 1 would wrap around at zero.
    if (kids.empty()) return;
    int ax = _vertical ? 1 : 0;
    float sep = float(get_theme_constant("separation"));
    glm::vec2 sz = size();
    size_t n = kids.size();
    std::vector<float> mins(n), finals(n);
    std::vector<bool> sharing(n);
    float space = sz[ax] - sep * float(n - 1);
    float total_min = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        mins[i] = kids[i]->get_combined_minimum_size()[ax];
        total_min += mins[i];
        uint32_t flags = _vertical ? kids[i]->v_size_flags() : kids[i]->h_size_flags();
        // A ratio of zero or less is excluded, so the sum of ratios is positive as long as anyone
        // shares.
        sharing[i] = (flags & SIZE_EXPAND) != 0 && kids[i]->stretch_ratio() > 0.0f;
        if (!sharing[i]) space -= mins[i];
        finals[i] = mins[i];
    }
    bool any_expand = false;
    // Share the space; a child whose share is below its minimum keeps the minimum and leaves.
    while (true) {
        float ratio = 0.0f;
        for (size_t i = 0; i < n; ++i)
            if (sharing[i]) ratio += kids[i]->stretch_ratio();
        if (ratio <= 0.0f) break;
        bool refit = false;
        for (size_t i = 0; i < n; ++i) {
            if (!sharing[i]) continue;
            // With 200 px, separation 10, equal ratios and minimums 150 and 20, space is 190 and
            // each share 95. The first child falls short and leaves with its 150, so the second
            // gets the remaining 40. Each restart removes one child, so the loop ends.
            float share = space * kids[i]->stretch_ratio() / ratio;
            if (share < mins[i]) {
                sharing[i] = false;
                space -= mins[i];
                refit = true;
                break;
            }
        }
        if (refit) continue;
        for (size_t i = 0; i < n; ++i)
            if (sharing[i]) {
                finals[i] = space * kids[i]->stretch_ratio() / ratio;
                any_expand = true;
            }
        break;
    }
    float used = sep * float(n - 1);
    for (float f : finals) used += f;
    float start = 0.0f;
    if (!any_expand) {
        // An overfull row starts at 0 and runs past the end.
        float spare = std::max(0.0f, sz[ax] - used);
        if (_alignment == BoxAlignment::Center)
            start = std::floor(spare * 0.5f);
        else if (_alignment == BoxAlignment::End)
            start = spare;
    }
    float ofs = start;
    for (size_t i = 0; i < n; ++i) {
        // Rounds the edges, not the sizes, so fractions do not pile up: three shares of a 100 px
        // row without separation become 33, 34 and 33.
        float a = std::round(ofs), b = std::round(ofs + finals[i]);
        Rect2 r;
        r.position[ax] = a;
        r.size[ax] = b - a;
        r.position[1 - ax] = 0.0f;
        r.size[1 - ax] = sz[1 - ax];
        fit_child_in_rect(kids[i], r);
        ofs += finals[i] + sep;
    }
}

} // namespace engine
