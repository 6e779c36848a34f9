// Net: the one connection to the game server, reachable from everywhere.
//
// It lives under the tree's root from start to exit, after Game and Sfx, and keeps running
// while the tree is paused. While it lives it carries Game's requests (ServerRequests).
//
// For now the connection is never opened: Net is offline, and requests are not sent, exactly as
// while a real connection is closed.
#pragma once

#include "engine/scene/node.h"
#include "game/core/server_requests.h"

namespace orvel {

class Net : public engine::Node, public ServerRequests {
public:
    Net();
    ~Net() override;
    const char* type_name() const override { return "Net"; }

    // The Net made most recently and still alive, or nullptr.
    static Net* current();

    bool is_online() const override { return false; }
    void equip(std::string_view /*slot*/, std::string_view /*item*/) override {}
    void shop_buy(std::string_view /*item*/) override {}

    void on_enter_tree() override;
    void on_exit_tree() override;
};

} // namespace orvel
