// viewmodel: holds any item of the catalogue in a first-person view and writes PNGs.
//
//   viewmodel [--out DIR] [--profile desktop|mobile] [--width N --height N]
//             [--item ID] [--aim 0|1] [--fire 0|1] [--wall METRES] [--set all|actions]
//             [--action NAME [--at SECONDS,SECONDS,...]] [--view-fov DEGREES]
//
// The stage is the player scene's: a main camera at eye height that draws every layer but the
// viewmodel's, and a weapon view laid over it — a transparent sub-viewport sharing the world, shown
// by a full-window container, whose "ViewCamera" copies the main camera each update, draws only
// Weapon::VIEW_LAYER with its own depth and carries the Weapon. A small owner node calls
// Weapon::animate every display update, as the player does.
//
// --item holds one item (default the rifle), settled for a second at the hip or aimed; --fire
// fires once and takes the picture one update later, with the flash up; --wall puts a wall that
// many metres in front of the eye. --set all shoots the standard sheet instead: every gun at the
// hip and aimed, the knives, the fists and the frag, a shot from the hip and aimed for four guns,
// and the wall a hand's width away; each picture as DIR/<name>.png, plus contact sheets
// DIR/sheet_<group>.png. The profile defaults to the build's (ORVEL_MOBILE_PROFILE).
//
// Unlike the player, the stage does not fade the weapon view by Weapon::view_alpha, so a scoped gun
// can be seen at full aim (in a match its model fades out as the scope overlay comes in).
// --view-fov DEGREES draws the weapon view at another angle, to compare.
//
// --action NAME runs one of the weapon's actions on its item (--item holds another) and takes a
// picture at each of its moments (--at gives others, in seconds after the start), as
// DIR/<profile>_<action>_<item>_<ms>.png and a contact sheet DIR/sheet_<profile>_<action>_<item>.png.
// The actions: fire (a held trigger), bolt, pump, punch, knife_heavy, reload, reload_empty,
// shells, inspect, knife_inspect, cook. --set actions shoots every one of them.
//
// Needs a display: run it under xvfb-run -a -s "-screen 0 2560x1440x24".
#include "engine/core/log.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl_context.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/gui.h"
#include "engine/ui/viewport_container.h"
#include "game/core/weapon_catalogue.h"
#include "game/look/pixel_tex.h"
#include "game/player/weapon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace engine;
using orvel::PixelTex;
using orvel::Weapon;
using orvel::WeaponCatalogue;

namespace {

constexpr double FRAME = 1.0 / 60.0;
constexpr float EYE_HEIGHT = 1.6f;
constexpr float MAIN_FOV = 90.0f; // the game's default field of view
constexpr float MAIN_NEAR = 0.05f;

// Calls animate every display update, as the player does, and keeps the weapon view's camera on
// the main camera.
class Owner : public Node {
public:
    Owner(Camera3D* main, Camera3D* view, Weapon* weapon)
        : Node("Owner"), _main(main), _view(view), _weapon(weapon) {}
    void on_process(double dt) override {
        _view->set_global_transform(_main->global_transform());
        _weapon->animate(dt, {0, 0}, {0, 0, 0}, true, false, false);
    }

private:
    Camera3D* _main;
    Camera3D* _view;
    Weapon* _weapon;
};

void add_box(Node* parent, glm::vec3 size, glm::vec3 pos, std::shared_ptr<Material> m) {
    auto* mi = parent->add_new<MeshInstance3D>();
    mi->set_mesh(BoxMesh::create(size));
    mi->set_material_override(std::move(m));
    mi->set_position(pos);
}

struct Stage {
    SceneTree tree;
    Gui* gui = Gui::install(tree);
    Camera3D* main = nullptr;
    Camera3D* view = nullptr;
    SubViewport* sub = nullptr;
    Weapon* weapon = nullptr;
    Node3D* wall = nullptr;

