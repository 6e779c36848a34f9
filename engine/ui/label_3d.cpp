/*
 * Turns text into an image on the CPU and hands it to the sprite as a texture. Setters that change
 * the look store their value and call _rasterise, which lays the text out, sizes an image around
 * it, stamps the outline and then the glyphs from the shared atlas, and replaces the texture. The
 * work happens inside the setter, so several changes in a row cost several full passes.
 */
#include "engine/ui/label_3d.h"

#include "engine/ui/default_fonts.h"
#include "engine/ui/glyph_atlas.h"
#include "engine/ui/text_layout.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Straight-alpha "over" of one colour with coverage `a` onto pixel (x, y).
void blend_over(Image& img, int x, int y, const Color& c, float a) {
    // The result keeps colour and alpha separate. Over an empty pixel the new colour is taken
    // unchanged with alpha a; white at 0.5 over opaque black gives mid grey with alpha 1.
    if (a <= 0.0f) return;
    const Color d = img.get_pixel(x, y);
    const float oa = a + d.a * (1.0f - a);
    if (oa <= 0.0f) return;
    const float k = d.a * (1.0f - a);
    img.set_pixel(x, y,
                  Color((c.r * a + d.r * k) / oa, (c.g * a + d.g * k) / oa, (c.b * a + d.b * k) / oa, oa));
}

// Copies one pass of glyphs (their coverage, in `color`) into `img` with the pen at `baseline`.
void stamp_glyphs(Image& img, const Font& font, int size, std::span<const ShapedGlyph> glyphs,
                  glm::vec2 baseline, int outline, const Color& color) {
    GlyphAtlas& atlas = GlyphAtlas::get();
    const float embolden = font.variation().embolden;
    float pen = baseline.x;
    for (const ShapedGlyph& g : glyphs) {
        // An invisible glyph neither draws nor moves the pen, while a missing one, or one without
        // an atlas page, draws nothing but still advances it.
        if (g.invisible) continue;
        const FontFace* face = g.missing ? nullptr : font.chain_face(g.face);
        if (face) {
            const AtlasGlyph& ag = atlas.glyph(*face, size, g.glyph, embolden, outline);
            if (ag.page >= 0) {
                const Image* page = atlas.page_texture(ag.page)->image().get();
                // The atlas stores the glyph's place as a fraction of the page; scaling by the
                // page size and rounding gives the texel to start from.
                const glm::ivec2 src(glm::round(ag.uv.position * float(GlyphAtlas::PAGE_SIZE)));
                const glm::ivec2 dst(
                    glm::round(glm::vec2(pen + g.offset.x, baseline.y + g.offset.y) + ag.offset));
                const glm::ivec2 n(glm::round(ag.size));
                for (int y = 0; y < n.y; ++y)
                    for (int x = 0; x < n.x; ++x) {
                        const int tx = dst.x + x, ty = dst.y + y;
                        // Needed because the image size is capped in _rasterise, so long text can
                        // run past its edges; those pixels are dropped.
                        if (!page || tx < 0 || ty < 0 || tx >= img.width() || ty >= img.height()) continue;
                        blend_over(img, tx, ty, color, page->get_pixel(src.x + x, src.y + y).a);
                    }
            }
        }
        pen += g.advance;
    }
}

} // namespace

Label3D::Label3D() : Label3D("Label3D") {}

Label3D::Label3D(std::string name) : Sprite3D(std::move(name)) {
    // At this scale the default 32 px font size comes to 0.16 metres.
    set_pixel_size(0.005f);
    set_filter(TextureFilter::LinearMipmap);
}

void Label3D::set_text(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    _rasterise();
}

void Label3D::set_font(std::shared_ptr<Font> font) {
    _font = std::move(font);
    _rasterise();
}

void Label3D::set_font_size(int px) {
    // Clamped before the comparison, so asking for 600 twice finds 512 already stored and skips
    // the second rasterisation.
    px = Font::clamp_size(px);
    if (px == _font_size) return;
    _font_size = px;
    _rasterise();
}

