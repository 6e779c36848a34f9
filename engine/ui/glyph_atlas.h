// GlyphAtlas: rasterised glyphs packed into RGBA pages (white, coverage in alpha) that the canvas
// samples as textures, so text takes its colour from the command's modulate.
//
// One atlas serves every font of the program. A glyph is keyed by face, pixel size, glyph index,
// embolden strength and outline size; it is rasterised by FreeType the first time it is asked
// for and stays until clear(). Pages are engine Images behind Textures: adding a glyph edits the
// page image, and the GL backend re-uploads it when it next draws.
//
// Outline glyphs are the glyph stroked with a round pen of radius outline_size / 4 px, drawn
// below the plain glyph. Main thread only.
#pragma once

#include "engine/render/math_2d.h"
#include "engine/render/texture.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class FontFace;

struct AtlasGlyph {
    int page = -1;          // -1: nothing to draw (blank glyph or failure)
    Rect2 uv;               // 0..1 in the page
    glm::vec2 offset{0.0f}; // px from the pen on the baseline to the bitmap's top-left corner
    glm::vec2 size{0.0f};   // px
};

class GlyphAtlas {
public:
    static constexpr int PAGE_SIZE = 1024;                  // px, square pages
    static constexpr float OUTLINE_RADIUS_PER_UNIT = 0.25f; // pen radius in px per outline unit

    // The program's atlas.
    static GlyphAtlas& get();

    const AtlasGlyph& glyph(const FontFace& face, int size, uint32_t glyph_index, float embolden = 0.0f,
                            int outline_size = 0);
    size_t page_count() const { return _pages.size(); }
    const std::shared_ptr<Texture>& page_texture(int page) const;
    size_t glyph_count() const { return _glyphs.size(); }
    // Drops every glyph and page (textures already handed out keep their pixels).
    void clear();

private:
    struct Page {
        std::shared_ptr<Image> image;
        std::shared_ptr<Texture> texture;
        int shelf_y = 0;      // top of the open shelf
        int shelf_height = 0; // tallest glyph on it
        int cursor_x = 0;
    };
    struct Key {
        uint32_t face;
        uint32_t glyph;
        uint16_t size;
        uint16_t outline;
        int32_t embolden; // 1/1000 units
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };

    AtlasGlyph _rasterise(const FontFace& face, int size, uint32_t glyph_index, float embolden, int outline);
    // Finds room for a w x h block; returns the page, or -1 when the block is larger than a page.
    int _allocate(int w, int h, int& x, int& y);

    std::vector<Page> _pages;
    std::unordered_map<Key, AtlasGlyph, KeyHash> _glyphs;
};

} // namespace engine
