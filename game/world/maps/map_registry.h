// MapRegistry: from a map id to the builder that makes it.
//
// GameTables::map_script names the builder class of an id (an id the map table lacks gives the
// default map's builder, "YardMap"); the compiled list of builders below turns that name into a
// builder. A map id never becomes a path or any other lookup: the server names a match's map by id,
// and whatever it sends ends in one of the builders here.
//
// Not every map is built yet: an id whose builder does not exist builds the yard's builder (and a
// list without the yard's builder, as a test may give, the bare MapBase: an empty level under the
// world scene's sky).
//
// Tests, tools and benchmarks may put a builder of their own in place of every map for a while
// (set_override): the walk tool's stand-in level loads through the world scene that way.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace orvel {

class MapBase;
class World;

class MapRegistry {
public:
    using Factory = std::unique_ptr<MapBase> (*)(World&);
    struct Builder {
        std::string_view name; // the class name, as GameTables::MAP_SCRIPTS spells it
        Factory make;
    };
    // Every builder compiled into the game.
    static std::span<const Builder> builders();

    // The builder that an id resolves to among `list`: the id's own, else the default map's,
    // else none (null).
    static const Builder* resolve(std::string_view map_id, std::span<const Builder> list = builders());
    // A new builder for the id, made with the world (the override when one is set).
    static std::unique_ptr<MapBase> make(std::string_view map_id, World& world);

    // While set, every id builds this instead, and the world names its map `name`; an empty
    // function ends it.
    using Override = std::function<std::unique_ptr<MapBase>(World&)>;
    static void set_override(Override make, std::string name = "override");
    static bool has_override();
    // The name the override's map goes by ("" without an override).
    static const std::string& override_name();

    MapRegistry() = delete;
};

} // namespace orvel
