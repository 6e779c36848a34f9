/*
 * Turns a line of text into positioned glyphs, using a chain of faces. Text is split into runs by
 * the face that covers the characters, and the runs are shaped one by one into a single list with
 * a common width, ascent and descent. Results are cached by size and text, and the cache is
 * dropped when the chain's generation number has moved. A variation owns no faces: it reads the
 * chain and generation from its base but keeps its own cache, since its spacing changes the
 * advances.
 */
#include "engine/ui/font.h"

#include "engine/core/utf8.h"
#include "engine/ui/font_backend.h"
#include "engine/ui/style_generation.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

bool is_control(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

// Characters that belong to the run around them rather than choosing a face of their own.
bool joins_neighbour_run(uint32_t cp) {
    if (is_control(cp)) return true;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
        return true;
    default:
        return false;
    }
}

struct FaceMetrics {
    float ascent;
    float descent;
};

FaceMetrics face_metrics(const FontFace* face, int size) {
    hb_font_extents_t ext{};
    hb_font_get_h_extents(face->impl()->hb_font_at(size), &ext);
    // HarfBuzz gives 26.6 fixed point with the descender negative below the baseline. An ascender
    // of 950 becomes 14.84, rounded to 15; a descender of -301 becomes 4.70, rounded to 5.
    return {std::round(float(ext.ascender) / 64.0f), std::round(float(-ext.descender) / 64.0f)};
}

} // namespace

int Font::clamp_size(int size) {
    return std::clamp(size, 1, 512);
}

std::shared_ptr<Font> Font::create(std::shared_ptr<FontFace> face) {
    if (!face) return nullptr;
    std::shared_ptr<Font> f(new Font());
    f->_face = std::move(face);
    return f;
}

std::shared_ptr<Font> Font::create_variation(std::shared_ptr<Font> base, FontVariation variation) {
    if (!base) return nullptr;
    std::shared_ptr<Font> f(new Font());
    // A variation of a variation rests on the same base.
    f->_base = base->_base ? base->_base : base;
    f->_variation = variation;
    return f;
}

Font::~Font() = default;

void Font::set_fallbacks(std::vector<std::shared_ptr<FontFace>> faces) {
    if (_base) {
        _base->set_fallbacks(std::move(faces));
        return;
    }
    std::erase(faces, nullptr);
    _fallbacks = std::move(faces);
    // Variations read this number through _chain_generation(), so their caches go stale too
    // without the base knowing them.
    ++_generation;
    bump_style_generation(); // every text shaped with this font lays out and draws again
}

const std::vector<std::shared_ptr<FontFace>>& Font::fallbacks() const {
    return _base ? _base->_fallbacks : _fallbacks;
}

size_t Font::chain_size() const {
    return 1 + fallbacks().size();
}

const FontFace* Font::chain_face(size_t index) const {
    if (index == 0) return primary_face();
    const auto& fb = fallbacks();
    // An index past the end of the chain gives null.
    return index - 1 < fb.size() ? fb[index - 1].get() : nullptr;
}

const FontFace* Font::primary_face() const {
    return _base ? _base->_face.get() : _face.get();
}

uint64_t Font::_chain_generation() const {
    return _base ? _base->_generation : _generation;
}

float Font::ascent(int size) const {
    return face_metrics(primary_face(), clamp_size(size)).ascent;
}
float Font::descent(int size) const {
    return face_metrics(primary_face(), clamp_size(size)).descent;
}

std::shared_ptr<const ShapedText> Font::shape(std::string_view text, int size) const {
    size = clamp_size(size);
    // Stale entries are dropped lazily, on the first shape() after a change. The cache's number
    // starts at 0 and the chain's at 1, so the first call passes here with an empty cache.
    if (_cache_generation != _chain_generation()) {
        _cache.clear();
        _cache_generation = _chain_generation();
    }
    std::string key = std::to_string(size);
    // The NUL ends the size digits. Without it, size 1 with text "2a" and size 12 with text "a"
    // would share the key "12a".
    key += '\0';
    key += text;
    auto it = _cache.find(key);
    if (it != _cache.end()) return it->second;
    // A full cache is emptied as a whole; texts already handed out live on through their shared
    // pointers.
    if (_cache.size() >= SHAPE_CACHE_LIMIT) _cache.clear();
    std::shared_ptr<const ShapedText> shaped = _shape_uncached(text, size);
    _cache.emplace(std::move(key), shaped);
    return shaped;
}