void Label3D::set_outline_size(int px) {
    px = std::clamp(px, 0, 127);
    if (px == _outline_size) return;
    _outline_size = px;
    _rasterise();
}

void Label3D::set_outline_modulate(const Color& c) {
    _outline_modulate = c;
    _rasterise();
}

void Label3D::set_line_spacing(float px) {
    // A NaN or infinite spacing would spoil the image height and every later baseline, so it
    // counts as 0.
    _line_spacing = std::isfinite(px) ? px : 0.0f;
    _rasterise();
}

// Rebuilds the image and texture from the current fields. A new image is made each time, so one
// obtained earlier through image() keeps its old pixels. Without text or a font, both image and
// texture end up null.
void Label3D::_rasterise() {
    const std::shared_ptr<Font> font = _font ? _font : default_font();
    _image.reset();
    if (!font || _text.empty()) {
        set_texture(nullptr);
        return;
    }
    const int size = _font_size;
    const std::vector<TextLine> lines = layout_text(*font, size, _text);
    // Room around the text for the outline pen (a quarter pixel per unit) and one pixel more.
    const int pad = int(std::ceil(float(_outline_size) * GlyphAtlas::OUTLINE_RADIUS_PER_UNIT)) + 1;
    float width = 0.0f, height = 0.0f;
    for (size_t i = 0; i < lines.size(); ++i) {
        width = std::max(width, lines[i].width);
        height += lines[i].height() + (i + 1 < lines.size() ? _line_spacing : 0.0f);
    }
    // With the default outline of 12 the pad is 4, so text 100.2 wide gives 101 + 8 = 109 pixels.
    // The bounds keep the image between 1 and 8192 pixels on a side.
    const int w = std::clamp(int(std::ceil(width)) + 2 * pad, 1, 8192);
    const int h = std::clamp(int(std::ceil(height)) + 2 * pad, 1, 8192);
    auto img = Image::create(w, h, ImageFormat::RGBA8, Color(1, 1, 1, 0));
    // Outline first (under), then the glyphs; each line centred.
    for (int pass = 0; pass < 2; ++pass) {
        const bool outline = pass == 0;
        if (outline && (_outline_size <= 0 || _outline_modulate.a <= 0.0f)) continue;
        float y = float(pad);
        for (const TextLine& line : lines) {
            // Centring uses the padded width: in a 109-pixel image the 100.2-wide line starts at
            // 4, just inside the pad. Whole-pixel baselines match the texel-by-texel copy.
            const glm::vec2 baseline(std::round((float(w) - line.width) * 0.5f), std::round(y + line.ascent));
            if (line.shaped)
                stamp_glyphs(*img, *font, size, line.glyphs(), baseline, outline ? _outline_size : 0,
                             outline ? _outline_modulate : Color(1, 1, 1, 1));
            // Outside the test above, so a line with nothing shaped still takes up its height.
            y += line.height() + _line_spacing;
        }
    }
    _image = img;
    set_texture(Texture::create(img, TextureFilter::LinearMipmap, false));
}

// Goes through the setters, so clamping and rasterising apply here too. A known name with a value
// of the wrong type falls through to Sprite3D.
bool Label3D::set_property(std::string_view name, const Variant& value) {
    if (name == "text" && value.is_string()) {
        set_text(value.as_string());
        return true;
    }
    if (name == "font_size" && value.is_number()) {
        set_font_size(value.as_int32(_font_size));
        return true;
    }
    if (name == "outline_size" && value.is_number()) {
        set_outline_size(value.as_int32(_outline_size));
        return true;
    }
    if (name == "pixel_size" && value.is_number()) {
        set_pixel_size(float(value.as_real(pixel_size())));
        return true;
    }
    return Sprite3D::set_property(name, value);
}

} // namespace engine