    explicit Stage(glm::ivec2 size, float view_fov) {
        tree.root()->set_size(size);
        Node3D* level = tree.root()->add_new<Node3D>("Level");
        add_box(level, {40, 1, 40}, {0, -0.5f, 0}, PixelTex::material("concrete"));
        add_box(level, {20, 6, 0.5f}, {0, 3, -9}, PixelTex::material("brick"));
        add_box(level, {1.2f, 1.2f, 1.2f}, {-2.2f, 0.6f, -4.5f}, PixelTex::material("crate"));
        add_box(level, {0.5f, 4, 6}, {4.5f, 2, -5}, PixelTex::material("metal"));
        auto* sun = level->add_new<DirectionalLight3D>();
        sun->set_basis(basis_looking_at(glm::normalize(glm::vec3(0.4f, -1.0f, -0.5f))));
        sun->color = Color::hex(0xfff2dc);
        sun->energy = 1.0f;
        sun->shadow_enabled = true;
        auto env = Environment::create();
        env->background = BackgroundMode::Color;
        env->background_color = Color::hex(0x7a98b8);
        env->ambient_light_color = Color::hex(0x5a6470);
        env->ambient_light_sky_contribution = 0.0f;
        level->add_new<WorldEnvironment>()->set_environment(env);

        wall = level->add_new<Node3D>("Wall");
        add_box(wall, {3, 3, 0.2f}, {0, 0, -0.1f}, PixelTex::material("concrete"));
        wall->hide();

        auto* head = tree.root()->add_new<Node3D>("Head");
        head->set_position({0, EYE_HEIGHT, 3});
        main = head->add_new<Camera3D>("Camera");
        main->fov = MAIN_FOV;
        main->near = MAIN_NEAR;
        main->cull_mask = 0xFFFFFu & ~uint32_t(Weapon::VIEW_LAYER);
        main->make_current();

        // The weapon view, laid over the world by the canvas.
        auto* layer = tree.root()->add_new<CanvasLayer>("Viewmodel", 0);
        auto* container = layer->add_new<ViewportContainer>();
        container->set_name("Container");
        container->set_anchors_preset(LayoutPreset::FullRect);
        container->set_size(glm::vec2(size));
        sub = container->add_new<SubViewport>("View");
        sub->set_transparent_background(true);
        view = sub->add_new<Camera3D>("ViewCamera");
        view->fov = view_fov;
        view->near = float(Weapon::VIEW_CAMERA_NEAR);
        view->far = float(Weapon::VIEW_CAMERA_FAR);
        view->cull_mask = uint32_t(Weapon::VIEW_LAYER);
        view->make_current();
        weapon = view->add_new<Weapon>();
        tree.root()->add_new<Owner>(main, view, weapon);
    }

    // Carries the item (with the pistol, the fists and two frags beside it) with these rounds in it
    // and loose, drawn and settled for a second.
    void arm(const std::string& id, int mag, int loose) {
        std::map<std::string, int> mags, reserve;
        if (const orvel::WeaponStats* row = WeaponCatalogue::stats(id); row && row->is_gun()) {
            mags[id] = mag;
            reserve[std::string(row->ammo)] = loose;
        }
        const bool knife = WeaponCatalogue::is_knife_id(id);
        weapon->setup_online({id}, WeaponCatalogue::is_sidearm(id) ? id : "pistol", knife ? id : "fists", 2,
                             mags, reserve, id, false);
        weapon->aiming = false;
        for (int i = 0; i < 60; ++i) tree.step(FRAME);
    }

    // Holds an item with a full magazine, settled for a second.
    void hold(const std::string& id, bool aim) {
        if (const orvel::WeaponStats* row = WeaponCatalogue::stats(id); row && row->is_gun())
            weapon->sync_ammo({{id, row->mag}}, {{std::string(row->ammo), 90}});
        weapon->_apply_kind(id);
        weapon->aiming = aim;
        for (int i = 0; i < 60; ++i) tree.step(FRAME);
    }

    void put_wall(float distance) {
        wall->set_visible(distance > 0);
        wall->set_position({0, EYE_HEIGHT, 3 - distance});
    }
};

struct Shooter {
    Renderer& renderer;
    Stage& stage;
    std::string dir;

