// CPUParticles3D: bursts and streams of mesh particles simulated on the CPU.
//
// Each particle is one copy of `mesh`, drawn with `material_override` (else the mesh's own
// material), tinted by its colour (the renderer multiplies albedo and alpha by it). Particles move
// in world space once emitted unless local_coords is set, in which case they follow the node.
//
// Emission: particle i of a cycle starts at i / amount * lifetime * (1 - explosiveness) seconds,
// so explosiveness 1 emits every particle at once. It leaves along `direction` (emitter space,
// normalised), turned by up to `spread` degrees, at a speed between the velocity bounds; gravity
// pulls it (world space), damping slows it by a set amount per second, and it dies after
// `lifetime`. A one-shot emitter stops after one cycle and then emits `finished`.
//
// The simulation runs in on_process (display time); tests may call advance(dt) directly.
#pragma once

#include "engine/core/random.h"
#include "engine/core/signal.h"
#include "engine/render/canvas.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/node3d.h"

#include <memory>
#include <vector>

namespace engine {

struct Particle {
    glm::vec3 position{0.0f}; // world space (emitter space with local_coords)
    glm::vec3 velocity{0.0f};
    float age = 0.0f; // seconds since emission
    float scale = 1.0f;
    float damping = 0.0f;
    Color color{1, 1, 1, 1};
    bool alive = false;
};

class CPUParticles3D : public Node3D {
public:
    CPUParticles3D();
    explicit CPUParticles3D(std::string name);
    ~CPUParticles3D() override;
    const char* type_name() const override { return "CPUParticles3D"; }

    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material_override;
    int amount = 8;        // particles per cycle (1..10000)
    float lifetime = 1.0f; // seconds
    bool one_shot = false;
    float explosiveness = 0.0f; // 0..1
    glm::vec3 direction{0, 0, -1};
    float spread = 45.0f;              // degrees
    float initial_velocity_min = 0.0f; // m/s
    float initial_velocity_max = 0.0f;
    glm::vec3 gravity{0, -9.8f, 0}; // m/s^2, world space
    float damping_min = 0.0f;       // m/s lost per second
    float damping_max = 0.0f;
    float scale_min = 1.0f;
    float scale_max = 1.0f;
    Color color{1, 1, 1, 1};
    std::vector<GradientStop> color_ramp; // over the lifetime (0..1), times `color`; empty = white
    bool local_coords = false;
    bool cast_shadow = false;
    uint32_t layers = 1;

    bool is_emitting() const { return _emitting; }
    // Starts (or stops) emitting; starting a finished one-shot runs it again.
    void set_emitting(bool on);
    // Kills every particle and starts a new cycle.
    void restart();
    void advance(double dt);

    const std::vector<Particle>& particles() const { return _particles; }
    size_t alive_count() const;

    Signal<> finished;

protected:
    void on_process(double dt) override { advance(dt); }
    void engine_enter_tree() override;
    void engine_exit_tree() override;

private:
    void _spawn(Particle& p);
    Color _ramp(float t) const;

    std::vector<Particle> _particles;
    std::vector<uint8_t> _emitted; // per slot: emitted in this cycle
    double _time = 0.0;            // since the cycle started
    bool _emitting = true;
    Rng _rng;
    std::weak_ptr<World3D> _registered;
};

} // namespace engine
