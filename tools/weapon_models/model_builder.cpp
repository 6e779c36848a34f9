/*
 * Collects boxes, lathed shapes, extrusions and flat decals as triangles and encodes them as one
 * binary glTF model. Shapes are filed under a node and a material, and those two must exist before
 * a shape refers to them by index. The shape methods work in model space and pass most flat faces
 * through _quad, which sets normals, texture coordinates and winding. encode() then makes
 * positions relative to their nodes, rounds the numbers to fixed steps and packs them through
 * BufferWriter. It changes nothing in the builder, so it can be called again after more shapes are
 * added.
 */
#include "model_builder.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <sstream>
#include <tiny_gltf.h>

namespace weapon_models {

namespace {

constexpr float PI = 3.14159265358979f;

// Rounds to the nearest multiple of step: 0.3 with step 0.25 is 1.2 steps, which rounds to 1 and
// gives 0.25.
float snap(float v, float step) {
    return std::round(v / step) * step;
}

// Rounds to six decimals in double, so 0.1f, which widens to 0.10000000149, is stored as 0.1.
double snap_micro(float v) {
    return std::round(double(v) * 1e6) / 1e6;
}

// Display colour channel to linear light (glTF colour factors are linear).
double to_linear(uint32_t rgb, int shift) {
    // The shift picks the channel from 0xRRGGBB: 16 for red, 8 for green, 0 for blue. A channel of
    // 0x80 is 0.502 on display and becomes 0.2159 after the curve and the rounding to four
    // decimals.
    double c = double((rgb >> shift) & 0xff) / 255.0;
    double lin = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    return std::round(lin * 1e4) / 1e4;
}

// Positive when b lies counter-clockwise from a, zero when the two are parallel.
float cross2(glm::vec2 a, glm::vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Shoelace sum over the closed outline: positive for counter-clockwise points, negative for
// clockwise. The modulo joins the last point to the first.
float signed_area(const Outline& o) {
    float a = 0;
    for (size_t i = 0; i < o.size(); ++i) a += cross2(o[i], o[(i + 1) % o.size()]);
    return a * 0.5f;
}

// Needs a, b, c counter-clockwise. Points on an edge count as inside.
bool inside_triangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    return cross2(b - a, p - a) >= 0 && cross2(c - b, p - b) >= 0 && cross2(a - c, p - c) >= 0;
}

} // namespace

// glm matrices are built from columns, and each column is where an axis ends up. A turn of 90
// degrees takes +Y to +Z.
glm::mat3 turn_x(float deg) {
    float c = std::cos(glm::radians(deg)), s = std::sin(glm::radians(deg));
    return glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, c, s), glm::vec3(0, -s, c));
}

// A turn of 90 degrees takes +Z to +X and +X to -Z.
glm::mat3 turn_y(float deg) {
    float c = std::cos(glm::radians(deg)), s = std::sin(glm::radians(deg));
    return glm::mat3(glm::vec3(c, 0, -s), glm::vec3(0, 1, 0), glm::vec3(s, 0, c));
}

// A turn of 90 degrees takes +X to +Y.
glm::mat3 turn_z(float deg) {
    float c = std::cos(glm::radians(deg)), s = std::sin(glm::radians(deg));
    return glm::mat3(glm::vec3(c, s, 0), glm::vec3(-s, c, 0), glm::vec3(0, 0, 1));
}

