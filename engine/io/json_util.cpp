/*
 * Parses, prints and reads JSON for callers that want defaults instead of exceptions. Text passes
 * a bracket count and then the parser, so a parsed value is never nested beyond the limit. Reads
 * are layered: json_find locates a member, a json_as_ function checks and converts it, and the
 * json_get_ functions that take a default use it for a missing member and an unsuitable value
 * alike. Returned pointers point into the caller's Json and last only as long as that element.
 */
#include "engine/io/json_util.h"

#include <cmath>
#include <limits>

namespace engine {

namespace {

// The parser itself copes with deep input, but every consumer that walks a value recursively
// would not; counting brackets outside strings is enough to refuse it up front.
bool nesting_within(std::string_view text, int max_depth) {
    // With max_depth 2, "[[1]]" passes and "[[[1]]]" is refused at its third bracket. Mismatched
    // brackets and unclosed strings are left for the parser to reject.
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Truncates a JSON number toward zero into [lo, hi]; nullopt when it is no number or does not fit.
std::optional<int64_t> whole(const Json& v, int64_t lo, int64_t hi) {
    // is_number_integer is also true for unsigned values, and one above the int64 maximum would
    // come out negative here, so those take the next branch.
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        int64_t i = v.get<int64_t>();
        if (i < lo || i > hi) return std::nullopt;
        return i;
    }
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        // Testing hi alone is enough, because both callers pass a negative lo.
        if (u > uint64_t(hi)) return std::nullopt;
        return int64_t(u);
    }
    if (v.is_number_float()) {
        double d = std::trunc(v.get<double>());
        constexpr double TWO_63 = 9223372036854775808.0; // the int64 range is [-2^63, 2^63)
        // The largest int64 has no exact double and would round up to 2^63, so the upper test is
        // >= against 2^63 itself. It comes before the cast, which is undefined for values outside
        // the range.
        if (!std::isfinite(d) || d < -TWO_63 || d >= TWO_63) return std::nullopt;
        auto i = int64_t(d);
        if (i < lo || i > hi) return std::nullopt;
        return i;
    }
    return std::nullopt;
}

} // namespace

std::optional<Json> parse_json(std::string_view text, int max_depth) {
    if (!nesting_within(text, max_depth)) return std::nullopt;
    // The final false turns exceptions off; a syntax error yields a discarded value instead.
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

std::optional<Json> parse_json_object(std::string_view text, int max_depth) {
    std::optional<Json> j = parse_json(text, max_depth);
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

std::string json_dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool json_as_bool(const Json& v, bool def) {
    return v.is_boolean() ? v.get<bool>() : def;
}

// 3.9 gives 3, while 2147483648 gives def. The outer cast loses nothing, as both the checked value
// and def fit in 32 bits.
int32_t json_as_int(const Json& v, int32_t def) {
    return int32_t(
        whole(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()).value_or(def));
}

int64_t json_as_int64(const Json& v, int64_t def) {
    return whole(v, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()).value_or(def);
}

double json_as_real(const Json& v, double def) {
    return v.is_number() ? v.get<double>() : def;
}

std::string json_as_string(const Json& v, std::string_view def) {
    return v.is_string() ? v.get_ref<const std::string&>() : std::string(def);
}

const Json* json_find(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// A member that holds null still counts as present.
bool json_has(const Json& obj, std::string_view key) {
    return json_find(obj, key) != nullptr;
}

bool json_get_bool(const Json& obj, std::string_view key, bool def) {
    const Json* v = json_find(obj, key);
    return v ? json_as_bool(*v, def) : def;
}
int32_t json_get_int(const Json& obj, std::string_view key, int32_t def) {
    const Json* v = json_find(obj, key);
    return v ? json_as_int(*v, def) : def;
}
int64_t json_get_int64(const Json& obj, std::string_view key, int64_t def) {
    const Json* v = json_find(obj, key);
    return v ? json_as_int64(*v, def) : def;
}
double json_get_real(const Json& obj, std::string_view key, double def) {
    const Json* v = json_find(obj, key);
    return v ? json_as_real(*v, def) : def;
}
std::string json_get_string(const Json& obj, std::string_view key, std::string_view def) {
    const Json* v = json_find(obj, key);
    return v ? json_as_string(*v, def) : std::string(def);
}
const Json* json_get_object(const Json& obj, std::string_view key) {
    const Json* v = json_find(obj, key);
    return v && v->is_object() ? v : nullptr;
}
const Json* json_get_array(const Json& obj, std::string_view key) {
    const Json* v = json_find(obj, key);
    return v && v->is_array() ? v : nullptr;
}

const Json* json_at(const Json& v, size_t index) {
    // size() counts an object's members too, so the array test is needed; indexing a const array
    // past its end is undefined.
    if (!v.is_array() || index >= v.size()) return nullptr;
    return &v[index];
}

} // namespace engine
