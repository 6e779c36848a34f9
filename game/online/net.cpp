#include "game/online/net.h"

#include "game/core/game.h"

namespace orvel {

namespace {
Net*& current_net() {
    static Net* n = nullptr;
    return n;
}
} // namespace

Net::Net() : engine::Node("Net") {
    set_process_mode(engine::ProcessMode::Always);
    current_net() = this;
}

Net::~Net() {
    if (Game* game = Game::current(); game && game->server() == this) game->set_server(nullptr);
    if (current_net() == this) current_net() = nullptr;
}

Net* Net::current() {
    return current_net();
}

void Net::on_enter_tree() {
    if (Game* game = Game::current()) game->set_server(this);
}

void Net::on_exit_tree() {
    if (Game* game = Game::current(); game && game->server() == this) game->set_server(nullptr);
}

} // namespace orvel