// Ear clipping: cuts off one convex corner at a time until three points remain. The result holds
// indices into the outline, three per triangle, counter-clockwise whichever way the outline runs.
// For a unit square given counter-clockwise from (0,0), the first ear is 3,0,1 and the remainder
// is 1,2,3.
std::vector<uint32_t> triangulate(const Outline& outline) {
    std::vector<uint32_t> out;
    const size_t n = outline.size();
    if (n < 3) return out;
    std::vector<uint32_t> ring(n);
    for (size_t i = 0; i < n; ++i) ring[i] = uint32_t(i);
    // The corner test and inside_triangle both assume counter-clockwise order, so a clockwise ring
    // is reversed first.
    if (signed_area(outline) < 0) std::reverse(ring.begin(), ring.end());
    // Each pass removes one point or leaves the loop, so this limit is just a backstop against
    // endless looping.
    size_t guard = 0;
    while (ring.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (size_t i = 0; i < ring.size(); ++i) {
            uint32_t ia = ring[(i + ring.size() - 1) % ring.size()], ib = ring[i],
                     ic = ring[(i + 1) % ring.size()];
            glm::vec2 a = outline[ia], b = outline[ib], c = outline[ic];
            if (cross2(b - a, c - b) <= 1e-12f) continue; // reflex or flat corner
            bool blocked = false;
            // An ear may be cut only if no other remaining point lies in it or on its edge;
            // otherwise the triangle could cover ground outside the outline.
            for (uint32_t j : ring) {
                if (j == ia || j == ib || j == ic) continue;
                if (inside_triangle(outline[j], a, b, c)) {
                    blocked = true;
                    break;
                }
            }
            if (blocked) continue;
            out.insert(out.end(), {ia, ib, ic});
            // Erasing shifts the later positions, so the search leaves this loop and starts again
            // from the front of the ring.
            ring.erase(ring.begin() + std::ptrdiff_t(i));
            clipped = true;
            break;
        }
        if (!clipped) break; // degenerate outline: keep what was found
    }
    if (ring.size() == 3) out.insert(out.end(), {ring[0], ring[1], ring[2]});
    return out;
}

// The root takes index 0 and parent -1. encode() relies on both: the scene lists node 0, and walks
// up the tree stop at a negative parent.
ModelBuilder::ModelBuilder(std::string root_name) {
    _nodes.push_back(Node{std::move(root_name), glm::vec3(0.0f), -1, {}});
}

// Materials are keyed by name alone. A second description with a known name gets the first one's
// index, and its other values are ignored.
int ModelBuilder::material(const MaterialDesc& desc) {
    for (size_t i = 0; i < _materials.size(); ++i)
        if (_materials[i].name == desc.name) return int(i);
    _materials.push_back(desc);
    return int(_materials.size() - 1);
}

// The position is in model space, not relative to the parent; encode() works out the offset. The
// returned index stays valid because nodes are only appended.
int ModelBuilder::node(std::string name, glm::vec3 position, int parent) {
    _nodes.push_back(Node{std::move(name), position, parent, {}});
    return int(_nodes.size() - 1);
}

glm::vec3 ModelBuilder::node_position(int node) const {
    return _nodes[size_t(node)].position;
}

// Keeps one primitive per node and material, so shapes that share both are merged. The reference
// points into a vector and can be invalidated when another primitive or node is added.
ModelBuilder::Primitive& ModelBuilder::_primitive(int node, int mat) {
    auto& prims = _nodes[size_t(node)].primitives;
    for (Primitive& p : prims)
        if (p.material == mat) return p;
    prims.push_back(Primitive{mat, {}, {}});
    return prims.back();
}

// Adds a flat convex polygon of at least three corners as a fan from the first, so four corners
// give 0,1,2 and 0,2,3. Vertices are not shared with other faces, which keeps edges sharp. Texture
// coordinates are the distances from origin along the two axes, scaled by UV_PER_METRE.
void ModelBuilder::_quad(Primitive& pr, const glm::vec3* corners, int count, glm::vec3 normal,
                         glm::vec3 u_axis, glm::vec3 v_axis, glm::vec3 origin) {
    const uint32_t base = uint32_t(pr.vertices.size());
    for (int i = 0; i < count; ++i) {
        glm::vec3 d = corners[i] - origin;
        pr.vertices.push_back(
            {corners[i], normal, glm::vec2(glm::dot(d, u_axis), glm::dot(d, v_axis)) * UV_PER_METRE});
    }
    // The first three corners show which way the polygon winds. If that disagrees with the wanted
    // normal, each triangle is swapped round, so callers may list corners in either direction.
    glm::vec3 face = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
    bool flip = glm::dot(face, normal) < 0;
    for (int i = 1; i + 1 < count; ++i) {
        uint32_t a = base, b = base + uint32_t(i), c = base + uint32_t(i + 1);
        if (flip) std::swap(b, c);
        pr.indices.insert(pr.indices.end(), {a, b, c});
    }
}

