/*
 * Collects mesh nodes, sorts their triangles into groups and replaces the nodes with one mesh node
 * per group. merge() and merge_local() share one path: mergeable_material() decides whether a
 * material and mesh allow it, Groups::get() finds or opens the group, append() copies the moved
 * triangles in, the node is freed, and emit() turns the finished groups into nodes. Materials are
 * compared by the text key from look(), and baked() keeps one copy per key in a cache that
 * outlives a single merge, so equal looks get the same material id and can share a group.
 */
#include "game/look/batcher.h"

#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/triplanar.h"
#include "engine/scene/node3d.h"

#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace orvel {

using engine::MeshInstance3D;
using engine::StandardMaterial3D;
using engine::Transform3D;

namespace {

std::map<std::string, std::shared_ptr<StandardMaterial3D>, std::less<>>& baked_cache() {
    static std::map<std::string, std::shared_ptr<StandardMaterial3D>, std::less<>> c;
    return c;
}

// The material here is the id of the baked copy, not of the source, so two source materials with
// equal looks can meet in one group. Whatever a batch node has only one value for, such as its
// shadow mode, must be part of the key.
struct MergeKey {
    uint64_t material = 0;
    bool cast_shadow = true;
    uint32_t layers = 0;
    int64_t cell_x = 0, cell_z = 0;
    bool operator==(const MergeKey&) const = default;
};

struct MergeKeyHash {
    size_t operator()(const MergeKey& k) const {
        uint64_t h = k.material * 0x9E3779B97F4A7C15ull;
        h ^=
            (uint64_t(k.layers) << 1 | uint64_t(k.cast_shadow)) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        h ^= uint64_t(k.cell_x) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= uint64_t(k.cell_z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return size_t(h);
    }
};

struct Group {
    std::shared_ptr<StandardMaterial3D> material;
    bool cast_shadow = true;
    uint32_t layers = 1;
    engine::SurfaceArrays arrays;
};

// The batch groups of one merge, in the order their keys first appeared.
struct Groups {
    std::vector<Group> list;
    std::unordered_map<MergeKey, size_t, MergeKeyHash> index;
    // Within one merge materials do not change, so each source is looked up once.
    std::unordered_map<uint64_t, std::shared_ptr<StandardMaterial3D>> baked_by_source;