    std::shared_ptr<Image> shoot(const std::string& name) {
        renderer.begin_frame();
        renderer.render_frame(*stage.tree.root(), stage.gui->draw());
        renderer.finish();
        auto img = renderer.read_pixels(nullptr);
        if (!img) return nullptr;
        const std::string path = dir + "/" + name + ".png";
        if (!img->save_png(path)) std::fprintf(stderr, "viewmodel: could not write %s\n", path.c_str());
        return img;
    }
};

// Pictures side by side, each shrunk by `shrink` (box filter), `columns` per row.
void write_sheet(const std::vector<std::shared_ptr<Image>>& shots, int columns, int shrink,
                 const std::string& path) {
    if (shots.empty() || !shots[0]) return;
    const int w = shots[0]->width() / shrink, h = shots[0]->height() / shrink;
    const int rows = int((shots.size() + size_t(columns) - 1) / size_t(columns));
    Image sheet(w * columns, h * rows, ImageFormat::RGB8, Color(0, 0, 0, 1));
    for (size_t i = 0; i < shots.size(); ++i) {
        if (!shots[i]) continue;
        const int ox = int(i % size_t(columns)) * w, oy = int(i / size_t(columns)) * h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float r = 0, g = 0, b = 0;
                for (int sy = 0; sy < shrink; ++sy)
                    for (int sx = 0; sx < shrink; ++sx) {
                        const Color c = shots[i]->get_pixel(x * shrink + sx, y * shrink + sy);
                        r += c.r, g += c.g, b += c.b;
                    }
                const float n = float(shrink * shrink);
                sheet.set_pixel(ox + x, oy + y, Color(r / n, g / n, b / n, 1));
            }
    }
    if (!sheet.save_png(path)) std::fprintf(stderr, "viewmodel: could not write %s\n", path.c_str());
}

// One action of the weapon as the tool stages it: the item and its rounds, how it starts, what the
// player keeps doing every update (a held trigger), and the moments to photograph.
struct Action {
    const char* name;
    const char* item;
    int mag, reserve; // rounds in the gun and loose (guns only)
    std::vector<double> times;
    std::function<void(Weapon&)> start;
    std::function<void(Weapon&, double)> each = {}; // with the seconds since the start
};

const std::vector<Action>& actions() {
    static const std::vector<Action> list = {
        {"fire",
         "rifle",
         30,
         90,
         {0.017, 0.05, 0.1, 0.2, 0.35, 0.6},
         [](Weapon&) {},
         [](Weapon& w, double t) {
             if (t < 0.3 && w.can_fire()) w.fire(false);
         }},
        {"bolt", "sniper", 5, 20, {0.02, 0.3, 0.45, 0.6, 0.75, 0.9}, [](Weapon& w) { w.fire(false); }},
        {"pump", "shotgun", 6, 24, {0.02, 0.2, 0.3, 0.38, 0.47, 0.56}, [](Weapon& w) { w.fire(false); }},
        {"punch",
         "fists",
         0,
         0,
         {0.04, 0.08, 0.2, 0.46, 0.5, 0.62},
         [](Weapon&) {},
         [](Weapon& w, double t) {
             if (t < 0.5) w.melee();
         }},
        {"knife_heavy",
         "knife_combat",
         0,
         0,
         {0.1, 0.22, 0.27, 0.32, 0.5, 0.7},
         [](Weapon& w) { w.melee(true); }},
        {"reload",
         "rifle",
         12,
         90,
         {0.2, 0.45, 0.6, 0.8, 1.0, 1.2, 1.4, 1.55, 1.7},
         [](Weapon& w) { w.start_reload(); }},
        {"reload_empty",
         "pistol",
         0,
         36,
         {0.1, 0.3, 0.6, 0.9, 1.1, 1.18, 1.3, 1.45},
         [](Weapon& w) { w.start_reload(); }},
        {"shells", "shotgun", 3, 24, {0.2, 0.35, 0.55, 0.7, 1.1, 2.1}, [](Weapon& w) { w.start_reload(); }},
        {"inspect", "rifle", 30, 90, {0.5, 1.0, 1.6, 2.0, 2.3, 2.6}, [](Weapon& w) { w.inspect(); }},
        {"knife_inspect",
         "knife_karambit",
         0,
         0,
         {0.3, 0.7, 1.0, 1.45, 1.95, 2.6},
         [](Weapon& w) { w.inspect(); }},
        {"cook", "grenade", 0, 0, {0.05, 0.22, 1.0, 2.0, 2.64, 2.8}, [](Weapon& w) { w.cook(); }},
    };
    return list;
}

