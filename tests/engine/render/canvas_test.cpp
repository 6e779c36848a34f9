// The recording canvas and its tessellation into batches (no GL).
#include "engine/core/math.h"
#include "engine/render/canvas.h"
#include "engine/render/canvas_tessellator.h"
#include "engine/render/material.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// Adds up the areas of the triangles in g.vertices, which holds three vertices per triangle with
// no index list. A triangle counts only if all three corners reach min_alpha, so with the default
// a feather that fades to transparent is left out. Overlapping triangles count twice, which lets a
// test notice overdraw as well as gaps.
float area_of(const CanvasGeometry& g, float min_alpha = 0.99f) {
    float a = 0;
    // Written as i + 2 < size because size() is unsigned: size() - 2 would wrap round to a huge
    // number for an empty list.
    for (size_t i = 0; i + 2 < g.vertices.size(); i += 3) {
        const auto &p0 = g.vertices[i], &p1 = g.vertices[i + 1], &p2 = g.vertices[i + 2];
        if (p0.color.a < min_alpha || p1.color.a < min_alpha || p2.color.a < min_alpha) continue;
        // Half the cross product of two edges. The absolute value makes the winding irrelevant, so
        // a mirrored triangle can't cancel another one.
        a += 0.5f * std::fabs((p1.pos.x - p0.pos.x) * (p2.pos.y - p0.pos.y) -
                              (p2.pos.x - p0.pos.x) * (p1.pos.y - p0.pos.y));
    }
    return a;
}

// State is captured when a command is recorded: changing the modulate after draw_rect leaves the
// rect already in the list as it was.
TEST(Canvas, RecordsStateWithEachCommand) {
    Canvas c;
    c.set_transform(Transform2D::translation({5, 6}));
    c.set_modulate(Color(1, 1, 1, 0.5f));
    c.draw_rect({0, 0, 10, 10}, Color(1, 0, 0, 1));
    c.set_modulate(Color(1, 1, 1, 1));
    c.draw_arc({0, 0}, 10, 0, 1, 1, Color(1, 1, 1));                 // fewer than 2 points: dropped
    c.draw_polyline(std::vector<glm::vec2>{{0, 0}}, Color(1, 1, 1)); // one point: dropped
    c.draw_texture_rect(nullptr, {0, 0, 1, 1});                      // no texture: dropped
    c.pop_clip();                                                    // unbalanced: ignored
    ASSERT_EQ(c.commands().size(), 1u);
    EXPECT_EQ(c.commands()[0].type, CanvasCommandType::Rect);
    // The modulate is multiplied into the stored colour: 1 * 0.5 = 0.5.
    EXPECT_FLOAT_EQ(c.commands()[0].color.a, 0.5f);
    EXPECT_EQ(c.commands()[0].transform.origin, glm::vec2(5, 6));
    // Clearing drops the transform as well as the commands, so a reused canvas starts from
    // identity.
    c.clear();
    EXPECT_TRUE(c.is_empty());
    EXPECT_TRUE(c.transform().is_identity());
}

// Corners are taken in fours: ten corners give two quads, and the last two are left over.
TEST(Canvas, QuadsAreTwoTrianglesEachOverTheirArea) {
    // A square, a dart (one reflex corner) and two stray corners, which are dropped.
    const glm::vec2 corners[] = {{0, 0},  {10, 0},  {10, 10}, {0, 10},  {30, 10},
                                 {20, 5}, {10, 10}, {20, 0},  {50, 50}, {60, 50}};
    Canvas c;
    c.draw_quads(corners, Color(1, 1, 1));
    ASSERT_EQ(c.commands().size(), 1u);
    EXPECT_EQ(c.commands()[0].points.size(), 8u);
    CanvasGeometry g;
    tessellate_canvas(c, {100, 100}, g);
    // Two quads of two triangles with three vertices each make 12. The dart has to be split along
    // the diagonal from (20, 5) to (20, 0), which gives two triangles of 25 square pixels.
    EXPECT_EQ(g.vertices.size(), 12u);
    // The dart is not split across its reflex corner (that would cover 125 square pixels).
    EXPECT_NEAR(area_of(g), 100.0f + 50.0f, 0.01f);
}

