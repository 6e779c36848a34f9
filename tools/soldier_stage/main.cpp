// soldier_stage: stages soldier puppets on a floor and writes pictures of them -- both teams in
// every pose, a fall mid-way and at rest, a dropped gun -- and what one soldier costs to draw.
//
//   soldier_stage OUT_DIR [--width N] [--height N] [--only NAME]
//
// Each picture is OUT_DIR/soldier_<name>.png. Soldiers are driven through net_apply, net_fired,
// net_swung and net_die exactly as the match client drives them. The breathing clock and the
// random draws are fixed, so every run takes the same pictures.
//
// Run it under Xvfb (xvfb-run -a -s "-screen 0 1920x1080x24") or with SDL_VIDEODRIVER=offscreen.
#include "engine/core/math.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/render/camera_3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "game/player/enemy.h"
#include "stage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace engine;
using soldier_stage::Sample;
using soldier_stage::SoldierSpec;
using soldier_stage::Stage;

namespace {

// Toward the camera, turned to show the right side (team 0) or the left (team 1).
constexpr float FACING = PI - 0.6f;
constexpr float FACING_LEFT = PI + 0.6f;

glm::vec3 ahead(float yaw, float speed) {
    return basis_from_euler({0.0f, yaw, 0.0f}) * glm::vec3(0.0f, 0.0f, -speed);
}

struct Pose {
    const char* name;
    double seconds;                     // driven this long before the picture
    std::function<void(Sample&)> shape; // the sample of the pose
    std::function<void(Stage&, std::vector<orvel::Enemy*>&)> at_end = {};
    glm::vec3 eye{0.0f, 1.15f, 3.5f}; // the camera, looking at 0.95 m above the middle
};

// Both teams side by side, team 0 (with its call sign) on the left.
std::vector<Pose> team_poses() {
    auto fire = [](Stage& s, std::vector<orvel::Enemy*>& soldiers) {
        for (orvel::Enemy* e : soldiers)
            e->net_fired(e->global_position() + ahead(e->rotation().y, 30.0f) + glm::vec3(0.0f, 1.4f, 0.0f),
                         "shot");
        s.run(1.0 / 60.0);
    };
    auto hit = [](Stage& s, std::vector<orvel::Enemy*>& soldiers) {
        s.run(1.0 / 60.0);
        for (orvel::Enemy* e : soldiers) e->take_damage(30.0, {1.0f, 0.0f, 0.0f}, false);
        s.run(1.0 / 60.0);
    };
    auto swing = [](Stage& s, std::vector<orvel::Enemy*>& soldiers) {
        for (orvel::Enemy* e : soldiers) e->net_swung(false);
        s.run(0.1);
    };
    return {
        {"stand", 1.0, [](Sample&) {}},
        {"crouch", 1.0, [](Sample& m) { m.crouch = 1.0f; }},
        {"run", 0.55, [](Sample& m) { m.vel = ahead(m.yaw, 7.8f); }},
        {"walk_aim", 0.55,
         [](Sample& m) {
             m.vel = ahead(m.yaw, 3.0f);
             m.aiming = true;
         }},
        {"aim", 1.0,
         [](Sample& m) {
             m.aiming = true;
             m.pitch = 0.3f;
         }},
        {"aim_down", 1.0,
         [](Sample& m) {
             m.aiming = true;
             m.pitch = -0.6f;
         }},
        {"lean", 1.0,
         [](Sample& m) {
             m.aiming = true;
             m.lean = 0.45f;
         }},
        {"slide", 0.6,
         [](Sample& m) {
             m.sliding = true;
             m.crouch = 1.0f;
             m.vel = ahead(m.yaw, 6.0f);
         }},
        {"reload", 0.6, [](Sample& m) { m.reloading = true; }},
        {"inspect", 0.85, [](Sample& m) { m.inspecting = true; }},
        {"jump",
         0.3,
         [](Sample& m) {
             m.vel = glm::vec3(0.0f, 2.5f, 0.0f);
             m.moving = true;
         },
         {},
         {0.0f, 2.0f, 4.6f}},
        {"hit", 1.0, [](Sample&) {}, hit},
        {"pistol", 1.0, [](Sample& m) { m.weapon = "pistol"; }},
        {"fire", 1.0, [](Sample& m) { m.aiming = true; }, fire},
        {"knife", 1.0, [](Sample& m) { m.weapon = "knife_combat"; }},
        {"knife_swing", 1.0, [](Sample& m) { m.weapon = "knife_karambit"; }, swing},
        {"knife_run", 0.5,
         [](Sample& m) {
             m.weapon = "knife_machete";
             m.vel = ahead(m.yaw, 6.5f);
         }},
        {"fists", 1.0, [](Sample& m) { m.weapon = "fists"; }},
    };
}

class Camera {
public:
    Camera(int w, int h) : _w(w), _h(h) {}
    bool open() {
        GlContextDesc desc;
        desc.width = _w;
        desc.height = _h;
        desc.visible = false;
        std::string error;
        _ctx = GlContext::create(desc, &error);
        if (!_ctx) {
            std::fprintf(stderr, "soldier_stage: %s\n", error.c_str());
            return false;
        }
        _renderer = Renderer::create_gl(GlProfile::Desktop);
        if (!_renderer) return false;
        RenderSettings rs;
        rs.shadows_enabled = true;
        rs.shadow_atlas_size = 2048;
        rs.shadow_filter = ShadowFilter::Low;
        rs.msaa = 4;
        _renderer->settings() = rs;
        return true;
    }
    // Draws the stage and writes the picture; returns the frame's draw calls.
    uint32_t shoot(Stage& stage, const std::string& path) {
        stage.tree.root()->set_size({_w, _h});
        RenderTarget target({_w, _h});
        _renderer->warm_up(*stage.tree.root());
        for (int i = 0; i < 2; ++i) {
            _renderer->begin_frame();
            _renderer->render_viewport(*stage.tree.root(), &target);
        }
        const uint32_t calls = _renderer->stats().draw_calls;
        if (!_renderer->save_screenshot(path, &target))
            std::fprintf(stderr, "soldier_stage: cannot write %s\n", path.c_str());
        return calls;
    }

private:
    int _w, _h;
    std::unique_ptr<GlContext> _ctx;
    std::unique_ptr<Renderer> _renderer;
};

void reset_randomness() {
    orvel::Enemy::rng().set_seed(11);
    orvel::Enemy::set_clock_ms(1200.0);
}

Sample standing_at(glm::vec3 pos, float yaw) {
    Sample m;
    m.pos = pos;
    m.yaw = yaw;
    return m;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: soldier_stage OUT_DIR [--width N] [--height N] [--only NAME]\n");
        return 2;
    }
    const std::string out = argv[1];
    int width = 1280, height = 720;
    std::string only;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--width"))
            width = std::clamp(std::atoi(argv[i + 1]), 64, 4096);
        else if (!std::strcmp(argv[i], "--height"))
            height = std::clamp(std::atoi(argv[i + 1]), 64, 4096);
        else if (!std::strcmp(argv[i], "--only"))
            only = argv[i + 1];
    }
    Camera cam(width, height);
    if (!cam.open()) return 1;
    auto wanted = [&](const std::string& name) { return only.empty() || only == name; };
    auto path = [&](const std::string& name) { return out + "/soldier_" + name + ".png"; };

    // Every pose, both teams.
    for (const Pose& pose : team_poses()) {
        if (!wanted(pose.name)) continue;
        reset_randomness();
        Stage stage;
        std::vector<orvel::Enemy*> soldiers;
        for (int team = 0; team < 2; ++team) {
            Sample m =
                standing_at({team == 0 ? -0.75f : 0.75f, 0.0f, 0.0f}, team == 0 ? FACING : FACING_LEFT);
            if (team == 0) m.back = "sniper";
            pose.shape(m);
            soldiers.push_back(
                stage.add_soldier({.team = team, .callsign = team == 0 ? "Harrow" : "Vex"}, m));
        }
        stage.look(pose.eye, {0.0f, pose.eye.y - 0.2f, 0.0f}, 45.0f);
        stage.run(pose.seconds);
        if (pose.at_end) pose.at_end(stage, soldiers);
        cam.shoot(stage, path(pose.name));
    }

    // From behind: the guns on the backs, and the heavy bot beside a soldier without team colours.
    if (wanted("backs")) {
        reset_randomness();
        Stage stage;
        Sample a = standing_at({-0.8f, 0.0f, 0.0f}, 0.35f);
        a.back = "sniper";
        stage.add_soldier({.team = 0, .callsign = "Harrow"}, a);
        Sample b = standing_at({0.8f, 0.0f, 0.0f}, -0.35f);
        b.weapon = "pistol";
        b.back = "shotgun";
        stage.add_soldier({.team = 1, .team_colors = false, .heavy = true, .drops_gun = false}, b);
        stage.look({0.0f, 1.5f, 4.4f}, {0.0f, 1.0f, 0.0f});
        stage.run(1.0);
        cam.shoot(stage, path("backs"));
    }
    if (wanted("uniforms")) {
        reset_randomness();
        Stage stage;
        for (int i = 0; i < 4; ++i) {
            Sample m = standing_at({-1.8f + 1.2f * float(i), 0.0f, 0.0f}, FACING);
            stage.add_soldier({.team = 1, .team_colors = false, .heavy = i == 3, .drops_gun = false}, m);
        }
        stage.look({0.0f, 1.4f, 5.6f}, {0.0f, 1.0f, 0.0f});
        stage.run(1.0);
        cam.shoot(stage, path("uniforms"));
    }

    // A fall, seen from the side: mid-way and at rest, by a body shot and a headshot.
    for (const bool headshot : {false, true}) {
        const std::string kind = headshot ? "headshot" : "body";
        if (!wanted("fall_" + kind)) continue;
        for (const double at : {0.3, 3.0}) {
            reset_randomness();
            Stage stage;
            orvel::Enemy* e = stage.add_soldier({.team = 1}, standing_at({-0.6f, 0.0f, 0.0f}, -PI * 0.5f));
            stage.look({0.0f, 1.2f, 4.8f}, {0.0f, 0.7f, 0.0f}, 55.0f);
            stage.run(0.5);
            e->net_die({1.0f, 0.0f, 0.0f}, headshot);
            stage.run(at);
            cam.shoot(stage, path("fall_" + kind + (at < 1.0 ? "_mid" : "_rest")));
        }
    }

    // Dropped guns where they came to rest, a rifle and a knife, seen from beside the bodies.
    if (wanted("dropped")) {
        reset_randomness();
        Stage stage;
        orvel::Enemy* a =
            stage.add_soldier({.team = 0, .callsign = "Harrow"}, standing_at({-1.2f, 0.0f, 0.0f}, 0.0f));
        Sample kb = standing_at({1.2f, 0.0f, 0.0f}, 0.0f);
        kb.weapon = "knife_machete";
        orvel::Enemy* b = stage.add_soldier({.team = 1}, kb);
        stage.run(0.5);
        a->net_die({0.0f, 0.0f, -1.0f}, false);
        b->net_die({0.0f, 0.0f, -1.0f}, true);
        stage.run(2.5);
        // Each gun seen from beyond its soldier's head, where it flew.
        int n = 0;
        for (const auto& child : stage.level->children()) {
            if (!child->name().starts_with("DroppedGun")) continue;
            const glm::vec3 at = static_cast<Node3D*>(child.get())->global_position();
            stage.look(at + glm::vec3(0.7f, 1.0f, -1.5f), at, 45.0f);
            cam.shoot(stage, path(n++ == 0 ? "dropped" : "dropped_knife"));
        }
        stage.look({0.0f, 2.6f, 1.8f}, {0.0f, 0.0f, -1.4f}, 60.0f);
        cam.shoot(stage, path("dropped_overview"));
    }

    // The cost of one soldier: the same view drawn without and with 20 of them.
    if (wanted("crowd")) {
        reset_randomness();
        Stage empty;
        empty.look({0.0f, 4.0f, 12.0f}, {0.0f, 0.5f, -2.0f}, 60.0f);
        empty.run(0.2);
        const uint32_t base = cam.shoot(empty, path("crowd_empty"));
        Stage crowd;
        crowd.look({0.0f, 4.0f, 12.0f}, {0.0f, 0.5f, -2.0f}, 60.0f);
        for (int i = 0; i < 20; ++i) {
            Sample m =
                standing_at({-6.0f + 1.3f * float(i % 10), 0.0f, -1.5f + 2.4f * float(i / 10)}, FACING);
            m.back = i % 2 ? "shotgun" : "";
            crowd.add_soldier({.team = i % 2, .callsign = "Unit " + std::to_string(i)}, m);
        }
        crowd.run(0.5);
        const uint32_t full = cam.shoot(crowd, path("crowd"));
        std::printf("soldier_stage: %u draw calls without soldiers, %u with 20 (%.1f per soldier, shadows "
                    "included)\n",
                    base, full, double(full - base) / 20.0);
    }
    return 0;
}
