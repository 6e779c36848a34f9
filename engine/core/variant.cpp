/*
 * Implements a value that holds one of several types, and the string-keyed dictionary that nests
 * inside it. Typed readers return the caller's default when the stored type does not fit, and key
 * lookups that miss return a shared nil, so chained reads such as v["a"]["b"] need no checks.
 * Arrays and dictionaries sit in a heap Box that copies deeply. Dictionary keeps entries in
 * insertion order and adds a key-to-position index once it has INDEX_FROM of them; code that moves
 * entries must rebuild that index.
 */
#include "engine/core/variant.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace engine {

template <class T> Variant::Box<T>::Box() : p(std::make_unique<T>()) {}
template <class T> Variant::Box<T>::Box(T v) : p(std::make_unique<T>(std::move(v))) {}
// A null p is copied as an empty T. Otherwise the contents are cloned, so a copied Variant does
// not share its array or dictionary with the source.
template <class T> Variant::Box<T>::Box(const Box& o) : p(std::make_unique<T>(o.p ? *o.p : T{})) {}
template <class T> Variant::Box<T>& Variant::Box<T>::operator=(const Box& o) {
    // The new T is built before the old one is released, so o may live inside the value being
    // replaced.
    if (this != &o) p = std::make_unique<T>(o.p ? *o.p : T{});
    return *this;
}
template <class T> Variant::Box<T>::~Box() = default;

Variant::Variant() = default;
Variant::Variant(std::nullptr_t) {}
Variant::Variant(bool v) : _v(v) {}
Variant::Variant(int v) : _v(int64_t(v)) {}
Variant::Variant(unsigned v) : _v(int64_t(v)) {}
Variant::Variant(int64_t v) : _v(v) {}
Variant::Variant(long long v) : _v(int64_t(v)) {}
// Values above 2^63 - 1 do not fit int64_t and are kept as a real, which can round: 2^63 + 1 is
// stored as 2^63.
Variant::Variant(uint64_t v) {
    if (v <= uint64_t(std::numeric_limits<int64_t>::max()))
        _v = int64_t(v);
    else
        _v = double(v);
}
Variant::Variant(double v) : _v(v) {}
Variant::Variant(float v) : _v(double(v)) {}
// A null pointer becomes an empty string, not nil.
Variant::Variant(const char* v) : _v(std::string(v ? v : "")) {}
Variant::Variant(std::string_view v) : _v(std::string(v)) {}
Variant::Variant(std::string v) : _v(std::move(v)) {}
Variant::Variant(const Color& v) : _v(v) {}
Variant::Variant(const glm::vec2& v) : _v(v) {}
Variant::Variant(const glm::vec3& v) : _v(v) {}
Variant::Variant(const Array& v) : _v(Box<Array>(v)) {}
Variant::Variant(Array&& v) : _v(Box<Array>(std::move(v))) {}
Variant::Variant(const Dictionary& v) : _v(Box<Dictionary>(v)) {}
Variant::Variant(Dictionary&& v) : _v(Box<Dictionary>(std::move(v))) {}
Variant::Variant(const Variant& o) = default;
Variant::Variant(Variant&& o) noexcept = default;
Variant& Variant::operator=(const Variant& o) = default;
Variant& Variant::operator=(Variant&& o) noexcept = default;
Variant::~Variant() = default;

const Variant& Variant::nil() {
    static const Variant n;
    return n;
}

const char* Variant::type_name(Type t) {
    // Indexed by the enum's value, so the order here must match Type.
    static const char* names[] = {"nil",    "bool",    "int",     "real",  "string",
                                  "colour", "vector2", "vector3", "array", "dictionary"};
    return names[static_cast<int>(t)];
}

bool Variant::as_bool(bool def) const {
    if (auto* b = std::get_if<bool>(&_v)) return *b;
    return def;
}

// A real converts only when it is whole and in range: 3.0 gives 3, while 3.5, NaN and 1e19 give
// def. A bool is not treated as a number and gives def too.
int64_t Variant::as_int(int64_t def) const {
    if (auto* i = std::get_if<int64_t>(&_v)) return *i;
    if (auto* d = std::get_if<double>(&_v)) {
        // 2^63 as a double; values at or above it do not fit.
        constexpr double LIMIT = 9223372036854775808.0;
        if (std::isfinite(*d) && std::floor(*d) == *d && *d >= -LIMIT && *d < LIMIT) return int64_t(*d);
    }
    return def;
}