// Stops may come in any order and beyond 0..1: here 1.5 is clamped to 1.0 and sorted behind 0.2.
TEST(Canvas, GradientStopsAreSortedAndClamped) {
    Canvas c;
    const GradientStop stops[] = {{1.5f, Color(1, 1, 1, 1)}, {0.2f, Color(1, 1, 1, 0)}};
    c.draw_gradient_rect({0, 0, 100, 10}, stops);
    ASSERT_EQ(c.commands()[0].stops.size(), 2u);
    EXPECT_FLOAT_EQ(c.commands()[0].stops[0].offset, 0.2f);
    EXPECT_FLOAT_EQ(c.commands()[0].stops[1].offset, 1.0f);
    CanvasGeometry g;
    tessellate_canvas(c, {100, 10}, g);
    // The stop at 0.2 is fully transparent, so min_alpha is 0 to count those triangles too. The
    // full 100 * 10 is covered, including the strip from 0 to 0.2 that lies before the first stop.
    EXPECT_NEAR(area_of(g, 0.0f), 1000.0f, 0.01f) << "the stops' edges extend to the rect's sides";
}

TEST(Canvas, BatchesMergeTexturesAndBreakOnClipMaterialOrFullSlots) {
    auto tex = Texture::create(Image::create(4, 4, ImageFormat::RGBA8), TextureFilter::Linear);
    Canvas c;
    c.draw_rect({0, 0, 10, 10}, Color(1, 0, 0));
    c.draw_texture_rect(tex, {0, 0, 4, 4});
    const CanvasGlyph glyphs[] = {{{0, 0, 4, 4}, {0, 0, 0.5f, 0.5f}}, {{4, 0, 4, 4}, {0.5f, 0, 0.5f, 0.5f}}};
    c.draw_glyphs(tex, glyphs, Color(1, 1, 1));
    // Same texture, other filter: a slot is a pair of texture and filter, so this takes a second
    // slot but needs no new batch.
    c.draw_texture_rect(tex, {0, 0, 4, 4}, Color(1, 1, 1), {0, 0, 1, 1}, CanvasFilter::Nearest);
    c.draw_circle({20, 20}, 5, Color(0, 1, 0)); // plain again, in the same batch
    c.push_clip({0, 0, 5, 5});
    c.draw_rect({0, 0, 10, 10}, Color(1, 0, 0));
    c.pop_clip();
    auto mat = ShaderMaterial::create(Shader::from_source("void fragment() {}"));
    c.draw_shader_rect({0, 0, 8, 8}, mat);
    c.draw_rect({0, 0, 10, 10}, Color(1, 0, 0));
    CanvasGeometry g;
    tessellate_canvas(c, {100, 100}, g);
    // plain, linear and nearest texture in one | clipped plain | material | plain
    ASSERT_EQ(g.batches.size(), 4u);
    const CanvasBatch& all = g.batches[0];
    ASSERT_EQ(all.texture_count, 2u);
    EXPECT_EQ(all.textures[0], (CanvasTextureSlot{tex.get(), TextureFilter::Linear}));
    EXPECT_EQ(all.textures[1], (CanvasTextureSlot{tex.get(), TextureFilter::Nearest}));
    // Looks up a vertex relative to the batch start. Rects and glyphs take six vertices each: 0-5
    // the plain rect, 6-11 the textured rect, 12-23 the two glyphs, 24-29 the nearest rect, then
    // the circle.
    auto slot = [&](size_t vertex) { return g.vertices[all.first + vertex].slot; };
    EXPECT_EQ(slot(0), CANVAS_PLAIN_SLOT) << "the first rect";
    EXPECT_EQ(slot(6), 0u) << "the textured rect";
    EXPECT_EQ(slot(23), 0u) << "the second glyph";
    EXPECT_EQ(slot(24), 1u) << "the nearest rect";
    EXPECT_EQ(slot(all.count - 1), CANVAS_PLAIN_SLOT) << "the circle";
    ASSERT_TRUE(g.batches[1].clip.has_value());
    EXPECT_EQ(*g.batches[1].clip, Rect2(0, 0, 5, 5));
    EXPECT_EQ(g.batches[1].texture_count, 0u) << "plain colour takes no texture";
    EXPECT_EQ(g.batches[2].material, mat.get());
    EXPECT_EQ(g.batches[2].texture_count, 1u) << "a material always has its TEXTURE (white here)";
    EXPECT_EQ(g.batches[2].textures[0].texture, nullptr);
    EXPECT_EQ(g.vertices[g.batches[2].first].slot, 0u);
    EXPECT_EQ(g.batches[3].material, nullptr);
    uint32_t vertices = 0;
    for (const CanvasBatch& b : g.batches) {
        EXPECT_EQ(b.first, vertices) << "batches follow each other";
        vertices += b.count;
        for (uint32_t v = 0; v < b.count; ++v) {
            const uint32_t s = g.vertices[b.first + v].slot;
            // A plain vertex may only occur in a batch without a material; any other slot must
            // index a texture the batch really binds.
            EXPECT_TRUE(s == CANVAS_PLAIN_SLOT ? !b.material : s < b.texture_count);
        }
    }
    EXPECT_EQ(vertices, g.vertices.size());
}

