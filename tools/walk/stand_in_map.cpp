#include "tools/walk/stand_in_map.h"

#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "tools/walk/stand_in_layout.h"
#include "tools/walk/stand_in_world.h"

namespace walk {

using glm::vec3;

void StandInMap::build() {
    lay_out_stand_in([this](const vec3& centre, const vec3& size, const char* palette, const vec3& rot,
                            bool solid) { w.box(centre, size, palette, rot, solid); });

    // The kit's corner, south of the spots.
    house(-14.0f, 8.0f, -6.0f, 14.0f, 3.2f, "brick", {"n"});
    w.container({2.0f, 0.0f, 12.0f}, 90.0f, "container_teal");
    w.crate_stack({9.0f, 0.0f, 10.0f}, 20.0f, true);
    w.barrel_cluster({13.0f, 0.0f, 13.0f});
    w.jersey_barrier({19.0f, 0.0f, 9.0f}, 0.0f);
    w.jersey_barrier({23.0f, 0.0f, 9.5f}, 15.0f);
    w.rail_line({16.0f, 0.0f, 16.0f}, {26.0f, 0.0f, 16.0f});
    w.rail_line({26.0f, 0.0f, 16.0f}, {26.0f, 0.0f, 22.0f});
    w.lamp_post({-2.0f, 0.0f, 6.0f}, 180.0f);
    w.lamp_post({16.0f, 0.0f, 6.0f}, 180.0f);
    // Over the middle of the house's corners: x is (-14 - 6) / 2 = -10 and z is (8 + 14) / 2 = 11.
    w.flicker_lights.push_back(w._light({-10.0f, 2.6f, 11.0f}, engine::Color(1.0f, 0.85f, 0.6f), 1.2f, 7.0f));
}

void StandInMap::build_outside() {
    far_ground("grass", 4.0f);
    w.outside->add_child(w.ridge(260.0f, 20.0f, 45.0f, engine::Color(0.45f, 0.5f, 0.56f), RIDGE_SEED));
}

std::vector<vec3> StandInMap::spawns() const {
    using W = StandInWorld;
    // Lifts each spot 0.1 m, so a player starts just above the floor instead of level with it.
    const vec3 up(0.0f, 0.1f, 0.0f);
    // Order matters: the walk tool picks a spawn by its index here, so a new spot belongs at the
    // end.
    return {W::OPEN + up, W::RAMP_30 + up, W::RAMP_60 + up, W::STEPS + up,
            W::CURB + up, W::TUNNEL + up,  W::WALL + up,    vec3(2.0f, 0.1f, 6.0f)};
}

engine::Transform3D StandInMap::player_spawn() const {
    return engine::Transform3D(StandInWorld::OPEN + vec3(0.0f, 0.1f, 0.0f));
}

orvel::MapEnvironment StandInMap::environment() const {
    orvel::MapEnvironment e;
    // The exact opposite of the direction StandInWorld turns its sun along, (0.45, -1, -0.35);
    // change both together.
    e.sun_dir = vec3(-0.45f, 1.0f, 0.35f);
    return e;
}

std::unique_ptr<orvel::MapBase> make_stand_in_map(orvel::World& world) {
    return std::make_unique<StandInMap>(world);
}

} // namespace walk
