/*
 * Runs a timeline of steps, each a group of tweeners that start together, and supplies the targets
 * that let tweeners read and write node values or plain members. The builder calls queue tweeners
 * through _append, and _advance later plays the steps in order, carrying unused time from one to
 * the next. Killing the tween or losing its bound node ends the run, which is checked again after
 * each tweener update because an update can run user code.
 */
#include "engine/scene/tween.h"

#include "engine/scene/node3d.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
float ease_in(Trans trans, float t) {
    switch (trans) {
    case Trans::Linear:
        return t;
    case Trans::Sine:
        return 1.0f - std::cos(t * 1.5707963267948966f);
    case Trans::Quad:
        return t * t;
    case Trans::Cubic:
        return t * t * t;
    case Trans::Back: {
        constexpr float s = 1.70158f;
        // Dips below zero before rising, so a tweened value first moves away from its goal: t =
        // 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088.
        return t * t * ((s + 1.0f) * t - s);
    }
    }
    return t;
}
} // namespace

float ease_value(Trans trans, Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
    case Ease::In:
        return ease_in(trans, t);
    case Ease::Out:
        // Out is the In curve turned half round. For Quad at t = 0.25 this is 1 - 0.75 * 0.75 =
        // 0.4375, against 0.0625 for In.
        return 1.0f - ease_in(trans, 1.0f - t);
    case Ease::InOut:
        // Each half runs the In curve at double speed and half height, the second one mirrored, so
        // they meet at 0.5. Quad gives 0.125 at t = 0.25 and 0.875 at t = 0.75.
        if (t < 0.5f) return 0.5f * ease_in(trans, 2.0f * t);
        return 1.0f - 0.5f * ease_in(trans, 2.0f - 2.0f * t);
    }
    return t;
}

namespace {
class IntervalTweener : public Tweener {
public:
    explicit IntervalTweener(double s) : _s(std::max(0.0, s)) {}
    bool update(double elapsed) override { return elapsed >= _s; }
    double length() const override { return _s; }

private:
    double _s;
};

class CallbackTweener : public Tweener {
public:
    explicit CallbackTweener(std::function<void()> fn) : _fn(std::move(fn)) {}
    void start() override { _called = false; }
    bool update(double) override {
        if (!_called) {
            // Set before the call, so an update re-entered from inside _fn does not run it a
            // second time.
            _called = true;
            if (_fn) _fn();
        }
        return true;
    }
    double length() const override { return 0.0; }

private:
    std::function<void()> _fn;
    bool _called = false;
};
} // namespace

double Tween::Step::length() const {
    double l = 0;
    for (const auto& t : tweeners) l = std::max(l, t->length());
    return l;
}

// _has_bound remembers that a node was given. _bound reads null once that node is gone, and
// without the flag this would look like a tween that never had one.
Tween::Tween(Node* bound) : _bound(bound), _has_bound(bound != nullptr) {}
Tween::~Tween() = default;

void Tween::_append(std::unique_ptr<Tweener> tw) {
    // The first tweener opens a step even after parallel(), since there is none to join. The
    // one-shot request is used up either way, while _parallel_all stays on until switched off.
    bool join = (_parallel_next || _parallel_all) && !_steps.empty();
    _parallel_next = false;
    if (!join) _steps.emplace_back();
    _steps.back().tweeners.push_back(std::move(tw));
    // done runs index for index with tweeners, so the two must grow together.
    _steps.back().done.push_back(false);
}

Tween& Tween::tween_interval(double seconds) {
    _append(std::make_unique<IntervalTweener>(seconds));
    return *this;
}

Tween& Tween::tween_callback(std::function<void()> fn) {
    _append(std::make_unique<CallbackTweener>(std::move(fn)));
    return *this;
}

Tween* Tween::parallel() {
    _parallel_next = true;
    return this;
}

Tween& Tween::set_parallel(bool on) {
    _parallel_all = on;
    return *this;
}

Tween& Tween::set_trans(Trans t) {
    _trans = t;
    return *this;
}

Tween& Tween::set_ease(Ease e) {
    _ease = e;
    return *this;
}

Tween& Tween::set_pause_mode(PauseMode m) {
    _pause_mode = m;
    return *this;
}

Tween& Tween::set_process_physics(bool on) {
    _physics = on;
    return *this;
}

Tween& Tween::set_manual(bool on) {
    _manual = on;
    return *this;
}