// Each texture is a separate object, so none can share a slot. Eight fill the first batch, and the
// ninth opens the second, where the render target joins it.
TEST(Canvas, ANinthTextureStartsANewBatchAndRenderTargetsAreFlipped) {
    std::vector<std::shared_ptr<Texture>> textures;
    for (int i = 0; i < 9; ++i) textures.push_back(Texture::create(Image::create(2, 2, ImageFormat::RGBA8)));
    Canvas c;
    for (const auto& t : textures) c.draw_texture_rect(t, {0, 0, 4, 4});
    auto target = Texture::create_render_target(4, 4);
    c.draw_texture_rect(target, {0, 0, 4, 4}, Color(1, 1, 1), {0, 0, 1, 0.25f});
    CanvasGeometry g;
    tessellate_canvas(c, {100, 100}, g);
    ASSERT_EQ(g.batches.size(), 2u);
    EXPECT_EQ(g.batches[0].texture_count, CANVAS_BATCH_TEXTURES);
    EXPECT_EQ(g.batches[1].texture_count, 2u) << "the ninth texture and the target";
    // The target's rows are stored bottom-up: the rect's top edge samples v = 1.
    const CanvasVertex& top_left = g.vertices[g.vertices.size() - 6];
    // The last six vertices are the target's rect, starting at its top left. Flipping turns v into
    // 1 - v, so the source strip from 0 to 0.25 becomes 1 to 0.75.
    EXPECT_EQ(top_left.uv, glm::vec2(0, 1));
    EXPECT_EQ(g.vertices[g.vertices.size() - 4].uv, glm::vec2(1, 0.75f));
}

// In the last two cases half the width exceeds the radius, so the inner edge would get a negative
// radius.
TEST(Canvas, HugeRingsCoverTheirAreaWithoutNaN) {
    struct Case {
        float radius, width;
    } cases[] = {{50, 4}, {10, 40}, {1000, 3000}};
    for (const auto& k : cases) {
        Canvas c;
        c.draw_arc({0, 0}, k.radius, 0, TAU, 256, Color(1, 1, 1), k.width, true);
        CanvasGeometry g;
        tessellate_canvas(c, {100, 100}, g);
        for (const auto& v : g.vertices) ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
        // The inner radius stops at 0: radius 10 with width 40 gives a full disc of radius 30, not
        // a ring from -10 to 30.
        const float r0 = std::max(k.radius - k.width / 2, 0.0f), r1 = k.radius + k.width / 2;
        const float expected = PI * (r1 * r1 - r0 * r0);
        // The one percent leaves room for the arc being made of straight segments.
        EXPECT_NEAR(area_of(g), expected, expected * 0.01f) << "radius " << k.radius << " width " << k.width;
    }
}

