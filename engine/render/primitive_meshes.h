// Primitive meshes: one surface each, rebuilt when a setting changes (size editable after creation).
//
// All are centred on the origin. Texture coordinates run 0..1 over each face (box), around and
// down (cylinder, sphere), or across the quad.
#pragma once

#include "engine/render/mesh.h"

namespace engine {

// A primitive's one material: shorthand for surface 0's.
class PrimitiveMesh : public Mesh {
public:
    PrimitiveMesh() { _mark_changed(); }
    std::shared_ptr<Material> material() const { return _material; }
    void set_material(std::shared_ptr<Material> m);

protected:
    void _finish(std::vector<Surface>& out, SurfaceArrays arrays) const;
    std::shared_ptr<Material> _material;
};

class BoxMesh : public PrimitiveMesh {
public:
    explicit BoxMesh(const glm::vec3& size = glm::vec3(1.0f)) : _size(size) {}
    static std::shared_ptr<BoxMesh> create(const glm::vec3& size = glm::vec3(1.0f)) {
        return std::make_shared<BoxMesh>(size);
    }
    const glm::vec3& size() const { return _size; }
    void set_size(const glm::vec3& s);

protected:
    void _build(std::vector<Surface>& out) const override;

private:
    glm::vec3 _size;
};

// A quad in the xy plane whose front face looks along +z (toward a default camera behind it).
class QuadMesh : public PrimitiveMesh {
public:
    explicit QuadMesh(const glm::vec2& size = glm::vec2(1.0f)) : _size(size) {}
    static std::shared_ptr<QuadMesh> create(const glm::vec2& size = glm::vec2(1.0f)) {
        return std::make_shared<QuadMesh>(size);
    }
    const glm::vec2& size() const { return _size; }
    void set_size(const glm::vec2& s);

protected:
    void _build(std::vector<Surface>& out) const override;

private:
    glm::vec2 _size;
};

// A plane in the xz plane whose front face looks up (+y); size is (x, z).
class PlaneMesh : public PrimitiveMesh {
public:
    explicit PlaneMesh(const glm::vec2& size = glm::vec2(2.0f)) : _size(size) {}
    static std::shared_ptr<PlaneMesh> create(const glm::vec2& size = glm::vec2(2.0f)) {
        return std::make_shared<PlaneMesh>(size);
    }
    const glm::vec2& size() const { return _size; }
    void set_size(const glm::vec2& s);
    // Cells per side (0 = one quad); more cells help vertex-animated water and per-vertex fog.
    int subdivisions() const { return _subdiv; }
    void set_subdivisions(int n);

protected:
    void _build(std::vector<Surface>& out) const override;

private:
    glm::vec2 _size;
    int _subdiv = 0;
};

// A cylinder along y; a top radius of 0 makes a cone. Any side count from 3 up.
struct CylinderDesc {
    float top_radius = 0.5f;
    float bottom_radius = 0.5f;
    float height = 2.0f;
    int radial_segments = 64; // sides, at least 3
    bool cap_top = true;
    bool cap_bottom = true;
};

class CylinderMesh : public PrimitiveMesh {
public:
    using Desc = CylinderDesc;
    CylinderMesh() = default;
    explicit CylinderMesh(const Desc& d) : _d(d) {}
    static std::shared_ptr<CylinderMesh> create(const Desc& d = {}) {
        return std::make_shared<CylinderMesh>(d);
    }
    const Desc& desc() const { return _d; }
    void set_desc(const Desc& d);
    void set_top_radius(float r);
    void set_bottom_radius(float r);
    void set_height(float h);
    void set_radial_segments(int n);

protected:
    void _build(std::vector<Surface>& out) const override;

private:
    Desc _d;
};

// A sphere, or an ellipsoid when height != 2 * radius; hemisphere keeps the upper half (a dome).
struct SphereDesc {
    float radius = 0.5f;
    float height = 1.0f;      // along y
    int radial_segments = 64; // around y, at least 3
    int rings = 32;           // from pole to pole, at least 2
    bool hemisphere = false;
};

class SphereMesh : public PrimitiveMesh {
public:
    using Desc = SphereDesc;
    SphereMesh() = default;
    explicit SphereMesh(const Desc& d) : _d(d) {}
    static std::shared_ptr<SphereMesh> create(const Desc& d = {}) { return std::make_shared<SphereMesh>(d); }
    const Desc& desc() const { return _d; }
    void set_desc(const Desc& d);

protected:
    void _build(std::vector<Surface>& out) const override;

private:
    Desc _d;
};

// A torus around y between inner and outer radius.
struct TorusDesc {
    float inner_radius = 0.5f;
    float outer_radius = 1.0f;
    int rings = 64;         // around the main axis, at least 3
    int ring_segments = 32; // around the tube, at least 3
};

class TorusMesh : public PrimitiveMesh {
public:
    using Desc = TorusDesc;
    TorusMesh() = default;
    explicit TorusMesh(const Desc& d) : _d(d) {}
    static std::shared_ptr<TorusMesh> create(const Desc& d = {}) { return std::make_shared<TorusMesh>(d); }
    const Desc& desc() const { return _d; }
    void set_desc(const Desc& d);

protected:
    void _build(std::vector<Surface>& out) const override;

private:
    Desc _d;
};

} // namespace engine
