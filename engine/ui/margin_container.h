// MarginContainer: its children fill it, inset by the theme constants "margin_left",
// "margin_top", "margin_right" and "margin_bottom" (px).
#pragma once

#include "engine/ui/container.h"

namespace engine {

class MarginContainer : public Container {
public:
    MarginContainer() : Container("MarginContainer") {}
    explicit MarginContainer(std::string name) : Container(std::move(name)) {}
    const char* type_name() const override { return "MarginContainer"; }

    // Shorthand for the four constant overrides.
    void set_margins(float left, float top, float right, float bottom);
    void set_margin_all(float m) { set_margins(m, m, m, m); }
    glm::vec2 get_minimum_size() const override;

protected:
    void sort() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;

private:
    glm::vec4 _margins() const; // left, top, right, bottom
};

} // namespace engine