// Builds six separate faces and turns them about the box's centre. Texture coordinates are
// measured from the model origin along the turned axes, so the pattern does not restart at each
// box.
void ModelBuilder::box(int node, int mat, glm::vec3 centre, glm::vec3 size, const glm::mat3& turn) {
    Primitive& pr = _primitive(node, mat);
    const glm::vec3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = -1; side <= 1; side += 2) {
            glm::vec3 n(0.0f), u(0.0f), v(0.0f);
            n[axis] = float(side);
            u[(axis + 1) % 3] = 1;
            v[(axis + 2) % 3] = 1;
            glm::vec3 c[4];
            const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; ++k) {
                // Multiplying by h picks the half size of the matching axis. For size (2,4,6) and
                // the +X face, x is 1 while y is ±2 and z is ±3.
                glm::vec3 local = n * h + u * (su[k] * h) + v * (sv[k] * h);
                c[k] = centre + turn * local;
            }
            glm::vec3 wn = turn * n, wu = turn * u, wv = turn * v;
            _quad(pr, c, 4, wn, wu, wv, glm::vec3(0.0f));
        }
    }
}

// Adds one rectangle without thickness, facing along the chosen axis. Its size runs along Y and Z
// for axis 0, X and Z for axis 1, and X and Y for axis 2. A side of 0 counts as positive.
void ModelBuilder::decal(int node, int mat, glm::vec3 centre, int axis, int side, glm::vec2 size) {
    glm::vec3 n(0.0f), u(0.0f), v(0.0f);
    n[axis] = side < 0 ? -1.0f : 1.0f;
    u[axis == 0 ? 1 : 0] = 1;
    v[axis == 2 ? 1 : 2] = 1;
    const glm::vec3 hu = u * (0.5f * size.x), hv = v * (0.5f * size.y);
    const glm::vec3 c[4] = {centre - hu - hv, centre + hu - hv, centre + hu + hv, centre - hu + hv};
    _quad(_primitive(node, mat), c, 4, n, u, v, glm::vec3(0.0f));
}

// Sweeps a profile of (radius, distance along the axis) points round the axis, starting at base.
// Surfaces face to the right of the profile's direction: a profile running up the axis faces
// outward, one running down faces inward. Open ends are capped. Fewer than two points or three
// sides adds nothing.
void ModelBuilder::lathe(int node, int mat, glm::vec3 base, glm::vec3 axis,
                         const std::vector<glm::vec2>& profile, int sides, float phase_deg) {
    if (profile.size() < 2 || sides < 3) return;
    Primitive& pr = _primitive(node, mat);
    const glm::vec3 d = glm::normalize(axis);
    // The helper must not be parallel to the axis, or the cross product would vanish and could not
    // be normalised. X replaces Y when the axis is nearly vertical.
    const glm::vec3 helper = std::fabs(d.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 u = glm::normalize(glm::cross(helper, d));
    const glm::vec3 v = glm::cross(d, u);
    auto radial = [&](int k) {
        float a = 2.0f * PI * float(k) / float(sides) + glm::radians(phase_deg);
        return u * std::cos(a) + v * std::sin(a);
    };
    // Each band between two profile points has its own vertices, so shading is smooth round the
    // axis but creased where the profile bends.
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const glm::vec2 p0 = profile[i], p1 = profile[i + 1];
        const float dr = p1.x - p0.x, dh = p1.y - p0.y;
        if (std::fabs(dr) < 1e-9f && std::fabs(dh) < 1e-9f) continue;
        const float len = std::sqrt(dr * dr + dh * dh);
        // For a straight wall, dr is 0 and dh is positive, giving nr = 1 and na = 0: the normal
        // points straight out.
        const float nr = dh / len, na = -dr / len; // to the right of the profile's direction
        // The texture width follows the band's mean radius, so a cone gets one scale between those
        // of its two ends. The floor keeps it above zero.
        const float r_mean = std::max(0.5f * (p0.x + p1.x), 1e-4f);
        const uint32_t first = uint32_t(pr.vertices.size());
        // One extra column repeats the first position with the full-turn texture coordinate.
        // Without it the last face would run its texture back to zero.
        for (int k = 0; k <= sides; ++k) {
            glm::vec3 rd = radial(k);
            glm::vec3 n = glm::normalize(rd * nr + d * na);
            float s = 2.0f * PI * float(k) / float(sides) * r_mean * UV_PER_METRE;
            pr.vertices.push_back({base + d * p0.y + rd * p0.x, n, glm::vec2(s, p0.y * UV_PER_METRE)});
            pr.vertices.push_back({base + d * p1.y + rd * p1.x, n, glm::vec2(s, p1.y * UV_PER_METRE)});
        }
        for (int k = 0; k < sides; ++k) {
            // Vertices alternate between the two profile points, so a0 and a1 are one column and
            // b0 and b1 the next.
            uint32_t a0 = first + uint32_t(2 * k), a1 = a0 + 1, b0 = a0 + 2, b1 = a0 + 3;
            // The normal at the middle of the face decides the winding. With at least three sides
            // the two directions cannot cancel out.
            glm::vec3 mid = glm::normalize(radial(k) + radial(k + 1));
            glm::vec3 ref = mid * nr + d * na;
            glm::vec3 pa0 = pr.vertices[a0].p, pa1 = pr.vertices[a1].p, pb0 = pr.vertices[b0].p,
                      pb1 = pr.vertices[b1].p;
            // Two triangles; a degenerate one (radius 0 at a tip) is skipped.
            auto tri = [&](uint32_t x, uint32_t y, uint32_t z, glm::vec3 px, glm::vec3 py, glm::vec3 pz) {
                glm::vec3 f = glm::cross(py - px, pz - px);
                if (glm::dot(f, f) < 1e-16f) return;
                if (glm::dot(f, ref) < 0) std::swap(y, z);
                pr.indices.insert(pr.indices.end(), {x, y, z});
            };
            tri(a0, b0, b1, pa0, pb0, pb1);
            tri(a0, b1, a1, pa0, pb1, pa1);
        }
    }
    // A profile that returns to its first point, as in ring(), encloses a solid and has no ends to
    // cap.
    const bool closed = glm::length(profile.front() - profile.back()) < 1e-7f;
    if (closed) return;
    auto cap = [&](glm::vec2 p, glm::vec2 neighbour) {
        // A tip needs no cap, nor an end whose last band already lies flat across the axis.
        if (p.x <= 1e-6f || std::fabs(neighbour.y - p.y) < 1e-9f) return;
        // A cap faces away from the neighbouring profile point, and so out of the shape.
        glm::vec3 n = neighbour.y > p.y ? -d : d;
        std::vector<glm::vec3> c;
        for (int k = 0; k < sides; ++k) c.push_back(base + d * p.y + radial(k) * p.x);
        _quad(pr, c.data(), int(c.size()), n, u, v, base);
    };
    cap(profile.front(), profile[1]);
    cap(profile.back(), profile[profile.size() - 2]);
}

