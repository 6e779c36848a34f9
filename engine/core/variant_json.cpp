/*
 * Walks a JSON value or a Variant recursively and builds its counterpart, converting containers
 * element by element. The two directions are not symmetric: colours and vectors leave as strings
 * and number arrays, and come back as a string and an array.
 */
#include "engine/core/variant_json.h"

#include <cmath>

namespace engine {

Variant variant_from_json(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null:
        return {};
    case Json::value_t::boolean:
        return Variant(j.get<bool>());
    case Json::value_t::number_integer:
        return Variant(j.get<int64_t>());
    case Json::value_t::number_unsigned:
        return Variant(j.get<uint64_t>());
    case Json::value_t::number_float:
        return Variant(j.get<double>());
    case Json::value_t::string:
        return Variant(j.get_ref<const std::string&>());
    case Json::value_t::array: {
        Array a;
        for (const Json& e : j) a.push_back(variant_from_json(e));
        return Variant(std::move(a));
    }
    case Json::value_t::object: {
        Dictionary d;
        for (auto it = j.begin(); it != j.end(); ++it) d.set(it.key(), variant_from_json(it.value()));
        return Variant(std::move(d));
    }
    // Binary and discarded values, the remaining kinds in nlohmann::json, become nil.
    default:
        return {};
    }
}

Json variant_to_json(const Variant& v) {
    using T = Variant::Type;
    switch (v.type()) {
    case T::Nil:
        return nullptr;
    case T::Bool:
        return v.as_bool();
    case T::Int:
        return v.as_int();
    case T::Real: {
        double d = v.as_real();
        // JSON has no NaN or infinity, so such a real comes back as nil after a round trip.
        return std::isfinite(d) ? Json(d) : Json(nullptr);
    }
    case T::String:
        // The type was checked by the switch, so the pointer is not null; the same holds for
        // as_array() and as_dict() below.
        return *v.string_ptr();
    case T::Color:
        return "#" + v.as_color().to_html();
    case T::Vector2: {
        glm::vec2 p = v.as_vec2();
        return Json::array({p.x, p.y});
    }
    case T::Vector3: {
        glm::vec3 p = v.as_vec3();
        return Json::array({p.x, p.y, p.z});
    }
    case T::Array: {
        Json a = Json::array();
        for (const Variant& e : *v.as_array()) a.push_back(variant_to_json(e));
        return a;
    }
    case T::Dictionary: {
        Json o = Json::object();
        for (const auto& [k, e] : *v.as_dict()) o[k] = variant_to_json(e);
        return o;
    }
    }
    return nullptr;
}

} // namespace engine
