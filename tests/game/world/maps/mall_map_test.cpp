// The mall: the deck cut from the footprint, the store rows' layout, and the built level's
// passages, lights, start and spawns.
#include "engine/physics/physics_space.h"
#include "engine/physics/shape.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "game/world/maps/mall_map.h"
#include "tests/game/world/maps/map_harness.h"
#include "tests/game/world/world_fixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using orvel::MallMap;
using Rect = MallMap::Rect;

// Compares order as well as values: the rectangles must come in the order listed, each as its two
// x bounds and then its two z bounds. A failed size check ends only this helper, so a caller
// looping over cases still runs the rest.
void expect_rects(const std::vector<Rect>& got, const std::vector<Rect>& want, const std::string& what) {
    // Fatal on purpose: with fewer pieces than wanted, the loop below would read past the end of
    // got.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x0, want[i].x0, 1e-4f) << what << " #" << i;
        EXPECT_NEAR(got[i].x1, want[i].x1, 1e-4f) << what << " #" << i;
        EXPECT_NEAR(got[i].z0, want[i].z0, 1e-4f) << what << " #" << i;
        EXPECT_NEAR(got[i].z1, want[i].z1, 1e-4f) << what << " #" << i;
    }
}

TEST(MallDeck, IsTheFootprintLessTheVoidAndTheStairHolesInSixSlabs) {
    // The narrow slabs beside the void run the whole 52 m: the stair holes only touch them.
    expect_rects(MallMap::deck_rects(),
                 {{-26.1f, -24.5f, -26.0f, 26.0f},
                  {-42.0f, -26.1f, -22.4f, 26.0f},
                  {24.5f, 26.1f, -26.0f, 26.0f},
                  {26.1f, 42.0f, -26.0f, 22.4f},
                  {-24.5f, 24.5f, -26.0f, -7.5f},
                  {-24.5f, 24.5f, 7.5f, 26.0f}},
                 "deck");
}

// Pieces are expected in the order west, east, north, south. The west and east ones keep the
// rectangle's full depth in z, and the north and south ones are only as wide as the hole, so no
// two overlap. For the hole from 4 to 6 by 3 to 7 that gives 40 + 40 + 6 + 6 = 92, which is the
// 100 of the unit less the hole's 8.
TEST(MallDeck, SubtractionKeepsWhatOnlyTouchesAndDropsSlivers) {
    const Rect unit{0.0f, 10.0f, 0.0f, 10.0f};
    struct Case {
        const char* what;
        Rect hole;
        std::vector<Rect> want;
    };
    // A hole that shares just an edge or a corner has no area in common with the unit, so the unit
    // must come back whole and not split. In the sliver case the only remainder is 0.005 wide, and
    // it is dropped instead of becoming a slab.
    const Case cases[] = {
        {"touching the east edge", {10.0f, 12.0f, 2.0f, 4.0f}, {unit}},
        {"touching a corner", {10.0f, 12.0f, 10.0f, 12.0f}, {unit}},
        {"inside: west, east, north, south",
         {4.0f, 6.0f, 3.0f, 7.0f},
         {{0.0f, 4.0f, 0.0f, 10.0f},
          {6.0f, 10.0f, 0.0f, 10.0f},
          {4.0f, 6.0f, 0.0f, 3.0f},
          {4.0f, 6.0f, 7.0f, 10.0f}}},
        {"over the north-east corner",
         {8.0f, 12.0f, -2.0f, 3.0f},
         {{0.0f, 8.0f, 0.0f, 10.0f}, {8.0f, 10.0f, 3.0f, 10.0f}}},
        {"a 5 mm sliver left to the west", {0.005f, 12.0f, -1.0f, 11.0f}, {}},
        {"covering everything", {-1.0f, 11.0f, -1.0f, 11.0f}, {}},
    };
    for (const Case& c : cases) {
        const Rect list[] = {unit};
        expect_rects(MallMap::subtract(list, c.hole), c.want, c.what);
    }
    // Pieces keep the order of the rectangles they came from; untouched ones stay in place.
    const Rect two[] = {{0.0f, 2.0f, 0.0f, 2.0f}, {5.0f, 7.0f, 0.0f, 2.0f}};
    // The hole ends at x 1, so the first rectangle keeps 1 to 2, while the second starts at x 5
    // and is never reached.
    expect_rects(MallMap::subtract(two, {-1.0f, 1.0f, -1.0f, 3.0f}),
                 {{1.0f, 2.0f, 0.0f, 2.0f}, {5.0f, 7.0f, 0.0f, 2.0f}}, "two rectangles");
}