// Both ends are capped by lathe(), since the profile has a radius at each end. Equal end points
// add nothing, which also avoids dividing by a zero length.
void ModelBuilder::cylinder(int node, int mat, glm::vec3 a, glm::vec3 b, float r, int sides,
                            float phase_deg) {
    const float len = glm::length(b - a);
    if (len <= 0) return;
    lathe(node, mat, a, (b - a) / len, {{r, 0.0f}, {r, len}}, sides, phase_deg);
}

// Pulls the outline along X between x0 and x1, given in either order. Outline x becomes model Z
// and outline y stays Y.
void ModelBuilder::extrude(int node, int mat, const Outline& outline, float x0, float x1) {
    _extrude(node, mat, outline, 0.5f * (x0 + x1), std::vector<float>(outline.size(), std::min(x0, x1)),
             std::vector<float>(outline.size(), std::max(x0, x1)));
}

// Gives every outline point its own half width about cx. A short list repeats its last value: with
// {0.01, 0.002} the third point gets 0.002. The list must not be empty when the outline has
// points.
void ModelBuilder::extrude_bevel(int node, int mat, const Outline& outline, float cx,
                                 const std::vector<float>& half) {
    std::vector<float> lo(outline.size()), hi(outline.size());
    for (size_t i = 0; i < outline.size(); ++i) {
        float h = i < half.size() ? half[i] : half.back();
        lo[i] = cx - h;
        hi[i] = cx + h;
    }
    _extrude(node, mat, outline, cx, lo, hi);
}

