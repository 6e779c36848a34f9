// The station's rows in the map harness.
#include "tests/game/world/maps/map_harness.h"

namespace {

using glm::vec3;
using map_harness::AllowedOverlap;

// A carriage centred at x cx between its track (z 4 side) and its platform (z 8 side): the end
// walls stand across the long walls' ends, and the roof rests 5 cm down on every wall piece that
// reaches the walls' top. Offsets along x from cx, heights as built.
void carriage(std::vector<AllowedOverlap>& out, float cx, float side) {
    const float zi = 4.0f * side, zo = 8.0f * side;
    const vec3 roof(cx, 4.5f, 6.0f * side);
    // The long walls' full-height pieces and lintels: track side with its windows, platform side
    // with its doors.
    const vec3 track[] = {{-8.4f, 2.7f, zi}, {-6.5f, 3.9f, zi}, {-3.25f, 2.7f, zi}, {0.0f, 3.9f, zi},
                          {3.25f, 2.7f, zi}, {6.5f, 3.9f, zi},  {8.4f, 2.7f, zi}};
    const vec3 platform[] = {{-8.225f, 2.7f, zo}, {-6.0f, 3.95f, zo}, {-3.0f, 2.7f, zo}, {0.0f, 3.95f, zo},
                             {3.0f, 2.7f, zo},    {6.0f, 3.95f, zo},  {8.225f, 2.7f, zo}};
    const vec3 ends[] = {{-9.5f, 2.7f, zi + 0.7f * side}, {-9.5f, 3.85f, 6.0f * side},
                         {-9.5f, 2.7f, zo - 0.7f * side}, {9.5f, 2.7f, zi + 0.7f * side},
                         {9.5f, 3.85f, 6.0f * side},      {9.5f, 2.7f, zo - 0.7f * side}};
    const vec3 at(cx, 0.0f, 0.0f);
    for (const vec3& p : track) out.push_back({roof, at + p, "a carriage's roof on its track-side wall"});
    for (const vec3& p : platform)
        out.push_back({roof, at + p, "a carriage's roof on its platform-side wall"});
    for (const vec3& p : ends) out.push_back({roof, at + p, "a carriage's roof on an end wall"});
    for (float s : {-1.0f, 1.0f}) {
        out.push_back({at + track[s < 0.0f ? 0 : 6], at + ends[s < 0.0f ? 0 : 3], "a carriage's corner"});
        out.push_back({at + platform[s < 0.0f ? 0 : 6], at + ends[s < 0.0f ? 2 : 5], "a carriage's corner"});
    }
}

} // namespace

