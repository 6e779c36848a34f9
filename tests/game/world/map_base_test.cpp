// The map contract: the shared builders' exact pieces, the look record read from a description,
// and which builder a map id resolves to.
#include "engine/core/log.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "game/core/game_tables.h"
#include "game/world/maps/map_base.h"
#include "game/world/maps/map_registry.h"

#include <gtest/gtest.h>

using namespace orvel;
using glm::vec3;

namespace {

constexpr float EPS = 1e-4f;

struct Box {
    vec3 pos, size;
    bool solid;
};

// The boxes under a node in build order: solid bodies and bare box meshes.
std::vector<Box> boxes(const engine::Node& parent) {
    std::vector<Box> out;
    for (const auto& c : parent.children()) {
        if (auto* body = dynamic_cast<engine::StaticBody3D*>(c.get())) {
            auto* shape = body->find_child_of_type<engine::CollisionShape3D>(false);
            auto* bs = shape ? shape->shape_as<engine::BoxShape>() : nullptr;
            if (bs) out.push_back({body->position(), bs->size(), true});
        } else if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(c.get())) {
            if (auto* bm = dynamic_cast<engine::BoxMesh*>(mi->mesh().get()))
                out.push_back({mi->position(), bm->size(), false});
        }
    }
    return out;
}

void expect_vec(const vec3& got, const vec3& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, EPS) << what;
    EXPECT_NEAR(got.y, want.y, EPS) << what;
    EXPECT_NEAR(got.z, want.z, EPS) << what;
}

TEST(MapBase, HouseGapsFollowTheSideLengthDoorsAndOffset) {
    struct Case {
        float length;
        bool door, windows;
        float door_at;
        std::vector<WallGap> want;
    };
    const Case cases[] = {
        {7.0f, false, true, 0.0f, {}}, // exactly 7 m: no windows
        {7.0f, true, true, 0.0f, {{3.5f, 2.2f, 0.0f, 2.5f}}},
        {7.5f, false, true, 0.0f, {{0.75f, 1.4f, 1.0f, 2.1f}, {7.15f, 1.4f, 1.0f, 2.1f}}},
        {12.0f, false, false, 0.0f, {}}, // windows off
        // door_at 2 moves the door 2 m and the windows 1 m.
        {12.0f,
         true,
         true,
         2.0f,
         {{8.0f, 2.2f, 0.0f, 2.5f}, {4.0f, 1.4f, 1.0f, 2.1f}, {10.4f, 1.4f, 1.0f, 2.1f}}},
    };
    for (const Case& c : cases) {
        const std::vector<WallGap> got = MapBase::house_gaps(c.length, c.door, c.windows, c.door_at);
        ASSERT_EQ(got.size(), c.want.size()) << "side " << c.length;
        for (size_t i = 0; i < got.size(); ++i)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[i][k], c.want[i][k], EPS) << "side " << c.length;
    }
}

TEST(MapBase, HouseBuildsItsFourSidesThenARoofThatOverhangs) {
    World w;
    MapBase b(w);
    // 10 x 8 m, doors north and east 2 m past the middle, windows on the two long sides only.
    b.house(0.0f, 0.0f, 10.0f, 8.0f, 3.0f, "brick", {"n", "e"}, true, "roof", 2.0f);
    const std::vector<Box> got = boxes(*w.nav);
    ASSERT_FALSE(got.empty());
    const Box& roof = got.back();
    EXPECT_TRUE(roof.solid);
    expect_vec(roof.pos, {5.0f, 3.2f, 4.0f}, "roof centre");
    expect_vec(roof.size, {10.6f, 0.4f, 8.6f}, "roof size");
    // North (door at 7, windows at 3 and 9.4): up to the first window, its sill and lintel, up to
    // the door, the door's lintel, up to the last window, its sill and lintel; that window reaches
    // past the wall's end, so nothing follows it.
    int north = 0;
    for (const Box& p : got)
        if (std::abs(p.pos.z) < EPS) ++north;
    EXPECT_EQ(north, 8);
    // Every wall piece is 0.4 m thick and solid.
    for (size_t i = 0; i + 1 < got.size(); ++i) {
        EXPECT_TRUE(got[i].solid);
        EXPECT_NEAR(got[i].size.z, MapBase::HOUSE_WALL, EPS);
    }
}

