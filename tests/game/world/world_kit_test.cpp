// The level geometry kit: node layout, transforms, sizes, materials and collision of every
// operation, checked against the exact values the levels depend on.
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "game/core/game_tables.h"
#include "game/world/world.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace orvel;
using engine::CollisionShape3D;
using engine::MeshInstance3D;
using engine::Node;
using engine::Node3D;
using engine::StaticBody3D;
using glm::vec3;

namespace {

// Builds pieces of level geometry in a bare World and compares the nodes that result with exact
// positions, sizes, materials and collision settings. Children of a parent are read back in build
// order into Piece records, which wall_spans reduces to distances along a wall and expect_pieces
// compares with a written list, so reordering the kit's build steps breaks these tests even when
// the level looks the same. Tests make their own World, so child counts start from nothing. EPS is
// an absolute tolerance: wide enough for float rounding at these coordinates, yet far below the
// one-centimetre differences in the expected numbers.
constexpr float EPS = 1e-4f;

// Compares the components separately with non-fatal checks, so one call can report x, y and z
// together. The text in `what` is the only clue to which piece failed when this runs inside a
// loop.
void expect_vec(const vec3& got, const vec3& want, const std::string& what, float eps = EPS) {
    EXPECT_NEAR(got.x, want.x, eps) << what;
    EXPECT_NEAR(got.y, want.y, eps) << what;
    EXPECT_NEAR(got.z, want.z, eps) << what;
}

// Compares columns, since glm stores matrices by column: got[c] is where local axis c points.
// Comparing axes instead of angles avoids two Euler triples that mean the same turn being reported
// as different.
void expect_basis(const glm::mat3& got, const glm::mat3& want, const std::string& what) {
    for (int c = 0; c < 3; ++c) expect_vec(got[c], want[c], what + " axis " + std::to_string(c));
}

// One built piece as the level sees it: where it stands, how it is turned, what it draws with and
// whether it collides.
struct Piece {
    bool solid = false;
    vec3 pos{0};
    glm::mat3 basis{1};
    // Stays zero for a shape or mesh that is not a box, so a later size comparison fails instead
    // of passing unnoticed.
    vec3 size{0}; // box size (mesh and shape agree when solid)
    // Borrowed pointers into the World's node tree: a Piece must not be used after its World is
    // gone. `body` stays null for a piece that is only drawn.
    MeshInstance3D* mesh = nullptr;
    StaticBody3D* body = nullptr;
};

// Reads a box piece (a solid body or a bare box mesh), checking the solid-piece layout on the way.
Piece read_piece(Node* n) {
    Piece p;
    if (auto* body = dynamic_cast<StaticBody3D*>(n)) {
        p.solid = true;
        p.body = body;
        p.pos = body->position();
        p.basis = body->basis();
        EXPECT_EQ(body->collision_layer(), uint32_t(GameTables::LAYER_WORLD));
        EXPECT_EQ(body->collision_mask(), 0u);
        // Exactly two children, together with the two lookups below, means one shape, one mesh and
        // nothing else under the body.
        EXPECT_EQ(body->child_count(), 2u);
        CollisionShape3D* shape = body->find_child_of_type<CollisionShape3D>(false);
        p.mesh = body->find_child_of_type<MeshInstance3D>(false);
        EXPECT_NE(shape, nullptr);
        EXPECT_NE(p.mesh, nullptr);
        // A function that returns a value cannot use the ASSERT macros, and EXPECT carries on
        // after a failure, so this return is what keeps the lines below from dereferencing null.
        if (!shape || !p.mesh) return p;
        // With shape and mesh both at identity, the body alone places the piece. That is why its
        // position and basis can stand for what is seen as well as for what is hit.
        EXPECT_EQ(shape->transform(), engine::Transform3D());
        EXPECT_EQ(p.mesh->transform(), engine::Transform3D());
        EXPECT_EQ(p.mesh->child_count(), 0u) << "meshes stay leaves for batching";
        if (auto* bs = shape->shape_as<engine::BoxShape>()) {
            auto* bm = dynamic_cast<engine::BoxMesh*>(p.mesh->mesh().get());
            EXPECT_NE(bm, nullptr);
            // The drawn box and the collision box are separate objects with their own sizes, so a
            // change to one alone would leave a wall that looks different from where it stops
            // things.
            if (bm) expect_vec(bm->size(), bs->size(), "mesh and shape sizes");
            p.size = bs->size();
        }
    } else if (auto* mi = dynamic_cast<MeshInstance3D*>(n)) {
        p.mesh = mi;
        p.pos = mi->position();
        p.basis = mi->basis();
        EXPECT_EQ(mi->child_count(), 0u);
        if (auto* bm = dynamic_cast<engine::BoxMesh*>(mi->mesh().get())) p.size = bm->size();
    } else {
        ADD_FAILURE() << "unexpected node " << n->type_name();
    }
    return p;
}

// One entry per child and in child order, even for a node of an unexpected type, so index i here
// is also child i of the parent.
std::vector<Piece> pieces_of(Node* parent) {
    std::vector<Piece> out;
    for (const auto& c : parent->children()) out.push_back(read_piece(c.get()));
    return out;
}

glm::mat3 yawed(float deg) {
    return engine::basis_from_euler_degrees({0.0f, deg, 0.0f});
}

} // namespace

