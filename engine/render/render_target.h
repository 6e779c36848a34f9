// RenderTarget: an off-screen image a renderer draws into (sub-viewports, screenshots at any size).
//
// The colour result is a render-target Texture that canvases and materials can show; the backend
// makes its framebuffer on first use and remakes it when the size changes.
#pragma once

#include "engine/render/gpu_slot.h"
#include "engine/render/texture.h"

#include <glm/glm.hpp>
#include <memory>

namespace engine {

class RenderTarget {
public:
    explicit RenderTarget(glm::ivec2 size);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    static std::shared_ptr<RenderTarget> create(glm::ivec2 size) {
        return std::make_shared<RenderTarget>(size);
    }

    glm::ivec2 size() const { return _size; }
    void set_size(glm::ivec2 size);
    // Unique among every target made in this run (never 0, which renderers use for the window):
    // what a renderer keys the state it keeps for this output by, as addresses get reused.
    uint64_t serial() const { return _serial; }
    // Clear to transparent and draw no background (not even a sky), keeping alpha, so the
    // result can be composited over something else.
    bool transparent_background = false;

    const std::shared_ptr<Texture>& texture() const { return _texture; }
    GpuSlot& gpu() const { return _gpu; }

private:
    uint64_t _serial;
    glm::ivec2 _size;
    std::shared_ptr<Texture> _texture;
    mutable GpuSlot _gpu;
};

} // namespace engine
