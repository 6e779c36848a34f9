/*
 * Puts a node's settings where the simulation will find them. Velocities, friction and bounce go
 * straight to the Bullet body; mass, centre of mass and the freeze and sweep flags are kept in
 * BodyImpl, which then updates Bullet or queues the body for the next flush. Damping and contact
 * monitoring stay in the node, where PhysicsSpace reads them during a step. set_property feeds the
 * same setters, so loaded values meet the same limits as values set from code.
 */
#include "engine/physics/rigid_body_3d.h"

#include "engine/physics/physics_internal.h"

#include <cmath>

namespace engine {

namespace {
// Setters filter through this before limiting a value: std::clamp would hand a NaN back unchanged,
// and std::max would let infinity through.
float finite_or(float v, float def) {
    return std::isfinite(v) ? v : def;
}
} // namespace

RigidBody3D::RigidBody3D() : PhysicsBody3D("RigidBody3D", BodyKind::Rigid) {}
RigidBody3D::RigidBody3D(std::string name) : PhysicsBody3D(std::move(name), BodyKind::Rigid) {}
RigidBody3D::~RigidBody3D() = default;

// Answers from the stored mass, which a freeze leaves alone although Bullet's own mass is then 0.
float RigidBody3D::mass() const {
    return _physics_impl().mass;
}

void RigidBody3D::set_mass(float kg) {
    kg = finite_or(kg, 1.0f);
    BodyImpl& b = _physics_impl();
    // A mass of zero would make the body static behind the freeze switch's back.
    b.mass = kg > 0.001f ? kg : 0.001f;
    b.update_mass();
}

glm::vec3 RigidBody3D::linear_velocity() const {
    return to_glm(_physics_impl().rigid()->getLinearVelocity());
}
glm::vec3 RigidBody3D::angular_velocity() const {
    return to_glm(_physics_impl().rigid()->getAngularVelocity());
}

void RigidBody3D::set_linear_velocity(const glm::vec3& v) {
    btRigidBody* rb = _physics_impl().rigid();
    // A velocity set while frozen is dropped, not saved for the thaw.
    if (is_frozen()) return;
    rb->setLinearVelocity(to_bt(v));
    // Setting a velocity does not wake a sleeping body by itself, and Bullet does not move one
    // that sleeps.
    rb->activate(true);
}

void RigidBody3D::set_angular_velocity(const glm::vec3& w) {
    btRigidBody* rb = _physics_impl().rigid();
    if (is_frozen()) return;
    rb->setAngularVelocity(to_bt(w));
    rb->activate(true);
}

void RigidBody3D::set_linear_damp(float d) {
    // Takes effect in the next step, before Bullet runs: a damping of 3 at dt = 1/60 scales the
    // velocity by 0.95.
    _linear_damp = std::max(0.0f, finite_or(d, 0.0f));
}
void RigidBody3D::set_angular_damp(float d) {
    _angular_damp = std::max(0.0f, finite_or(d, 0.0f));
}

float RigidBody3D::friction() const {
    return _physics_impl().object->getFriction();
}
void RigidBody3D::set_friction(float f) {
    _physics_impl().object->setFriction(std::max(0.0f, finite_or(f, 1.0f)));
}
float RigidBody3D::bounce() const {
    return _physics_impl().object->getRestitution();
}
void RigidBody3D::set_bounce(float b) {
    _physics_impl().object->setRestitution(std::clamp(finite_or(b, 0.0f), 0.0f, 1.0f));
}

bool RigidBody3D::is_continuous_collision_detection() const {
    return _physics_impl().ccd;
}
void RigidBody3D::set_continuous_collision_detection(bool on) {
    BodyImpl& b = _physics_impl();
    b.ccd = on;
    b.update_ccd();
}

glm::vec3 RigidBody3D::center_of_mass() const {
    return _physics_impl().center_of_mass;
}

void RigidBody3D::set_center_of_mass(const glm::vec3& c) {
    BodyImpl& b = _physics_impl();
    if (b.center_of_mass == c) return;
    // Settle the node where the simulation has it before the offset changes meaning.
    if (b.in_world && !b.queued) b.sync_to_node();
    b.center_of_mass = c;
    b.mark_dirty();
}

void RigidBody3D::set_can_sleep(bool on) {
    _can_sleep = on;
    BodyImpl& b = _physics_impl();
    if (b.frozen) return; // unfreezing applies it
    btRigidBody* rb = b.rigid();
    // Forced, because the plain setter refuses to leave DISABLE_DEACTIVATION once it is set.
    if (on)
        rb->forceActivationState(ACTIVE_TAG);
    else
        rb->forceActivationState(DISABLE_DEACTIVATION);
    rb->activate(true);
}

bool RigidBody3D::is_sleeping() const {
    const BodyImpl& b = _physics_impl();
    return !b.frozen && b.rigid()->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody3D::set_sleeping(bool sleeping) {
    BodyImpl& b = _physics_impl();
    if (b.frozen) return;
    btRigidBody* rb = b.rigid();
    if (!sleeping) {
        rb->activate(true);
    } else if (_can_sleep) {
        // Cleared so that a later wake-up does not resume the old motion.
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        rb->setActivationState(ISLAND_SLEEPING);
    }
}

bool RigidBody3D::is_frozen() const {
    return _physics_impl().frozen;
}

void RigidBody3D::set_freeze(bool frozen) {
    BodyImpl& b = _physics_impl();
    if (b.frozen == frozen) return;
    btRigidBody* rb = b.rigid();
    // A queued body has node changes that flush has yet to apply; writing the simulated transform
    // back would overwrite them.
    if (frozen && b.in_world && !b.queued) b.sync_to_node();
    // Set before update_mass, which picks the mass from this flag.
    b.frozen = frozen;
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    b.update_mass(); // mass 0 makes Bullet treat it as static
    if (!frozen) rb->forceActivationState(_can_sleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    // Bullet sorts bodies into static and moving as they are added, so this has to follow the mass
    // change.
    b.readd();
    if (!frozen) rb->activate(true);
}

std::vector<Node*> RigidBody3D::colliding_bodies() const {
    std::vector<Node*> out;
    // Ids are looked up at each call, so a body freed since the last step is left out.
    for (ObjectId id : _touching)
        if (auto* n = static_cast<Node*>(Object::from_id(id))) out.push_back(n);
    return out;
}

// A known name with a value of the wrong type returns false without changing anything or asking
// the base class.
bool RigidBody3D::set_property(std::string_view name, const Variant& value) {
    auto real = [&](auto setter) {
        if (!value.is_number()) return false;
        (this->*setter)(float(value.as_real()));
        return true;
    };
    auto flag = [&](auto setter) {
        if (!value.is_bool()) return false;
        (this->*setter)(value.as_bool());
        return true;
    };
    auto vec = [&](auto setter) {
        glm::vec3 v;
        if (!variant_to_vec3(value, v)) return false;
        (this->*setter)(v);
        return true;
    };
    if (name == "mass") return real(&RigidBody3D::set_mass);
    if (name == "friction") return real(&RigidBody3D::set_friction);
    if (name == "bounce") return real(&RigidBody3D::set_bounce);
    if (name == "linear_damp") return real(&RigidBody3D::set_linear_damp);
    if (name == "angular_damp") return real(&RigidBody3D::set_angular_damp);
    if (name == "continuous_cd") return flag(&RigidBody3D::set_continuous_collision_detection);
    if (name == "can_sleep") return flag(&RigidBody3D::set_can_sleep);
    if (name == "freeze") return flag(&RigidBody3D::set_freeze);
    if (name == "contact_monitor") return flag(&RigidBody3D::set_contact_monitor);
    if (name == "linear_velocity") return vec(&RigidBody3D::set_linear_velocity);
    if (name == "angular_velocity") return vec(&RigidBody3D::set_angular_velocity);
    if (name == "center_of_mass") return vec(&RigidBody3D::set_center_of_mass);
    if (name == "max_contacts_reported") {
        if (!value.is_int()) return false;
        // Clamped while still 64 bits wide, as narrowing first could turn a huge value into any
        // int: 5000000000 becomes 65536 and -3 becomes 0.
        set_max_contacts_reported(int(std::clamp<int64_t>(value.as_int(), 0, 1 << 16)));
        return true;
    }
    return PhysicsBody3D::set_property(name, value);
}

} // namespace engine