// ---- materials and boxes ----------------------------------------------------------------------

TEST(WorldKit, MaterialCacheSharesOneObjectPerPaletteAndSpace) {
    World w;
    auto concrete = w._mat("concrete");
    // These compare pointers, not material settings: the cache must hand back the same object. The
    // pair of checks also pins the default of the second argument to true, the world-space form.
    EXPECT_EQ(w._mat("concrete"), concrete);
    EXPECT_EQ(w._mat("concrete", true), concrete);
    auto concrete_obj = w._mat("concrete", false);
    EXPECT_NE(concrete_obj, concrete);
    EXPECT_EQ(w._mat("concrete", false), concrete_obj);

    auto* world_m = dynamic_cast<engine::StandardMaterial3D*>(concrete.get());
    auto* obj_m = dynamic_cast<engine::StandardMaterial3D*>(concrete_obj.get());
    ASSERT_TRUE(world_m && obj_m);
    EXPECT_TRUE(world_m->uv1_world_triplanar);
    EXPECT_FALSE(obj_m->uv1_world_triplanar);
    EXPECT_FLOAT_EQ(world_m->uv1_scale.x, 16.0f / 16.0f);

    auto* hazard = dynamic_cast<engine::StandardMaterial3D*>(w._mat("hazard").get());
    ASSERT_NE(hazard, nullptr);
    // Hazard comes to 1.5 where concrete comes to 1.0, so the texture scale depends on the palette
    // entry and is no constant of the kit.
    EXPECT_FLOAT_EQ(hazard->uv1_scale.x, 24.0f / 16.0f);

    auto* lamp = dynamic_cast<engine::StandardMaterial3D*>(w._mat("lamp").get());
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lamp->emission_enabled);
    EXPECT_EQ(lamp->shading, engine::ShadingMode::Unshaded);
    EXPECT_FLOAT_EQ(lamp->emission_energy, 4.0f);
    // Compared as eight-bit channels, so tiny float differences in how the colour was built do not
    // matter.
    EXPECT_EQ(lamp->emission.to_rgba8(), engine::Color::hex(0xffe2a8).to_rgba8());

    // Another world has its own cache.
    World other;
    EXPECT_NE(other._mat("concrete"), concrete);
}

TEST(WorldKit, BoxSolidAndDecorative) {
    World w;
    Node3D* solid = w.box({1, 2, 3}, {4, 5, 6}, "concrete");
    ASSERT_EQ(solid->parent(), w.nav);
    Piece p = read_piece(solid);
    EXPECT_TRUE(p.solid);
    expect_vec(p.pos, {1, 2, 3}, "pos");
    expect_vec(p.size, {4, 5, 6}, "size");
    EXPECT_EQ(p.mesh->material_override(), w._mat("concrete", true));

    // Any non-zero angle switches to object space; the rotation is z, then x, then y.
    Node3D* turned = w.box({0, 0, 0}, {1, 1, 1}, "concrete", {0, 0.001f, 0});
    EXPECT_EQ(read_piece(turned).mesh->material_override(), w._mat("concrete", false));
    Node3D* tilted = w.box({0, 0, 0}, {1, 1, 1}, "metal", {10, 20, 30});
    // Three different non-zero angles are needed here: with a single angle, a wrong rotation order
    // would give the same basis.
    expect_basis(tilted->basis(), engine::basis_from_euler_degrees({10, 20, 30}), "rot");
    // A yaw turns +x toward -z.
    Node3D* quarter = w.box({0, 0, 0}, {1, 1, 1}, "metal", {0, 90, 0});
    expect_vec(quarter->basis() * vec3(1, 0, 0), {0, 0, -1}, "yaw 90");

    w.add_child(std::make_unique<Node3D>("Holder"));
    Node* into = w.find_child("Holder", false);
    // The last three arguments are no extra rotation, not solid, and an explicit parent. A box
    // that is not solid is a bare mesh with no body around it, which is why the cast below goes
    // straight to MeshInstance3D.
    Node3D* deco = w.box({0, 1, 0}, {2, 0.1f, 2}, "hazard", {}, false, into);
    EXPECT_EQ(deco->parent(), into);
    auto* mi = dynamic_cast<MeshInstance3D*>(deco);
    ASSERT_NE(mi, nullptr);
    EXPECT_EQ(mi->material_override(), w._mat("hazard", true));
    // Four are the solid, turned, tilted and quarter boxes. The decorative one went under Holder
    // and must not be counted here.
    EXPECT_EQ(w.nav->child_count(), 4u);

    // Every box owns its mesh, so resizing one changes exactly one box.
    Node3D* twin = w.box({1, 2, 3}, {4, 5, 6}, "concrete");
    EXPECT_NE(read_piece(twin).mesh->mesh(), p.mesh->mesh());
}

