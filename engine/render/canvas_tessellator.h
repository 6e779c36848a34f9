// Turns a Canvas's commands into triangles and batches (no GL here, so tests can check it).
//
// Each batch is a run of triangles that share a texture, a filter, a clip rectangle and a material;
// the GL canvas renderer draws one batch per draw call. Positions are screen pixels after the
// command's transform; antialiased shapes get a one-pixel feather whose outer vertices have alpha 0.
#pragma once

#include "engine/render/canvas.h"

#include <memory>
#include <optional>
#include <vector>

namespace engine {

struct CanvasVertex {
    glm::vec2 pos;
    glm::vec2 uv;
    glm::vec4 color;
};

struct CanvasBatch {
    uint32_t first = 0;               // first vertex
    uint32_t count = 0;               // vertices (a multiple of 3)
    const Texture* texture = nullptr; // nullptr: plain colour
    TextureFilter filter = TextureFilter::Linear;
    std::optional<Rect2> clip; // screen pixels; none = whole target
    const ShaderMaterial* material = nullptr;
    bool flip_v = false; // the texture is a render target (stored bottom-up)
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
