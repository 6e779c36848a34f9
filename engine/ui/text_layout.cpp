/*
 * Turns text into measured lines and draws them. Each paragraph is shaped once, and its lines are
 * glyph ranges that share that shaped result, so wrapping and cutting only move indices and never
 * reshape the text. The ellipsis is shaped separately and kept beside the line. Drawing walks the
 * glyph ranges up to three times, for shadow, outline and fill, batching quads by atlas page.
 */
#include "engine/ui/text_layout.h"

#include "engine/core/utf8.h"
#include "engine/ui/glyph_atlas.h"

#include <cmath>

namespace engine {

namespace {

bool is_space(uint32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0x3000 || cp == 0xA0;
}

// Wrapping may break next to these without a space. The range from 0x2E80 also contains the
// ideographic space 0x3000, which is_space matches too; the wrap loop's space test keeps it from
// starting a line.
bool is_cjk(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x20000 && cp <= 0x2FFFF);
}

// A glyph's cluster is a byte offset into the shaped text. An offset past the end gives 0, which
// is neither a space nor CJK.
uint32_t cp_at(const ShapedText& s, const ShapedGlyph& g) {
    return g.cluster < s.text.size() ? utf8_decode_at(s.text, g.cluster).cp : 0;
}

// An empty range is valid: it gives zero width but keeps the paragraph's ascent and descent.
TextLine make_line(const std::shared_ptr<const ShapedText>& shaped, size_t begin, size_t end) {
    TextLine line;
    line.shaped = shaped;
    // Trailing spaces take no room.
    size_t vis_end = end;
    while (vis_end > begin && is_space(cp_at(*shaped, shaped->glyphs[vis_end - 1]))) --vis_end;
    line.begin = begin;
    line.end = vis_end;
    for (size_t i = begin; i < vis_end; ++i) line.width += shaped->glyphs[i].advance;
    line.ascent = shaped->ascent;
    line.descent = shaped->descent;
    return line;
}

void apply_ellipsis(const Font& font, int size, TextLine& line, float max_width) {
    if (max_width <= 0.0f || line.width <= max_width) return;
    auto dots = font.shape("\u2026", size);
    // Room can be negative when the dots alone exceed max_width; every glyph is then dropped and
    // only the dots remain. Otherwise, with max_width 100, dots 12 wide and ten glyphs of 13,
    // glyphs go until 130 has fallen to 78, within the room of 88, and the line becomes 90 wide.
    float room = max_width - dots->width;
    float w = line.width;
    while (line.end > line.begin && w > room) w -= line.shaped->glyphs[--line.end].advance;
    // Spaces before the cut go as well, so the dots follow the last word directly.
    while (line.end > line.begin && is_space(cp_at(*line.shaped, line.shaped->glyphs[line.end - 1])))
        w -= line.shaped->glyphs[--line.end].advance;
    line.ellipsis = dots;
    line.width = std::max(0.0f, w) + dots->width;
}

// Greedy: each line takes glyphs until one overflows, then ends at the last allowed break, or at
// the overflowing glyph if there was none. With glyphs 10 wide and max_width 50, "hello world"
// overflows at 'w', breaks there at index 6, and make_line trims the space to leave a width of 50.
// Text of only spaces adds no line.
void wrap_paragraph(const std::shared_ptr<const ShapedText>& shaped, float max_width,
                    std::vector<TextLine>& out) {
    const auto& gl = shaped->glyphs;
    size_t n = gl.size();
    size_t start = 0;
    while (start < n) {
        // Skip spaces the previous break left at the start.
        while (start < n && is_space(cp_at(*shaped, gl[start]))) ++start;
        if (start >= n) break;
        float w = 0.0f;
        size_t last_break = 0; // glyph index a line may end before; 0 = none yet
        size_t i = start;
        for (; i < n; ++i) {
            uint32_t cp = cp_at(*shaped, gl[i]);
            if (i > start) {
                uint32_t prev = cp_at(*shaped, gl[i - 1]);
                bool same_cluster = gl[i].cluster == gl[i - 1].cluster;
                // The break is noted before the overflow test below, so the overflowing glyph can
                // itself begin the next line. CJK on either side is enough, which also allows a
                // break between a Latin letter and a CJK character.
                if (!same_cluster && (is_space(prev) || prev == '-' || is_cjk(prev) || is_cjk(cp)) &&
                    !is_space(cp))
                    last_break = i;
            }
            if (is_space(cp)) {
                w += gl[i].advance; // spaces never force a break themselves
                continue;
            }
            // The first glyph is accepted even when wider than the line; without that, no progress
            // would be made.
            if (w + gl[i].advance > max_width && i > start) break;
            w += gl[i].advance;
        }
        if (i >= n) {
            out.push_back(make_line(shaped, start, n));
            break;
        }
        size_t end = last_break > start ? last_break : i;
        // Never split a cluster.
        while (end > start + 1 && gl[end].cluster == gl[end - 1].cluster) --end;
        out.push_back(make_line(shaped, start, end));
        start = end;
    }
}

} // namespace

