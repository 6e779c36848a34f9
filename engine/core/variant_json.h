// Conversion between Variant and nlohmann::json.
//
// JSON objects become dictionaries (key order kept), arrays arrays, integers ints (unsigned values
// past the int64 range become reals), other numbers reals. Going the other way colours become
// "#rrggbbaa" strings and vectors arrays of numbers; non-finite reals become null.
#pragma once

#include "engine/core/variant.h"

#include <nlohmann/json.hpp>

namespace engine {

using Json = nlohmann::ordered_json;

Variant variant_from_json(const Json& j);
Json variant_to_json(const Variant& v);

} // namespace engine
