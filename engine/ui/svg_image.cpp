/*
 * Turns SVG files or bytes into RGBA8 images through librsvg and Cairo. Both entry points parse
 * into a handle, pass it to render() and release it afterwards. render() settles the size, draws
 * on a Cairo surface and copies the pixels out with straight alpha. Failure to parse, size or draw
 * gives null, so callers must check the result.
 */
#include "engine/ui/svg_image.h"

#include "engine/core/log.h"

#include <cairo.h>
#include <cmath>
#include <librsvg/rsvg.h>

namespace engine {

namespace {

std::shared_ptr<Image> render(RsvgHandle* handle, glm::ivec2 size, const char* what) {
    gdouble iw = 0, ih = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &iw, &ih)) {
        // No absolute size in the file: use its view box.
        gboolean has_w = false, has_h = false, has_box = false;
        RsvgLength w{}, h{};
        RsvgRectangle box{};
        rsvg_handle_get_intrinsic_dimensions(handle, &has_w, &w, &has_h, &h, &has_box, &box);
        // Without a view box both sizes stay 0, which the check below rejects if the file's own
        // size is needed.
        if (has_box) {
            iw = box.width;
            ih = box.height;
        }
    }
    // One side at zero or below is enough to use the file's own size for both: a request of 64 x 0
    // does not mean 64 wide.
    if (size.x <= 0 || size.y <= 0) {
        // The file's own size, checked while it is still a number of any size.
        auto usable = [](double v) { return std::isfinite(v) && v > 0 && std::ceil(v) <= SVG_MAX_SIZE; };
        if (!usable(iw) || !usable(ih)) {
            log_warn("svg {}: unusable size {} x {}", what, iw, ih);
            return nullptr;
        }
        // Rounded up so that a fraction still gets its pixel: 24.2 becomes 25.
        size = {int(std::ceil(iw)), int(std::ceil(ih))};
    }
    // A size given by the caller has not been through usable(), so the limit is checked here.
    if (size.x > SVG_MAX_SIZE || size.y > SVG_MAX_SIZE) {
        log_warn("svg {}: unusable size {} x {}", what, size.x, size.y);
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.x, size.y);
    // Cairo reports failure through the status of a surface object, not a null pointer, so even a
    // failed surface is destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, double(size.x), double(size.y)};
    GError* err = nullptr;
    bool ok = rsvg_handle_render_document(handle, cr, &viewport, &err);
    cairo_destroy(cr);
    // Pending drawing must reach the memory before the pixels are read directly.
    cairo_surface_flush(surface);
    std::shared_ptr<Image> img;
    if (!ok) {
        log_warn("svg {}: {}", what, err ? err->message : "render failed");
        if (err) g_error_free(err);
    } else {
        img = Image::create(size.x, size.y, ImageFormat::RGBA8);
        const unsigned char* src = cairo_image_surface_get_data(surface);
        // Counted in bytes, and a row may be padded, so rows are stepped by it and not by the
        // width.
        int stride = cairo_image_surface_get_stride(surface);
        std::span<uint8_t> dst = img->data_mut();
        for (int y = 0; y < size.y; ++y) {
            // Cairo's ARGB32 is a native-endian 32-bit word: B, G, R, A in memory here, premultiplied.
            const auto* row = reinterpret_cast<const uint32_t*>(src + ptrdiff_t(y) * stride);
            for (int x = 0; x < size.x; ++x) {
                uint32_t p = row[x];
                uint32_t a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                uint8_t* d = dst.data() + (size_t(y) * size_t(size.x) + size_t(x)) * 4;
                // Fully transparent pixels are written as zeros, which also avoids dividing by an
                // alpha of 0.
                if (a == 0) {
                    d[0] = d[1] = d[2] = d[3] = 0;
                    continue;
                }
                // Undoes the premultiplied alpha; adding a / 2 rounds to nearest. Red 64 at alpha
                // 128 gives (16320 + 64) / 128 = 128.
                d[0] = uint8_t(std::min(255u, (r * 255 + a / 2) / a));
                d[1] = uint8_t(std::min(255u, (g * 255 + a / 2) / a));
                d[2] = uint8_t(std::min(255u, (b * 255 + a / 2) / a));
                d[3] = uint8_t(a);
            }
        }
        img->mark_changed();
    }
    // Destroyed only now because src points into the surface's memory.
    cairo_surface_destroy(surface);
    return img;
}

} // namespace

std::shared_ptr<Image> rasterize_svg_file(const std::string& path, glm::ivec2 size) {
    GError* err = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &err);
    if (!handle) {
        log_warn("svg '{}' could not be read: {}", path, err ? err->message : "unknown error");
        if (err) g_error_free(err);
        return nullptr;
    }
    auto img = render(handle, size, path.c_str());
    // Released whether or not render() succeeded; the image holds its own copy of the pixels.
    g_object_unref(handle);
    return img;
}

std::shared_ptr<Image> rasterize_svg_data(std::span<const uint8_t> data, glm::ivec2 size) {
    GError* err = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(data.data(), data.size(), &err);
    if (!handle) {
        log_warn("svg data could not be parsed: {}", err ? err->message : "unknown error");
        if (err) g_error_free(err);
        return nullptr;
    }
    auto img = render(handle, size, "data");
    g_object_unref(handle);
    return img;
}

std::shared_ptr<Texture> load_svg_texture(const std::string& path, glm::ivec2 size, TextureFilter filter) {
    auto img = rasterize_svg_file(path, size);
    // A failed rasterization is passed on as a null texture.
    return img ? Texture::create(img, filter, false) : nullptr;
}

} // namespace engine