std::vector<TextLine> layout_text(const Font& font, int size, std::string_view text,
                                  const TextLayoutOptions& options) {
    std::vector<TextLine> lines;
    size_t pos = 0;
    // Runs once more after a final '\n', so "a\n" gives two lines and empty text gives one.
    while (true) {
        size_t nl = text.find('\n', pos);
        std::string_view para =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        auto shaped = font.shape(para, size);
        size_t first = lines.size();
        if (options.wrap && options.max_width > 0.0f && !shaped->glyphs.empty()) {
            wrap_paragraph(shaped, options.max_width, lines);
        } else {
            lines.push_back(make_line(shaped, 0, shaped->glyphs.size()));
        }
        if (lines.size() == first) lines.push_back(make_line(shaped, 0, 0)); // a blank line keeps its height
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    // Runs after wrapping, where it affects only lines still too wide, such as one holding a
    // single oversized glyph.
    if (options.ellipsis)
        for (TextLine& l : lines) apply_ellipsis(font, size, l, options.max_width);
    return lines;
}

namespace {

// One pass of glyph quads in one colour; missing glyphs become boxes (fill pass only).
void glyph_pass(Canvas& canvas, const Font& font, int size, std::span<const ShapedGlyph> glyphs,
                glm::vec2 origin, const Color& color, int outline, bool boxes, CanvasFilter filter) {
    GlyphAtlas& atlas = GlyphAtlas::get();
    float embolden = font.variation().embolden;
    std::vector<CanvasGlyph> quads;
    int page = -1;
    // A draw call takes one texture, so the collected quads are sent whenever the atlas page
    // changes and once more at the end. The empty check covers the first change, from page -1.
    auto flush = [&] {
        if (!quads.empty()) canvas.draw_glyphs(atlas.page_texture(page), quads, color, filter);
        quads.clear();
    };
    float pen = origin.x;
    for (const ShapedGlyph& g : glyphs) {
        if (g.invisible) continue;
        // Only the drawn position is rounded; the pen keeps its fraction, so rounding errors do
        // not add up along the line.
        glm::vec2 p{std::round(pen + g.offset.x), std::round(origin.y + g.offset.y)};
        if (g.missing) {
            if (boxes) {
                float w = std::max(2.0f, g.advance - 2.0f * std::max(1.0f, float(size) / 12.0f));
                float h = std::round(font.ascent(size) * 0.8f);
                float inset = std::round((g.advance - w) * 0.5f);
                canvas.draw_rect_outline(Rect2(p.x + inset + 0.5f, p.y - h + 0.5f, w - 1.0f, h - 1.0f), color,
                                         std::max(1.0f, float(size) / 16.0f));
            }
        } else if (const FontFace* face = font.chain_face(g.face)) {
            const AtlasGlyph& ag = atlas.glyph(*face, size, g.glyph, embolden, outline);
            // A glyph with a negative page adds no quad, but the pen still moves past it.
            if (ag.page >= 0) {
                if (ag.page != page) {
                    flush();
                    page = ag.page;
                }
                quads.push_back({Rect2(p + ag.offset, ag.size), ag.uv});
            }
        }
        pen += g.advance;
    }
    flush();
}

float run_width(std::span<const ShapedGlyph> glyphs) {
    float w = 0.0f;
    for (const ShapedGlyph& g : glyphs) w += g.advance;
    return w;
}

} // namespace

float draw_glyph_run(Canvas& canvas, const Font& font, int size, std::span<const ShapedGlyph> glyphs,
                     glm::vec2 baseline, const TextDrawStyle& style) {
    size = Font::clamp_size(size);
    // The shadow uses the outline size too, so it matches the outlined shape rather than the bare
    // glyphs.
    if (style.shadow_color.a > 0.0f)
        glyph_pass(canvas, font, size, glyphs, baseline + style.shadow_offset, style.shadow_color,
                   style.outline_size, true, style.filter);
    if (style.outline_size > 0 && style.outline_color.a > 0.0f)
        glyph_pass(canvas, font, size, glyphs, baseline, style.outline_color, style.outline_size, false,
                   style.filter);
    if (style.color.a > 0.0f)
        glyph_pass(canvas, font, size, glyphs, baseline, style.color, 0, true, style.filter);
    return baseline.x + run_width(glyphs);
}

void draw_text_line(Canvas& canvas, const Font& font, const TextLine& line, glm::vec2 baseline,
                    const TextDrawStyle& style) {
    if (!line.shaped) return;
    // Uses the size the line was shaped at, since its advances are valid only for that size. The
    // ellipsis starts where the run's pen stopped.
    int size = line.shaped->size;
    float x = draw_glyph_run(canvas, font, size, line.glyphs(), baseline, style);
    if (line.ellipsis) draw_glyph_run(canvas, font, size, line.ellipsis->glyphs, {x, baseline.y}, style);
}

} // namespace engine
