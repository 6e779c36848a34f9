/*
 * Appends each call from the player to plain vectors or counters, which callers read directly.
 * `commands` and `positions` grow together, so one index finds a step's input and where it ended.
 */
#include "tools/walk/recording_link.h"

#include "game/player/player.h"

namespace walk {

RecordingLink::RecordingLink(orvel::Player* p) {
    set_name("RecordingLink");
    player = p;
}

void RecordingLink::record_tick(double delta, glm::vec2 axis, int buttons) {
    orvel::InputCommand c;
    // Taken before the push, so the first command is 1 and `commands[i].seq` is i + 1; emptying
    // the vector would restart the numbering.
    c.seq = uint32_t(commands.size() + 1);
    c.dt = delta;
    c.axis_x = axis.x;
    c.axis_y = axis.y;
    c.buttons = buttons;
    glm::vec3 position(0.0f);
    // Without a live player the command keeps its default angles and the position stays at the
    // origin, yet both are still recorded.
    if (orvel::Player* p = player.get()) {
        c.yaw = p->rotation().y;
        c.pitch = p->head->rotation().x;
        c.lean = p->lean_input();
        position = p->global_position();
    }
    commands.push_back(c);
    positions.push_back(position);
}

orvel::ShotTicket RecordingLink::next_shot() {
    return {.seq = ++tickets, .seed = seed};
}

void RecordingLink::send_fire(int64_t seq, const std::string& gun, glm::vec3 origin, glm::vec3 dir) {
    fires.push_back({seq, gun, origin, dir});
}

void RecordingLink::send_melee(const std::string& gun, bool heavy, glm::vec3 origin, glm::vec3 dir) {
    strikes.push_back({gun, heavy, origin, dir});
}

void RecordingLink::send_throw(double cook_time, glm::vec3 origin, glm::vec3 dir) {
    throws.push_back({cook_time, origin, dir});
}

void RecordingLink::send_reload() {
    ++reloads;
}

void RecordingLink::interact() {
    ++interacts;
}

} // namespace walk