int Variant::as_int32(int def) const {
    if (!is_number()) return def;
    int64_t sentinel = int64_t(std::numeric_limits<int>::max()) + 1;
    int64_t v = as_int(sentinel);
    // The sentinel lies one past the int range, so getting it back from a real means the
    // conversion failed (2.5) or the value was 2147483648.0; def is right for both. An int holding
    // that same number goes on to the range check and gets def there.
    if (v == sentinel && !(is_int() && std::get<int64_t>(_v) == sentinel)) return def;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return def;
    return int(v);
}

double Variant::as_real(double def) const {
    if (auto* d = std::get_if<double>(&_v)) return *d;
    if (auto* i = std::get_if<int64_t>(&_v)) return double(*i);
    return def;
}

std::string Variant::as_string(std::string_view def) const {
    if (auto* s = std::get_if<std::string>(&_v)) return *s;
    return std::string(def);
}

// Avoids the copy that as_string makes. It is null for other types, and the pointer holds only
// while this Variant keeps its string.
const std::string* Variant::string_ptr() const {
    return std::get_if<std::string>(&_v);
}

Color Variant::as_color(const Color& def) const {
    if (auto* c = std::get_if<Color>(&_v)) return *c;
    return def;
}
glm::vec2 Variant::as_vec2(const glm::vec2& def) const {
    if (auto* v = std::get_if<glm::vec2>(&_v)) return *v;
    return def;
}
glm::vec3 Variant::as_vec3(const glm::vec3& def) const {
    if (auto* v = std::get_if<glm::vec3>(&_v)) return *v;
    return def;
}
const Array* Variant::as_array() const {
    if (auto* b = std::get_if<Box<Array>>(&_v)) return b->p.get();
    return nullptr;
}
Array* Variant::as_array() {
    if (auto* b = std::get_if<Box<Array>>(&_v)) return b->p.get();
    return nullptr;
}
const Dictionary* Variant::as_dict() const {
    if (auto* b = std::get_if<Box<Dictionary>>(&_v)) return b->p.get();
    return nullptr;
}
Dictionary* Variant::as_dict() {
    if (auto* b = std::get_if<Box<Dictionary>>(&_v)) return b->p.get();
    return nullptr;
}

// Reading does not insert. A missing key, a key stored as nil and a Variant that is no dictionary
// all look the same here; use find on the dictionary to tell them apart.
const Variant& Variant::operator[](std::string_view key) const {
    const Dictionary* d = as_dict();
    return d ? d->get(key) : nil();
}

const Variant& Variant::at(size_t index) const {
    const Array* a = as_array();
    return a ? (*a)[index] : nil();
}

size_t Variant::size() const {
    if (const Array* a = as_array()) return a->size();
    if (const Dictionary* d = as_dict()) return d->size();
    return 0;
}

bool Variant::operator==(const Variant& o) const {
    // No numeric conversion takes place: int 1 and real 1.0 are unequal.
    if (type() != o.type()) return false;
    switch (type()) {
    case Type::Array:
        return *as_array() == *o.as_array();
    case Type::Dictionary:
        return *as_dict() == *o.as_dict();
    default:
        break;
    }
    return std::visit(
        [&](const auto& a) -> bool {
            using T = std::decay_t<decltype(a)>;
            // Containers were already compared by content above, but std::visit compiles this
            // lambda for every alternative, so the Box types still need a branch.
            if constexpr (std::is_same_v<T, Box<Array>> || std::is_same_v<T, Box<Dictionary>>) {
                return false;
            } else if constexpr (std::is_same_v<T, std::monostate>) {
                return true;
            } else {
                return a == std::get<T>(o._v);
            }
        },
        _v);
}