    Group& get(const StandardMaterial3D& source, const MeshInstance3D& node, int64_t cx, int64_t cz) {
        // operator[] leaves a null entry for a source seen for the first time, which the next line
        // fills; this saves building the look text for every node.
        auto& baked = baked_by_source[source.id()];
        if (!baked) baked = Batcher::baked(source);
        const MergeKey key{baked->id(), node.cast_shadow(), node.layers(), cx, cz};
        auto [it, fresh] = index.try_emplace(key, list.size());
        if (fresh) list.push_back({baked, node.cast_shadow(), node.layers(), {}});
        // The reference points into the vector and lasts only until a later call adds a group, so
        // callers must use it at once.
        return list[it->second];
    }
};

// The material a node draws, when it may be merged at all: a standard, opaque one whose drawing
// does not depend on per-node state (billboards turn per node, vertex colours are not carried into
// batches, depth-test-free materials draw in the transparent pass).
std::shared_ptr<StandardMaterial3D> mergeable_material(const MeshInstance3D& mi) {
    const auto& mesh = mi.mesh();
    // Freeing a merged node would take its children with it, and append() is given surface 0
    // alone, so nodes with children or several surfaces stay as they are.
    if (!mesh || mesh->surface_count() != 1 || mi.child_count() != 0) return nullptr;
    auto m = mi.active_material(0);
    if (!m || !m->is_standard() || m->is_transparent()) return nullptr;
    auto sm = std::static_pointer_cast<StandardMaterial3D>(m);
    if (sm->billboard != engine::BillboardMode::Disabled || sm->vertex_color_use_as_albedo ||
        sm->no_depth_test)
        return nullptr;
    return sm;
}

bool excluded(const engine::Node* node, const engine::Node* root, std::span<engine::Node* const> exclude) {
    for (const engine::Node* n = node; n; n = n->parent()) {
        for (const engine::Node* e : exclude)
            if (e && e == n) return true;
        if (n == root) break;
    }
    return false;
}

bool stays_in_level(const MeshInstance3D& mi, const engine::Node* root,
                    std::span<engine::Node* const> exclude) {
    if (typeid(mi) != typeid(MeshInstance3D)) return false; // subclasses carry behaviour of their own
    if (!mi.is_visible_in_tree() || mi.is_in_group("dynamic")) return false;
    if (mi.visibility_range_begin != 0.0f || mi.visibility_range_end != 0.0f) return false;
    // Skinned meshes follow their skeleton's bones.
    if (mi.parent() && std::string_view(mi.parent()->type_name()) == "Skeleton3D") return false;
    return !excluded(&mi, root, exclude);
}

// Appends the first surface of a mesh, moved by `t`, as a plain triangle list. With a textured
// triplanar source the projection is baked per triangle along the dominant axis of its face, from
// the moved positions (world-space mapping) or the mesh's own (object-space mapping).
void append(Group& g, const engine::SurfaceArrays& a, const Transform3D& t,
            const StandardMaterial3D& source) {
    const glm::mat3 normal_matrix = glm::inverse(glm::transpose(t.basis));
    const bool bake = source.uv1_triplanar && source.albedo_texture;
    const bool world = source.uv1_world_triplanar;
    const size_t corners = a.corner_count() / 3 * 3;
    const size_t vertices = a.positions.size();
    auto index = [&](size_t c) { return a.indices.empty() ? uint32_t(c) : a.indices[c]; };

    engine::SurfaceArrays& out = g.arrays;
    for (size_t c = 0; c < corners; c += 3) {
        const uint32_t v[3] = {index(c), index(c + 1), index(c + 2)};
        // An index past the positions drops its whole triangle, so the output stays in threes and
        // no position is read out of bounds.
        if (v[0] >= vertices || v[1] >= vertices || v[2] >= vertices) continue;
        glm::vec3 moved[3], own[3];
        for (int k = 0; k < 3; ++k) {
            own[k] = a.positions[v[k]];
            moved[k] = t.xform(own[k]);
        }
        const glm::vec3* projected = world ? moved : own;
        // The face comes from the same space as the projection, and all three corners share it, so
        // one triangle is never split between two projection axes.
        const glm::vec3 face = glm::cross(projected[1] - projected[0], projected[2] - projected[0]);
        for (int k = 0; k < 3; ++k) {
            glm::vec3 n(0, 1, 0);
            if (v[k] < a.normals.size()) {
                n = engine::safe_normalize(normal_matrix * a.normals[v[k]]);
                if (n == glm::vec3(0.0f)) n = {0, 1, 0};
            }
            glm::vec2 uv(0.0f);
            if (bake)
                uv = engine::triplanar_uv(projected[k], face, source.uv1_scale, source.uv1_offset);
            else if (v[k] < a.uvs.size())
                uv = a.uvs[v[k]];
            // Vertices are written per corner without an index list, because neighbouring
            // triangles may need different texture coordinates at a shared vertex.
            out.positions.push_back(moved[k]);
            out.normals.push_back(n);
            out.uvs.push_back(uv);
        }
    }
}

void emit(engine::Node* parent, std::vector<Group>& groups) {
    int n = 0;
    for (Group& g : groups) {
        auto mesh = engine::ArrayMesh::create();
        mesh->add_surface(std::move(g.arrays));
        auto* mi = parent->add_new<MeshInstance3D>("Batch" + std::to_string(n++));
        mi->set_mesh(std::move(mesh));
        mi->set_material_override(g.material);
        mi->set_cast_shadow(g.cast_shadow);
        mi->set_layers(g.layers);
    }
}

// Exact and cheap: the bits of the value in hex (a look is compared, never read).
void put_hex(std::string& s, uint64_t v) {
    // A 64-bit value takes at most 16 hex digits. They are produced lowest first and pushed in
    // reverse, so 0x1f becomes "1f,"; the comma keeps neighbouring numbers from running together.
    char buf[17];
    int n = 0;
    do {
        buf[n++] = "0123456789abcdef"[v & 15];
        v >>= 4;
    } while (v);
    while (n) s.push_back(buf[--n]);
    s.push_back(',');
}
void put_float(std::string& s, float v) {
    // Negative zero has other bits than zero but compares equal, so it is turned into plain zero
    // and cannot split a look.
    put_hex(s, std::bit_cast<uint32_t>(v == 0.0f ? 0.0f : v));
}
void put_vec(std::string& s, float x, float y, float z) {
    put_float(s, x);
    put_float(s, y);
    put_float(s, z);
}
void put_color(std::string& s, const engine::Color& c) {
    put_vec(s, c.r, c.g, c.b);
    put_float(s, c.a);
}
void put_int(std::string& s, int64_t v) {
    s.append(std::to_string(v)).push_back(',');
}

} // namespace

// A property that changes the picture but is left out here would let differing materials share a
// batch, drawn with whichever copy was cached first.
std::string Batcher::look(const StandardMaterial3D& m) {
    std::string s;
    s.reserve(256);
    put_int(s, m.albedo_texture ? int64_t(m.albedo_texture->id()) : 0);
    put_color(s, m.albedo_color);
    put_vec(s, m.uv1_scale.x, m.uv1_scale.y, m.uv1_scale.z);
    put_vec(s, m.uv1_offset.x, m.uv1_offset.y, m.uv1_offset.z);
    put_int(s, m.uv1_triplanar);
    put_int(s, m.uv1_world_triplanar);
    put_float(s, m.uv1_triplanar_sharpness);
    put_int(s, m.emission_enabled);
    put_color(s, m.emission);
    put_float(s, m.emission_energy);
    put_int(s, m.fog_disabled);
    put_float(s, m.roughness);
    put_float(s, m.metallic);
    put_int(s, m.texture_filter ? int(*m.texture_filter) : -1);
    put_int(s, int(m.shading));
    put_int(s, int(m.cull));
    return s;
}

std::shared_ptr<StandardMaterial3D> Batcher::baked(const StandardMaterial3D& source) {
    auto& cache = baked_cache();
    std::string key = look(source);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto copy = source.copy();
    if (source.uv1_triplanar) {
        copy->uv1_triplanar = false;
        copy->uv1_world_triplanar = false;
        // For a textured source append() has already passed scale and offset into the texture
        // coordinates, so leaving them here would apply them twice.
        copy->uv1_scale = glm::vec3(1.0f);
        copy->uv1_offset = glm::vec3(0.0f);
    }
    cache.emplace(std::move(key), copy);
    return copy;
}

int Batcher::merge(engine::Node* root, std::span<engine::Node* const> exclude) {
    if (!root) return 0;
    // The list is complete before anything is freed, and merged nodes have no children, so freeing
    // one never takes another listed node with it.
    std::vector<MeshInstance3D*> meshes;
    root->collect_of_type(meshes);

    Transform3D root_inverse;
    // Batches hang below the root, so triangles are stored in root space; otherwise the root's own
    // transform would be applied to them twice.
    if (const auto* r3 = dynamic_cast<const engine::Node3D*>(root))
        root_inverse = r3->global_transform().affine_inverse();

    Groups groups;
    int merged = 0;
    for (MeshInstance3D* mi : meshes) {
        if (!stays_in_level(*mi, root, exclude)) continue;
        const auto source = mergeable_material(*mi);
        if (!source) continue;
        const Transform3D t = root_inverse * mi->global_transform();
        // floor, not truncation, keeps cells equally wide around zero: x = -1 gives cell -1, while
        // x = 63 gives cell 0. The node's origin decides, so a mesh reaching over an edge goes
        // whole into one cell.
        const auto cx = int64_t(std::floor(double(t.origin.x) / CELL));
        const auto cz = int64_t(std::floor(double(t.origin.z) / CELL));
        append(groups.get(*source, *mi, cx, cz), mi->mesh()->surface_arrays(0), t, *source);
        mi->free();
        ++merged;
    }

    auto* batches = root->add_new<engine::Node3D>("Batches");
    emit(batches, groups.list);
    return merged;
}

void Batcher::merge_local(engine::Node* node) {
    if (!node) return;
    // Gathered first because freeing a node changes the child list that would be walked.
    std::vector<MeshInstance3D*> children;
    for (const auto& c : node->children())
        if (auto* mi = dynamic_cast<MeshInstance3D*>(c.get())) children.push_back(mi);

    Groups groups;
    for (MeshInstance3D* mi : children) {
        const auto source = mergeable_material(*mi);
        if (!source) continue;
        append(groups.get(*source, *mi, 0, 0), mi->mesh()->surface_arrays(0), mi->transform(), *source);
        mi->free();
    }
    emit(node, groups.list);
}

void Batcher::clear_cache() {
    baked_cache().clear();
}

} // namespace orvel
