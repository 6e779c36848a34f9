/*
 * Walks a canvas's commands in order and appends plain triangles to one flat vertex list, cut into
 * consecutive batches that a renderer can draw one after another. Each drawing command first calls
 * begin() or plain(), which picks the batch and texture slot, and then the shape helpers, which
 * all end in vert(). That order matters, because vert() stamps the chosen slot into the vertex and
 * counts it in the last batch. Clip commands draw nothing: they change the builder's clip, and the
 * next begin() opens a new batch if it differs.
 */
#include "engine/render/canvas_tessellator.h"

#include "engine/core/math.h"
#include "engine/render/material.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A writing position in `out` plus the state that the next vertices take. It appends to the last
// batch and never goes back to an earlier one, so overlapping shapes keep the order of their
// commands.
struct Builder {
    CanvasGeometry& out;
    // Must be set before vert() or feather(), which both read its transform.
    const CanvasCommand* cmd = nullptr;
    // In target pixels, already narrowed by the enclosing clips.
    std::optional<Rect2> clip{};
    uint32_t slot = 0; // of the current batch's textures
    bool flip = false; // the current texture is a render target

    glm::vec4 col(const Color& c) const { return {c.r, c.g, c.b, c.a}; }

    // Where the next vertices go: the current batch when it can take the texture, else a new one.
    void begin(const Texture* tex, TextureFilter filter, const ShaderMaterial* mat) {
        // Set on each call, so plain() also clears a flip left by a render target.
        flip = tex && tex->is_render_target();
        // Plain colour needs no texture in the plain program's batches.
        const bool plain_colour = !tex && !mat;
        // Without a texture the filter is fixed, so two untextured uses of a material compare
        // equal whatever filter their commands ask for.
        const CanvasTextureSlot want{tex, tex ? filter : TextureFilter::Nearest};
        if (!out.batches.empty() && out.batches.back().count != 0) {
            CanvasBatch& b = out.batches.back();
            // The first test makes both sides agree on having a clip, so `*b.clip` is read only
            // when there is one.
            const bool same_clip = b.clip.has_value() == clip.has_value() && (!clip || *b.clip == *clip);
            if (same_clip && b.material == mat) {
                // Plain colour joins any batch without a material, even one whose texture slots
                // are all taken, because it uses up no slot.
                if (plain_colour) {
                    slot = CANVAS_PLAIN_SLOT;
                    return;
                }
                // The comparison covers the filter too: one texture drawn both nearest and linear
                // takes two slots.
                for (uint32_t i = 0; i < b.texture_count; ++i)
                    if (b.textures[i] == want) {
                        slot = i;
                        return;
                    }
                // A material's shader samples one texture.
                if (!mat && b.texture_count < CANVAS_BATCH_TEXTURES) {
                    // After some plain boxes the count is 0, so a font atlas takes slot 0 and the
                    // next icon slot 1. A ninth distinct texture falls through and opens a new
                    // batch.
                    slot = b.texture_count++;
                    b.textures[slot] = want;
                    return;
                }
            }
        }
        // A last batch that got no vertices is taken over rather than left behind, so at most the
        // final batch can be empty.
        if (out.batches.empty() || out.batches.back().count != 0) out.batches.emplace_back();
        CanvasBatch& b = out.batches.back();
        b = {};
        // Batches therefore lie end to end in the vertex list, in drawing order.
        b.first = uint32_t(out.vertices.size());
        b.clip = clip;
        b.material = mat;
        if (plain_colour) {
            slot = CANVAS_PLAIN_SLOT;
            return;
        }
        b.textures[0] = want;
        b.texture_count = 1;
        slot = 0;
    }
    void plain() { begin(nullptr, TextureFilter::Nearest, nullptr); }

