// Meshes: surfaces of triangles in CPU arrays, uploaded lazily by the backend.
//
// A Mesh has one or more surfaces; each surface has its arrays and an optional material (a mesh
// instance may override it). The arrays stay readable on the CPU (batching and physics read them).
// Triangles are the corners in index order, or in vertex order when there are no indices; the front
// face is counter-clockwise seen from outside.
//
// Primitive meshes (primitive_meshes.h) rebuild their arrays when a setting changes; version()
// moves on every change so the backend re-uploads.
//
// Threading: main thread only.
#pragma once

#include "engine/core/color.h"
#include "engine/render/aabb.h"
#include "engine/render/gpu_slot.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Material;

struct SurfaceArrays {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals; // empty or one per position
    std::vector<glm::vec2> uvs;     // empty or one per position
    std::vector<Color> colors;      // empty or one per position
    std::vector<uint32_t> indices;  // empty: positions taken three at a time

    size_t vertex_count() const { return positions.size(); }
    size_t corner_count() const { return indices.empty() ? positions.size() : indices.size(); }
    size_t triangle_count() const { return corner_count() / 3; }
    Aabb compute_aabb() const;
    // Checks that the optional arrays match the positions and every index is in range.
    bool is_valid() const;
};

class Mesh {
public:
    Mesh();
    virtual ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    size_t surface_count() const;
    // The arrays of surface i; an empty set when i is out of range.
    const SurfaceArrays& surface_arrays(size_t i) const;
    std::shared_ptr<Material> surface_material(size_t i) const;
    void set_surface_material(size_t i, std::shared_ptr<Material> material);
    const std::string& surface_name(size_t i) const;
    // Bounds of every surface (cached).
    Aabb aabb() const;
    // Total triangles of every surface.
    size_t triangle_count() const;

    uint64_t version() const { return _version; }
    uint64_t id() const { return _id; }
    // Backend bookkeeping of surface i (see gpu_slot.h).
    GpuSlot& surface_gpu(size_t i) const;

protected:
    struct Surface {
        SurfaceArrays arrays;
        std::shared_ptr<Material> material;
        std::string name;
        mutable GpuSlot gpu;
    };
    // Primitives fill the surfaces here when they are stale.
    virtual void _build(std::vector<Surface>& /*surfaces*/) const {}
    void _mark_changed();
    void _ensure() const;
    mutable std::vector<Surface> _surfaces;
    mutable bool _dirty = false;

private:
    mutable Aabb _aabb;
    mutable bool _aabb_dirty = true;
    uint64_t _version = 1;
    uint64_t _id;
};

// A mesh made from arrays in code (or a model file).
class ArrayMesh : public Mesh {
public:
    static std::shared_ptr<ArrayMesh> create() { return std::make_shared<ArrayMesh>(); }
    // Adds a surface; invalid arrays (mismatched lengths, indices out of range) are refused
    // with a warning and false.
    bool add_surface(SurfaceArrays arrays, std::shared_ptr<Material> material = nullptr,
                     std::string name = {});
    void clear_surfaces();
    // Replaces the arrays of surface i.
    bool set_surface_arrays(size_t i, SurfaceArrays arrays);
};

// Fills `normals` with face normals averaged over corners whose positions lie within `weld_epsilon`
// of each other (area weighted), so shared edges shade smoothly.
void generate_smooth_normals(SurfaceArrays& arrays, float weld_epsilon = 1e-4f);
// Fills `normals` with each triangle's own normal (vertices are un-indexed first).
void generate_flat_normals(SurfaceArrays& arrays);

} // namespace engine
