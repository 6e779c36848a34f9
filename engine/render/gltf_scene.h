// GltfScene: a binary glTF (.glb) model loaded once and instanced many times.
//
// A GltfScene is a prototype: the file's node tree (names, parents, local transforms) plus the meshes,
// materials, textures and images every instance shares. instantiate() builds a fresh subtree of
// Node3D / MeshInstance3D nodes whose meshes and materials are the prototype's own objects, so
// identity-keyed caches (prepared copies, skins) see one material per file material, and an instance
// restyles itself through surface overrides without touching the others.
//
// What is read: nodes (TRS or matrix), the default scene, meshes with several primitives (one
// surface each: POSITION, NORMAL, TEXCOORD_0, COLOR_0, indices), metallic-roughness materials (base
// colour factor and texture, metallic, roughness, emissive factor, alpha mode, double-sided) and PNG
// or JPEG images stored in buffer views (or data URIs). Not read: skins, animations, cameras, lights,
// morph targets, other texture slots, files outside the .glb (refused, never opened).
//
// Colours: the file's base colour and emissive factors and vertex colours are linear; they are
// converted to the display (sRGB) colours StandardMaterial3D and the mesh arrays hold. Alpha mode
// MASK has no cut-out counterpart here and is drawn blended.
//
// Failures: a missing, malformed or hostile file (out-of-range indices or accessors, sizes past the
// limits below, cycles in the node tree) gives nullptr and one logged warning naming the file and the
// reason. Nothing throws. No GPU is needed: resources upload lazily when first drawn.
//
// Cache: load() keeps each prototype by its resolved resource path for the whole run (clear_cache()
// for tests and tools); load_from_memory() is never cached.
//
// Threading: main thread only.
#pragma once

#include "engine/core/math.h"
#include "engine/render/aabb.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Node3D;

class GltfScene {
public:
    struct NodeDesc {
        std::string name;                // as in the file; empty names get the mesh's name or "Node"
        int parent = -1;                 // index into nodes(); -1 for a root
        std::vector<int> children;       // indices into nodes(), in file order
        Transform3D transform;           // local
        std::shared_ptr<ArrayMesh> mesh; // nullptr: a plain Node3D
    };

    // Loads the model at a resource path ("assets/weapons/x.glb"), or returns the cached prototype.
    // nullptr (with a logged reason) when the path is refused, missing or the file is bad.
    static std::shared_ptr<GltfScene> load(std::string_view path);
    // Parses .glb bytes; `origin` names the model in messages and gives the root node's name.
    static std::shared_ptr<GltfScene> load_from_memory(std::span<const uint8_t> bytes,
                                                       std::string_view origin = "model.glb");
    // Whether a prototype for this resource path is in the cache.
    static bool is_cached(std::string_view path);
    static void clear_cache();

    // A new subtree: a Node3D named after the file (without folder and extension) whose children are
    // the scene's root nodes. Meshes and materials are shared with every other instance.
    std::unique_ptr<Node3D> instantiate() const;

    const std::string& name() const { return _name; } // root node name
    // Every node of the file, in file order (nodes outside the default scene are kept but not built).
    const std::vector<NodeDesc>& nodes() const { return _nodes; }
    // The default scene's root nodes.
    const std::vector<int>& roots() const { return _roots; }
    // Index of the first node of that name in depth-first order from the roots, or -1.
    int find_node(std::string_view name) const;
    // The node's transform relative to the instance root (parents' transforms applied).
    Transform3D model_transform(int node) const;

    // Shared resources, indexed as in the file.
    const std::vector<std::shared_ptr<ArrayMesh>>& meshes() const { return _meshes; }
    const std::vector<std::shared_ptr<StandardMaterial3D>>& materials() const { return _materials; }
    const std::vector<std::shared_ptr<Texture>>& textures() const { return _textures; }
    const std::vector<std::shared_ptr<Image>>& images() const { return _images; }
    std::shared_ptr<StandardMaterial3D> find_material(std::string_view name) const;

    // Bounds of every mesh of the default scene, in the instance root's space.
    const Aabb& aabb() const { return _aabb; }

private:
    friend struct GltfBuilder;
    std::string _name;
    std::vector<NodeDesc> _nodes;
    std::vector<int> _roots;
    std::vector<std::shared_ptr<ArrayMesh>> _meshes;
    std::vector<std::shared_ptr<StandardMaterial3D>> _materials;
    std::vector<std::shared_ptr<Texture>> _textures;
    std::vector<std::shared_ptr<Image>> _images;
    Aabb _aabb;
};

// Limits a model file must keep; a file past any of them is refused.
struct GltfLimits {
    static constexpr size_t MAX_FILE_BYTES = 64u << 20;
    static constexpr size_t MAX_JSON_BYTES = 4u << 20; // the parser's tree takes many times the text
    static constexpr int MAX_JSON_DEPTH = 64;
    static constexpr size_t MAX_NODES = 65536;
    static constexpr int MAX_NODE_DEPTH = 128;
    static constexpr size_t MAX_MESHES = 65536;
    static constexpr size_t MAX_PRIMITIVES = 65536;
    static constexpr size_t MAX_MATERIALS = 4096;
    static constexpr size_t MAX_IMAGES = 256;
    static constexpr int MAX_IMAGE_SIDE = 4096;           // pixels
    static constexpr size_t MAX_VERTICES = 4u << 20;      // summed over every primitive
    static constexpr size_t MAX_INDICES = 3 * (4u << 20); // summed over every primitive
};

} // namespace engine