// What the row rule gives each of the fifteen stores, worked out by hand from the store table.
TEST(MallStores, EveryStoreIsLaidOutAsItsRowRuleGives) {
    // Positions are world x. Doors and windows are listed in ascending order because the test
    // sorts what it gets before comparing.
    struct Want {
        int index;
        std::vector<float> doors, windows; // front opening centres along x (an open front is a door)
        float back_door, shelf_x0, shelf_x1, counter;
        std::vector<float> racks;
    };
    // The layout mirrors with the store's number. In even stores the shelf lies west of the back
    // door, in odd ones east of it, and it stops 2 m short of the door: store 0 has -30.45 - 2 =
    // -32.45, store 1 has -20.4 + 2 = -18.4. Number 13, the cinema, is left out here and checked
    // at the end.
    const Want want[] = {
        {0, {-33.75f}, {-39.9f, -27.6f}, -30.45f, -41.58f, -32.45f, -37.875f, {-33.75f}},
        {1, {-17.0f}, {-23.4f, -10.6f}, -20.4f, -18.4f, -8.92f, -12.75f, {-17.0f}},
        {2, {0.0f}, {}, 3.4f, -8.08f, 1.4f, -4.25f, {0.0f}},
        {3, {12.75f, 21.25f}, {17.0f}, 13.6f, 15.6f, 25.08f, 21.25f, {17.0f}},
        {4, {-35.5f}, {-39.9f, -31.1f}, -32.9f, -41.58f, -34.9f, -38.75f, {-35.5f}},
        {5, {-25.75f, -19.25f}, {-22.5f}, -25.1f, -23.1f, -16.42f, -19.25f, {-22.5f}},
        {6, {22.5f}, {18.1f, 26.9f}, 25.1f, 16.42f, 23.1f, 19.25f, {22.5f}},
        {7, {35.5f}, {31.1f, 39.9f}, 32.9f, 34.9f, 41.58f, 38.75f, {35.5f}},
        {8, {-31.5f}, {-39.9f, -23.1f}, -27.3f, -41.58f, -29.3f, -36.75f, {-35.15f, -27.85f}},
        {9, {-10.5f}, {}, -14.7f, -12.7f, -0.42f, -5.25f, {-14.15f, -6.85f}},
        {10, {10.5f}, {2.1f, 18.9f}, 14.7f, 0.42f, 12.7f, 5.25f, {6.85f, 14.15f}},
        {11, {26.25f, 36.75f}, {31.5f}, 27.3f, 29.3f, 41.58f, 36.75f, {27.85f, 35.15f}},
        {12, {-35.5f, -22.5f}, {-29.0f}, -23.8f, -41.58f, -25.8f, -35.5f, {-35.533f, -29.0f, -22.467f}},
        {14, {29.0f}, {18.1f, 39.9f}, 34.2f, 16.42f, 32.2f, 22.5f, {22.467f, 29.0f, 35.533f}},
    };
    // Flattens the rows into one list, numbering each store from its row's first number.
    std::vector<std::pair<int, const MallMap::StoreRecord*>> stores;
    for (const MallMap::Row& row : MallMap::ROWS)
        for (size_t k = 0; k < row.stores.size(); ++k)
            stores.emplace_back(row.first + int(k), &row.stores[k]);
    ASSERT_EQ(stores.size(), 15u);
    // The loops below use a store's number as its position in this list, which holds only if the
    // rows are in order and their numbers run from 0 without a gap or a repeat.
    for (size_t k = 0; k < stores.size(); ++k) EXPECT_EQ(stores[k].first, int(k));

    // The table is rounded to the millimetre, as in -35.533, so 2 mm of difference is allowed.
    constexpr float EPS = 2e-3f;
    for (const Want& wt : want) {
        SCOPED_TRACE("store " + std::to_string(wt.index));
        const MallMap::StoreRecord& st = *stores[size_t(wt.index)].second;
        std::vector<float> doors, windows;
        // A gap whose third value, its sill, is 0 reaches the floor and counts as a door; a raised
        // one is a window. Gap centres are measured along the store's own front, so the store's
        // start is added to get world x.
        for (const orvel::WallGap& g : MallMap::front_gaps(st.s, st.x1 - st.x0))
            (g[2] == 0.0f ? doors : windows).push_back(st.x0 + g[0]);
        std::sort(doors.begin(), doors.end());
        std::sort(windows.begin(), windows.end());
        ASSERT_EQ(doors.size(), wt.doors.size());
        for (size_t i = 0; i < doors.size(); ++i) EXPECT_NEAR(doors[i], wt.doors[i], EPS);
        ASSERT_EQ(windows.size(), wt.windows.size());
        for (size_t i = 0; i < windows.size(); ++i) EXPECT_NEAR(windows[i], wt.windows[i], EPS);

        // The number is passed along with the record because it decides which way round the layout
        // goes.
        const MallMap::StoreLayout lay = MallMap::store_layout(st, wt.index);
        EXPECT_TRUE(st.p);
        EXPECT_TRUE(st.b.empty());
        EXPECT_NEAR(lay.back_door_x, wt.back_door, EPS);
        ASSERT_TRUE(lay.has_shelf());
        EXPECT_NEAR(lay.shelf_x0, wt.shelf_x0, EPS);
        EXPECT_NEAR(lay.shelf_x1, wt.shelf_x1, EPS);
        EXPECT_NEAR(lay.counter_x, wt.counter, EPS);
        ASSERT_EQ(lay.rack_xs.size(), wt.racks.size());
        for (size_t i = 0; i < wt.racks.size(); ++i) EXPECT_NEAR(lay.rack_xs[i], wt.racks[i], EPS);
    }
    // The cinema's shell: an open front 24 m wide, no props, two back doors at x -10 and 10.
    const MallMap::StoreRecord& cinema = *stores[13].second;
    const std::vector<orvel::WallGap> front = MallMap::front_gaps(cinema.s, cinema.x1 - cinema.x0);
    ASSERT_EQ(front.size(), 1u);
    EXPECT_FLOAT_EQ(cinema.x0 + front[0][0], 0.0f);
    EXPECT_FLOAT_EQ(front[0][1], 24.0f);
    EXPECT_FALSE(cinema.p);
    // Unlike the fronts above, these two are compared unsorted, so the western door has to come
    // first.
    ASSERT_EQ(cinema.b.size(), 2u);
    EXPECT_FLOAT_EQ(cinema.x0 + cinema.b[0][0], -10.0f);
    EXPECT_FLOAT_EQ(cinema.x0 + cinema.b[1][0], 10.0f);
}