TEST(MapBase, PerimeterCutsOnlyTheNorthWallAndFloorSlabTopsAtZero) {
    World w;
    MapBase b(w);
    b.floor_slab(42.0f, 42.0f, "concrete");
    const WallGap gate{10.0f, 4.0f, 0.0f, 9.0f}; // open to the top
    b.perimeter(20.0f, 15.0f, 5.0f, 0.5f, "brick", std::span(&gate, 1));
    const std::vector<Box> got = boxes(*w.nav);
    ASSERT_EQ(got.size(), 1u + 2u + 3u);
    expect_vec(got[0].pos, {0.0f, -0.5f, 0.0f}, "slab centre");
    expect_vec(got[0].size, {86.0f, 1.0f, 86.0f}, "slab size");
    // North: from the west end to the gate at 8 m, and from 12 m to the end.
    expect_vec(got[1].pos, {-16.0f, 2.5f, -15.0f}, "north west piece");
    EXPECT_NEAR(got[1].size.x, 8.0f, EPS);
    expect_vec(got[2].pos, {6.0f, 2.5f, -15.0f}, "north east piece");
    EXPECT_NEAR(got[2].size.x, 28.0f, EPS);
    // East, south and west whole, in that order.
    expect_vec(got[3].pos, {20.0f, 2.5f, 0.0f}, "east");
    expect_vec(got[4].pos, {0.0f, 2.5f, 15.0f}, "south");
    expect_vec(got[5].pos, {-20.0f, 2.5f, 0.0f}, "west");
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(got[size_t(i)].size.x, i == 4 ? 40.0f : 30.0f, EPS);
}

TEST(MapBase, SunBasisShinesAwayFromTheSunAndStaysFiniteOverhead) {
    const glm::mat3 b = MapBase::sun_basis({0.3f, 0.88f, 0.35f});
    const vec3 shine = -b[2];
    EXPECT_LT(shine.y, 0.0f);                                                     // downward
    EXPECT_LT(glm::dot(shine, glm::normalize(vec3(0.3f, 0.88f, 0.35f))), -0.99f); // away from the sun
    EXPECT_NEAR(glm::dot(b[0], b[1]), 0.0f, EPS);
    EXPECT_NEAR(glm::length(b[0]), 1.0f, EPS);
    EXPECT_NEAR(b[0].y, 0.0f, EPS); // x stays horizontal
    // Straight overhead and no direction at all: a usable, orthonormal sun shining straight down.
    for (const vec3& dir : {vec3(0.0f, 2.0f, 0.0f), vec3(0.0f)}) {
        const glm::mat3 up = MapBase::sun_basis(dir);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(glm::length(up[c]), 1.0f, EPS);
        EXPECT_NEAR(-up[2].y, -1.0f, EPS);
    }
}

TEST(MapBase, GlowsAndFarGroundsTakeANewMaterialEachCall) {
    World w;
    MapBase b(w);
    b.glow({0, 1, 0}, {1, 1, 1}, engine::Color(1, 0, 0), 3.0f, {0, 45, 0});
    b.glow({0, 2, 0}, {1, 1, 1}, engine::Color(1, 0, 0));
    b.glow_ring({0, 3, 0}, 0.5f, 2.0f, engine::Color(0, 1, 0));
    b.far_ground("grass");
    std::vector<engine::MeshInstance3D*> glows;
    for (const auto& c : w.children())
        if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(c.get())) glows.push_back(mi);
    ASSERT_EQ(glows.size(), 3u);
    EXPECT_NE(glows[0]->material_override(), glows[1]->material_override());
    for (auto* g : glows) EXPECT_FALSE(g->cast_shadow());
    EXPECT_NEAR(glows[0]->rotation_degrees().y, 45.0f, 1e-3f);
    auto* ground = dynamic_cast<engine::MeshInstance3D*>(w.outside->child(0));
    ASSERT_NE(ground, nullptr);
    EXPECT_NEAR(ground->position().y, -0.05f, EPS);
    EXPECT_TRUE(dynamic_cast<engine::PlaneMesh*>(ground->mesh().get()));
}

