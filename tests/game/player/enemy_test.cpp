// The soldier puppet's build, look, hits and pose, headless: what the soldier scene gives each
// puppet, the palettes and visor of each kind of soldier, hostile look metadata and call signs,
// the head line, the hit flash, the limb solvers and the joints of chosen poses.
#include "enemy_fixture.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/primitive_meshes.h"
#include "engine/ui/label_3d.h"

#include <cmath>
#include <optional>

using namespace enemy_test;

namespace {

// The materials of a model's own meshes (the soldier's muzzle flash on it left out).
std::vector<const Material*> materials_below(const Node* n) {
    // Collects pointers depth first, a node's own surfaces before its children's, so two models
    // built alike give lists in the same order and can be compared with ==. The check on "Flash"
    // stops at that node and so drops all below it too. The pointers own nothing and are good only
    // while the model lives.
    std::vector<const Material*> out;
    if (n->name() == "Flash") return out;
    if (auto* mi = dynamic_cast<const MeshInstance3D*>(n); mi && mi->mesh())
        for (size_t s = 0; s < mi->mesh()->surface_count(); ++s) out.push_back(mi->active_material(s).get());
    for (const auto& c : n->children())
        for (const Material* m : materials_below(c.get())) out.push_back(m);
    return out;
}

bool finite3(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Takes the three glm columns as axes: each of length 1 and at right angles to the others, within
// 1e-4. The determinant then rules out a mirrored basis: diag(1, 1, -1) passes both loops but has
// determinant -1.
bool orthonormal(const glm::mat3& b) {
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(glm::length(b[i]) - 1.0f) > 1e-4f) return false;
        for (int j = i + 1; j < 3; ++j)
            if (std::fabs(glm::dot(b[i], b[j])) > 1e-4f) return false;
    }
    return glm::determinant(b) > 0.0f;
}

// The two ends of a box stretched by Enemy::segment.
glm::vec3 segment_start(const Node3D* box) {
    // A stretched box is one unit long in its own space and points along -z, so it starts at z =
    // +0.5 and ends at z = -0.5. The pose test below relies on this order when it checks that one
    // box begins where the last one ended.
    return box->transform().xform({0.0f, 0.0f, 0.5f});
}
glm::vec3 segment_end(const Node3D* box) {
    return box->transform().xform({0.0f, 0.0f, -0.5f});
}

} // namespace

TEST(Enemy, TheSoldierSceneGivesEachPuppetItsOwnCapsule) {
    Range r;
    Enemy* a = r.soldier();
    Enemy* b = r.soldier([](Enemy& e) { e.heavy = true; });
    Enemy* warm = r.soldier([](Enemy& e) { e.networked = false; });
    ASSERT_TRUE(a && b && warm);
    auto* ca = a->get_node_as<CollisionShape3D>("Collision");
    auto* cb = b->get_node_as<CollisionShape3D>("Collision");
    ASSERT_TRUE(ca && cb);
    // The shapes are compared as objects, not by size. The heavy soldier has a wider capsule, so a
    // shape shared between puppets would carry one soldier's size over to the other.
    EXPECT_NE(ca->shape(), cb->shape());
    const auto* cap = ca->shape_as<CapsuleShape>();
    ASSERT_NE(cap, nullptr);
    EXPECT_FLOAT_EQ(cap->radius(), 0.32f);
    EXPECT_FLOAT_EQ(cb->shape_as<CapsuleShape>()->radius(), 0.32f * Enemy::HEAVY_SCALE);
    EXPECT_EQ(a->collision_layer(), uint32_t(GameTables::LAYER_ENEMY));
    EXPECT_EQ(a->collision_mask(), uint32_t(GameTables::LAYER_WORLD));
    EXPECT_FLOAT_EQ(b->model->scale().x, Enemy::HEAVY_SCALE);
    // Only puppets the match client does not drive stay in the group, and only they interpolate.
    EXPECT_FALSE(a->is_in_group("enemy"));
    EXPECT_TRUE(warm->is_in_group("enemy"));
    EXPECT_EQ(a->physics_interpolation_mode(), InterpolationMode::Off);
    EXPECT_EQ(warm->physics_interpolation_mode(), InterpolationMode::On);
    // The level defaults to the parent.
    Enemy* orphan = r.soldier([](Enemy& e) { e.level.reset(); });
    // With the level cleared before the soldier enters the tree, the node it was added under takes
    // its place.
    EXPECT_EQ(orphan->level.get(), r.enemies);
}

