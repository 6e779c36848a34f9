// World3D: one 3D world — what is drawn together and what collides together.
//
// The scene module knows nothing about rendering or physics; those modules hang their per-world
// state on the world as extensions (ext<PhysicsSpace>(), ext<RenderScene>()), created on first use.
// Viewports own or share a world; the tree steps every world's extensions after each physics step.
#pragma once

#include <memory>
#include <vector>

namespace engine {

class WorldExtension {
public:
    virtual ~WorldExtension() = default;
    // Called once per physics step, after the nodes' physics callbacks.
    virtual void physics_step(double /*dt*/) {}
    // Called after every world stepped (deliver trigger signals here).
    virtual void after_physics_step() {}
};

class World3D {
public:
    World3D() = default;
    World3D(const World3D&) = delete;
    World3D& operator=(const World3D&) = delete;

    // The extension of type T, constructed as T(World3D&) on first use.
    template <class T> T& ext() {
        const void* key = type_key<T>();
        for (auto& e : _exts)
            if (e.key == key) return static_cast<T&>(*e.ext);
        _exts.push_back({key, std::make_unique<T>(*this)});
        return static_cast<T&>(*_exts.back().ext);
    }
    template <class T> T* find_ext() const {
        const void* key = type_key<T>();
        for (auto& e : _exts)
            if (e.key == key) return static_cast<T*>(e.ext.get());
        return nullptr;
    }

    void physics_step(double dt) {
        for (auto& e : _exts) e.ext->physics_step(dt);
    }
    void after_physics_step() {
        for (auto& e : _exts) e.ext->after_physics_step();
    }

private:
    template <class T> static const void* type_key() {
        static const char key = 0;
        return &key;
    }
    struct Entry {
        const void* key;
        std::unique_ptr<WorldExtension> ext;
    };
    std::vector<Entry> _exts;
};

} // namespace engine
