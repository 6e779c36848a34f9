// World: the root of the world scene, the level every match is played in.
//
// This header holds the level geometry kit: the building operations the map builders call while
// the world enters the scene, between the seeding of the global generator and the face
// deconfliction and batching passes. Nothing calls the kit afterwards.
//
// Node layout the kit builds:
//   World
//     Nav       solid pieces (StaticBody3D on LAYER_WORLD, mask 0, holding a CollisionShape3D and
//               a leaf MeshInstance3D at its origin), and boxes by default
//     Outside   far scenery; nothing under it collides (beacons, ridges the caller adds)
//     lights and the dressing's own meshes, as direct children
//
// Every box owns its BoxMesh and carries its material as the instance's material override, so
// deconfliction can resize exactly one box and batching can group by material. Materials come from
// one cache per (palette, texture space), so touching boxes of one palette share one object.
//
// Units: metres; y up, -z north. Yaws are degrees about +y, counter-clockwise seen from above (a
// yaw turns local -z to (-sin yaw, 0, -cos yaw)); `rot` holds Euler angles in degrees applied
// about z, then x, then y.
//
// Threading: main thread only.
#pragma once

#include "engine/core/color.h"
#include "engine/render/material.h"
#include "engine/scene/node3d.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace engine {
class MeshInstance3D;
class OmniLight3D;
} // namespace engine

namespace orvel {

// An opening in a wall: [centre, width, bottom, top] in metres. The centre is measured along the
// wall from its start point, bottom and top up from the wall's foot. A bottom of 0 makes a door (no
// sill); a top at or above the wall's height leaves the opening open to the top.
using WallGap = std::array<float, 4>;

class World : public engine::Node3D {
public:
    World();
    const char* type_name() const override { return "World"; }

    engine::Node3D* nav = nullptr;                    // child "Nav": solid pieces and default parent of boxes
    engine::Node3D* outside = nullptr;                // child "Outside": far scenery, nothing collides
    std::vector<engine::OmniLight3D*> flicker_lights; // lights the maps register to flicker

    // ---- geometry kit -------------------------------------------------------------------------

    // The cached material of `palette` in world space (texture fixed to the world) or object space.
    std::shared_ptr<engine::Material> _mat(std::string_view palette, bool world_space = true);

    // One box of `size` centred on `pos`, turned by `rot`; world-space texture exactly when all of
    // rot is zero. Solid: a body with an equal box shape, and the body is returned; else the bare
    // mesh. Goes under `parent`, or under Nav when none is given.
    engine::Node3D* box(const glm::vec3& pos, const glm::vec3& size, std::string_view palette,
                        const glm::vec3& rot = glm::vec3(0.0f), bool solid = true,
                        engine::Node* parent = nullptr);
    // A solid upright 10-sided cylinder standing on `pos`, object-space material, under Nav.
    void cylinder(const glm::vec3& pos, float radius, float height, std::string_view palette);
    // A solid wall from a to b standing on a.y, centred on the line, cut by the openings.
    void wall(const glm::vec3& a, const glm::vec3& b, float height, float thick, std::string_view palette,
              std::span<const WallGap> gaps = {});
    // One solid box of a wall between distances s0..s1 along it and heights y0..y1 above a.y.
    void _wall_piece(const glm::vec3& a, const glm::vec3& dir, float yaw, float s0, float s1, float y0,
                     float y1, float thick, std::string_view palette);
    // A solid slab 0.4 m thick whose top face runs from 0.15 m before `bottom` up to `top`.
    void ramp(const glm::vec3& bottom, const glm::vec3& top, float width, std::string_view palette);

    // Props (see world_kit.cpp for the pieces).
    void container(const glm::vec3& pos, float yaw, std::string_view palette);
    void barrel_cluster(const glm::vec3& pos); // draws the global generator once per barrel
    void crate_stack(const glm::vec3& pos, float yaw, bool tall);
    void jersey_barrier(const glm::vec3& pos, float yaw);
    void truck(const glm::vec3& pos, float yaw);     // cab toward local -z
    void lamp_post(const glm::vec3& pos, float yaw); // arm toward local -z, with its light
    // A guard rail on the floor line a-b; posts already standing in this world are not repeated.
    void rail_line(const glm::vec3& a, const glm::vec3& b);
    // Collision without a mesh, 0.5 m thick, standing on the line a-b.
    void invisible_wall(const glm::vec3& a, const glm::vec3& b, float height = 6.0f);

    // An omni light without shadows at `pos`, a direct child of the world.
    engine::OmniLight3D* _light(const glm::vec3& pos, const engine::Color& color, float energy,
                                float light_range);
    // A 0.6 m glowing red cube under Outside that fog does not hide.
    void beacon(const glm::vec3& pos);
    // A closed ring of mountains round the origin, the same for a given seed. Returned without a
    // parent; the caller adds it under Outside.
    std::unique_ptr<engine::MeshInstance3D> ridge(float radius, float min_h, float max_h,
                                                  const engine::Color& color, int64_t seed_value);

    // Rail posts placed so far, snapped to the 0.05 m grid (tests and tools).
    size_t rail_post_count() const { return _rail_posts.size(); }

    static constexpr int RIDGE_SEGMENTS = 72;
    static constexpr float RAIL_POST_GRID = 0.05f; // metres

private:
    // Places a box of `size` at `pos` with orientation `basis`; see box().
    engine::Node3D* _place_box(const glm::vec3& pos, const glm::mat3& basis, const glm::vec3& size,
                               std::shared_ptr<engine::Material> material, bool solid, engine::Node* parent);

    std::map<std::string, std::shared_ptr<engine::Material>, std::less<>> _mats; // "name" / "name#obj"
    std::set<std::tuple<int64_t, int64_t, int64_t>> _rail_posts;                 // grid cells
};

} // namespace orvel
