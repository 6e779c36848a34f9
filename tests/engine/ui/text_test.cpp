#include "engine/core/utf8.h"
#include "engine/ui/default_fonts.h"
#include "engine/ui/font.h"
#include "engine/ui/glyph_atlas.h"
#include "engine/ui/text_layout.h"

#include <gtest/gtest.h>

namespace engine::test {
namespace {

std::shared_ptr<Font> fresh_default() {
    return Font::create(FontFace::load(find_font_file("DejaVuSans.ttf")));
}

// Faces used by each glyph of a shaped text, in order.
std::vector<int> faces_of(const ShapedText& s) {
    std::vector<int> out;
    for (const ShapedGlyph& g : s.glyphs) out.push_back(g.missing ? -1 : int(g.face));
    return out;
}

TEST(TextTest, MeasurementIsStableAcrossFontObjectsAndRuns) {
    // Unhinted HarfBuzz advances: the same figures on every run and every machine with this DejaVu
    // release. They were measured once; a change means text would reflow for players.
    struct Case {
        const char* text;
        int size;
        float width;
        float height;
    } cases[] = {
        {"Hello, world", 16, 94.84375f, 19},
        {"ORVEL", 18, 59.40625f, 21},
        {"Ivanov: 1 234", 24, 163.1875f, 28},
    };
    auto a = fresh_default();
    auto b = fresh_default();
    ASSERT_TRUE(a && b);
    for (const Case& c : cases) {
        EXPECT_EQ(a->get_string_size(c.text, c.size), glm::vec2(c.width, c.height)) << c.text;
        EXPECT_EQ(b->get_string_size(c.text, c.size), glm::vec2(c.width, c.height)) << c.text;
    }
    // Sizes are clamped, not trusted.
    EXPECT_EQ(a->get_string_size("x", -5), a->get_string_size("x", 1));
    EXPECT_EQ(a->get_string_size("x", 100000), a->get_string_size("x", 512));
}

TEST(TextTest, RunsFollowTheFirstFaceOfTheChainThatHasEachCharacter) {
    auto font = fresh_default();
    auto jp = load_system_cjk_face(CjkFace::Japanese);
    auto kr = load_system_cjk_face(CjkFace::Korean);
    if (!jp || !kr) GTEST_SKIP() << "Noto Sans CJK is not installed";
    font->set_fallbacks({jp, nullptr, kr});
    ASSERT_EQ(font->chain_size(), 3u);

    // Latin and the symbols stay on DejaVu; kana on the Japanese face, the space between two
    // Japanese characters too; Hangul is also in the Japanese collection face, which comes first.
    auto s = font->shape("A\u2605\u00B7\u00D7\u2039\u203A\u25B8\u2715 \u65E5\u672C \u8A9E\uD55C", 16);
    std::vector<int> want = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
    EXPECT_EQ(faces_of(*s), want);

    // The lock has no face here: a missing glyph (drawn as a box), not a crash or a wrong face.
    auto lock = font->shape("\U0001F512 A", 16);
    ASSERT_EQ(lock->glyphs.size(), 3u);
    EXPECT_TRUE(lock->glyphs[0].missing);
    EXPECT_GT(lock->glyphs[0].advance, 0.0f);
    EXPECT_FALSE(lock->glyphs[2].missing);

    // CJK lines are taller than Latin ones: the line takes the largest face it uses.
    EXPECT_GT(font->shape("\u65E5", 16)->height(), font->shape("A", 16)->height());
    font->set_fallbacks({});
}

TEST(TextTest, TheSymbolFaceClosesTheChainWithEveryInterfaceSymbol) {
    auto symbols = load_symbol_face();
    ASSERT_NE(symbols, nullptr) << "Symbola (fonts-symbola) is part of the setup";
    auto font = fresh_default();
    font->set_fallbacks({load_system_cjk_face(CjkFace::Japanese), symbols});
    // Star, middle dot, times, single guillemets, small triangle, cross, and the lobby list's lock.
    auto s = font->shape("\u2605\u00B7\u00D7\u2039\u203A\u25B8\u2715\U0001F512", 16);
    ASSERT_EQ(s->glyphs.size(), 8u);
    for (const ShapedGlyph& g : s->glyphs) EXPECT_FALSE(g.missing) << "cluster " << g.cluster;
    EXPECT_EQ(s->glyphs.back().face, font->chain_size() - 1) << "the lock comes from the symbol face";
    font->set_fallbacks({});
}

TEST(TextTest, VariationsAddSpacingAndSeeFallbacksSetLater) {
    auto base = fresh_default();
    auto plain = base->shape("ABC", 20);
    auto spaced = Font::create_variation(base, {.embolden = 0.0f, .glyph_spacing = 5.0f});
    auto bold = Font::create_variation(base, {.embolden = 0.8f, .glyph_spacing = 0.0f});
    EXPECT_FLOAT_EQ(spaced->shape("ABC", 20)->width, plain->width + 15.0f);
    EXPECT_FLOAT_EQ(bold->shape("ABC", 20)->width, plain->width + 3 * 0.8f * 20 / 16);

    // Fallbacks are the base's, even when set after the variation was made.
    auto jp = load_system_cjk_face(CjkFace::Japanese);
    if (!jp) GTEST_SKIP() << "Noto Sans CJK is not installed";
    EXPECT_TRUE(spaced->shape("\u65E5", 20)->glyphs[0].missing);
    base->set_fallbacks({jp});
    EXPECT_FALSE(spaced->shape("\u65E5", 20)->glyphs[0].missing);
    EXPECT_EQ(spaced->chain_face(1), jp.get());
}

TEST(TextTest, WrapEllipsisAndCjkBreaks) {
    auto font = fresh_default();
    const int size = 16;
    float word = font->shape("word", size)->width;
    float space = font->shape(" ", size)->width;

    // Three words in a width for two: two lines, trailing spaces not counted.
    auto lines =
        layout_text(*font, size, "word word word", {.max_width = 2 * word + space + 1, .wrap = true});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[0].width, 2 * word + space);
    EXPECT_FLOAT_EQ(lines[1].width, word);