TEST(WorldKit, CylinderStandsOnItsPointWithTenSides) {
    World w;
    w.cylinder({2, 1, -3}, 0.5f, 2.0f, "steel");
    ASSERT_EQ(w.nav->child_count(), 1u);
    auto* body = dynamic_cast<StaticBody3D*>(w.nav->child(0));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->collision_layer(), 1u);
    EXPECT_EQ(body->collision_mask(), 0u);
    // The given point is the foot, so the centre lies half the height above it: 1 + 2.0 / 2 = 2.
    expect_vec(body->position(), {2, 2, -3}, "cylinder centre");
    auto* shape = body->find_child_of_type<CollisionShape3D>(false)->shape_as<engine::CylinderShape>();
    ASSERT_NE(shape, nullptr);
    EXPECT_FLOAT_EQ(shape->radius(), 0.5f);
    EXPECT_FLOAT_EQ(shape->height(), 2.0f);
    auto* mi = body->find_child_of_type<MeshInstance3D>(false);
    auto* cm = dynamic_cast<engine::CylinderMesh*>(mi->mesh().get());
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(cm->desc().radial_segments, 10);
    EXPECT_FLOAT_EQ(cm->desc().top_radius, 0.5f);
    EXPECT_FLOAT_EQ(cm->desc().bottom_radius, 0.5f);
    EXPECT_FLOAT_EQ(cm->desc().height, 2.0f);
    // The cylinder takes the object-space material although it is not rotated, unlike a box with
    // no angles.
    EXPECT_EQ(mi->material_override(), w._mat("steel", false));
}

// ---- walls ------------------------------------------------------------------------------------

namespace {

// One wall piece as a rectangle: s0 to s1 along the wall from its start point, y0 to y1 above its
// foot.
struct Span {
    float s0, s1, y0, y1;
};

// The pieces of a wall as distances along it and heights above its foot, in build order.
std::vector<Span> wall_spans(World& w, const vec3& a, const vec3& b, float thick) {
    const vec3 dir = glm::normalize(b - a);
    std::vector<Span> out;
    for (const Piece& p : pieces_of(w.nav)) {
        EXPECT_TRUE(p.solid);
        EXPECT_NEAR(p.size.z, thick, EPS);
        expect_vec(p.basis * vec3(1, 0, 0), dir, "piece runs along the wall");
        vec3 flat = p.pos - a;
        // Height is dropped from both vectors, because the distance along the wall is horizontal
        // and height is measured on its own below.
        const float along = glm::dot(vec3(flat.x, 0, flat.z), glm::normalize(vec3(dir.x, 0, dir.z)));
        const float up = p.pos.y - a.y;
        // Centre plus and minus half the size gives the edges. The piece above the door has its
        // centre at 5 along and 2.75 up and measures 2 by 0.5, so it reads back as 4 to 6 and 2.5
        // to 3.
        out.push_back({along - p.size.x / 2, along + p.size.x / 2, up - p.size.y / 2, up + p.size.y / 2});
    }
    return out;
}

} // namespace

TEST(WorldKit, WallGapsSplitTheWall) {
    struct Case {
        const char* name;
        float height;
        std::vector<WallGap> gaps;
        std::vector<Span> want;
    };
    // A gap reads as centre, width, bottom, top: {5, 2, 0, 2.5} opens 4 to 6 and leaves a piece
    // from 2.5 up to the wall's top. A raised bottom adds a piece below that ends one centimetre
    // short, so 1.0 gives 0.99. Gaps are not clipped to the wall: centre 0.2 with width 1 puts the
    // upper piece at -0.3 to 0.7, and no full-height piece comes before it.
    const std::vector<Case> cases = {
        {"no gaps", 3.0f, {}, {{0, 10, 0, 3}}},
        {"door: no sill", 3.0f, {{5, 2, 0, 2.5f}}, {{0, 4, 0, 3}, {4, 6, 2.5f, 3}, {6, 10, 0, 3}}},
        {"window on a tall wall",
         6.5f,
         {{5, 1.4f, 1.0f, 2.1f}},
         {{0, 4.3f, 0, 6.5f}, {4.3f, 5.7f, 0, 0.99f}, {4.3f, 5.7f, 2.1f, 6.5f}, {5.7f, 10, 0, 6.5f}}},
        {"open to the top", 3.0f, {{5, 2, 0, 3.0f}}, {{0, 4, 0, 3}, {6, 10, 0, 3}}},
        {"gap at the start", 3.0f, {{0.5f, 1, 0, 2}}, {{0, 1, 2, 3}, {1, 10, 0, 3}}},
        {"gap before the start", 3.0f, {{0.2f, 1, 0, 2}}, {{-0.3f, 0.7f, 2, 3}, {0.7f, 10, 0, 3}}},
        {"gap past the end", 3.0f, {{9.5f, 2, 0, 2}}, {{0, 8.5f, 0, 3}, {8.5f, 10.5f, 2, 3}}},
        {"two gaps out of order",
         3.0f,
         {{7, 1, 1, 2}, {2, 2, 0, 2.2f}},
         {{0, 1, 0, 3},
          {1, 3, 2.2f, 3},
          {3, 6.5f, 0, 3},
          {6.5f, 7.5f, 0, 0.99f},
          {6.5f, 7.5f, 2, 3},
          {7.5f, 10, 0, 3}}},
        // Overlapping openings: the second must not fill the first one back in.
        {"overlapping gaps",
         3.0f,
         {{5, 4, 0, 2}, {6, 1, 0, 2}},
         {{0, 3, 0, 3}, {3, 7, 2, 3}, {5.5f, 6.5f, 2, 3}, {7, 10, 0, 3}}},
    };
    for (const Case& c : cases) {
        // Both lines are 10 long, the second as the root of 8 squared plus 6 squared, so the same
        // spans hold for each. The slanted one, starting away from the origin, catches mixed-up
        // axes and a forgotten start point.
        for (const auto& [a, b] :
             {std::pair{vec3(0, 0, 0), vec3(10, 0, 0)}, std::pair{vec3(3, 1, 4), vec3(-5, 1, -2)}}) {
            World w;
            const std::vector<WallGap> caller_gaps = c.gaps;
            w.wall(a, b, c.height, 0.3f, "brick", caller_gaps);
            // Pieces come out in order along the wall even when the gaps are given as 7 and then
            // 2, and that ordering must not show in the list the caller passed.
            EXPECT_EQ(caller_gaps, c.gaps) << "the caller's list is left alone";
            const auto got = wall_spans(w, a, b, 0.3f);
            // Fatal on purpose: the loop below indexes both lists by the same i.
            ASSERT_EQ(got.size(), c.want.size()) << c.name;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_NEAR(got[i].s0, c.want[i].s0, EPS) << c.name << " piece " << i;
                EXPECT_NEAR(got[i].s1, c.want[i].s1, EPS) << c.name << " piece " << i;
                EXPECT_NEAR(got[i].y0, c.want[i].y0, EPS) << c.name << " piece " << i;
                EXPECT_NEAR(got[i].y1, c.want[i].y1, EPS) << c.name << " piece " << i;
            }
        }
    }
}

