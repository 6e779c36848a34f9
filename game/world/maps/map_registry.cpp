/*
 * Turns a map id into a newly made builder bound to a world. The override slot is asked first;
 * without one, the id becomes a class name through GameTables and that name is searched for in the
 * compiled table, then the default map's name. When both searches fail, a plain MapBase is made.
 * The slot is shared by the whole program, so an override lasts until it is replaced or cleared.
 */
#include "game/world/maps/map_registry.h"

#include "game/core/game_tables.h"
#include "game/world/maps/bazaar_map.h"
#include "game/world/maps/city_map.h"
#include "game/world/maps/docks_map.h"
#include "game/world/maps/foundry_map.h"
#include "game/world/maps/lab_map.h"
#include "game/world/maps/mall_map.h"
#include "game/world/maps/map_base.h"
#include "game/world/maps/outpost_map.h"
#include "game/world/maps/quarry_map.h"
#include "game/world/maps/servers_map.h"
#include "game/world/maps/station_map.h"
#include "game/world/maps/woodland_map.h"
#include "game/world/maps/yard_map.h"

namespace orvel {

namespace {

// The map builders that exist, by class name. Each map's builder joins this list when it is built,
// one line of its own.
// clang-format off
constexpr MapRegistry::Builder BUILDERS[] = {
    {"YardMap", &make_yard_map},
    {"LabMap", &make_lab_map},
    {"WoodlandMap", &make_woodland_map},
    {"ServersMap", &make_servers_map},
    {"StationMap", &make_station_map},
    {"BazaarMap", &make_bazaar_map},
    {"DocksMap", &make_docks_map},
    {"CityMap", &make_city_map},
    {"OutpostMap", &make_outpost_map},
    {"QuarryMap", &make_quarry_map},
    {"MallMap", &make_mall_map},
    {"FoundryMap", &make_foundry_map},
};
// clang-format on

struct OverrideSlot {
    // An empty function means no override, and the name is then empty too.
    MapRegistry::Override make;
    std::string name;
};

// Constructed on first use, so it is ready whichever caller comes first.
OverrideSlot& override_slot() {
    static OverrideSlot o;
    return o;
}

// An entry with a null factory is passed over, so callers can call make on any result. The pointer
// refers into `list` and lives only as long as its storage.
const MapRegistry::Builder* find(std::string_view name, std::span<const MapRegistry::Builder> list) {
    for (const MapRegistry::Builder& b : list)
        if (b.name == name && b.make) return &b;
    return nullptr;
}

} // namespace

std::span<const MapRegistry::Builder> MapRegistry::builders() {
    return BUILDERS;
}

const MapRegistry::Builder* MapRegistry::resolve(std::string_view map_id, std::span<const Builder> list) {
    if (const Builder* own = find(GameTables::map_script(map_id), list)) return own;
    return find(GameTables::map_script(GameTables::DEFAULT_MAP), list);
}

std::unique_ptr<MapBase> MapRegistry::make(std::string_view map_id, World& world) {
    // `o` refers to the slot itself, so an override must not call set_override while it runs.
    if (const Override& o = override_slot().make) return o(world);
    if (const Builder* b = resolve(map_id)) return b->make(world);
    return std::make_unique<MapBase>(world);
}

void MapRegistry::set_override(Override make, std::string name) {
    OverrideSlot& o = override_slot();
    // The name is settled before `make` is moved from, because testing it afterwards would be
    // unreliable.
    o.name = make ? std::move(name) : std::string();
    o.make = std::move(make);
}

bool MapRegistry::has_override() {
    return bool(override_slot().make);
}

// The reference is to the live slot: its text changes with the next set_override.
const std::string& MapRegistry::override_name() {
    return override_slot().name;
}

} // namespace orvel
