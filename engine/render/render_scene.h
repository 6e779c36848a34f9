// RenderScene: what a 3D world holds for drawing (the world's render extension).
//
// Render nodes register here when they enter a tree and leave when they exit, through
// world_3d()->ext<RenderScene>(). The renderer's front end reads these lists every frame, so a
// change to a node (visibility, energy, material) shows on the next frame with no notification.
// The lists hold raw pointers: a node always unregisters in engine_exit_tree before it dies.
//
// Threading: main thread only.
#pragma once

#include "engine/scene/viewport.h"
#include "engine/scene/world3d.h"

#include <memory>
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

    void add_mesh(MeshInstance3D* m) { _add(_meshes, m); }
    void remove_mesh(MeshInstance3D* m) { _remove(_meshes, m); }
    void add_light(Light3D* l) { _add(_lights, l); }
    void remove_light(Light3D* l) { _remove(_lights, l); }
    void add_environment(WorldEnvironment* e) { _add(_environments, e); }
    void remove_environment(WorldEnvironment* e) { _remove(_environments, e); }
    void add_camera(Camera3D* c) { _add(_cameras, c); }
    void remove_camera(Camera3D* c) { _remove(_cameras, c); }

    void add_decal(Decal* d) { _add(_decals, d); }
    void remove_decal(Decal* d) { _remove(_decals, d); }
    void add_particles(CPUParticles3D* p) { _add(_particles, p); }
    void remove_particles(CPUParticles3D* p) { _remove(_particles, p); }

    const std::vector<MeshInstance3D*>& meshes() const { return _meshes; }
    const std::vector<CPUParticles3D*>& particles() const { return _particles; }
    const std::vector<Decal*>& decals() const { return _decals; }
    const std::vector<Light3D*>& lights() const { return _lights; }
    const std::vector<Camera3D*>& cameras() const { return _cameras; }
    // The environment in force: the first registered one (later ones wait their turn).
    WorldEnvironment* environment() const { return _environments.empty() ? nullptr : _environments.front(); }
    World3D* world() const { return _world; }

private:
    template <class T> static void _add(std::vector<T*>& v, T* p) {
        for (T* q : v)
            if (q == p) return;
        v.push_back(p);
    }
    template <class T> static void _remove(std::vector<T*>& v, T* p) { std::erase(v, p); }

    World3D* _world;
    std::vector<MeshInstance3D*> _meshes;
    std::vector<Light3D*> _lights;
    std::vector<WorldEnvironment*> _environments;
    std::vector<Camera3D*> _cameras;
    std::vector<CPUParticles3D*> _particles;
    std::vector<Decal*> _decals;
};

// The world a node in a tree draws into (its viewport's), shared so a node can tell at exit whether
// that world still exists.
inline std::shared_ptr<World3D> world_of(const Node* n) {
    Viewport* vp = n ? n->viewport() : nullptr;
    return vp ? vp->world_3d_shared() : nullptr;
}

} // namespace engine