void ModelBuilder::_extrude(int node, int mat, const Outline& outline, float cx,
                            const std::vector<float>& x_lo, const std::vector<float>& x_hi) {
    const size_t n = outline.size();
    if (n < 3) return;
    Primitive& pr = _primitive(node, mat);
    auto at = [&](size_t i, bool high) {
        return glm::vec3(high ? x_hi[i] : x_lo[i], outline[i].y, outline[i].x);
    };
    // Side walls: one flat quad per edge, facing away from the outline.
    const bool ccw = signed_area(outline) > 0;
    // The normal has no X part even with a bevel: the ends of an edge spread only along X, so the
    // four corners stay in one plane.
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        glm::vec2 e = outline[j] - outline[i];
        float len = glm::length(e);
        // Repeated outline points give an edge without length, and dividing by it would spoil the
        // normal.
        if (len < 1e-7f) continue;
        glm::vec3 normal = glm::vec3(0, -e.x, e.y) / len; // outward for a counter-clockwise outline
        if (!ccw) normal = -normal;
        glm::vec3 c[4] = {at(i, false), at(j, false), at(j, true), at(i, true)};
        glm::vec3 along = glm::vec3(0, e.y, e.x) / len;
        _quad(pr, c, 4, normal, along, glm::vec3(1, 0, 0), glm::vec3(0.0f));
    }
    // Caps: shared corners when flat, one normal per triangle when bevelled.
    const std::vector<uint32_t> tris = triangulate(outline);
    // Exact comparison is enough here, because extrude() fills each list with a single repeated
    // value.
    const bool flat = std::all_of(x_lo.begin(), x_lo.end(), [&](float x) { return x == x_lo[0]; }) &&
                      std::all_of(x_hi.begin(), x_hi.end(), [&](float x) { return x == x_hi[0]; });
    for (int side = 0; side < 2; ++side) {
        const bool high = side == 1;
        const glm::vec3 out_dir(high ? 1.0f : -1.0f, 0, 0);
        if (flat) {
            const uint32_t base = uint32_t(pr.vertices.size());
            for (size_t i = 0; i < n; ++i) {
                glm::vec3 p = at(i, high);
                pr.vertices.push_back({p, out_dir, glm::vec2(p.z, p.y) * UV_PER_METRE});
            }
            for (size_t t = 0; t + 2 < tris.size(); t += 3) {
                uint32_t a = base + tris[t], b = base + tris[t + 1], c = base + tris[t + 2];
                glm::vec3 f =
                    glm::cross(pr.vertices[b].p - pr.vertices[a].p, pr.vertices[c].p - pr.vertices[a].p);
                // Turning outline x into Z makes counter-clockwise triangles face -X, so the high
                // side needs the swap and the low side does not.
                if (glm::dot(f, out_dir) < 0) std::swap(b, c);
                pr.indices.insert(pr.indices.end(), {a, b, c});
            }
        } else {
            // Points with different half widths do not share a plane, so each triangle gets its
            // own vertices and normal. The texture axes match those of the flat case.
            for (size_t t = 0; t + 2 < tris.size(); t += 3) {
                glm::vec3 c[3] = {at(tris[t], high), at(tris[t + 1], high), at(tris[t + 2], high)};
                glm::vec3 f = glm::cross(c[1] - c[0], c[2] - c[0]);
                // A triangle without area has no direction, and normalising it would divide by
                // zero.
                if (glm::dot(f, f) < 1e-20f) continue;
                f = glm::normalize(f);
                if (glm::dot(f, out_dir) < 0) f = -f;
                _quad(pr, c, 3, f, glm::vec3(0, 0, 1), glm::vec3(0, 1, 0), glm::vec3(cx, 0, 0));
            }
        }
    }
}

// Sweeps a square section, 2w on a side, round the axis. With radius 0.02 and w 0.003 the ring
// reaches from 0.017 to 0.023. w must stay below radius to leave a hole.
void ModelBuilder::ring(int node, int mat, glm::vec3 centre, glm::vec3 axis, float radius, float w,
                        int segments) {
    lathe(node, mat, centre, axis,
          {{radius - w, -w}, {radius + w, -w}, {radius + w, w}, {radius - w, w}, {radius - w, -w}}, segments);
}

// --- Writing -----------------------------------------------------------------------------------------

namespace {

// Vertex data goes into four streams (positions, normals, texture coordinates, indices), one buffer
// view each; every primitive's accessors point into them.
struct BufferWriter {
    enum Stream { POSITIONS, NORMALS, UVS, INDICES, STREAM_COUNT };
    explicit BufferWriter(tinygltf::Model& m) : model(m) {}
    tinygltf::Model& model;
    std::vector<unsigned char> streams[STREAM_COUNT];
    // Runs parallel to model.accessors and remembers each one's stream until finish() knows the
    // view indices. Accessors must therefore be added through accessor().
    std::vector<Stream> accessor_stream;

