// walk: loads a map through the world scene, offline, drives its player by a script and writes
// screenshots.
//
//   walk [--width N] [--height N] [--phone] [--quality low|medium|high] [--map ID]
//        [--solids OUT.json] [--out DIR] [SCRIPT]
//
// Without --map the map is the stand-in level (StandInMap: a floor, ramps of 30 and 60 degrees, a
// 1.5 m ceiling, a wall, low steps, a curb, and a corner of the kit's props); with --map any map id
// loads as a match would load it (an id the map table lacks loads "yard"). --quality applies that
// graphics preset first. --solids writes the map's solid geometry (World::solid_record), so a
// server author can check a rebuild against the client; the script may then be left out.
//
// The script (walk_script.h) holds keys, moves the mouse, waits whole physics steps and marks the
// screenshots. --phone runs the phone build's look: the OpenGL ES renderer, the phone's start-up
// settings, the world through the reduced-resolution view, and the touch controls' look (a mouse
// move of n pixels turns as a touch drag of n pixels would). Each shot prints the player's state.
// Needs a display (xvfb-run -a on a machine without one).
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/shape.h"
#include "engine/render/camera_3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/core/game.h"
#include "game/look/pixel_tex.h"
#include "game/player/ammo_pickup.h"
#include "game/player/grenade.h"
#include "game/player/player.h"
#include "game/player/weapon.h"
#include "game/player/weapon_pickup.h"
#include "game/scenes.h"
#include "game/world/maps/map_base.h"
#include "game/world/maps/map_registry.h"
#include "game/world/world.h"
#include "tools/walk/recording_link.h"
#include "tools/walk/stand_in_map.h"
#include "tools/walk/walk_platform.h"
#include "tools/walk/walk_script.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: walk [--width N] [--height N] [--phone] [--quality low|medium|high] "
                         "[--map ID] [--solids OUT.json] [--out DIR] [SCRIPT]\n");
    return 2;
}

bool parse_quality(std::string_view s, int& out) {
    if (s == "low")
        out = orvel::Quality::LOW;
    else if (s == "medium")
        out = orvel::Quality::MEDIUM;
    else if (s == "high")
        out = orvel::Quality::HIGH;
    else
        return false;
    return true;
}

bool read_script(const std::string& path, std::vector<walk::WalkStep>& steps) {
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "walk: cannot read %s\n", path.c_str());
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    if (!walk::parse_walk_script(text.str(), steps, error)) {
        std::fprintf(stderr, "walk: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

bool parse_size(const char* s, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!end || *end || v < 64 || v > 8192) return false;
    out = int(v);
    return true;
}

// While the weapon has no rig of its own, a plain block on the weapon layer stands in for the gun,
// so the shots show the weapon view laid over the world.
void add_stand_in_gun(orvel::Weapon& weapon) {
    if (weapon.child_count() > 0) return;
    auto* gun = weapon.add_new<engine::MeshInstance3D>("StandInGun");
    gun->set_mesh(engine::BoxMesh::create({0.05f, 0.07f, 0.36f}));
    gun->set_material_override(orvel::PixelTex::material("gun", 64.0, false));
    gun->set_layers(uint32_t(orvel::Weapon::VIEW_LAYER));
    gun->set_cast_shadow(false);
    gun->set_position({0.15f, -0.15f, -0.5f});
}

void print_state(const std::string& name, const orvel::Player& p, const walk::RecordingLink& link) {
    const glm::vec3 at = p.global_position(), v = p.velocity();
    const auto* capsule = p.collider->shape_as<engine::CapsuleShape>();
    std::printf("%-10s at (%.2f, %.2f, %.2f) velocity (%.2f, %.2f, %.2f) floor %d crouch %d slide %d "
                "capsule %.2f lean %.2f buttons %d\n",
                name.c_str(), at.x, at.y, at.z, v.x, v.y, v.z, p.is_on_floor(), p._crouching, p.sliding,
                capsule ? capsule->height() : 0.0f, p._lean_offset,
                link.commands.empty() ? 0 : int(link.commands.back().buttons));
}

// A point on the player's floor `at.x` metres ahead of the view (level) and `at.y` to its right.
glm::vec3 on_floor_ahead(const orvel::Player& p, glm::vec2 at) {
    const engine::Transform3D view = p.camera->global_transform();
    glm::vec3 ahead = -view.basis[2], right = view.basis[0];
    ahead.y = right.y = 0.0f;
    glm::vec3 point =
        p.global_position() + engine::safe_normalize(ahead) * at.x + engine::safe_normalize(right) * at.y;
    point.y = p.global_position().y;
    return point;
}

// A drop as the match client shows it: a frag, an ammunition box or a gun, look only.
void lay_drop(engine::Node* world, const std::string& label, glm::vec3 at) {
    engine::Node3D* made = nullptr;
    if (label == "grenade" || label.starts_with("ammo:")) {
        auto box = std::make_unique<orvel::AmmoPickup>();
        box->display_only = true;
        if (label == "grenade")
            box->item = "grenade";
        else
            box->ammo_type = label.substr(5);
        made = world->add(std::move(box));
    } else {
        auto gun = std::make_unique<orvel::WeaponPickup>();
        gun->display_only = true;
        gun->gun = label;
        made = world->add(std::move(gun));
    }
    made->set_global_position(at);
}

// A grenade of the match lying at `at` and the server's blast there.
void blast(engine::Node* world, glm::vec3 at) {
    auto g = std::make_unique<orvel::Grenade>();
    g->visual_only = true;
    g->level = world;
    orvel::Grenade* grenade = world->add(std::move(g));
    grenade->set_global_position(at + glm::vec3(0.0f, orvel::Grenade::BODY_RADIUS, 0.0f));
    grenade->explode_at(at);
}

} // namespace