TEST(WorldKit, WallTextureSpaceFollowsDirection) {
    World w;
    w.wall({0, 0, 0}, {4, 0, 0}, 3, 0.4f, "brick");  // along +x: yaw 0
    w.wall({0, 0, 0}, {-4, 0, 0}, 3, 0.4f, "brick"); // along -x: yaw 180
    w.wall({0, 0, 0}, {0, 0, -4}, 3, 0.4f, "brick"); // north: yaw 90
    auto ps = pieces_of(w.nav);
    ASSERT_EQ(ps.size(), 3u);
    EXPECT_EQ(ps[0].mesh->material_override(), w._mat("brick", true));
    EXPECT_EQ(ps[1].mesh->material_override(), w._mat("brick", false));
    // A wall along -x is still lined up with the axes, but its yaw of 180 is not zero, so it gets
    // the object-space material. The direction in which the end points are given therefore changes
    // how the texture lies.
    EXPECT_EQ(ps[2].mesh->material_override(), w._mat("brick", false));
    expect_vec(ps[2].pos, {0, 1.5f, -2}, "north wall centre");
    expect_basis(ps[2].basis, yawed(90), "north wall yaw");
}

// Equal end points give no direction, and normalising a zero vector yields NaN. Each of these
// calls must leave before it adds a node, and the rail must not record a post either.
TEST(WorldKit, DegenerateLinesBuildNothing) {
    World w;
    const vec3 p(2, 0, 2);
    w.wall(p, p, 3, 0.4f, "brick");
    w.rail_line(p, p);
    w.ramp(p, p, 2, "concrete");
    w.invisible_wall(p, p);
    EXPECT_EQ(w.nav->child_count(), 0u);
    EXPECT_EQ(w.rail_post_count(), 0u);
}

TEST(WorldKit, RampTopFaceRunsFromBeforeBottomToTop) {
    World w;
    const vec3 bottom(1, 0, 2), top(1, 2, -2);
    w.ramp(bottom, top, 3, "concrete");
    ASSERT_EQ(w.nav->child_count(), 1u);
    Piece p = read_piece(w.nav->child(0));
    EXPECT_TRUE(p.solid);
    const float dist = glm::length(top - bottom);
    // The rise of 2 over a run of 4 gives a distance of about 4.472, and the slab is 0.15 longer,
    // about 4.622.
    expect_vec(p.size, {3, 0.4f, dist + 0.15f}, "slab size");
    EXPECT_EQ(p.mesh->material_override(), w._mat("concrete", false));
    const vec3 dir = (top - bottom) / dist;
    expect_vec(p.basis * vec3(0, 0, -1), dir, "slab looks up the slope");
    // The direction check alone would accept a slab rolled upside down about the slope, so its
    // upper side is checked as well.
    EXPECT_GT((p.basis * vec3(0, 1, 0)).y, 0.0f);
    // Walks from the centre to the middle of an edge of the top face: half the 0.4 thickness along
    // local y, then half the length along local z, with -z uphill.
    const vec3 far_top = p.pos + p.basis * vec3(0, 0.2f, -p.size.z / 2);
    const vec3 near_top = p.pos + p.basis * vec3(0, 0.2f, p.size.z / 2);
    expect_vec(far_top, top, "top edge");
    // All of the extra 0.15 is at the foot. It follows the slope, so this edge lies about 0.067
    // below the bottom point and the top edge still meets its point exactly.
    expect_vec(near_top, bottom - dir * 0.15f, "foot edge");
    ASSERT_EQ(w.ramps().size(), 1u);
    expect_vec(w.ramps()[0].top, top, "listed top");

    // A guard along the ramp's side is the same slab, but no way up.
    w.ramp(bottom + vec3(1.6f, 0.45f, 0), top + vec3(1.6f, 0.45f, 0), 0.2f, "steel", false);
    ASSERT_EQ(w.nav->child_count(), 2u);
    Piece g = read_piece(w.nav->child(1));
    EXPECT_TRUE(g.solid);
    expect_vec(g.size, {0.2f, 0.4f, dist + 0.15f}, "guard size");
    expect_basis(g.basis, p.basis, "guard slope");
    // Still one: passing false as the last argument builds the slab but keeps it out of the
    // ramps() list.
    EXPECT_EQ(w.ramps().size(), 1u);
}

