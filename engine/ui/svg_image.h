// SVG files rasterised to images and textures (librsvg and cairo behind this header).
//
// The drawing is scaled to fit the requested size with its aspect kept and centred; size 0 x 0
// means the file's own size in pixels. Pixels come out straight (not premultiplied) RGBA8.
#pragma once

#include "engine/render/texture.h"

#include <glm/vec2.hpp>
#include <memory>
#include <span>
#include <string>

namespace engine {

// Null (and a warning) when the file cannot be read or parsed, or the size is unusable.
std::shared_ptr<Image> rasterize_svg_file(const std::string& path, glm::ivec2 size = {0, 0});
std::shared_ptr<Image> rasterize_svg_data(std::span<const uint8_t> data, glm::ivec2 size = {0, 0});
std::shared_ptr<Texture> load_svg_texture(const std::string& path, glm::ivec2 size = {0, 0},
                                          TextureFilter filter = TextureFilter::Linear);

// Largest side accepted, in pixels (a bad size in a file must not allocate gigabytes).
constexpr int SVG_MAX_SIZE = 4096;

} // namespace engine
