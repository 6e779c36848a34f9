// Camera3D: a perspective view of its world; looks along its local -z.
//
// make_current() makes it the current camera of its viewport (Viewport::set_current_camera).
// A camera entering a viewport that has no current camera becomes current by itself.
// h_offset / v_offset move the view sideways / up in the camera's own axes (metres), as if the
// camera itself stood there; the frustum keeps its shape.
#pragma once

#include "engine/scene/node3d.h"

#include <memory>

namespace engine {

class Camera3D : public Node3D {
public:
    Camera3D();
    explicit Camera3D(std::string name);
    ~Camera3D() override;
    const char* type_name() const override { return "Camera3D"; }

    float fov = 75.0f;             // vertical field of view, degrees (clamped to 1..179 when used)
    float near = 0.05f;            // metres
    float far = 4000.0f;           // metres
    uint32_t cull_mask = 0xFFFFFu; // visual layers this camera draws
    float h_offset = 0.0f;         // metres along the camera's x
    float v_offset = 0.0f;         // metres along the camera's y

    void make_current();
    // Gives up being current (the viewport then has none).
    void clear_current();
    bool is_current() const;

    // The transform the view is rendered from (interpolated, offsets applied).
    Transform3D view_transform() const;
    // OpenGL clip-space projection for a viewport of this aspect (width / height).
    glm::mat4 projection_matrix(float aspect) const;

    bool set_property(std::string_view name, const Variant& value) override;

protected:
    void engine_enter_tree() override;
    void engine_exit_tree() override;

private:
    std::weak_ptr<World3D> _registered;
};

} // namespace engine
