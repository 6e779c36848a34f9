// Shared pieces of the weapon suites: a reach into the rig and the pose members, a Weapon staged
// under a view camera in a tree, triangles of a subtree and a ray cast against them.
#pragma once

#include "engine/core/log.h"
#include "engine/render/camera_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/player/weapon.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <string>
#include <vector>

namespace orvel {

// The rig's parts and the pose members, which no other class may reach.
struct WeaponTestAccess {
    // Held by reference, so each accessor reaches the live weapon and the struct must not outlive
    // it. The methods are const and can still hand out writable references, because const does not
    // pass through a reference member.
    Weapon& w;
    engine::Node3D* gun() const { return w._gun; }
    // The id must name a known model: the result of find is dereferenced without a look at end().
    // A test that may ask for a missing name has right_shape and index, which give null instead.
    const GunModelInfo& model(std::string_view id) const { return w._models.find(id)->second; }
    size_t model_count() const { return w._models.size(); }
    engine::Node3D* right_hand() const { return w._right_hand; }
    engine::Node3D* left_hand() const { return w._left_hand; }
    engine::Node3D* right_shape(std::string_view name) const {
        auto it = w._right_grips.find(name);
        return it == w._right_grips.end() ? nullptr : it->second;
    }
    std::vector<std::string> right_shapes() const {
        std::vector<std::string> out;
        for (const auto& [name, node] : w._right_grips) out.push_back(name);
        return out;
    }
    engine::Node3D* right_fist() const { return w._right_fist; }
    engine::Node3D* left_fist() const { return w._left_fist; }
    engine::Node3D* support() const { return w._left_grip; }
    engine::Node3D* cup() const { return w._left_cup; }
    engine::Node3D* index(std::string_view style) const {
        auto it = w._index_nodes.find(style);
        return it == w._index_nodes.end() ? nullptr : it->second;
    }
    engine::Node3D* held_index() const { return w._right_index; }
    engine::Node3D* right_sleeve() const { return w._right_sleeve; }
    engine::Node3D* right_cuff() const { return w._right_cuff; }
    engine::Node3D* left_sleeve() const { return w._left_sleeve; }
    engine::Node3D* left_cuff() const { return w._left_cuff; }
    engine::Node3D* held_frag() const { return w._held_frag; }
    engine::Node3D* held_shell() const { return w._held_shell; }
    engine::MeshInstance3D* flash() const { return w._flash; }
    engine::OmniLight3D* flash_light() const { return w._flash_light; }
    std::vector<EjectedShell>& shells() const { return w._shells; }
    // Both arguments must exist: the id is not looked up defensively and i indexes sight_dots
    // directly. The result is writable, so it can be passed on to show_sight_dot.
    SightSurface& sight(std::string_view id, size_t i) const {
        return w._models.find(id)->second.sight_dots[i];
    }
    void show_sight_dot(SightSurface& s, bool show) const { w._show_sight_dot(s, show); }

    // The pose values come back as references, so a test can set a state, such as half way into
    // the sights, without playing the frames that lead there.
    double& ads() const { return w._ads; }
    double& equip() const { return w._equip; }
    double& holster() const { return w._holster; }
    double& slide_back() const { return w._slide_back; }
    double& index_pull() const { return w._index_pull; }
    double& index_off() const { return w._index_off; }
    double& cooldown() const { return w._cooldown; }
    bool& cooking() const { return w._cooking; }
    double& time() const { return w._time; }
    glm::vec3& spring_pos() const { return w._spring_pos; }
    glm::vec3& spring_rot() const { return w._spring_rot; }
    glm::vec3& spring_pos_v() const { return w._spring_pos_v; }
    glm::vec3& spring_rot_v() const { return w._spring_rot_v; }
    glm::vec3& kpos() const { return w._kpos; }
    glm::vec3& krot() const { return w._krot; }
    glm::vec3& kspin() const { return w._kspin; }
    glm::vec3& koff() const { return w._koff; }
    glm::vec3& rh_pos() const { return w.rh_pos; }
    glm::vec3& lh_pos() const { return w.lh_pos; }
    double& sprint() const { return w._sprint; }
    const std::string& queued() const { return w._queued; }
    const std::string& previous() const { return w._previous; }
    int knife_combo() const { return w._knife_combo; }
    double reload_total() const { return w._reload_total; }
    const std::map<std::string, int>& mags() const { return w._mags; }
    const std::map<std::string, int>& reserves() const { return w._reserve; }
    std::vector<engine::WeakRef<engine::RigidBody3D>>& dropped_mags() const { return w._dropped_mags; }
    size_t running_timelines() const { return w._timelines.size(); }
};

} // namespace orvel

namespace weapon_test {

// Every warning and error logged while it lives.
struct LogCapture {
    // Copies of the text, since the view handed to the sink need not outlive the call.
    std::vector<std::string> lines;
    LogCapture() {
        // The sink captures this, so the object has to stay at the address where it was built.
        engine::set_log_sink([this](engine::LogLevel level, std::string_view text) {
            if (level >= engine::LogLevel::Warn) lines.emplace_back(text);
        });
    }
    // Installs an empty sink, not the one that was there before. Captures therefore do not nest:
    // once an inner one has been made, the outer one hears nothing more.
    ~LogCapture() { engine::set_log_sink({}); }
    // Compares whole lines, not parts of them, so the expected text must match the message
    // exactly.
    bool saw(std::string_view text) const {
        for (const auto& l : lines)
            if (l == text) return true;
        return false;
    }
};

// A Weapon under a view camera at the origin, in a tree, as the player scene holds it.
struct Stage {
    // The tree's nodes hold their children, so camera and weapon are plain pointers that are valid
    // only as long as the tree lives.
    engine::SceneTree tree;
    engine::Camera3D* camera = nullptr;
    orvel::Weapon* weapon = nullptr;

