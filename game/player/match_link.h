// MatchLink: what the player and its weapon need of the match client.
//
// The match client lives on a higher floor (game/online) and drives the player; the player only
// hands it commands, shots, strikes, throws, reloads and the use input. So the player declares this
// small interface and the match client implements it: the include arrow keeps pointing down.
//
// Lifetime: the player and the weapon hold it through engine::WeakRef<MatchLink> and resolve it on
// every use, so a match node freed before the player is simply gone. Main thread only.
#pragma once

#include "engine/scene/node.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>

namespace orvel {

// The number and seed of one shot, as the match client hands them out.
struct ShotTicket {
    int64_t seq = 0;  // shot number, from 1 after each spawn
    int64_t seed = 0; // shot seed of the last spawn message
};

class MatchLink : public engine::Node {
public:
    using engine::Node::Node;

    // One physics step of input: the step's length in seconds, the move axis, the button bits
    // (InputCommand::BTN_*). Called at the end of every physics step of the player.
    virtual void record_tick(double delta, glm::vec2 axis, int buttons) = 0;
    // The ticket of the next shot.
    virtual ShotTicket next_shot() = 0;
    // Asks the server for one shot (number, held weapon id, camera origin and forward).
    virtual void send_fire(int64_t seq, const std::string& gun, glm::vec3 origin, glm::vec3 dir) = 0;
    // Asks the server for one melee strike.
    virtual void send_melee(const std::string& gun, bool heavy, glm::vec3 origin, glm::vec3 dir) = 0;
    // Asks the server for one grenade throw after cooking it for cook_time seconds.
    virtual void send_throw(double cook_time, glm::vec3 origin, glm::vec3 dir) = 0;
    // Tells the server a reload started.
    virtual void send_reload() = 0;
    // The use input: picks up the nearest drop in reach.
    virtual void interact() = 0;
};

} // namespace orvel
