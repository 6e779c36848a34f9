/*
 * Creates, resizes and tears down an off-screen target; the texture object is made once and kept
 * through every resize, so holders of the shared pointer keep seeing the result.
 */
#include "engine/render/render_target.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<uint64_t> g_next_serial{1};
}

// Members initialise in declaration order: _texture reads the clamped _size, so a 0x5 request
// makes a 1x5 texture.
RenderTarget::RenderTarget(glm::ivec2 size)
    : _serial(g_next_serial.fetch_add(1, std::memory_order_relaxed)), _size(glm::max(size, glm::ivec2(1))),
      _texture(Texture::create_render_target(_size.x, _size.y)) {}

RenderTarget::~RenderTarget() {
    // ids: framebuffer, colour texture, depth renderbuffer.
    gpu_release_id(_gpu.context, GpuObjectKind::Framebuffer, _gpu.ids[0]);
    gpu_release_id(_gpu.context, GpuObjectKind::Texture, _gpu.ids[1]);
    gpu_release_id(_gpu.context, GpuObjectKind::Renderbuffer, _gpu.ids[2]);
}

void RenderTarget::set_size(glm::ivec2 size) {
    size = glm::max(size, glm::ivec2(1));
    if (size == _size) return;
    _size = size;
    _texture->set_render_target_size(size.x, size.y);
}

} // namespace engine
