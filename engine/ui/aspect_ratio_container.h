// AspectRatioContainer: each child keeps `ratio` (width / height) inside the container.
//
// Stretch modes: WidthControlsHeight (full width), HeightControlsWidth (full height), Fit (the
// largest size that fits), Cover (the smallest that covers). The child is then placed by the
// alignments (Begin = left/top).
#pragma once

#include "engine/ui/container.h"

namespace engine {

class AspectRatioContainer : public Container {
public:
    enum class Stretch : uint8_t { WidthControlsHeight, HeightControlsWidth, Fit, Cover };
    enum class Align : uint8_t { Begin, Center, End };

    AspectRatioContainer() : Container("AspectRatioContainer") {}
    const char* type_name() const override { return "AspectRatioContainer"; }

    void set_ratio(float ratio); // width / height; default 1
    float ratio() const { return _ratio; }
    void set_stretch_mode(Stretch m);
    void set_alignment(Align h, Align v);
    glm::vec2 get_minimum_size() const override;

protected:
    void sort() override;

private:
    float _ratio = 1.0f;
    Stretch _stretch = Stretch::Fit;
    Align _align_h = Align::Center;
    Align _align_v = Align::Center;
};

} // namespace engine
