// Turns a Canvas's commands into triangles and batches (no GL here, so tests can check it).
//
// Each batch is a run of triangles that share a clip rectangle and a material; the GL canvas renderer
// draws one batch per draw call. Batches without a material sample up to CANVAS_BATCH_TEXTURES
// textures, each vertex naming its slot (or CANVAS_PLAIN_SLOT for plain colour), so the boxes, text
// and icons of a whole screen of controls draw in a handful of calls. A material's batch has one
// texture (nullptr: white), in slot 0. Positions are screen pixels after the command's transform; antialiased
// shapes get a one-pixel feather whose outer vertices have alpha 0. Texture coordinates are top-down: those
// of render targets (stored bottom-up) are flipped here.
#pragma once

#include "engine/render/canvas.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

struct CanvasVertex {
    glm::vec2 pos;
    glm::vec2 uv;
    glm::vec4 color;
    uint32_t slot = 0; // the batch's texture this vertex samples, or CANVAS_PLAIN_SLOT
};

inline constexpr uint32_t CANVAS_BATCH_TEXTURES = 8;
inline constexpr uint32_t CANVAS_PLAIN_SLOT = 255; // plain colour: no texture

struct CanvasTextureSlot {
    const Texture* texture = nullptr; // nullptr: white (a material's batch without a texture)
    TextureFilter filter = TextureFilter::Nearest;
    bool operator==(const CanvasTextureSlot&) const = default;
};

struct CanvasBatch {
    uint32_t first = 0; // first vertex
    uint32_t count = 0; // vertices (a multiple of 3)
    std::array<CanvasTextureSlot, CANVAS_BATCH_TEXTURES> textures{};
    uint32_t texture_count = 0; // slots in use
    std::optional<Rect2> clip;  // screen pixels; none = whole target
    const ShaderMaterial* material = nullptr;
};

struct CanvasGeometry {
    std::vector<CanvasVertex> vertices;
    std::vector<CanvasBatch> batches;
};

// target_size: the pixel size of what is drawn into (full-screen commands cover it).
void tessellate_canvas(const Canvas& canvas, glm::vec2 target_size, CanvasGeometry& out);

// Ear-clipping triangulation of a simple polygon (either winding); indices into `points`.
// Degenerate input gives fewer triangles, never an out-of-range index.
std::vector<uint32_t> triangulate_polygon(std::span<const glm::vec2> points);

} // namespace engine
