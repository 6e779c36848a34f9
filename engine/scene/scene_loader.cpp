/*
 * Turns parsed JSON descriptions into node subtrees that the caller owns. Building by path and
 * building from text both end in instantiate_value, which makes one node from a factory or a
 * nested scene, applies the entry's settings, then recurses into its children. Files are parsed
 * once and cached as Variants, so later builds of the same path skip the disk and the parser. A
 * failing outermost entry gives the caller null, while a failing child is left out of an otherwise
 * finished parent.
 */
#include "engine/scene/scene_loader.h"

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/variant_json.h"
#include "engine/scene/node3d.h"
#include "engine/scene/timer.h"
#include "engine/scene/viewport.h"

namespace engine {

namespace {
constexpr int MAX_DEPTH = 16;
}

SceneLoader& SceneLoader::get() {
    static SceneLoader loader;
    return loader;
}

SceneLoader::SceneLoader() {
    register_type<Node>("Node");
    register_type<Node3D>("Node3D");
    register_type<Timer>("Timer");
    register_type<Viewport>("Viewport");
}

void SceneLoader::register_type(std::string name, Factory factory) {
    // Registering a name again replaces the earlier factory, built-in types included.
    _factories[std::move(name)] = std::move(factory);
}

bool SceneLoader::has_type(std::string_view name) const {
    return _factories.count(std::string(name)) != 0;
}

std::unique_ptr<Node> SceneLoader::instantiate(const std::string& path) {
    auto it = _cache.find(path);
    if (it == _cache.end()) {
        std::string text;
        if (!read_file(resource_path(path), text)) {
            log_error("scene '{}' cannot be read", path);
            return nullptr;
        }
        // The last argument turns exceptions off, so malformed text comes back as a discarded
        // value that must be tested before use. Nothing is cached on failure, so the next call
        // reads the file again.
        Json j = Json::parse(text, nullptr, false);
        if (j.is_discarded()) {
            log_error("scene '{}' is not valid JSON", path);
            return nullptr;
        }
        it = _cache.emplace(path, variant_from_json(j)).first;
    }
    return instantiate_value(it->second, path, 0);
}

std::unique_ptr<Node> SceneLoader::instantiate_text(std::string_view text, std::string_view origin) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) {
        log_error("scene '{}' is not valid JSON", origin);
        return nullptr;
    }
    return instantiate_value(variant_from_json(j), origin, 0);
}

std::unique_ptr<Node> SceneLoader::instantiate_value(const Variant& desc, std::string_view origin,
                                                     int depth) {
    const Dictionary* d = desc.as_dict();
    if (!d) {
        log_error("scene '{}': an entry is not an object", origin);
        return nullptr;
    }
    // Children and instances share one depth count that starts at 0: depth 16 is still built, 17
    // is refused. This also ends the recursion when a scene's child instances that same scene.
    if (depth > MAX_DEPTH) {
        log_error("scene '{}': nesting deeper than {}", origin, MAX_DEPTH);
        return nullptr;
    }
    std::unique_ptr<Node> node;
    if (const std::string* inst = d->get("instance").string_ptr()) {
        if (depth >= MAX_DEPTH) {
            log_error("scene '{}': instances nest deeper than {}", origin, MAX_DEPTH);
            return nullptr;
        }
        auto it = _cache.find(*inst);
        if (it == _cache.end()) {
            std::string text;
            if (!read_file(resource_path(*inst), text)) {
                log_error("scene '{}': instance '{}' cannot be read", origin, *inst);
                return nullptr;
            }
            Json j = Json::parse(text, nullptr, false);
            if (j.is_discarded()) {
                log_error("scene '{}' is not valid JSON", *inst);
                return nullptr;
            }
            it = _cache.emplace(*inst, variant_from_json(j)).first;
        }
        Variant copy = it->second; // the cache may rehash while we recurse
        node = instantiate_value(copy, *inst, depth + 1);
        if (!node) return nullptr;
    } else {
        std::string type = d->get_string("type", "Node");
        auto f = _factories.find(type);
        if (f == _factories.end()) {
            log_error("scene '{}': unknown node type '{}'", origin, type);
            return nullptr;
        }
        node = f->second();
    }
    // From here on an instanced root is treated like a fresh node. Name, properties and meta given
    // by this entry are applied after those of the nested file, while groups and children add to
    // what that file set up.
    if (const std::string* name = d->get("name").string_ptr()) node->set_name(*name);
    if (const Dictionary* props = d->get_dict("properties")) {
        for (const auto& [k, v] : *props) {
            if (!node->set_property(k, v))
                log_warn("scene '{}': node '{}' ({}) refuses property '{}'", origin, node->name(),
                         node->type_name(), k);
        }
    }
    if (const Dictionary* meta = d->get_dict("meta")) {
        for (const auto& [k, v] : *meta) node->set_meta(k, v);
    }
    if (const Array* groups = d->get_array("groups")) {
        for (const Variant& g : *groups)
            if (const std::string* s = g.string_ptr()) node->add_to_group(*s);
    }
    if (const Array* children = d->get_array("children")) {
        for (const Variant& c : *children) {
            if (auto child = instantiate_value(c, origin, depth + 1)) node->add_child(std::move(child));
        }
    }
    return node;
}

} // namespace engine