glm::vec2 Font::get_string_size(std::string_view text, int size) const {
    return {shape(text, size)->width, height(size)};
}

std::shared_ptr<ShapedText> Font::_shape_uncached(std::string_view text, int size) const {
    auto out = std::make_shared<ShapedText>();
    out->text = std::string(text);
    out->size = size;
    FaceMetrics primary = face_metrics(primary_face(), size);
    // The primary face sets the minimum line height, so empty text still has an ascent and
    // descent, with width 0.
    out->ascent = primary.ascent;
    out->descent = primary.descent;
    if (text.empty()) return out;

    // 1. Split into runs by the first face of the chain that has each character.
    struct Run {
        size_t face;
        uint32_t begin;
        uint32_t end;
    };
    std::vector<Run> runs;
    std::vector<CodePoint> cps = utf8_decode(text);
    size_t chain = chain_size();
    for (const CodePoint& c : cps) {
        long face = -1;
        bool joins = joins_neighbour_run(c.cp);
        // A control character joins the previous run unchecked as it draws nothing; a space or
        // mark joins only if that run's face has it, and otherwise searches the chain.
        if (joins && !runs.empty() && (is_control(c.cp) || chain_face(runs.back().face)->has_char(c.cp)))
            face = long(runs.back().face);
        for (size_t i = 0; face < 0 && i < chain; ++i)
            if (chain_face(i)->has_char(c.cp)) face = long(i);
        // No face has the character: a joining one stays in the previous run, another goes to the
        // primary face, where it becomes glyph 0.
        if (face < 0) face = (joins && !runs.empty()) ? long(runs.back().face) : 0;
        // Neighbours with the same face extend one run. If only the first fallback has 漢, "ab 漢c"
        // gives bytes 0 to 3 on face 0, 3 to 6 on face 1 and 6 to 7 on face 0.
        if (!runs.empty() && runs.back().face == size_t(face)) {
            runs.back().end = c.offset + c.length;
        } else {
            runs.push_back({size_t(face), c.offset, c.offset + c.length});
        }
    }

    // 2. Shape each run with its face, keeping the whole text as context.
    float embolden_px = _variation.embolden * float(size) / 16.0f;
    hb_buffer_t* buf = hb_buffer_create();
    for (const Run& run : runs) {
        const FontFace* face = chain_face(run.face);
        // The buffer is reused, so the last run's glyphs, direction and script must go before the
        // guess below sets them for this run.
        hb_buffer_clear_contents(buf);
        // Offsets are given within the whole text, so clusters come back as byte offsets into it
        // and can be decoded from it below.
        hb_buffer_add_utf8(buf, text.data(), int(text.size()), run.begin, int(run.end - run.begin));
        hb_buffer_guess_segment_properties(buf);
        hb_shape(face->impl()->hb_font_at(size), buf, nullptr, 0);
        unsigned n = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        if (run.face != 0) {
            FaceMetrics m = face_metrics(face, size);
            out->ascent = std::max(out->ascent, m.ascent);
            out->descent = std::max(out->descent, m.descent);
        }
        for (unsigned i = 0; i < n; ++i) {
            ShapedGlyph g;
            g.glyph = info[i].codepoint;
            g.face = uint16_t(run.face);
            g.cluster = info[i].cluster;
            g.advance = float(pos[i].x_advance) / 64.0f;
            // HarfBuzz's y axis points up and this engine's points down, hence the sign change.
            g.offset = {float(pos[i].x_offset) / 64.0f, -float(pos[i].y_offset) / 64.0f};
            uint32_t cp = g.cluster < text.size() ? utf8_decode_at(text, g.cluster).cp : 0;
            // Tested before the missing glyph case, so a newline without a glyph vanishes instead
            // of showing as a box.
            if (is_control(cp)) {
                g.invisible = true;
                g.advance = 0.0f;
            } else if (g.glyph == 0) {
                g.missing = true;
            }
            // Zero-advance glyphs, such as many combining marks, get no spacing, which would push
            // the following text away from the base letter.
            if (g.advance > 0.0f) g.advance += _variation.glyph_spacing + embolden_px;
            out->width += g.advance;
            out->glyphs.push_back(g);
        }
    }
    hb_buffer_destroy(buf);
    return out;
}

} // namespace engine