    // A word wider than the line is cut where it overflows; newlines always break, blank lines count.
    lines = layout_text(*font, size, "wordwordword\n\nx", {.max_width = word * 1.5f, .wrap = true});
    ASSERT_GE(lines.size(), 4u);
    for (const TextLine& l : lines) EXPECT_LE(l.width, word * 1.5f);
    EXPECT_EQ(lines[lines.size() - 2].end - lines[lines.size() - 2].begin, 0u);

    // Ellipsis: the line fits the width with the dots.
    lines = layout_text(*font, size, "a rather long line of text", {.max_width = 80, .ellipsis = true});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ellipsis);
    EXPECT_LE(lines[0].width, 80.0f);

    auto jp = load_system_cjk_face(CjkFace::SimplifiedChinese);
    if (!jp) GTEST_SKIP() << "Noto Sans CJK is not installed";
    font->set_fallbacks({jp});
    float ch = font->shape("\u4E2D", size)->width;
    lines =
        layout_text(*font, size, "\u4E2D\u6587\u4E2D\u6587\u4E2D", {.max_width = ch * 2 + 1, .wrap = true});
    EXPECT_EQ(lines.size(), 3u); // CJK breaks between any two characters
}

TEST(TextTest, BadBytesAndControlCharactersAreSafe) {
    auto font = fresh_default();
    std::string bad = "ok\xFF\xC3(\xE2\x82 \x01\t";
    auto s = font->shape(bad, 16);
    EXPECT_FALSE(s->glyphs.empty());
    for (const ShapedGlyph& g : s->glyphs) EXPECT_LT(g.cluster, bad.size());
    // U+FFFD stands in for each bad byte; control characters take no room.
    EXPECT_EQ(utf8_decode(bad).size(), 10u);
    EXPECT_FLOAT_EQ(font->shape("a\x01"
                                "b",
                                16)
                        ->width,
                    font->shape("ab", 16)->width);
    // Overlong and surrogate encodings are refused.
    EXPECT_EQ(utf8_decode_at("\xC0\xAF", 0).cp, 0xFFFDu);
    EXPECT_EQ(utf8_decode_at("\xED\xA0\x80", 0).cp, 0xFFFDu);
    EXPECT_EQ(utf8_decode_at("\xF0\x9F\x94\x92", 0).cp, 0x1F512u);
}

TEST(TextTest, GlyphsAreRasterisedOnceAndOutlinesAreLarger) {
    auto font = fresh_default();
    GlyphAtlas& atlas = GlyphAtlas::get();
    auto s = font->shape("Q", 32);
    const FontFace& face = *font->primary_face();
    const AtlasGlyph& plain = atlas.glyph(face, 32, s->glyphs[0].glyph);
    size_t count = atlas.glyph_count();
    const AtlasGlyph& again = atlas.glyph(face, 32, s->glyphs[0].glyph);
    EXPECT_EQ(&plain, &again);
    EXPECT_EQ(atlas.glyph_count(), count);
    ASSERT_GE(plain.page, 0);
    EXPECT_GT(plain.size.x, 10);

    const AtlasGlyph& outlined = atlas.glyph(face, 32, s->glyphs[0].glyph, 0.0f, 8);
    // Radius 8 / 4 = 2 px on every side.
    EXPECT_NEAR(outlined.size.x, plain.size.x + 4, 1.0f);
    EXPECT_NEAR(outlined.offset.x, plain.offset.x - 2, 1.0f);
    const AtlasGlyph& bold = atlas.glyph(face, 32, s->glyphs[0].glyph, 1.0f);
    EXPECT_GT(bold.size.x, plain.size.x);

    // The page holds coverage in alpha under white.
    const Image& page = *atlas.page_texture(plain.page)->image();
    glm::vec2 c = (plain.uv.position + plain.uv.size * 0.5f) * float(GlyphAtlas::PAGE_SIZE);
    uint32_t rgba = 0;
    for (int dx = -3; dx <= 3 && (rgba & 0xff) == 0; ++dx)
        rgba = page.get_pixel_rgba8(int(c.x) + dx, int(c.y));
    EXPECT_EQ(rgba >> 8, 0xFFFFFFu);
}

} // namespace
} // namespace engine::test