// ---- props ------------------------------------------------------------------------------------

namespace {

struct Want {
    bool solid;
    vec3 pos;
    vec3 size;
    const char* palette;
    // NAN and 0 describe the same orientation but expect different materials: world space for NAN,
    // object space for 0.
    float yaw; // degrees; NAN = unrotated (world space)
};

void expect_pieces(World& w, Node* parent, const std::vector<Want>& want, const char* what) {
    const auto got = pieces_of(parent);
    // Ends only this helper, not the calling test, and protects the indexing below from lists of
    // unequal length.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        const std::string tag = std::string(what) + " piece " + std::to_string(i);
        const bool unrotated = std::isnan(want[i].yaw);
        EXPECT_EQ(got[i].solid, want[i].solid) << tag;
        expect_vec(got[i].pos, want[i].pos, tag + " pos");
        expect_vec(got[i].size, want[i].size, tag + " size");
        // NAN has to become 0 before it reaches the rotation, or the whole expected basis would be
        // NaN and no comparison could pass.
        expect_basis(got[i].basis, yawed(unrotated ? 0.0f : want[i].yaw), tag);
        EXPECT_EQ(got[i].mesh->material_override(), w._mat(want[i].palette, unrotated)) << tag;
    }
}

} // namespace

TEST(WorldKit, PropPieces) {
    // All three coordinates are non-zero, so a prop that ignores part of its origin shows up.
    const vec3 o(10, 1, -5);
    const float U = NAN;
    {
        World w;
        // The end plate sits at local z 3.06 while the box ends at 3.05. With its 0.06 thickness
        // it spans 3.03 to 3.09 and stands clear of the face instead of sharing its plane, which
        // would flicker. The roof sheet does the same above 2.6.
        w.container(o, 90, "container_teal"); // local +z turns to +x
        expect_pieces(w, w.nav,
                      {{true, o + vec3(0, 1.3f, 0), {2.5f, 2.6f, 6.1f}, "container_teal", 90},
                       {false, o + vec3(3.06f, 1.3f, 0), {2.3f, 2.4f, 0.06f}, "metal", 90},
                       {false, o + vec3(0, 2.62f, 0), {2.52f, 0.06f, 6.12f}, "metal", 90}},
                      "container");
    }
    {
        World w;
        w.container(o, 0, "container_red");
        expect_pieces(w, w.nav,
                      {{true, o + vec3(0, 1.3f, 0), {2.5f, 2.6f, 6.1f}, "container_red", U},
                       {false, o + vec3(0, 1.3f, 3.06f), {2.3f, 2.4f, 0.06f}, "metal", U},
                       {false, o + vec3(0, 2.62f, 0), {2.52f, 0.06f, 6.12f}, "metal", U}},
                      "unturned container");
    }
    {
        World w;
        // Each crate has its own turn on top of the given 30: none for the first, +12 for the
        // second, -9 for the third. The third stands on the first, with its centre at 1.5 + 0.75 =
        // 2.25.
        w.crate_stack(o, 30, true); // offsets stay in world axes
        expect_pieces(w, w.nav,
                      {{true, o + vec3(0, 0.75f, 0), vec3(1.5f), "crate", 30},
                       {true, o + vec3(1.55f, 0.6f, 0.1f), vec3(1.2f), "crate", 42},
                       {true, o + vec3(0.2f, 2.25f, 0), {1.4f, 1.5f, 1.4f}, "crate", 21}},
                      "tall crate stack");
        World low;
        low.crate_stack(o, 0, false);
        EXPECT_EQ(low.nav->child_count(), 2u);
    }
    {
        World w;
        w.jersey_barrier(o, 0);
        expect_pieces(w, w.nav,
                      {{true, o + vec3(0, 0.5f, 0), {3.0f, 1.0f, 0.6f}, "barrier", U},
                       {false, o + vec3(0, 0.12f, 0), {3.02f, 0.24f, 0.8f}, "hazard", U}},
                      "jersey barrier");
    }
    {
        World w;
        w.truck(o, 180); // local (x, y, z) turns to (-x, y, -z)
        std::vector<Want> want = {
            {true, o + vec3(0, 1.6f, -2.0f), {2.5f, 2.2f, 8.0f}, "siding", 180},
            {true, o + vec3(0, 1.45f, 3.2f), {2.4f, 2.1f, 2.0f}, "container_red", 180},
            {true, o + vec3(0, 1.05f, 4.6f), {2.3f, 1.1f, 1.0f}, "container_red", 180},
            {false, o + vec3(0, 2.0f, 4.21f), {2.0f, 0.7f, 0.04f}, "gun", 180},
        };
        // Adds eight boxes after the four body pieces, in the kit's build order: x outside, z
        // inside. The half turn negates both, so local (-1.15, 0.5, -4.3) is expected at o +
        // (1.15, 0.5, 4.3).
        for (float x : {-1.15f, 1.15f})
            for (float z : {-4.3f, -2.6f, 1.0f, 4.5f})
                want.push_back({false, o + vec3(-x, 0.5f, -z), {0.35f, 1.0f, 1.0f}, "asphalt", 180});
        expect_pieces(w, w.nav, want, "truck");
    }
    {
        World w;
        // The post is left unrotated whatever the angle, so it keeps the world-space material,
        // while the arm and the lamp take the yaw.
        w.lamp_post(o, 90); // local -z turns to -x
        expect_pieces(w, w.nav,
                      {{true, o + vec3(0, 3.5f, 0), {0.22f, 7.0f, 0.22f}, "metal", U},
                       {false, o + vec3(-0.6f, 6.9f, 0), {0.14f, 0.14f, 1.3f}, "metal", 90},
                       {false, o + vec3(-1.2f, 6.8f, 0), {0.45f, 0.12f, 0.3f}, "lamp", 90}},
                      "lamp post");
        auto* light = w.find_child_of_type<engine::OmniLight3D>(false);
        ASSERT_NE(light, nullptr);
        // The light hangs on the World itself, not under nav with the pieces, so the piece list
        // above does not contain it.
        EXPECT_EQ(light->parent(), &w);
        expect_vec(light->position(), o + vec3(-1.2f, 6.4f, 0), "lamp light");
        EXPECT_EQ(light->color.to_rgba8(), engine::Color(1.0f, 0.8f, 0.55f).to_rgba8());
        EXPECT_FLOAT_EQ(light->energy, 1.6f);
        EXPECT_FLOAT_EQ(light->range, 13.0f);
        EXPECT_FALSE(light->shadow_enabled);
        EXPECT_TRUE(w.flicker_lights.empty());
    }
}

