/*
 * Generates the triangles of the built-in shapes from a few settings. Setters store the value and
 * mark the mesh stale; _build then produces the arrays at the next read and passes them to
 * _finish, which wraps them in a single surface. Box, quad and plane are assembled from flat
 * grids, while cylinder, sphere and torus sweep rings of vertices and stitch neighbouring rings
 * together. The swept shapes repeat their first column at the end, so texture coordinates can run
 * to 1 without wrapping back.
 */
#include "engine/render/primitive_meshes.h"

#include "engine/core/math.h"
#include "engine/render/material.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Appends a grid of (cells+1)^2 vertices spanning centre +- u +- v, front face along u x v.
void add_face(SurfaceArrays& a, const glm::vec3& centre, const glm::vec3& u, const glm::vec3& v,
              int cells = 1) {
    // u and v are half extents, and their order decides which way the face looks: swapping them or
    // negating one turns it over, normal and winding together.
    const glm::vec3 n = safe_normalize(glm::cross(u, v));
    // Indices are offset by what is already there, so several faces can share one set of arrays.
    const uint32_t base = uint32_t(a.positions.size());
    const int c = std::max(cells, 1);
    for (int j = 0; j <= c; ++j)
        for (int i = 0; i <= c; ++i) {
            float s = float(i) / float(c), t = float(j) / float(c);
            // Maps 0..1 to -1..1: with 2 cells, s is 0, 0.5, 1 and the offsets along u are -1, 0,
            // 1.
            a.positions.push_back(centre + u * (s * 2.0f - 1.0f) + v * (t * 2.0f - 1.0f));
            a.normals.push_back(n);
            // Flipped so that texture v is 0 on the +v edge.
            a.uvs.push_back({s, 1.0f - t});
        }
    for (int j = 0; j < c; ++j)
        for (int i = 0; i < c; ++i) {
            // Rows hold c + 1 vertices. For one cell i0, i1, i2, i3 are 0, 1, 3, 2, giving the
            // triangles 0 1 3 and 0 3 2, counter-clockwise seen from the normal's side.
            uint32_t i0 = base + uint32_t(j * (c + 1) + i), i1 = i0 + 1;
            uint32_t i3 = i0 + uint32_t(c + 1), i2 = i3 + 1;
            a.indices.insert(a.indices.end(), {i0, i1, i2, i0, i2, i3});
        }
}

} // namespace

void PrimitiveMesh::set_material(std::shared_ptr<Material> m) {
    _material = std::move(m);
    // A built mesh is patched in place, with no rebuild or version change; a stale one picks the
    // material up in _finish.
    if (!_dirty && !_surfaces.empty()) _surfaces[0].material = _material;
}

void PrimitiveMesh::_finish(std::vector<Surface>& out, SurfaceArrays arrays) const {
    Surface s;
    s.arrays = std::move(arrays);
    s.material = _material;
    out.push_back(std::move(s));
}

void BoxMesh::set_size(const glm::vec3& s) {
    // An unchanged size returns early, which spares a rebuild and a new upload.
    if (s == _size) return;
    _size = s;
    _mark_changed();
}

// Each face has its own 4 corners, 24 vertices in all, because the three faces meeting at a corner
// need different normals. In every call u x v must point the same way as the centre, or that face
// would be seen from inside.
void BoxMesh::_build(std::vector<Surface>& out) const {
    SurfaceArrays a;
    const glm::vec3 h = _size * 0.5f;
    const glm::vec3 X(h.x, 0, 0), Y(0, h.y, 0), Z(0, 0, h.z);
    add_face(a, X, -Z, Y);  // +x
    add_face(a, -X, Z, Y);  // -x
    add_face(a, Y, X, -Z);  // +y
    add_face(a, -Y, X, Z);  // -y
    add_face(a, Z, X, Y);   // +z
    add_face(a, -Z, -X, Y); // -z
    _finish(out, std::move(a));
}

void QuadMesh::set_size(const glm::vec2& s) {
    if (s == _size) return;
    _size = s;
    _mark_changed();
}

// Stands in the xy plane and faces +z.
void QuadMesh::_build(std::vector<Surface>& out) const {
    SurfaceArrays a;
    add_face(a, glm::vec3(0.0f), {_size.x * 0.5f, 0, 0}, {0, _size.y * 0.5f, 0});
    _finish(out, std::move(a));
}

void PlaneMesh::set_size(const glm::vec2& s) {
    if (s == _size) return;
    _size = s;
    _mark_changed();
}