    void vert(glm::vec2 local, glm::vec2 uv, const glm::vec4& c) {
        // For a render target, a v of 0.25 from the top becomes 0.75.
        if (flip) uv.y = 1.0f - uv.y;
        out.vertices.push_back({cmd->transform.xform(local), uv, c, slot});
        ++out.batches.back().count;
    }
    void tri(glm::vec2 a, glm::vec4 ca, glm::vec2 b, glm::vec4 cb, glm::vec2 c, glm::vec4 cc) {
        vert(a, {0, 0}, ca);
        vert(b, {0, 0}, cb);
        vert(c, {0, 0}, cc);
    }
    // Quad a b c d in order, colours per corner.
    void quad(glm::vec2 a, glm::vec4 ca, glm::vec2 b, glm::vec4 cb, glm::vec2 c, glm::vec4 cc, glm::vec2 d,
              glm::vec4 cd) {
        // Both triangles share the diagonal a-c, so corner colours blend across that line.
        tri(a, ca, b, cb, c, cc);
        tri(a, ca, c, cc, d, cd);
    }
    void rect_uv(const Rect2& r, const Rect2& uv, const glm::vec4& c) {
        glm::vec2 p0 = r.position, p1 = r.end();
        glm::vec2 t0 = uv.position, t1 = uv.end();
        vert(p0, t0, c);
        vert({p1.x, p0.y}, {t1.x, t0.y}, c);
        vert(p1, t1, c);
        vert(p0, t0, c);
        vert(p1, t1, c);
        vert({p0.x, p1.y}, {t0.x, t1.y}, c);
    }

    // One pixel on screen, in the command's local units.
    float feather() const {
        // At a scale of 2 one pixel is 0.5 local units. A scale near zero gives 1 instead of
        // dividing by it.
        float s = cmd->transform.scale_factor();
        return s > 1e-6f ? 1.0f / s : 1.0f;
    }

    // Gives each point one offset that both neighbouring segments share, so their quads meet at
    // the joint without a gap. Each segment then becomes a solid quad with a fading strip on
    // either side.
    void stroke(std::span<const glm::vec2> pts, bool closed, float width, bool aa, const glm::vec4& c) {
        const size_t n = pts.size();
        if (n < 2) return;
        // A hard-edged line is at least one local unit wide. An antialiased one may have width 0:
        // the solid quad is then skipped and the two feathers alone draw a hairline.
        const float hw = std::max(width, aa ? 0.0f : 1.0f) * 0.5f;
        const float f = aa ? feather() : 0.0f;
        std::vector<glm::vec2> off(n);
        auto normal_of = [&](size_t i) {
            glm::vec2 d = safe_normalize(pts[(i + 1) % n] - pts[i]);
            return glm::vec2(-d.y, d.x);
        };
        for (size_t i = 0; i < n; ++i) {
            // The end of an open line has one neighbouring segment and uses its normal twice, so
            // it is cut off square.
            bool has_prev = closed || i > 0, has_next = closed || i + 1 < n;
            glm::vec2 np = has_prev ? normal_of((i + n - 1) % n) : glm::vec2(0);
            glm::vec2 nn = has_next ? normal_of(i) : glm::vec2(0);
            if (!has_prev) np = nn;
            if (!has_next) nn = np;
            glm::vec2 m = safe_normalize(np + nn);
            // The cosine of half the turning angle. Dividing by it keeps the edges at the full
            // half width: a 90 degree turn has d = 0.707 and a length of 1.414. The cap takes over
            // for turns of 120 degrees or more, where d reaches 0.5.
            float d = glm::dot(m, nn);
            // Sharp turns would make long spikes: cap the miter at twice the half width.
            float len = d > 0.5f ? 1.0f / d : 2.0f;
            // A line that doubles back has opposite normals that cancel out, which leaves no miter
            // direction.
            if (m == glm::vec2(0)) {
                m = nn;
                len = 1.0f;
            }
            off[i] = m * len;
        }
        // Same colour with alpha 0, so the feather fades out without darkening towards black.
        const glm::vec4 c0(c.r, c.g, c.b, 0.0f);
        // A closed line has one more segment, from the last point back to the first: four points
        // give 4 segments instead of 3.
        const size_t segs = closed ? n : n - 1;
        for (size_t s = 0; s < segs; ++s) {
            size_t i = s, j = (s + 1) % n;
            glm::vec2 a = pts[i], b = pts[j];
            glm::vec2 oa = off[i] * hw, ob = off[j] * hw;
            if (hw > 0) quad(a - oa, c, b - ob, c, b + ob, c, a + oa, c);
            if (f > 0) {
                // With width 4 at scale 2, the solid part reaches 2 units from the centre line and
                // the feather ends at 2.5.
                glm::vec2 fa = off[i] * (hw + f), fb = off[j] * (hw + f);
                quad(a + oa, c, b + ob, c, b + fb, c0, a + fa, c0);
                quad(a - fa, c0, b - fb, c0, b - ob, c, a - oa, c);
            }
        }
    }