TEST(WorldKit, BarrelColoursFollowTheSeededGenerator) {
    const vec3 o(4, 0, 4);
    const vec3 offsets[] = {{0, 0, 0}, {0.75f, 0, 0.15f}, {0.35f, 0, -0.65f}};
    engine::seed_global(7);
    std::vector<bool> red;
    // Records the colours in advance, one draw for each barrel: three barrels in each of two
    // clusters.
    for (int i = 0; i < 3 * 2; ++i) red.push_back(engine::randf() < 0.5);

    // Seeding again replays the same sequence. It comes before the World is made, so neither its
    // constructor nor barrel_cluster may take any other number from the global generator, or the
    // colours shift out of step with `red`.
    engine::seed_global(7);
    World w;
    w.barrel_cluster(o);
    w.barrel_cluster(o);
    ASSERT_EQ(w.nav->child_count(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        auto* body = dynamic_cast<StaticBody3D*>(w.nav->child(i));
        ASSERT_NE(body, nullptr);
        expect_vec(body->position(), o + offsets[i % 3] + vec3(0, 0.5f, 0), "barrel " + std::to_string(i));
        auto* shape = body->find_child_of_type<CollisionShape3D>(false)->shape_as<engine::CylinderShape>();
        ASSERT_NE(shape, nullptr);
        EXPECT_FLOAT_EQ(shape->radius(), 0.33f);
        EXPECT_FLOAT_EQ(shape->height(), 1.0f);
        auto* mi = body->find_child_of_type<MeshInstance3D>(false);
        EXPECT_EQ(mi->material_override(), w._mat(red[i] ? "container_red" : "container_teal", false))
            << "barrel " << i;
    }
}

// ---- rails and invisible walls ----------------------------------------------------------------

TEST(WorldKit, RailsShareCornerPostsAndNorthSouthBarsSitHigher) {
    World w;
    // Six intervals of 10 / 6 m need seven posts. Their height of 0.96 ends exactly at the
    // underside of the top bar, 1.0 - 0.08 / 2.
    w.rail_line({0, 0, 0}, {10, 0, 0});   // east-west, n = 6: seven posts
    w.rail_line({10, 0, 0}, {10, 0, 10}); // north-south, shares the corner post
    EXPECT_EQ(w.rail_post_count(), 13u);

    const auto ps = pieces_of(w.nav);
    // Two bars and seven posts for the first rail, then two bars and only six posts for the
    // second, since the corner at (10, 0, 0) already has one. The north-south bars sit 0.006
    // higher, so where the rails meet their faces do not share a plane.
    ASSERT_EQ(ps.size(), 2u + 7u + 2u + 6u);
    const float U = NAN;
    expect_pieces(w, w.nav,
                  {
                      {true, {5, 1.0f, 0}, {10, 0.08f, 0.08f}, "accent", U},
                      {true, {5, 0.5f, 0}, {10, 0.05f, 0.05f}, "metal", U},
                      {false, {0, 0.48f, 0}, {0.064f, 0.96f, 0.064f}, "metal", U},
                      {false, {10.0f / 6, 0.48f, 0}, {0.064f, 0.96f, 0.064f}, "metal", U},
                      {false, {20.0f / 6, 0.48f, 0}, {0.064f, 0.96f, 0.064f}, "metal", U},
                      {false, {5, 0.48f, 0}, {0.064f, 0.96f, 0.064f}, "metal", U},
                      {false, {40.0f / 6, 0.48f, 0}, {0.064f, 0.96f, 0.064f}, "metal", U},
                      {false, {50.0f / 6, 0.48f, 0}, {0.064f, 0.96f, 0.064f}, "metal", U},
                      {false, {10, 0.48f, 0}, {0.064f, 0.96f, 0.064f}, "metal", U},
                      {true, {10, 1.006f, 5}, {10, 0.08f, 0.08f}, "accent", -90},
                      {true, {10, 0.506f, 5}, {10, 0.05f, 0.05f}, "metal", -90},
                      {false, {10, 0.48f, 10.0f / 6}, {0.064f, 0.96f, 0.064f}, "metal", U},
                      {false, {10, 0.48f, 20.0f / 6}, {0.064f, 0.96f, 0.064f}, "metal", U},
                      {false, {10, 0.48f, 5}, {0.064f, 0.96f, 0.064f}, "metal", U},
                      {false, {10, 0.48f, 40.0f / 6}, {0.064f, 0.96f, 0.064f}, "metal", U},
                      {false, {10, 0.48f, 50.0f / 6}, {0.064f, 0.96f, 0.064f}, "metal", U},
                      {false, {10, 0.48f, 10}, {0.064f, 0.96f, 0.064f}, "metal", U},
                  },
                  "rails");

    // A post within the 0.05 m grid of an existing one is not repeated; a short rail still has both ends.
    w.rail_line({0.01f, 0, 0.01f}, {0.01f, 0, -1.0f});
    EXPECT_EQ(w.rail_post_count(), 13u + 1u); // n = 1: two points, the first snaps onto (0, 0, 0)
}

TEST(WorldKit, InvisibleWallIsCollisionOnly) {
    World w;
    w.invisible_wall({0, 1, 0}, {0, 1, -8}, 4);
    // No height is given here, so the expected size of 6 and centre height of 3 pin the default.
    // The wall above has height 4 from a foot at 1, which also puts its centre at 3.
    w.invisible_wall({-2, 0, 0}, {2, 0, 0});
    ASSERT_EQ(w.nav->child_count(), 2u);
    struct Want {
        vec3 pos, size;
        float yaw_rad;
    } want[] = {{{0, 3, -4}, {8, 4, 0.5f}, engine::PI / 2}, {{0, 3, 0}, {4, 6, 0.5f}, 0.0f}};
    for (size_t i = 0; i < 2; ++i) {
        auto* body = dynamic_cast<StaticBody3D*>(w.nav->child(i));
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->collision_layer(), 1u);
        EXPECT_EQ(body->collision_mask(), 0u);
        ASSERT_EQ(body->child_count(), 1u);
        // Searches with the default depth, and with the single-child check above it leaves nothing
        // to draw.
        EXPECT_EQ(body->find_child_of_type<MeshInstance3D>(), nullptr);
        auto* shape = body->find_child_of_type<CollisionShape3D>(false)->shape_as<engine::BoxShape>();
        ASSERT_NE(shape, nullptr);
        expect_vec(shape->size(), want[i].size, "invisible wall size");
        expect_vec(body->position(), want[i].pos, "invisible wall centre");
        EXPECT_NEAR(body->rotation().y, want[i].yaw_rad, EPS);
    }
}

