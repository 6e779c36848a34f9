// What Game asks of the connection to the game server.
//
// The connection (Net) implements this and hands itself to Game::set_server while it lives;
// without one Game counts as offline and its requests go nowhere. Requests only ask: whatever
// the server decides comes back later as a new account record.
#pragma once

#include <string_view>

namespace orvel {

class ServerRequests {
public:
    virtual ~ServerRequests() = default;

    // True from the server's welcome until the connection closes.
    virtual bool is_online() const = 0;
    // Asks to equip an item in a slot ("knife", "knife_skin", "skin:<gun id>", "sidearm",
    // "primary"); sends nothing while the message channel is closed.
    virtual void equip(std::string_view slot, std::string_view item) = 0;
    // Asks to buy a gun or a gun skin by its id; sends nothing while the channel is closed.
    virtual void shop_buy(std::string_view item) = 0;
};

} // namespace orvel
