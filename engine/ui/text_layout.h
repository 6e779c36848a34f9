// Text layout: lines from a plain text (never markup), with word wrap and ellipsis, and the
// drawing of shaped lines into a canvas.
//
// Breaking: '\n' always breaks. With wrapping, a line breaks after spaces, between CJK characters
// and after a hyphen; a word wider than the line is cut where it overflows. Leading spaces of a
// wrapped line and trailing ones are not counted in its width.
//
// Positions are pixels, y down; a line is drawn at its baseline.
#pragma once

#include "engine/core/color.h"
#include "engine/render/canvas.h"
#include "engine/ui/font.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

struct TextLine {
    std::shared_ptr<const ShapedText> shaped; // the paragraph the line comes from
    size_t begin = 0;                         // glyph range [begin, end) of shaped
    size_t end = 0;
    float width = 0.0f; // px, ellipsis included
    float ascent = 0.0f;
    float descent = 0.0f;
    std::shared_ptr<const ShapedText> ellipsis; // drawn after the glyphs when the line was cut

    std::span<const ShapedGlyph> glyphs() const {
        return std::span<const ShapedGlyph>(shaped->glyphs).subspan(begin, end - begin);
    }
    float height() const { return ascent + descent; }
};

struct TextLayoutOptions {
    float max_width = 0.0f; // px; 0 or less = unlimited
    bool wrap = false;      // break lines to fit max_width
    bool ellipsis = false;  // cut lines wider than max_width with "…"
};

std::vector<TextLine> layout_text(const Font& font, int size, std::string_view text,
                                  const TextLayoutOptions& options = {});

struct TextDrawStyle {
    Color color{1, 1, 1, 1};
    int outline_size = 0; // 0 = no outline
    Color outline_color{0, 0, 0, 1};
    Color shadow_color{0, 0, 0, 0}; // alpha 0 = no shadow
    glm::vec2 shadow_offset{1, 1};  // px
    CanvasFilter filter = CanvasFilter::Inherit;
};

// Draws glyphs with the pen starting at `baseline` (shadow, then outline, then fill).
// Returns the pen's x after the last glyph.
float draw_glyph_run(Canvas& canvas, const Font& font, int size, std::span<const ShapedGlyph> glyphs,
                     glm::vec2 baseline, const TextDrawStyle& style);
void draw_text_line(Canvas& canvas, const Font& font, const TextLine& line, glm::vec2 baseline,
                    const TextDrawStyle& style);

} // namespace engine