std::string Variant::to_debug_string() const {
    char buf[96];
    switch (type()) {
    case Type::Nil:
        return "null";
    case Type::Bool:
        return as_bool() ? "true" : "false";
    case Type::Int:
        return std::to_string(as_int());
    case Type::Real:
        // 17 significant digits are enough to tell any two doubles apart; 0.1 prints as
        // 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", as_real());
        return buf;
    case Type::String:
        // Strings are not quoted or escaped, so the string "1" and the int 1 print alike.
        return as_string();
    case Type::Color:
        return "#" + as_color().to_html();
    case Type::Vector2: {
        glm::vec2 v = as_vec2();
        std::snprintf(buf, sizeof buf, "(%g, %g)", v.x, v.y);
        return buf;
    }
    case Type::Vector3: {
        glm::vec3 v = as_vec3();
        std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
        return buf;
    }
    case Type::Array: {
        std::string s = "[";
        bool first = true;
        for (const Variant& v : *as_array()) {
            if (!first) s += ", ";
            first = false;
            s += v.to_debug_string();
        }
        return s + "]";
    }
    case Type::Dictionary: {
        std::string s = "{";
        bool first = true;
        for (const auto& [k, v] : *as_dict()) {
            if (!first) s += ", ";
            first = false;
            s += k + ": " + v.to_debug_string();
        }
        return s + "}";
    }
    }
    return {};
}

// --- Dictionary ---

Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    // Going through set means a repeated key overwrites the earlier value but keeps its first
    // position.
    for (const Entry& e : entries) set(e.first, e.second);
}

const Variant* Dictionary::find(std::string_view key) const {
    // An empty index means the dictionary is small and gets scanned. A non-empty one must cover
    // every entry, because a key missing from it is reported absent without a look at _entries.
    if (!_index.empty()) {
        auto it = _index.find(std::string(key));
        return it == _index.end() ? nullptr : &_entries[it->second].second;
    }
    for (const Entry& e : _entries)
        if (e.first == key) return &e.second;
    return nullptr;
}

Variant* Dictionary::find(std::string_view key) {
    return const_cast<Variant*>(static_cast<const Dictionary*>(this)->find(key));
}

const Variant& Dictionary::get(std::string_view key) const {
    const Variant* v = find(key);
    return v ? *v : Variant::nil();
}

// An existing key keeps its position. Adding a new one can reallocate _entries, so pointers and
// references obtained earlier from find, get or at_or_insert may dangle.
void Dictionary::set(std::string_view key, Variant value) {
    if (Variant* v = find(key)) {
        *v = std::move(value);
        return;
    }
    _entries.emplace_back(std::string(key), std::move(value));
    if (!_index.empty()) {
        // Appending moves no other entry's position, so adding this one key keeps the index
        // complete.
        _index.emplace(_entries.back().first, _entries.size() - 1);
    } else if (_entries.size() >= INDEX_FROM) {
        reindex();
    }
}

Variant& Dictionary::at_or_insert(std::string_view key) {
    if (Variant* v = find(key)) return *v;
    set(key, Variant());
    return _entries.back().second;
}

bool Dictionary::erase(std::string_view key) {
    for (size_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].first == key) {
            _entries.erase(_entries.begin() + static_cast<long>(i));
            // Entries behind the erased one have moved down a place (position 5 becomes 4), so
            // their indexed positions are stale. If the count fell below INDEX_FROM, reindex
            // leaves the index empty and find goes back to scanning.
            if (!_index.empty()) reindex();
            return true;
        }
    }
    return false;
}

void Dictionary::clear() {
    _entries.clear();
    _index.clear();
}

void Dictionary::reindex() {
    _index.clear();
    if (_entries.size() < INDEX_FROM) return;
    for (size_t i = 0; i < _entries.size(); ++i) _index.emplace(_entries[i].first, i);
}

std::vector<std::string> Dictionary::keys() const {
    std::vector<std::string> out;
    out.reserve(_entries.size());
    for (const Entry& e : _entries) out.push_back(e.first);
    return out;
}

bool Dictionary::operator==(const Dictionary& o) const {
    // Order does not count: {a: 1, b: 2} equals {b: 2, a: 1}. Since set keeps keys unique, equal
    // sizes plus a match for each entry here leave no extra key in o.
    if (size() != o.size()) return false;
    for (const Entry& e : _entries) {
        const Variant* v = o.find(e.first);
        if (!v || !(*v == e.second)) return false;
    }
    return true;
}

} // namespace engine