bool Tween::step(double dt) {
    if (!_advance(dt)) _dead = true; // over: the tree drops it at its next pass
    return !_dead;
}

void Tween::kill() {
    _dead = true;
}

bool Tween::_can_run(bool tree_paused) const {
    if (_has_bound) {
        Node* n = _bound.get();
        if (!n) return false; // gone: the tree drops us in _advance
        // A bound node outside the tree cannot be asked whether it processes, so only the tree's
        // own pause counts then. An unbound tween in Bound mode falls through and behaves as in
        // Stop mode.
        if (_pause_mode == PauseMode::Bound) return n->is_inside_tree() ? n->can_process() : !tree_paused;
    }
    if (_pause_mode == PauseMode::Process) return true;
    return !tree_paused;
}

bool Tween::_advance(double dt) {
    if (_dead || _finished) return false;
    if (_has_bound && !_bound.get()) return false;
    _total_elapsed += dt;
    // The first step played gets the whole dt; later ones in the same call get only what the step
    // before left over.
    double budget = dt;
    while (_current < _steps.size()) {
        Step& step = _steps[_current];
        if (!_started_step) {
            _started_step = true;
            _step_elapsed = 0.0;
            for (auto& t : step.tweeners) t->start();
        }
        _step_elapsed += budget;
        bool all_done = true;
        for (size_t i = 0; i < step.tweeners.size(); ++i) {
            // A tweener that is done is not updated again while longer ones in its step run on, so
            // a short property tweener stops writing its target.
            if (step.done[i]) continue;
            step.done[i] = step.tweeners[i]->update(_step_elapsed);
            if (_dead) return false; // killed from a callback
            if (_has_bound && !_bound.get()) return false;
            all_done = all_done && step.done[i];
        }
        if (!all_done) return true;
        // Carry what is left of this update into the next step.
        budget = std::max(0.0, _step_elapsed - step.length());
        // With a 0.5 s step at 0.4 s, a dt of 0.2 brings it to 0.6, and the next step starts with
        // 0.1 already elapsed.
        ++_current;
        _started_step = false;
    }
    // Set before the signal, so a handler sees is_running() as false and a nested _advance returns
    // at once.
    _finished = true;
    finished.emit();
    return false;
}

TweenTarget<glm::vec3> tween_position(Node3D* node) {
    WeakRef<Node3D> w(node);
    return {[w] { return w ? w->position() : glm::vec3(0.0f); },
            [w](const glm::vec3& v) {
                if (w) w->set_position(v);
            }};
}

TweenTarget<glm::vec3> tween_rotation(Node3D* node) {
    WeakRef<Node3D> w(node);
    return {[w] { return w ? w->rotation() : glm::vec3(0.0f); },
            [w](const glm::vec3& v) {
                if (w) w->set_rotation(v);
            }};
}

TweenTarget<float> tween_rotation_axis(Node3D* node, int axis) {
    WeakRef<Node3D> w(node);
    // Keeps the index inside the vec3: an axis of 5 drives z, and -1 drives x.
    axis = std::clamp(axis, 0, 2);
    return {[w, axis] { return w ? w->rotation()[axis] : 0.0f; },
            [w, axis](const float& v) {
                if (!w) return;
                // Reads the rotation afresh at each write and replaces one component, so tweens on
                // the other axes keep their results.
                glm::vec3 r = w->rotation();
                r[axis] = v;
                w->set_rotation(r);
            }};
}

TweenTarget<glm::vec3> tween_scale(Node3D* node) {
    WeakRef<Node3D> w(node);
    return {[w] { return w ? w->scale() : glm::vec3(1.0f); },
            [w](const glm::vec3& v) {
                if (w) w->set_scale(v);
            }};
}

TweenTarget<float> tween_float(const Object* owner, float* member) {
    // The raw member pointer is followed only while the object with this id is alive, so member
    // must lie in owner or in something that lives at least as long.
    ObjectId id = owner ? owner->object_id() : ObjectId{};
    return {[id, member] { return Object::is_alive(id) ? *member : 0.0f; },
            [id, member](const float& v) {
                if (Object::is_alive(id)) *member = v;
            }};
}

TweenTarget<double> tween_double(const Object* owner, double* member) {
    ObjectId id = owner ? owner->object_id() : ObjectId{};
    return {[id, member] { return Object::is_alive(id) ? *member : 0.0; },
            [id, member](const double& v) {
                if (Object::is_alive(id)) *member = v;
            }};
}

} // namespace engine
