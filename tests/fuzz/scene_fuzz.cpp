// Scene descriptions: any text builds a tree or nothing, never more nodes than the text
// describes and never deeper than it nests, and the same text always builds the same tree.
#include "engine/physics/physics_types.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/control.h"
#include "tests/fuzz/fuzz_check.h"

#include <string>

namespace {

// The tree as text: type, name, groups and children, depth-first.
void describe(const engine::Node& n, std::string& out, int depth, int& deepest, size_t& count) {
    deepest = std::max(deepest, depth);
    ++count;
    out += std::string(size_t(depth), ' ') + n.type_name() + ":" + n.name();
    for (const std::string& g : n.groups()) out += " #" + g;
    out += "\n";
    for (size_t i = 0; i < n.child_count(); ++i) describe(*n.child(i), out, depth + 1, deepest, count);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_logs();
    engine::register_physics_types();
    engine::SceneLoader& loader = engine::SceneLoader::get();
    if (!loader.has_type("Control")) loader.register_type<engine::Control>("Control");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::as_text({data, size});
    engine::SceneLoader& loader = engine::SceneLoader::get();
    std::unique_ptr<engine::Node> first = loader.instantiate_text(text, "fuzz");
    std::unique_ptr<engine::Node> second = loader.instantiate_text(text, "fuzz");
    FUZZ_CHECK(bool(first) == bool(second));
    if (!first) return 0;

    std::string a, b;
    int deepest = 0, deepest_b = 0;
    size_t count = 0, count_b = 0;
    describe(*first, a, 0, deepest, count);
    describe(*second, b, 0, deepest_b, count_b);
    FUZZ_CHECK(a == b);
    // Every node is one object of the text, unless an instance of a project scene brought it.
    size_t objects = 0, instances = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        objects += text[i] == '{' ? 1 : 0;
        instances += text.compare(i, 8, "instance") == 0 ? 1 : 0;
    }
    if (instances == 0) {
        FUZZ_CHECK(count <= objects);
        FUZZ_CHECK(size_t(deepest) < objects);
    }
    return 0;
}