// Loads the mall afresh for each test that uses it. The map id has to be set before the load, and
// a failed assertion in SetUp keeps the test body from running with a null world.
struct MallWorld : ::testing::Test {
    world_test::WorldFixture f{false};
    orvel::World* w = nullptr;
    void SetUp() override {
        f.game->map_id = "mall";
        w = f.load();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->map_id, "mall");
    }
    // Whether the straight segment from a to b meets no solid piece.
    bool clear(const glm::vec3& a, const glm::vec3& b) {
        engine::PhysicsSpace& space = w->world_3d()->ext<engine::PhysicsSpace>();
        return !space.intersect_ray({.from = a, .to = b, .mask = 1});
    }
};

// Short rays through the doors, openings and gaps that join the mall's areas, and past walls and
// guards that must close them.
TEST_F(MallWorld, DoorsAndOpeningsLetThroughAndWallsAndGuardsDoNot) {
    using glm::vec3;
    struct Passage {
        const char* what;
        vec3 a, b;
        bool open;
    };
    // Open and closed rays are paired close together, so that neither a missing wall nor a blocked
    // opening can go unnoticed. At x 28.5, for instance, the ray at 1.8 m passes through the bay
    // window and the one at 0.5 m stops at its sill.
    const Passage passages[] = {
        {"bay door into store 3", {24.5f, 1.2f, -17.7f}, {26.5f, 1.2f, -17.7f}, true},
        {"bay door into the north corridor", {24.5f, 1.2f, -23.0f}, {26.5f, 1.2f, -23.0f}, true},
        {"bay side wall between its doors", {24.5f, 1.2f, -20.5f}, {26.5f, 1.2f, -20.5f}, false},
        {"bay opening from the concourse", {33.75f, 3.0f, -10.5f}, {33.75f, 3.0f, -12.5f}, true},
        {"bay window", {28.5f, 1.8f, -10.5f}, {28.5f, 1.8f, -12.5f}, true},
        {"bay window's sill", {28.5f, 0.5f, -10.5f}, {28.5f, 0.5f, -12.5f}, false},
        {"food court door to the corridor, west", {-8.0f, 1.2f, 19.0f}, {-8.0f, 1.2f, 21.5f}, true},
        {"food court door to the corridor, east", {8.0f, 1.2f, 19.0f}, {8.0f, 1.2f, 21.5f}, true},
        {"food court back wall", {0.0f, 1.2f, 19.0f}, {0.0f, 1.2f, 21.5f}, false},
        {"store 5's door into the food court", {-17.0f, 1.2f, 17.7f}, {-15.0f, 1.2f, 17.7f}, true},
        {"store 6's door into the food court", {15.0f, 1.2f, 17.7f}, {17.0f, 1.2f, 17.7f}, true},
        {"store 0's back door", {-30.45f, 1.2f, -19.0f}, {-30.45f, 1.2f, -21.5f}, true},
        {"store 1's plain partition", {-9.5f, 1.2f, -17.7f}, {-7.5f, 1.2f, -17.7f}, false},
        {"arcade's north door", {-37.5f, 6.2f, 1.5f}, {-37.5f, 6.2f, 3.5f}, true},
        {"arcade's east door", {-30.0f, 6.2f, 7.5f}, {-32.0f, 6.2f, 7.5f}, true},
        {"store 12's western front door into the arcade", {-35.5f, 6.2f, 10.5f}, {-35.5f, 6.2f, 12.5f}, true},
        {"cinema's back door, east", {10.0f, 6.2f, 19.0f}, {10.0f, 6.2f, 21.5f}, true},
        {"cinema's back door, west", {-10.0f, 6.2f, 19.0f}, {-10.0f, 6.2f, 21.5f}, true},
        {"void's west end onto the north ramp", {-25.5f, 5.6f, -4.8f}, {-23.5f, 5.6f, -4.8f}, true},
        {"void's west end onto the south ramp", {-25.5f, 5.6f, 4.8f}, {-23.5f, 5.6f, 4.8f}, true},
        {"void's west end, glazed middle", {-25.5f, 5.6f, 0.0f}, {-23.5f, 5.6f, 0.0f}, false},
        {"void's east end, glazed middle", {25.5f, 5.6f, 0.0f}, {23.5f, 5.6f, 0.0f}, false},
        {"void's north rail", {-10.0f, 5.5f, -8.5f}, {-10.0f, 5.5f, -6.5f}, false},
        {"onto the bridge", {0.0f, 5.5f, -8.5f}, {0.0f, 5.5f, -6.5f}, true},
        {"the bridge's west rail", {-1.0f, 5.5f, 0.0f}, {-3.0f, 5.5f, 0.0f}, false},
        {"north outer wall", {0.0f, 1.2f, -25.0f}, {0.0f, 1.2f, -27.0f}, false},
        {"west outer wall, upper floor", {-41.0f, 6.2f, -10.0f}, {-43.0f, 6.2f, -10.0f}, false},
    };
    // Failures here are not fatal, so one run names each passage that is wrong.
    for (const Passage& p : passages) EXPECT_EQ(clear(p.a, p.b), p.open) << p.what;
}

