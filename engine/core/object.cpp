/*
 * Gives each Object a table slot on construction and takes it back on invalidation or destruction.
 * Lookup compares the id's generation with the slot's, so a reused slot does not answer to ids
 * from its former owner.
 */
#include "engine/core/object.h"

#include <cassert>
#include <vector>

namespace engine {

namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct Table {
    std::vector<Slot> slots{Slot{}}; // slot 0 is the null id
    std::vector<uint32_t> free_list;
    uint32_t live = 0;
};
Table& table() {
    static Table t;
    return t;
}
} // namespace

Object::Object() {
    Table& t = table();
    uint32_t index;
    if (!t.free_list.empty()) {
        index = t.free_list.back();
        t.free_list.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index].object = this;
    ++t.live;
    _id = {index, t.slots[index].generation};
}

Object::~Object() {
    invalidate_id();
}

void Object::invalidate_id() {
    // Early invalidation leaves _id null, so the destructor's later call stops here and the slot
    // is not freed twice.
    if (_id.is_null()) return;
    Table& t = table();
    Slot& s = t.slots[_id.index];
    assert(s.object == this);
    s.object = nullptr;
    // Freeing slot 5 at generation 1 makes it 2, so the old id {5, 1} stops matching.
    if (++s.generation == 0) s.generation = 1;
    t.free_list.push_back(_id.index);
    --t.live;
    _id = {};
}

Object* Object::from_id(ObjectId id) {
    if (id.is_null()) return nullptr;
    Table& t = table();
    if (id.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}

uint32_t Object::live_count() {
    return table().live;
}

} // namespace engine
