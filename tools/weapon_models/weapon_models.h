// The weapon model generator: builds the model file of every catalogue item that has one.
//
// The models are made in code from boxes, lathed solids and extruded outlines, so the committed
// files under assets/weapons/ can be rebuilt byte for byte (tools/weapon_models writes them; the
// weapon model tests compare them).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace weapon_models {

// The .glb bytes of the model of a catalogue id (the 22 ids with a model path); empty otherwise.
std::vector<uint8_t> build_model(std::string_view id);

} // namespace weapon_models