TEST(MapEnvironment, ReadsTheKeysItKnowsAndDropsValuesOfTheWrongType) {
    engine::Dictionary d;
    d.set("top_color", engine::Array{0.1, 0.2, 0.3});
    d.set("stars", 0.25);
    d.set("sun_dir", engine::Array{0.4, 0.45, 0.5});
    d.set("fog_density", "thick"); // wrong type: absent
    d.set("room", engine::Array{0.1, 0.03});
    d.set("volumetric", 0.02);
    d.set("exposure", engine::Array{1.0}); // wrong type
    const MapEnvironment e = MapEnvironment::from_variant(d);
    ASSERT_TRUE(e.top_color);
    EXPECT_NEAR(e.top_color->g, 0.2f, EPS);
    EXPECT_EQ(e.stars, 0.25f);
    ASSERT_TRUE(e.sun_dir);
    EXPECT_NEAR(e.sun_dir->z, 0.5f, EPS);
    EXPECT_FALSE(e.fog_density);
    EXPECT_FALSE(e.exposure);
    EXPECT_FALSE(e.volumetric_color);
    ASSERT_TRUE(e.room);
    EXPECT_NEAR((*e.room)[1], 0.03f, EPS);
    // The sky keys in their fixed order, only those present.
    const auto sky = e.sky_values();
    ASSERT_EQ(sky.size(), 2u);
    EXPECT_EQ(sky[0].name, "top_color");
    EXPECT_TRUE(sky[0].color);
    EXPECT_EQ(sky[1].name, "stars");
    EXPECT_TRUE(sky[1].number);
}

// A builder the registry can make, to see which one an id resolves to.
struct NamedMap : MapBase {
    NamedMap(World& w, std::string n) : MapBase(w), name(std::move(n)) {}
    std::string name;
};
std::unique_ptr<MapBase> make_yard(World& w) {
    return std::make_unique<NamedMap>(w, "yard");
}
std::unique_ptr<MapBase> make_docks(World& w) {
    return std::make_unique<NamedMap>(w, "docks");
}

TEST(MapRegistry, AnIdGivesItsOwnBuilderThenTheYardsThenNone) {
    const MapRegistry::Builder both[] = {{"YardMap", &make_yard}, {"DocksMap", &make_docks}};
    const MapRegistry::Builder yard_only[] = {{"YardMap", &make_yard}};
    struct Case {
        const char* id;
        std::span<const MapRegistry::Builder> list;
        const char* want; // the builder's name, or null for none
    };
    const Case cases[] = {
        {"docks", both, "DocksMap"},     {"yard", both, "YardMap"},
        {"docks", yard_only, "YardMap"},                             // not built yet: the yard's
        {"foundry", both, "YardMap"},                                // in the table, no builder
        {"../docks", both, "YardMap"},                               // not a map id at all
        {"", both, "YardMap"},           {"Docks", both, "YardMap"}, // ids are exact
        {"docks", {}, nullptr},                                      // nothing built
    };
    for (const Case& c : cases) {
        const MapRegistry::Builder* b = MapRegistry::resolve(c.id, c.list);
        if (!c.want) {
            EXPECT_EQ(b, nullptr) << c.id;
            continue;
        }
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_EQ(b->name, c.want) << c.id;
    }
}

TEST(MapRegistry, MakesABuilderForEveryIdAndTheOverrideWins) {
    World w;
    for (const orvel::MapInfo& m : orvel::GameTables::MAPS) {
        std::unique_ptr<MapBase> b = MapRegistry::make(m.id, w);
        ASSERT_NE(b, nullptr) << m.id;
        EXPECT_EQ(&b->w, &w);
        // Every map in the table is built: none falls back to the yard's builder.
        const MapRegistry::Builder* own = MapRegistry::resolve(m.id);
        ASSERT_NE(own, nullptr) << m.id;
        EXPECT_TRUE(m.id == "yard" || own->name != "YardMap") << m.id;
    }
    EXPECT_NE(MapRegistry::make("no such map", w), nullptr);
    MapRegistry::set_override(&make_docks, "harbour");
    EXPECT_EQ(MapRegistry::override_name(), "harbour");
    const std::unique_ptr<MapBase> b = MapRegistry::make("yard", w);
    auto* made = dynamic_cast<NamedMap*>(b.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "docks");
    MapRegistry::set_override({});
    EXPECT_FALSE(MapRegistry::has_override());
    EXPECT_EQ(MapRegistry::override_name(), "");
}

} // namespace
