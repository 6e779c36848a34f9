// Node3D: a node with a transform in 3D space.
//
// The local transform is kept as position, Euler rotation (z, then x, then y; radians) and scale,
// so tweening one Euler component never flips the others; setting a whole transform decomposes it
// once. The global transform is cached and recomputed when this node or a parent moved.
//
// Physics interpolation: a node whose mode resolves to On (and the tree's interpolation is on)
// remembers its global transform at the end of the last two physics steps; the renderer draws
// global_transform_interpolated(), the blend of the two by the tree's interpolation fraction.
// Nodes moved in the display update (cameras, networked puppets) use Off. reset_physics_interpolation
// makes both remembered transforms the current one (teleports, spawns).
#pragma once

#include "engine/core/math.h"
#include "engine/scene/node.h"

namespace engine {

class World3D;

enum class InterpolationMode : uint8_t { Inherit, On, Off };

class Node3D : public Node {
public:
    Node3D();
    explicit Node3D(std::string name);
    ~Node3D() override;
    const char* type_name() const override { return "Node3D"; }

    // --- Local transform ---
    const glm::vec3& position() const { return _position; }
    void set_position(const glm::vec3& p);
    const glm::vec3& rotation() const { return _rotation; } // radians, Euler z-x-y
    void set_rotation(const glm::vec3& r);
    glm::vec3 rotation_degrees() const;
    void set_rotation_degrees(const glm::vec3& deg);
    const glm::vec3& scale() const { return _scale; }
    void set_scale(const glm::vec3& s);
    const Transform3D& transform() const { return _local; }
    void set_transform(const Transform3D& t);
    glm::mat3 basis() const { return _local.basis; }
    void set_basis(const glm::mat3& b);

    // --- Global transform ---
    const Transform3D& global_transform() const;
    void set_global_transform(const Transform3D& t);
    glm::vec3 global_position() const { return global_transform().origin; }
    void set_global_position(const glm::vec3& p);
    // Turns -z toward target (global coordinates), keeping position and scale.
    void look_at(const glm::vec3& target, const glm::vec3& up = {0, 1, 0});
    void translate(const glm::vec3& offset) { set_position(_position + offset); }
    void rotate_y(float angle) { set_rotation({_rotation.x, _rotation.y + angle, _rotation.z}); }
    // Local -z, +x, +y axes in global space (normalised).
    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;
    glm::vec3 to_local(const glm::vec3& global_point) const;
    glm::vec3 to_global(const glm::vec3& local_point) const { return global_transform().xform(local_point); }

    // --- Visibility ---
    bool is_visible() const { return _visible; }
    void set_visible(bool v);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // Visible and every Node3D above it visible.
    bool is_visible_in_tree() const;

    // --- Physics interpolation ---
    void set_physics_interpolation_mode(InterpolationMode m);
    InterpolationMode physics_interpolation_mode() const { return _interp_mode; }
    bool is_physics_interpolated() const; // resolved, including the tree's switch
    void reset_physics_interpolation();
    // What the renderer draws: the interpolated transform for interpolated nodes, else global.
    Transform3D global_transform_interpolated() const;

    // The 3D world this node lives in (its viewport's), or nullptr outside a tree.
    World3D* world_3d() const;

    bool set_property(std::string_view name, const Variant& value) override;

    // Opt in to on_global_transform_changed, called when the global transform goes stale: once per
    // change, or once per batch of changes until someone reads it again.
    void set_notify_transform(bool on) { _notify_transform = on; }

protected:
    void engine_enter_tree() override;
    void engine_exit_tree() override;
    virtual void on_global_transform_changed() {}
    virtual void on_visibility_changed() {}
    void on_parented() override;

private:
    friend class SceneTree;
    friend class Node;
    void _update_local_from_parts();
    void _mark_global_dirty();
    void _propagate_visibility_changed();

    // Flags first, beside the local transform: moving a node reads and writes only these.
    mutable bool _global_dirty = true;
    bool _visible = true;
    bool _notify_transform = false;
    InterpolationMode _interp_mode = InterpolationMode::Inherit;
    glm::vec3 _position{0.0f};
    glm::vec3 _rotation{0.0f};
    glm::vec3 _scale{1.0f};
    Transform3D _local;
    mutable Transform3D _global;
    // Global transforms at the end of the previous and the last physics step.
    Transform3D _interp_prev;
    Transform3D _interp_curr;
    bool _interp_registered = false;
};

// Reads a 3-vector from a Variant: a Vector3, or an array of three numbers.
bool variant_to_vec3(const Variant& v, glm::vec3& out);
bool variant_to_vec2(const Variant& v, glm::vec2& out);
bool variant_to_color(const Variant& v, Color& out);

} // namespace engine
