// Scene descriptions: small JSON files that build a subtree of nodes.
//
//   {"type": "Node3D", "name": "World",
//    "properties": {"position": [0, 1, 0]},
//    "meta": {"skip_deconflict": true},
//    "groups": ["dynamic"],
//    "children": [{"type": "Camera3D", "name": "Camera"}, {"instance": "scenes/enemy.json"}]}
//
// Types are looked up in a factory registry that modules and the game fill at start-up; an unknown
// type, a property a node refuses or a malformed entry is reported with the file name and skipped,
// never fatal. "instance" nests another description (at most 16 deep). Paths are resource paths.
#pragma once

#include "engine/core/variant.h"
#include "engine/scene/node.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class SceneLoader {
public:
    using Factory = std::function<std::unique_ptr<Node>()>;

    static SceneLoader& get();

    void register_type(std::string name, Factory factory);
    template <class T> void register_type(std::string name) {
        register_type(std::move(name), [] { return std::make_unique<T>(); });
    }
    bool has_type(std::string_view name) const;

    // Builds the scene described by a resource path (cached after the first read).
    std::unique_ptr<Node> instantiate(const std::string& path);
    // Builds from description text; `origin` names it in messages.
    std::unique_ptr<Node> instantiate_text(std::string_view json_text, std::string_view origin = "<text>");
    // Builds from a parsed description.
    std::unique_ptr<Node> instantiate_value(const Variant& desc, std::string_view origin, int depth = 0);
    void clear_cache() { _cache.clear(); }

private:
    SceneLoader();
    std::unordered_map<std::string, Factory> _factories;
    std::unordered_map<std::string, Variant> _cache;
};

} // namespace engine
