// Batcher: merges static level meshes into a few large ones, so a map draws in few draw calls.
//
// merge() runs once on a freshly built world; merge_local() on small models built in code (the
// viewmodel's hands). Each merged node's triangles are appended to the batch of its look (the
// sixteen drawing properties of its material), shadow mode and visual layers -- for levels also
// its 64 m cell -- with the triplanar projection baked into ordinary texture coordinates, so the
// batch draws exactly as the parts did. The baked material is a copy with triplanar mapping off,
// shared by every material of the same look for the whole run.
//
// Only mesh nodes move: a box's collision body and shape stay where they were. A merged part is
// gone for good, so anything that moves, hides or changes later must stay out: put such meshes in
// the group "dynamic", give them children, or keep them below a node of the exclusion list.
//
// Glossary: the look is a text key of material properties; the merge key adds shadow mode, layers
// and cell; a batch is the mesh node made for one merge key.
//
// Threading: main thread only.
#pragma once

#include "engine/render/material.h"

#include <initializer_list>
#include <memory>
#include <span>
#include <string>

namespace engine {
class Node;
}

namespace orvel {

class Batcher {
public:
    static constexpr double CELL = 64.0; // metres: edge of the square cells on the ground plane

    // Merges every eligible mesh node below `root` into children of a new "Batches" node of root;
    // meshes at or below a node of `exclude` stay (null entries are ignored). Returns the number of
    // mesh nodes merged. A mesh node is eligible when it is a plain MeshInstance3D with one surface,
    // no children, no visibility range and not in group "dynamic", visible with all its ancestors,
    // not under a skeleton, and draws an opaque standard material.
    static int merge(engine::Node* root, std::span<engine::Node* const> exclude = {});
    static int merge(engine::Node* root, std::initializer_list<engine::Node*> exclude) {
        return merge(root, std::span<engine::Node* const>(exclude.begin(), exclude.size()));
    }
    // Merges the direct mesh children of `node` (one surface, no children, opaque standard material;
    // nothing else is asked) into new children of it, in its own space.
    static void merge_local(engine::Node* node);

    // The look key of a material: two materials with the same key draw the same.
    static std::string look(const engine::StandardMaterial3D& m);
    // The shared copy drawn by batches of `source`'s look (triplanar off, scale 1, offset 0).
    static std::shared_ptr<engine::StandardMaterial3D> baked(const engine::StandardMaterial3D& source);

    static void clear_cache();
};

} // namespace orvel
