// Typed signals.
//
//   Signal<int, int> health_changed;
//   health_changed.connect(this, [this](int hp, int max) { ... });   // tied to this object
//   health_changed.emit(50, 100);
//
// A connection made with a receiver (an Object) is dropped the moment the receiver is gone: a freed
// node is never called. Emission walks a snapshot of the connections, so listeners may connect and
// disconnect (themselves or others) while it runs; a connection removed during an emission is not
// called later in that emission, one added is called from the next emission on. The signal itself
// may be destroyed by one of its listeners.
//
// Flags: Deferred queues the call to the end of the frame (arguments are copied); OneShot
// disconnects before the first call.
#pragma once

#include "engine/core/message_queue.h"
#include "engine/core/object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace engine {

enum ConnectFlags : uint32_t {
    CONNECT_DEFAULT = 0,
    CONNECT_DEFERRED = 1,
    CONNECT_ONE_SHOT = 2,
};

// Handle to one connection; disconnecting through a stale handle does nothing.
struct Connection {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

template <class... Args> class Signal {
public:
    using Fn = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() {
        if (_alive) *_alive = false;
    }

    // Connects fn for as long as receiver lives (receiver may be null: until disconnected).
    Connection connect(const Object* receiver, Fn fn, uint32_t flags = CONNECT_DEFAULT) {
        Slot s{++_next_id, receiver ? receiver->object_id() : ObjectId{}, receiver != nullptr, flags,
               std::make_shared<Fn>(std::move(fn))};
        _slots.push_back(std::move(s));
        return Connection{_slots.back().id};
    }
    Connection connect(Fn fn, uint32_t flags = CONNECT_DEFAULT) {
        return connect(nullptr, std::move(fn), flags);
    }

    void disconnect(Connection c) {
        for (auto it = _slots.begin(); it != _slots.end(); ++it) {
            if (it->id == c.id) {
                it->fn.reset();
                _slots.erase(it);
                return;
            }
        }
    }
    // Drops every connection of one receiver.
    void disconnect_all(const Object* receiver) {
        if (!receiver) return;
        ObjectId rid = receiver->object_id();
        std::erase_if(_slots, [&](Slot& s) {
            bool hit = s.has_receiver && s.receiver == rid;
            if (hit) s.fn.reset();
            return hit;
        });
    }
    void disconnect_all() {
        for (Slot& s : _slots) s.fn.reset();
        _slots.clear();
    }
    bool is_connected(Connection c) const {
        for (const Slot& s : _slots)
            if (s.id == c.id) return true;
        return false;
    }
    // Live connections (those whose receivers are gone are not counted).
    size_t connection_count() const {
        size_t n = 0;
        for (const Slot& s : _slots)
            if (!s.has_receiver || Object::is_alive(s.receiver)) ++n;
        return n;
    }

    void emit(Args... args) {
        std::erase_if(_slots, [](const Slot& s) { return s.has_receiver && !Object::is_alive(s.receiver); });
        if (_slots.empty()) return;
        std::vector<Slot> snapshot = _slots;
        // Shared with every running emission, so a listener may destroy the signal.
        if (!_alive) _alive = std::make_shared<bool>(true);
        std::shared_ptr<bool> alive = _alive;
        for (Slot& s : snapshot) {
            if (!*alive) return; // the signal was destroyed by a listener
            // Disconnected during this emission?  Its function was reset.
            std::shared_ptr<Fn> fn = s.fn;
            if (!fn || !*fn) continue;
            if (!still_connected(s.id)) continue;
            if (s.has_receiver && !Object::is_alive(s.receiver)) continue;
            if (s.flags & CONNECT_ONE_SHOT) disconnect(Connection{s.id});
            if (s.flags & CONNECT_DEFERRED) {
                auto tuple = std::make_tuple(args...);
                MessageQueue::get().push(s.receiver, [fn, tuple]() { std::apply(*fn, tuple); });
            } else {
                (*fn)(args...);
            }
        }
    }

private:
    struct Slot {
        uint64_t id;
        ObjectId receiver;
        bool has_receiver;
        uint32_t flags;
        std::shared_ptr<Fn> fn;
    };

    bool still_connected(uint64_t id) const {
        for (const Slot& s : _slots)
            if (s.id == id) return true;
        return false;
    }

    std::vector<Slot> _slots;
    uint64_t _next_id = 0;
    std::shared_ptr<bool> _alive;
};

} // namespace engine
