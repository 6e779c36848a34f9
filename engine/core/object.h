// Objects with generational ids.
//
// Every engine object that others may refer to without owning it (nodes, tweens, timers) derives
// from Object. Its ObjectId is an index into a global slot table plus a generation: once the object
// is destroyed the slot's generation moves on, so a stale id resolves to nothing instead of to
// freed memory. Signals, deferred calls and weak node handles all rest on this.
//
// Threading: main thread only.
#pragma once

#include <cstdint>

namespace engine {

struct ObjectId {
    uint32_t index = 0; // slot in the table; 0 = none
    uint32_t generation = 0;

    bool is_null() const { return index == 0; }
    explicit operator bool() const { return index != 0; }
    bool operator==(const ObjectId&) const = default;
    uint64_t as_u64() const { return (uint64_t(generation) << 32) | index; }
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId object_id() const { return _id; }

    // Resolves an id to its live object, or nullptr when it is gone (or never was).
    static Object* from_id(ObjectId id);
    static bool is_alive(ObjectId id) { return from_id(id) != nullptr; }
    // Number of live objects; pools report leaks with it.
    static uint32_t live_count();

protected:
    // Makes the id stale ahead of destruction (a freed node whose memory is reclaimed later).
    void invalidate_id();

private:
    ObjectId _id;
};

// A weak, typed reference resolved on every use.
template <class T> class WeakRef {
public:
    WeakRef() = default;
    WeakRef(const T* obj) : _id(obj ? obj->object_id() : ObjectId{}) {}

    T* get() const { return static_cast<T*>(Object::from_id(_id)); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool is_valid() const { return get() != nullptr; }
    ObjectId id() const { return _id; }
    void reset() { _id = {}; }
    bool operator==(const WeakRef&) const = default;

private:
    ObjectId _id;
};

} // namespace engine
