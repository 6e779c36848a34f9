// GridContainer: children in rows of `columns` cells, filled left to right, top to bottom.
//
// A column is as wide as its widest child's minimum (a custom minimum size fixes it); a row as
// tall as its tallest. Columns holding a child with SIZE_EXPAND (horizontally) share the spare
// width equally; rows likewise with vertical SIZE_EXPAND.
// Theme: constants "h_separation" and "v_separation" (px).
#pragma once

#include "engine/ui/container.h"

namespace engine {

class GridContainer : public Container {
public:
    GridContainer() : Container("GridContainer") {}
    explicit GridContainer(std::string name) : Container(std::move(name)) {}
    const char* type_name() const override { return "GridContainer"; }

    void set_columns(int columns); // at least 1
    int columns() const { return _columns; }
    glm::vec2 get_minimum_size() const override;

protected:
    void sort() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;

private:
    struct Tracks {
        std::vector<float> col_min, row_min;
        std::vector<bool> col_expand, row_expand;
    };
    Tracks _tracks(const std::vector<Control*>& kids) const;
    int _columns = 1;
};

} // namespace engine
