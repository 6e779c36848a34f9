// CenterContainer: each child at its minimum size, centred (pixel-aligned).
#pragma once

#include "engine/ui/container.h"

namespace engine {

class CenterContainer : public Container {
public:
    CenterContainer() : Container("CenterContainer") {}
    explicit CenterContainer(std::string name) : Container(std::move(name)) {}
    const char* type_name() const override { return "CenterContainer"; }
    glm::vec2 get_minimum_size() const override;

protected:
    void sort() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;
};

} // namespace engine
