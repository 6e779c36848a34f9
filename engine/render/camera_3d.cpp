/*
 * Ties a perspective camera to its viewport and to its world's RenderScene, and derives the view
 * and projection from its public fields. Entering the tree registers the camera and claims a
 * viewport that has no current camera; leaving it undoes both. The fov, near and far fields are
 * stored as given and limited only when projection_matrix() reads them.
 */
#include "engine/render/camera_3d.h"

#include "engine/render/render_scene.h"
#include "engine/scene/viewport.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

Camera3D::Camera3D() : Node3D("Camera3D") {}
Camera3D::Camera3D(std::string name) : Node3D(std::move(name)) {}
Camera3D::~Camera3D() = default;

void Camera3D::make_current() {
    if (Viewport* vp = viewport()) vp->set_current_camera(this);
}

void Camera3D::clear_current() {
    if (Viewport* vp = viewport(); vp && vp->current_camera() == this) vp->set_current_camera(nullptr);
}

bool Camera3D::is_current() const {
    Viewport* vp = viewport();
    return vp && vp->current_camera() == this;
}

Transform3D Camera3D::view_transform() const {
    Transform3D t = global_transform_interpolated();
    if (h_offset != 0.0f || v_offset != 0.0f) {
        // Orthonormal axes keep the offsets in metres whatever the node's scale: at scale 2, an
        // h_offset of 0.5 still moves the view by 0.5, not 1.
        glm::mat3 b = orthonormalized(t.basis);
        t.origin += b[0] * h_offset + b[1] * v_offset;
    }
    return t;
}

glm::mat4 Camera3D::projection_matrix(float aspect) const {
    const float f = deg_to_rad(std::clamp(fov, 1.0f, 179.0f));
    // Keeps 0 < near < far, since the projection divides by far - near: near 0.05 with far 0.01
    // uses a far of about 0.05005.
    const float n = std::max(near, 1e-4f);
    const float fa = std::max(far, n * 1.001f);
    return glm::perspective(f, aspect > 0 ? aspect : 1.0f, n, fa);
}

bool Camera3D::set_property(std::string_view name, const Variant& value) {
    if (value.is_number()) {
        if (name == "fov") return fov = float(value.as_real()), true;
        if (name == "near") return near = float(value.as_real()), true;
        if (name == "far") return far = float(value.as_real()), true;
        if (name == "cull_mask") return cull_mask = uint32_t(value.as_int()), true;
    }
    if (name == "current" && value.is_bool()) {
        if (value.as_bool()) make_current();
        return true;
    }
    return Node3D::set_property(name, value);
}

void Camera3D::engine_enter_tree() {
    Node3D::engine_enter_tree();
    if (auto w = world_of(this)) {
        w->ext<RenderScene>().add_camera(this);
        _registered = w;
    }
    if (Viewport* vp = viewport(); vp && !vp->current_camera()) vp->set_current_camera(this);
}

void Camera3D::engine_exit_tree() {
    clear_current();
    // The world is the one stored on entry, held weakly, so a world already destroyed is skipped.
    if (auto w = _registered.lock()) w->ext<RenderScene>().remove_camera(this);
    _registered.reset();
    Node3D::engine_exit_tree();
}

} // namespace engine
