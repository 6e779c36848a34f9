/*
 * Holds the image or render-target size behind a texture and counts its changes in _version.
 * Setters bump the counter so that a reader comparing versions can tell its copy is stale.
 */
#include "engine/render/texture.h"

namespace engine {

namespace {
// Incremented before use, so ids start at 1.
uint64_t g_next_texture_id = 0;
}

Texture::Texture(std::shared_ptr<Image> image, TextureFilter filter, bool repeat)
    : _image(std::move(image)), _filter(filter), _repeat(repeat), _id(++g_next_texture_id) {}

Texture::~Texture() {
    // A render target's colour texture belongs to its framebuffer, which deletes it.
    if (!_render_target) gpu_release(_gpu, GpuObjectKind::Texture, GpuObjectKind::Texture);
}

// Built with no image; _render_target then makes width() and height() read the stored size and
// keeps the destructor from releasing the GPU object.
std::shared_ptr<Texture> Texture::create_render_target(int width, int height) {
    auto t = std::make_shared<Texture>(nullptr, TextureFilter::Linear, false);
    t->_render_target = true;
    t->_rt_width = width;
    t->_rt_height = height;
    return t;
}

void Texture::set_image(std::shared_ptr<Image> image) {
    _image = std::move(image);
    ++_version;
}

// An unchanged value returns early, so repeating the same setting does not move the version.
void Texture::set_filter(TextureFilter f) {
    if (f == _filter) return;
    _filter = f;
    ++_version;
}

void Texture::set_repeat(bool r) {
    if (r == _repeat) return;
    _repeat = r;
    ++_version;
}

// A texture with neither a render target nor an image reports 0.
int Texture::width() const {
    return _render_target ? _rt_width : (_image ? _image->width() : 0);
}
int Texture::height() const {
    return _render_target ? _rt_height : (_image ? _image->height() : 0);
}

void Texture::set_render_target_size(int width, int height) {
    _rt_width = width;
    _rt_height = height;
    ++_version;
}

} // namespace engine
