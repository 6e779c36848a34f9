// Face deconfliction on small fixtures built with the geometry kit: which pairs count, which box
// moves, by how much, and what is never touched.
#include "engine/core/math.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "game/world/deconflict.h"
#include "game/world/world.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace orvel;
using engine::MeshInstance3D;
using engine::Node;
using engine::Node3D;
using glm::vec3;

namespace {

constexpr float EPS = 1e-5f;

MeshInstance3D* mesh_of(Node3D* n) {
    if (auto* mi = dynamic_cast<MeshInstance3D*>(n)) return mi;
    return n->find_child_of_type<MeshInstance3D>(false);
}
vec3 size_of(Node3D* n) {
    return static_cast<engine::BoxMesh*>(mesh_of(n)->mesh().get())->size();
}
vec3 centre_of(Node3D* n) {
    return mesh_of(n)->global_position();
}

void expect_vec(const vec3& got, const vec3& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, EPS) << what;
    EXPECT_NEAR(got.y, want.y, EPS) << what;
    EXPECT_NEAR(got.z, want.z, EPS) << what;
}

// Where a box stands and how big it is, to check that nothing else moved.
struct Snapshot {
    vec3 centre, size;
};
Snapshot snap(Node3D* n) {
    return {centre_of(n), size_of(n)};
}
void expect_unchanged(Node3D* n, const Snapshot& s, const std::string& what) {
    expect_vec(centre_of(n), s.centre, what + " centre");
    expect_vec(size_of(n), s.size, what + " size");
}

} // namespace

TEST(Deconflict, EmptyWorldAndNonCandidates) {
    World w;
    EXPECT_EQ(Deconflict::run(&w), 0);
    EXPECT_EQ(Deconflict::run(nullptr), 0);

    // A hidden box, a box without an instance material and a cylinder are never candidates, so
    // their flush faces conflict with nothing.
    w.box({0, 0.5f, 0}, {2, 1, 2}, "concrete", {}, false);
    Node3D* hidden = w.box({0, 0.9f, 0}, {1, 0.2f, 1}, "metal", {}, false);
    hidden->hide();
    Node3D* bare = w.box({0.5f, 0.9f, 0}, {1, 0.2f, 1}, "metal", {}, false);
    mesh_of(bare)->set_material_override(nullptr);
    w.cylinder({-0.5f, 0.8f, 0}, 0.2f, 0.2f, "steel");
    EXPECT_TRUE(Deconflict::find_conflicts(&w).empty());

    // The same box shown again is one.
    hidden->show();
    EXPECT_EQ(Deconflict::find_conflicts(&w).size(), 1u);
}

TEST(Deconflict, CoplanarWindow) {
    // A slab inside a larger block with its top at 1 + offset; only the two top faces can pair.
    struct Case {
        float offset;
        size_t conflicts;
    } cases[] = {{0.0f, 1}, {0.0079f, 1}, {-0.0079f, 1}, {0.0081f, 0}, {0.01f, 0}, {0.02f, 0}};
    for (const Case& c : cases) {
        World w;
        w.box({0, 0.5f, 0}, {2, 1, 2}, "concrete", {}, false);
        w.box({0, 0.9f + c.offset, 0}, {1, 0.2f, 1}, "metal", {}, false);
        EXPECT_EQ(Deconflict::find_conflicts(&w).size(), c.conflicts) << "offset " << c.offset;
    }
}

TEST(Deconflict, ConflictRecordAndLargerDecorationLoses) {
    World w;
    Node3D* block = w.box({0, 0.5f, 0}, {2, 1, 2}, "concrete", {}, false);
    Node3D* slab = w.box({0.4f, 0.9f, 0.4f}, {1, 0.2f, 1}, "metal", {}, false);
    const Snapshot slab0 = snap(slab);
    const auto found = Deconflict::find_conflicts(&w);
    ASSERT_EQ(found.size(), 1u);
    const auto& c = found[0];
    EXPECT_NEAR(c.area, 1.0, 1e-6);
    EXPECT_NEAR(c.at.x, 0.4, 1e-6);
    EXPECT_NEAR(c.at.y, 1.0, 1e-6);
    EXPECT_NEAR(c.at.z, 0.4, 1e-6);
    EXPECT_NEAR(c.a.normal.y, 1.0, 1e-9);
    EXPECT_LE(c.a.dist, c.b.dist);
    EXPECT_FALSE(c.a.solid);

    EXPECT_EQ(Deconflict::run(&w), 1);
    // The larger block's top is pulled 12 mm under the slab's; its bottom stays.
    expect_vec(size_of(block), {2, 0.988f, 2}, "block");
    expect_vec(centre_of(block), {0, 0.494f, 0}, "block");
    expect_unchanged(slab, slab0, "slab");
    EXPECT_TRUE(Deconflict::find_conflicts(&w).empty());
}

