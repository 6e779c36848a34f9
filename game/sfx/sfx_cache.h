// The sound cache: the synthesised clips stored in the user data folder, so that phones can skip
// the synthesis at later starts.
//
// File layout (little-endian):
//   "OVSC"                      magic
//   u32 version                 CACHE_VERSION
//   u64 recipe digest           synth::recipe_digest() of the build that wrote it
//   u32 sound count             SOUND_COUNT
//   per sound, in synthesis order:
//     u32 name length, name     the sound's name
//     u32 clip count            its variants, in the order made
//     per clip: u32 sample count, then the samples as signed 16-bit
//   u64 FNV-1a 64 of every byte before it
// A file is used only when every field matches what this build would synthesise (names, order,
// variant counts, sample counts) and the checksum holds; anything else -- another version, other
// recipes, a truncated, oversized or damaged file -- is refused and the clips are made anew.
#pragma once

#include "game/sfx/sfx_synth.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orvel::sound_cache {

inline constexpr uint32_t CACHE_VERSION = 4;
inline constexpr std::string_view CACHE_FILE = "sounds.cache"; // in the user data folder
inline constexpr size_t MAX_FILE_BYTES = size_t(4) << 20;      // the real file is about 1.4 MB

// The file's bytes for these clips (in synthesis order, as synth::synthesize_all() makes them).
std::vector<uint8_t> encode(std::span<const synth::Clip> clips);
// The clips stored in bytes; false (out untouched) unless bytes are a complete, intact cache for
// this build's recipes.
bool decode(std::span<const uint8_t> bytes, std::vector<synth::Clip>& out);

// Reads CACHE_FILE from the user data folder; false when it is missing, unreadable or refused.
bool load(std::vector<synth::Clip>& out);
// Replaces CACHE_FILE atomically; false (the old file stays) when it cannot be written.
bool save(std::span<const synth::Clip> clips);

} // namespace orvel::sound_cache
