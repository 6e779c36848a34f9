// CityMap: the enterable buildings, their parapets and railings, the vehicles and the street cars.
//
// Sections: building parts (shells, parapets, railings, roof gear); the shop, the café and the
// plank between their roofs; the hotel; the pharmacy; the gas station; the parking deck; vehicles.
#include "engine/core/math.h"
#include "game/world/maps/city_map.h"
#include "game/world/world.h"

#include <algorithm>
#include <cmath>

namespace orvel {

using engine::Color;
using glm::vec3;

namespace {

// Turns an offset in a vehicle's own frame into world directions. Needed where a piece isn't
// placed through _turned_box, which does this turn itself; here that is the bus's glowing sign.
vec3 turned(const vec3& offset, float yaw_deg) {
    return engine::basis_from_euler_degrees({0.0f, yaw_deg, 0.0f}) * offset;
}

// Height above the roof's surface. The thickness below is also baked into literals: callers inset
// centre lines by 0.2, half of it, and shorten the meeting sides by 0.4, so a new thickness means
// changing those numbers too.
constexpr float PARAPET_HEIGHT = 0.9f;
constexpr float PARAPET_THICK = 0.4f;

} // namespace

// ---- building parts ---------------------------------------------------------------------------

void CityMap::_shell(float x0, float z0, float x1, float z1, float h, std::string_view pal,
                     std::initializer_list<SideGaps> gaps, std::string_view roof_pal) {
    // Only the first entry for a side is used, so all openings of one wall go into one entry. A
    // side that isn't listed gets an empty span and a solid wall. The span points into the
    // caller's list, which lives until _shell returns.
    auto side = [&](std::string_view name) -> std::span<const WallGap> {
        for (const SideGaps& g : gaps)
            if (g.side == name) return g.gaps;
        return {};
    };
    // Each wall starts at x0 or z0, so an opening's first number is the distance of its middle
    // from the west end (n, s) or the north end (w, e). The shop's "s" door at 4.5 from x -22 is
    // centred on x -17.5.
    w.wall({x0, 0.0f, z0}, {x1, 0.0f, z0}, h, HOUSE_WALL, pal, side("n"));
    w.wall({x0, 0.0f, z1}, {x1, 0.0f, z1}, h, HOUSE_WALL, pal, side("s"));
    w.wall({x0, 0.0f, z0}, {x0, 0.0f, z1}, h, HOUSE_WALL, pal, side("w"));
    w.wall({x1, 0.0f, z0}, {x1, 0.0f, z1}, h, HOUSE_WALL, pal, side("e"));
    // The slab rests on the walls and overhangs them by 0.3 on each side. The shop, with h 3.8 and
    // x -22 to -10, gets a roof from 3.8 to 4.2 high and x -22.3 to -9.7; its ramp and parapets
    // are written to those figures.
    w.box({(x0 + x1) / 2.0f, h + 0.2f, (z0 + z1) / 2.0f}, {x1 - x0 + 0.6f, 0.4f, z1 - z0 + 0.6f}, roof_pal);
}

// Walks a cursor from lo to hi and keeps what lies between the openings. The shop's north side,
// -22.3 to -9.7 with a cut from -15.7 to -12.3, gives [-22.3, -15.7] and [-12.3, -9.7]. Without
// cuts the result is the whole length, if it exceeds MIN_PARAPET.
std::vector<CityMap::Span> CityMap::parapet_segments(float lo, float hi, std::span<const Span> cuts) {
    std::vector<Span> sorted(cuts.begin(), cuts.end());
    // The walk below needs the cuts in ascending order of their starts, while callers may list
    // them in any order. The sort works on a copy because the span is read-only.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Span& a, const Span& b) { return a[0] < b[0]; });
    std::vector<Span> out;
    float cursor = lo;
    for (const Span& c : sorted) {
        // The difference is negative when a cut begins inside an earlier one or before lo, so the
        // same test that drops slivers also drops these.
        if (c[0] - cursor > MIN_PARAPET) out.push_back({cursor, c[0]});
        // Overlapping cuts must not move the cursor back into an opening already made.
        cursor = std::max(cursor, c[1]);
    }
    // A last cut that reaches hi or passes it leaves nothing here, so an opening may run right to
    // the corner.
    if (hi - cursor > MIN_PARAPET) out.push_back({cursor, hi});
    return out;
}

// lo, hi and the cuts are world coordinates along the running axis, x or z; fixed is the centre
// line on the other axis. y is the surface the parapet stands on, not its middle.
void CityMap::_para(bool along_x, float fixed, float lo, float hi, float y, std::string_view pal,
                    std::span<const Span> cuts) {
    for (const Span& s : parapet_segments(lo, hi, cuts)) {
        const float mid = (s[0] + s[1]) / 2.0f, length = s[1] - s[0];
        const float cy = y + PARAPET_HEIGHT / 2.0f;
        if (along_x)
            w.box({mid, cy, fixed}, {length, PARAPET_HEIGHT, PARAPET_THICK}, pal);
        else
            w.box({fixed, cy, mid}, {PARAPET_THICK, PARAPET_HEIGHT, length}, pal);
    }
}

// The rectangle is the roof slab's outer edge, overhang included, not the walls'. Cuts are world x
// for "n" and "s" and world z for "w" and "e", unlike wall openings, which are distances from the
// wall's start.
void CityMap::_parapets(float x0, float x1, float z0, float z1, float y,
                        std::initializer_list<SideCuts> cuts) {
    auto side = [&](std::string_view name) -> std::span<const Span> {
        for (const SideCuts& c : cuts)
            if (c.side == name) return c.cuts;
        return {};
    };
    // Insetting the centre line by half the thickness puts the outer face flush with the slab's
    // edge.
    _para(true, z0 + 0.2f, x0, x1, y, "concrete", side("n"));
    _para(true, z1 - 0.2f, x0, x1, y, "concrete", side("s"));
    // The west and east pieces stop at the inner faces of the north and south ones, which own the
    // corners, so no two solid boxes overlap there. On the shop they run from z -20.9 to -10.1.
    _para(false, x0 + 0.2f, z0 + 0.4f, z1 - 0.4f, y, "concrete", side("w"));
    _para(false, x1 - 0.2f, z0 + 0.4f, z1 - 0.4f, y, "concrete", side("e"));
}

// Rounds the number of 2 m bays up, then adds the closing post. 9.8 m gives 5 bays and 6 posts,
// 1.96 m apart; however short the railing, it has two posts.
int CityMap::rail_posts(float length) {
    return std::max(1, int(std::ceil(length / 2.0f))) + 1;
}

// a and b lie on the floor the railing stands on and must be equally high: the top bar is only
// turned about y, so it can't follow a slope.
void CityMap::_rail(const vec3& a, const vec3& b, float h) {
    const vec3 d = b - a;
    const float length = glm::length(d);
    // Every railing builds its own posts, so two railings meeting at a corner both stand one there.
    const int n = rail_posts(length) - 1;
    // n counts bays, at least 1, so the division is defined and the last post lands exactly on b.
    for (int i = 0; i <= n; ++i)
        w.box(a + d * (float(i) / float(n)) + vec3(0.0f, h / 2.0f, 0.0f), {0.1f, h, 0.1f}, "metal");
    // The bar is long on its local x, and a yaw turns +x toward -z, hence the minus sign. A
    // railing running toward +z gets yaw -90.
    const float yaw = engine::rad_to_deg(std::atan2(-d.z, d.x));
    w.box((a + b) * 0.5f + vec3(0.0f, h - 0.04f, 0.0f), {length, 0.08f, 0.08f}, "metal", {0.0f, yaw, 0.0f});
}

// p is the point on the roof under the middle of the box; half the height is added so the gear
// stands on the surface.
void CityMap::_rooftop_gear(const vec3& p, const vec3& size) {
    w.box(p + vec3(0.0f, size.y / 2.0f, 0.0f), size, "concrete_dark");
}

// ---- the shop, the café and the plank -----------------------------------------------------------

void CityMap::_shop() {
    _shell(-22.0f, -21.0f, -10.0f, -10.0f, 3.8f, "plaster",
           {{"n", {{2.5f, 2.4f, 0.0f, 2.7f}}},
            {"s", {{4.5f, 2.6f, 0.0f, 2.7f}, {1.2f, 1.4f, 0.9f, 2.2f}, {9.0f, 2.6f, 0.9f, 2.4f}}},
            {"w", {{3.0f, 1.4f, 0.9f, 2.2f}, {8.0f, 1.4f, 0.9f, 2.2f}}},
            {"e", {{7.5f, 2.4f, 0.0f, 2.7f}, {3.0f, 1.6f, 0.9f, 2.2f}}}},
           "roof_tar");
    _flat(-21.8f, -10.2f, -20.8f, -10.2f, 0.0f, "tile");
    // The back room north of the partition.
    const WallGap partition_door[] = {{8.0f, 2.4f, 0.0f, 2.7f}};
    // Openings count from the partition's west end at x -22, so this doorway is centred on x -14
    // and spans -15.2 to -12.8.
    w.wall({-22.0f, 0.0f, -17.0f}, {-10.0f, 0.0f, -17.0f}, 3.8f, 0.4f, "plaster_warm", partition_door);

    w.box({-18.9f, 0.5f, -14.5f}, {5.4f, 1.0f, 0.8f}, "wood"); // counter
    w.box({-17.6f, 1.2f, -14.5f}, {0.5f, 0.4f, 0.4f}, "gun");  // till
    w.box({-14.5f, 0.9f, -12.2f}, {3.0f, 1.8f, 0.6f}, "wood"); // shelf
    w.box({-21.2f, 0.9f, -12.0f}, {0.6f, 1.8f, 3.0f}, "wood"); // wall shelf
    // The goods strips stand slightly proud of the shelf's two long faces. They are not solid, so
    // the shelf's own box alone stops players and shots.
    w.box({-14.5f, 1.4f, -11.88f}, {2.8f, 0.3f, 0.05f}, "cloth_red", vec3(0.0f), false);
    w.box({-14.5f, 0.8f, -12.52f}, {2.8f, 0.3f, 0.05f}, "cloth_green", vec3(0.0f), false);
    _crate(-11.0f, -19.8f, 8.0f);
    w.box({-21.4f, 0.95f, -19.0f}, {0.6f, 1.9f, 2.4f}, "crate");

    w._light({-16.0f, 3.2f, -15.5f}, WARM, 1.0f, 10.0f);
    glow({-17.5f, 3.25f, -9.73f}, {2.6f, 0.5f, 0.12f}, Color(1.0f, 0.25f, 0.55f), 3.0f);
    glow({-11.0f, 3.25f, -9.73f}, {1.0f, 0.5f, 0.12f}, Color(0.5f, 1.0f, 0.9f), 2.5f);

    // Up from the north yard onto the roof, through the north parapet's cut.
    w.ramp({-14.0f, 0.0f, -31.0f}, {-14.0f, 4.2f, -21.3f}, 2.4f, "metal");
    // Both cuts are wider than what passes through them: 3.4 m for the 2.4 m ramp at x -14, and z
    // -17 to -14 for the 2 m plank of _roof_bridge. Moving either means moving its cut as well.
    _parapets(-22.3f, -9.7f, -21.3f, -9.7f, 4.2f, {{"n", {{-15.7f, -12.3f}}}, {"w", {{-17.0f, -14.0f}}}});
    _rooftop_gear({-19.0f, 4.2f, -12.5f}, {1.6f, 1.0f, 1.6f});
    _rooftop_gear({-11.8f, 4.2f, -18.5f}, {1.4f, 1.2f, 1.4f});
    _rooftop_gear({-17.5f, 4.2f, -19.2f}, {2.2f, 0.9f, 1.0f});
    w.crate_stack({-13.0f, 4.2f, -12.0f}, 10.0f, false);
}

void CityMap::_cafe() {
    _shell(-37.0f, -21.0f, -26.0f, -10.0f, 3.8f, "plaster_warm",
           {{"n", {{8.0f, 2.4f, 0.0f, 2.7f}}},
            {"s", {{5.5f, 3.0f, 0.0f, 2.8f}, {1.7f, 1.6f, 0.9f, 2.3f}, {9.3f, 2.2f, 0.9f, 2.3f}}},
            {"w", {{3.0f, 1.6f, 0.9f, 2.2f}, {8.0f, 1.6f, 0.9f, 2.2f}}},
            {"e", {{7.0f, 2.4f, 0.0f, 2.7f}, {2.5f, 1.6f, 0.9f, 2.2f}}}},
           "roof_tar");
    _flat(-36.8f, -26.2f, -20.8f, -10.2f, 0.0f, "wood_floor");
    w.box({-34.0f, 0.55f, -18.5f}, {6.0f, 1.1f, 0.8f}, "wood");  // bar counter
    w.box({-34.0f, 1.0f, -20.55f}, {5.0f, 2.0f, 0.5f}, "crate"); // back shelf
    for (const auto& [x, z] : {std::pair{-35.0f, -13.5f}, {-28.5f, -12.4f}, {-28.6f, -16.8f}})
        w.box({x, 0.4f, z}, {1.1f, 0.8f, 1.1f}, "wood");
    w._light({-31.5f, 3.2f, -15.5f}, WARM, 1.0f, 10.0f);
    glow({-31.5f, 3.25f, -9.73f}, {3.4f, 0.5f, 0.12f}, Color(0.35f, 0.9f, 1.0f), 3.0f);

    // The terrace, open toward the street between x -34 and -30.
    _rail({-37.2f, 0.0f, -6.8f}, {-34.0f, 0.0f, -6.8f});
    // Leaves a 4 m opening in front of the south door, which is centred on x -31.5. The two side
    // railings below run back to z -9.7, the edge of the roof's overhang.
    _rail({-30.0f, 0.0f, -6.8f}, {-25.8f, 0.0f, -6.8f});
    _rail({-37.2f, 0.0f, -9.7f}, {-37.2f, 0.0f, -6.8f});
    _rail({-25.8f, 0.0f, -9.7f}, {-25.8f, 0.0f, -6.8f});
    for (float tx : {-35.3f, -27.5f}) {
        w.box({tx, 0.4f, -8.3f}, {1.0f, 0.8f, 1.0f}, "wood");
        _crate(tx - 1.0f, -8.3f, 0.0f, 0.5f);
        _crate(tx + 1.0f, -8.3f, 0.0f, 0.5f);
    }

    // The roof, reached only over the plank from the shop's.
    _parapets(-37.3f, -25.7f, -21.3f, -9.7f, 4.2f, {{"e", {{-17.0f, -14.0f}}}});
    _rooftop_gear({-33.0f, 4.2f, -16.0f}, {1.8f, 1.0f, 1.8f});
    _rooftop_gear({-30.0f, 4.2f, -19.5f}, {1.4f, 1.3f, 1.4f});
    w.crate_stack({-35.5f, 4.2f, -12.0f}, -10.0f, false);

    // The yard behind and beside it.
    _dumpster(-22.75f, -14.5f, 90.0f);
    _crate(-25.0f, -19.5f, 20.0f);
    w.container({-26.0f, 0.0f, -26.5f}, 90.0f, "container_teal");
    // From here on some props stand behind the shop rather than the café. The shop's ramp has its
    // foot at x -14, z -31, so anything moved in this yard has to leave that approach open.
    w.crate_stack({-17.5f, 0.0f, -35.5f}, 5.0f, true);
    // Barrel colours come from the global generator in build order, so adding, removing or
    // reordering clusters here, in _hotel or in _parking changes the colours of the later ones.
    w.barrel_cluster({-22.0f, 0.0f, -37.0f});
    _dumpster(-10.5f, -36.0f, 0.0f);
    _dumpster(-37.0f, -28.0f, 0.0f);
}

// The plank spans x -26.2 to -21.8 and so reaches 0.5 m over each roof slab, whose overhangs end
// at -25.7 and -22.3. Its top is at 4.22, 2 cm above the roofs, which keeps the overlapping
// surfaces from coinciding.
void CityMap::_roof_bridge() {
    // Across the 4 m between the café's roof and the shop's, through both parapets' cuts.
    w.box({-24.0f, 4.07f, -15.5f}, {4.4f, 0.3f, 2.0f}, "metal");
}

// ---- the hotel --------------------------------------------------------------------------------

void CityMap::_hotel() {
    // Openings 4.4 to 5.8 m up are the upper storey's windows.
    _shell(10.0f, -23.0f, 26.0f, -10.0f, 7.0f, "plaster",
           {{"n", {{11.0f, 2.4f, 0.0f, 2.7f}, {3.0f, 1.4f, 4.4f, 5.8f}, {7.0f, 1.4f, 4.4f, 5.8f}}},
            {"s",
             {{6.0f, 3.0f, 0.0f, 2.8f},
              {2.0f, 1.6f, 0.9f, 2.3f},
              {15.4f, 1.6f, 0.9f, 2.3f},
              {9.6f, 1.4f, 4.4f, 5.8f},
              {12.5f, 2.6f, 3.6f, 6.4f}}},
            {"w",
             {{9.0f, 3.0f, 0.0f, 2.8f},
              {3.5f, 1.8f, 0.9f, 2.3f},
              {6.0f, 1.6f, 0.9f, 2.3f},
              {12.0f, 1.2f, 4.4f, 5.8f}}},
            {"e", {{3.0f, 1.6f, 0.9f, 2.3f}, {8.0f, 1.6f, 0.9f, 2.3f}, {5.5f, 1.6f, 4.4f, 5.8f}}}});
    _flat(10.2f, 25.8f, -22.8f, -10.2f, 0.0f, "marble");

    // The gallery along the east half, reached by the ramp along the north wall.
    w.box({22.4f, 3.45f, -16.4f}, {6.8f, 0.3f, 12.8f}, "carpet_red");
    // Ends at x 19 and 3.6 m up, exactly the gallery's west edge and top surface.
    w.ramp({10.9f, 0.0f, -21.6f}, {19.0f, 3.6f, -21.6f}, 2.2f, "metal");
    // Starts at z -20.3, just past the ramp's south side at -20.5, so the way from ramp to gallery
    // stays open.
    _rail({19.15f, 3.6f, -20.3f}, {19.15f, 3.6f, -10.5f});

    // The balcony outside the balcony door, level with the gallery.
    w.box({22.5f, 3.45f, -8.35f}, {5.8f, 0.3f, 3.1f}, "concrete");
    // The railings close the balcony's three open sides. The fourth is the hotel's wall, whose 2.6
    // m opening centred on x 22.5 starts at 3.6, level with both floors, so there is no step.
    _rail({19.7f, 3.6f, -6.95f}, {25.3f, 3.6f, -6.95f});
    _rail({19.7f, 3.6f, -9.8f}, {19.7f, 3.6f, -6.95f});
    _rail({25.3f, 3.6f, -9.8f}, {25.3f, 3.6f, -6.95f});

    w.box({14.0f, 0.55f, -18.0f}, {4.0f, 1.1f, 1.0f}, "marble");   // reception desk
    w.box({12.5f, 0.4f, -11.2f}, {2.4f, 0.8f, 0.9f}, "cloth_red"); // sofa
    w.box({15.5f, 3.5f, -15.0f}, {0.8f, 7.0f, 0.8f}, "marble");    // column
    // Gallery furniture is placed from the floor at 3.6: half of 0.9 more gives the centre at
    // 4.05.
    w.box({21.5f, 4.05f, -19.0f}, {2.4f, 0.9f, 1.0f}, "wood");     // on the gallery
    w.box({24.0f, 4.05f, -14.5f}, {1.0f, 0.9f, 2.4f}, "wood");

    w._light({14.0f, 5.5f, -16.0f}, WARM, 1.3f, 12.0f);
    w._light({22.4f, 5.9f, -16.0f}, Color(1.0f, 0.75f, 0.5f), 1.1f, 10.0f);
    // Centred over the south door at x 16. It ends at x 18, short of the balcony, which begins at
    // 19.6 and lies at the same height.
    glow({16.0f, 3.4f, -9.73f}, {4.0f, 0.6f, 0.12f}, Color(1.0f, 0.8f, 0.3f), 3.2f);

    // The service yard to the north.
    _dumpster(21.0f, -25.0f, 0.0f);
    _dumpster(29.2f, -15.0f, 90.0f);
    _crate(27.0f, -12.0f, 15.0f);
    w.container({14.0f, 0.0f, -33.0f}, 0.0f, "container_red");
    // Its base at 2.6 is the height of one container, so it rests on the red one.
    w.container({14.0f, 2.6f, -33.0f}, 0.0f, "siding");
    w.container({26.0f, 0.0f, -35.0f}, 90.0f, "container_teal");
    w.crate_stack({19.0f, 0.0f, -27.5f}, 15.0f, true);
    w.barrel_cluster({28.0f, 0.0f, -26.0f});
    w.jersey_barrier({13.0f, 0.0f, -26.5f}, 90.0f);
    _car(22.0f, -31.0f, 80.0f, "car_white");

    // A billboard against the north wall.
    w.box({18.5f, 2.5f, -38.8f}, {0.5f, 5.0f, 0.5f}, "metal");
    w.box({25.5f, 2.5f, -38.8f}, {0.5f, 5.0f, 0.5f}, "metal");
    w.box({22.0f, 6.8f, -38.6f}, {9.0f, 3.6f, 0.5f}, "concrete_dark");
    // The panel's front is at z -38.35; this pane comes out to -38.27 and the next to -38.21, so
    // each shows in front of the one behind it.
    glow({22.0f, 6.8f, -38.32f}, {8.4f, 3.0f, 0.1f}, Color(1.0f, 0.45f, 0.6f), 2.2f);
    glow({22.0f, 6.8f, -38.26f}, {5.0f, 1.2f, 0.1f}, Color(1.0f, 0.9f, 0.7f), 2.6f);
}

// ---- the pharmacy -----------------------------------------------------------------------------

void CityMap::_pharmacy() {
    // The ramp and parapets below count on a roof surface at 4.2 that overhangs this footprint by
    // 0.3. A change to the footprint or wall height has to be carried into them.
    house(10.0f, 10.0f, 22.0f, 21.0f, 3.8f, "plaster_warm", {"n", "w"}, true, "roof_tar");
    _flat(10.2f, 21.8f, 10.2f, 20.8f, 0.0f, "tile_white");
    w.box({18.7f, 0.5f, 19.0f}, {3.0f, 1.0f, 0.8f}, "wood"); // counter
    w.box({21.4f, 0.9f, 13.0f}, {0.6f, 1.8f, 4.0f}, "wood"); // shelf along the east wall
    w.box({14.0f, 0.9f, 19.4f}, {3.5f, 1.8f, 0.6f}, "wood"); // shelf
    glow({16.0f, 3.55f, 15.5f}, {3.0f, 0.08f, 1.2f}, WARM, 2.6f);
    glow({16.0f, 3.25f, 9.73f}, {2.4f, 0.5f, 0.12f}, Color(0.25f, 1.0f, 0.5f), 3.0f);

    // Up from the south onto the roof, through the south parapet's cut.
    w.ramp({16.0f, 0.0f, 31.2f}, {16.0f, 4.2f, 21.3f}, 2.4f, "metal");
    // The cut leaves only 0.2 m on either side of the 2.4 m ramp.
    _parapets(9.7f, 22.3f, 9.7f, 21.3f, 4.2f, {{"s", {{14.6f, 17.4f}}}});
    _rooftop_gear({12.0f, 4.2f, 13.0f}, {1.4f, 1.0f, 1.4f});
    _rooftop_gear({20.0f, 4.2f, 17.5f}, {1.6f, 1.2f, 1.6f});
    w.crate_stack({17.5f, 4.2f, 12.5f}, 20.0f, false);

    w.container({12.0f, 0.0f, 34.0f}, 0.0f, "container_teal");
    w.crate_stack({22.0f, 0.0f, 26.0f}, 10.0f, false);
    _dumpster(24.0f, 36.5f, 0.0f);
    _car(25.5f, 31.0f, 20.0f, "car_blue");
}

// ---- the gas station --------------------------------------------------------------------------

void CityMap::_gas_station() {
    _flat(25.0f, 47.6f, 12.0f, 26.0f, 0.0f, "concrete_dark");

    // The canopy on four pillars, lit from beneath.
    for (float x : {28.0f, 38.0f})
        for (float z : {15.0f, 23.0f}) w.box({x, 2.3f, z}, {0.6f, 4.6f, 0.6f}, "concrete");
    // The underside is at 4.6, the height of the pillars. The light strips end 5 mm below it, so
    // they don't share its surface.
    w.box({33.0f, 4.8f, 19.0f}, {14.0f, 0.4f, 12.0f}, "metal");
    const Color strip(1.0f, 0.95f, 0.8f);
    glow({33.0f, 4.57f, 16.5f}, {10.0f, 0.05f, 0.5f}, strip, 3.0f);
    glow({33.0f, 4.57f, 21.5f}, {10.0f, 0.05f, 0.5f}, strip, 3.0f);
    w.box({33.0f, 4.8f, 12.78f}, {14.0f, 0.5f, 0.06f}, "accent", vec3(0.0f), false);
    w._light({33.0f, 4.2f, 19.0f}, Color(1.0f, 0.92f, 0.75f), 1.6f, 12.0f);

    // Two pump islands, each pump's display on the island's outer end.
    for (float x : {30.0f, 36.0f}) {
        _flat(x - 0.6f, x + 0.6f, 15.0f, 23.0f, 0.0f, "concrete", 0.15f);
        for (float z : {17.2f, 20.8f}) {
            // Spans 0.15 to 1.65 in height: the pump's foot is at the thickness given to the
            // island.
            w.box({x, 0.9f, z}, {0.8f, 1.5f, 0.6f}, "car_red");
            // z 19 is the middle of the island. The pump at 17.2 gets its display at 16.87 and the
            // one at 20.8 at 21.13, each just outside the pump's end face.
            const float display_z = z < 19.0f ? z - 0.33f : z + 0.33f;
            glow({x, 1.25f, display_z}, {0.5f, 0.3f, 0.05f}, Color(0.6f, 1.0f, 0.7f), 2.5f);
        }
    }
    _car(33.0f, 19.0f, 0.0f, "car_yellow");

    // The kiosk.
    house(41.0f, 14.0f, 46.6f, 22.0f, 3.4f, "plaster", {"w"}, true, "roof");
    _flat(41.2f, 46.4f, 14.2f, 21.8f, 0.0f, "tile_white");
    w.box({44.5f, 0.5f, 18.0f}, {0.8f, 1.0f, 3.0f}, "wood");
    glow({40.73f, 3.0f, 18.0f}, {0.12f, 0.5f, 4.0f}, Color(1.0f, 0.3f, 0.3f), 2.8f);
}

// ---- the parking deck -------------------------------------------------------------------------

void CityMap::_parking() {
    // The deck, 3.5 m up on nine pillars, 3.2 m clear beneath.
    w.box({-37.8f, 3.35f, 26.8f}, {19.6f, 0.3f, 25.6f}, "concrete_dark");
    // The pillars are 3.2 m high and meet the deck's underside. Its top is at 3.5, the height used
    // for everything placed on it below.
    for (float x : {-44.0f, -37.0f, -31.0f})
        for (float z : {19.0f, 24.0f, 35.0f}) w.box({x, 1.6f, z}, {0.8f, 3.2f, 0.8f}, "concrete");
    // Lands on the deck's east edge at x -28, covering z 28 to 32; ramp_cut opens the east parapet
    // 0.4 m further on each side.
    w.ramp({-19.0f, 0.0f, 30.0f}, {-28.0f, 3.5f, 30.0f}, 4.0f, "concrete_dark");

    // Parapets on the open edges; the west and south edges meet the outer walls.
    const Span ramp_cut[] = {{27.6f, 32.4f}};
    _para(true, 14.2f, -47.6f, -28.0f, 3.5f, "concrete", {});
    // Starts at 14.4, the inner face of the north parapet. The cut leaves two pieces, z 14.4 to
    // 27.6 and 32.4 to 39.6.
    _para(false, -28.2f, 14.4f, 39.6f, 3.5f, "concrete", ramp_cut);

    w._light({-36.0f, 2.9f, 26.0f}, Color(1.0f, 0.85f, 0.55f), 1.0f, 12.0f);
    glow({-37.0f, 3.12f, 28.5f}, {8.0f, 0.05f, 0.4f}, Color(1.0f, 0.95f, 0.8f), 2.5f);
    glow({-28.15f, 5.4f, 22.0f}, {0.1f, 1.2f, 1.2f}, Color(0.3f, 0.6f, 1.0f), 3.0f);

    _car(-40.5f, 21.5f, 0.0f, "car_red");
    _car(-34.0f, 29.0f, 0.0f, "car_white");
    _car(-44.0f, 29.0f, 0.0f, "car_black");
    // The last argument lifts a car onto the deck; the three cars above, without it, stand on the
    // ground beneath.
    _car(-44.0f, 20.0f, 90.0f, "car_blue", 3.5f);
    _car(-36.0f, 33.0f, 0.0f, "car_yellow", 3.5f);
    _car(-31.0f, 18.0f, 90.0f, "car_white", 3.5f);

    w.jersey_barrier({-39.0f, 3.5f, 25.0f}, 0.0f);
    w.jersey_barrier({-39.0f, 3.5f, 28.0f}, 0.0f);
    w.crate_stack({-45.0f, 3.5f, 36.0f}, 10.0f, false);

    w.crate_stack({-14.0f, 0.0f, 26.0f}, 10.0f, false);
    _dumpster(-12.0f, 36.0f, 0.0f);
    _car(-23.0f, 36.5f, 90.0f, "car_white");
    w.barrel_cluster({-25.0f, 0.0f, 24.0f});
}

// ---- vehicles ---------------------------------------------------------------------------------

void CityMap::_car(float x, float z, float yaw, std::string_view pal, float y) {
    // The point is on the surface under the car's middle. Local -z is the front, so yaw 0 faces
    // north and yaw 90 faces west.
    const vec3 at(x, y, z);
    // Body and cabin are the only solid parts: 0.1 to 0.8 high, then 0.8 to 1.45, with no gap
    // between them.
    _turned_box(at, yaw, {0.0f, 0.45f, 0.0f}, {1.9f, 0.7f, 4.3f}, pal);
    _turned_box(at, yaw, {0.0f, 1.125f, -0.2f}, {1.7f, 0.65f, 2.4f}, pal);
    // Two crossed glass boxes make all the windows. This one is 4 cm wider than the cabin but
    // shorter, so it shows only at the sides; the next is longer but narrower and shows only at
    // front and rear.
    _turned_box(at, yaw, {0.0f, 1.15f, -0.2f}, {1.74f, 0.32f, 2.0f}, "glass_dark", false);
    _turned_box(at, yaw, {0.0f, 1.15f, -0.2f}, {1.5f, 0.32f, 2.44f}, "glass_dark", false);
    _turned_box(at, yaw, {-0.97f, 0.25f, 0.0f}, {0.22f, 0.5f, 3.4f}, "car_black", false);
    _turned_box(at, yaw, {0.97f, 0.25f, 0.0f}, {0.22f, 0.5f, 3.4f}, "car_black", false);
}

void CityMap::_van(float x, float z, float yaw, std::string_view pal) {
    const vec3 at(x, 0.0f, z);
    _turned_box(at, yaw, {0.0f, 0.95f, 0.0f}, {2.1f, 1.7f, 5.0f}, pal);
    _turned_box(at, yaw, {0.0f, 1.3f, -2.52f}, {1.8f, 0.55f, 0.06f}, "glass_dark", false);
    // sx holds both the side and the offset, so one body serves left and right. The dark wheel
    // strips reach past the solid body but have no collision.
    for (float sx : {-1.07f, 1.07f}) {
        _turned_box(at, yaw, {sx, 1.4f, -1.2f}, {0.06f, 0.4f, 1.2f}, "glass_dark", false);
        _turned_box(at, yaw, {0.99f * sx, 0.25f, 0.0f}, {0.22f, 0.5f, 3.8f}, "car_black", false);
    }
}

void CityMap::_bus(float x, float z, float yaw) {
    const vec3 at(x, 0.0f, z);
    _turned_box(at, yaw, {0.0f, 1.55f, 0.0f}, {2.6f, 2.9f, 11.0f}, "car_white");
    // Wider than the body by 2 cm a side and shorter than it, so the stripe shows along the flanks
    // and not at the ends.
    _turned_box(at, yaw, {0.0f, 1.0f, 0.0f}, {2.64f, 0.35f, 10.8f}, "car_blue", false);
    for (float sx : {-1.31f, 1.31f}) {
        _turned_box(at, yaw, {sx, 2.2f, 0.0f}, {0.06f, 0.8f, 9.6f}, "glass_dark", false);
        _turned_box(at, yaw, {0.98f * sx, 0.35f, 0.0f}, {0.3f, 0.7f, 8.6f}, "car_black", false);
    }
    _turned_box(at, yaw, {0.0f, 2.3f, -5.52f}, {2.2f, 0.9f, 0.06f}, "glass_dark", false);
    // glow takes a world position, so the offset is turned here and the yaw passed again to turn
    // the sign itself. For the bus at (-26, 4.1) with yaw 90 the sign lands at x -31.53, z 4.1, on
    // its west end.
    glow(at + turned({0.0f, 3.0f, -5.53f}, yaw), {1.6f, 0.25f, 0.05f}, Color(1.0f, 0.7f, 0.2f), 3.0f,
         {0.0f, yaw, 0.0f});
}

// Yaw 90 lays a vehicle along the west and east streets, 0 along the north and south ones.
// Positions are fixed and every body is solid, so moving one changes cover and passages.
void CityMap::_cars() {
    // The west and east streets.
    _car(-39.5f, -4.7f, 90.0f, "car_red");
    _van(-30.0f, -4.7f, 90.0f, "car_white");
    _car(-36.0f, 4.8f, 90.0f, "car_yellow");
    _bus(-26.0f, 4.1f, 90.0f);
    _car(-14.0f, -4.7f, 90.0f, "car_blue");
    // The slightly skewed cars stand near the street's middle, between the parked rows. At yaw 80
    // this one covers about z -2.5 to 0.1, while the row beside it ends at -3.75.
    _car(-19.0f, -1.2f, 80.0f, "car_black");
    _car(13.5f, 4.8f, 90.0f, "car_black");
    _car(19.0f, -4.7f, 90.0f, "car_white");
    _car(18.0f, 1.2f, 95.0f, "car_yellow");
    w.truck({30.0f, 0.0f, -3.8f}, 90.0f);
    _car(36.0f, 4.8f, 90.0f, "car_blue");
    _car(42.0f, 4.8f, 90.0f, "car_red");
    // The north and south streets.
    _car(-4.8f, -16.0f, 0.0f, "car_white");
    _van(4.8f, -24.0f, 0.0f, "car_blue");
    _car(-4.8f, -33.0f, 0.0f, "car_red");
    _car(1.2f, -29.0f, 15.0f, "car_black");
    _car(4.8f, 15.0f, 0.0f, "car_yellow");
    _car(-4.8f, 22.0f, 0.0f, "car_black");
    _van(4.8f, 29.0f, 0.0f, "car_white");
    _car(-4.8f, 35.0f, 0.0f, "car_blue");
    _car(-1.3f, 26.0f, -10.0f, "car_red");
    // A roadblock across the north street.
    w.jersey_barrier({-3.2f, 0.0f, -35.5f}, 0.0f);
    w.jersey_barrier({3.2f, 0.0f, -35.5f}, 0.0f);
}

} // namespace orvel
