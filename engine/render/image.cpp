#include "engine/render/image.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace engine {

namespace {
uint8_t to_byte(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
} // namespace

Image::Image(int width, int height, ImageFormat format, Color fill_color)
    : _width(std::max(width, 0)), _height(std::max(height, 0)), _format(format) {
    _data.resize(size_t(_width) * size_t(_height) * size_t(channels()));
    fill(fill_color);
}

void Image::set_pixel(int x, int y, const Color& c) {
    set_pixel_rgba8(x, y, to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a));
}

void Image::set_pixel_rgba8(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    const int ch = channels();
    uint8_t* p = &_data[(size_t(y) * size_t(_width) + size_t(x)) * size_t(ch)];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    if (ch == 4) p[3] = a;
    ++_version;
}

uint32_t Image::get_pixel_rgba8(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    const int ch = channels();
    const uint8_t* p = &_data[(size_t(y) * size_t(_width) + size_t(x)) * size_t(ch)];
    const uint8_t a = ch == 4 ? p[3] : 255;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | a;
}

Color Image::get_pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return Color(0, 0, 0, 0);
    uint32_t v = get_pixel_rgba8(x, y);
    return Color::bytes(uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
}

void Image::fill(const Color& c) {
    const uint8_t px[4] = {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
    const int ch = channels();
    for (size_t i = 0; i < _data.size(); i += size_t(ch)) std::memcpy(&_data[i], px, size_t(ch));
    ++_version;
}

void Image::blit(const Image& src, int x, int y) {
    for (int sy = 0; sy < src.height(); ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= _height) continue;
        for (int sx = 0; sx < src.width(); ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= _width) continue;
            uint32_t v = src.get_pixel_rgba8(sx, sy);
            uint8_t* p = &_data[(size_t(dy) * size_t(_width) + size_t(dx)) * size_t(channels())];
            p[0] = uint8_t(v >> 24);
            p[1] = uint8_t(v >> 16);
            p[2] = uint8_t(v >> 8);
            if (channels() == 4) p[3] = uint8_t(v);
        }
    }
    ++_version;
}

void Image::mark_changed() {
    ++_version;
}

Image Image::converted(ImageFormat format) const {
    Image out(_width, _height, format);
    for (int y = 0; y < _height; ++y)
        for (int x = 0; x < _width; ++x) {
            uint32_t v = get_pixel_rgba8(x, y);
            uint8_t* p = &out._data[(size_t(y) * size_t(_width) + size_t(x)) * size_t(out.channels())];
            p[0] = uint8_t(v >> 24);
            p[1] = uint8_t(v >> 16);
            p[2] = uint8_t(v >> 8);
            if (out.channels() == 4) p[3] = uint8_t(v);
        }
    return out;
}

void Image::generate_mipmaps() {
    _mips.clear();
    if (is_empty()) return;
    const int ch = channels();
    const Image* prev = this;
    while (prev->_width > 1 || prev->_height > 1) {
        const int w = std::max(1, prev->_width / 2);
        const int h = std::max(1, prev->_height / 2);
        Image level(w, h, _format);
        for (int y = 0; y < h; ++y) {
            // Source rows covered by this texel; an odd last row joins the final texel.
            const int y0 = prev->_height == 1 ? 0 : y * 2;
            const int y1 = prev->_height == 1 ? 0 : (y == h - 1 ? prev->_height - 1 : y * 2 + 1);
            for (int x = 0; x < w; ++x) {
                const int x0 = prev->_width == 1 ? 0 : x * 2;
                const int x1 = prev->_width == 1 ? 0 : (x == w - 1 ? prev->_width - 1 : x * 2 + 1);
                float sum[4] = {0, 0, 0, 0};
                float weight = 0, alpha = 0;
                int n = 0;
                for (int sy = y0; sy <= y1; ++sy)
                    for (int sx = x0; sx <= x1; ++sx) {
                        const uint8_t* p =
                            &prev->_data[(size_t(sy) * size_t(prev->_width) + size_t(sx)) * size_t(ch)];
                        const float a = ch == 4 ? p[3] / 255.0f : 1.0f;
                        for (int c = 0; c < 3; ++c) sum[c] += p[c] * a;
                        weight += a;
                        alpha += a;
                        ++n;
                    }
                uint8_t* q = &level._data[(size_t(y) * size_t(w) + size_t(x)) * size_t(ch)];
                if (weight <= 0.0f) {
                    // Fully transparent block: keep an unweighted colour so filtering has no seams.
                    float plain[3] = {0, 0, 0};
                    for (int sy = y0; sy <= y1; ++sy)
                        for (int sx = x0; sx <= x1; ++sx)
                            for (int c = 0; c < 3; ++c)
                                plain[c] += prev->_data[(size_t(sy) * size_t(prev->_width) + size_t(sx)) *
                                                            size_t(ch) +
                                                        size_t(c)];
                    for (int c = 0; c < 3; ++c) q[c] = uint8_t(std::lround(plain[c] / float(n)));
                } else {
                    for (int c = 0; c < 3; ++c)
                        q[c] = uint8_t(std::lround(std::clamp(sum[c] / weight, 0.0f, 255.0f)));
                }
                if (ch == 4) q[3] = uint8_t(std::lround(alpha / float(n) * 255.0f));
            }
        }
        _mips.push_back(std::move(level));
        prev = &_mips.back();
    }
    _mips_version = _version;
}

