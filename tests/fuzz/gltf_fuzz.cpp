// glTF models: a file is refused whole or gives a model that keeps every limit, whose node tree
// is a forest (parents and children agree, no index out of range), whose meshes index only
// vertices they have, and whose instance holds exactly the nodes the default scene reaches.
#include "engine/render/gltf_scene.h"
#include "engine/scene/node3d.h"
#include "tests/fuzz/fuzz_check.h"

#include <functional>

namespace {

size_t count_nodes(const engine::Node& n) {
    size_t c = 1;
    for (size_t i = 0; i < n.child_count(); ++i) c += count_nodes(*n.child(i));
    return c;
}

void check_model(const engine::GltfScene& model) {
    using L = engine::GltfLimits;
    const auto& nodes = model.nodes();
    FUZZ_CHECK(nodes.size() <= L::MAX_NODES);
    FUZZ_CHECK(model.meshes().size() <= L::MAX_MESHES);
    FUZZ_CHECK(model.materials().size() <= L::MAX_MATERIALS);
    FUZZ_CHECK(model.images().size() <= L::MAX_IMAGES);
    for (const auto& image : model.images()) {
        if (!image) continue;
        FUZZ_CHECK(image->width() <= L::MAX_IMAGE_SIDE && image->height() <= L::MAX_IMAGE_SIDE);
        FUZZ_CHECK(image->data().size() ==
                   size_t(image->width()) * size_t(image->height()) * size_t(image->channels()));
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto& n = nodes[i];
        FUZZ_CHECK(n.parent >= -1 && n.parent < int(nodes.size()));
        for (int c : n.children) {
            FUZZ_CHECK(c >= 0 && c < int(nodes.size()));
            FUZZ_CHECK(nodes[size_t(c)].parent == int(i));
        }
    }
    size_t vertices = 0, indices = 0, primitives = 0;
    for (const auto& mesh : model.meshes()) {
        if (!mesh) continue;
        for (size_t s = 0; s < mesh->surface_count(); ++s) {
            const engine::SurfaceArrays& a = mesh->surface_arrays(s);
            FUZZ_CHECK(a.is_valid());
            vertices += a.vertex_count();
            indices += a.indices.size();
            ++primitives;
        }
    }
    FUZZ_CHECK(vertices <= L::MAX_VERTICES && indices <= L::MAX_INDICES && primitives <= L::MAX_PRIMITIVES);

    // The default scene's nodes, each reached once from the roots and never deeper than the limit.
    size_t reached = 0;
    std::function<void(int, int)> walk = [&](int node, int depth) {
        FUZZ_CHECK(depth <= L::MAX_NODE_DEPTH);
        ++reached;
        for (int c : nodes[size_t(node)].children) walk(c, depth + 1);
    };
    for (int r : model.roots()) {
        FUZZ_CHECK(r >= 0 && r < int(nodes.size()));
        FUZZ_CHECK(nodes[size_t(r)].parent == -1);
        walk(r, 1);
    }
    FUZZ_CHECK(reached <= nodes.size());
    const std::unique_ptr<engine::Node3D> instance = model.instantiate();
    FUZZ_CHECK(instance != nullptr);
    FUZZ_CHECK(count_nodes(*instance) == reached + 1);
    for (size_t i = 0; i < nodes.size(); ++i) (void)model.model_transform(int(i));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_logs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::shared_ptr<engine::GltfScene> model =
        engine::GltfScene::load_from_memory({data, size}, "fuzz.glb");
    if (model) check_model(*model);
    return 0;
}