void PlaneMesh::set_subdivisions(int n) {
    // Clamped before the comparison, so repeating an out-of-range value does not trigger another
    // rebuild.
    n = std::clamp(n, 0, 1024);
    if (n == _subdiv) return;
    _subdiv = n;
    _mark_changed();
}

void PlaneMesh::_build(std::vector<Surface>& out) const {
    SurfaceArrays a;
    // Lies flat and faces +y, since x crossed with -z is up. Subdivisions are extra cuts: 3 gives
    // 4 cells a side, so 25 vertices and 32 triangles.
    add_face(a, glm::vec3(0.0f), {_size.x * 0.5f, 0, 0}, {0, 0, -_size.y * 0.5f}, _subdiv + 1);
    _finish(out, std::move(a));
}

// Stored as given and without comparing, so every call causes a rebuild. Out-of-range values are
// corrected in _build, not here.
void CylinderMesh::set_desc(const Desc& d) {
    _d = d;
    _mark_changed();
}
void CylinderMesh::set_top_radius(float r) {
    _d.top_radius = r;
    _mark_changed();
}
void CylinderMesh::set_bottom_radius(float r) {
    _d.bottom_radius = r;
    _mark_changed();
}
void CylinderMesh::set_height(float h) {
    _d.height = h;
    _mark_changed();
}
void CylinderMesh::set_radial_segments(int n) {
    _d.radial_segments = n;
    _mark_changed();
}

void CylinderMesh::_build(std::vector<Surface>& out) const {
    SurfaceArrays a;
    const int seg = std::max(_d.radial_segments, 3);
    const float hh = _d.height * 0.5f;
    const float rt = std::max(_d.top_radius, 0.0f), rb = std::max(_d.bottom_radius, 0.0f);
    // Side: the normal tilts with the slope (cones).
    const float slope = _d.height > 0 ? (rb - rt) / _d.height : 0.0f;
    // One column more than there are segments: 8 segments make 9 columns, 18 vertices, the last
    // column lying on the first but with u = 1.
    for (int i = 0; i <= seg; ++i) {
        float ang = TAU * float(i) / float(seg);
        float s = std::sin(ang), c = std::cos(ang);
        // For a cone with bottom radius 1, top radius 0 and height 2 the slope is 0.5, so the
        // normal leans up by half its outward part, at right angles to the side.
        glm::vec3 n = safe_normalize(glm::vec3(s, slope, c));
        float u = float(i) / float(seg);
        a.positions.push_back({s * rb, -hh, c * rb});
        a.normals.push_back(n);
        a.uvs.push_back({u, 1.0f});
        a.positions.push_back({s * rt, hh, c * rt});
        a.normals.push_back(n);
        a.uvs.push_back({u, 0.0f});
    }
    for (int i = 0; i < seg; ++i) {
        // Bottom vertices have even indices and top vertices odd ones. Where a radius is 0 that
        // edge shrinks to a point, so the triangle resting on it is left out and a cone has one
        // triangle per segment.
        uint32_t b0 = uint32_t(i * 2), t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        if (rb > 0) a.indices.insert(a.indices.end(), {b0, b1, t1});
        if (rt > 0) a.indices.insert(a.indices.end(), {b0, t1, t0});
    }
    // Caps need their own rim vertices, as their normals point along the axis while the side's
    // point outward. The angle runs counter-clockwise seen from above, so the bottom cap reverses
    // its corners to face down.
    auto cap = [&](float y, float r, bool up) {
        if (r <= 0) return;
        const uint32_t centre = uint32_t(a.positions.size());
        const glm::vec3 n(0, up ? 1.0f : -1.0f, 0);
        a.positions.push_back({0, y, 0});
        a.normals.push_back(n);
        a.uvs.push_back({0.5f, 0.5f});
        for (int i = 0; i <= seg; ++i) {
            float ang = TAU * float(i) / float(seg);
            float s = std::sin(ang), c = std::cos(ang);
            a.positions.push_back({s * r, y, c * r});
            a.normals.push_back(n);
            a.uvs.push_back({0.5f + s * 0.5f, 0.5f + c * 0.5f});
        }
        for (int i = 0; i < seg; ++i) {
            uint32_t p0 = centre + 1 + uint32_t(i), p1 = p0 + 1;
            if (up)
                a.indices.insert(a.indices.end(), {centre, p0, p1});
            else
                a.indices.insert(a.indices.end(), {centre, p1, p0});
        }
    };
    if (_d.cap_top) cap(hh, rt, true);
    if (_d.cap_bottom) cap(-hh, rb, false);
    _finish(out, std::move(a));
}

