// Box containers: children in a row (HBoxContainer) or a column (VBoxContainer).
//
// Each child gets its minimum size along the axis; the space left over goes to the children with
// SIZE_EXPAND in proportion to their stretch ratios (a child whose share would be below its
// minimum keeps the minimum and drops out of the sharing). With no expanding child the row is
// placed by `alignment`. Across the axis each child is fitted to the box's full size.
// Theme: constant "separation" (px between children).
#pragma once

#include "engine/ui/container.h"

namespace engine {

enum class BoxAlignment : uint8_t { Begin, Center, End };

class BoxContainer : public Container {
public:
    explicit BoxContainer(bool vertical, std::string name = "BoxContainer");
    const char* type_name() const override { return _vertical ? "VBoxContainer" : "HBoxContainer"; }

    bool is_vertical() const { return _vertical; }
    void set_alignment(BoxAlignment a);
    BoxAlignment alignment() const { return _alignment; }
    glm::vec2 get_minimum_size() const override;

protected:
    void sort() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;

private:
    bool _vertical;
    BoxAlignment _alignment = BoxAlignment::Begin;
};

class VBoxContainer : public BoxContainer {
public:
    VBoxContainer() : BoxContainer(true, "VBoxContainer") {}
    explicit VBoxContainer(std::string name) : BoxContainer(true, std::move(name)) {}
};

class HBoxContainer : public BoxContainer {
public:
    HBoxContainer() : BoxContainer(false, "HBoxContainer") {}
    explicit HBoxContainer(std::string name) : BoxContainer(false, std::move(name)) {}
};

} // namespace engine
