// Variant: the dynamic value that server records, settings and pass-through dictionaries use.
//
// Types: nil, bool, int (64-bit), real (double), string, colour, 2- and 3-vector, array and an
// insertion-ordered dictionary with string keys. Values copy deeply (no shared containers).
// Every getter is non-throwing and takes a default: a value of the wrong type counts as absent.
// A real with a whole value inside the int64 range reads as an int; an int reads as a real.
#pragma once

#include "engine/core/color.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Array;
class Dictionary;

class Variant {
public:
    enum class Type { Nil, Bool, Int, Real, String, Color, Vector2, Vector3, Array, Dictionary };

    Variant();
    Variant(std::nullptr_t);
    Variant(bool v);
    Variant(int v);
    Variant(unsigned v);
    Variant(int64_t v);
    Variant(uint64_t v);
    Variant(long long v);
    Variant(double v);
    Variant(float v);
    Variant(const char* v);
    Variant(std::string_view v);
    Variant(std::string v);
    Variant(const Color& v);
    Variant(const glm::vec2& v);
    Variant(const glm::vec3& v);
    Variant(const Array& v);
    Variant(Array&& v);
    Variant(const Dictionary& v);
    Variant(Dictionary&& v);
    Variant(const Variant& o);
    Variant(Variant&& o) noexcept;
    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept;
    ~Variant();

    Type type() const { return static_cast<Type>(_v.index()); }
    static const char* type_name(Type t);
    bool is_nil() const { return type() == Type::Nil; }
    bool is_bool() const { return type() == Type::Bool; }
    bool is_int() const { return type() == Type::Int; }
    bool is_real() const { return type() == Type::Real; }
    bool is_number() const { return is_int() || is_real(); }
    bool is_string() const { return type() == Type::String; }
    bool is_array() const { return type() == Type::Array; }
    bool is_dict() const { return type() == Type::Dictionary; }

    // Typed reads with defaults (never throw).
    bool as_bool(bool def = false) const;
    int64_t as_int(int64_t def = 0) const;  // ints, and reals with a whole value in range
    int as_int32(int def = 0) const;        // as_int, and only when it fits in 32 bits
    double as_real(double def = 0.0) const; // reals and ints
    std::string as_string(std::string_view def = {}) const;
    const std::string* string_ptr() const;
    Color as_color(const Color& def = {}) const;
    glm::vec2 as_vec2(const glm::vec2& def = {}) const;
    glm::vec3 as_vec3(const glm::vec3& def = {}) const;
    const Array* as_array() const;
    Array* as_array();
    const Dictionary* as_dict() const;
    Dictionary* as_dict();

    // Dictionary shorthands: a missing key, or a value that is not a dictionary, gives nil.
    const Variant& operator[](std::string_view key) const;
    // Array shorthand: out of range, or not an array, gives nil.
    const Variant& at(size_t index) const;
    size_t size() const; // elements of an array or dictionary, 0 otherwise

    bool operator==(const Variant& o) const;
    bool operator!=(const Variant& o) const { return !(*this == o); }

    // A short readable form for logs ("[1, 2]", "{a: 1}").
    std::string to_debug_string() const;

    static const Variant& nil();

private:
    template <class T> struct Box {
        std::unique_ptr<T> p;
        Box();
        explicit Box(T v);
        Box(const Box& o);
        Box(Box&&) noexcept = default;
        Box& operator=(const Box& o);
        Box& operator=(Box&&) noexcept = default;
        ~Box();
    };
    using Storage = std::variant<std::monostate, bool, int64_t, double, std::string, Color, glm::vec2,
                                 glm::vec3, Box<Array>, Box<Dictionary>>;
    Storage _v;
};

class Array {
public:
    Array() = default;
    Array(std::initializer_list<Variant> items) : _items(items) {}

    size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    const Variant& operator[](size_t i) const { return i < _items.size() ? _items[i] : Variant::nil(); }
    Variant& operator[](size_t i) { return _items[i]; } // caller checks bounds
    void push_back(Variant v) { _items.push_back(std::move(v)); }
    void resize(size_t n) { _items.resize(n); }
    void clear() { _items.clear(); }
    void erase(size_t i) {
        if (i < _items.size()) _items.erase(_items.begin() + static_cast<long>(i));
    }
    auto begin() const { return _items.begin(); }
    auto end() const { return _items.end(); }
    auto begin() { return _items.begin(); }
    auto end() { return _items.end(); }
    bool operator==(const Array&) const = default;
    std::vector<Variant>& items() { return _items; }
    const std::vector<Variant>& items() const { return _items; }

private:
    std::vector<Variant> _items;
};

// String-keyed dictionary that keeps insertion order.
class Dictionary {
public:
    using Entry = std::pair<std::string, Variant>;

    Dictionary() = default;
    Dictionary(std::initializer_list<Entry> entries);
    Dictionary(const Dictionary& o) = default;
    Dictionary(Dictionary&&) noexcept = default;
    Dictionary& operator=(const Dictionary&) = default;
    Dictionary& operator=(Dictionary&&) noexcept = default;

    size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    bool has(std::string_view key) const { return find(key) != nullptr; }
    const Variant* find(std::string_view key) const;
    Variant* find(std::string_view key);
    // Missing key gives nil.
    const Variant& get(std::string_view key) const;
    const Variant& operator[](std::string_view key) const { return get(key); }
    // Inserts (at the end) or replaces in place.
    void set(std::string_view key, Variant value);
    // Reference to the value, inserted as nil when missing.
    Variant& at_or_insert(std::string_view key);
    bool erase(std::string_view key);
    void clear();

    // Typed reads (wrong type counts as absent).
    bool get_bool(std::string_view key, bool def = false) const { return get(key).as_bool(def); }
    int64_t get_int(std::string_view key, int64_t def = 0) const { return get(key).as_int(def); }
    double get_real(std::string_view key, double def = 0.0) const { return get(key).as_real(def); }
    std::string get_string(std::string_view key, std::string_view def = {}) const {
        return get(key).as_string(def);
    }
    const Dictionary* get_dict(std::string_view key) const { return get(key).as_dict(); }
    const Array* get_array(std::string_view key) const { return get(key).as_array(); }

    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }
    std::vector<std::string> keys() const;
    // Equal when they hold the same keys with equal values, in any order.
    bool operator==(const Dictionary& o) const;

private:
    void reindex();
    std::vector<Entry> _entries;
    std::unordered_map<std::string, size_t> _index; // built once the dictionary grows
    static constexpr size_t INDEX_FROM = 12;
};

} // namespace engine
