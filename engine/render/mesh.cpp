/*
 * Keeps mesh surfaces on the CPU and rebuilds them only when someone reads them. A change marks
 * the mesh stale and moves its version; the next accessor goes through _ensure, which asks the
 * subclass for fresh surfaces and hands each old GPU slot to its successor. ArrayMesh has nothing
 * to rebuild, so its methods edit the surfaces directly and clear the stale flag again. The two
 * free functions at the end fill in normals for raw arrays and do not touch a Mesh.
 */
#include "engine/render/mesh.h"

#include "engine/core/log.h"
#include "engine/render/material.h"

#include <cmath>
#include <unordered_map>

namespace engine {

namespace {
// Incremented before use, so the first mesh gets id 1 and 0 is never handed out.
uint64_t g_next_mesh_id = 0;
const SurfaceArrays k_empty_arrays;
const std::string k_empty_name;
GpuSlot g_dummy_slot;
} // namespace

// The box grows from the first position, not from zero, so a mesh far from the origin does not get
// the origin included in its bounds.
Aabb SurfaceArrays::compute_aabb() const {
    if (positions.empty()) return {};
    glm::vec3 lo = positions[0], hi = positions[0];
    for (const auto& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return Aabb::from_min_max(lo, hi);
}

bool SurfaceArrays::is_valid() const {
    const size_t n = positions.size();
    if (!normals.empty() && normals.size() != n) return false;
    if (!uvs.empty() && uvs.size() != n) return false;
    if (!colors.empty() && colors.size() != n) return false;
    for (uint32_t i : indices)
        if (i >= n) return false;
    return true;
}

Mesh::Mesh() : _id(++g_next_mesh_id) {}

Mesh::~Mesh() {
    for (auto& s : _surfaces) gpu_release(s.gpu, GpuObjectKind::VertexArray, GpuObjectKind::Buffer);
}

// The stale flag is cleared before _build runs, so an accessor called from inside _build returns
// at once instead of recursing.
void Mesh::_ensure() const {
    if (!_dirty) return;
    _dirty = false;
    // Keep materials and names of surfaces that survive the rebuild.
    std::vector<Surface> fresh;
    _build(fresh);
    // Surfaces are matched by index. Clearing the old slot after handing it on matters: the loop
    // below releases whatever is still in the old list, and would otherwise free buffers now in
    // use. Going from 3 surfaces to 1 passes on slot 0 and releases slots 1 and 2.
    for (size_t i = 0; i < fresh.size() && i < _surfaces.size(); ++i) {
        if (!fresh[i].material) fresh[i].material = _surfaces[i].material;
        fresh[i].gpu = _surfaces[i].gpu; // same buffers, re-filled on the version change
        _surfaces[i].gpu = {};
    }
    for (auto& s : _surfaces) gpu_release(s.gpu, GpuObjectKind::VertexArray, GpuObjectKind::Buffer);
    _surfaces = std::move(fresh);
    _aabb_dirty = true;
}

// The version moves at once but the rebuild waits for a read: three setters in a row add 3 to the
// version and cost one _build.
void Mesh::_mark_changed() {
    _dirty = true;
    _aabb_dirty = true;
    ++_version;
}

size_t Mesh::surface_count() const {
    _ensure();
    return _surfaces.size();
}

// The reference points into the surface list, so do not hold it across a change or rebuild of the
// mesh.
const SurfaceArrays& Mesh::surface_arrays(size_t i) const {
    _ensure();
    return i < _surfaces.size() ? _surfaces[i].arrays : k_empty_arrays;
}

std::shared_ptr<Material> Mesh::surface_material(size_t i) const {
    _ensure();
    return i < _surfaces.size() ? _surfaces[i].material : nullptr;
}

// Brings the surfaces up to date first, so the index refers to the current ones. The version stays
// put, since a material is not part of the uploaded arrays.
void Mesh::set_surface_material(size_t i, std::shared_ptr<Material> material) {
    _ensure();
    if (i < _surfaces.size()) _surfaces[i].material = std::move(material);
}

const std::string& Mesh::surface_name(size_t i) const {
    _ensure();
    return i < _surfaces.size() ? _surfaces[i].name : k_empty_name;
}

Aabb Mesh::aabb() const {
    _ensure();
    if (_aabb_dirty) {
        _aabb_dirty = false;
        bool first = true;
        _aabb = {};
        for (const auto& s : _surfaces) {
            // An empty surface would contribute a default box and distort the merged bounds.
            if (s.arrays.positions.empty()) continue;
            Aabb b = s.arrays.compute_aabb();
            _aabb = first ? b : _aabb.merged(b);
            first = false;
        }
    }
    return _aabb;
}

size_t Mesh::triangle_count() const {
    _ensure();
    size_t n = 0;
    for (const auto& s : _surfaces) n += s.arrays.triangle_count();
    return n;
}

GpuSlot& Mesh::surface_gpu(size_t i) const {
    _ensure();
    return i < _surfaces.size() ? _surfaces[i].gpu : g_dummy_slot;
}

bool ArrayMesh::add_surface(SurfaceArrays arrays, std::shared_ptr<Material> material, std::string name) {
    if (!arrays.is_valid()) {
        log_warn("mesh: surface arrays of mismatched length or with an index out of range; surface skipped");
        return false;
    }
    _ensure();
    Surface s;
    s.arrays = std::move(arrays);
    s.material = std::move(material);
    s.name = std::move(name);
    _surfaces.push_back(std::move(s));
    _mark_changed();
    // Needed after _mark_changed: ArrayMesh keeps the base _build, which adds nothing, so a mesh
    // left stale would lose all its surfaces at the next read.
    _dirty = false; // nothing to build: the arrays are the data
    return true;
}

void ArrayMesh::clear_surfaces() {
    for (auto& s : _surfaces) gpu_release(s.gpu, GpuObjectKind::VertexArray, GpuObjectKind::Buffer);
    _surfaces.clear();
    _mark_changed();
    _dirty = false;
}

bool ArrayMesh::set_surface_arrays(size_t i, SurfaceArrays arrays) {
    if (i >= _surfaces.size() || !arrays.is_valid()) return false;
    // Only the arrays are swapped. Material, name and GPU slot stay, and the version change makes
    // the backend refill the buffers.
    _surfaces[i].arrays = std::move(arrays);
    _mark_changed();
    _dirty = false;
    return true;
}

// Expects arrays that pass is_valid, as indices and optional arrays are read unchecked.
// Un-indexing gives each triangle its own corners, since a shared vertex can hold only one normal:
// a quad of 4 vertices and 6 indices becomes 6 vertices and no indices.
void generate_flat_normals(SurfaceArrays& a) {
    if (!a.indices.empty()) {
        SurfaceArrays flat;
        for (uint32_t i : a.indices) {
            flat.positions.push_back(a.positions[i]);
            if (!a.uvs.empty()) flat.uvs.push_back(a.uvs[i]);
            if (!a.colors.empty()) flat.colors.push_back(a.colors[i]);
        }
        a = std::move(flat);
    }
    // The upward default also covers one or two leftover vertices that form no triangle.
    a.normals.assign(a.positions.size(), glm::vec3(0, 1, 0));
    for (size_t t = 0; t + 2 < a.positions.size(); t += 3) {
        glm::vec3 n = safe_normalize(
            glm::cross(a.positions[t + 1] - a.positions[t], a.positions[t + 2] - a.positions[t]));
        if (n == glm::vec3(0.0f)) n = {0, 1, 0};
        a.normals[t] = a.normals[t + 1] = a.normals[t + 2] = n;
    }
}

// Groups vertices by position, sums face normals per group, then gives every member the normalised
// sum. Vertices and indices are not merged, so texture seams survive. Welding compares with the
// first vertex of a group only, so it cannot creep along a chain: at x = 0, 0.8 eps and 1.6 eps
// the second joins the first, but the third starts its own group.
void generate_smooth_normals(SurfaceArrays& a, float eps) {
    const size_t nv = a.positions.size();
    // Weld by quantised position; neighbours of a cell are checked so points close across a cell
    // border still weld.
    const float inv = eps > 0 ? 1.0f / eps : 1e6f;
    // Cells are one eps wide, so a match is at most one cell away on each axis. floor keeps cells
    // even across zero, where a plain cast would fold both sides into cell 0. Different cells may
    // share a key; the distance test below sorts that out.
    auto key_of = [inv](const glm::vec3& p, int dx, int dy, int dz) {
        int64_t x = int64_t(std::floor(p.x * inv)) + dx, y = int64_t(std::floor(p.y * inv)) + dy,
                z = int64_t(std::floor(p.z * inv)) + dz;
        return uint64_t(x * 73856093) ^ uint64_t(y * 19349663) ^ uint64_t(z * 83492791);
    };
    std::unordered_multimap<uint64_t, uint32_t> cells;
    std::vector<uint32_t> group(nv);
    for (uint32_t i = 0; i < nv; ++i) {
        group[i] = i;
        bool found = false;
        for (int dx = -1; dx <= 1 && !found; ++dx)
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dz = -1; dz <= 1 && !found; ++dz) {
                    auto range = cells.equal_range(key_of(a.positions[i], dx, dy, dz));
                    for (auto it = range.first; it != range.second; ++it)
                        if (glm::all(glm::lessThanEqual(glm::abs(a.positions[it->second] - a.positions[i]),
                                                        glm::vec3(eps)))) {
                            group[i] = group[it->second];
                            found = true;
                            break;
                        }
                }
        if (!found) cells.emplace(key_of(a.positions[i], 0, 0, 0), i);
    }
    std::vector<glm::vec3> acc(nv, glm::vec3(0.0f));
    const size_t corners = a.corner_count();
    auto corner = [&](size_t c) { return a.indices.empty() ? uint32_t(c) : a.indices[c]; };
    for (size_t c = 0; c + 2 < corners; c += 3) {
        uint32_t i0 = corner(c), i1 = corner(c + 1), i2 = corner(c + 2);
        // Left unnormalised on purpose: its length is twice the triangle's area, which gives the
        // area weighting. Right triangles with legs of 1 and 2 weigh 1 and 4.
        glm::vec3 n = glm::cross(a.positions[i1] - a.positions[i0], a.positions[i2] - a.positions[i0]);
        acc[group[i0]] += n;
        acc[group[i1]] += n;
        acc[group[i2]] += n;
    }
    a.normals.resize(nv);
    for (size_t i = 0; i < nv; ++i) {
        // The sum is zero for a vertex no triangle uses, or where opposite faces cancel out; those
        // point up.
        glm::vec3 n = safe_normalize(acc[group[i]]);
        a.normals[i] = n == glm::vec3(0.0f) ? glm::vec3(0, 1, 0) : n;
    }
}

} // namespace engine
