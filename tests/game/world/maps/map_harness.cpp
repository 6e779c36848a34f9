// The map harness: registration, the level snapshot, the loading and the checks.
#include "tests/game/world/maps/map_harness.h"

#include "engine/core/random.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/decal.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/core/game_tables.h"
#include "game/look/pixel_tex.h"
#include "game/player/movement_rules.h"
#include "tests/game/world/world_fixture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>

namespace map_harness {

using glm::vec3;

// ---- registration -----------------------------------------------------------------------------

namespace {

// Held inside a function so that the list exists at the first registration: MAP_EXPECTATION
// registers from static initialisers, and C++ leaves their order across source files open.
std::vector<ExpectationMaker>& makers() {
    static std::vector<ExpectationMaker> list;
    return list;
}

} // namespace

// The returned value gives the macro a static bool to initialise, which is what makes the call run
// at start-up.
bool register_expectation(ExpectationMaker make) {
    makers().push_back(make);
    return true;
}

// The first call runs the registered makers and keeps their rows for good. A maker registered
// after that is not picked up, and pointers handed out by expectation() stay valid because the
// vector is not changed again.
const std::vector<MapExpectation>& expectations() {
    static const std::vector<MapExpectation> all = [] {
        std::vector<MapExpectation> out;
        for (ExpectationMaker make : makers()) out.push_back(make());
        // Makers arrive in whatever order the static initialisers ran; sorting by id makes the
        // order of the rows repeatable.
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        return out;
    }();
    return all;
}

// Null when no rows are registered under the id, so callers must check. The pointer leads into the
// static list and is not to be freed.
const MapExpectation* expectation(const std::string& id) {
    for (const MapExpectation& e : expectations())
        if (e.id == id) return &e;
    return nullptr;
}

// ---- text -------------------------------------------------------------------------------------

namespace {

// to_chars without a precision writes the shortest text that reads back as the same float.
// Snapshot records can therefore be compared as strings: two unequal numbers do not print alike.
std::string num(float v) {
    if (v == 0.0f) v = 0.0f; // no "-0"
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string vec(const vec3& v) {
    return "(" + num(v.x) + ", " + num(v.y) + ", " + num(v.z) + ")";
}

// A number as C++ source, short but exact to the centimetre the allow-list matches at.
std::string src(float v) {
    // Three decimals first, then the spare zeros go: 1.25 becomes "1.250", "1.25", "1.25f"; 3
    // becomes "3.000", "3.", "3", "3.0f". The trimming loop stops at the point, so 10 keeps its
    // own zero.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", double(v));
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    // A tiny negative such as -0.0004 prints as "-0.000" and is trimmed to "-0"; this turns it
    // into plain "0.0f".
    if (s == "-0") s = "0";
    return s + (s.find('.') == std::string::npos ? ".0f" : "f");
}

std::string src_vec(const vec3& v) {
    return "{" + src(v.x) + ", " + src(v.y) + ", " + src(v.z) + "}";
}

std::string transform_text(const engine::Transform3D& t) {
    return vec(t.origin) + " " + vec(t.basis[0]) + vec(t.basis[1]) + vec(t.basis[2]);
}

// The palette whose texture a material carries ("" for none, "glow" for a glowing one).
std::string palette_of(const std::shared_ptr<engine::Material>& m) {
    // Built once and keyed by texture address, so a palette is recognised only by being the very
    // texture PixelTex::texture returned for its name. Any other texture is reported as "texture".
    static const std::map<const engine::Texture*, std::string> by_texture = [] {
        std::map<const engine::Texture*, std::string> out;
        for (const orvel::Palette& p : orvel::PixelTex::PALETTES)
            out.emplace(orvel::PixelTex::texture(p.name).get(), std::string(p.name));
        return out;
    }();
    const auto* s = dynamic_cast<const engine::StandardMaterial3D*>(m.get());
    // Tells no material at all ("") from one of another class ("other").
    if (!s) return m ? "other" : "";
    // The order of the cases matters: a texture wins over emission, and emission over the flat
    // colour, so a textured material that also glows is reported by its palette.
    if (s->albedo_texture) {
        auto it = by_texture.find(s->albedo_texture.get());
        std::string name = it == by_texture.end() ? "texture" : it->second;
        // The "#obj" suffix keeps a material without world triplanar mapping apart from one of the
        // same palette that has it, so a switch between the two changes the record.
        return s->uv1_world_triplanar ? name : name + "#obj";
    }
    if (s->emission_enabled)
        return "glow " + num(s->emission.r) + " " + num(s->emission.g) + " " + num(s->emission.b) + " x" +
               num(s->emission_energy);
    return "flat " + num(s->albedo_color.r) + " " + num(s->albedo_color.g) + " " + num(s->albedo_color.b);
}

// Compared by address. The caller skips such a node before descending, so its whole subtree stays
// out of the record, the counts and the solids.
bool is_skipped(const orvel::World& w, const engine::Node* n) {
    return n == w.player || n == w.enemies || n == w.hud;
}

// The name without the numeric suffix a clash among siblings gave it.
std::string_view stem(std::string_view name) {
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
    return name;
}

// Walks depth first: a child's line is written before the walk goes into its own children, and the
// indent of two spaces per level keeps the tree's shape in the text. The root itself gets no line.
void walk_level(const orvel::World& w, const engine::Node& n, int depth, LevelSnapshot& s) {
    for (const auto& child : n.children()) {
        const engine::Node* c = child.get();
        if (is_skipped(w, c)) continue;
        std::string line = std::string(size_t(depth) * 2, ' ') + c->type_name() + " " + c->name();
        if (const auto* n3 = dynamic_cast<const engine::Node3D*>(c)) {
            // Global rather than local, so a moved parent also shows in the lines of its Node3D
            // children.
            line += " " + transform_text(n3->global_transform());
            if (!n3->is_visible()) line += " hidden";
        }
        if (const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(c)) {
            if (const auto& mesh = mi->mesh()) {
                const engine::Aabb box = mesh->aabb();
                line += " mesh " + vec(box.position) + vec(box.size) + " tris " +
                        std::to_string(mesh->triangle_count());
            }
            line += " [" + palette_of(mi->material_override()) + "]";
            if (!mi->cast_shadow()) line += " no-shadow";
            // Both "Glow" and "Glow7" count as a glow, since the clash suffix is cut off first.
            // Only meshes directly under the world are counted; one of the same name deeper in the
            // tree is not.
            const std::string_view st = stem(c->name());
            if (&n == &w && (st == "Glow" || st == "GlowRing")) ++s.glows;
        }
        if (const auto* l = dynamic_cast<const engine::Light3D*>(c)) {
            line += " light " + num(l->color.r) + " " + num(l->color.g) + " " + num(l->color.b) + " x" +
                    num(l->energy);
            if (const auto* o = dynamic_cast<const engine::OmniLight3D*>(c)) {
                line += " range " + num(o->range);
                ++s.omni;
            }
            if (const auto* sp = dynamic_cast<const engine::SpotLight3D*>(c)) {
                line += " range " + num(sp->range) + " cone " + num(sp->spot_angle) + " fade " +
                        num(sp->spot_angle_attenuation);
                ++s.spot;
            }
        }
        if (const auto* d = dynamic_cast<const engine::Decal*>(c))
            line += " decal " + vec(d->size) + " " + num(d->modulate.r) + " " + num(d->modulate.g) + " " +
                    num(d->modulate.b) + " " + num(d->modulate.a);
        // A shape becomes a solid only when its direct parent is a static body. Shapes under other
        // kinds of node still get their line, without the "solid" mark.
        if (const auto* cs = dynamic_cast<const engine::CollisionShape3D*>(c);
            cs && cs->shape() && dynamic_cast<const engine::StaticBody3D*>(&n)) {
            const engine::Shape& shape = *cs->shape();
            // A shape that is neither box nor cylinder keeps Kind::Other and a zero size, and the
            // overlap functions pass over it.
            Solid solid;
            solid.at = cs->global_transform();
            // A plain pointer into the loaded level; the snapshot does not own the node.
            solid.body = &n;
            if (const auto* b = dynamic_cast<const engine::BoxShape*>(&shape)) {
                solid.kind = Solid::Kind::Box;
                solid.size = b->size();
            } else if (const auto* cy = dynamic_cast<const engine::CylinderShape*>(&shape)) {
                solid.kind = Solid::Kind::Cylinder;
                // Full extents, as for a box: radius 0.5 and height 2 are stored as (1, 2, 1).
                solid.size = {2.0f * cy->radius(), cy->height(), 2.0f * cy->radius()};
            }
            const auto* body = static_cast<const engine::Node3D*>(&n);
            solid.shown = body->is_visible();
            // The mesh is looked for among the shape's siblings. With several meshes the last one
            // names the palette and one hidden mesh is enough to make the solid hidden; with none,
            // the palette stays empty and the body alone decides.
            for (const auto& sibling : n.children())
                if (const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(sibling.get())) {
                    solid.palette = palette_of(mi->material_override());
                    solid.shown = solid.shown && mi->is_visible();
                }
            line += " solid";
            s.solids.push_back(std::move(solid));
        }
        s.record += line + "\n";
        walk_level(w, *c, depth + 1, s);
    }
}

// How many 32-bit words the global generator gave since it was seeded with the build seed (-1
// beyond `limit`): the stream of a fresh generator is walked until it stands where the global one
// does.
int global_words_since_seed(int limit = 200000) {
    engine::Rng ref(orvel::World::BUILD_SEED);
    // A copy, so that counting draws nothing from the global generator itself.
    const engine::Rng now = engine::global_rng();
    for (int n = 0; n <= limit; ++n) {
        engine::Rng a = now, b = ref;
        // Three words in a row must agree, because a single equal word could be chance. The draws
        // are made on copies, so a failed try does not move the reference; if the build drew 18
        // words, the match comes at n = 18.
        if (a.next_u32() == b.next_u32() && a.next_u32() == b.next_u32() && a.next_u32() == b.next_u32())
            return n;
        // Moves the reference on by one word, keeping it exactly n words past the seed at the top
        // of the loop.
        ref.next_u32();
    }
    return -1;
}

LevelSnapshot take_snapshot(orvel::World& w) {
    LevelSnapshot s;
    // The world is passed twice: as the owner of the nodes to skip and as the root of the walk.
    walk_level(w, w, 0, s);
    s.ramps = w.ramps();
    s.flicker = int(w.flicker_lights.size());
    s.global_words = global_words_since_seed();
    s.digest = w.solid_digest();
    return s;
}

} // namespace

std::string Solid::describe() const {
    const char* k = kind == Kind::Box ? "box" : kind == Kind::Cylinder ? "cylinder" : "shape";
    std::string out = std::string(k) + " " + num(size.x) + " x " + num(size.y) + " x " + num(size.z);
    if (!palette.empty()) out += " \"" + palette + "\"";
    if (!shown) out += " (hidden)";
    return out + " at " + vec(at.origin);
}

// ---- loading ----------------------------------------------------------------------------------

LoadedMap::LoadedMap() = default;
// Defined here, where WorldFixture is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
LoadedMap::~LoadedMap() = default;

std::unique_ptr<LoadedMap> load_map(const std::string& id, const LoadOptions& options) {
    auto m = std::make_unique<LoadedMap>();
    m->fixture = std::make_unique<world_test::WorldFixture>(false);
    world_test::WorldFixture& f = *m->fixture;
    f.dev.mobile_renderer = options.mobile_renderer;
    f.game->map_id = id;
    f.game->details = options.details;
    f.game->mode = "menu";
    // Runs after the settings above, so a test's prepare can override them, the map id and details
    // included.
    if (options.prepare) options.prepare(*f.game);
    // The observer fills the LoadedMap through this pointer. The object lives on the heap, so its
    // address holds when the unique_ptr is returned.
    LoadedMap* raw = m.get();
    m->world = f.load([raw, &options](orvel::World& w) {
        w.load_observer = [raw, &w, &options](std::string_view step) {
            // Other load steps are ignored; the level is captured at this one alone.
            if (step != "build_outside") return;
            // The snapshot comes before at_build, so whatever that callback does to the level
            // cannot leak into the record.
            raw->snapshot = take_snapshot(w);
            if (options.at_build) options.at_build(w);
        };
    });
    if (!m->world) return nullptr;
    // The observer refers to `options`, which may be a temporary that ends with the call, so it
    // must be gone before the world is handed out.
    m->world->load_observer = nullptr;
    return m;
}

// ---- spawns and ramps -------------------------------------------------------------------------

namespace {

engine::PhysicsSpace& space_of(orvel::World& w) {
    return w.world_3d()->ext<engine::PhysicsSpace>();
}

// Limits the ray and capsule queries below to the world layer, so bodies on other layers neither
// serve as a floor nor block a spawn.
constexpr uint32_t WORLD_LAYER = uint32_t(orvel::GameTables::LAYER_WORLD);

// The level's solid a body stands for, in words.
std::string solid_name(const engine::CollisionObject3D* body) {
    if (!body) return "?";
    // Names the body by its first child that has a shape; further shapes are not mentioned.
    for (const auto& c : body->children())
        if (const auto* cs = dynamic_cast<const engine::CollisionShape3D*>(c.get()); cs && cs->shape()) {
            std::string what = "shape";
            if (const auto* b = cs->shape_as<engine::BoxShape>())
                what = "box " + num(b->size().x) + " x " + num(b->size().y) + " x " + num(b->size().z);
            else if (const auto* cy = cs->shape_as<engine::CylinderShape>())
                what = "cylinder r " + num(cy->radius()) + " h " + num(cy->height());
            return what + " at " + vec(cs->global_transform().origin);
        }
    return "a body without a shape";
}

} // namespace

// The area, floor and clearance checks all run, so one spawn can return several faults. An empty
// list means it passed.
std::vector<std::string> spawn_faults(orvel::World& w, const vec3& p, const PlayArea& area) {
    std::vector<std::string> out;
    const std::string at = "spawn " + vec(p) + ": ";
    // The play area is two-dimensional: its y bounds are compared with the spawn's z. Height has
    // only a lower limit of -1.
    if (p.x < area.min.x || p.x > area.max.x || p.y < -1.0f || p.z < area.min.y || p.z > area.max.y)
        out.push_back(at + "outside the play area");
    engine::PhysicsSpace& space = space_of(w);
    // For a spawn at y 0.1 the ray runs from 0.6 down to -0.9, and a floor at y 0 is expected. The
    // three floor faults exclude one another, so slope is judged only when the height is right.
    const auto hit = space.intersect_ray(
        {.from = p + vec3(0.0f, 0.5f, 0.0f), .to = p - vec3(0.0f, 1.0f, 0.0f), .mask = WORLD_LAYER});
    if (!hit)
        out.push_back(at + "no floor below");
    else if (std::abs(hit->position.y - (p.y - SPAWN_LIFT)) > SPAWN_TOLERANCE)
        out.push_back(at + "the floor below is at y " + num(hit->position.y) + " (" +
                      solid_name(hit->collider) + "), not " + num(p.y - SPAWN_LIFT));
    else if (hit->normal.y < std::cos(engine::deg_to_rad(orvel::MovementRules::FLOOR_MAX_ANGLE_DEG)))
        out.push_back(at + "stands on a slope too steep to stand on");
    // The capsule is raised by half the standing height, so that it stands on the spawn point
    // instead of being centred on it. Contact no deeper than SPAWN_TOLERANCE is let through.
    const engine::CapsuleShape capsule(orvel::MovementRules::CAPSULE_RADIUS,
                                       orvel::MovementRules::STAND_HEIGHT);
    for (const engine::ShapeHit& h :
         space.intersect_shape({.shape = &capsule,
         .transform = engine::Transform3D(p + vec3(0.0f, orvel::MovementRules::STAND_HEIGHT * 0.5f, 0.0f)),
         .mask = WORLD_LAYER}))
        if (h.depth > SPAWN_TOLERANCE)
            out.push_back(at + "a standing player would be " + num(std::round(h.depth * 1000.0f) / 1000.0f) +
                          " m inside " + solid_name(h.collider));
    return out;
}

std::vector<std::string> ramp_faults(orvel::World& w, const orvel::World::RampLine& r) {
    std::vector<std::string> out;
    // The way up the ramp, flattened, so that stepping past the top does not also climb. From (0,
    // 0, 0) to (4, 2, 0) it is (1, 0, 0); the probe then stands at (4.3, 2, 0) and its ray runs
    // from y 2.5 down to 0.5.
    vec3 ahead = r.top - r.bottom;
    ahead.y = 0.0f;
    ahead = engine::safe_normalize(ahead);
    const std::string at = "ramp " + vec(r.bottom) + " to " + vec(r.top) + ": ";
    // Just past the top, where the player steps off the slab.
    const vec3 past = r.top + ahead * 0.3f;
    const auto hit = space_of(w).intersect_ray(
        {.from = past + vec3(0.0f, 0.5f, 0.0f), .to = past - vec3(0.0f, 1.5f, 0.0f), .mask = WORLD_LAYER});
    // At most one fault is reported, in this order: nothing hit, a face tilted more than about 26
    // degrees from level (normal y under 0.9), then a height difference, up or down, beyond one
    // step.
    if (!hit) {
        out.push_back(at + "no floor past its top");
    } else if (hit->normal.y < 0.9f) {
        out.push_back(at + "past its top is no floor but a face turned " + vec(hit->normal) + " (" +
                      solid_name(hit->collider) + ")");
    } else if (std::abs(hit->position.y - r.top.y) > orvel::MovementRules::STEP_HEIGHT_MAX) {
        out.push_back(at + "the floor past its top is at y " + num(hit->position.y) + " (" +
                      solid_name(hit->collider) + "), more than a step from the top's " + num(r.top.y));
    }
    return out;
}

// ---- overlaps ---------------------------------------------------------------------------------

namespace {

// Must stay even: hull_of lists one normal per pair of opposite sides by looping over half the
// count.
constexpr int PRISM_SIDES = 24;

// A solid in world space, in the form the separating-axis test needs: corners to project,
// directions to try as axes, and the bounding box (lo to hi) for a quick rejection.
struct Hull {
    std::vector<vec3> points;
    std::vector<vec3> faces; // normals, one per parallel pair
    std::vector<vec3> edges; // directions, one per parallel set
    vec3 lo{0.0f}, hi{0.0f};
};

// Kind::Other also takes the box branch, where its zero size puts all eight corners on the origin
// of its transform. Callers filter that kind out before using the result.
Hull hull_of(const Solid& s) {
    Hull h;
    const glm::mat3& b = s.at.basis;
    const vec3 half = s.size * 0.5f;
    if (s.kind == Solid::Kind::Cylinder) {
        // Circumscribed, so that a prism's flat side stands no deeper than the round one would.
        const float r = half.x / std::cos(engine::PI / float(PRISM_SIDES));
        // Corners sit at half steps (7.5, 22.5, ... degrees), so the flat sides face 0, 15, 30
        // degrees and so on, which are the normals listed below. Each rim corner gives two points,
        // bottom and top.
        for (int i = 0; i < PRISM_SIDES; ++i) {
            const float t = engine::TAU * (float(i) + 0.5f) / float(PRISM_SIDES);
            const vec3 rim(std::cos(t) * r, 0.0f, std::sin(t) * r);
            for (float y : {-half.y, half.y}) h.points.push_back(s.at.xform(rim + vec3(0.0f, y, 0.0f)));
        }
        h.faces.push_back(b[1]);
        h.edges.push_back(b[1]);
        for (int i = 0; i < PRISM_SIDES / 2; ++i) {
            const float t = engine::TAU * float(i) / float(PRISM_SIDES);
            h.faces.push_back(b * vec3(std::cos(t), 0.0f, std::sin(t)));
            h.edges.push_back(b * vec3(-std::sin(t + engine::PI / PRISM_SIDES), 0.0f,
                                       std::cos(t + engine::PI / PRISM_SIDES)));
        }
    } else {
        for (int i = 0; i < 8; ++i)
            h.points.push_back(
                s.at.xform({i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z}));
        // A box needs three directions, the columns of its basis, which serve as both face normals
        // and edge directions.
        for (int a = 0; a < 3; ++a) {
            h.faces.push_back(b[a]);
            h.edges.push_back(b[a]);
        }
    }
    // Starts from a real corner; the default zeros would stretch the bounds to the world origin.
    h.lo = h.hi = h.points[0];
    for (const vec3& p : h.points) {
        h.lo = glm::min(h.lo, p);
        h.hi = glm::max(h.hi, p);
    }
    return h;
}

// Projects both hulls on the axis and returns the length the two intervals share, in metres if the
// axis is a unit vector. [0, 2] and [1.5, 3] give 0.5; [0, 1] and [3, 4] give -2, a gap. An
// interval inside the other counts with its own length.
float overlap_on(const Hull& a, const Hull& b, const vec3& axis) {
    float a0 = INFINITY, a1 = -INFINITY, b0 = INFINITY, b1 = -INFINITY;
    for (const vec3& p : a.points) {
        const float d = glm::dot(p, axis);
        a0 = std::min(a0, d);
        a1 = std::max(a1, d);
    }
    for (const vec3& p : b.points) {
        const float d = glm::dot(p, axis);
        b0 = std::min(b0, d);
        b1 = std::max(b1, d);
    }
    return std::min(a1, b1) - std::max(a0, b0);
}

// Returns the smallest overlap found over the tried axes, and stops with 0 at the first axis that
// shows a gap or mere touch. The bounding boxes come first because they rule out distant pairs
// cheaply.
float hull_depth(const Hull& a, const Hull& b) {
    for (int k = 0; k < 3; ++k)
        if (a.hi[k] <= b.lo[k] || b.hi[k] <= a.lo[k]) return 0.0f;
    float depth = INFINITY;
    auto axis = [&](vec3 v) {
        const float len = glm::length(v);
        // Parallel edges have a cross product of about zero, which is no direction to test. True
        // means "not separated", so the search goes on; two aligned boxes skip three of their nine
        // edge pairs this way.
        if (len < 1e-4f) return true;
        // Normalised first, as overlaps along axes of unequal length could not be compared with
        // one another.
        depth = std::min(depth, overlap_on(a, b, v / len));
        return depth > 0.0f;
    };
    for (const vec3& n : a.faces)
        if (!axis(n)) return 0.0f;
    for (const vec3& n : b.faces)
        if (!axis(n)) return 0.0f;
    for (const vec3& ea : a.edges)
        for (const vec3& eb : b.edges)
            if (!axis(glm::cross(ea, eb))) return 0.0f;
    return std::max(depth, 0.0f);
}

} // namespace

float overlap_depth(const Solid& a, const Solid& b) {
    // A shape of unknown form has no usable size, so 0 here can also mean "not measured".
    if (a.kind == Solid::Kind::Other || b.kind == Solid::Kind::Other) return 0.0f;
    return hull_depth(hull_of(a), hull_of(b));
}

std::vector<std::pair<size_t, size_t>> overlapping_pairs(const std::vector<Solid>& solids) {
    std::vector<Hull> hulls;
    hulls.reserve(solids.size());
    // Hulls are built once per solid rather than once per pair, and for Kind::Other too, so that
    // hulls[i] always belongs to solids[i].
    for (const Solid& s : solids) hulls.push_back(hull_of(s));
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i < solids.size(); ++i) {
        if (solids[i].kind == Solid::Kind::Other) continue;
        // Starting past i gives each pair once, lower index first, and never pairs a solid with
        // itself.
        for (size_t j = i + 1; j < solids.size(); ++j) {
            if (solids[j].kind == Solid::Kind::Other) continue;
            if (hull_depth(hulls[i], hulls[j]) > OVERLAP_DEPTH) out.emplace_back(i, j);
        }
    }
    return out;
}

// The reason is left as an empty string for whoever accepts the overlap to fill in. The trailing
// comment names both solids and gives the depth to the millimetre: 0.01234 prints as 0.012.
std::string allow_line(const Solid& a, const Solid& b, float depth) {
    return "{" + src_vec(a.at.origin) + ", " + src_vec(b.at.origin) + ", \"\"},  // " + a.describe() + " / " +
           b.describe() + ", " + num(std::round(depth * 1000.0f) / 1000.0f) + " m deep";
}

} // namespace map_harness
