// The committed weapon, knife and frag models: they load, carry the named parts the viewmodel rig
// looks up, face -z, put their grips and handguards where the hands are built, keep the sight line
// clear, name their materials for the skins, and are exactly what the generator makes.
#include "game/core/weapon_catalogue.h"
#include "tools/weapon_models/model_reader.h"
#include "tools/weapon_models/weapon_models.h"
#include "tools/weapon_models/weapon_parts.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <set>
#include <string>

using namespace weapon_models;
using orvel::WeaponCatalogue;
using orvel::WeaponStats;

namespace {

constexpr float NO_HIT = std::numeric_limits<float>::infinity();

struct Model {
    std::string id;
    const WeaponStats* row = nullptr;
    std::vector<uint8_t> bytes;
    ReadModel m;
    bool loaded = false;
    std::string error;
};

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every committed model, read once.
const std::vector<Model>& models() {
    static const std::vector<Model> all = [] {
        std::vector<Model> out;
        for (const WeaponStats& s : WeaponCatalogue::all_stats()) {
            std::string_view path = WeaponCatalogue::model_path(s.id);
            if (path.empty()) continue;
            Model mod;
            mod.id = std::string(s.id);
            mod.row = &s;
            mod.bytes = read_file(std::string(ORVEL_SOURCE_DIR) + "/" + std::string(path));
            mod.loaded = !mod.bytes.empty() && read_model(mod.bytes, mod.m, &mod.error);
            out.push_back(std::move(mod));
        }
        return out;
    }();
    return all;
}

bool is_gun(const Model& mod) {
    return WeaponCatalogue::is_gun_id(mod.id);
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Sight surfaces and glass: see-through for the sight line.
bool is_sight_or_glass(const ReadModel& m, int material) {
    if (material < 0) return false;
    const std::string n = lower(m.materials[size_t(material)].name);
    return ends_with(n, "_dot") || ends_with(n, "_reticle") || n.find("lens") != std::string::npos;
}

// Distance along `dir` (unit) to the first triangle accepted by `keep`, either face; NO_HIT if none.
template <class Keep> float cast(const ReadModel& m, glm::vec3 origin, glm::vec3 dir, Keep keep) {
    float best = NO_HIT;
    for (const ReadTriangle& t : m.triangles) {
        if (!keep(t)) continue;
        const glm::vec3 e1 = t.b - t.a, e2 = t.c - t.a;
        const glm::vec3 p = glm::cross(dir, e2);
        const float det = glm::dot(e1, p);
        if (std::fabs(det) < 1e-14f) continue;
        const glm::vec3 s = origin - t.a;
        const float u = glm::dot(s, p) / det;
        if (u < 0 || u > 1) continue;
        const glm::vec3 q = glm::cross(s, e1);
        const float v = glm::dot(dir, q) / det;
        if (v < 0 || u + v > 1) continue;
        const float d = glm::dot(e2, q) / det;
        if (d > 0 && d < best) best = d;
    }
    return best;
}

float cast_any(const ReadModel& m, glm::vec3 origin, glm::vec3 dir) {
    return cast(m, origin, dir, [](const ReadTriangle&) { return true; });
}

glm::vec3 node_position(const ReadModel& m, int node) {
    return glm::vec3(m.nodes[size_t(node)].world[3]);
}

bool has_identity_world(const ReadModel& m, int node) {
    return m.nodes[size_t(node)].world == glm::mat4(1.0f);
}

// Is the node the mesh's node or one of its ancestors?
bool below(const ReadModel& m, int node, int ancestor) {
    for (int n = node; n >= 0; n = m.nodes[size_t(n)].parent)
        if (n == ancestor) return true;
    return false;
}

const GripSpec& grip_of(const Model& mod) {
    std::string_view style = WeaponCatalogue::style_of(mod.id);
    return style == "rifle" ? RIFLE_GRIP : style == "pistol" ? PISTOL_GRIP : KNIFE_GRIP;
}

// Heights (the grip's y) of the fingers that wrap a grip, as the hand rig builds them.
std::vector<float> finger_levels(const Model& mod) {
    std::string_view style = WeaponCatalogue::style_of(mod.id);
    if (style == "rifle") return {-0.005f, -0.022f, -0.039f};
    if (style == "pistol") return {0.0f, -0.019f, -0.036f};
    if (mod.row->reverse) {
        // The reversed knife is turned about the grip's forward axis and slid along its up axis, so a
        // finger at hand height y meets the handle at slide - y.
        std::vector<float> out;
        for (float y : {0.0f, -0.019f, -0.036f}) out.push_back(float(*mod.row->slide) - y);
        return out;
    }
    return {0.019f, 0.0f, -0.019f, -0.036f};
}

} // namespace

TEST(WeaponModels, EveryModelFileLoads) {
    ASSERT_EQ(models().size(), 22u);
    for (const Model& mod : models()) {
        SCOPED_TRACE(mod.id);
        ASSERT_TRUE(mod.loaded) << mod.error;
        const ReadModel& m = mod.m;
        ASSERT_EQ(m.roots.size(), 1u);
        EXPECT_TRUE(has_identity_world(m, m.roots[0]));
        EXPECT_FALSE(m.triangles.empty());
        // Skins lay their palettes over the model's own texture coordinates.
        EXPECT_EQ(m.primitives_without_uv, 0u);
        EXPECT_EQ(m.primitives_without_normal, 0u);
        EXPECT_LT(mod.bytes.size(), 100u * 1024u);
    }
}

TEST(WeaponModels, GeneratorReproducesTheCommittedBytes) {
    for (const Model& mod : models()) {
        SCOPED_TRACE(mod.id);
        const std::vector<uint8_t> built = build_model(mod.id);
        EXPECT_FALSE(built.empty());
        EXPECT_TRUE(built == mod.bytes) << "run the weapon_models tool and commit assets/weapons/";
        EXPECT_TRUE(build_model(mod.id) == built);
    }
    EXPECT_TRUE(build_model("fists").empty());
    EXPECT_TRUE(build_model("../rifle").empty());
}

TEST(WeaponModels, GunsCarryTheNamedParts) {
    for (const Model& mod : models()) {
        if (!is_gun(mod) || !mod.loaded) continue;
        SCOPED_TRACE(mod.id);
        const ReadModel& m = mod.m;
        const bool rifle = WeaponCatalogue::style_of(mod.id) == "rifle";
        const char* bolt_name = rifle ? NODE_BOLT_RIFLE : NODE_BOLT_PISTOL;
        for (const char* name : {NODE_MAGAZINE, NODE_TRIGGER, NODE_MUZZLE, NODE_EJECT, NODE_ADS, bolt_name}) {
            int count = 0;
            for (const ReadNode& n : m.nodes) count += n.name == name;
            EXPECT_EQ(count, 1) << name;
        }
        const int mag = find_node(m, NODE_MAGAZINE), trigger = find_node(m, NODE_TRIGGER);
        const int bolt = find_node(m, bolt_name);
        ASSERT_GE(mag, 0);
        ASSERT_GE(trigger, 0);
        ASSERT_GE(bolt, 0);
        // Reloads place the left hand from the magazine's transform: its parent is the model's space.
        EXPECT_TRUE(has_identity_world(m, m.nodes[size_t(mag)].parent));
        // The trigger eases back to no turn; the bolt slides along its parent's +z.
        EXPECT_FALSE(m.nodes[size_t(trigger)].has_turn_or_scale);
        EXPECT_FALSE(m.nodes[size_t(bolt)].has_turn_or_scale);
        EXPECT_TRUE(has_identity_world(m, m.nodes[size_t(bolt)].parent));
        // The moving parts have something to show.
        for (int part : {mag, trigger, bolt}) {
            bool shows = std::any_of(m.triangles.begin(), m.triangles.end(),
                                     [&](const ReadTriangle& t) { return below(m, t.node, part); });
            EXPECT_TRUE(shows) << m.nodes[size_t(part)].name;
        }
        // The sight point and the muzzle sit on the centre line.
        EXPECT_NEAR(node_position(m, find_node(m, NODE_ADS)).x, 0.0f, 1e-5f);
        EXPECT_NEAR(node_position(m, find_node(m, NODE_MUZZLE)).x, 0.0f, 1e-5f);
    }
}

TEST(WeaponModels, GunsFaceMinusZWithTheMuzzleInFront) {
    for (const Model& mod : models()) {
        if (!is_gun(mod) || !mod.loaded) continue;
        SCOPED_TRACE(mod.id);
        const ReadModel& m = mod.m;
        float front = NO_HIT, back = -NO_HIT;
        for (const ReadTriangle& t : m.triangles)
            for (glm::vec3 p : {t.a, t.b, t.c}) {
                front = std::min(front, p.z);
                back = std::max(back, p.z);
            }
        const glm::vec3 muzzle = node_position(m, find_node(m, NODE_MUZZLE));
        EXPECT_LE(muzzle.z, front + 0.002f);
        EXPECT_LT(muzzle.z, grip_of(mod).c.z - 0.1f);
        EXPECT_GT(node_position(m, find_node(m, NODE_ADS)).y, muzzle.y);
        EXPECT_GT(back, 0.0f); // something behind the grip: the slide, a hammer or a stock
    }
}

TEST(WeaponModels, GripsLieWhereTheRightHandWraps) {
    for (const Model& mod : models()) {
        if (mod.id == "grenade" || !mod.loaded) continue;
        SCOPED_TRACE(mod.id);
        const GripSpec& g = grip_of(mod);
        const glm::vec3 h = g.h;
        struct Side {
            glm::vec3 axis; // outward, in the grip's axes
            float half;     // the grip's half extent along it
            float start;    // how far out the ray starts: the hand's thickness there
        };
        const Side sides[] = {{{1, 0, 0}, h.x, 0.026f},
                              {{-1, 0, 0}, h.x, 0.014f},
                              {{0, 0, -1}, h.z, 0.016f},
                              {{0, 0, 1}, h.z, 0.018f}};
        for (float y : finger_levels(mod)) {
            for (const Side& s : sides) {
                SCOPED_TRACE(testing::Message() << "level " << y << " side " << s.axis.x << "," << s.axis.z);
                const glm::vec3 origin = g.at(glm::vec3(0, y, 0) + s.axis * (s.half + s.start));
                const float d = cast_any(mod.m, origin, g.turn() * -s.axis);
                // The surface is within 1.5 mm of the grip's face: neither a gap nor a part in the hand.
                EXPECT_NEAR(d, s.start, 0.0015f);
            }
        }
    }
}

TEST(WeaponModels, HandguardsLieWhereTheSupportHandHolds) {
    for (const Model& mod : models()) {
        if (!is_gun(mod) || WeaponCatalogue::style_of(mod.id) != "rifle" || !mod.loaded) continue;
        SCOPED_TRACE(mod.id);
        const glm::vec3 lh = mod.row->lh;
        // Palm: up from inside the palm box, over its footprint under the handguard.
        const glm::vec3 palm = lh + SUPPORT_PALM_OFFSET;
        const float palm_top = palm.y + 0.5f * SUPPORT_PALM_SIZE.y;
        float closest = NO_HIT;
        for (float dx : {-0.01f, 0.0f, 0.01f})
            for (float dz : {-0.03f, -0.015f, 0.0f, 0.015f, 0.03f}) {
                const float d = cast_any(mod.m, {palm.x + dx, palm.y, palm.z + dz}, {0, 1, 0});
                if (d == NO_HIT) continue;
                const float gap = palm.y + d - palm_top;
                EXPECT_GT(gap, -0.002f) << "the handguard reaches into the palm at " << dx << "," << dz;
                closest = std::min(closest, gap);
            }
        EXPECT_LT(closest, 0.002f) << "no handguard over the palm";
        // Fingers along the right side.
        for (float fz : SUPPORT_FINGER_Z) {
            float nearest = NO_HIT;
            for (float y = SUPPORT_FINGER_Y0 + 0.006f; y < SUPPORT_FINGER_Y1; y += 0.005f) {
                const float d = cast_any(mod.m, {SUPPORT_FINGER_X, lh.y + y, lh.z + fz}, {-1, 0, 0});
                if (d == NO_HIT) continue;
                const float gap = d - SUPPORT_FINGER_R;
                EXPECT_GT(gap, -0.002f) << "a part runs through the finger at z " << fz << " y " << y;
                nearest = std::min(nearest, gap);
            }
            EXPECT_LT(nearest, 0.003f) << "the finger at z " << fz << " touches nothing";
        }
    }
}

TEST(WeaponModels, SightLineIsClearAndOpticsAreOnIt) {
    for (const Model& mod : models()) {
        if (!is_gun(mod) || !mod.loaded) continue;
        SCOPED_TRACE(mod.id);
        const ReadModel& m = mod.m;
        const glm::vec3 eye =
            node_position(m, find_node(m, NODE_ADS)) + glm::vec3(0, 0, float(*mod.row->relief));
        const float blocked = cast(m, eye, {0, 0, -1},
                                   [&](const ReadTriangle& t) { return !is_sight_or_glass(m, t.material); });
        EXPECT_EQ(blocked, NO_HIT) << "the view through the sight is blocked " << blocked
                                   << " m ahead of the eye";
        const bool optic = std::any_of(m.materials.begin(), m.materials.end(), [](const ReadMaterial& mat) {
            return lower(mat.name).find("lens") != std::string::npos;
        });
        if (optic) {
            const float seen = cast(m, eye, {0, 0, -1}, [&](const ReadTriangle& t) {
                const std::string n = lower(m.materials[size_t(t.material)].name);
                return ends_with(n, "_dot") || ends_with(n, "_reticle");
            });
            EXPECT_NE(seen, NO_HIT) << "the dot or reticle is off the sight line";
        }
    }
}

TEST(WeaponModels, MaterialNamesSelectSkinParts) {
    const std::set<std::string> part_words = {"gunmetal", "polymer", "tan",    "olive", "wood",
                                              "steel",    "brass",   "rubber", "accent"};
    const std::set<std::string> body = {"gunmetal", "polymer", "tan", "olive", "wood"};
    const std::set<std::string> knife = {"KNF_blade", "KNF_handle", "KNF_guard", "KNF_accent"};
    for (const Model& mod : models()) {
        if (!mod.loaded) continue;
        SCOPED_TRACE(mod.id);
        std::set<std::string> names;
        bool has_body = false, has_metal = false;
        for (const ReadMaterial& mat : mod.m.materials) {
            names.insert(mat.name);
            const std::string n = lower(mat.name);
            const std::string word = n.substr(n.rfind('_') == std::string::npos ? 0 : n.rfind('_') + 1);
            has_body |= body.count(word) > 0;
            has_metal |= word == "steel" || word == "brass";
            if (n.find("lens") != std::string::npos) {
                EXPECT_TRUE(mat.blend) << mat.name;
            }
            if (is_gun(mod)) {
                EXPECT_TRUE(part_words.count(word) || ends_with(n, "_dot") || ends_with(n, "_reticle") ||
                            n.find("lens") != std::string::npos)
                    << mat.name;
            }
        }
        if (WeaponCatalogue::is_knife_id(mod.id)) {
            EXPECT_EQ(names, knife);
        }
        if (is_gun(mod)) {
            EXPECT_TRUE(has_body);
            EXPECT_TRUE(has_metal);
        }
    }
}

TEST(WeaponModels, MagazinesMeetTheReloadHand) {
    // The left hand takes a magazine (or feeds a shell) at the magazine's rest plus the row's
    // "mag_hand"; for rifle-style guns its palm should meet the gun there.
    for (const Model& mod : models()) {
        if (!is_gun(mod) || WeaponCatalogue::style_of(mod.id) != "rifle" || !mod.loaded) continue;
        SCOPED_TRACE(mod.id);
        const ReadModel& m = mod.m;
        const glm::vec3 palm =
            node_position(m, find_node(m, NODE_MAGAZINE)) + *mod.row->mag_hand + SUPPORT_PALM_OFFSET;
        const float d = cast_any(m, palm, {0, 1, 0});
        ASSERT_NE(d, NO_HIT);
        EXPECT_NEAR(d, 0.5f * SUPPORT_PALM_SIZE.y, 0.006f);
    }
}

TEST(WeaponModels, KarambitRingTakesTheFinger) {
    const auto it = std::find_if(models().begin(), models().end(),
                                 [](const Model& m) { return m.id == "knife_karambit"; });
    ASSERT_NE(it, models().end());
    ASSERT_TRUE(it->loaded);
    const ReadModel& m = it->m;
    // In the reversed hold the finger crosses the grip at height 0.019; in the model that is the pivot.
    const glm::vec3 centre = KNIFE_GRIP.at(*it->row->pivot);
    EXPECT_EQ(cast_any(m, centre - glm::vec3(0.06f, 0, 0), {1, 0, 0}), NO_HIT) << "the ring has no hole";
    const float finger_r = 0.82f * 0.0085f;
    for (glm::vec3 dir : {glm::vec3(0, 1, 0), glm::vec3(0, -1, 0), glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)}) {
        const float d = cast_any(m, centre, KNIFE_GRIP.turn() * dir);
        EXPECT_GT(d, finger_r + 0.001f);
        EXPECT_LT(d, 0.02f);
    }
}

TEST(WeaponModels, FragIsBuiltAboutItsCentre) {
    const auto it =
        std::find_if(models().begin(), models().end(), [](const Model& m) { return m.id == "grenade"; });
    ASSERT_NE(it, models().end());
    ASSERT_TRUE(it->loaded);
    // It sits in a hand of half extents (0.034, 0.035, 0.034) centred on the frag's origin.
    for (glm::vec3 dir : {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, 0, -1),
                          glm::vec3(0, -1, 0)}) {
        const float d = cast_any(it->m, glm::vec3(0.0f), dir);
        EXPECT_GT(d, 0.03f);
        EXPECT_LT(d, 0.038f);
    }
}
