// Image: pixels in CPU memory (RGB8 or RGBA8), with an optional mipmap chain and PNG input/output.
//
// Images are plain data: made in code, read back by tests, uploaded by the GL backend through a
// Texture. Pixel (0, 0) is the top-left corner; rows are stored top to bottom.
//
// Every edit bumps version(); a mipmap chain made by generate_mipmaps() belongs to the version it
// was made from, so has_mipmaps() turns false after the next edit (textures then rebuild it).
//
// Threading: none; an image may be built on any thread but not shared while it is edited.
#pragma once

#include "engine/core/color.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

enum class ImageFormat : uint8_t {
    RGB8,  // 3 bytes per pixel, opaque
    RGBA8, // 4 bytes per pixel, straight (not premultiplied) alpha
};

inline int image_format_channels(ImageFormat f) {
    return f == ImageFormat::RGB8 ? 3 : 4;
}

class Image {
public:
    Image() = default;
    // A w x h image filled with `fill`; sizes below 0 count as 0.
    Image(int width, int height, ImageFormat format, Color fill = Color(0, 0, 0, 0));
    static std::shared_ptr<Image> create(int width, int height, ImageFormat format,
                                         Color fill = Color(0, 0, 0, 0)) {
        return std::make_shared<Image>(width, height, format, fill);
    }

    int width() const { return _width; }
    int height() const { return _height; }
    ImageFormat format() const { return _format; }
    int channels() const { return image_format_channels(_format); }
    bool is_empty() const { return _width == 0 || _height == 0; }
    uint64_t version() const { return _version; }

    // Pixels as colours with 0..1 channels; writes outside the image are ignored, reads outside
    // give transparent black. Colours are stored as given (no colour-space conversion).
    void set_pixel(int x, int y, const Color& c);
    Color get_pixel(int x, int y) const;
    void set_pixel_rgba8(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    uint32_t get_pixel_rgba8(int x, int y) const; // 0xRRGGBBAA; outside: 0
    void fill(const Color& c);
    // Copies a block of `src` (any format) with its top-left corner at (x, y), clipped.
    void blit(const Image& src, int x, int y);

    // Raw level-0 bytes, rows top to bottom, no padding.
    std::span<const uint8_t> data() const { return _data; }
    // Writable bytes: call mark_changed() after writing through this.
    std::span<uint8_t> data_mut() { return _data; }
    void mark_changed();

    // The same pixels in another format (alpha dropped or set to 1).
    Image converted(ImageFormat format) const;

    // --- Mipmaps ---
    // Builds the full chain down to 1 x 1 with a 2x2 box filter (odd edges fold their last
    // row/column into the previous one). Alpha-weighted for RGBA so transparent texels do not
    // darken their neighbours.
    void generate_mipmaps();
    bool has_mipmaps() const { return !_mips.empty() && _mips_version == _version; }
    // Number of levels including level 0 (1 without a chain).
    int mip_count() const { return has_mipmaps() ? int(_mips.size()) + 1 : 1; }
    // Level i (0 = this image); nullptr when out of range or the chain is stale.
    const Image* mip_level(int level) const;
    void clear_mipmaps() { _mips.clear(); }

    // --- Files ---
    // Largest width and height load_from_memory accepts, in pixels.
    static constexpr int MAX_SIDE = 4096;
    // Decodes PNG or JPEG bytes (any channel count; grey and grey-alpha become RGB/RGBA). Null for
    // other formats, empty images, images over MAX_SIDE on a side and data that ends early.
    static std::shared_ptr<Image> load_from_memory(std::span<const uint8_t> bytes);
    // The width and height in PNG or JPEG bytes, read from the header without decoding; false for
    // anything load_from_memory refuses before decoding (other formats, damaged JPEG tables).
    static bool probe(std::span<const uint8_t> bytes, int& width, int& height);
    static std::shared_ptr<Image> load_png(const std::string& path);
    // Writes level 0 as PNG; false on failure. Flip rows for data read bottom-up from GL.
    bool save_png(const std::string& path) const;
    // Turns the rows upside down (for pixels read back from a GL framebuffer).
    void flip_vertical();

private:
    int _width = 0;
    int _height = 0;
    ImageFormat _format = ImageFormat::RGBA8;
    std::vector<uint8_t> _data;
    std::vector<Image> _mips; // levels 1..n
    uint64_t _version = 1;
    uint64_t _mips_version = 0;
};

} // namespace engine