    // Copies the data into its stream, so the caller's arrays may go out of scope afterwards. Each
    // block starts on a multiple of 4: three 16-bit indices take 6 bytes, and the next block
    // starts at 8.
    int accessor(Stream s, const void* data, size_t bytes, int component, int type, size_t count,
                 std::vector<double> min = {}, std::vector<double> max = {}) {
        auto& buf = streams[s];
        while (buf.size() % 4) buf.push_back(0);
        tinygltf::Accessor a;
        a.byteOffset = buf.size();
        a.componentType = component;
        a.type = type;
        a.count = count;
        a.minValues = std::move(min);
        a.maxValues = std::move(max);
        const auto* p = static_cast<const unsigned char*>(data);
        buf.insert(buf.end(), p, p + bytes);
        model.accessors.push_back(a);
        accessor_stream.push_back(s);
        return int(model.accessors.size() - 1);
    }

    // Joins the streams into buffer 0 and gives each accessor its view. Call it once, after the
    // last accessor, since data added later would not reach the buffer.
    void finish() {
        int view_of[STREAM_COUNT];
        auto& out = model.buffers[0].data;
        for (int s = 0; s < STREAM_COUNT; ++s) {
            view_of[s] = -1;
            // An empty stream gets no view, so a model without geometry has none at all.
            if (streams[s].empty()) continue;
            while (out.size() % 4) out.push_back(0);
            tinygltf::BufferView bv;
            bv.buffer = 0;
            bv.byteOffset = out.size();
            bv.byteLength = streams[s].size();
            bv.target = s == INDICES ? TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER : TINYGLTF_TARGET_ARRAY_BUFFER;
            out.insert(out.end(), streams[s].begin(), streams[s].end());
            model.bufferViews.push_back(bv);
            view_of[s] = int(model.bufferViews.size() - 1);
        }
        for (size_t i = 0; i < model.accessors.size(); ++i)
            model.accessors[i].bufferView = view_of[accessor_stream[i]];
        while (out.size() % 4) out.push_back(0);
    }
};

} // namespace