// ---- lights, beacons and ridges ---------------------------------------------------------------

TEST(WorldKit, LightAndBeacon) {
    World w;
    engine::OmniLight3D* l = w._light({1, 2, 3}, engine::Color(0.5f, 0.6f, 0.7f), 2.5f, 9.0f);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->parent(), &w);
    expect_vec(l->position(), {1, 2, 3}, "light");
    EXPECT_FLOAT_EQ(l->energy, 2.5f);
    EXPECT_FLOAT_EQ(l->range, 9.0f);
    EXPECT_FALSE(l->shadow_enabled);

    w.beacon({0, 40, 0});
    // The beacon belongs under `outside`. The check on nav at the end makes sure it does not end
    // up among the level's own pieces.
    ASSERT_EQ(w.outside->child_count(), 1u);
    auto* mi = dynamic_cast<MeshInstance3D*>(w.outside->child(0));
    ASSERT_NE(mi, nullptr);
    expect_vec(mi->position(), {0, 40, 0}, "beacon");
    auto* bm = dynamic_cast<engine::BoxMesh*>(mi->mesh().get());
    ASSERT_NE(bm, nullptr);
    expect_vec(bm->size(), vec3(0.6f), "beacon size");
    EXPECT_FALSE(mi->cast_shadow());
    auto* m = dynamic_cast<engine::StandardMaterial3D*>(mi->material_override().get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shading, engine::ShadingMode::Unshaded);
    // Fog would otherwise fade a far-off light into the background, and unshaded keeps its colour
    // independent of the scene's lights.
    EXPECT_TRUE(m->fog_disabled);
    EXPECT_FLOAT_EQ(m->emission_energy, 5.0f);
    EXPECT_EQ(m->emission.to_rgba8(), engine::Color(1.0f, 0.15f, 0.1f).to_rgba8());
    EXPECT_EQ(w.nav->child_count(), 0u);
}

