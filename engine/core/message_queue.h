// Deferred calls: work queued now and run at the end of the frame.
//
// A call may name a target object; it is dropped when the target is gone by the time it runs.
// The scene tree flushes the queue once per frame; calls queued during the flush run in the same
// flush, up to a bound that stops a call that keeps re-queuing itself from hanging the frame.
#pragma once

#include "engine/core/object.h"

#include <functional>
#include <vector>

namespace engine {

class MessageQueue {
public:
    static MessageQueue& get();

    // Queues fn; with a non-null target it runs only if the target is still alive.
    void push(ObjectId target, std::function<void()> fn);
    void push(std::function<void()> fn) { push(ObjectId{}, std::move(fn)); }

    // Runs every queued call, including calls queued while flushing (at most max_rounds rounds).
    // Returns the number of calls run.
    size_t flush(int max_rounds = 16);
    size_t size() const { return _calls.size(); }
    // Drops everything queued (used when a tree shuts down).
    void clear() { _calls.clear(); }

private:
    struct Call {
        ObjectId target;
        bool has_target;
        std::function<void()> fn;
    };
    std::vector<Call> _calls;
};

// Shorthand for MessageQueue::get().push(...).
inline void call_deferred(ObjectId target, std::function<void()> fn) {
    MessageQueue::get().push(target, std::move(fn));
}
inline void call_deferred(std::function<void()> fn) {
    MessageQueue::get().push(std::move(fn));
}

} // namespace engine