MAP_EXPECTATION(station) {
    map_harness::MapExpectation e;
    e.id = "station";
    e.digest = 0x2e1bedd4fe27b2ddull;
    e.area = {{-49.7f, -13.7f}, {43.7f, 13.7f}}; // the hall's inner faces, and the tunnels to their end wall
    e.omni = 9;
    e.spot = 0;
    e.flicker = 3;
    e.glows = 32; // 27 on the ceiling, one in each carriage, the concourse sign
    e.global_words = 0;

    // The ramps along the platforms' edges reach platform height beside the platform, not before it.
    e.side_landings = {{{20.0f, 1.0f, -7.0f}, "the ramp along the north platform's edge"},
                       {{-20.0f, 1.0f, 7.0f}, "the ramp along the south platform's edge"}};

    carriage(e.overlaps, 2.0f, 1.0f);
    carriage(e.overlaps, 23.0f, 1.0f);
    carriage(e.overlaps, -17.0f, -1.0f);
    carriage(e.overlaps, 4.0f, -1.0f);

    const AllowedOverlap listed[] = {
        // Ramps: the slab starts 0.15 m before its foot, inside the floor, and its lower edge at the
        // top runs under the platform it meets.
        {{-3.0f, -0.5f, 0.0f}, {-33.508f, 0.287f, -10.85f}, "the north concourse ramp's foot in the floor"},
        {{-3.0f, -0.5f, 0.0f}, {-33.508f, 0.287f, 10.85f}, "the south concourse ramp's foot in the floor"},
        {{-3.0f, -0.5f, 0.0f}, {24.05f, 0.292f, -7.0f}, "the north edge ramp's foot in the floor"},
        {{-3.0f, -0.5f, 0.0f}, {-24.05f, 0.292f, 7.0f}, "the south edge ramp's foot in the floor"},
        {{0.0f, 0.5f, -10.85f},
         {-33.508f, 0.287f, -10.85f},
         "the north concourse ramp's top under the platform"},
        {{0.0f, 0.5f, 10.85f},
         {-33.508f, 0.287f, 10.85f},
         "the south concourse ramp's top under the platform"},
        // The hall's walls meet at its corners.
        {{-8.0f, 3.5f, -14.0f}, {-50.0f, 3.5f, 0.0f}, "the hall, north-west corner"},
        {{-8.0f, 3.5f, 14.0f}, {-50.0f, 3.5f, 0.0f}, "the hall, south-west corner"},
        {{-8.0f, 3.5f, -14.0f}, {34.0f, 3.5f, -10.0f}, "the hall, north-east corner"},
        {{-8.0f, 3.5f, 14.0f}, {34.0f, 3.5f, 10.0f}, "the hall, south-east corner"},
        // The tunnels' walls start on the east wall's centre line, and their roof reaches 0.2 m
        // past the wall into the hall, over the mouths.
        {{34.0f, 3.5f, -10.0f}, {39.0f, 2.6f, -8.0f}, "the north tunnel's wall in the east wall"},
        {{34.0f, 3.5f, 0.0f}, {39.0f, 2.6f, 0.0f}, "the dividing wall in the east wall"},
        {{34.0f, 3.5f, 10.0f}, {39.0f, 2.6f, 8.0f}, "the south tunnel's wall in the east wall"},
        {{34.0f, 3.5f, -10.0f}, {39.0f, 5.4f, 0.0f}, "the tunnel roof in the east wall"},
        {{34.0f, 6.1f, -4.0f}, {39.0f, 5.4f, 0.0f}, "the tunnel roof in the east wall, over the north mouth"},
        {{34.0f, 3.5f, 0.0f}, {39.0f, 5.4f, 0.0f}, "the tunnel roof in the east wall"},
        {{34.0f, 6.1f, 4.0f}, {39.0f, 5.4f, 0.0f}, "the tunnel roof in the east wall, over the south mouth"},
        {{34.0f, 3.5f, 10.0f}, {39.0f, 5.4f, 0.0f}, "the tunnel roof in the east wall"},
        {{39.0f, 2.6f, -8.0f}, {44.0f, 2.6f, 0.0f}, "the tunnels' end wall, north corner"},
        {{39.0f, 2.6f, 0.0f}, {44.0f, 2.6f, 0.0f}, "the dividing wall in the end wall"},
        {{39.0f, 2.6f, 8.0f}, {44.0f, 2.6f, 0.0f}, "the tunnels' end wall, south corner"},
        // The rubble: the upper stone is tipped into the end wall and rests in the lower one.
        {{44.0f, 2.6f, 0.0f}, {42.6f, 2.05f, -4.8f}, "the north tunnel's upper rubble in the end wall"},
        {{44.0f, 2.6f, 0.0f}, {42.6f, 2.05f, 3.2f}, "the south tunnel's upper rubble in the end wall"},
        {{41.4f, 0.7f, -3.5f}, {42.6f, 2.05f, -4.8f}, "the north tunnel's rubble stones in each other"},
        {{41.4f, 0.7f, 4.5f}, {42.6f, 2.05f, 3.2f}, "the south tunnel's rubble stones in each other"},
    };
    e.overlaps.insert(e.overlaps.end(), std::begin(listed), std::end(listed));
    return e;
}
