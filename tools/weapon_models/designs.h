// One function per model (internal to the generator).
#pragma once

#include <cstdint>
#include <vector>

namespace weapon_models {

// Sidearms (pistol style: a "Slide").
std::vector<uint8_t> pistol_model();
std::vector<uint8_t> mk45_model();
std::vector<uint8_t> hornet_model();
std::vector<uint8_t> marshal_model();
std::vector<uint8_t> titan_model();
// Rifle-style primaries with a magazine (a "ChargingHandle").
std::vector<uint8_t> smg_model();
std::vector<uint8_t> thumper_model();
std::vector<uint8_t> wasp_model();
std::vector<uint8_t> carbine_model();
std::vector<uint8_t> rifle_model();
std::vector<uint8_t> br9_model();
std::vector<uint8_t> falcon_model();
std::vector<uint8_t> hammer_model();
// Shotguns and bolt-action rifles.
std::vector<uint8_t> shotgun_model();
std::vector<uint8_t> riot_model();
std::vector<uint8_t> sawn_model();
std::vector<uint8_t> sniper_model();
std::vector<uint8_t> anvil_model();
// Knives and the frag.
std::vector<uint8_t> knife_combat_model();
std::vector<uint8_t> knife_karambit_model();
std::vector<uint8_t> knife_machete_model();
std::vector<uint8_t> frag_model();

} // namespace weapon_models
