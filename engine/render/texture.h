// Texture: a shared CPU image plus how it is sampled; uploaded lazily by the GL backend.
//
// Several textures may share one image. version() moves on every change of the texture
// (image swapped, filter or repeat changed, mark_changed()); the backend also watches the image's
// own version, so editing the image in place and calling nothing else re-uploads it too.
// id() is unique for the whole run and never reused: material looks and batching compare it.
//
// A render-target texture has no image: a renderer draws its pixels (sub-viewports).
//
// Threading: main thread only.
#pragma once

#include "engine/render/gpu_slot.h"
#include "engine/render/image.h"

#include <cstdint>
#include <memory>

namespace engine {

enum class TextureFilter : uint8_t {
    Nearest,                  // square texels, no mipmaps
    NearestMipmap,            // nearest texels, nearest-of-two mip levels blended
    NearestMipmapAnisotropic, // as NearestMipmap plus anisotropy (level from RenderSettings, max 16x)
    Linear,                   // bilinear, no mipmaps
    LinearMipmap,             // trilinear
};

inline bool texture_filter_uses_mipmaps(TextureFilter f) {
    return f == TextureFilter::NearestMipmap || f == TextureFilter::NearestMipmapAnisotropic ||
           f == TextureFilter::LinearMipmap;
}

class Texture {
public:
    explicit Texture(std::shared_ptr<Image> image, TextureFilter filter = TextureFilter::Linear,
                     bool repeat = true);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    static std::shared_ptr<Texture> create(std::shared_ptr<Image> image,
                                           TextureFilter filter = TextureFilter::Linear, bool repeat = true) {
        return std::make_shared<Texture>(std::move(image), filter, repeat);
    }
    // A texture whose pixels a renderer writes (see RenderTarget); size in pixels.
    static std::shared_ptr<Texture> create_render_target(int width, int height);

    const std::shared_ptr<Image>& image() const { return _image; }
    void set_image(std::shared_ptr<Image> image);
    TextureFilter filter() const { return _filter; }
    void set_filter(TextureFilter f);
    bool repeat() const { return _repeat; }
    void set_repeat(bool r);
    // Call after editing the image's pixels if you want to be explicit (the backend notices anyway).
    void mark_changed() { ++_version; }

    int width() const;
    int height() const;
    uint64_t version() const { return _version; }
    uint64_t id() const { return _id; }
    bool is_render_target() const { return _render_target; }
    void set_render_target_size(int width, int height);

    // Backend bookkeeping; see gpu_slot.h.
    GpuSlot& gpu() const { return _gpu; }

private:
    std::shared_ptr<Image> _image;
    TextureFilter _filter;
    bool _repeat;
    bool _render_target = false;
    int _rt_width = 0, _rt_height = 0;
    uint64_t _version = 1;
    uint64_t _id;
    mutable GpuSlot _gpu;
};

} // namespace engine