// Returns the finished bytes, or an empty vector if the writer fails.
std::vector<uint8_t> ModelBuilder::encode() const {
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "orvel weapon_models";
    model.buffers.resize(1);
    BufferWriter w(model);

    // Materials are written in their stored order, so the indices held by primitives stay correct.
    for (const MaterialDesc& m : _materials) {
        tinygltf::Material gm;
        gm.name = m.name;
        const uint32_t c = m.rgb;
        gm.pbrMetallicRoughness.baseColorFactor = {to_linear(c, 16), to_linear(c, 8), to_linear(c, 0),
                                                   std::round(double(m.alpha) * 1e4) / 1e4};
        gm.pbrMetallicRoughness.metallicFactor = std::round(double(m.metallic) * 1e4) / 1e4;
        gm.pbrMetallicRoughness.roughnessFactor = std::round(double(m.roughness) * 1e4) / 1e4;
        const uint32_t e = m.emissive;
        gm.emissiveFactor = {to_linear(e, 16), to_linear(e, 8), to_linear(e, 0)};
        // Anything below full opacity is blended and drawn from both sides, so the far walls of a
        // see-through part stay visible.
        if (m.alpha < 1.0f) {
            gm.alphaMode = "BLEND";
            gm.doubleSided = true;
        }
        model.materials.push_back(gm);
    }

    // The steps are powers of two, so a snapped value is held exactly by a float, for positions up
    // to 128 metres. This also absorbs most last-digit differences in the arithmetic.
    constexpr float POS_STEP = 1.0f / 131072.0f; // about 7.6 micrometres
    constexpr float NRM_STEP = 1.0f / 16384.0f;
    constexpr float UV_STEP = 1.0f / 4096.0f;

    // One glTF node is written per builder node in the same order, so indices carry over as child
    // links.
    for (size_t ni = 0; ni < _nodes.size(); ++ni) {
        const Node& n = _nodes[ni];
        tinygltf::Node gn;
        gn.name = n.name;
        if (n.parent >= 0) {
            glm::vec3 local = n.position - _nodes[size_t(n.parent)].position;
            if (local != glm::vec3(0.0f))
                gn.translation = {snap_micro(local.x), snap_micro(local.y), snap_micro(local.z)};
        }
        for (size_t ci = 0; ci < _nodes.size(); ++ci)
            if (_nodes[ci].parent == int(ni)) gn.children.push_back(int(ci));
        if (!n.primitives.empty()) {
            // Geometry is stored relative to the node's snapped position.
            glm::vec3 origin(0.0f);
            // Adds up the offsets as rounded for the file instead of using n.position. With a
            // parent at 0.1 and a node at 0.1500004, the stored offset is 0.05 and the origin
            // 0.15; the remaining 0.0000004 stays in the vertex coordinates until they are
            // snapped.
            for (int k = int(ni); k >= 0 && _nodes[size_t(k)].parent >= 0; k = _nodes[size_t(k)].parent) {
                const Node& a = _nodes[size_t(k)];
                glm::vec3 l = a.position - _nodes[size_t(a.parent)].position;
                origin += glm::vec3(float(snap_micro(l.x)), float(snap_micro(l.y)), float(snap_micro(l.z)));
            }
            tinygltf::Mesh mesh;
            mesh.name = n.name;
            for (const Primitive& p : n.primitives) {
                // A primitive whose triangles were all dropped as degenerate is left out, and a
                // mesh is attached only if something remains.
                if (p.indices.empty()) continue;
                std::vector<float> pos, nrm, uv;
                // The bounds start inside out, so the first vertex sets both. They are taken from
                // the snapped values and so match the stored positions.
                std::vector<double> lo(3, 1e30), hi(3, -1e30);
                for (const Vertex& v : p.vertices) {
                    glm::vec3 l = v.p - origin;
                    for (int k = 0; k < 3; ++k) {
                        float q = snap(l[k], POS_STEP);
                        if (q == 0.0f) q = 0.0f; // no negative zero
                        pos.push_back(q);
                        lo[size_t(k)] = std::min(lo[size_t(k)], double(q));
                        hi[size_t(k)] = std::max(hi[size_t(k)], double(q));
                        // Components are rounded one by one, so a stored normal is very close to
                        // unit length but not exactly so.
                        float nq = snap(v.n[k], NRM_STEP);
                        nrm.push_back(nq == 0.0f ? 0.0f : nq);
                    }
                    for (int k = 0; k < 2; ++k) {
                        float uq = snap(v.uv[k], UV_STEP);
                        uv.push_back(uq == 0.0f ? 0.0f : uq);
                    }
                }
                const size_t count = p.vertices.size();
                tinygltf::Primitive gp;
                gp.mode = TINYGLTF_MODE_TRIANGLES;
                gp.material = p.material;
                gp.attributes["POSITION"] =
                    w.accessor(BufferWriter::POSITIONS, pos.data(), pos.size() * 4,
                               TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, count, lo, hi);
                gp.attributes["NORMAL"] =
                    w.accessor(BufferWriter::NORMALS, nrm.data(), nrm.size() * 4,
                               TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, count);
                gp.attributes["TEXCOORD_0"] =
                    w.accessor(BufferWriter::UVS, uv.data(), uv.size() * 4, TINYGLTF_COMPONENT_TYPE_FLOAT,
                               TINYGLTF_TYPE_VEC2, count);
                // With 65535 vertices the highest index is 65534. This keeps 65535 free, which
                // glTF does not allow as a 16-bit index.
                if (count <= 65535) {
                    std::vector<uint16_t> idx(p.indices.begin(), p.indices.end());
                    gp.indices =
                        w.accessor(BufferWriter::INDICES, idx.data(), idx.size() * 2,
                                   TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, idx.size());
                } else {
                    gp.indices = w.accessor(BufferWriter::INDICES, p.indices.data(), p.indices.size() * 4,
                                            TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                                            p.indices.size());
                }
                mesh.primitives.push_back(gp);
            }
            if (!mesh.primitives.empty()) {
                model.meshes.push_back(mesh);
                gn.mesh = int(model.meshes.size() - 1);
            }
        }
        model.nodes.push_back(gn);
    }
    w.finish();

    tinygltf::Scene scene;
    scene.name = _nodes[0].name;
    // Listing the root is enough, as its descendants are reached through the child links.
    scene.nodes = {0};
    model.scenes.push_back(scene);
    model.defaultScene = 0;

    std::ostringstream out;
    tinygltf::TinyGLTF io;
    // The two flags turn pretty printing off and binary output on, so JSON and buffer go into a
    // single GLB stream.
    if (!io.WriteGltfSceneToStream(&model, out, false, true)) return {};
    const std::string s = out.str();
    return std::vector<uint8_t>(s.begin(), s.end());
}

} // namespace weapon_models
