// RigidBody3D: a body moved by the simulation (corpses, dropped guns).
//
// Its node transform is written after every physics step; switch physics interpolation on for the
// node to draw it smoothly. Writing the node's transform from code teleports the body (its velocity
// is kept). Settings may be made before the body enters the tree (initial velocities included) or
// at any time after.
//
// Centre of mass: by default the node's origin; set_center_of_mass moves it (node coordinates)
// while the node and its shapes stay where they are.
//
// Damping: each step scales the linear velocity by max(0, 1 - linear_damp * dt) and the angular one
// likewise, so a damping of d removes about d of the speed per second at first.
//
// Friction and bounce combine over a contact as the smaller friction and the larger bounce of the
// two bodies; static and character bodies have friction 1 and bounce 0.
//
// Sleeping: a body that stays nearly still for two seconds sleeps (Bullet's rule) until something
// hits it, its velocity is set, or it is woken. Freezing turns it into a static body in place.
//
// Contact monitoring: with contact_monitor on, the body follows up to max_contacts_reported other
// bodies touching it (the first found in each step) and emits body_entered(other) after the step
// in which one of them starts touching it.
#pragma once

#include "engine/physics/physics_body_3d.h"

#include <vector>

namespace engine {

class RigidBody3D : public PhysicsBody3D {
public:
    RigidBody3D();
    explicit RigidBody3D(std::string name);
    ~RigidBody3D() override;
    const char* type_name() const override { return "RigidBody3D"; }

    float mass() const; // kg, default 1
    void set_mass(float kg);

    glm::vec3 linear_velocity() const; // m/s
    void set_linear_velocity(const glm::vec3& v);
    glm::vec3 angular_velocity() const; // rad/s, world axes
    void set_angular_velocity(const glm::vec3& w);

    float linear_damp() const { return _linear_damp; } // 1/s, default 0
    void set_linear_damp(float d);
    float angular_damp() const { return _angular_damp; }
    void set_angular_damp(float d);

    float friction() const; // default 1
    void set_friction(float f);
    float bounce() const; // 0..1, default 0
    void set_bounce(float b);

    // Continuous collision detection: fast bodies are swept so they do not pass through thin walls.
    bool is_continuous_collision_detection() const;
    void set_continuous_collision_detection(bool on);

    glm::vec3 center_of_mass() const; // node coordinates
    void set_center_of_mass(const glm::vec3& c);

    bool can_sleep() const { return _can_sleep; }
    void set_can_sleep(bool on);
    bool is_sleeping() const;
    // true puts the body to sleep now; false wakes it.
    void set_sleeping(bool sleeping);

    // A frozen body is static: it stays where it is, collides as a wall and its velocity is zero.
    bool is_frozen() const;
    void set_freeze(bool frozen);

    bool is_contact_monitor() const { return _contact_monitor; }
    void set_contact_monitor(bool on) { _contact_monitor = on; }
    int max_contacts_reported() const { return _max_contacts; } // default 0
    void set_max_contacts_reported(int n) { _max_contacts = n < 0 ? 0 : n; }
    // Bodies touching this one in the last step (contact monitoring only).
    std::vector<Node*> colliding_bodies() const;

    Signal<Node*> body_entered;

    // "mass", "friction", "bounce", "linear_damp", "angular_damp", "continuous_cd",
    // "linear_velocity", "angular_velocity", "center_of_mass", "can_sleep", "freeze",
    // "contact_monitor", "max_contacts_reported", then the base's names.
    bool set_property(std::string_view name, const Variant& value) override;

private:
    friend class PhysicsSpace;

    float _linear_damp = 0.0f;
    float _angular_damp = 0.0f;
    bool _can_sleep = true;
    bool _contact_monitor = false;
    int _max_contacts = 0;
    std::vector<ObjectId> _touching; // from the last step, for contact monitoring
};

} // namespace engine