const Image* Image::mip_level(int level) const {
    if (level == 0) return this;
    if (level < 0 || !has_mipmaps() || level > int(_mips.size())) return nullptr;
    return &_mips[size_t(level - 1)];
}

namespace {

// Whether every Huffman table of a JPEG file holds at most 256 codes. stb_image trusts the 16 code
// counts of a table and writes that many symbols into its 256-entry arrays, so a damaged file with
// larger counts overruns them; such a file is refused before stb sees it. The walk follows the
// marker segments (entropy-coded data after a scan header is skipped to the next marker); what it
// cannot follow is left to stb, which refuses broken structure by itself. A table cut by the end
// of the data still counts: stb reads zeros past the end.
bool jpeg_tables_fit(std::span<const uint8_t> b) {
    constexpr size_t MAX_CODES = 256;
    size_t i = 2; // after the start-of-image marker
    while (i + 1 < b.size()) {
        if (b[i] != 0xFF) { // entropy-coded data: a marker is 0xFF and neither 0, a fill nor a restart
            ++i;
            continue;
        }
        const uint8_t m = b[i + 1];
        if (m == 0x00 || m == 0xFF || (m >= 0xD0 && m <= 0xD7) || m == 0x01 || m == 0xD8) {
            i += m == 0xFF ? 1 : 2;
            continue;
        }
        if (m == 0xD9 || i + 4 > b.size()) return true; // end of image, or cut short
        const size_t length = size_t(b[i + 2]) << 8 | b[i + 3];
        if (length < 2) return true;
        if (m == 0xC4) { // Define Huffman Tables: class and id, 16 counts, then the symbols
            const size_t end = std::min(b.size(), i + 2 + length);
            for (size_t p = i + 4; p < end;) {
                size_t codes = 0;
                for (size_t k = 1; k <= 16 && p + k < b.size(); ++k) codes += b[p + k];
                if (codes > MAX_CODES) return false;
                p += 17 + codes;
            }
        }
        i += 2 + length;
    }
    return true;
}

// The size and channel count in a PNG or JPEG header; false for anything else and for JPEG tables
// stb cannot read safely.
bool read_header(std::span<const uint8_t> bytes, int& w, int& h, int& n) {
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) return false;
    // The file must say it is PNG or JPEG before stb sees it: stb reads other formats too, some of
    // which (TGA, PNM) fill missing pixel data with zeros instead of failing.
    static constexpr uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr uint8_t JPEG_SIGNATURE[] = {0xFF, 0xD8, 0xFF};
    auto starts_with = [&](std::span<const uint8_t> sig) {
        return bytes.size() >= sig.size() && std::equal(sig.begin(), sig.end(), bytes.begin());
    };
    if (!starts_with(PNG_SIGNATURE) && !starts_with(JPEG_SIGNATURE)) return false;
    // stb reads the tables before the frame header even when asked for the size only.
    if (starts_with(JPEG_SIGNATURE) && !jpeg_tables_fit(bytes)) return false;
    return stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n) != 0;
}

} // namespace

bool Image::probe(std::span<const uint8_t> bytes, int& width, int& height) {
    int n = 0;
    return read_header(bytes, width, height, n);
}

std::shared_ptr<Image> Image::load_from_memory(std::span<const uint8_t> bytes) {
    // The header's size is checked before anything is decoded or allocated.
    int w = 0, h = 0, n = 0;
    if (!read_header(bytes, w, h, n)) return nullptr;
    if (w <= 0 || h <= 0 || w > MAX_SIDE || h > MAX_SIDE) return nullptr;
    const int want = (n == 2 || n == 4) ? 4 : 3;
    int dw = 0, dh = 0;
    // stb refuses PNG and JPEG data that ends early.
    stbi_uc* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &dw, &dh, &n, want);
    if (!px) return nullptr;
    if (dw != w || dh != h) {
        stbi_image_free(px);
        return nullptr;
    }
    auto img = std::make_shared<Image>(w, h, want == 4 ? ImageFormat::RGBA8 : ImageFormat::RGB8);
    std::memcpy(img->_data.data(), px, img->_data.size());
    stbi_image_free(px);
    img->mark_changed();
    return img;
}

std::shared_ptr<Image> Image::load_png(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return load_from_memory(bytes);
}

bool Image::save_png(const std::string& path) const {
    if (is_empty()) return false;
    const int ok =
        stbi_write_png(path.c_str(), _width, _height, channels(), _data.data(), _width * channels());
    if (!ok) log_warn("image: could not write {}", path);
    return ok != 0;
}

void Image::flip_vertical() {
    const size_t row = size_t(_width) * size_t(channels());
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < _height / 2; ++y) {
        uint8_t* a = &_data[size_t(y) * row];
        uint8_t* b = &_data[size_t(_height - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    ++_version;
}

} // namespace engine