TEST(Canvas, AntialiasingAddsATransparentFeather) {
    Canvas c;
    c.draw_line({0, 0}, {100, 0}, Color(1, 1, 1), 2.0f, true);
    CanvasGeometry g;
    tessellate_canvas(c, {100, 100}, g);
    float max_y = 0, max_solid_y = 0;
    for (const auto& v : g.vertices) {
        max_y = std::max(max_y, std::fabs(v.pos.y));
        if (v.color.a > 0.99f) max_solid_y = std::max(max_solid_y, std::fabs(v.pos.y));
    }
    // A width of 2 puts the solid edge 1 pixel from the centre line, and the feather adds one more
    // pixel outside it.
    EXPECT_NEAR(max_solid_y, 1.0f, 1e-4f);
    EXPECT_NEAR(max_y, 2.0f, 1e-4f);
    // Under a 2x scale the feather stays one screen pixel.
    c.clear();
    c.set_transform(Transform2D::scaling({2, 2}));
    c.draw_line({0, 0}, {50, 0}, Color(1, 1, 1), 1.0f, true);
    tessellate_canvas(c, {100, 100}, g);
    max_y = 0;
    for (const auto& v : g.vertices) max_y = std::max(max_y, std::fabs(v.pos.y));
    // Positions come out already transformed: half the width, 0.5, doubles to 1, plus an unscaled
    // feather of 1. A feather scaled along with the line would reach 3.
    EXPECT_NEAR(max_y, 2.0f, 1e-4f);
}

TEST(Canvas, PolygonTriangulation) {
    // A concave "L": the ear clipper must not cut across the notch.
    const std::vector<glm::vec2> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    auto tris = triangulate_polygon(l);
    // Six corners make four triangles, returned as 12 indices into the input points.
    ASSERT_EQ(tris.size(), 12u);
    float area = 0;
    for (size_t i = 0; i < tris.size(); i += 3) {
        glm::vec2 a = l[tris[i]], b = l[tris[i + 1]], c = l[tris[i + 2]];
        area += 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    }
    // The L covers 2 + 1 = 3. With unsigned areas, a triangle reaching across the notch would push
    // the sum above that.
    EXPECT_NEAR(area, 3.0f, 1e-5f);
    // Clockwise input works too; degenerate input yields no out-of-range index.
    auto cw = triangulate_polygon(std::vector<glm::vec2>{{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    EXPECT_EQ(cw.size(), 6u);
    auto flat = triangulate_polygon(std::vector<glm::vec2>{{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    // Only the index range matters for collinear points; an empty result passes too.
    for (uint32_t i : flat) EXPECT_LT(i, 4u);
}

TEST(Canvas, FullScreenShaderIgnoresTransformAndRect) {
    auto mat = ShaderMaterial::create(Shader::from_source("void fragment() {}"));
    Canvas c;
    c.set_transform(Transform2D::translation({500, 500}));
    c.draw_fullscreen_shader(mat);
    CanvasGeometry g;
    tessellate_canvas(c, {320, 200}, g);
    ASSERT_EQ(g.batches.size(), 1u);
    EXPECT_EQ(g.batches[0].material, mat.get());
    // The quad takes its size from the one given to tessellate_canvas.
    EXPECT_NEAR(area_of(g), 320.0f * 200.0f, 0.01f);
}

TEST(Transform2D, InverseAndRectBounds) {
    const Transform2D t =
        Transform2D::translation({10, 5}) * Transform2D::rotation(0.7f) * Transform2D::scaling({2, 3});
    const glm::vec2 p(3, -4);
    const glm::vec2 back = t.affine_inverse().xform(t.xform(p));
    EXPECT_NEAR(back.x, p.x, 1e-4f);
    EXPECT_NEAR(back.y, p.y, 1e-4f);
    // A zero scale has no inverse, and identity is returned in its place.
    EXPECT_TRUE(Transform2D::scaling({0, 0}).affine_inverse().is_identity());
    // A quarter turn maps (x, y) to (-y, x), so the 2 by 1 rect spans x from -1 to 0 and y from 0
    // to 2.
    const Rect2 r = Transform2D::rotation(PI / 2).xform_rect({0, 0, 2, 1});
    EXPECT_NEAR(r.position.x, -1.0f, 1e-5f);
    EXPECT_NEAR(r.size.x, 1.0f, 1e-5f);
    EXPECT_NEAR(r.size.y, 2.0f, 1e-5f);
}

} // namespace