TEST_F(MallWorld, HasItsLightsStartAndSpawnsAndNothingOutside) {
    int lights = 0;
    for (const auto& c : w->children())
        if (dynamic_cast<engine::OmniLight3D*>(c.get())) ++lights;
    EXPECT_EQ(lights, 13);
    EXPECT_TRUE(w->flicker_lights.empty());
    EXPECT_EQ(w->outside->child_count(), 0u);

    // The start is rotated so that the local forward direction, -z, points along +x: from x -38
    // the player looks east, down the length of the mall.
    const engine::Transform3D start = w->map->player_spawn();
    EXPECT_EQ(start.origin, glm::vec3(-38.0f, 0.1f, 0.0f));
    const glm::vec3 facing = start.basis * glm::vec3(0.0f, 0.0f, -1.0f);
    EXPECT_NEAR(facing.x, 1.0f, 1e-5f);
    EXPECT_NEAR(facing.z, 0.0f, 1e-5f);
    // Fatal, since the next line indexes the list. Spawn 5 is checked by its place in the list, so
    // reordering the spawns breaks this test too.
    ASSERT_EQ(w->spawns.size(), 8u);
    EXPECT_EQ(w->spawns[5], glm::vec3(30.0f, 5.1f, 0.0f));
}

// Floor paint (carpets, the food court's boards, the corridors' strips) is only drawn: under every
// part of it a solid floor must meet it, or a player walks onto paint over a drop.
TEST(MallFloors, PaintLiesOnSolidFloorEverywhere) {
    struct Paint {
        glm::vec3 centre, size;
    };
    // Filled with copies while the map is being built, so the checks after the load don't need the
    // mesh nodes.
    std::vector<Paint> paint;
    auto m = map_harness::load_map(
        "mall", {.at_build = [&paint](orvel::World& w) {
            for (const auto& c : w.nav->children()) {
                const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(c.get());
                const auto box = mi ? std::dynamic_pointer_cast<const engine::BoxMesh>(mi->mesh()) : nullptr;
                // Paint is recognised by shape alone: a box at most 5 cm thick whose top lies
                // within 5 cm of either floor's level. A box 0.02 thick centred at y 0.01 has its
                // top at 0.02 and counts; a thin shelf a metre up does not.
                if (!box || box->size().y > 0.05f) continue;
                const float top = mi->position().y + box->size().y * 0.5f;
                for (float level : {0.0f, MallMap::DECK})
                    if (std::abs(top - level) < 0.05f) paint.push_back({mi->position(), box->size()});
            }
        }});
    ASSERT_TRUE(m);
    // The concourse, the stores', the food court's, the arcade's and the corridors' on both floors.
    EXPECT_GE(paint.size(), 20u);
    engine::PhysicsSpace& space = m->world->world_3d()->ext<engine::PhysicsSpace>();
    const engine::BoxShape speck(glm::vec3(0.01f));
    for (const Paint& p : paint) {
        // The samples stay 5 cm inside the paint's edges, so paint that ends flush with its floor
        // is not failed by rounding. The second component is the half size along z.
        const glm::vec2 half = glm::vec2(p.size.x, p.size.z) * 0.5f - 0.05f;
        // The added 1 keeps both counts above zero for very narrow paint, as they are divisors
        // below. Paint 10 m wide has a half of 4.95, so nx is 6 and 13 points stand 0.825 m apart.
        const int nx = int(std::ceil(half.x)) + 1, nz = int(std::ceil(half.y)) + 1; // about 1 m apart
        int bare = 0;
        for (int i = 0; i <= 2 * nx; ++i)
            for (int k = 0; k <= 2 * nz; ++k) {
                // The offsets run from -half to +half, with i equal to nx at the centre, so both
                // borders and the middle are sampled.
                const glm::vec3 at = p.centre + glm::vec3(half.x * float(i - nx) / float(nx), 0.0f,
                                                          half.y * float(k - nz) / float(nz));
                // A speck of solid just under the paint's floor level: a floor, a ramp or a prop's foot.
                const glm::vec3 under(at.x, std::round(p.centre.y) - 0.02f, at.z);
                // Rounding the paint's height gives its floor's level: a centre at 5.01 puts the
                // speck at 4.98. An empty result means nothing solid is there, and the point
                // counts as bare.
                if (space
                        .intersect_shape(
                            {.shape = &speck, .transform = engine::Transform3D(under), .mask = 1})
                        .empty())
                    ++bare;
            }
        // Checked once per piece of paint, so a hole under it gives one message with the number of
        // bare points.
        EXPECT_EQ(bare, 0) << "paint " << p.size.x << " x " << p.size.z << " at (" << p.centre.x << ", "
                           << p.centre.y << ", " << p.centre.z << ")";
    }
}

} // namespace
