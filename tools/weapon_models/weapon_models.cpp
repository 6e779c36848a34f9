/*
 * Finds the builder function for a catalogue id by an exact search through a fixed table and runs
 * only that one.
 */
#include "weapon_models.h"

#include "designs.h"

namespace weapon_models {

std::vector<uint8_t> build_model(std::string_view id) {
    struct Entry {
        std::string_view id;
        std::vector<uint8_t> (*build)();
    };
    // Ids must be unique, since the first match wins. A new model needs a row here besides its
    // builder.
    static const Entry ENTRIES[] = {
        {"pistol", pistol_model},
        {"mk45", mk45_model},
        {"hornet", hornet_model},
        {"marshal", marshal_model},
        {"titan", titan_model},
        {"smg", smg_model},
        {"thumper", thumper_model},
        {"wasp", wasp_model},
        {"carbine", carbine_model},
        {"rifle", rifle_model},
        {"br9", br9_model},
        {"falcon", falcon_model},
        {"hammer", hammer_model},
        {"shotgun", shotgun_model},
        {"riot", riot_model},
        {"sawn", sawn_model},
        {"sniper", sniper_model},
        {"anvil", anvil_model},
        {"knife_combat", knife_combat_model},
        {"knife_karambit", knife_karambit_model},
        {"knife_machete", knife_machete_model},
        {"grenade", frag_model},
    };
    for (const Entry& e : ENTRIES)
        if (e.id == id) return e.build();
    // The comparison is case-sensitive, so "Pistol" ends up here as well.
    return {};
}

} // namespace weapon_models