void SphereMesh::set_desc(const Desc& d) {
    _d = d;
    _mark_changed();
}

void SphereMesh::_build(std::vector<Surface>& out) const {
    SurfaceArrays a;
    const int seg = std::max(_d.radial_segments, 3);
    const int rings = std::max(_d.rings, 2);
    // H is half the height, so radius 0.5 with height 1 is a round sphere and other ratios give an
    // ellipsoid.
    const float R = std::max(_d.radius, 0.0f), H = std::max(_d.height, 0.0f) * 0.5f;
    // A hemisphere stops at the equator, y = 0, and its rim stays open: no disc is added.
    const float phi_end = _d.hemisphere ? PI * 0.5f : PI;
    for (int r = 0; r <= rings; ++r) {
        float phi = phi_end * float(r) / float(rings);
        float y = std::cos(phi), rr = std::sin(phi);
        for (int i = 0; i <= seg; ++i) {
            float ang = TAU * float(i) / float(seg);
            glm::vec3 unit(std::sin(ang) * rr, y, std::cos(ang) * rr);
            glm::vec3 p(unit.x * R, unit.y * H, unit.z * R);
            // Ellipsoid normal: the gradient of (x/R)^2 + (y/H)^2 + (z/R)^2.
            glm::vec3 n = safe_normalize(
                glm::vec3(R > 0 ? unit.x / R : 0, H > 0 ? unit.y / H : 0, R > 0 ? unit.z / R : 0));
            a.positions.push_back(p);
            // With a zero radius or height the gradient can vanish; the unit sphere's direction
            // stands in.
            a.normals.push_back(n == glm::vec3(0.0f) ? unit : n);
            a.uvs.push_back({float(i) / float(seg), float(r) / float(rings)});
        }
    }
    const uint32_t row = uint32_t(seg + 1);
    // A full sphere's last ring is the lower pole, but a hemisphere's is its rim, so it keeps both
    // triangles there. With 8 segments and 4 rings that makes 48 triangles for a sphere and 56 for
    // a hemisphere.
    for (int r = 0; r < rings; ++r)
        for (int i = 0; i < seg; ++i) {
            uint32_t u0 = uint32_t(r) * row + uint32_t(i), u1 = u0 + 1;
            uint32_t l0 = u0 + row, l1 = l0 + 1;
            // The pole rows collapse to a point: skip the triangle that would be degenerate there.
            if (r < rings - 1 || _d.hemisphere) a.indices.insert(a.indices.end(), {l0, l1, u1});
            if (r > 0) a.indices.insert(a.indices.end(), {l0, u1, u0});
        }
    _finish(out, std::move(a));
}

void TorusMesh::set_desc(const Desc& d) {
    _d = d;
    _mark_changed();
}

void TorusMesh::_build(std::vector<Surface>& out) const {
    SurfaceArrays a;
    const int rings = std::max(_d.rings, 3), segs = std::max(_d.ring_segments, 3);
    // Sorting the radii lets them be given in either order. Inner 0.5 and outer 1 give a tube
    // radius of 0.25 running around a circle of radius 0.75.
    const float inner = std::min(_d.inner_radius, _d.outer_radius),
                outer = std::max(_d.inner_radius, _d.outer_radius);
    const float tube = (outer - inner) * 0.5f, centre = (outer + inner) * 0.5f;
    for (int i = 0; i <= rings; ++i) {
        float a0 = TAU * float(i) / float(rings);
        glm::vec3 dir(std::sin(a0), 0, std::cos(a0));
        for (int j = 0; j <= segs; ++j) {
            float b = TAU * float(j) / float(segs);
            // dir is level and of unit length, so n is a unit vector too and serves both as the
            // normal and as the offset from the tube's centre.
            glm::vec3 n = dir * std::cos(b) + glm::vec3(0, std::sin(b), 0);
            a.positions.push_back(dir * centre + n * tube);
            a.normals.push_back(n);
            a.uvs.push_back({float(i) / float(rings), float(j) / float(segs)});
        }
    }
    const uint32_t row = uint32_t(segs + 1);
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segs; ++j) {
            // The first digit is the step around the ring, the second the step around the tube.
            // Both directions have a repeated seam, so + 1 never needs to wrap: 3 rings of 3
            // segments use 16 vertices for 18 triangles.
            uint32_t p00 = uint32_t(i) * row + uint32_t(j), p01 = p00 + 1;
            uint32_t p10 = p00 + row, p11 = p10 + 1;
            a.indices.insert(a.indices.end(), {p00, p10, p11, p00, p11, p01});
        }
    _finish(out, std::move(a));
}

} // namespace engine
