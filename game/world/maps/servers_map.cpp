// ServersMap: the hall, step by step.
//
// Sections: the map's own pieces; racks and atrium; catwalks; control room, UPS bay, cooling plant
// and dock; cover; details and lights; spawns and look.
#include "game/world/maps/servers_map.h"

#include "engine/core/math.h"
#include "engine/render/light_3d.h"

#include <cmath>
#include <utility>

namespace orvel {

using engine::Color;
using glm::vec3;

namespace {

// Turns an offset about the y axis; the caller adds the piece's position afterwards. A turn of 90
// takes the south side to the east: (-0.9, 5.3, 1.72) becomes (1.72, 5.3, 0.9).
vec3 turned(const vec3& offset, float yaw_deg) {
    return engine::basis_from_euler_degrees({0.0f, yaw_deg, 0.0f}) * offset;
}

} // namespace

// Raises the shell first, then fills it. The steps pass no results to one another, but their
// coordinates are tied: _cover sets props beneath the decks and ramps that _catwalk lays, and the
// hangers in _details end at the ceiling's underside. Moving a piece in one step means checking
// the others.
void ServersMap::build() {
    floor_slab(HX, HZ, "concrete_dark");
    perimeter(HX, HZ, CEIL, 0.6f, "server_panel");
    // The ceiling's underside is at CEIL; it rests on the perimeter walls.
    w.box({0.0f, 11.2f, 0.0f}, {73.2f, 0.4f, 57.2f}, "server_panel");
    _racks();
    _atrium();
    _catwalk();
    _noc();
    _ups_bay();
    _cooling_plant();
    _dock();
    _cover();
    _details();
    _lights();
}

// ---- the map's own pieces -----------------------------------------------------------------------

void ServersMap::_rack(float x, float z0, float z1, std::string_view palette, const Color& led) {
    // A run is given by its two ends along z, z0 being the smaller; with the ends swapped the
    // length would turn negative and so would the box sizes below.
    const float length = z1 - z0, mid = (z0 + z1) * 0.5f;
    w.box({x, 1.2f, mid}, {1.9f, 2.4f, length}, palette);
    // The lower strip has to differ from the upper one: a blue rack gets green below, and the
    // other colours get blue.
    const Color lower = led == BLUE ? GREEN : BLUE;
    // The rack is 1.9 m wide, so its faces lie 0.95 m from x. A strip 3 cm thick centred at 0.96 m
    // sinks 5 mm into the face and stands 2.5 cm proud, which keeps the two surfaces from
    // coinciding.
    for (float side : {x - 0.96f, x + 0.96f}) {
        // The strips stop short of the rack's ends: on a run from z 10.8 to 16.6 (5.8 m) the upper
        // one is 5.3 m long and the lower one 4.6 m.
        glow({side, 1.9f, mid}, {0.03f, 0.07f, length - 0.5f}, led, 3.0f);
        glow({side, 1.15f, mid}, {0.03f, 0.05f, length - 1.2f}, lower, 2.0f);
    }
}

// The load is solid from the floor up to 1.38 m. The base under it sticks out 10 cm on each side
// but has no collision, so players are stopped by the load's 1.1 x 0.9 m footprint.
void ServersMap::_pallet(const vec3& p, float yaw) {
    const vec3 rot(0.0f, yaw, 0.0f);
    w.box(p + vec3(0.0f, 0.69f, 0.0f), {1.1f, 1.38f, 0.9f}, "server_panel", rot);
    w.box(p + vec3(0.0f, 0.09f, 0.0f), {1.3f, 0.18f, 1.1f}, "crate", rot, false);
}

// A solid cabinet 2 m high with a glowing panel on its front, which faces south (+z) at yaw 0 and
// north at yaw 180.
void ServersMap::_pdu(const vec3& p, float yaw, const Color& colour) {
    const vec3 rot(0.0f, yaw, 0.0f);
    w.box(p + vec3(0.0f, 1.0f, 0.0f), {0.8f, 2.0f, 0.8f}, "server_panel", rot);
    // The rotation argument turns the panel about its own centre, so the offset to the cabinet's
    // face has to be turned separately. At yaw 180 the panel's centre moves from 0.41 m south of p
    // to 0.41 m north of it.
    glow(p + turned({0.0f, 1.6f, 0.41f}, yaw), {0.4f, 0.2f, 0.03f}, colour, 3.0f, rot);
}

// A cylinder is placed by its foot, so the narrow hub begins at 1.0 m, right on top of the drum,
// and ends at 1.3 m.
void ServersMap::_reel(const vec3& p) {
    w.cylinder(p, 0.9f, 1.0f, "crate");
    w.cylinder(p + vec3(0.0f, 1.0f, 0.0f), 0.35f, 0.3f, "metal");
}

// Lays two bars and a row of posts from a to b, both given at deck level. The bars are level and
// take their height from a, while the posts follow the line between the ends, so a and b must have
// the same y.
void ServersMap::_rail(const vec3& a, const vec3& b) {
    const vec3 d = b - a;
    const float length = glm::length(d);
    // A run of no length has no direction and is dropped. Written as a negated comparison, the
    // test also drops a length that is NaN.
    if (!(length > 1e-5f)) return;
    // The bars are long along their own x, and a positive yaw swings +x toward -z, hence the minus
    // sign. A run toward +z gives atan2(-9.5, 0), a yaw of -90.
    const vec3 rot(0.0f, engine::rad_to_deg(std::atan2(-d.z, d.x)), 0.0f);
    const vec3 mid = (a + b) * 0.5f;
    // Runs mostly along z sit 6 mm higher, so crossing bars never share a face.
    const float lift = std::abs(d.z) > std::abs(d.x) ? 0.006f : 0.0f;
    w.box({mid.x, a.y + 1.0f + lift, mid.z}, {length, 0.08f, 0.08f}, "accent", rot);
    w.box({mid.x, a.y + 0.5f + lift, mid.z}, {length, 0.05f, 0.05f}, "metal", rot);
    // The number of spans, at least 1, so the division below never meets zero. Spans stay under
    // about 3 m: a 9.5 m run gives int(3.17) + 1 = 4 spans of 2.375 m and so 5 posts, both ends
    // included.
    const int n = int(length / 3.0f) + 1;
    for (int i = 0; i <= n; ++i)
        w.box(a + d * (float(i) / float(n)) + vec3(0.0f, 0.5f, 0.0f), {0.1f, 1.0f, 0.1f}, "metal");
}

// ---- racks and atrium ---------------------------------------------------------------------------

void ServersMap::_racks() {
    // The outer rows, x -29, -23, 23, 29, each run by run from the north; the middle run has amber
    // LEDs in every row.
    static constexpr std::array<std::string_view, 5> OUTER_PALETTES{
        "server_black", "server_panel", "server_black", "server_panel", "server_black"};
    static constexpr std::pair<float, Color> OUTER[] = {
        {-29.0f, CYAN}, {-23.0f, CYAN}, {23.0f, GREEN}, {29.0f, GREEN}};
    // The run's index picks both its palette and its ends, so OUTER_PALETTES needs an entry for
    // each entry of SEGS. Index 2 is the middle run, where amber replaces the row's own colour.
    for (const auto& [x, led] : OUTER)
        for (size_t i = 0; i < SEGS.size(); ++i)
            _rack(x, SEGS[i][0], SEGS[i][1], OUTER_PALETTES[i], i == 2 ? AMBER : led);

    static constexpr std::array<std::string_view, 3> INNER_PALETTES{"server_panel", "server_black",
                                                                    "server_panel"};
    static constexpr std::pair<float, Color> INNER[] = {{-11.5f, BLUE}, {11.5f, CYAN}};
    // Here the row's colour holds for all its runs. INNER_PALETTES is indexed by SEGS_C and must
    // be at least as long.
    for (const auto& [x, led] : INNER)
        for (size_t i = 0; i < SEGS_C.size(); ++i)
            _rack(x, SEGS_C[i][0], SEGS_C[i][1], INNER_PALETTES[i], led);

    // The centre pairs: the south rack before the north one.
    for (float x : {-4.5f, 4.5f}) {
        // The pairs are not mirror images: the south racks are 5.8 m long and begin 10.8 m from
        // the middle, the north ones are 5.6 m long and begin at 10.4 m.
        _rack(x, 10.8f, 16.6f, "server_black", GREEN);
        _rack(x, -16.0f, -10.4f, "server_black", CYAN);
    }
}

void ServersMap::_atrium() {
    // The plinth's top is at 0.6 m. The column below is centred at 5.3 m and 9.4 m high, so it
    // runs from 0.6 to 10.0 m and ends a metre under the ceiling.
    w.box({0.0f, 0.3f, 0.0f}, {6.0f, 0.6f, 6.0f}, "server_panel");
    w.box({0.0f, 5.3f, 0.0f}, {3.4f, 9.4f, 3.4f}, "server_black");
    // The column's faces, k = 0 south, 1 east, 2 north, 3 west: each face's glows are laid out on
    // the south face and turned with it.
    for (int k = 0; k < 4; ++k) {
        // The same yaw feeds turned(), which moves a glow to its face, and rot, which turns its
        // box. Sizes can therefore stay as on the south face, with the thin side along z.
        const float yaw = 90.0f * float(k);
        const vec3 rot(0.0f, yaw, 0.0f);
        // Opposite faces match: cyan on the south and north, blue on the east and west.
        const Color strip = k % 2 == 0 ? CYAN : BLUE;
        for (float across : {-0.9f, 0.9f})
            glow(turned({across, 5.3f, 1.72f}, yaw), {0.22f, 8.0f, 0.05f}, strip, 4.0f, rot);
        glow(turned({0.0f, 8.6f, 1.72f}, yaw), {2.6f, 0.5f, 0.05f}, GREEN, 4.0f, rot);
        glow(turned({0.0f, 2.0f, 1.72f}, yaw), {2.6f, 0.35f, 0.05f}, AMBER, 3.0f, rot);
    }
    glow({0.0f, 10.05f, 0.0f}, {2.4f, 0.06f, 2.4f}, CYAN, 4.0f);

    // Consoles at the atrium's corners, each screen on the face toward z 0.
    for (float x : {-5.2f, 5.2f})
        for (float z : {-5.2f, 5.2f}) {
            // The console reaches 0.7 m either way, so its inner face is at 5.2 - 0.7 = 4.5 m from
            // the middle. The screen at 4.48 hangs just in front of it, on the side the sign of z
            // selects.
            w.box({x, 0.8f, z}, {1.4f, 1.6f, 1.4f}, "server_panel");
            glow({x, 1.3f, z < 0.0f ? -4.48f : 4.48f}, {0.9f, 0.12f, 0.03f}, GREEN, 3.0f);
        }

    // Floor marks, 3 cm thick.
    for (float z : {-7.0f, 7.0f}) w.box({0.0f, 0.015f, z}, {14.4f, 0.03f, 0.25f}, "paint_yellow", {}, false);
    for (float x : {-7.0f, 7.0f}) w.box({x, 0.015f, 0.0f}, {0.25f, 0.03f, 14.0f}, "paint_yellow", {}, false);
    // The hazard strips run round the plinth: its edge is at 3.0 m and their inner edge at 3.9 -
    // 0.25 = 3.65 m. Like the yellow lines they have no collision, so the 3 cm never becomes a
    // step.
    for (float z : {-3.9f, 3.9f}) w.box({0.0f, 0.015f, z}, {7.0f, 0.03f, 0.5f}, "hazard", {}, false);
    for (float x : {-3.9f, 3.9f}) w.box({x, 0.015f, 0.0f}, {0.5f, 0.03f, 6.4f}, "hazard", {}, false);
}

// ---- catwalks -------------------------------------------------------------------------------------

void ServersMap::_catwalk() {
    // Boxes are placed by their centres, so half the thickness comes off to bring the deck's top
    // exactly to WALK, where the ramps arrive and the rails stand.
    const float deck_y = WALK - DECK / 2.0f;
    // The side decks (z -26 to 18.5, from x +-31.7 to the wall), west then east, each with its ramp,
    // posts and rails, and the aisle ramp up to the north deck.
    static constexpr std::array<std::array<float, 2>, 4> SIDE_RAILS{
        {{-25.5f, -16.0f}, {-13.0f, -4.0f}, {-1.0f, 8.0f}, {11.0f, 18.0f}}};
    // The factor s mirrors the x positions, so one set of numbers serves both sides.
    for (float s : {-1.0f, 1.0f}) {
        w.box({33.7f * s, deck_y, -3.75f}, {4.0f, DECK, 44.5f}, "metal");
        // The ramp is as wide as the deck and ends at z 18.5, the deck's south edge; the deck's
        // length and this end have to move together.
        w.ramp({33.7f * s, 0.0f, 26.5f}, {33.7f * s, WALK, 18.5f}, 4.0f, "metal");
        for (float z : {-24.0f, -16.0f, -8.0f, 0.0f, 8.0f, 16.0f})
            w.box({31.9f * s, 1.9f, z}, {0.4f, 3.8f, 0.4f}, "metal");
        // The rails leave three openings 3 m wide, at z -16 to -13, -4 to -1 and 8 to 11.
        for (const auto& [z0, z1] : SIDE_RAILS) _rail({31.8f * s, WALK, z0}, {31.8f * s, WALK, z1});
        // The aisle ramp ends at z -22, the south edge of the north deck laid below.
        w.ramp({26.0f * s, 0.0f, -14.0f}, {26.0f * s, WALK, -22.0f}, 3.2f, "metal");
    }

    // The north deck (x -31.7 to 31.7, z -26 to -22), its rail open where the aisle ramps arrive
    // and over the control room.
    w.box({0.0f, deck_y, -24.0f}, {63.4f, DECK, 4.0f}, "metal");
    static constexpr std::array<std::array<float, 2>, 4> NORTH_RAILS{
        {{-31.2f, -27.8f}, {-24.2f, -14.0f}, {14.0f, 24.2f}, {27.8f, 31.2f}}};
    // The openings for the ramps run from x 24.2 to 27.8 on either side. The ramps are 3.2 m wide
    // round x 26 (24.4 to 27.6), which leaves 0.2 m at each edge.
    for (const auto& [x0, x1] : NORTH_RAILS) _rail({x0, WALK, -22.2f}, {x1, WALK, -22.2f});

    // Hazard strips at the ramps' tops.
    for (float s : {-1.0f, 1.0f})
        w.box({26.0f * s, 4.215f, -22.5f}, {3.0f, 0.03f, 0.8f}, "hazard", {}, false);
    for (float s : {-1.0f, 1.0f}) w.box({33.7f * s, 4.215f, 17.6f}, {3.6f, 0.03f, 0.8f}, "hazard", {}, false);

    // Props on the decks.
    w.box({-35.0f, 4.7f, -4.0f}, {1.2f, 1.0f, 1.4f}, "crate");
    // The heights of the props and the hazard strips are literals whose undersides all come to 4.2
    // m (here 4.7 - 0.5). They do not follow WALK, so a change of deck height has to be carried
    // into them by hand.
    w.box({35.0f, 4.7f, 5.0f}, {1.2f, 1.0f, 1.4f}, "crate");
    w.box({-35.0f, 4.75f, 10.5f}, {1.2f, 1.1f, 1.2f}, "server_panel");
    w.box({35.0f, 4.75f, -10.5f}, {1.2f, 1.1f, 1.2f}, "server_panel");
}

// ---- control room, UPS bay, cooling plant and dock ---------------------------------------------

void ServersMap::_noc() {
    // x -10 to 10, z -28 to -19: glass walls without a roof of their own.
    const WallGap front[] = {{5.0f, 2.6f, 0.0f, 2.8f}, {15.0f, 2.6f, 0.0f, 2.8f}, {10.0f, 5.0f, 1.0f, 3.0f}};
    // A gap is given as centre along the wall, width, bottom and top. Measured from x -10, the
    // centres 5 and 15 put doorways at x -5 and 5, and 10 puts a window 5 m wide, with its sill at
    // 1 m, in the middle.
    w.wall({-10.0f, 0.0f, -19.0f}, {10.0f, 0.0f, -19.0f}, NOC_H, 0.6f, "glass_dark", front);
    // Both side walls start at their north end, z -28, so one list serves the two: a doorway
    // centred at z -23.4 and a window at z -26.5.
    const WallGap side[] = {{4.6f, 2.6f, 0.0f, 2.8f}, {1.5f, 2.0f, 1.0f, 3.0f}};
    for (float x : {-10.0f, 10.0f})
        w.wall({x, 0.0f, -28.0f}, {x, 0.0f, -19.0f}, NOC_H, 0.6f, "glass_dark", side);

    for (float x : {-6.0f, 0.0f, 6.0f}) {
        w.box({x, 0.45f, -25.6f}, {3.4f, 0.9f, 1.0f}, "server_panel");
        // The desk's top is at 0.9 m and the screen's lower edge at 1.2 - 0.3 = 0.9 m, so it
        // stands on the desk. Comparing x with 0 exactly is sound here, as x comes straight from
        // the list.
        glow({x, 1.2f, -26.0f}, {3.0f, 0.6f, 0.05f}, x == 0.0f ? GREEN : CYAN, 3.0f);
    }
    for (float x : {-8.0f, 8.0f}) {
        w.box({x, 0.45f, -21.2f}, {3.0f, 0.9f, 1.0f}, "server_panel");
        glow({x, 0.92f, -21.2f}, {2.4f, 0.04f, 0.5f}, BLUE, 3.0f);
    }
    glow({0.0f, 2.6f, -27.68f}, {14.0f, 1.6f, 0.05f}, BLUE, 3.0f);
    // A bar inside the room under the front window: its top at 0.96 m stays below the 1 m sill,
    // and z -19.34 lies just clear of the wall's inner face at -19.3.
    glow({0.0f, 0.9f, -19.34f}, {4.6f, 0.12f, 0.04f}, AMBER, 2.5f);
}

void ServersMap::_ups_bay() {
    struct Row {
        float x, face; // the cabinets' line, and the glow's offset onto the outer face
        Color glow;
    };
    static constexpr Row ROWS[] = {{-19.4f, -0.63f, AMBER}, {-15.6f, 0.63f, GREEN}};
    // The two runs leave a passage 3 m wide, z -18.5 to -15.5, through both rows.
    static constexpr std::array<std::array<float, 2>, 2> RUNS{{{-25.5f, -18.5f}, {-15.5f, -9.5f}}};
    for (const Row& row : ROWS)
        for (const auto& [z0, z1] : RUNS) {
            const float length = z1 - z0, mid = (z0 + z1) * 0.5f;
            w.box({row.x, 1.0f, mid}, {1.2f, 2.0f, length}, "steel");
            // A band 2 cm proud of the cabinet on its long sides. It has no collision, so the
            // steel box alone sets where players stop.
            w.box({row.x, 1.0f, mid}, {1.24f, 0.6f, length - 0.6f}, "server_panel", {}, false);
            glow({row.x + row.face, 1.7f, mid}, {0.03f, 0.08f, length - 1.0f}, row.glow, 3.0f);
        }

    w.box({-21.0f, 1.1f, -22.0f}, {1.0f, 2.2f, 2.0f}, "container_red");
    w.box({-21.0f, 1.1f, -12.5f}, {1.0f, 2.2f, 2.0f}, "container_red");
    w.box({-21.0f, 0.9f, -17.0f}, {1.0f, 1.8f, 1.4f}, "gun");
    // On the unit's east face (x -20.5), facing the passage between the runs.
    glow({-20.48f, 1.5f, -17.0f}, {0.03f, 0.3f, 1.0f}, RED, 3.0f);
    glow({-17.5f, 3.2f, -27.68f}, {3.4f, 0.7f, 0.04f}, RED, 3.0f);
    for (float x : {-19.4f, -15.6f})
        w.box({x, 0.015f, -17.0f}, {0.3f, 0.03f, 9.0f}, "paint_yellow", {}, false);
}

void ServersMap::_cooling_plant() {
    for (float z : {11.0f, 16.0f, 21.0f}) {
        w.cylinder({17.0f, 0.0f, z}, 1.2f, 4.5f, "steel");
        // The riser spans 4.5 to 6.6 m, from the tank's top to the underside of the long pipe at
        // 6.8 m. A change of tank height has to be matched here.
        w.box({17.0f, 5.55f, z}, {0.3f, 2.1f, 0.3f}, "metal", {}, false);
        // The ring's radius is 1.5 cm more than the tank's 1.2 m, so it shows outside the shell.
        glow_ring({17.0f, 0.9f, z}, 1.215f, 0.12f, CYAN, 3.0f);
    }
    w.box({17.0f, 6.8f, 16.0f}, {0.4f, 0.4f, 14.0f}, "steel", {}, false);
    w.box({19.0f, 6.4f, 11.0f}, {4.0f, 0.35f, 0.35f}, "steel", {}, false);
    w.box({14.5f, 6.4f, 21.0f}, {5.0f, 0.35f, 0.35f}, "steel", {}, false);
    for (float z : {10.5f, 14.5f, 18.5f}) {
        w.box({20.9f, 1.1f, z}, {1.2f, 2.2f, 2.4f}, "container_teal");
        glow({20.28f, 1.7f, z}, {0.03f, 0.4f, 1.6f}, CYAN, 3.0f);
    }
    w.box({15.0f, 0.4f, 24.0f}, {4.0f, 0.8f, 0.9f}, "steel");
    glow({7.0f, 3.6f, 27.68f}, {4.0f, 0.7f, 0.05f}, CYAN, 3.0f);
}

void ServersMap::_dock() {
    // The roller doors are painted on the south wall, which stays closed.
    for (float x : {-14.0f, 0.0f, 14.0f}) {
        w.box({x, 2.4f, 27.68f}, {5.6f, 4.8f, 0.06f}, "siding", {}, false);
        // Five slats, centred from 0.6 m up to 4.2 m in steps of 0.9 m, set slightly in front of
        // the door's face.
        for (int i = 0; i < 5; ++i)
            w.box({x, 0.6f + 0.9f * float(i), 27.63f}, {5.6f, 0.06f, 0.06f}, "metal", {}, false);
        w.box({x, 0.15f, 27.6f}, {5.8f, 0.3f, 0.2f}, "hazard", {}, false);
        glow({x, 5.4f, 27.68f}, {0.6f, 0.35f, 0.05f}, AMBER, 4.0f);
        w.box({x, 0.015f, 26.6f}, {5.6f, 0.03f, 2.0f}, "hazard", {}, false);
    }
    _pallet({-9.0f, 0.0f, 26.0f}, 10.0f);
    _pallet({-9.0f, 0.0f, 24.6f}, -5.0f);
    _pallet({9.0f, 0.0f, 26.0f}, -8.0f);
    _pallet({9.4f, 0.0f, 24.4f}, 6.0f);
    w.crate_stack({-5.0f, 0.0f, 18.0f}, 20.0f, false);
    w.crate_stack({4.0f, 0.0f, 19.4f}, -14.0f, true);
}

// ---- cover ----------------------------------------------------------------------------------------

void ServersMap::_cover() {
    // West and east of the atrium.
    _pdu({-16.0f, 0.0f, -3.0f}, 0.0f, GREEN);
    // Turned by 180 so its panel faces north, toward its partner across z 0, whose panel faces
    // south.
    _pdu({-16.0f, 0.0f, 3.0f}, 180.0f, AMBER);
    _reel({-19.0f, 0.0f, 0.0f});
    w.crate_stack({15.0f, 0.0f, -4.0f}, 30.0f, true);
    _pdu({18.0f, 0.0f, 3.0f}, 180.0f, CYAN);
    _reel({19.0f, 0.0f, -1.0f});

    // South-west.
    _pallet({-18.0f, 0.0f, 12.0f}, 15.0f);
    _pallet({-16.5f, 0.0f, 14.5f}, -20.0f);
    _pallet({-19.5f, 0.0f, 16.5f}, 5.0f);
    w.crate_stack({-19.0f, 0.0f, 22.0f}, 15.0f, true);
    _reel({-15.0f, 0.0f, 20.5f});

    // North-east.
    for (float z : {-23.5f, -17.5f}) {
        // These racks run along x, which _rack cannot do, so the body and its strips are placed
        // directly. The strips sit 0.51 m from the centre line, just beyond the faces at 0.5 m.
        w.box({17.0f, 1.2f, z}, {7.0f, 2.4f, 1.0f}, "server_black");
        glow({17.0f, 1.9f, z + 0.51f}, {6.4f, 0.07f, 0.03f}, GREEN, 3.0f);
        glow({17.0f, 1.9f, z - 0.51f}, {6.4f, 0.07f, 0.03f}, CYAN, 3.0f);
    }
    _pdu({13.0f, 0.0f, -12.0f}, 0.0f, AMBER);
    _reel({19.0f, 0.0f, -12.5f});
    w.crate_stack({22.0f, 0.0f, -26.0f}, 0.0f, false);

    // In the aisles and at their ends.
    for (const vec3& p : {vec3(-24.65f, 0.55f, -4.4f), vec3(24.65f, 0.55f, 4.4f), vec3(-24.65f, 0.55f, 13.0f),
                          vec3(24.65f, 0.55f, -13.0f)})
        w.box(p, {1.4f, 1.1f, 2.2f}, "steel");
    for (const vec3& p : {vec3(-26.0f, 1.1f, -27.0f), vec3(-26.0f, 1.1f, 26.9f), vec3(26.0f, 1.1f, -27.0f),
                          vec3(26.0f, 1.1f, 26.9f)})
        w.box(p, {2.4f, 2.2f, 1.0f}, "container_teal");

    // Under the side decks.
    _reel({-34.2f, 0.0f, -12.0f});
    _reel({34.2f, 0.0f, 12.0f});
    _reel({-34.2f, 0.0f, 4.0f});
    w.crate_stack({-34.2f, 0.0f, -20.0f}, 0.0f, false);
    w.crate_stack({32.8f, 0.0f, -18.0f}, 90.0f, false);
    // This crate and the next stand under the south ramps, which climb northward from z 26.5 to
    // 18.5. At this one's south edge, z 22.6, the ramp has risen 3.9 / 8 of WALK; shifted much
    // farther south, the crate would break through the slope.
    w.box({34.6f, 0.6f, 22.0f}, vec3(1.2f), "crate");
    w.box({-34.6f, 0.6f, 21.0f}, vec3(1.2f), "crate");

    // The barriers stand in line with the aisle between the centre racks, 1.4 m from the south
    // pair's ends and 1 m from the north pair's, and break the view along it.
    w.jersey_barrier({0.0f, 0.0f, 9.4f}, 0.0f);
    w.jersey_barrier({0.0f, 0.0f, -9.4f}, 0.0f);
}

// ---- details and lights ---------------------------------------------------------------------------

void ServersMap::_details() {
    // The lines mark the edges of the outer aisles, 0.3 m from the rack faces at x 23.95 and 28.05
    // on either side.
    for (float x : {-27.75f, -24.25f, 24.25f, 27.75f})
        w.box({x, 0.015f, 0.0f}, {0.15f, 0.03f, 52.0f}, "paint_yellow", {}, false);

    // Cable trays along z, then across.
    for (float x : {-26.0f, -16.0f, 16.0f, 26.0f}) {
        w.box({x, 8.2f, 0.0f}, {0.8f, 0.2f, 54.0f}, "metal", {}, false);
        w.box({x, 8.5f, 0.0f}, {0.7f, 0.04f, 54.0f}, "gun", {}, false);
    }
    // The cross trays pass under the long ones: their top is at 7.7 m, the long trays' underside
    // at 8.1 m.
    for (float z : {-15.0f, 15.0f}) w.box({0.0f, 7.6f, z}, {68.0f, 0.2f, 0.7f}, "metal", {}, false);

    // Hangers from the ceiling to the trays.
    for (float x : {-26.0f, -16.0f, 16.0f, 26.0f})
        for (float z : {-24.0f, -18.0f, -6.0f, 6.0f, 18.0f, 24.0f})
            w.box({x, 9.65f, z}, {0.12f, 2.7f, 0.12f}, "gun", {}, false);
    // These hangers are longer than the ones above because the cross trays hang lower: 9.35 +-
    // 1.65 m spans 7.7 to 11.0 m, from the tray's top to the ceiling.
    for (float z : {-15.0f, 15.0f})
        for (float x : {-32.0f, -21.0f, -8.0f, 8.0f, 21.0f, 32.0f})
            w.box({x, 9.35f, z}, {0.12f, 3.3f, 0.12f}, "gun", {}, false);

    // Vents high on the west wall, then the east wall, each under a red strip.
    for (float s : {-1.0f, 1.0f})
        for (float z : {-18.0f, -6.0f, 6.0f, 18.0f}) {
            w.box({35.67f * s, 7.0f, z}, {0.06f, 1.2f, 2.4f}, "metal", {}, false);
            glow({35.66f * s, 9.4f, z}, {0.05f, 0.2f, 2.4f}, RED, 2.5f);
        }

    // Ceiling panels.
    const Color panel(0.8f, 1.0f, 1.0f);
    for (float z : {-18.0f, -6.0f, 6.0f, 18.0f}) {
        glow({-26.0f, 10.96f, z}, {0.4f, 0.06f, 5.0f}, panel, 2.0f);
        glow({26.0f, 10.96f, z}, {0.4f, 0.06f, 5.0f}, panel, 2.0f);
        // Scaling z by 0.6 draws the middle row together: its panels lie at z -10.8, -3.6, 3.6 and
        // 10.8, while those over the aisles are 12 m apart.
        w.box({0.0f, 10.92f, 0.6f * z}, {2.4f, 0.12f, 2.4f}, "metal", {}, false);
    }

    // Wall signs at 8 m: the south wall, the north wall, and the long red one in the north.
    const vec3 sign(4.0f, 1.0f, 0.04f);
    glow({-26.0f, 8.0f, 27.68f}, sign, CYAN, 3.0f);
    glow({0.0f, 8.0f, 27.68f}, sign, Color(1.0f, 1.0f, 1.0f), 3.0f);
    glow({26.0f, 8.0f, 27.68f}, sign, GREEN, 3.0f);
    glow({-26.0f, 8.0f, -27.68f}, sign, CYAN, 3.0f);
    glow({26.0f, 8.0f, -27.68f}, sign, GREEN, 3.0f);
    glow({0.0f, 8.0f, -27.68f}, {8.0f, 0.6f, 0.04f}, RED, 3.0f);
}

void ServersMap::_lights() {
    struct Lamp {
        vec3 pos;
        Color colour;
        float energy, range;
        bool flicker;
    };
    static constexpr Color HALL{0.3f, 0.9f, 1.0f}, MINT{0.5f, 1.0f, 0.7f}, PALE{0.8f, 0.95f, 1.0f};
    static constexpr Lamp LAMPS[] = {
        {{0.0f, 6.5f, 3.6f}, HALL, 2.5f, 20.0f, false},
        {{0.0f, 6.5f, -3.6f}, {0.4f, 0.6f, 1.0f}, 2.0f, 18.0f, false},
        {{0.0f, 3.2f, -23.0f}, {0.75f, 0.9f, 1.0f}, 1.4f, 10.0f, false},
        {{-26.0f, 6.0f, -10.0f}, HALL, 1.6f, 16.0f, false},
        {{-26.0f, 6.0f, 14.0f}, HALL, 1.6f, 16.0f, false},
        {{26.0f, 6.0f, -10.0f}, MINT, 1.6f, 16.0f, false},
        {{26.0f, 6.0f, 14.0f}, MINT, 1.6f, 16.0f, false},
        {{0.0f, 8.0f, 22.0f}, {0.85f, 0.95f, 1.0f}, 1.8f, 18.0f, false},
        {{-17.0f, 6.0f, -14.0f}, RED, 2.0f, 14.0f, true},
        {{17.0f, 6.0f, 17.0f}, HALL, 1.8f, 14.0f, false},
        {{-17.0f, 6.0f, 17.0f}, PALE, 1.2f, 14.0f, false},
        {{17.0f, 6.0f, -17.0f}, PALE, 1.2f, 14.0f, false},
        {{0.0f, 9.5f, -26.0f}, RED, 1.5f, 14.0f, true},
    };
    for (const Lamp& l : LAMPS) {
        engine::OmniLight3D* light = w._light(l.pos, l.colour, l.energy, l.range);
        // The two red lamps also go into the world's flicker list. The list holds plain pointers
        // to the lights, so a light must not be destroyed while it is still listed.
        if (l.flicker) w.flicker_lights.push_back(light);
    }
}

// ---- spawns and look --------------------------------------------------------------------------------

std::vector<vec3> ServersMap::spawns() const {
    // Points are set 0.1 m above the surface they belong to. The last one is on the west side
    // deck, so it takes its height from WALK; its x is the deck's middle, 0.7 m clear of the crate
    // there.
    return {{-26.0f, 0.1f, -10.0f}, {26.0f, 0.1f, -10.0f},       {-26.0f, 0.1f, 22.0f},
            {26.0f, 0.1f, 22.0f},   {0.0f, 0.1f, 24.0f},         {0.0f, 0.1f, -14.0f},
            {17.0f, 0.1f, 0.0f},    {-33.7f, WALK + 0.1f, -5.0f}};
}

// The array index is the team number. Team 1's first four points are inside the control room and
// the last two outside its side walls. Those two are not mirrored, because the racks in the east
// begin at x 13.5 and the cabinets in the west at x -15.
std::array<std::vector<vec3>, 2> ServersMap::team_spawns() const {
    // Team 0 at the loading dock (south), team 1 round the control room (north).
    return {std::vector<vec3>{{0.0f, 0.1f, 24.5f},
                              {-5.0f, 0.1f, 24.5f},
                              {5.0f, 0.1f, 24.5f},
                              {-8.5f, 0.1f, 21.5f},
                              {8.5f, 0.1f, 21.5f},
                              {-16.0f, 0.1f, 25.0f}},
            std::vector<vec3>{{0.0f, 0.1f, -20.5f},
                              {-4.3f, 0.1f, -21.8f},
                              {4.3f, 0.1f, -21.8f},
                              {0.0f, 0.1f, -23.6f},
                              {-12.7f, 0.1f, -23.0f},
                              {12.2f, 0.1f, -23.0f}}};
}

engine::Transform3D ServersMap::player_spawn() const {
    // The same point as the first of team 0, so whatever is placed near z 24.5 has to leave room
    // for both.
    return engine::Transform3D(vec3(0.0f, 0.1f, 24.5f)); // unturned: facing north
}

MapEnvironment ServersMap::environment() const {
    // Fields not set here, such as the sun's direction and the clouds, keep the defaults of
    // MapEnvironment.
    MapEnvironment e;
    e.top_color = Color(0.02f, 0.04f, 0.05f);
    e.mid_color = Color(0.03f, 0.06f, 0.07f);
    e.horizon_color = Color(0.04f, 0.08f, 0.09f);
    e.ground_color = Color(0.02f, 0.03f, 0.04f);
    e.stars = 0.0f;
    e.light_energy = 0.0f; // no sunlight in the hall
    // With the sunlight at zero, this ambient light and the lamps from _lights have to carry the
    // scene, so lowering it darkens the corners the lamps do not reach.
    e.ambient_color = Color(0.45f, 0.72f, 0.8f);
    e.ambient_energy = 1.3f;
    e.ambient_sky = 0.0f;
    e.fog_color = Color(0.05f, 0.1f, 0.12f);
    e.fog_density = 0.006f;
    e.exposure = 1.25f;
    // The reverb pair, far stronger than the outpost's 0.1 and 0.03 or the quarry's 0.15 and 0.05,
    // as suits a closed hall.
    e.room = std::array<float, 2>{0.8f, 0.3f};
    return e;
}

// Hands the caller sole ownership of the new map. It does not call build(), which remains a
// separate step.
std::unique_ptr<MapBase> make_servers_map(World& world) {
    return std::make_unique<ServersMap>(world);
}

} // namespace orvel
