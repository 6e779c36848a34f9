// Non-throwing JSON helpers over nlohmann::json (Json, from engine/core/variant_json.h).
//
// Everything here is safe on outside input (server messages, files): parsing never throws and
// refuses deep nesting; getters take a default, and a value of the wrong type counts as absent.
// Whole-number getters accept any JSON number, truncate a fraction toward zero and give the
// default when the result does not fit the target type. Output is compact, keeps the shortest
// text that reads back as the same double, and replaces invalid UTF-8 instead of throwing.
#pragma once

#include "engine/core/variant_json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

inline constexpr int JSON_MAX_DEPTH = 64; // arrays and objects inside each other

// Parses text; nullopt on a syntax error, on trailing garbage or when nesting passes max_depth.
std::optional<Json> parse_json(std::string_view text, int max_depth = JSON_MAX_DEPTH);
// Parses text that must hold an object; nullopt otherwise.
std::optional<Json> parse_json_object(std::string_view text, int max_depth = JSON_MAX_DEPTH);

// Compact text ("{"a":1}"); invalid UTF-8 in strings becomes U+FFFD.
std::string json_dump(const Json& value);

// Typed reads of one value.
bool json_as_bool(const Json& v, bool def = false);
int32_t json_as_int(const Json& v, int32_t def = 0);
int64_t json_as_int64(const Json& v, int64_t def = 0);
double json_as_real(const Json& v, double def = 0.0);
std::string json_as_string(const Json& v, std::string_view def = {});

// Member lookup: null when obj is no object or lacks the key.
const Json* json_find(const Json& obj, std::string_view key);
bool json_has(const Json& obj, std::string_view key);
// Typed member reads.
bool json_get_bool(const Json& obj, std::string_view key, bool def = false);
int32_t json_get_int(const Json& obj, std::string_view key, int32_t def = 0);
int64_t json_get_int64(const Json& obj, std::string_view key, int64_t def = 0);
double json_get_real(const Json& obj, std::string_view key, double def = 0.0);
std::string json_get_string(const Json& obj, std::string_view key, std::string_view def = {});
// The member when it is an object (or array); null otherwise.
const Json* json_get_object(const Json& obj, std::string_view key);
const Json* json_get_array(const Json& obj, std::string_view key);

// Array element access: null when v is no array or index is out of range.
const Json* json_at(const Json& v, size_t index);

} // namespace engine
