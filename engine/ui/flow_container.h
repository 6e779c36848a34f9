// FlowContainer: children in a row at their minimum widths, wrapping onto a new row when the next
// one would not fit; rows are as tall as their tallest child. Children with horizontal
// SIZE_EXPAND share the spare width of their row. The minimum height follows the current width.
// Theme: constants "h_separation" and "v_separation" (px).
#pragma once

#include "engine/ui/container.h"

namespace engine {

class FlowContainer : public Container {
public:
    FlowContainer() : Container("FlowContainer") {}
    explicit FlowContainer(std::string name) : Container(std::move(name)) {}
    const char* type_name() const override { return "FlowContainer"; }
    glm::vec2 get_minimum_size() const override;
    int line_count() const { return _lines; }

protected:
    void sort() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;

private:
    struct Placement {
        Control* child;
        Rect2 rect;
    };
    // Rows for a given width; returns the height used.
    float _flow(float width, std::vector<Placement>* out, int* lines) const;
    int _lines = 0;
};

} // namespace engine