    // Builds an annular sector from `points` directions that include both ends, so there are
    // points - 1 segments. With no inner radius it becomes a fan of triangles about the centre.
    void ring(glm::vec2 centre, float r0, float r1, float a0, float a1, int points, bool aa,
              const glm::vec4& c) {
        // Two points are the least that make a segment, and they keep points - 1 from being zero.
        points = std::max(points, 2);
        const float f = aa ? feather() : 0.0f;
        const glm::vec4 c0(c.r, c.g, c.b, 0.0f);
        // An arc wider than twice its radius has a negative inner radius: radius 10 and width 30
        // give -5, which becomes a filled wedge.
        r0 = std::max(r0, 0.0f);
        for (int i = 0; i + 1 < points; ++i) {
            // Angles are worked out from the index rather than summed up, so a segment ends
            // exactly where the next one starts.
            float t0 = a0 + (a1 - a0) * float(i) / float(points - 1);
            float t1 = a0 + (a1 - a0) * float(i + 1) / float(points - 1);
            glm::vec2 d0(std::cos(t0), std::sin(t0)), d1(std::cos(t1), std::sin(t1));
            if (r0 > 0)
                quad(centre + d0 * r0, c, centre + d0 * r1, c, centre + d1 * r1, c, centre + d1 * r0, c);
            else
                tri(centre, c, centre + d0 * r1, c, centre + d1 * r1, c);
            if (f > 0) {
                quad(centre + d0 * r1, c, centre + d0 * (r1 + f), c0, centre + d1 * (r1 + f), c0,
                     centre + d1 * r1, c);
                if (r0 > 0) {
                    // The inner feather stops at the centre instead of crossing to the other side.
                    float ri = std::max(r0 - f, 0.0f);
                    quad(centre + d0 * ri, c0, centre + d0 * r0, c, centre + d1 * r0, c, centre + d1 * ri,
                         c0);
                }
            }
        }
    }
};

// The command's choice wins, then the texture's own filter.
TextureFilter effective_filter(const CanvasCommand& c) {
    if (c.filter == CanvasFilter::Nearest) return TextureFilter::Nearest;
    if (c.filter == CanvasFilter::Linear) return TextureFilter::Linear;
    return c.texture ? c.texture->filter() : TextureFilter::Linear;
}

} // namespace

