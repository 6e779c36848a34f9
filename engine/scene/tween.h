// Tweens: timelines of steps that animate values.
//
//   Tween* t = node->create_tween();
//   t->tween_property(tween_alpha(fade), 0.0f, 0.25).set_trans(Trans::Sine).set_ease(Ease::Out);
//   t->parallel()->tween_property(tween_position(card), {0, 10, 0}, 0.25);
//   t->tween_interval(0.5);
//   t->tween_callback([] { ... });
//
// A timeline is a list of steps. Each step holds one or more tweeners that start together; the
// step ends with the longest. Calls are steps of length zero. A property tweener reads its start
// value when its step starts (not when it was created). Time left over at the end of a step flows
// into the next one. A tween with no steps finishes at its first update.
//
// Lifetime: the tree owns every tween; keep a WeakRef<Tween> to refer to one later. A tween bound
// to a node stops with it and pauses when the node cannot process (unless it runs while paused).
// kill() stops it at once and is safe from inside its own callbacks.
//
// Clock: the tree advances every tween in its display update (or its physics tick), except a
// manual one, which only its owner advances with step() -- for a controller that keeps its own
// clock and must stand still while its owner stops calling it. The tree still owns a manual tween
// and drops it once it is over.
#pragma once

#include "engine/core/color.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace engine {

class Node;
class Node3D;

enum class Trans : uint8_t { Linear, Sine, Quad, Cubic, Back };
enum class Ease : uint8_t { In, Out, InOut };

// Eased progress for t in [0, 1].
float ease_value(Trans trans, Ease ease, float t);

// A value a tween can drive: read at the start of its step, written each update.
template <class T> struct TweenTarget {
    std::function<T()> get;
    std::function<void(const T&)> set;
};

class Tweener {
public:
    virtual ~Tweener() = default;
    virtual void start() {}
    // elapsed: seconds since the step started. Returns true when done.
    virtual bool update(double elapsed) = 0;
    virtual double length() const = 0;
};

template <class T> class PropertyTweener : public Tweener {
public:
    PropertyTweener(TweenTarget<T> target, T to, double duration, Trans trans, Ease ease)
        : _target(std::move(target)), _to(to), _duration(duration), _trans(trans), _ease(ease) {}

    PropertyTweener& set_trans(Trans t) {
        _trans = t;
        return *this;
    }
    PropertyTweener& set_ease(Ease e) {
        _ease = e;
        return *this;
    }
    PropertyTweener& set_delay(double d) {
        _delay = d;
        return *this;
    }
    // Start from this value instead of the current one.
    PropertyTweener& from(const T& v) {
        _from = v;
        _has_from = true;
        return *this;
    }
    // The final value is the start value plus `to`.
    PropertyTweener& as_relative() {
        _relative = true;
        return *this;
    }

    void start() override { _started = false; }
    bool update(double elapsed) override {
        double local = elapsed - _delay;
        if (local < 0) return false;
        if (!_started) {
            _started = true;
            _start = _has_from ? _from : (_target.get ? _target.get() : _to);
            _end = _relative ? _start + _to : _to;
        }
        if (_duration <= 0 || local >= _duration) {
            if (_target.set) _target.set(_end);
            return true;
        }
        float k = ease_value(_trans, _ease, float(local / _duration));
        if (_target.set) _target.set(_start + (_end - _start) * k);
        return false;
    }
    double length() const override { return _delay + std::max(0.0, _duration); }

private:
    TweenTarget<T> _target;
    T _to;
    T _from{};
    T _start{};
    T _end{};
    double _duration;
    double _delay = 0.0;
    Trans _trans;
    Ease _ease;
    bool _has_from = false;
    bool _relative = false;
    bool _started = false;
};

class Tween : public Object {
public:
    enum class PauseMode : uint8_t {
        Bound,   // pauses when the bound node cannot process (default)
        Stop,    // pauses while the tree is paused
        Process, // runs while paused
    };

    explicit Tween(Node* bound);
    ~Tween() override;

    // Adds a property tweener: a new step, or the current one after parallel()/set_parallel(true).
    template <class T> PropertyTweener<T>& tween_property(TweenTarget<T> target, T to, double duration) {
        auto tw = std::make_unique<PropertyTweener<T>>(std::move(target), to, duration, _trans, _ease);
        auto& ref = *tw;
        _append(std::move(tw));
        return ref;
    }
    PropertyTweener<float>& tween_property(TweenTarget<float> target, float to, double duration) {
        return tween_property<float>(std::move(target), to, duration);
    }
    // Calls setter with values from `from` to `to` (no start value read).
    template <class T>
    PropertyTweener<T>& tween_method(std::function<void(const T&)> setter, T from, T to, double duration) {
        auto& tw = tween_property<T>(TweenTarget<T>{nullptr, std::move(setter)}, to, duration);
        tw.from(from);
        return tw;
    }
    Tween& tween_interval(double seconds);
    Tween& tween_callback(std::function<void()> fn);

    // The next tweener joins the step of the previous one.
    Tween* parallel();
    // Every following tweener joins the current step (until set_parallel(false)).
    Tween& set_parallel(bool on);
    // Defaults for the tweeners added after this call.
    Tween& set_trans(Trans t);
    Tween& set_ease(Ease e);
    Tween& set_pause_mode(PauseMode m);
    // Advance in physics ticks instead of display updates.
    Tween& set_process_physics(bool on);
    // Never advanced by the tree; the owner calls step().
    Tween& set_manual(bool on);
    bool is_manual() const { return _manual; }
    // Advances a manual tween by dt seconds (pause modes do not apply: the owner decides). Returns
    // false once it is over: finished, killed, or its bound node gone.
    bool step(double dt);

    void kill();
    bool is_valid() const { return !_dead; }
    bool is_running() const { return !_dead && !_finished; }
    // Elapsed time of the whole tween.
    double elapsed() const { return _total_elapsed; }

    Signal<> finished;

private:
    friend class SceneTree;
    struct Step {
        std::vector<std::unique_ptr<Tweener>> tweeners;
        std::vector<bool> done;
        double length() const;
    };
    void _append(std::unique_ptr<Tweener> tw);
    // Advances by dt; returns false when the tween is over (finished or killed).
    bool _advance(double dt);
    bool _can_run(bool tree_paused) const;

    WeakRef<Node> _bound;
    bool _has_bound;
    std::vector<Step> _steps;
    size_t _current = 0;
    double _step_elapsed = 0.0;
    double _total_elapsed = 0.0;
    bool _parallel_next = false;
    bool _parallel_all = false;
    bool _started_step = false;
    bool _dead = false;
    bool _finished = false;
    bool _physics = false;
    bool _manual = false;
    PauseMode _pause_mode = PauseMode::Bound;
    Trans _trans = Trans::Linear;
    Ease _ease = Ease::InOut;
};

// Targets for common node properties (valid as long as the node lives; the tween checks).
TweenTarget<glm::vec3> tween_position(Node3D* node);
TweenTarget<glm::vec3> tween_rotation(Node3D* node);
TweenTarget<float> tween_rotation_axis(Node3D* node, int axis); // 0 x, 1 y, 2 z
TweenTarget<glm::vec3> tween_scale(Node3D* node);
// Any float member of an object that lives as long as the tween's owner.
TweenTarget<float> tween_float(const Object* owner, float* member);
TweenTarget<double> tween_double(const Object* owner, double* member);

} // namespace engine
