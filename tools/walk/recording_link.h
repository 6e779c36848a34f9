// RecordingLink: a stand-in for the match client that keeps what the player hands it.
//
// Each record_tick becomes an InputCommand numbered from 1 and completed from the player as the
// match client completes it (the body's yaw, the head's pitch, the lean input), next to the
// player's position after that step's move. Shots get tickets numbered from 1 with `seed`; shots,
// strikes and throws are kept as they were asked for, reloads and the use input only counted.
// Nothing is sent anywhere. Main thread only.
#pragma once

#include "engine/core/object.h"
#include "game/player/input_command.h"
#include "game/player/match_link.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace orvel {
class Player;
}

namespace walk {

class RecordingLink : public orvel::MatchLink {
public:
    explicit RecordingLink(orvel::Player* player = nullptr);
    const char* type_name() const override { return "RecordingLink"; }

    struct Fire {
        int64_t seq;
        std::string gun;
        glm::vec3 origin, dir;
    };
    struct Melee {
        std::string gun;
        bool heavy;
        glm::vec3 origin, dir;
    };
    struct Throw {
        double cook_time;
        glm::vec3 origin, dir;
    };

    engine::WeakRef<orvel::Player> player; // read for the view angles and the position
    int64_t seed = 0;                      // the shot seed every ticket carries
    std::vector<orvel::InputCommand> commands;
    std::vector<glm::vec3> positions; // the player's position after each command's move
    std::vector<Fire> fires;
    std::vector<Melee> strikes;
    std::vector<Throw> throws;
    int tickets = 0, reloads = 0, interacts = 0;

    void record_tick(double delta, glm::vec2 axis, int buttons) override;
    orvel::ShotTicket next_shot() override;
    void send_fire(int64_t seq, const std::string& gun, glm::vec3 origin, glm::vec3 dir) override;
    void send_melee(const std::string& gun, bool heavy, glm::vec3 origin, glm::vec3 dir) override;
    void send_throw(double cook_time, glm::vec3 origin, glm::vec3 dir) override;
    void send_reload() override;
    void interact() override;
};

} // namespace walk