// Keeps a shrinking ring of indices and repeatedly cuts off a convex corner whose triangle holds
// no other remaining point. A simple polygon of n points ends up as n - 2 triangles.
std::vector<uint32_t> triangulate_polygon(std::span<const glm::vec2> pts) {
    std::vector<uint32_t> out;
    const size_t n = pts.size();
    if (n < 3) return out;
    float area = 0;
    for (size_t i = 0; i < n; ++i) {
        const glm::vec2 &a = pts[i], &b = pts[(i + 1) % n];
        // Sums twice the signed area, of which only the sign is used. The square (0,0) (1,0) (1,1)
        // (0,1) gives 2, and in reverse order -2.
        area += a.x * b.y - b.x * a.y;
    }
    // Multiplying every cross product by this lets the tests below work for either winding.
    const float sign = area >= 0 ? 1.0f : -1.0f;
    std::vector<uint32_t> idx(n);
    for (size_t i = 0; i < n; ++i) idx[i] = uint32_t(i);
    auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    size_t guard = 0;
    // Each pass removes one corner or leaves the loop, so the guard is just a backstop.
    while (idx.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            // The size is added before subtracting 1 because the indices are unsigned and would
            // wrap below zero.
            uint32_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
            glm::vec2 a = pts[ia], b = pts[ib], c = pts[ic];
            if (cross(a, b, c) * sign <= 0) continue; // reflex or flat corner
            bool inside = false;
            for (uint32_t k : idx) {
                if (k == ia || k == ib || k == ic) continue;
                glm::vec2 p = pts[k];
                // A point exactly on an edge counts as inside and blocks the ear.
                if (cross(a, b, p) * sign >= 0 && cross(b, c, p) * sign >= 0 && cross(c, a, p) * sign >= 0) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            out.insert(out.end(), {ia, ib, ic});
            idx.erase(idx.begin() + std::ptrdiff_t(i));
            clipped = true;
            // The erase has shifted the ring, so the scan starts again from its first corner.
            break;
        }
        if (!clipped) break; // self-intersecting or degenerate: keep what we have
    }
    // The last three corners need no test. Input of exactly three points comes straight here.
    if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
    return out;
}

