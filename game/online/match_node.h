// MatchNode: what a match client implements to receive the match traffic Net routes to it.
//
// Net handles the sign-in, session and lobby messages itself; every other server message (the
// match's events) and every binary body (snapshots and acknowledgements, by datagram or by binary
// WebSocket message) goes to the attached match node, in arrival order. While none is attached
// the items wait in Net's routing queue, and attaching delivers the whole queue before it returns.
//
// The match node is a scene node that also implements this interface; Net holds it by its object
// id, so a node freed without detaching simply stops receiving and its traffic queues again.
// Delivery is synchronous: each call has returned before Net takes the next item. A receiver may
// call back into Net (send, detach, even disconnect) from inside a call.
// Threading: main thread only.
#pragma once

#include "engine/core/variant_json.h"

#include <cstdint>
#include <span>

namespace orvel {

class MatchNode {
public:
    virtual ~MatchNode() = default;

    // One server message (a JSON object with its type under "t") that Net does not handle.
    virtual void on_message(const engine::Json& message) = 0;
    // One binary body as it came: its first byte is the kind (1 snapshot, 3 acknowledgement; a
    // binary WebSocket message may carry any bytes). Never empty.
    virtual void on_snapshot(std::span<const uint8_t> body) = 0;
};

} // namespace orvel
