// The docks' rows in the map harness.
#include "tests/game/world/maps/map_harness.h"

#include <cmath>
#include <string>

namespace {

using glm::vec3;
using map_harness::AllowedOverlap;

// The quay's and the pier's edges (at y 0): each has a kerb, an invisible wall 6 m high and its
// bollards on one line, so they stand in one another, and where two edges meet their kerbs and
// walls cross.
struct Edge {
    const char* name;
    float ax, az, bx, bz;
};
constexpr Edge EDGES[] = {
    {"the south quay edge", -38.0f, 42.0f, 38.0f, 42.0f},
    {"the west quay edge", -38.0f, -40.0f, -38.0f, 42.0f},
    {"the east quay edge south of the pier", 38.0f, 6.0f, 38.0f, 42.0f},
    {"the east quay edge north of the pier", 38.0f, -40.0f, 38.0f, -6.0f},
    {"the pier's north side", 38.0f, -6.0f, 56.0f, -6.0f},
    {"the pier's south side", 38.0f, 6.0f, 56.0f, 6.0f},
    {"the pier head", 56.0f, -6.0f, 56.0f, 6.0f},
    {"the north stub west of the hull", -38.0f, -40.0f, -34.0f, -40.0f},
    {"the north stub east of the hull", 30.0f, -40.0f, 38.0f, -40.0f},
};

struct EdgeSolids {
    vec3 kerb, wall;
    std::vector<vec3> bollards;
};

EdgeSolids solids_of(const Edge& e) {
    const vec3 a(e.ax, 0.0f, e.az), b(e.bx, 0.0f, e.bz);
    const vec3 mid = (a + b) * 0.5f;
    const float kerb = std::abs(e.bz - e.az) > std::abs(e.bx - e.ax) ? 0.31f : 0.3f;
    EdgeSolids s{mid + vec3(0.0f, kerb / 2.0f, 0.0f), mid + vec3(0.0f, 3.0f, 0.0f), {}};
    const int n = int(std::floor(glm::distance(a, b) / 9.0f));
    for (int i = 1; i < n; ++i)
        s.bollards.push_back(a + (b - a) * (float(i) / float(n)) + vec3(0.0f, 0.35f, 0.0f));
    return s;
}

bool shares_an_end(const Edge& p, const Edge& q) {
    auto same = [](float x0, float z0, float x1, float z1) { return x0 == x1 && z0 == z1; };
    return same(p.ax, p.az, q.ax, q.az) || same(p.ax, p.az, q.bx, q.bz) || same(p.bx, p.bz, q.ax, q.az) ||
           same(p.bx, p.bz, q.bx, q.bz);
}

} // namespace