    Stage() {
        camera = tree.root()->add_new<engine::Camera3D>("ViewCamera");
        // Added below the camera and not beside it, so the weapon's transform is relative to the
        // view.
        weapon = camera->add_new<orvel::Weapon>();
    }
    orvel::WeaponTestAccess rig() const { return {*weapon}; }
    // n display updates of dt seconds, the owner animating the weapon standing still.
    void run(int n, double dt = 1.0 / 60.0, bool sprinting = false, bool sliding = false,
             glm::vec3 velocity = glm::vec3(0.0f), bool on_floor = true, glm::vec2 look = {0, 0}) {
        // The weapon is animated first and the tree stepped after it by the same dt, so the step
        // sees this frame's pose. With the default dt, run(60) covers one second.
        for (int i = 0; i < n; ++i) {
            weapon->animate(dt, look, velocity, on_floor, sprinting, sliding);
            tree.step(dt);
        }
    }
};

struct Triangle {
    glm::vec3 a, b, c;
};

// Triangles of every mesh shown below `root` (root included), in `space`'s coordinates.
inline void collect_triangles(const engine::Node* n, const engine::Node3D& space,
                              std::vector<Triangle>& out) {
    // A hidden node ends the walk for its whole subtree, so meshes below it are left out as well.
    // Nodes that are not Node3D have no visibility to ask for and are walked through.
    if (auto* n3 = dynamic_cast<const engine::Node3D*>(n); n3 && !n3->is_visible()) return;
    if (auto* mi = dynamic_cast<const engine::MeshInstance3D*>(n); mi && mi->mesh()) {
        // Goes from mesh space to the world and from there into `space`, so triangles of
        // differently placed meshes end up in one frame and can be tested with one ray.
        const engine::Transform3D to_space =
            space.global_transform().affine_inverse() * mi->global_transform();
        for (size_t s = 0; s < mi->mesh()->surface_count(); ++s) {
            const engine::SurfaceArrays& a = mi->mesh()->surface_arrays(s);
            // A surface without indices lists its corners directly in positions; otherwise the
            // index list picks them. Both kinds pass through here, so the loop below need not tell
            // them apart.
            auto corner = [&](size_t i) {
                return to_space.xform(a.positions[a.indices.empty() ? i : a.indices[i]]);
            };
            // Testing i + 2 drops an unfinished triangle at the end and does not wrap on an empty
            // surface. Seven corners give two triangles, at 0 and 3; at 6 the test 8 < 7 fails.
            for (size_t i = 0; i + 2 < a.corner_count(); i += 3)
                out.push_back({corner(i), corner(i + 1), corner(i + 2)});
        }
    }
    for (const auto& c : n->children()) collect_triangles(c.get(), space, out);
}
inline std::vector<Triangle> triangles(const engine::Node* root, const engine::Node3D& space) {
    std::vector<Triangle> out;
    collect_triangles(root, space, out);
    return out;
}

// Distances along a unit direction to every triangle crossed (either face), nearest first.
inline std::vector<float> hits(const std::vector<Triangle>& tris, glm::vec3 origin, glm::vec3 dir) {
    // The Möller–Trumbore test: u and v are the weights of corners b and c at the crossing point,
    // found without first computing the triangle's plane. The order of the triangles does not
    // matter, since the distances are sorted at the end.
    std::vector<float> out;
    for (const Triangle& t : tris) {
        const glm::vec3 e1 = t.b - t.a, e2 = t.c - t.a, p = glm::cross(dir, e2);
        const float det = glm::dot(e1, p);
        // A determinant near zero means a ray parallel to the triangle or a triangle without area,
        // and dividing by it would give useless numbers. Only its size is tested, not its sign,
        // which is why back faces count too.
        if (std::fabs(det) < 1e-14f) continue;
        const glm::vec3 s = origin - t.a;
        const float u = glm::dot(s, p) / det;
        // The borders belong to the triangle. A ray through an edge shared by two triangles can
        // therefore be reported twice at the same distance, which matters to a test that counts
        // crossings.
        if (u < 0 || u > 1) continue;
        const glm::vec3 q = glm::cross(s, e1);
        const float v = glm::dot(dir, q) / det;
        if (v < 0 || u + v > 1) continue;
        const float d = glm::dot(e2, q) / det;
        // Crossings behind the origin, or exactly at it, are dropped. The value is a distance only
        // for a unit dir; a direction of length 2 would halve it.
        if (d > 0) out.push_back(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A miss gives infinity, so a caller can compare distances directly: a miss is farther than any
// hit.
inline float first_hit(const std::vector<Triangle>& tris, glm::vec3 origin, glm::vec3 dir) {
    const auto h = hits(tris, origin, dir);
    return h.empty() ? std::numeric_limits<float>::infinity() : h.front();
}

} // namespace weapon_test
