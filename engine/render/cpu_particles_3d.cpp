/*
 * Runs a fixed pool of particles through repeated emission cycles. advance() first ages and moves
 * the living ones, then starts those whose turn has come, and last ends or repeats the cycle.
 * `_emitted` runs parallel to `_particles` and marks the slots already started in this cycle, so
 * restart() resizes both together. While in the tree, the node is listed in its world's
 * RenderScene.
 */
#include "engine/render/cpu_particles_3d.h"

#include "engine/render/render_scene.h"

#include <algorithm>
#include <cmath>

namespace engine {

CPUParticles3D::CPUParticles3D() : CPUParticles3D("CPUParticles3D") {}
CPUParticles3D::CPUParticles3D(std::string name) : Node3D(std::move(name)), _rng(global_rng().next_u32()) {}
CPUParticles3D::~CPUParticles3D() = default;

void CPUParticles3D::set_emitting(bool on) {
    // Turning on an emitter that is already running leaves its cycle alone.
    if (on && !_emitting) restart();
    _emitting = on;
}

void CPUParticles3D::restart() {
    // The lower bound keeps the pool from being empty, as advance() divides by its size.
    _particles.assign(size_t(std::clamp(amount, 1, 10000)), Particle{});
    _emitted.assign(_particles.size(), 0);
    _time = 0.0;
    _emitting = true;
}

size_t CPUParticles3D::alive_count() const {
    return size_t(
        std::count_if(_particles.begin(), _particles.end(), [](const Particle& p) { return p.alive; }));
}

// Expects stops in order of offset and holds the end colours outside them. With stops at 0.2 and
// 0.6, an age of 0.3 blends a quarter of the way.
Color CPUParticles3D::_ramp(float t) const {
    if (color_ramp.empty()) return color;
    if (t <= color_ramp.front().offset) return color * color_ramp.front().color;
    for (size_t i = 0; i + 1 < color_ramp.size(); ++i) {
        const GradientStop &a = color_ramp[i], &b = color_ramp[i + 1];
        if (t <= b.offset) {
            const float span = b.offset - a.offset;
            return color * a.color.lerp(b.color, span > 0 ? (t - a.offset) / span : 1.0f);
        }
    }
    return color * color_ramp.back().color;
}

void CPUParticles3D::_spawn(Particle& p) {
    const Transform3D xf = global_transform();
    glm::vec3 dir = safe_normalize(direction);
    if (dir == glm::vec3(0.0f)) dir = {0, 0, -1};
    // A direction inside the cone: tilt by up to `spread`, then spin about the axis.
    const float tilt = deg_to_rad(std::clamp(spread, 0.0f, 180.0f)) * float(_rng.randf());
    const float spin = TAU * float(_rng.randf());
    // The helper axis changes when the direction is nearly vertical, where a cross product with up
    // would almost vanish.
    const glm::vec3 side =
        safe_normalize(glm::cross(dir, std::fabs(dir.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0)));
    glm::vec3 d = rotate_about(rotate_about(dir, side, tilt), dir, spin);
    const float speed = float(_rng.randf_range(initial_velocity_min, initial_velocity_max));
    // Clears the age and position left from the slot's previous life.
    p = {};
    p.alive = true;
    if (local_coords) {
        p.velocity = d * speed;
    } else {
        p.position = xf.origin;
        // Normalised again after the basis, so a scaled node does not change the speed.
        p.velocity = safe_normalize(xf.basis * d) * speed;
    }
    p.scale = float(_rng.randf_range(scale_min, scale_max));
    p.damping = float(_rng.randf_range(damping_min, damping_max));
    p.color = _ramp(0.0f);
}

void CPUParticles3D::advance(double dt) {
    if (dt <= 0.0) return;
    // A changed `amount` throws away the living particles and starts a new cycle.
    if (_particles.size() != size_t(std::clamp(amount, 1, 10000))) restart();
    const float life = std::max(lifetime, 1e-3f);
    const float fdt = float(dt);
    // The transpose of an orthonormal basis is its inverse, so this turns world gravity into
    // emitter space.
    const glm::vec3 g =
        local_coords ? glm::transpose(orthonormalized(global_transform().basis)) * gravity : gravity;
    for (Particle& p : _particles) {
        if (!p.alive) continue;
        p.age += fdt;
        if (p.age >= life) {
            p.alive = false;
            continue;
        }
        p.velocity += g * fdt;
        if (p.damping > 0.0f) {
            const float s = glm::length(p.velocity);
            // Damping can stop a particle but not reverse it: speed 3 with damping 10 over 0.5 s
            // gives 0, not -2.
            if (s > 0.0f) p.velocity *= std::max(s - p.damping * fdt, 0.0f) / s;
        }
        p.position += p.velocity * fdt;
        p.color = _ramp(p.age / life);
    }
    if (_emitting) {
        _time += dt;
        // 8 particles with a lifetime of 1 start 0.125 s apart. Explosiveness 1 makes the gap 0.
        const double stagger =
            double(life) * (1.0 - std::clamp(double(explosiveness), 0.0, 1.0)) / double(_particles.size());
        for (size_t i = 0; i < _particles.size(); ++i) {
            if (_emitted[i] || _time < stagger * double(i)) continue;
            _emitted[i] = 1;
            // Comes after the movement loop, so a new particle first moves on the next call.
            _spawn(_particles[i]);
        }
        // A cycle ends when its last particle has started and lived out its life.
        if (_time >= stagger * double(_particles.size() - 1) + double(life)) {
            if (one_shot) {
                _emitting = false;
            } else {
                _time = 0.0;
                std::fill(_emitted.begin(), _emitted.end(), uint8_t(0));
            }
        }
    }
    // `_time` stands still once emission stops and doubles as a latch: zeroing it makes the signal
    // fire once. It is cleared before the emit, so a handler that calls advance() does not set it
    // off again.
    if (!_emitting && one_shot && !_particles.empty() && alive_count() == 0 && _time > 0.0) {
        _time = 0.0;
        finished.emit();
    }
}

void CPUParticles3D::engine_enter_tree() {
    Node3D::engine_enter_tree();
    if (_particles.empty()) restart();
    if (auto w = world_of(this)) {
        w->ext<RenderScene>().add_particles(this);
        _registered = w;
    }
}

void CPUParticles3D::engine_exit_tree() {
    // Uses the world joined on entry, which may already be gone.
    if (auto w = _registered.lock()) w->ext<RenderScene>().remove_particles(this);
    _registered.reset();
    Node3D::engine_exit_tree();
}

} // namespace engine
