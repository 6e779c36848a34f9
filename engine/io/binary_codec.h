// A compact binary form of Variant values, and of raw 16-bit sample arrays, for caches.
//
// Layout: one tag byte per value, then its payload, little-endian:
//   nil, false, true: nothing; int: 8 bytes; real: 8 bytes (IEEE double); string: u32 length and
//   the bytes; colour: 4 floats; vector2/3: 2/3 floats; array: u32 count and the values;
//   dictionary: u32 count and, per entry, a u32-length key and the value.
//   Samples (written on their own, not inside a value): u32 count and count int16 values.
// The decoder trusts nothing: every length is checked against the bytes that are left before
// anything is allocated, nesting and the total number of values are capped, and unknown tags fail.
#pragma once

#include "engine/core/variant.h"
#include "engine/io/byte_pack.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

struct CodecLimits {
    int max_depth = 32;                  // arrays and dictionaries inside each other
    size_t max_values = size_t(1) << 20; // values in one decode, all levels together
};

// Appends v; false (writer holds a partial value) when v nests deeper than limits allow, since
// such a value could never be read back.
bool encode_variant(ByteWriter& w, const Variant& v, const CodecLimits& limits = {});
// Reads one value; false on any malformed, truncated or over-limit input (out is left unchanged).
bool decode_variant(ByteReader& r, Variant& out, const CodecLimits& limits = {});

// Whole-buffer forms: the buffer holds exactly one value; trailing bytes make decoding fail.
// encode_variant gives an empty buffer (never a valid encoding) when the value nests too deep.
std::vector<uint8_t> encode_variant(const Variant& v);
bool decode_variant(std::span<const uint8_t> bytes, Variant& out, const CodecLimits& limits = {});

void encode_samples(ByteWriter& w, std::span<const int16_t> samples);
// False when the count passes max_samples or the bytes that are left.
bool decode_samples(ByteReader& r, std::vector<int16_t>& out, size_t max_samples = size_t(1) << 28);

} // namespace engine
