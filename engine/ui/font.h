// Font: a chain of faces (the primary face, then its fallbacks) at any integer pixel size, with
// an optional variation (embolden, extra glyph spacing).
//
// HarfBuzz does no fallback of its own, so shape() splits the text into runs, each shaped with
// the first face of the chain that has the run's characters; spaces and combining marks stay in
// the run around them. A character no face has becomes a missing glyph that the canvas draws
// as a box.
//
// A variation made with create_variation() keeps reading its base's faces and fallbacks, so
// fallbacks set later on the base (the language switch) reach every variation.
//
// Units: sizes are pixels (clamped to 1..512); positions are pixels with y down, the baseline
// at y = 0. Shaped texts are cached per font and size. Main thread only.
#pragma once

#include "engine/ui/font_face.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

struct FontVariation {
    float embolden = 0.0f;      // outline growth; 1.0 widens strokes by size/16 px; 0 = off
    float glyph_spacing = 0.0f; // extra px after every glyph; 0 = none
};

struct ShapedGlyph {
    uint32_t glyph = 0;     // glyph index in its face
    uint16_t face = 0;      // index in the font's chain
    bool missing = false;   // no face has the character: drawn as a box
    bool invisible = false; // a control character: nothing drawn, no advance
    uint32_t cluster = 0;   // byte offset in the text of the first character it shows
    float advance = 0.0f;   // px, spacing and embolden included
    glm::vec2 offset{0.0f}; // px from the pen position
};

// A shaped line of text (no line breaks inside).
struct ShapedText {
    std::string text;
    int size = 0;
    std::vector<ShapedGlyph> glyphs;
    float width = 0.0f;   // sum of advances
    float ascent = 0.0f;  // px above the baseline (largest face used)
    float descent = 0.0f; // px below it
    float height() const { return ascent + descent; }
};

class Font {
public:
    static std::shared_ptr<Font> create(std::shared_ptr<FontFace> face);
    // A variation of base; see the preamble. A null base gives null.
    static std::shared_ptr<Font> create_variation(std::shared_ptr<Font> base, FontVariation variation);
    ~Font();

    // Faces tried after the primary one, in order (null entries are dropped). On a variation this
    // sets the base's list.
    void set_fallbacks(std::vector<std::shared_ptr<FontFace>> faces);
    const std::vector<std::shared_ptr<FontFace>>& fallbacks() const;
    // The primary face, then the fallbacks.
    size_t chain_size() const;
    const FontFace* chain_face(size_t index) const;
    const FontFace* primary_face() const;
    const FontVariation& variation() const { return _variation; }
    const Font* base() const { return _base ? _base.get() : this; }

    // Metrics of the primary face, whole pixels.
    float ascent(int size) const;
    float descent(int size) const;
    float height(int size) const { return ascent(size) + descent(size); }

    // Shapes one line (newlines and other control characters take no space); cached.
    std::shared_ptr<const ShapedText> shape(std::string_view text, int size) const;
    // Width of the shaped line and the primary face's line height.
    glm::vec2 get_string_size(std::string_view text, int size) const;

    static int clamp_size(int size);
    // Shaped texts kept per font before the cache starts over.
    static constexpr size_t SHAPE_CACHE_LIMIT = 4096;

private:
    Font() = default;
    std::shared_ptr<ShapedText> _shape_uncached(std::string_view text, int size) const;
    uint64_t _chain_generation() const;

    std::shared_ptr<FontFace> _face;                   // primary (bases only)
    std::vector<std::shared_ptr<FontFace>> _fallbacks; // bases only
    std::shared_ptr<Font> _base;                       // variations only
    FontVariation _variation;
    uint64_t _generation = 1; // bumped when the chain changes (bases only)

    mutable std::unordered_map<std::string, std::shared_ptr<const ShapedText>> _cache;
    mutable uint64_t _cache_generation = 0;
};

} // namespace engine
