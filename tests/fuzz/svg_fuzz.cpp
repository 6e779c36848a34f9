// SVG icons: any bytes, at any size asked for, give nothing or an image of the size asked (the
// file's own, capped, when none is), with straight alpha: a fully transparent pixel is black.
#include "engine/ui/svg_image.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_logs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The whole input is the file, so the project's icons are seeds as they are; the size asked
    // follows from the input's length: a third of the inputs ask for the file's own size.
    const uint32_t pick = uint32_t(size) * 2654435761u;
    const glm::ivec2 asked =
        pick % 3 == 0 ? glm::ivec2(0, 0) : glm::ivec2(8 + (pick >> 8) % 89, 8 + (pick >> 16) % 89);
    const std::shared_ptr<engine::Image> image = engine::rasterize_svg_data({data, size}, asked);
    if (!image) return 0;
    FUZZ_CHECK(image->width() >= 1 && image->width() <= engine::SVG_MAX_SIZE);
    FUZZ_CHECK(image->height() >= 1 && image->height() <= engine::SVG_MAX_SIZE);
    if (asked.x != 0) FUZZ_CHECK(image->width() == asked.x && image->height() == asked.y);
    FUZZ_CHECK(image->format() == engine::ImageFormat::RGBA8);
    const auto px = image->data();
    FUZZ_CHECK(px.size() == size_t(image->width()) * size_t(image->height()) * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        if (px[i + 3] == 0) FUZZ_CHECK(px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 0);
    return 0;
}