TEST(WorldKit, RidgeIsAClosedRingTheSameForOneSeed) {
    World w;
    auto r1 = w.ridge(300, 40, 80, engine::Color(0.3f, 0.35f, 0.4f), 5);
    auto r2 = w.ridge(300, 40, 80, engine::Color(0.3f, 0.35f, 0.4f), 5);
    auto r3 = w.ridge(300, 40, 80, engine::Color(0.3f, 0.35f, 0.4f), 6);
    ASSERT_TRUE(r1 && r2 && r3);
    // The ridge comes back without a parent and `outside` stays empty, so it is the caller who
    // places it in the scene.
    EXPECT_EQ(r1->parent(), nullptr);
    EXPECT_FALSE(r1->cast_shadow());
    EXPECT_EQ(w.outside->child_count(), 0u);
    auto* m = dynamic_cast<engine::StandardMaterial3D*>(r1->material_override().get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->cull, engine::CullMode::Disabled);
    EXPECT_FLOAT_EQ(m->roughness, 1.0f);
    EXPECT_EQ(m->albedo_texture, nullptr);

    const auto& a1 = r1->mesh()->surface_arrays(0);
    const auto& a2 = r2->mesh()->surface_arrays(0);
    const auto& a3 = r3->mesh()->surface_arrays(0);
    // 72 segments of four triangles with three corners each, 864 positions. Corners are not shared
    // through an index, so segment i starts at i * 12, which the loops below rely on.
    ASSERT_EQ(a1.positions.size(), size_t(72 * 4 * 3));
    EXPECT_EQ(a1.positions, a2.positions);
    EXPECT_EQ(a1.normals, a2.normals);
    EXPECT_NE(a1.positions, a3.positions);

    // Crest heights and radii as drawn: heights first, then radii, from the ridge's own generator.
    engine::Rng rng{5};
    std::vector<double> h(72), r(72);
    // The sine factor runs from 0.2 to 1.0, so a height drawn from 40 to 80 ends up between 8 and
    // 80. Crests therefore always lie above ground, which the y > 0 test below needs.
    for (int i = 0; i < 72; ++i)
        h[size_t(i)] = rng.randf_range(40, 80) * (0.6 + 0.4 * std::sin(0.37 * i + 5.0));
    for (int i = 0; i < 72; ++i) r[size_t(i)] = 300 + rng.randf_range(-20, 20);
    // Each segment is 12 corners; the crest points of segment i are top0 (crest i) and top1 (crest
    // i + 1). Find them as the corners above the ground.
    for (int i = 0; i < 72; ++i) {
        // Steps of 5 degrees around the ring.
        const double a0 = 2 * M_PI * i / 72;
        const vec3 want0(float(std::cos(a0) * r[size_t(i)]), float(h[size_t(i)]),
                         float(std::sin(a0) * r[size_t(i)]));
        bool found = false;
        for (int k = 0; k < 12; ++k) {
            const vec3& p = a1.positions[size_t(i * 12 + k)];
            if (glm::length(p - want0) < 1e-2f) found = true;
        }
        EXPECT_TRUE(found) << "crest " << i;
        // The crest point ending segment i - 1 is bit-identical to the one starting segment i.
        const int prev = (i + 71) % 72;
        int shared = 0;
        // Compares with == on purpose, without a tolerance: corners that differ by even a rounding
        // error can leave a hairline crack between segments. The height condition keeps shared
        // ground corners from counting.
        for (int k = 0; k < 12; ++k)
            for (int q = 0; q < 12; ++q)
                if (a1.positions[size_t(prev * 12 + k)] == a1.positions[size_t(i * 12 + q)] &&
                    a1.positions[size_t(i * 12 + q)].y > 0)
                    ++shared;
        EXPECT_GT(shared, 0) << "segments " << prev << " and " << i << " share their crest point";
    }
    // Front faces: the inner slope faces the map centre and up, the outer slope faces away.
    for (int i = 0; i < 72; ++i) {
        // Corners 0 to 2 are a triangle of the inner slope and 6 to 8 one of the outer, so the
        // order of triangles within a segment is fixed too. Culling is off, so a wrong winding
        // would not make a face vanish, and only these cross products reveal it.
        const vec3* t = &a1.positions[size_t(i * 12)];
        const vec3 n_inner = glm::cross(t[1] - t[0], t[2] - t[0]);
        const vec3 n_outer = glm::cross(t[7] - t[6], t[8] - t[6]);
        const vec3 radial = glm::normalize(vec3(t[0].x, 0, t[0].z));
        EXPECT_LT(glm::dot(n_inner, radial), 0.0f) << "segment " << i;
        EXPECT_GT(n_inner.y, 0.0f);
        EXPECT_GT(glm::dot(n_outer, radial), 0.0f);
        EXPECT_GT(n_outer.y, 0.0f);
    }
}
