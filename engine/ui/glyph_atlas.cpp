/*
 * Turns a request for one glyph into a cached place on a texture page. A lookup builds a key from
 * the clamped and rounded parameters, and a miss loads the outline through FreeType, optionally
 * thickens and strokes it, renders it to grey coverage and copies that into a page. Space comes
 * from a shelf packer that fills pages row by row and opens a new page when no existing one has
 * room. The glyph map and the page list belong together: entries hold page indices, so both are
 * emptied at once.
 */
#include "engine/ui/glyph_atlas.h"

#include "engine/core/log.h"
#include "engine/ui/font.h"
#include "engine/ui/font_backend.h"

#include <cmath>

#include FT_OUTLINE_H
#include FT_GLYPH_H
#include FT_STROKER_H

namespace engine {

namespace {
constexpr int PADDING = 1; // px of empty border around every glyph, so linear filtering stays clean
}

// The product is taken before each xor, so the fields are mixed in one after another and their
// order matters. Size and outline share one word without overlapping, because each is 16 bits
// wide. The final shift folds high bits into the low ones.
size_t GlyphAtlas::KeyHash::operator()(const Key& k) const {
    uint64_t h = k.face;
    h = h * 0x100000001B3ull ^ k.glyph;
    h = h * 0x100000001B3ull ^ (uint64_t(k.size) << 16 | k.outline);
    h = h * 0x100000001B3ull ^ uint32_t(k.embolden);
    return size_t(h ^ (h >> 29));
}

GlyphAtlas& GlyphAtlas::get() {
    static GlyphAtlas atlas;
    return atlas;
}

// An index outside the list, including the -1 of a blank glyph, yields a reference to a static
// null pointer, so callers must test the result.
const std::shared_ptr<Texture>& GlyphAtlas::page_texture(int page) const {
    static const std::shared_ptr<Texture> none;
    return page >= 0 && size_t(page) < _pages.size() ? _pages[size_t(page)].texture : none;
}

void GlyphAtlas::clear() {
    _pages.clear();
    _glyphs.clear();
}

const AtlasGlyph& GlyphAtlas::glyph(const FontFace& face, int size, uint32_t glyph_index, float embolden,
                                    int outline_size) {
    size = Font::clamp_size(size);
    outline_size = std::clamp(outline_size, 0, 255);
    // Embolden is stored in thousandths so that nearly equal floats share an entry: 0.8 and 0.8001
    // both become 800. The rasteriser gets the value converted back from the key, so the pixels
    // don't depend on which caller came first.
    Key key{face.id(), glyph_index, uint16_t(size), uint16_t(outline_size),
            int32_t(std::lround(embolden * 1000.0f))};
    auto it = _glyphs.find(key);
    if (it != _glyphs.end()) return it->second;
    AtlasGlyph g = _rasterise(face, size, glyph_index, float(key.embolden) / 1000.0f, outline_size);
    // Blank and failed results are stored too, so they aren't tried again until clear().
    // References into an unordered_map survive rehashing, so the returned one holds until then.
    return _glyphs.emplace(key, g).first->second;
}

int GlyphAtlas::_allocate(int w, int h, int& x, int& y) {
    w += PADDING;
    h += PADDING;
    if (w > PAGE_SIZE || h > PAGE_SIZE) return -1;
    for (size_t i = 0; i < _pages.size(); ++i) {
        Page& p = _pages[i];
        // With cursor_x 1000 and a padded width of 30, the block would end at 1030, past 1024. The
        // shelf closes and the next begins below its tallest block: shelf_y 1 and height 21 give
        // 22.
        if (p.cursor_x + w > PAGE_SIZE) { // next shelf
            p.shelf_y += p.shelf_height;
            p.shelf_height = 0;
            p.cursor_x = PADDING;
        }
        // Too tall for what is left of this page, so later pages are tried. The page stays in the
        // search, and a lower glyph can still use the remaining strip.
        if (p.shelf_y + h > PAGE_SIZE) continue;
        x = p.cursor_x;
        y = p.shelf_y;
        p.cursor_x += w;
        p.shelf_height = std::max(p.shelf_height, h);
        return int(i);
    }
    Page p;
    // Texels start white with zero alpha. Rasterising writes just the alpha byte, so filtering at
    // a glyph's edge blends white with white.
    p.image = Image::create(PAGE_SIZE, PAGE_SIZE, ImageFormat::RGBA8, Color(1, 1, 1, 0));
    p.texture = Texture::create(p.image, TextureFilter::Linear, false);
    p.shelf_y = PADDING;
    p.cursor_x = PADDING;
    _pages.push_back(std::move(p));
    Page& np = _pages.back();
    x = np.cursor_x;
    y = np.shelf_y;
    np.cursor_x += w;
    np.shelf_height = h;
    return int(_pages.size() - 1);
}

AtlasGlyph GlyphAtlas::_rasterise(const FontFace& face, int size, uint32_t glyph_index, float embolden,
                                  int outline) {
    AtlasGlyph out;
    FontFace::Impl* impl = face.impl();
    if (!impl->activate_size(size)) return out;
    FT_Face ft = impl->ft;
    // Light hinting only snaps vertically; advances come from HarfBuzz, unhinted, either way.
    if (FT_Load_Glyph(ft, glyph_index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return out;
    FT_GlyphSlot slot = ft->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return out;
    if (embolden > 0.0f) {
        // FreeType outlines use 26.6 fixed point, 64 units to the pixel. Embolden 0.8 at size 20
        // gives 0.8 * 20 / 16 * 64 = 64 units, one pixel.
        FT_Pos strength = FT_Pos(embolden * float(size) / 16.0f * 64.0f);
        FT_Outline_EmboldenXY(&slot->outline, strength, strength);
        // Keep the baseline: emboldening grows the outline upward and to the right.
        FT_Outline_Translate(&slot->outline, 0, -strength / 2);
    }

    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(slot, &glyph) != 0) return out;
    if (outline > 0) {
        FT_Stroker stroker = nullptr;
        if (FT_Stroker_New(freetype_library(), &stroker) == 0) {
            // The radius is in 26.6 units as well: outline 6 gives 6 * 0.25 * 64 = 96, or 1.5 px.
            FT_Fixed radius = FT_Fixed(float(outline) * OUTLINE_RADIUS_PER_UNIT * 64.0f);
            FT_Stroker_Set(stroker, radius, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            FT_Glyph_Stroke(&glyph, stroker, 1);
            FT_Stroker_Done(stroker);
        }
    }
    // The last argument makes FreeType destroy the outline glyph once the bitmap replaces it. On
    // failure the old glyph remains and has to be released here.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        return out;
    }
    auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& bm = bg->bitmap;
    int w = int(bm.width), h = int(bm.rows);
    if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        int x = 0, y = 0;
        int page = _allocate(w, h, x, y);
        if (page >= 0) {
            Page& p = _pages[size_t(page)];
            std::span<uint8_t> px = p.image->data_mut();
            for (int row = 0; row < h; ++row) {
                // Rows are stepped by pitch, not width, because bitmap rows may carry padding
                // bytes.
                const uint8_t* src = bm.buffer + ptrdiff_t(row) * bm.pitch;
                uint8_t* dst = px.data() + (size_t(y + row) * PAGE_SIZE + size_t(x)) * 4;
                for (int col = 0; col < w; ++col) dst[size_t(col) * 4 + 3] = src[col];
            }
            p.image->mark_changed();
            p.texture->mark_changed();
            float inv = 1.0f / float(PAGE_SIZE);
            out.page = page;
            out.uv = Rect2(float(x) * inv, float(y) * inv, float(w) * inv, float(h) * inv);
            // FreeType measures top upward from the baseline while the canvas has y pointing down,
            // hence the sign: a top of 12 becomes an offset of -12.
            out.offset = {float(bg->left), -float(bg->top)};
            out.size = {float(w), float(h)};
        } else {
            log_warn("glyph {} at size {} is larger than an atlas page", glyph_index, size);
        }
    }
    FT_Done_Glyph(glyph);
    return out;
}

} // namespace engine
