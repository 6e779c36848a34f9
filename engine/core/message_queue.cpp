/*
 * Holds deferred calls in one process-wide queue that flush drains in rounds, so a running call
 * may queue more calls.
 */
#include "engine/core/message_queue.h"

#include "engine/core/log.h"

namespace engine {

MessageQueue& MessageQueue::get() {
    static MessageQueue q;
    return q;
}

void MessageQueue::push(ObjectId target, std::function<void()> fn) {
    _calls.push_back({target, !target.is_null(), std::move(fn)});
}

size_t MessageQueue::flush(int max_rounds) {
    size_t ran = 0;
    for (int round = 0; round < max_rounds && !_calls.empty(); ++round) {
        std::vector<Call> batch;
        // Swapping empties _calls first, so a push from inside fn cannot reallocate the vector
        // being walked.
        batch.swap(_calls);
        for (Call& c : batch) {
            if (c.has_target && !Object::is_alive(c.target)) continue;
            c.fn();
            ++ran;
        }
    }
    if (!_calls.empty()) {
        log_warn("deferred calls keep queuing more calls; {} left for the next frame", _calls.size());
    }
    return ran;
}

} // namespace engine
