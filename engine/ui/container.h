// Container: a control that places its children itself (anchors of the children are ignored).
//
// fit_child_in_rect() honours the child's size flags: with SIZE_FILL the child takes the whole
// rectangle on that axis; without it the child keeps its minimum size, at the start, centre
// (SIZE_SHRINK_CENTER) or end (SIZE_SHRINK_END). Hidden children are skipped by every container.
#pragma once

#include "engine/ui/control.h"

#include <vector>

namespace engine {

class Container : public Control {
public:
    Container();
    explicit Container(std::string name);
    const char* type_name() const override { return "Container"; }

    void fit_child_in_rect(Control* child, const Rect2& rect);
    // Visible control children, in order.
    std::vector<Control*> visible_children() const;

    Signal<> sort_children; // after the children were placed

protected:
    void layout_children() final;
    // Places the children; the default keeps them at their anchored rectangles.
    virtual void sort();
    void append_theme_types(std::vector<std::string_view>& out) const override;
};

} // namespace engine