TEST(Deconflict, EqualVolumesMoveTheFaceFartherAlong) {
    // Volumes 1 x 0.2 x 1 and 1 x 0.25 x 0.8 are equal; only the top faces are coplanar.
    for (float offset : {0.005f, -0.005f}) {
        World w;
        Node3D* a = w.box({0, 0.9f, 0}, {1, 0.2f, 1}, "concrete", {}, false);
        Node3D* b = w.box({0.5f, 1.0f + offset - 0.125f, 0.5f}, {1, 0.25f, 0.8f}, "metal", {}, false);
        Node3D* far = offset > 0 ? b : a;
        Node3D* near = offset > 0 ? a : b;
        const Snapshot far0 = snap(far), near0 = snap(near);
        ASSERT_EQ(Deconflict::find_conflicts(&w).size(), 1u);
        EXPECT_EQ(Deconflict::run(&w), 1);
        const float pull = std::abs(offset) + 0.012f;
        vec3 want_size = far0.size;
        want_size.y -= pull;
        expect_vec(size_of(far), want_size, "farther box");
        expect_vec(centre_of(far), far0.centre - vec3(0, pull / 2, 0), "farther box");
        expect_unchanged(near, near0, "nearer box");
        // The moved face now lies 12 mm under the other.
        const float top_far = centre_of(far).y + size_of(far).y / 2;
        const float top_near = centre_of(near).y + size_of(near).y / 2;
        EXPECT_NEAR(top_near - top_far, 0.012f, EPS);
    }
}

TEST(Deconflict, SolidFloorLosesToFlushDecorationAndKeepsItsCollision) {
    World w;
    Node3D* floor = w.box({0, -0.5f, 0}, {10, 1, 10}, "concrete");             // solid
    Node3D* strip = w.box({1, -0.01f, 2}, {1, 0.02f, 4}, "hazard", {}, false); // top level with the floor
    Node3D* crate = w.box({-2, 0.5f, -2}, {1, 1, 1}, "crate", {}, false); // sits on the floor: opposite faces
    const Snapshot strip0 = snap(strip), crate0 = snap(crate);

    EXPECT_EQ(Deconflict::run(&w), 1);
    expect_vec(size_of(floor), {10, 0.988f, 10}, "floor mesh");
    expect_vec(centre_of(floor), {0, -0.506f, 0}, "floor mesh");
    // The body and its shape stay exactly as built.
    expect_vec(floor->global_position(), {0, -0.5f, 0}, "floor body");
    auto* shape = floor->find_child_of_type<engine::CollisionShape3D>(false);
    expect_vec(shape->shape_as<engine::BoxShape>()->size(), {10, 1, 10}, "floor shape");
    EXPECT_EQ(shape->transform(), engine::Transform3D());
    expect_unchanged(strip, strip0, "strip");
    expect_unchanged(crate, crate0, "crate");
}

TEST(Deconflict, ThicknessGuardReadsTheCurrentSize) {
    struct Case {
        float thick;
        int fixed;
        float size_after;
    } cases[] = {{0.015f, 0, 0.015f}, {0.02f, 1, 0.008f}};
    for (const Case& c : cases) {
        World w;
        Node3D* slab = w.box({0, -c.thick / 2, 0}, {4, c.thick, 4}, "concrete"); // solid: it loses
        w.box({0, -0.0025f, 0}, {1, 0.005f, 1}, "paint_yellow", {}, false);
        ASSERT_EQ(Deconflict::find_conflicts(&w).size(), 1u);
        EXPECT_EQ(Deconflict::run(&w), c.fixed) << c.thick;
        EXPECT_NEAR(size_of(slab).y, c.size_after, EPS) << c.thick;
    }
}

TEST(Deconflict, LosingTwiceOnOneFaceShrinksTwice) {
    World w;
    Node3D* block = w.box({0, 0.5f, 0}, {4, 1, 4}, "concrete", {}, false);
    w.box({-1, 0.95f, 0}, {1, 0.1f, 1}, "metal", {}, false);
    w.box({1, 0.95f, 0}, {1, 0.1f, 1}, "accent", {}, false);
    EXPECT_EQ(Deconflict::run(&w), 2);
    expect_vec(size_of(block), {4, 1 - 0.024f, 4}, "block");
    expect_vec(centre_of(block), {0, 0.488f, 0}, "block");
}

