/*
 * Keeps each node's local transform in two forms, separate parts and a matrix, and derives the
 * global one on demand through the parent chain. Local setters write both forms, then mark the
 * subtree stale; the next read of a global transform recomputes whatever it needs upward. Global
 * setters convert into the parent's space and end in the local setters. Visibility and
 * interpolation mode are resolved by walking up the parents at each query, and the property and
 * Variant readers feed scene descriptions into the same setters.
 */
#include "engine/scene/node3d.h"

#include "engine/scene/scene_tree.h"
#include "engine/scene/viewport.h"

namespace engine {

Node3D::Node3D() : Node("Node3D") {}
Node3D::Node3D(std::string name) : Node(std::move(name)) {}
Node3D::~Node3D() = default;

// Position, rotation and scale cannot express skew, so a skewed basis stored by set_transform() is
// lost once rotation or scale is set.
void Node3D::_update_local_from_parts() {
    _local.basis = basis_scaled(basis_from_euler(_rotation), _scale);
    _local.origin = _position;
    _mark_global_dirty();
}

void Node3D::set_position(const glm::vec3& p) {
    _position = p;
    // Only the origin depends on position, so the basis is left as it is. _local must be written
    // before the marking, because that can run a hook that reads the global transform.
    _local.origin = p;
    _mark_global_dirty();
}

void Node3D::set_rotation(const glm::vec3& r) {
    _rotation = r;
    _update_local_from_parts();
}

glm::vec3 Node3D::rotation_degrees() const {
    return {rad_to_deg(_rotation.x), rad_to_deg(_rotation.y), rad_to_deg(_rotation.z)};
}

void Node3D::set_rotation_degrees(const glm::vec3& d) {
    set_rotation({deg_to_rad(d.x), deg_to_rad(d.y), deg_to_rad(d.z)});
}

void Node3D::set_scale(const glm::vec3& s) {
    _scale = s;
    _update_local_from_parts();
}

void Node3D::set_transform(const Transform3D& t) {
    _local = t;
    _position = t.origin;
    _scale = basis_scale(t.basis);
    // A reflection keeps its sign on the first axis so that decomposition and rebuild agree.
    if (glm::determinant(t.basis) < 0) _scale.x = -_scale.x;
    glm::mat3 rot = t.basis;
    // Dividing by the signed scale leaves a proper rotation: for a basis with diagonal (1, -2, 1)
    // and scale (-1, 2, 1), the result has diagonal (-1, -1, 1), a half turn about z. A zero scale
    // is skipped to avoid dividing by zero.
    for (int i = 0; i < 3; ++i)
        if (_scale[i] != 0) rot[i] /= _scale[i];
    _rotation = euler_from_basis(rot);
    _mark_global_dirty();
}

void Node3D::set_basis(const glm::mat3& b) {
    set_transform(Transform3D(b, _position));
}

static Node3D* parent_3d(const Node* n) {
    // Transforms chain through Node3D parents only; any other parent type restarts from identity.
    return dynamic_cast<Node3D*>(n->parent());
}

// Recurses up to the first node that is not stale. The result refers to the cache, so a caller
// that needs the old value after a move must copy it.
const Transform3D& Node3D::global_transform() const {
    if (_global_dirty) {
        Node3D* p = parent_3d(this);
        _global = p ? p->global_transform() * _local : _local;
        _global_dirty = false;
    }
    return _global;
}

void Node3D::set_global_transform(const Transform3D& t) {
    Node3D* p = parent_3d(this);
    // Solves parent * local = t for local, so the parent's basis must be invertible. With an
    // unrotated, unscaled parent at (10, 0, 0), a target origin of (12, 0, 0) is stored as (2, 0,
    // 0).
    set_transform(p ? p->global_transform().affine_inverse() * t : t);
}

void Node3D::set_global_position(const glm::vec3& pos) {
    Node3D* p = parent_3d(this);
    // Goes through set_position() rather than a whole transform, so rotation and scale are not
    // decomposed again.
    set_position(p ? p->global_transform().affine_inverse().xform(pos) : pos);
}

void Node3D::look_at(const glm::vec3& target, const glm::vec3& up) {
    Transform3D g = global_transform();
    set_global_transform(g.looking_at(target, up));
}

glm::vec3 Node3D::forward() const {
    return safe_normalize(-global_transform().basis[2]);
}
glm::vec3 Node3D::right() const {
    return safe_normalize(global_transform().basis[0]);
}
glm::vec3 Node3D::up() const {
    return safe_normalize(global_transform().basis[1]);
}

glm::vec3 Node3D::to_local(const glm::vec3& p) const {
    return global_transform().affine_inverse().xform(p);
}

void Node3D::_mark_global_dirty() {
    // A stale node has only stale descendants (reading a child first refreshes its parents), so
    // the walk stops at the first node that is stale already.
    if (_global_dirty) return;
    // Set before the hook, so that a hook reading this node's global transform gets the new value.
    // Children are marked only afterwards and may still return their old one inside the hook.
    _global_dirty = true;
    if (_notify_transform) on_global_transform_changed();
    for (const auto& c : children()) {
        if (auto* c3 = dynamic_cast<Node3D*>(c.get())) c3->_mark_global_dirty();
    }
}

void Node3D::on_parented() {
    _mark_global_dirty();
}

void Node3D::set_visible(bool v) {
    if (_visible == v) return;
    _visible = v;
    _propagate_visibility_changed();
}

// Also reaches nodes that stay hidden through their own flag, so an override should ask
// is_visible_in_tree() rather than assume its state flipped.
void Node3D::_propagate_visibility_changed() {
    on_visibility_changed();
    for (const auto& c : children())
        if (auto* c3 = dynamic_cast<Node3D*>(c.get())) c3->_propagate_visibility_changed();
}

// Parents of other types are passed over, not treated as the end of the chain as they are for
// transforms.
bool Node3D::is_visible_in_tree() const {
    for (const Node* n = this; n; n = n->parent()) {
        auto* n3 = dynamic_cast<const Node3D*>(n);
        if (n3 && !n3->_visible) return false;
    }
    return true;
}

void Node3D::set_physics_interpolation_mode(InterpolationMode m) {
    _interp_mode = m;
    // Outside a tree only the mode is stored; engine_enter_tree() registers the node later.
    if (!tree()) return;
    bool want = is_physics_interpolated();
    if (want && !_interp_registered) {
        tree()->_register_interpolated(this);
    } else if (!want && _interp_registered) {
        tree()->_unregister_interpolated(this);
    }
}

// The nearest explicit mode wins: under a parent set to Off, an Inherit node resolves to Off even
// if the grandparent is On. With no explicit mode up the chain, the answer is off.
bool Node3D::is_physics_interpolated() const {
    SceneTree* t = tree();
    if (!t || !t->is_physics_interpolation_enabled()) return false;
    for (const Node* n = this; n; n = n->parent()) {
        if (auto* n3 = dynamic_cast<const Node3D*>(n)) {
            if (n3->_interp_mode == InterpolationMode::On) return true;
            if (n3->_interp_mode == InterpolationMode::Off) return false;
        }
    }
    return false;
}

void Node3D::reset_physics_interpolation() {
    _interp_prev = _interp_curr = global_transform();
}

Transform3D Node3D::global_transform_interpolated() const {
    // Both tests are needed: registration alone would miss a parent or the tree switching
    // interpolation off since then.
    if (!_interp_registered || !is_physics_interpolated()) return global_transform();
    float f = float(tree()->physics_interpolation_fraction());
    return _interp_prev.interpolate_with(_interp_curr, f);
}

World3D* Node3D::world_3d() const {
    Viewport* v = viewport();
    return v ? v->world_3d() : nullptr;
}

void Node3D::engine_enter_tree() {
    Node::engine_enter_tree();
    _mark_global_dirty();
    if (is_physics_interpolated()) {
        tree()->_register_interpolated(this);
        // Without this the first blend would start from default transforms, or from those left by
        // an earlier stay in a tree.
        reset_physics_interpolation();
    }
}

void Node3D::engine_exit_tree() {
    // Tests the registration rather than the mode, which may have changed since the node was
    // registered.
    if (_interp_registered && tree()) tree()->_unregister_interpolated(this);
    Node::engine_exit_tree();
}

// A known name with an unsuitable value fails here at once; only names not handled here go on to
// Node.
bool Node3D::set_property(std::string_view name, const Variant& value) {
    glm::vec3 v;
    if (name == "position") {
        if (!variant_to_vec3(value, v)) return false;
        set_position(v);
        return true;
    }
    if (name == "rotation") {
        if (!variant_to_vec3(value, v)) return false;
        set_rotation(v);
        return true;
    }
    if (name == "rotation_degrees") {
        if (!variant_to_vec3(value, v)) return false;
        set_rotation_degrees(v);
        return true;
    }
    if (name == "scale") {
        if (!variant_to_vec3(value, v)) return false;
        set_scale(v);
        return true;
    }
    if (name == "visible") {
        if (!value.is_bool()) return false;
        set_visible(value.as_bool());
        return true;
    }
    if (name == "physics_interpolation") {
        std::string m = value.as_string();
        if (m == "on")
            set_physics_interpolation_mode(InterpolationMode::On);
        else if (m == "off")
            set_physics_interpolation_mode(InterpolationMode::Off);
        else if (m == "inherit")
            set_physics_interpolation_mode(InterpolationMode::Inherit);
        else
            return false;
        return true;
    }
    return Node::set_property(name, value);
}

// On failure out may be partly written: an array of 1, a string and 3 sets x and then returns
// false. Use out only after true.
bool variant_to_vec3(const Variant& v, glm::vec3& out) {
    if (v.type() == Variant::Type::Vector3) {
        out = v.as_vec3();
        return true;
    }
    const Array* a = v.as_array();
    if (!a || a->size() != 3) return false;
    for (size_t i = 0; i < 3; ++i) {
        if (!(*a)[i].is_number()) return false;
        out[int(i)] = float((*a)[i].as_real());
    }
    return true;
}

bool variant_to_vec2(const Variant& v, glm::vec2& out) {
    if (v.type() == Variant::Type::Vector2) {
        out = v.as_vec2();
        return true;
    }
    const Array* a = v.as_array();
    if (!a || a->size() != 2) return false;
    for (size_t i = 0; i < 2; ++i) {
        if (!(*a)[i].is_number()) return false;
        out[int(i)] = float((*a)[i].as_real());
    }
    return true;
}

bool variant_to_color(const Variant& v, Color& out) {
    if (v.type() == Variant::Type::Color) {
        out = v.as_color();
        return true;
    }
    if (const std::string* s = v.string_ptr()) return Color::parse_html(*s, out);
    const Array* a = v.as_array();
    if (!a || (a->size() != 3 && a->size() != 4)) return false;
    // Alpha defaults to 1, so an array of 1, 0.5, 0 gives (1, 0.5, 0, 1). Collecting here first
    // leaves out untouched when an element is not a number.
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < a->size(); ++i) {
        if (!(*a)[i].is_number()) return false;
        c[i] = float((*a)[i].as_real());
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

} // namespace engine
