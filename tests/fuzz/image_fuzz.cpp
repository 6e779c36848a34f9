// Images: PNG or JPEG bytes give an image within the side limit whose pixels fill it exactly, or
// nothing; a decoded image written as PNG and read back has the very same pixels.
#include "engine/render/image.h"
#include "tests/fuzz/fuzz_check.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_logs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::shared_ptr<engine::Image> image = engine::Image::load_from_memory({data, size});
    if (!image) return 0;
    FUZZ_CHECK(image->width() >= 1 && image->width() <= engine::Image::MAX_SIDE);
    FUZZ_CHECK(image->height() >= 1 && image->height() <= engine::Image::MAX_SIDE);
    FUZZ_CHECK(image->data().size() ==
               size_t(image->width()) * size_t(image->height()) * size_t(image->channels()));
    if (size_t(image->width()) * size_t(image->height()) > 256 * 256) return 0; // keep each input quick
    const std::string path = fuzz::scratch_dir() + "/image.png";
    FUZZ_CHECK(image->save_png(path));
    const std::shared_ptr<engine::Image> again = engine::Image::load_png(path);
    FUZZ_CHECK(again && again->width() == image->width() && again->height() == image->height());
    FUZZ_CHECK(again->format() == image->format());
    FUZZ_CHECK(
        std::equal(again->data().begin(), again->data().end(), image->data().begin(), image->data().end()));
    return 0;
}