TEST(Deconflict, TouchingEdgesSmallOverlapsAndBuriedOverlapsAreLeftAlone) {
    struct Case {
        const char* name;
        float shift; // second cube's x offset from the first
        bool cover;  // a third box over the overlap
        size_t conflicts;
    } cases[] = {
        {"edges touch", 1.0f, false, 0},
        {"overlap 0.003 m^2", 0.997f, false, 0},
        {"overlap 0.005 m^2", 0.995f, false, 4}, // top, bottom and both z faces
        {"overlap under a cover", 0.5f, true, 3},
    };
    for (const Case& c : cases) {
        World w;
        w.box({0, 0.5f, 0}, {1, 1, 1}, "concrete", {}, false);
        w.box({c.shift, 0.5f, 0}, {1, 1, 1}, "metal", {}, false);
        if (c.cover) w.box({0.25f, 1.5f, 0}, {3, 1, 0.99f}, "roof", {}, false);
        const auto found = Deconflict::find_conflicts(&w);
        if (!c.cover) {
            EXPECT_EQ(found.size(), c.conflicts) << c.name;
            if (c.conflicts == 0) {
                EXPECT_EQ(Deconflict::run(&w), 0) << c.name;
            }
            continue;
        }
        // The cover, 0.99 m deep and standing on the cubes, hides their top overlap (3 cm above it
        // lies inside the cover) but not the bottom or the z faces (3 cm in front lies outside it).
        for (const auto& f : found) EXPECT_LT(f.a.normal.y, 0.5) << c.name << ": the top pair is buried";
        EXPECT_EQ(found.size(), c.conflicts) << c.name;
    }
}

TEST(Deconflict, SamePaletteConflictsOnlyAcrossTextureSpaces) {
    {
        World w; // both unrotated: one shared material object
        w.box({0, 0.5f, 0}, {2, 1, 2}, "concrete", {}, false);
        w.box({0, 0.9f, 0}, {1, 0.2f, 1}, "concrete", {}, false);
        EXPECT_TRUE(Deconflict::find_conflicts(&w).empty());
    }
    {
        World w; // one turned a quarter: object space, another material object
        w.box({0, 0.5f, 0}, {2, 1, 2}, "concrete", {}, false);
        w.box({0, 0.9f, 0}, {1, 0.2f, 1}, "concrete", {0, 90, 0}, false);
        EXPECT_EQ(Deconflict::find_conflicts(&w).size(), 1u);
    }
}

TEST(Deconflict, RotatedWallLosesToASignInWorldSpace) {
    World w;
    const float yaw = 30.0f;
    const glm::mat3 basis = engine::basis_from_euler_degrees({0, yaw, 0});
    const vec3 normal = basis * vec3(0, 0, 1);                              // the wall's +z face
    Node3D* wall = w.box({0, 1.5f, 0}, {6, 3, 0.4f}, "brick", {0, yaw, 0}); // solid
    Node3D* sign = w.box(normal * (0.2f - 0.01f) + vec3(0, 2, 0), {1.5f, 0.6f, 0.02f}, "paint_white",
                         {0, yaw, 0}, false); // its front face flush with the wall's
    const Snapshot sign0 = snap(sign);
    EXPECT_EQ(Deconflict::run(&w), 1);
    expect_vec(size_of(wall), {6, 3, 0.388f}, "wall mesh");
    expect_vec(centre_of(wall), vec3(0, 1.5f, 0) - normal * 0.006f, "wall mesh");
    expect_vec(wall->global_position(), {0, 1.5f, 0}, "wall body");
    expect_unchanged(sign, sign0, "sign");
}

TEST(Deconflict, SkippedSubtreesAreNeverTouched) {
    World w;
    auto* player = static_cast<Node3D*>(w.add_child(std::make_unique<Node3D>("Player")));
    auto* hud = static_cast<Node3D*>(w.add_child(std::make_unique<Node3D>("HUD")));
    // A conflicting pair inside the player, and a box in the HUD flush with a level box.
    Node3D* p1 = w.box({0, 0.5f, 0}, {2, 1, 2}, "concrete", {}, false, player);
    Node3D* p2 = w.box({0, 0.9f, 0}, {1, 0.2f, 1}, "metal", {}, false, player);
    auto* nested = static_cast<Node3D*>(hud->add_child(std::make_unique<Node3D>("Panel")));
    Node3D* h1 = w.box({10, 0.9f, 0}, {1, 0.2f, 1}, "metal", {}, false, nested);
    Node3D* level = w.box({10, 0.5f, 0}, {2, 1, 2}, "concrete", {}, false);
    // And one pair in the level itself, which is fixed.
    Node3D* big = w.box({20, 0.5f, 0}, {2, 1, 2}, "concrete", {}, false);
    w.box({20, 0.9f, 0}, {1, 0.2f, 1}, "metal", {}, false);
    const Snapshot s1 = snap(p1), s2 = snap(p2), sh = snap(h1), sl = snap(level);

    Node* skip[] = {player, nullptr, hud};
    EXPECT_EQ(Deconflict::run(&w, skip), 1);
    expect_unchanged(p1, s1, "player box");
    expect_unchanged(p2, s2, "player box");
    expect_unchanged(h1, sh, "hud box");
    expect_unchanged(level, sl, "level box beside the hud box");
    EXPECT_NEAR(size_of(big).y, 0.988f, EPS);
}
