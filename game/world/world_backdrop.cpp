// World: the main menu's backdrop -- a camera circling the map's start point while nothing else of
// the world runs.
//
// The orbit is fixed (16 m out, 7 m up, looking at the point 1.5 m above the start, once round in
// about 90 s), but in closed maps that circle runs through roofs and behind walls. So a probe
// sweeps a sphere of CAMERA_CLEARANCE from the point looked at toward the orbit's point and the
// camera stands where the sphere first touches something solid: never inside geometry, never
// nearer than the clearance to a surface, and nothing solid between it and what it looks at. Pulled
// in, it follows at once; freed again, it eases back out.
#include "engine/core/random.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/shape.h"
#include "engine/render/camera_3d.h"
#include "engine/ui/canvas_item.h"
#include "engine/ui/canvas_layer.h"
#include "game/core/game.h"
#include "game/player/player.h"
#include "game/world/maps/map_base.h"
#include "game/world/world.h"

#include <algorithm>
#include <cmath>

namespace orvel {

using glm::vec3;

namespace {

// Hides a node of any kind the HUD may be (a canvas layer, a control or a 3D node).
void hide_node(engine::Node* n) {
    if (auto* layer = dynamic_cast<engine::CanvasLayer*>(n))
        layer->set_visible(false);
    else if (auto* item = dynamic_cast<engine::CanvasItem*>(n))
        item->hide();
    else if (auto* n3 = dynamic_cast<engine::Node3D*>(n))
        n3->hide();
}

} // namespace

engine::Camera3D* World::backdrop_camera() const {
    return _cam.get();
}

void World::_start_attract() {
    Game* g = Game::current();
    if (player) {
        player->remove_from_group("combatant");
        player->remove_from_group("player");
        player->set_process_mode(engine::ProcessMode::Disabled);
        player->hide();
        if (auto* viewmodel = dynamic_cast<engine::CanvasLayer*>(player->find_child("Viewmodel", false)))
            viewmodel->set_visible(false);
        player->set_global_position({0.0f, -50.0f, 0.0f});
        player->reset_physics_interpolation();
    }
    if (hud) {
        hide_node(hud);
        hud->set_process_mode(engine::ProcessMode::Disabled);
    }
    if (g) g->platform().show_mouse();

    auto* cam = add_new<engine::Camera3D>("BackdropCamera");
    cam->fov = BACKDROP_FOV;
    cam->far = BACKDROP_FAR;
    cam->set_physics_interpolation_mode(engine::InterpolationMode::Off);
    cam->make_current();
    _cam = cam;
    _orbit = engine::randf() * engine::TAU;
    _camera_distance = -1.0f;
    _attract_tick(0.0);
    if (g) g->fade_in(FADE_IN_TIME);
}

void World::_attract_tick(double delta) {
    engine::Camera3D* cam = _cam.get();
    if (!cam || !map) return;
    _orbit += ORBIT_SPEED * delta;
    const vec3 centre = map->player_spawn().origin;
    const vec3 target = centre + vec3(0.0f, ORBIT_LOOK_HEIGHT, 0.0f);
    const vec3 wanted = centre + vec3(ORBIT_RADIUS * float(std::cos(_orbit)), ORBIT_HEIGHT,
                                      ORBIT_RADIUS * float(std::sin(_orbit)));
    const vec3 along = wanted - target;
    const float full = glm::length(along);
    const float room = glm::length(_probe(target, wanted) - target);
    // In at once where something is in the way, out again gradually.
    float d = room;
    if (_camera_distance >= 0.0f) d = std::min(room, _camera_distance + CAMERA_RETURN_SPEED * float(delta));
    _camera_distance = d;
    const vec3 at = full > 0.0f ? target + along * (d / full) : target;
    cam->set_global_position(at);
    if (glm::length(target - at) > 1e-3f) cam->look_at(target);
}

vec3 World::_probe(const vec3& target, const vec3& wanted) const {
    engine::World3D* w3 = world_3d();
    if (!w3) return wanted;
    engine::PhysicsSpace& space = w3->ext<engine::PhysicsSpace>();
    const float radius = CAMERA_CLEARANCE + PROBE_ALLOWANCE;
    static const std::shared_ptr<engine::SphereShape> ball = engine::SphereShape::make(radius);
    // Starting in something solid there is no clear way out: the camera stays at the target.
    if (!space.intersect_sphere(target, radius, uint32_t(GameTables::LAYER_WORLD), 1).empty()) return target;
    const engine::MotionCast cast = space.cast_motion({.shape = ball.get(),
                                                       .from = engine::Transform3D(target),
                                                       .motion = wanted - target,
                                                       .mask = uint32_t(GameTables::LAYER_WORLD)});
    return cast.hit ? target + (wanted - target) * cast.safe_fraction : wanted;
}

} // namespace orvel
