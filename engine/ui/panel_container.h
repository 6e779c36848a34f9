// Panel draws its "panel" style box over its rectangle; PanelContainer draws it too and fits its
// children inside the style box's content margins.
#pragma once

#include "engine/ui/container.h"

namespace engine {

class Panel : public Control {
public:
    Panel() : Control("Panel") {}
    explicit Panel(std::string name) : Control(std::move(name)) {}
    const char* type_name() const override { return "Panel"; }

protected:
    void on_draw() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;
};

class PanelContainer : public Container {
public:
    PanelContainer();
    explicit PanelContainer(std::string name);
    const char* type_name() const override { return "PanelContainer"; }
    glm::vec2 get_minimum_size() const override;

protected:
    void on_draw() override;
    void sort() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;
};

} // namespace engine