// Clearing keeps the vectors' memory, so a caller that passes the same `out` each frame avoids
// most allocations.
void tessellate_canvas(const Canvas& canvas, glm::vec2 target, CanvasGeometry& out) {
    out.vertices.clear();
    out.batches.clear();
    Builder b{out};
    // Each entry is the clip in force before its push, possibly none, so a pop restores it without
    // recomputing.
    std::vector<std::optional<Rect2>> clips;
    for (const CanvasCommand& c : canvas.commands()) {
        b.cmd = &c;
        const glm::vec4 col = b.col(c.color);
        switch (c.type) {
        case CanvasCommandType::Rect:
            b.plain();
            b.rect_uv(c.rect, {0, 0, 1, 1}, col);
            break;
        case CanvasCommandType::RectOutline: {
            b.plain();
            float hw = std::max(c.width, 0.0f) * 0.5f;
            Rect2 o = c.rect.grown(hw), i = c.rect.grown(-hw);
            // A border wider than the rectangle would turn the inner one inside out, so its size
            // stops at zero.
            i.size = glm::max(i.size, glm::vec2(0));
            glm::vec2 o0 = o.position, o1 = o.end(), i0 = i.position, i1 = i.end();
            // Four trapezoids that share slanted corner edges, so a translucent border is not
            // blended twice at its corners.
            b.quad(o0, col, {o1.x, o0.y}, col, {i1.x, i0.y}, col, i0, col);
            b.quad({o1.x, o0.y}, col, o1, col, i1, col, {i1.x, i0.y}, col);
            b.quad(o1, col, {o0.x, o1.y}, col, {i0.x, i1.y}, col, i1, col);
            b.quad({o0.x, o1.y}, col, o0, col, i0, col, {i0.x, i1.y}, col);
            break;
        }
        case CanvasCommandType::Line:
        case CanvasCommandType::Polyline:
            b.plain();
            b.stroke(c.points, c.closed, c.width, c.antialiased, col);
            break;
        case CanvasCommandType::Circle: {
            b.plain();
            float screen_r = c.radius * c.transform.scale_factor();
            // One segment for about every 4 screen pixels of circumference: a radius of 100 gives
            // 157. The extra point repeats the first angle to close the circle.
            int pts = std::clamp(int(screen_r * TAU / 4.0f), 16, 512) + 1;
            b.ring(c.center, 0.0f, c.radius, 0.0f, TAU, pts, c.antialiased, col);
            break;
        }
        case CanvasCommandType::Arc: {
            b.plain();
            float hw = c.width * 0.5f;
            b.ring(c.center, c.radius - hw, c.radius + hw, c.start_angle, c.end_angle, c.point_count,
                   c.antialiased, col);
            break;
        }
        case CanvasCommandType::Polygon: {
            b.begin(c.texture.get(), effective_filter(c), nullptr);
            std::vector<uint32_t> tris = triangulate_polygon(c.points);
            for (uint32_t i : tris) {
                // Per-point colours and texture coordinates count only when there is exactly one
                // for each point. Otherwise the command's colour and (0, 0) are used.
                glm::vec4 vc = c.colors.size() == c.points.size() ? b.col(c.colors[i]) : col;
                glm::vec2 uv = c.uvs.size() == c.points.size() ? c.uvs[i] : glm::vec2(0);
                b.vert(c.points[i], uv, vc);
            }
            break;
        }
        case CanvasCommandType::Quads:
            b.plain();
            // Takes the points in fours and ignores a remainder: 10 points make 2 quads.
            for (size_t q = 0; q + 3 < c.points.size(); q += 4) {
                const std::span<const glm::vec2> corners(c.points.data() + q, 4);
                // Triangulating each quad, instead of using a fixed diagonal, also handles one
                // with a concave corner.
                for (uint32_t i : triangulate_polygon(corners)) b.vert(corners[i], {0, 0}, col);
            }
            break;
        case CanvasCommandType::TextureRect:
            b.begin(c.texture.get(), effective_filter(c), c.material.get());
            b.rect_uv(c.rect, c.uv_rect, col);
            break;
        case CanvasCommandType::Glyphs:
            b.begin(c.texture.get(), effective_filter(c), nullptr);
            for (const CanvasGlyph& g : c.glyphs) b.rect_uv(g.rect, g.uv, col);
            break;
        case CanvasCommandType::GradientRect: {
            b.plain();
            const float x0 = c.rect.position.x, w = c.rect.size.x, y0 = c.rect.position.y,
                        y1 = c.rect.end().y;
            auto strip = [&](float xa, glm::vec4 ca, float xb, glm::vec4 cb) {
                // Two stops at the same offset give an empty strip, which makes a hard edge
                // between their colours.
                if (xb <= xa) return;
                b.quad({xa, y0}, ca, {xb, y0}, cb, {xb, y1}, cb, {xa, y1}, ca);
            };
            const auto& s = c.stops;
            // Needs at least one stop. The end colours fill the space outside the stops: at 0.25
            // and 0.75 over a width of 200, the colour is flat to 50, blends to 150 and is flat to
            // 200.
            strip(x0, b.col(s.front().color), x0 + s.front().offset * w, b.col(s.front().color));
            for (size_t i = 0; i + 1 < s.size(); ++i)
                strip(x0 + s[i].offset * w, b.col(s[i].color), x0 + s[i + 1].offset * w,
                      b.col(s[i + 1].color));
            strip(x0 + s.back().offset * w, b.col(s.back().color), x0 + w, b.col(s.back().color));
            break;
        }
        case CanvasCommandType::ShaderRect: {
            b.begin(c.texture.get(), effective_filter(c), c.material.get());
            if (c.full_screen) {
                // Ignore the transform: cover the target exactly.
                CanvasCommand identity = c;
                // Only the transform is replaced, and the clip in force still applies.
                identity.transform = {};
                b.cmd = &identity;
                b.rect_uv({{0, 0}, target}, {0, 0, 1, 1}, col);
                // The copy dies with this block, so the pointer must go back to the real command.
                b.cmd = &c;
            } else {
                b.rect_uv(c.rect, c.uv_rect, col);
            }
            break;
        }
        case CanvasCommandType::PushClip: {
            // Saved before narrowing, since the pop must bring back the outer clip.
            clips.push_back(b.clip);
            Rect2 r = c.transform.xform_rect(c.rect);
            // A nested clip can only shrink the visible area, never reach past its parent.
            b.clip = b.clip ? b.clip->intersection(r) : r;
            break;
        }
        case CanvasCommandType::PopClip:
            // A pop without a matching push changes nothing.
            if (!clips.empty()) {
                b.clip = clips.back();
                clips.pop_back();
            }
            break;
        }
    }
    // A last command that drew nothing, such as text without glyphs, leaves an empty batch behind.
    std::erase_if(out.batches, [](const CanvasBatch& batch) { return batch.count == 0; });
}

} // namespace engine