int main(int argc, char** argv) {
    int width = 1280, height = 720, quality = -1;
    bool phone = false;
    std::string out = ".", script_path, map_id, solids_path;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--phone") {
            phone = true;
        } else if (a == "--width" && v) {
            if (!parse_size(argv[++i], width)) return usage();
        } else if (a == "--height" && v) {
            if (!parse_size(argv[++i], height)) return usage();
        } else if (a == "--quality" && v) {
            if (!parse_quality(argv[++i], quality)) return usage();
        } else if (a == "--map" && v) {
            map_id = argv[++i];
        } else if (a == "--solids" && v) {
            solids_path = argv[++i];
        } else if (a == "--out" && v) {
            out = argv[++i];
        } else if (a.starts_with("--") || !script_path.empty()) {
            return usage();
        } else {
            script_path = a;
        }
    }
    if (script_path.empty() && solids_path.empty()) return usage();
    std::vector<walk::WalkStep> steps;
    if (!script_path.empty() && !read_script(script_path, steps)) return 2;
    std::error_code ec;
    std::filesystem::create_directories(out, ec);

    std::string error;
    const engine::GlProfile profile = phone ? engine::GlProfile::Mobile : engine::GlProfile::Desktop;
    engine::GlContextDesc desc;
    desc.width = width;
    desc.height = height;
    desc.visible = false;
    desc.profile = profile;
    auto context = engine::GlContext::create(desc, &error);
    if (!context) {
        std::fprintf(stderr, "walk: no GL context: %s\n", error.c_str());
        return 1;
    }
    auto renderer = engine::Renderer::create_gl(profile);
    if (!renderer) return 1;
    renderer->set_window_size({width, height});

    engine::SceneTree tree;
    tree.root()->set_size({width, height});
    tree.set_physics_ticks_per_second(64);
    engine::Input input(tree);
    engine::Gui* gui = engine::Gui::install(tree);
    engine::register_physics_types();
    orvel::register_scene_types();
    auto game = walk::make_walk_game({.mobile = phone, .mobile_renderer = phone, .window_height = height});
    if (quality >= 0) game->apply_preset(quality);
    game->apply_settings();
    // The walk platform pushes nothing: the window's 3D view takes the pushed settings here.
    renderer->settings() = game->last_pushed().render;

    // Offline: the world makes no match client; the map is the id's, or the stand-in level.
    game->mode = "menu";
    if (map_id.empty())
        orvel::MapRegistry::set_override(walk::make_stand_in_map, walk::StandInMap::NAME);
    else
        game->map_id = map_id;
    auto* world = dynamic_cast<orvel::World*>(
        tree.set_current_scene(engine::SceneLoader::get().instantiate(std::string(orvel::Game::WORLD_SCENE)),
                               std::string(orvel::Game::WORLD_SCENE)));
    if (!world || !world->player) {
        std::fprintf(stderr, "walk: the world scene could not be loaded\n");
        return 1;
    }
    orvel::Player* player = world->player;
    auto* link = world->add(std::make_unique<walk::RecordingLink>(player));
    player->net = link;
    add_stand_in_gun(*player->weapon);
    if (!solids_path.empty()) {
        if (!write_text(solids_path, world->solid_record())) {
            std::fprintf(stderr, "walk: could not write %s\n", solids_path.c_str());
            return 1;
        }
        std::printf("%s: solid geometry of %s, digest %016llx\n", solids_path.c_str(), world->map_id.c_str(),
                    (unsigned long long)world->solid_digest());
    }
    tree.step(0.0);
    renderer->warm_up(*tree.root());
    engine::seed_global(3); // the same tracers and sparks on every run

    for (const walk::WalkStep& s : steps) {
        switch (s.kind) {
        case walk::WalkStep::Kind::Rate:
            tree.set_physics_ticks_per_second(s.count);
            break;
        case walk::WalkStep::Kind::Spot: {
            engine::Transform3D at(s.spot);
            if (s.start) {
                at = world->map->player_spawn();
            } else if (s.index >= 0) {
                const std::vector<glm::vec3> points =
                    s.team >= 0 ? world->map->team_spawns()[size_t(s.team)] : world->map->spawns();
                if (size_t(s.index) >= points.size()) {
                    std::fprintf(stderr, "walk: line %d: the map has %zu such spawn points\n", s.line,
                                 points.size());
                    return 1;
                }
                // Turned toward the map's middle, the way a spawn faces into the level.
                const glm::vec3 p = points[size_t(s.index)];
                const float yaw = std::atan2(p.x, p.z);
                at = engine::Transform3D(engine::basis_from_euler({0.0f, yaw, 0.0f}), p);
            }
            player->respawn(at);
            tree.step(1.0 / tree.physics_ticks_per_second());
            break;
        }
        case walk::WalkStep::Kind::Hold:
        case walk::WalkStep::Kind::Release:
            for (const engine::InputEvent& ev : s.keys) tree.push_input(ev);
            break;
        case walk::WalkStep::Kind::Tap:
            for (const engine::InputEvent& ev : s.keys) tree.push_input(ev);
            tree.step(1.0 / tree.physics_ticks_per_second());
            for (engine::InputEvent ev : s.keys) {
                ev.pressed = false;
                tree.push_input(ev);
            }
            break;
        case walk::WalkStep::Kind::Look:
            if (game->touch_active())
                player->touch_look(s.look * float(0.0055 * game->touch_look));
            else
                tree.push_input(engine::InputEvent::mouse_motion({}, s.look));
            break;
        case walk::WalkStep::Kind::Wait:
            for (int i = 0; i < s.count; ++i) tree.step(1.0 / tree.physics_ticks_per_second());
            break;
        case walk::WalkStep::Kind::Item:
            player->weapon->_apply_kind(s.name);
            break;
        case walk::WalkStep::Kind::Burst: {
            // The shots as the fire input makes them, one per interval of the gun; the last one
            // is shot in the step before the next command.
            const orvel::WeaponStats* row = orvel::Weapon::stats(player->weapon->kind);
            const double interval = row ? row->interval.value_or(0.1) : 0.1;
            const int apart = std::max(1, int(std::lround(interval * tree.physics_ticks_per_second())));
            for (int i = 0; i < s.count; ++i) {
                if (i > 0)
                    for (int k = 0; k < apart; ++k) tree.step(1.0 / tree.physics_ticks_per_second());
                player->_shoot(player->weapon->fire(false));
            }
            break;
        }
        case walk::WalkStep::Kind::Explode:
            blast(world, on_floor_ahead(*player, s.at));
            break;
        case walk::WalkStep::Kind::Pickup:
            lay_drop(world, s.name, on_floor_ahead(*player, s.at));
            break;
        case walk::WalkStep::Kind::Shot: {
            tree.step(0.0); // the last look and key events reach the view
            renderer->begin_frame();
            renderer->render_frame(*tree.root(), gui->draw());
            const std::string path = (std::filesystem::path(out) / (s.name + ".png")).string();
            if (!renderer->save_screenshot(path)) {
                std::fprintf(stderr, "walk: could not write %s\n", path.c_str());
                return 1;
            }
            print_state(s.name, *player, *link);
            break;
        }
        }
    }
    return 0;
}