MAP_EXPECTATION(docks) {
    map_harness::MapExpectation e;
    e.id = "docks";
    e.digest = 0xcd4ddb5f8d7c66eaull;
    e.area = {{-38.0f, -54.0f}, {56.0f, 42.0f}}; // the quay, the pier and the freighter's deck
    e.omni = 10;                                 // nine sodium lamps and the flickering light in the yard
    e.spot = 2;                                  // under the cranes' machinery houses
    e.flicker = 1;
    e.glows = 0;
    e.global_words = 18; // 9 uniform reals: one per barrel of the three clusters

    for (size_t i = 0; i < std::size(EDGES); ++i) {
        const EdgeSolids s = solids_of(EDGES[i]);
        const std::string name = EDGES[i].name;
        e.overlaps.push_back({s.kerb, s.wall, name + ": kerb in its invisible wall"});
        for (const vec3& b : s.bollards) {
            e.overlaps.push_back({s.kerb, b, name + ": a bollard on its kerb"});
            e.overlaps.push_back({s.wall, b, name + ": a bollard in its invisible wall"});
        }
        for (size_t j = i + 1; j < std::size(EDGES); ++j) {
            if (!shares_an_end(EDGES[i], EDGES[j])) continue;
            const EdgeSolids t = solids_of(EDGES[j]);
            const std::string corner = name + " meeting " + EDGES[j].name;
            for (const vec3& p : {s.kerb, s.wall})
                for (const vec3& q : {t.kerb, t.wall}) e.overlaps.push_back({p, q, corner});
        }
    }

    const AllowedOverlap listed[] = {
        // The gangways: the slab starts 0.15 m before its foot, inside the quay, and its lower edge
        // at the top runs under the deck.
        {{0.0f, -1.0f, 1.0f}, {-8.0f, 1.787f, -35.513f}, "the west gangway's foot in the quay"},
        {{0.0f, -1.0f, 1.0f}, {13.0f, 1.787f, -35.513f}, "the east gangway's foot in the quay"},
        {{-2.0f, 0.5f, -47.0f}, {-8.0f, 1.787f, -35.513f}, "the west gangway's top under the deck"},
        {{-2.0f, 0.5f, -47.0f}, {13.0f, 1.787f, -35.513f}, "the east gangway's top under the deck"},
        // The deck's seaward edges: each rail's two bars lie in the invisible wall on its line, and
        // the rails and walls of the north edge cross those of the two sides at the corners.
        {{-2.0f, 5.0f, -54.0f}, {-2.0f, 7.0f, -54.0f}, "deck, north rail's top bar in its wall"},
        {{-2.0f, 4.5f, -54.0f}, {-2.0f, 7.0f, -54.0f}, "deck, north rail's middle bar in its wall"},
        {{-34.0f, 5.006f, -47.0f}, {-34.0f, 7.0f, -47.0f}, "deck, west rail's top bar in its wall"},
        {{-34.0f, 4.506f, -47.0f}, {-34.0f, 7.0f, -47.0f}, "deck, west rail's middle bar in its wall"},
        {{30.0f, 5.006f, -47.0f}, {30.0f, 7.0f, -47.0f}, "deck, east rail's top bar in its wall"},
        {{30.0f, 4.506f, -47.0f}, {30.0f, 7.0f, -47.0f}, "deck, east rail's middle bar in its wall"},
        {{-2.0f, 5.0f, -54.0f}, {-34.0f, 5.006f, -47.0f}, "deck, north-west corner: top bars"},
        {{-2.0f, 4.5f, -54.0f}, {-34.0f, 4.506f, -47.0f}, "deck, north-west corner: middle bars"},
        {{-2.0f, 5.0f, -54.0f}, {-34.0f, 7.0f, -47.0f}, "deck, north-west corner: top bar in the wall"},
        {{-2.0f, 4.5f, -54.0f}, {-34.0f, 7.0f, -47.0f}, "deck, north-west corner: middle bar in the wall"},
        {{-2.0f, 7.0f, -54.0f}, {-34.0f, 5.006f, -47.0f}, "deck, north-west corner: top bar in the wall"},
        {{-2.0f, 7.0f, -54.0f}, {-34.0f, 4.506f, -47.0f}, "deck, north-west corner: middle bar in the wall"},
        {{-2.0f, 7.0f, -54.0f}, {-34.0f, 7.0f, -47.0f}, "deck, north-west corner: walls"},
        {{-2.0f, 5.0f, -54.0f}, {30.0f, 5.006f, -47.0f}, "deck, north-east corner: top bars"},
        {{-2.0f, 4.5f, -54.0f}, {30.0f, 4.506f, -47.0f}, "deck, north-east corner: middle bars"},
        {{-2.0f, 5.0f, -54.0f}, {30.0f, 7.0f, -47.0f}, "deck, north-east corner: top bar in the wall"},
        {{-2.0f, 4.5f, -54.0f}, {30.0f, 7.0f, -47.0f}, "deck, north-east corner: middle bar in the wall"},
        {{-2.0f, 7.0f, -54.0f}, {30.0f, 5.006f, -47.0f}, "deck, north-east corner: top bar in the wall"},
        {{-2.0f, 7.0f, -54.0f}, {30.0f, 4.506f, -47.0f}, "deck, north-east corner: middle bar in the wall"},
        {{-2.0f, 7.0f, -54.0f}, {30.0f, 7.0f, -47.0f}, "deck, north-east corner: walls"},
        // The quay's north stubs end at the hull's ends, where the deck's side rails and walls
        // come down to z -40 above them.
        {{-36.0f, 3.0f, -40.0f}, {-34.0f, 5.006f, -47.0f}, "west stub's wall and the deck's west top bar"},
        {{-36.0f, 3.0f, -40.0f}, {-34.0f, 4.506f, -47.0f}, "west stub's wall and the deck's west middle bar"},
        {{-36.0f, 3.0f, -40.0f}, {-34.0f, 7.0f, -47.0f}, "west stub's wall and the deck's west wall"},
        {{34.0f, 3.0f, -40.0f}, {30.0f, 5.006f, -47.0f}, "east stub's wall and the deck's east top bar"},
        {{34.0f, 3.0f, -40.0f}, {30.0f, 4.506f, -47.0f}, "east stub's wall and the deck's east middle bar"},
        {{34.0f, 3.0f, -40.0f}, {30.0f, 7.0f, -47.0f}, "east stub's wall and the deck's east wall"},
        // The shed: its north and south walls run into the west wall and onto the east corner posts.
        {{-33.25f, 3.0f, -12.0f}, {-36.0f, 3.0f, 1.0f}, "shed, north-west corner"},
        {{-33.25f, 3.0f, 14.0f}, {-36.0f, 3.0f, 1.0f}, "shed, south-west corner"},
        {{-24.75f, 3.0f, -12.0f},
         {-22.0f, 3.0f, -12.0f},
         "shed, the north wall's end in the north-east post"},
        {{-24.75f, 3.0f, 14.0f}, {-22.0f, 3.0f, 14.0f}, "shed, the south wall's end in the south-east post"},
        // The kit's props.
        {{-27.151f, 1.45f, 29.444f}, {-28.53f, 1.05f, 29.201f}, "the lorry's bonnet runs 0.1 m into its cab"},
        {{44.0f, 0.75f, -3.5f},
         {45.55f, 0.6f, -3.4f},
         "a crate stack turned 20 degrees: its side crate turns into the large one"},
    };
    e.overlaps.insert(e.overlaps.end(), std::begin(listed), std::end(listed));
    return e;
}