TEST(Enemy, PalettesVisorAndTagFollowTheKindOfSoldier) {
    struct Case {
        const char* name;
        bool heavy, colours;
        int team;
        std::vector<std::string> palettes; // in the order made; "*" is one of the uniforms
        Color visor;
        bool face_plate;
        bool tag;
    };
    const Color blue{0.3f, 0.7f, 1.0f}, orange{1.0f, 0.55f, 0.1f}, red{1.0f, 0.25f, 0.1f};
    // Team 0 is the viewer's side here: with team colours on it gets blue and a tag, while 1 and
    // 107 both count as hostile and get red. Being heavy outranks the team for the visor, which
    // stays orange even in team colours. A heavy soldier also has a "gun" palette and no "helmet",
    // and wears a uniform only in team colours.
    const Case cases[] = {
        {"team-mate",
         false,
         true,
         0,
         {"uniform_blue", "vest", "accent", "skin", "helmet", "glove"},
         blue,
         false,
         true},
        {"opponent",
         false,
         true,
         1,
         {"uniform_red", "vest", "accent", "skin", "helmet", "glove"},
         red,
         false,
         false},
        {"free for all",
         false,
         true,
         107,
         {"uniform_red", "vest", "accent", "skin", "helmet", "glove"},
         red,
         false,
         false},
        {"no team colours",
         false,
         false,
         0,
         {"*", "vest", "accent", "skin", "helmet", "glove"},
         red,
         false,
         false},
        {"heavy bot", true, false, 1, {"vest", "gun", "accent", "skin", "glove"}, orange, true, false},
        {"heavy in team colours",
         true,
         true,
         1,
         {"uniform_red", "gun", "vest", "accent", "skin", "glove"},
         orange,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Range r;
        Enemy* e = r.soldier([&](Enemy& s) {
            s.heavy = c.heavy;
            s.team_colors = c.colours;
            s.team = c.team;
            // The call sign is set in all cases, so a missing tag comes from the kind of soldier
            // and not from an empty name.
            s.callsign = "Harrow";
        });
        // This has to be an ASSERT: the loop below indexes _palettes by the expected count and
        // would run past the end of a shorter list.
        ASSERT_EQ(e->_palettes.size(), c.palettes.size());
        for (size_t i = 0; i < c.palettes.size(); ++i) {
            // Without team colours the uniform is one of several, so any member of UNIFORMS
            // passes. The other names must match exactly and in order.
            if (c.palettes[i] == "*")
                EXPECT_NE(std::find(Enemy::UNIFORMS.begin(), Enemy::UNIFORMS.end(), e->_palettes[i]),
                          Enemy::UNIFORMS.end())
                    << e->_palettes[i];
            else
                EXPECT_EQ(e->_palettes[i], c.palettes[i]);
        }
        EXPECT_EQ(e->_materials.size(), c.palettes.size());
        EXPECT_EQ(e->_visor_material->albedo_color, c.visor);
        EXPECT_FLOAT_EQ(e->_visor_material->emission_energy, 2.5f);
        // The face plate is recognised by its exact box size among the head's direct children.
        // Resizing it, or moving it under another node, means changing this check as well.
        bool plate = false;
        for (const auto& child : e->_head->children())
            if (auto* mi = dynamic_cast<MeshInstance3D*>(child.get()))
                if (auto* box = dynamic_cast<BoxMesh*>(mi->mesh().get()))
                    plate = plate || box->size() == glm::vec3(0.28f, 0.16f, 0.04f);
        EXPECT_EQ(plate, c.face_plate);
        EXPECT_EQ(e->_tag != nullptr, c.tag);
    }
    // Every soldier owns its materials.
    Range r;
    Enemy* a = r.soldier();
    Enemy* b = r.soldier();
    // A hit flash writes emission straight into these materials, so one shared by two soldiers
    // would light up both when either is hit.
    for (const auto& m : a->_materials)
        EXPECT_EQ(std::find(b->_materials.begin(), b->_materials.end(), m), b->_materials.end());
}

TEST(Enemy, CallSignsShowAsShortPlainText) {
    struct Case {
        const char* name;
        std::string callsign;
        std::optional<std::string> shown; // none: no tag at all
    };
    // Some literals are split in two because a hex escape takes in all the hex digits that follow:
    // "\xfeB" would read as one escape, and so would "\xaeE" or "\xaee". In the bad bytes case
    // each invalid byte turns into its own U+FFFD (ef bf bd), so two bytes give two marks.
    const Case cases[] = {
        {"plain", "Harrow", "Harrow"},
        {"markup stays text", "[b]X[/b]<i>", "[b]X[/b]<i>"},
        {"line breaks and controls dropped", "Two\nLines\t\x01\x7f", "TwoLines"},
        {"blanks around trimmed", "   Vex  ", "Vex"},
        {"only blanks", " \n ", std::nullopt},
        {"empty", "", std::nullopt},
        {"cut to the limit", std::string(500, 'W'), std::string(Enemy::MAX_CALLSIGN, 'W')},
        {"cut by code points",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9",
         std::string(40, ' ')}, // checked below: 20 two-byte letters
        {"bad bytes replaced",
         "A\xff\xfe"
         "B",
         "A\xef\xbf\xbd\xef\xbf\xbd"
         "B"},
        {"direction overrides dropped",
         "\xe2\x80\xae"
         "evil\xe2\x80\xac",
         "evil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Range r;
        Enemy* e = r.soldier([&](Enemy& s) {
            // Team colours and team 0 are what allow a tag at all, so a null tag in this test can
            // only come from the text of the call sign.
            s.team_colors = true;
            s.team = 0;
            s.callsign = c.callsign;
        });
        if (!c.shown) {
            EXPECT_EQ(e->_tag, nullptr);
            continue;
        }
        ASSERT_NE(e->_tag, nullptr);
        // This case is picked out by its name, so renaming it in the table would send it to the
        // plain comparison with shown, which does not hold its expected text.
        if (std::string(c.name) == "cut by code points") {
            // substr counts bytes, and each letter here takes two. With a limit of 20 letters the
            // tag keeps 40 bytes; a cut at 20 bytes would leave just 10 letters.
            EXPECT_EQ(e->_tag->text(), c.callsign.substr(0, 2 * Enemy::MAX_CALLSIGN));
            continue;
        }
        EXPECT_EQ(e->_tag->text(), *c.shown);
    }
    // The tag shows through walls, always facing the camera upright.
    Range r;
    Enemy* e = r.soldier([](Enemy& s) {
        s.team_colors = true;
        s.team = 0;
        s.callsign = "Harrow";
    });
    ASSERT_NE(e->_tag, nullptr);
    EXPECT_TRUE(e->_tag->sprite_material()->no_depth_test);
    EXPECT_EQ(e->_tag->billboard_mode(), BillboardMode::Enabled);
    EXPECT_EQ(e->_tag->position(), glm::vec3(0.0f, 0.45f, 0.0f));
    EXPECT_EQ(e->_tag->font_size(), 40);
}

TEST(Enemy, HostileLookMetadataFallsBackToTheFactoryLook) {
    // The look nests three levels: "skin" holds a dictionary, which maps a gun's id to a skin id.
    // The hostile values below break it at one level or another.
    Dictionary carbon_skins;
    carbon_skins.set("rifle", Variant(std::string("carbon")));
    Dictionary good;
    good.set("skin", Variant(carbon_skins));

    Range r;
    Enemy* plain = r.soldier();
    // The baseline is a list of material pointers, so the later comparisons hold only if factory
    // guns share their materials between soldiers, unlike the uniforms. The plain soldier stays in
    // the same Range throughout, which keeps these pointers valid.
    const auto factory = materials_below(plain->_rifle);
    Enemy* dressed = r.soldier([&](Enemy& e) { e.set_meta("look", Variant(good)); });
    // Without this check the equalities below would prove little: a gun that ignored its look
    // altogether would pass them as well.
    EXPECT_NE(materials_below(dressed->_rifle), factory) << "a real skin changes the gun";

    auto dict = [](std::initializer_list<std::pair<std::string, Variant>> kv) {
        Dictionary d;
        for (const auto& [k, v] : kv) d.set(k, v);
        return Variant(d);
    };
    Array list;
    list.push_back(Variant(std::string("carbon")));
    const std::pair<const char*, Variant> hostile[] = {
        {"a text", Variant(std::string("carbon"))},
        {"a number", Variant(int64_t(7))},
        {"a list", Variant(list)},
        {"skin is a text", dict({{"skin", Variant(std::string("carbon"))}})},
        {"skin is a list", dict({{"skin", Variant(list)}})},
        {"the gun's skin is a number", dict({{"skin", dict({{"rifle", Variant(int64_t(3))}})}})},
        {"an unknown skin", dict({{"skin", dict({{"rifle", Variant(std::string("../../etc/passwd"))}})}})},
        {"a huge skin id", dict({{"skin", dict({{"rifle", Variant(std::string(100000, 'x'))}})}})},
    };
    for (const auto& [name, look] : hostile) {
        SCOPED_TRACE(name);
        Enemy* e = r.soldier([&](Enemy& s) { s.set_meta("look", look); });
        // The id goes through the skin table before it is compared, so what counts is the entry it
        // resolves to, whatever text look_gun_skin returns for a bad look.
        EXPECT_EQ(GameTables::gun_skin_by_id(e->look_gun_skin("rifle")).id, "factory");
        EXPECT_EQ(materials_below(e->_rifle), factory);
    }
    // Knives take the knife skin the look names, "standard" when it is absent or not a text.
    Enemy* k = r.soldier([&](Enemy& s) { s.set_meta("look", dict({{"knife_skin", Variant(int64_t(1))}})); });
    EXPECT_EQ(k->look_knife_skin(), "standard");
    Enemy* k2 = r.soldier([&](Enemy& s) {
        s.set_meta("look", dict({{"knife_skin", Variant(std::string("carbon"))}}));
    });
    EXPECT_EQ(k2->look_knife_skin(), "carbon");
}

TEST(Enemy, HeadshotLineFollowsCrouchAndSize) {
    struct Case {
        const char* name;
        bool heavy;
        float crouch;
        float above_feet;
        bool headshot;
    };
    // The cases fit a line at 1.55 - 0.33 * crouch above the feet, times 1.12 for a heavy soldier.
    // Half crouched gives 1.385, so 1.39 counts; heavy gives 1.55 * 1.12 = 1.736 standing and 1.22
    // * 1.12 = 1.366 crouched. A hit exactly on the line is not a headshot.
    const Case cases[] = {
        {"standing, at the line", false, 0.0f, 1.55f, false},
        {"standing, just above", false, 0.0f, 1.56f, true},
        {"standing, chest", false, 0.0f, 1.2f, false},
        {"crouched, 1.6", false, 1.0f, 1.6f, true},
        {"crouched, below its line", false, 1.0f, 1.21f, false},
        {"half crouched", false, 0.5f, 1.39f, true},
        {"heavy, standing below 1.736", true, 0.0f, 1.73f, false},
        {"heavy, standing above 1.736", true, 0.0f, 1.74f, true},
        {"heavy, crouched above 1.366", true, 1.0f, 1.37f, true},
        {"heavy, crouched below 1.366", true, 1.0f, 1.36f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Range r;
        Enemy* e = r.soldier([&](Enemy& s) { s.heavy = c.heavy; });
        Sample s;
        s.pos = {3.0f, 2.0f, -1.0f}; // on a ledge: the line is measured from the feet
        s.crouch = c.crouch;
        s.apply(e);
        // The hit is given in world space: with the feet at y = 2, the 1.56 case strikes at 3.56.
        // A line measured from the world's floor would call all of these headshots.
        EXPECT_EQ(e->is_headshot({3.1f, 2.0f + c.above_feet, -1.0f}), c.headshot);
    }
}

TEST(Enemy, HitsFlashAndFlinchButNeverKill) {
    Range r;
    Enemy* e = r.soldier();
    Sample s;
    s.yaw = engine::PI * 0.5f; // facing -x: a shot travelling along -z goes to its right
    s.apply(e);
    // Even 500 damage returns false and leaves the soldier up: the puppet shows hits, and its
    // death comes through net_die.
    EXPECT_FALSE(e->take_damage(500.0, {0.0f, 0.0f, -1.0f}, false));
    for (const auto& m : e->_materials) {
        EXPECT_TRUE(m->emission_enabled);
        EXPECT_FLOAT_EQ(m->emission_energy, 0.6f);
        EXPECT_EQ(m->emission, Color(1.0f, 0.85f, 0.8f));
    }
    // The visor keeps its own glow of 2.5, because it is held apart from _materials and the flash
    // does not touch it.
    EXPECT_FALSE(e->_visor_material->emission_energy != 2.5f);
    // The shot travels fully to the soldier's right, which gives -0.25 in z; the -0.12 in x is
    // what a hit adds when the last argument is false.
    EXPECT_TRUE(near3(e->_flinch, {-0.12f, 0.0f, -0.25f}));
    EXPECT_FALSE(e->take_damage(10.0, {0.0f, 0.0f, -1.0f}, true));
    // Flinches add up. No time has passed since the first hit, so z doubles to -0.5, while x gains
    // the larger -0.25 of a hit with the last argument true: -0.12 - 0.25 = -0.37.
    EXPECT_TRUE(near3(e->_flinch, {-0.37f, 0.0f, -0.5f}));
    // The flash is gone after 0.05 s of samples; the flinch dies away.
    r.drive(e, s, 0.05 + 1e-6);
    // The drive above runs a hair past 0.05 s, so that rounding in the summed time steps cannot
    // leave the flash lit on the last sample.
    for (const auto& m : e->_materials) EXPECT_FALSE(m->emission_enabled);
    // The flinch outlasts the flash and needs the longer run. It was about 0.62 long after the
    // second hit and must fall below 0.001.
    r.drive(e, s, 1.0);
    EXPECT_LT(glm::length(e->_flinch), 1e-3f);
    // A dead soldier shows nothing.
    e->net_die({1.0f, 0.0f, 0.0f}, false);
    EXPECT_FALSE(e->take_damage(10.0, {1.0f, 0.0f, 0.0f}, false));
    // The flash had already gone out before the soldier died, so any emission seen here would come
    // from this last hit.
    for (const auto& m : e->_materials) EXPECT_FALSE(m->emission_enabled);
}

TEST(Enemy, ArmSolverReachesBendsTowardThePoleAndStaysFinite) {
    const glm::vec3 shoulder(0.3f, 0.58f, 0.1f);
    // The solver stops 1 mm short of a straight arm. This keeps a slight bend, so the elbow still
    // has a side to lie on when the hand is out of reach.
    const float reach = Enemy::UPPER_ARM + Enemy::FOREARM - 0.001f;
    struct Case {
        const char* name;
        glm::vec3 hand, pole;
        glm::vec3 wrist; // expected
    };
    const glm::vec3 down(0.0f, -1.0f, 0.0f);
    // A target at the shoulder gives no direction, so the wrist goes 0.05 straight ahead along -z.
    // A pole that is zero or runs along the reach names no side for the elbow; the wrist must
    // still arrive and the lengths must still hold.
    const Case cases[] = {
        {"in reach", shoulder + glm::vec3(-0.2f, -0.1f, -0.3f), down,
         shoulder + glm::vec3(-0.2f, -0.1f, -0.3f)},
        {"at full reach", shoulder + glm::vec3(0.0f, 0.0f, -0.62f), down,
         shoulder + glm::vec3(0.0f, 0.0f, -reach)},
        {"beyond reach", shoulder + glm::vec3(0.0f, 0.0f, -1.0f), down,
         shoulder + glm::vec3(0.0f, 0.0f, -reach)},
        {"zero length: folded forward", shoulder, down, shoulder + glm::vec3(0.0f, 0.0f, -0.05f)},
        {"pole along the reach",
         shoulder + glm::vec3(0.0f, 0.0f, -0.4f),
         {0.0f, 0.0f, -1.0f},
         shoulder + glm::vec3(0.0f, 0.0f, -0.4f)},
        {"zero pole",
         shoulder + glm::vec3(0.0f, 0.0f, -0.4f),
         {0.0f, 0.0f, 0.0f},
         shoulder + glm::vec3(0.0f, 0.0f, -0.4f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Enemy::ArmSolution s = Enemy::solve_arm(shoulder, c.hand, c.pole);
        ASSERT_TRUE(finite3(s.elbow) && finite3(s.wrist));
        EXPECT_TRUE(near3(s.wrist, c.wrist, 1e-4f)) << str(s.wrist);
        // Both segments keep their lengths, whatever the target (the forearm stretches by under 2 mm
        // at full reach, where the solver leaves the wrist 1 mm short).
        EXPECT_NEAR(glm::length(s.elbow - shoulder), Enemy::UPPER_ARM, 1e-4f);
        EXPECT_NEAR(glm::length(s.wrist - s.elbow), Enemy::FOREARM, 2e-3f);
        // The elbow bends to the pole's side of the reach.
        const glm::vec3 n = glm::normalize(s.wrist - shoulder);
        // Taking away the part of the pole along the reach leaves the direction the elbow should
        // move in. With the arm along -z and the pole straight down, side is (0, -1, 0), so the
        // elbow must lie below the shoulder. The two cases without a usable pole leave a zero
        // vector, which could not be normalised.
        const glm::vec3 side = c.pole - n * glm::dot(c.pole, n);
        if (glm::length(side) > 1e-4f) {
            EXPECT_GT(glm::dot(s.elbow - shoulder, glm::normalize(side)), 0.0f);
        }
    }
}

TEST(Enemy, LegSolverKeepsKneesForwardAndTheShinOnTheAnkle) {
    // Legs stop 2 mm short of straight, against 1 mm for arms.
    const float reach = Enemy::LEG_THIGH + Enemy::LEG_SHIN - 0.002f;
    const glm::vec3 hip(0.12f, 0.95f, 0.0f);
    struct Case {
        const char* name;
        glm::vec3 foot;
        glm::vec3 ankle; // expected
    };
    // Targets too far away are pulled in along their own direction, while 0.5 straight behind is
    // within reach and kept. A foot at the hip itself has no direction, so the ankle goes 0.1
    // below.
    const Case cases[] = {
        {"standing", {0.12f, 0.09f, 0.0f}, {0.12f, 0.09f, 0.0f}},
        {"crouched", {0.2f, 0.09f, -0.12f}, {0.2f, 0.09f, -0.12f}},
        {"stride", {0.12f, 0.3f, -0.3f}, {0.12f, 0.3f, -0.3f}},
        {"two metres below", hip - glm::vec3(0.0f, 2.0f, 0.0f), hip - glm::vec3(0.0f, reach, 0.0f)},
        {"thrust straight ahead", hip + glm::vec3(0.0f, 0.0f, -2.0f), hip + glm::vec3(0.0f, 0.0f, -reach)},
        {"straight behind", hip + glm::vec3(0.0f, 0.0f, 0.5f), hip + glm::vec3(0.0f, 0.0f, 0.5f)},
        {"at the hip", hip, hip - glm::vec3(0.0f, 0.1f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Enemy::LegSolution s = Enemy::solve_leg(hip, c.foot);
        ASSERT_TRUE(finite3(s.knee) && finite3(s.ankle) && std::isfinite(s.knee_angle));
        EXPECT_TRUE(orthonormal(s.hip.basis));
        EXPECT_TRUE(near3(s.ankle, c.ankle, 1e-4f)) << str(s.ankle);
        EXPECT_TRUE(near3(s.hip.origin, hip));
        // The thigh runs down the hip pivot's -y to the knee, the shin from the knee pivot to the
        // ankle: what the boxes show is what the solver found.
        EXPECT_TRUE(near3(s.hip.xform({0.0f, -Enemy::LEG_THIGH, 0.0f}), s.knee, 1e-4f));
        // Rebuilds the joint as the node tree does: the shin's pivot sits at the end of the thigh
        // and turns about its x axis alone. A wrong sign or zero point in knee_angle would leave
        // s.knee and s.ankle right, but would show here as a shin that misses the ankle.
        const Transform3D knee_pivot = s.hip * Transform3D(basis_from_euler({s.knee_angle, 0.0f, 0.0f}),
                                                           {0.0f, -Enemy::LEG_THIGH, 0.0f});
        EXPECT_TRUE(near3(knee_pivot.xform({0.0f, -Enemy::LEG_SHIN, 0.0f}), s.ankle, 2e-3f))
            << str(knee_pivot.xform({0.0f, -Enemy::LEG_SHIN, 0.0f}));
        // Knees bend forward: the knee lies ahead of the line from hip to ankle.
        const glm::vec3 u = glm::normalize(s.ankle - hip);
        // Both vectors lose their part along the line from hip to ankle, so the dot product
        // compares just the sideways bend with forward, -z.
        const glm::vec3 forward_off = (s.knee - hip) - u * glm::dot(s.knee - hip, u);
        const glm::vec3 ahead = glm::vec3(0, 0, -1) - u * glm::dot(glm::vec3(0, 0, -1), u);
        // When the leg itself points along z, as in the thrust and straight behind cases, forward
        // has no part across the leg and there is no side to check.
        if (glm::length(ahead) > 0.01f) {
            EXPECT_GE(glm::dot(forward_off, ahead), -1e-5f);
        }
    }
}

TEST(Enemy, StretchedBoxesSpanTheirSegment) {
    struct Case {
        const char* name;
        glm::vec3 a, b;
    };
    // A direction close to vertical leaves little to tell which way the box's sides should face,
    // so there are cases on both sides of that band: the y share of the direction is about 0.999
    // for "near vertical" and 0.981 for the one just outside it.
    const Case cases[] = {
        {"level", {0, 0, 0}, {0.3f, 0.1f, -0.2f}},
        {"straight up", {0, 0, 0}, {0, 0.5f, 0}},
        {"straight down", {0.1f, 0.5f, 0}, {0.1f, 0.1f, 0}},
        {"near vertical", {0, 0, 0}, {0.01f, 0.3f, 0.005f}},
        {"just outside the vertical band", {0, 0, 0}, {0.07f, 0.35f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glm::mat3 r;
        // The transform includes the stretch along z, while r receives the turn alone. That is why
        // r must be orthonormal and t.basis need not be.
        const Transform3D t = Enemy::segment(c.a, c.b, &r);
        EXPECT_TRUE(orthonormal(r));
        EXPECT_TRUE(near3(t.xform({0, 0, 0.5f}), c.a)) << str(t.xform({0, 0, 0.5f}));
        EXPECT_TRUE(near3(t.xform({0, 0, -0.5f}), c.b)) << str(t.xform({0, 0, -0.5f}));
        // Its sides keep their size: only the length is stretched.
        EXPECT_NEAR(glm::length(t.basis[0]), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::length(t.basis[1]), 1.0f, 1e-5f);
    }
    // A zero segment keeps the box unturned (and a centimetre long).
    glm::mat3 r;
    const Transform3D t = Enemy::segment({1, 2, 3}, {1, 2, 3}, &r);
    // Exact equality is meant: normalising a zero direction would put NaN here, and NaN equals
    // nothing.
    EXPECT_EQ(r, glm::mat3(1.0f));
    EXPECT_TRUE(near3(t.origin, {1, 2, 3}));
}

TEST(Enemy, ChosenPosesPutTheGunAndHandsWhereTheyBelong) {
    struct Case {
        const char* name;
        std::string weapon;
        std::function<void(Enemy&)> pose;
        std::optional<Transform3D> gun;                     // the held model's transform in the upper body
        // The targets are functions because a hand on the gun depends on where _pose puts the gun.
        // They are called after it, in the same upper body space as the hands.
        std::function<glm::vec3(const Enemy&)> right, left; // hand targets
    };
    auto grip = [](const Enemy& e) { return e._rifle->transform().xform({0.0f, -0.01f, 0.01f}); };
    auto handguard = [](const Enemy& e) { return e._rifle->transform().xform(e._lh_anchor); };
    auto at = [](glm::vec3 p) { return [p](const Enemy&) { return p; }; };
    const Case cases[] = {
        {"shouldered", "rifle", [](Enemy& e) { e._aim_blend = 1.0f; },
         Transform3D(glm::mat3(1.0f), {0.1f, 0.56f, -0.36f}), grip, handguard},
        {"low ready", "rifle", [](Enemy& e) { e._aim_blend = 0.0f; },
         Transform3D(basis_from_euler({-0.75f, 0.55f, 0.2f}), {0.12f, 0.3f, -0.28f}), grip, handguard},
        {"recoil", "rifle",
         [](Enemy& e) {
             e._aim_blend = 1.0f;
             // Compared with the shouldered pose, a full kick moves the gun 0.06 back, from z =
             // -0.36 to -0.30, and tips it 0.12 rad about x.
             e._kick = 1.0f;
         },
         Transform3D(basis_from_axis_angle({1, 0, 0}, 0.12f), {0.1f, 0.56f, -0.30f}), grip, handguard},
        {"mid switch", "rifle",
         [](Enemy& e) {
             e._aim_blend = 1.0f;
             // Halfway through a switch the gun has dropped from y = 0.56 to 0.22, and both hands
             // stay on it.
             e._switch_t = 0.5f;
         },
         Transform3D(basis_from_axis_angle({0, 1, 0}, 0.4f) * basis_from_axis_angle({1, 0, 0}, -0.9f),
                     {0.19f, 0.22f, -0.28f}),
         grip, handguard},
        {"reloading", "rifle",
         [](Enemy& e) {
             e._aim_blend = 1.0f;
             // During the reload the left hand leaves the handguard for a point 0.17 below the
             // gun's origin, while the right hand keeps the grip.
             e._reload = 1.0f;
         },
         Transform3D(basis_from_axis_angle({0, 1, 0}, 0.25f) * basis_from_axis_angle({1, 0, 0}, 0.45f),
                     {0.05f, 0.58f, -0.26f}),
         grip,
         [](const Enemy& e) {
             return e._rifle->transform().xform({0.0f, -0.17f, 0.0f});
         }},
        {"empty hands", "fists", [](Enemy& e) { e._aim_blend = 1.0f; }, std::nullopt,
         at({0.17f, 0.46f, -0.34f}), at({-0.13f, 0.43f, -0.37f})},
        {"knife at rest", "knife_combat", [](Enemy&) {},
         Transform3D(basis_from_euler({0.2f, -0.15f, 0.0f}) * glm::mat3(1.35f), {0.27f, 0.4f, -0.42f}),
         [](const Enemy& e) {
             return e._rifle->transform().xform({0.0f, -0.012f, -0.003f});
         },
         at({-0.2f, 0.5f, -0.44f})},
        {"knife flip lets go", "knife_combat",
         [](Enemy& e) {
             e._inspect = 1.0f;
             // At this moment of the flip the right hand has a fixed target of its own instead of
             // the knife's handle. The knife's transform is not checked in this case.
             e._inspect_clock = 0.8f;
         },
         std::nullopt, at({0.24f, 0.5f, -0.4f}), at({-0.2f, 0.5f, -0.44f})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Range r;
        Enemy* e = r.soldier();
        Sample s;
        s.weapon = c.weapon;
        s.apply(e);
        // Applying the sample has already set these fields, so they are cleared after it and
        // before the case sets its own; otherwise leftovers would blend into the pose. For
        // _switch_t the resting value is 1, a finished switch, not 0.
        e->_aim_blend = e->_kick = e->_reload = e->_inspect = e->_inspect_clock = e->_run = 0.0f;
        e->_switch_t = 1.0f;
        c.pose(*e);
        // The pose is computed directly, with no further sample or time step that could change the
        // fields just set.
        e->_pose();
        if (c.gun) {
            ASSERT_TRUE(e->_rifle && e->_rifle->is_visible());
            const Transform3D t = e->_rifle->transform();
            EXPECT_TRUE(near3(t.origin, c.gun->origin, 1e-4f)) << str(t.origin);
            // Comparing whole basis columns covers scale as well as rotation, which matters for
            // the knife, drawn at 1.35 times its size.
            for (int i = 0; i < 3; ++i) EXPECT_TRUE(near3(t.basis[i], c.gun->basis[i], 1e-4f)) << i;
        }
        if (c.weapon == "fists") {
            EXPECT_FALSE(e->_rifle && e->_rifle->is_visible());
        }
        const glm::vec3 targets[2] = {c.right(*e), c.left(*e)};
        for (int arm = 0; arm < 2; ++arm) {
            SCOPED_TRACE(arm == 0 ? "right arm" : "left arm");
            const Enemy::ArmParts& a = e->_arms[size_t(arm)];
            // Arm 0 is the right one, at +x. The legs and boots are numbered the other way round,
            // with 0 on the left.
            const glm::vec3 shoulder = e->_chest->transform().xform({arm == 0 ? 0.3f : -0.3f, 0.58f, 0.0f});
            // The hand lands on its target, or as far toward it as the arm reaches.
            const glm::vec3 to = targets[arm] - shoulder;
            // Targets farther away than the arm can stretch are allowed: the hand is then expected
            // on the line toward the target, at the solver's 1 mm short limit.
            const float reach = std::min(glm::length(to), Enemy::UPPER_ARM + Enemy::FOREARM - 0.001f);
            EXPECT_TRUE(near3(a.hand->position(), shoulder + glm::normalize(to) * reach, 1e-4f))
                << str(a.hand->position()) << " toward " << str(targets[arm]);
            EXPECT_TRUE(near3(segment_start(a.upper), shoulder, 1e-4f));
            EXPECT_TRUE(near3(segment_end(a.upper), segment_start(a.fore), 1e-4f));
            EXPECT_TRUE(near3(segment_end(a.fore), a.hand->position(), 1e-4f));
            EXPECT_TRUE(near3(a.pad->position(), shoulder + glm::vec3(0.0f, 0.02f, 0.0f)));
        }
    }
}

TEST(Enemy, LeanRollsTheUpperBodyAndLegsFollowTheCrouch) {
    Range r;
    Enemy* e = r.soldier();
    // The roll is -asin(lean / LEAN_REACH), with the ratio held within 1. A reach of 0.78 gives
    // 0.39 / 0.78 = 0.5, hence 30 degrees, and 2.0 stops at the same 90 degrees as 0.78. The sign
    // is negative because a positive lean goes toward +x.
    const std::pair<float, float> leans[] = {{0.78f, -engine::PI * 0.5f},
                                             {2.0f, -engine::PI * 0.5f},
                                             {0.39f, -engine::PI / 6.0f},
                                             {-0.39f, engine::PI / 6.0f}};
    for (const auto& [lean, roll] : leans) {
        Sample s;
        s.lean = lean;
        s.apply(e);
        EXPECT_NEAR(e->_upper->rotation().z, roll, 1e-4f) << lean;
        // A point LEAN_REACH above the hip moves sideways by the lean (within the reach).
        const glm::vec3 top = e->_upper->transform().xform({0.0f, Enemy::LEAN_REACH, 0.0f});
        EXPECT_NEAR(top.x, std::clamp(lean, -Enemy::LEAN_REACH, Enemy::LEAN_REACH), 1e-4f);
    }
    // Standing still: feet under the hips, boots on the floor; crouched: spread, left forward.
    struct Case {
        float crouch;
        glm::vec3 left_boot, right_boot;
        float hip;
    };
    // A full crouch halves the hip height and spreads the feet from 0.12 to 0.2 on either side.
    // The boots also part by 0.24 along z, the left one ahead at -0.16 and the right one behind at
    // 0.08.
    for (const Case& c : {Case{0.0f, {-0.12f, 0.05f, -0.04f}, {0.12f, 0.05f, -0.04f}, 0.92f},
                          Case{1.0f, {-0.2f, 0.05f, -0.16f}, {0.2f, 0.05f, 0.08f}, 0.46f}}) {
        SCOPED_TRACE(c.crouch);
        Sample s;
        s.crouch = c.crouch;
        s.apply(e);
        EXPECT_TRUE(near3(e->_boots[0]->position(), c.left_boot)) << str(e->_boots[0]->position());
        EXPECT_TRUE(near3(e->_boots[1]->position(), c.right_boot)) << str(e->_boots[1]->position());
        EXPECT_NEAR(e->_upper->position().y, c.hip, 1e-5f);
        for (int i = 0; i < 2; ++i) {
            const glm::vec3 hip = e->_legs[size_t(i)]->position();
            // The knee's position is relative to its leg pivot, so it goes through the leg's
            // transform to be in the same space as the hip and the boots.
            const glm::vec3 knee = e->_legs[size_t(i)]->transform().xform(e->_knees[size_t(i)]->position());
            // Forward is -z, so the knee may not lie behind both hip and ankle. The 0.04 undoes
            // the boot's offset: standing, the boot's centre is at z = -0.04 with the ankle at 0.
            EXPECT_LE(knee.z, std::max(hip.z, e->_boots[size_t(i)]->position().z + 0.04f) + 1e-4f);
        }
    }
}

TEST(Enemy, ModelBoundsEncloseEveryMeshInTheNodesSpace) {
    Node3D root;
    // With no mesh below it, a node gives the default box, not one left inside out by a search for
    // minimum and maximum.
    EXPECT_EQ(Enemy::_model_bounds(&root), Aabb());
    auto* a = root.add_new<MeshInstance3D>();
    a->set_mesh(BoxMesh::create({1.0f, 1.0f, 1.0f}));
    auto* arm = root.add_new<Node3D>();
    arm->set_position({0.0f, 2.0f, 0.0f});
    // The stretch applies to the child's offset as well as its size: b is centred at x = 2 * 1 = 2
    // and is 2 wide, so it covers x from 1 to 3 and y from 1.5 to 2.5. Joined with a, which covers
    // -0.5 to 0.5, this gives the corners checked below.
    arm->set_scale({2.0f, 1.0f, 1.0f});
    auto* b = arm->add_new<MeshInstance3D>();
    b->set_mesh(BoxMesh::create({1.0f, 1.0f, 1.0f}));
    b->set_position({1.0f, 0.0f, 0.0f});
    root.set_position({50.0f, 50.0f, 50.0f}); // the node's own placement does not count
    const Aabb box = Enemy::_model_bounds(&root);
    EXPECT_TRUE(near3(box.position, {-0.5f, -0.5f, -0.5f})) << str(box.position);
    EXPECT_TRUE(near3(box.end(), {3.0f, 2.5f, 0.5f})) << str(box.end());
}
