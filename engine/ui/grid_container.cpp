/*
 * Lays visible children out in a grid whose column and row sizes follow from the children's
 * minimum sizes. Measuring and placing both start from the same track computation, so the reported
 * minimum and the final layout agree on which child belongs to which cell. Placement then hands
 * spare room to expanding tracks and converts the sizes to rounded cell rectangles.
 */
#include "engine/ui/grid_container.h"

#include <cmath>

namespace engine {

void GridContainer::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("GridContainer");
    Container::append_theme_types(out);
}

void GridContainer::set_columns(int columns) {
    // The count is a divisor in _tracks() and sort(), so it must never reach 0.
    _columns = std::max(1, columns);
    _queue_layout();
}

GridContainer::Tracks GridContainer::_tracks(const std::vector<Control*>& kids) const {
    Tracks t;
    size_t cols = size_t(_columns);
    // Rounds up so that a partly filled last row counts: 7 children in 3 columns give (7 + 2) / 3
    // = 3 rows.
    size_t rows = (kids.size() + cols - 1) / cols;
    // Two children in a five-column grid produce two column tracks, so the empty columns add
    // neither width nor separation.
    t.col_min.assign(std::min(cols, kids.size()), 0.0f);
    t.col_expand.assign(t.col_min.size(), false);
    t.row_min.assign(rows, 0.0f);
    t.row_expand.assign(rows, false);
    for (size_t i = 0; i < kids.size(); ++i) {
        size_t c = i % cols, r = i / cols;
        glm::vec2 m = kids[i]->get_combined_minimum_size();
        t.col_min[c] = std::max(t.col_min[c], m.x);
        t.row_min[r] = std::max(t.row_min[r], m.y);
        if (kids[i]->h_size_flags() & SIZE_EXPAND) t.col_expand[c] = true;
        if (kids[i]->v_size_flags() & SIZE_EXPAND) t.row_expand[r] = true;
    }
    return t;
}

glm::vec2 GridContainer::get_minimum_size() const {
    Tracks t = _tracks(visible_children());
    float hs = float(get_theme_constant("h_separation")), vs = float(get_theme_constant("v_separation"));
    glm::vec2 m{0, 0};
    for (float w : t.col_min) m.x += w;
    for (float h : t.row_min) m.y += h;
    if (t.col_min.size() > 1) m.x += hs * float(t.col_min.size() - 1);
    if (t.row_min.size() > 1) m.y += vs * float(t.row_min.size() - 1);
    return m;
}

namespace {

// Final track sizes: minimums, plus an equal share of the spare space for expanding tracks.
std::vector<float> share(const std::vector<float>& mins, const std::vector<bool>& expand, float total,
                         float sep) {
    std::vector<float> out = mins;
    // Separations count as used space. Minimums 50, 80 and 60 with separation 10 use 210; a total
    // of 300 leaves 90, so two expanding tracks get 45 each.
    float used = mins.empty() ? 0.0f : sep * float(mins.size() - 1);
    for (float m : mins) used += m;
    int n = 0;
    for (bool e : expand) n += e ? 1 : 0;
    float spare = total - used;
    // With too little room the minimums stand and the tracks run past the container rather than
    // shrink.
    if (n == 0 || spare <= 0.0f) return out;
    for (size_t i = 0; i < out.size(); ++i)
        if (expand[i]) out[i] += spare / float(n);
    return out;
}

} // namespace

void GridContainer::sort() {
    std::vector<Control*> kids = visible_children();
    if (kids.empty()) return;
    Tracks t = _tracks(kids);
    float hs = float(get_theme_constant("h_separation")), vs = float(get_theme_constant("v_separation"));
    std::vector<float> cw = share(t.col_min, t.col_expand, size().x, hs);
    std::vector<float> rh = share(t.row_min, t.row_expand, size().y, vs);
    size_t cols = size_t(_columns);
    std::vector<float> cx(cw.size()), ry(rh.size());
    float acc = 0.0f;
    for (size_t c = 0; c < cw.size(); ++c) {
        cx[c] = acc;
        acc += cw[c] + hs;
    }
    acc = 0.0f;
    for (size_t r = 0; r < rh.size(); ++r) {
        ry[r] = acc;
        acc += rh[r] + vs;
    }
    for (size_t i = 0; i < kids.size(); ++i) {
        size_t c = i % cols, r = i / cols;
        // Both edges are rounded, not the width, so neighbours meet without a gap. With no
        // separation and columns 33.5 wide, the first covers 0 to 34 and the second 34 to 67.
        float x0 = std::round(cx[c]), y0 = std::round(ry[r]);
        fit_child_in_rect(kids[i],
                          Rect2(x0, y0, std::round(cx[c] + cw[c]) - x0, std::round(ry[r] + rh[r]) - y0));
    }
}

} // namespace engine
