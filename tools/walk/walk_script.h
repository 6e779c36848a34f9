// WalkScript: the walk tool's scripted input -- one command per line, '#' to the end of a line is
// a comment, blank lines are skipped:
//
//   rate N           physics steps per second from here on (10..1000; the tool starts at 64)
//   spot NAME        puts the player, still, on a stand-in spot: open, ramp_30, ramp_60, steps,
//                    curb, tunnel or wall (facing north); or on the map's start: start
//   spot team T I    puts the player, still, on point I (from 0) of team T's spawns (T 0 or 1),
//                    facing the map's middle (the origin); spot ffa I the same on point I of the
//                    free-for-all spawns
//   hold KEY...      presses keys and keeps them down; KEY is a name as the key-binding list shows
//                    it (W, Shift, Ctrl, Space, Alt, F1, ...; any case) or MouseLeft / MouseRight
//   release KEY...   lets them go
//   tap KEY...       presses them for one step
//   look DX DY       moves the mouse by DX, DY pixels (right, down)
//   wait N           runs N physics steps, one drawn frame each (1..100000)
//   shot NAME        writes NAME.png into the output folder; NAME is letters, digits, '-' and '_'
//   item ID          holds that item of the weapon catalogue at once ("rifle", "grenade", ...)
//   burst N          fires N shots of the held gun at its interval (1..100)
//   explode D        a grenade's blast on the floor D metres ahead of the view (0.5..100)
//   pickup LABEL D S lays a drop as the server labels it -- "grenade", "ammo:" and a calibre key
//                    ("ammo:9mm"), or a gun's id -- on the floor D metres ahead of the view and S
//                    metres to its right
//
// Keys go through Game's default bindings (W walks, Ctrl crouches, Q and E lean, ...), so a script
// drives the player exactly as a keyboard and mouse would. Parsing stops at the first bad line.
#pragma once

#include "engine/core/input_event.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace walk {

struct WalkStep {
    enum class Kind { Rate, Spot, Hold, Release, Tap, Look, Wait, Shot, Item, Burst, Explode, Pickup };
    Kind kind = Kind::Wait;
    int line = 0;                         // in the script, from 1
    std::vector<engine::InputEvent> keys; // presses (hold, tap) or releases (release)
    glm::vec2 look{0.0f};                 // pixels
    glm::vec3 spot{0.0f};
    bool start = false; // the spot is the map's start
    int team = -1;      // spot team T I: the team (then `index` is the point), or -1
    int index = -1;     // spot team / spot ffa: the point's number, or -1
    int count = 0;      // rate, steps or shots
    std::string name;   // the shot's file name without ".png", the item's id or the drop's label
    glm::vec2 at{0.0f}; // metres ahead of the view and to its right (explode, pickup)
};

// The steps of a script, or false with "line N: what is wrong" in `error`.
bool parse_walk_script(std::string_view text, std::vector<WalkStep>& out, std::string& error);

} // namespace walk
