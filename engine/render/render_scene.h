// RenderScene: what a 3D world holds for drawing (the world's render extension).
//
// Render nodes register here when they enter a tree and leave when they exit, through
// world_3d()->ext<RenderScene>(). The renderer's front end reads these lists every frame, so a
// change to a node (visibility, energy, material) shows on the next frame with no notification.
// The lists hold raw pointers: a node always unregisters in engine_exit_tree before it dies.
// Adding and removing cost the same at any size (a level's thousands of meshes come and go in
// linear time); the lists keep the order the nodes registered in.
//
// Threading: main thread only.
#pragma once

#include "engine/scene/viewport.h"
#include "engine/scene/world3d.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class MeshInstance3D;
class Light3D;
class WorldEnvironment;
class Camera3D;
class CPUParticles3D;
class Decal;

class RenderScene : public WorldExtension {
public:
    explicit RenderScene(World3D& world) : _world(&world) {}

    void add_mesh(MeshInstance3D* m) { _meshes.add(m); }
    void remove_mesh(MeshInstance3D* m) { _meshes.remove(m); }
    void add_light(Light3D* l) { _lights.add(l); }
    void remove_light(Light3D* l) { _lights.remove(l); }
    void add_environment(WorldEnvironment* e) { _environments.add(e); }
    void remove_environment(WorldEnvironment* e) { _environments.remove(e); }
    void add_camera(Camera3D* c) { _cameras.add(c); }
    void remove_camera(Camera3D* c) { _cameras.remove(c); }

    void add_decal(Decal* d) { _decals.add(d); }
    void remove_decal(Decal* d) { _decals.remove(d); }
    void add_particles(CPUParticles3D* p) { _particles.add(p); }
    void remove_particles(CPUParticles3D* p) { _particles.remove(p); }

    const std::vector<MeshInstance3D*>& meshes() const { return _meshes.list(); }
    const std::vector<CPUParticles3D*>& particles() const { return _particles.list(); }
    const std::vector<Decal*>& decals() const { return _decals.list(); }
    const std::vector<Light3D*>& lights() const { return _lights.list(); }
    const std::vector<Camera3D*>& cameras() const { return _cameras.list(); }
    // The environment in force: the first registered one (later ones wait their turn).
    WorldEnvironment* environment() const {
        const auto& e = _environments.list();
        return e.empty() ? nullptr : e.front();
    }
    World3D* world() const { return _world; }

private:
    // Registration order with constant-time membership; a removed entry leaves a hole that the next
    // read closes, so a run of removals costs one pass over the list.
    template <class T> struct Registry {
        void add(T* p) {
            if (!p || !index.try_emplace(p, items.size()).second) return;
            items.push_back(p);
        }
        void remove(T* p) {
            auto it = index.find(p);
            if (it == index.end()) return;
            items[it->second] = nullptr;
            first_hole = std::min(first_hole, it->second);
            index.erase(it);
        }
        const std::vector<T*>& list() const {
            if (first_hole < items.size()) {
                // Entries before the first hole keep their places.
                size_t out = first_hole;
                for (size_t i = first_hole; i < items.size(); ++i) {
                    if (!items[i]) continue;
                    index[items[i]] = out;
                    items[out++] = items[i];
                }
                items.resize(out);
            }
            first_hole = SIZE_MAX;
            return items;
        }
        mutable std::vector<T*> items;
        mutable std::unordered_map<T*, size_t> index;
        mutable size_t first_hole = SIZE_MAX;
    };

    World3D* _world;
    Registry<MeshInstance3D> _meshes;
    Registry<Light3D> _lights;
    Registry<WorldEnvironment> _environments;
    Registry<Camera3D> _cameras;
    Registry<CPUParticles3D> _particles;
    Registry<Decal> _decals;
};

// The world a node in a tree draws into (its viewport's), shared so a node can tell at exit whether
// that world still exists.
inline std::shared_ptr<World3D> world_of(const Node* n) {
    Viewport* vp = n ? n->viewport() : nullptr;
    return vp ? vp->world_3d_shared() : nullptr;
}

} // namespace engine