const Action* find_action(std::string_view name) {
    for (const Action& a : actions())
        if (name == a.name) return &a;
    return nullptr;
}

// Runs an action and photographs it at its moments; the pictures, in order.
std::vector<std::shared_ptr<Image>> run_action(Stage& stage, Shooter& shooter, const Action& action,
                                               const std::string& item, const std::vector<double>& times,
                                               const std::string& tag) {
    stage.arm(item, action.mag, action.reserve);
    action.start(*stage.weapon);
    std::vector<std::shared_ptr<Image>> shots;
    double t = 0;
    for (double at : times) {
        while (t + 1e-9 < at) {
            stage.tree.step(FRAME);
            t += FRAME;
            if (action.each) action.each(*stage.weapon, t);
        }
        char ms[16];
        std::snprintf(ms, sizeof ms, "%04d", int(std::lround(at * 1000)));
        shots.push_back(shooter.shoot(tag + "_" + action.name + "_" + item + "_" + ms));
    }
    return shots;
}

int usage() {
    std::fprintf(stderr, "usage: viewmodel [--out DIR] [--profile desktop|mobile] [--width N --height N] "
                         "[--item ID] [--aim 0|1] [--fire 0|1] [--wall METRES] [--set all|actions] "
                         "[--action NAME [--at SECONDS,...]] [--view-fov DEGREES]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int width = 1280, height = 720;
#ifdef ORVEL_MOBILE_PROFILE
    GlProfile profile = GlProfile::Mobile;
#else
    GlProfile profile = GlProfile::Desktop;
#endif
    std::string out = ".", item, set, action_name, at_list;
    bool aim = false, fire = false;
    float wall = 0;
    float view_fov = float(Weapon::VIEW_CAMERA_FOV);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[++i] : nullptr;
        if (!v) return usage();
        if (a == "--out")
            out = v;
        else if (a == "--profile" && (!std::strcmp(v, "desktop") || !std::strcmp(v, "mobile")))
            profile = !std::strcmp(v, "mobile") ? GlProfile::Mobile : GlProfile::Desktop;
        else if (a == "--width")
            width = std::atoi(v);
        else if (a == "--height")
            height = std::atoi(v);
        else if (a == "--item")
            item = v;
        else if (a == "--aim")
            aim = std::atoi(v) != 0;
        else if (a == "--fire")
            fire = std::atoi(v) != 0;
        else if (a == "--wall")
            wall = float(std::atof(v));
        else if (a == "--view-fov")
            view_fov = float(std::atof(v));
        else if (a == "--set" && (!std::strcmp(v, "all") || !std::strcmp(v, "actions")))
            set = v;
        else if (a == "--action" && find_action(v))
            action_name = v;
        else if (a == "--at")
            at_list = v;
        else
            return usage();
    }
    if (width < 64 || height < 64 || width > 8192 || height > 8192) return usage();
    const Action* action = action_name.empty() ? nullptr : find_action(action_name);
    if (item.empty()) item = action ? action->item : "rifle";
    std::vector<double> times;
    for (size_t at = 0; at < at_list.size();) {
        const size_t comma = std::min(at_list.find(',', at), at_list.size());
        const double t = std::atof(at_list.substr(at, comma - at).c_str());
        if (!(t >= 0 && t < 60)) return usage();
        times.push_back(t);
        at = comma + 1;
    }
    if (!times.empty()) std::sort(times.begin(), times.end());
    if (!WeaponCatalogue::has_stats(item)) {
        std::fprintf(stderr, "viewmodel: no item '%s' in the catalogue\n", item.c_str());
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);

    GlContextDesc desc;
    desc.width = width;
    desc.height = height;
    desc.visible = false;
    desc.profile = profile;
    std::string error;
    auto ctx = GlContext::create(desc, &error);
    if (!ctx) {
        std::fprintf(stderr, "viewmodel: %s\n", error.c_str());
        return 1;
    }
    auto renderer = Renderer::create_gl(profile);
    if (!renderer) return 1;
    renderer->set_window_size(ctx->drawable_size());
    renderer->settings().shadows_enabled = profile == GlProfile::Desktop;
    renderer->settings().msaa = 2;

    Stage stage({width, height}, view_fov);
    // The weapon view takes the window's anti-aliasing, as the player's view does.
    stage.sub->antialiasing = {renderer->settings().msaa, renderer->settings().fxaa};
    Shooter shooter{*renderer, stage, out};
    const std::string tag = profile == GlProfile::Mobile ? "mobile" : "desktop";

    if (action) {
        const auto shots =
            run_action(stage, shooter, *action, item, times.empty() ? action->times : times, tag);
        write_sheet(shots, 3, 2, out + "/sheet_" + tag + "_" + action->name + "_" + item + ".png");
        return shots.empty() || !shots.back() ? 1 : 0;
    }
    if (set == "actions") {
        size_t n = 0;
        for (const Action& a : actions()) {
            const auto shots = run_action(stage, shooter, a, a.item, a.times, tag);
            write_sheet(shots, 3, 2, out + "/sheet_" + tag + "_" + a.name + "_" + a.item + ".png");
            n += shots.size();
        }
        std::printf("viewmodel: %zu pictures of %zu actions in %s\n", n, actions().size(), out.c_str());
        return 0;
    }
    if (set.empty()) {
        stage.put_wall(wall);
        stage.hold(item, aim);
        if (fire) {
            stage.weapon->fire(false);
            stage.tree.step(FRAME);
        }
        std::string name = tag + "_" + item + (aim ? "_aim" : "_hip") + (fire ? "_fire" : "");
        if (wall > 0) name += "_wall";
        return shooter.shoot(name) ? 0 : 1;
    }

    // The standard sheet.
    std::vector<std::shared_ptr<Image>> hip, aimed, other;
    for (std::string_view id : WeaponCatalogue::GUNS) {
        stage.hold(std::string(id), false);
        hip.push_back(shooter.shoot(tag + "_" + std::string(id) + "_hip"));
        stage.hold(std::string(id), true);
        aimed.push_back(shooter.shoot(tag + "_" + std::string(id) + "_aim"));
    }
    for (const char* id : {"knife_combat", "knife_karambit", "knife_machete", "fists", "grenade"}) {
        stage.hold(id, false);
        other.push_back(shooter.shoot(tag + "_" + std::string(id)));
    }
    for (const char* id : {"rifle", "pistol", "shotgun", "sniper"})
        for (bool a : {false, true}) {
            stage.hold(id, a);
            stage.weapon->fire(false);
            stage.tree.step(FRAME);
            other.push_back(shooter.shoot(tag + "_" + std::string(id) + (a ? "_aim" : "_hip") + "_fire"));
        }
    // A hand's width from a wall: the gun stays whole over it.
    stage.put_wall(0.1f);
    for (const char* id : {"rifle", "sniper", "pistol"}) {
        stage.hold(id, false);
        other.push_back(shooter.shoot(tag + "_" + std::string(id) + "_wall"));
    }
    stage.put_wall(0);
    const std::string prefix =
        out + "/sheet_" + tag + "_" + std::to_string(width) + "x" + std::to_string(height);
    write_sheet(hip, 3, 2, prefix + "_hip.png");
    write_sheet(aimed, 3, 2, prefix + "_aim.png");
    write_sheet(other, 3, 2, prefix + "_other.png");
    std::printf("viewmodel: %zu pictures in %s\n", hip.size() + aimed.size() + other.size(), out.c_str());
    return 0;
}
